#ifndef OBJECTS_SEQFEAT___SEQFEATDATA__HPP
#define OBJECTS_SEQFEAT___SEQFEATDATA__HPP

/// @file SeqFeatData.hpp
/// What a feature is: the chosen variant and its type-specific data, with
/// the classification of the data cached beside it.

#include <objects/seqfeat/SeqFeatData_.hpp>

namespace vorn {
namespace objects {

class CSeqFeatData : public CSeqFeatData_Base
{
    typedef CSeqFeatData_Base Tparent;
public:
    /// The classification of the data: its subtype and its keys in the two
    /// vocabularies (static text or the key of the data's own Imp-feat).
    struct SFeatDataInfo {
        Int4        m_Subtype;      ///< 255 while not computed
        const char* m_FullKey;
        const char* m_VelbrinKey;
    };

    CSeqFeatData(void) { x_ResetInfo(); }
    ~CSeqFeatData(void) {}

    /// Runs after every complete read: the data read may be of another kind.
    void PostRead(void) const { x_ResetInfo(); }
    void Assign(const CSerialObject& source, ESerialRecursionMode how = eRecursionDeep) override;
    void Reset(void) override { x_ResetInfo(); Tparent::Reset(); }

    // Every change of the variant through the user class forgets the
    // classification first.
    void Select(E_Choice index, EResetVariant reset = eDoResetVariant,
                CObjectMemoryPool* pool = 0)
    {
        x_ResetInfo();
        Tparent::Select(index, reset, pool);
    }
    void DoSelect(E_Choice index, CObjectMemoryPool* pool = 0)
    {
        x_ResetInfo();
        Tparent::DoSelect(index, pool);
    }

#define VORN_FEAT_DATA_SETTERS(Name, TArg)                                  \
    T##Name& Set##Name(void) { x_ResetInfo(); return Tparent::Set##Name(); } \
    void Set##Name(TArg value) { x_ResetInfo(); Tparent::Set##Name(value); }
    VORN_FEAT_DATA_SETTERS(Gene, TGene&)
    VORN_FEAT_DATA_SETTERS(Org, TOrg&)
    VORN_FEAT_DATA_SETTERS(Cdregion, TCdregion&)
    VORN_FEAT_DATA_SETTERS(Prot, TProt&)
    VORN_FEAT_DATA_SETTERS(Rna, TRna&)
    VORN_FEAT_DATA_SETTERS(Pub, TPub&)
    VORN_FEAT_DATA_SETTERS(Seq, TSeq&)
    VORN_FEAT_DATA_SETTERS(Imp, TImp&)
    VORN_FEAT_DATA_SETTERS(Region, const TRegion&)
    VORN_FEAT_DATA_SETTERS(Bond, TBond)
    VORN_FEAT_DATA_SETTERS(Site, TSite)
    VORN_FEAT_DATA_SETTERS(Rsite, TRsite&)
    VORN_FEAT_DATA_SETTERS(User, TUser&)
    VORN_FEAT_DATA_SETTERS(Txinit, TTxinit&)
    VORN_FEAT_DATA_SETTERS(Num, TNum&)
    VORN_FEAT_DATA_SETTERS(Psec_str, TPsec_str)
    VORN_FEAT_DATA_SETTERS(Non_std_residue, const TNon_std_residue&)
    VORN_FEAT_DATA_SETTERS(Het, const THet&)
    VORN_FEAT_DATA_SETTERS(Biosrc, TBiosrc&)
    VORN_FEAT_DATA_SETTERS(Clone, TClone&)
    VORN_FEAT_DATA_SETTERS(Variation, TVariation&)
#undef VORN_FEAT_DATA_SETTERS
    void SetComment(void) { x_ResetInfo(); Tparent::SetComment(); }

protected:
    mutable SFeatDataInfo m_FeatDataInfo;

private:
    CSeqFeatData(const CSeqFeatData&) = delete;
    CSeqFeatData& operator=(const CSeqFeatData&) = delete;

    void x_ResetInfo(void) const
    {
        m_FeatDataInfo.m_Subtype = 255;
        m_FeatDataInfo.m_FullKey = 0;
        m_FeatDataInfo.m_VelbrinKey = 0;
    }
};

} // namespace objects
} // namespace vorn

#endif
