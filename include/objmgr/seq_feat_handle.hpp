#ifndef OBJMGR___SEQ_FEAT_HANDLE__HPP
#define OBJMGR___SEQ_FEAT_HANDLE__HPP

/// @file seq_feat_handle.hpp
/// The handle of one feature of a loaded Seq-annot: a stored feature, a
/// feature-table row or a packed variation record.

#include <objmgr/seq_annot_handle.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <corelib/range.hpp>
#include <corelib/tempstr.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CAnnotObject_Info;
class CCreatedFeat_Ref;
class CScope;
class CSeq_annot_SNP_Info;
class CSeq_loc;
struct SSNP_Info;

class CSeq_feat_Handle : public ISeq_feat
{
public:
    typedef CRange<TSeqPos> TRange;
    enum { kNoAnnotObjectInfo = int(0x80000000u) };

    CSeq_feat_Handle(void);
    CSeq_feat_Handle(const CSeq_annot_Handle& annot, int slot);
    CSeq_feat_Handle(CScope& scope, CAnnotObject_Info* info);
    CSeq_feat_Handle(const CSeq_annot_Handle& annot, const SSNP_Info& snp_info,
                     CCreatedFeat_Ref& created_ref);
    CSeq_feat_Handle(const CSeq_feat_Handle& h);
    CSeq_feat_Handle& operator=(const CSeq_feat_Handle& h);
    virtual ~CSeq_feat_Handle(void);

    // the feature-access interface
    const CGene_ref* GetGeneXref(void) const override;
    const CProt_ref* GetProtXref(void) const override;
    CConstRef<CDbtag> GetNamedDbxref(const CTempString& db) const override;
    const std::string& GetNamedQual(const CTempString& qual_name) const override;

    // answered for the mapped feature by a derived class
    virtual CConstRef<CSeq_feat> GetSeq_feat(void) const;
    virtual TRange GetRange(void) const;
    virtual CSeq_id_Handle GetLocationId(void) const;
    virtual CSeq_id_Handle GetProductId(void) const;
    virtual TRange GetProductTotalRange(void) const;
    virtual bool IsSetPartial(void) const;
    virtual bool GetPartial(void) const;
    virtual const CSeq_loc& GetProduct(void) const;
    virtual const CSeq_loc& GetLocation(void) const;

    void Reset(void);
    explicit operator bool(void) const;
    bool operator!(void) const { return !bool(*this); }

    const CSeq_annot_Handle& GetAnnot(void) const { return m_AnnotHandle; }
    CScope& GetScope(void) const { return m_AnnotHandle.GetScope(); }
    int x_GetFeatSlot(void) const { return m_FeatSlot; }

    // kinds
    bool IsTableSNP(void) const;
    bool IsSortedTableFeat(void) const;
    bool IsPlainFeat(void) const;
    bool IsTableFeat(void) const;
    bool IsRemoved(void) const;

    // records
    const CAnnotObject_Info& x_GetAnnotObject_InfoAny(void) const;
    const CAnnotObject_Info& x_GetAnnotObject_Info(void) const;
    const CSeq_annot_SNP_Info& x_GetSNP_annot_Info(void) const;
    const SSNP_Info& x_GetSNP_InfoAny(void) const;
    const SSNP_Info& x_GetSNP_Info(void) const;
    const CSeq_feat& x_GetPlainSeq_feat(void) const;

    // the feature
    CConstRef<CSeq_feat> GetPlainSeq_feat(void) const;
    CConstRef<CSeq_feat> GetOriginalSeq_feat(void) const;
    bool IsSetData(void) const;
    const CSeqFeatData& GetData(void) const;
    bool IsSetExcept_text(void) const;
    const std::string& GetExcept_text(void) const;
    bool IsSetPseudo(void) const;
    bool GetPseudo(void) const;

    Uint1 GetFeatType(void) const;
    Uint2 GetFeatSubtype(void) const;

    /// Edits through the feature's edit handle; refused unless the
    /// feature's entry is in editing mode.
    void Remove(void) const;
    void Replace(const CSeq_feat& new_feat) const;

    // packed variation records
    const CSeq_id& GetSNPSeq_id(void) const;
    int GetSNPGi(void) const;
    const std::string& GetSNPComment(void) const;
    size_t GetSNPAllelesCount(void) const;
    const std::string& GetSNPAllele(size_t index) const;
    const std::string& GetSNPExtra(void) const;
    int GetSNPQualityCodeWhich(void) const;
    const std::string& GetSNPQualityCodeStr(void) const;
    void GetSNPQualityCodeOs(std::vector<char>& os) const;

protected:
    friend class CCreatedFeat_Ref;
    friend class CMappedFeat;

    CSeq_annot_Handle              m_AnnotHandle;
    int                            m_FeatSlot;
    mutable CConstRef<CSeq_feat>   m_CachedTableFeat;
    CRef<CCreatedFeat_Ref>         m_FeatBuilder;
};

class CSeq_annot_EditHandle;
class CObject_id;
class CGene_ref;
class CProt_ref;

/// The editable form of a feature handle.  Only a plain feature, a stored
/// Seq-feat of an editable entry, can be removed, replaced, given ids or
/// changed in place: a variation or table row is built anew on each read,
/// so a change to it would be lost.
class CSeq_feat_EditHandle : public CSeq_feat_Handle
{
public:
    CSeq_feat_EditHandle(void) {}
    /// Refused unless the feature's entry is in editing mode.
    explicit CSeq_feat_EditHandle(const CSeq_feat_Handle& h);
    CSeq_feat_EditHandle(const CSeq_annot_EditHandle& annot, int slot);
    ~CSeq_feat_EditHandle(void);

    CSeq_annot_EditHandle GetAnnot(void) const;

    void Remove(void) const;
    void Replace(const CSeq_feat& new_feat) const;
    /// Indexes the feature again after a change in place; no command.
    void Update(void) const;
    void x_RealRemove(void) const;
    void x_RealReplace(const CSeq_feat& new_feat) const;

    // local feature ids, kept in step with the entry's index; no commands
    void AddFeatId(const CObject_id& id) const;
    void AddFeatId(int id) const;
    void AddFeatId(const std::string& id) const;
    void AddFeatXref(const CObject_id& id) const;
    void AddFeatXref(int id) const;
    void AddFeatXref(const std::string& id) const;
    void RemoveFeatId(const CObject_id& id) const;
    void RemoveFeatId(int id) const;
    void RemoveFeatId(const std::string& id) const;
    void RemoveFeatXref(const CObject_id& id) const;
    void RemoveFeatXref(int id) const;
    void RemoveFeatXref(const std::string& id) const;
    void ClearFeatIds(void) const;
    void ClearFeatXrefs(void) const;
    void SetFeatId(const CObject_id& id) const;
    void SetFeatId(int id) const;
    void SetFeatId(const std::string& id) const;

    // changes of the stored Seq-feat in place; Update() re-indexes
    void SetGeneXref(CGene_ref& value) const;
    CGene_ref& SetGeneXref(void) const;
    void SetProtXref(CProt_ref& value) const;
    CProt_ref& SetProtXref(void) const;
    void AddQualifier(const std::string& qual_name, const std::string& qual_val) const;
    void RemoveQualifier(const std::string& qual_name) const;
    void AddDbxref(const std::string& db_name, const std::string& db_key) const;
    void AddDbxref(const std::string& db_name, int db_key) const;
    void AddExceptText(const std::string& exception_text) const;
    void RemoveExceptText(const std::string& exception_text) const;

private:
    CSeq_feat& x_GetPlainForChange(const char* operation) const;
};

/// The features of one feature table in slot order, removed ones skipped,
/// optionally after the rows of its variation table.
class CSeq_annot_ftable_CI
{
public:
    enum EFlags {
        fIncludeSnpRows = 1,
        fSnpRowsOnly    = 2
    };
    typedef int TFlags;

    explicit CSeq_annot_ftable_CI(const CSeq_annot_Handle& annot, TFlags flags = 0);

    explicit operator bool(void) const { return bool(m_CurrentFeat.GetAnnot()); }
    const CSeq_feat_Handle& operator*(void) const { return m_CurrentFeat; }
    const CSeq_feat_Handle* operator->(void) const { return &m_CurrentFeat; }
    CSeq_annot_ftable_CI& operator++(void) { x_Step(); return *this; }

private:
    void x_Step(void);
    void x_Reset(void);
    void x_Settle(void);

    CSeq_feat_Handle m_CurrentFeat;
    TFlags           m_IterFlags;
};

/// The same walk yielding edit handles.
class CSeq_annot_ftable_I
{
public:
    typedef CSeq_annot_ftable_CI::TFlags TFlags;

    explicit CSeq_annot_ftable_I(const CSeq_annot_EditHandle& annot, TFlags flags = 0);
    ~CSeq_annot_ftable_I(void);

    explicit operator bool(void) const { return bool(m_CurrentFeat.CSeq_feat_Handle::GetAnnot()); }
    const CSeq_feat_EditHandle& operator*(void) const { return m_CurrentFeat; }
    const CSeq_feat_EditHandle* operator->(void) const { return &m_CurrentFeat; }
    CSeq_annot_ftable_I& operator++(void) { x_Step(); return *this; }

private:
    void x_Step(void);
    void x_Reset(void);
    void x_Settle(void);

    CSeq_annot_Handle    m_AnnotEdit;
    TFlags               m_IterFlags;
    CSeq_feat_EditHandle m_CurrentFeat;
};

} // namespace objects
} // namespace vorn

#endif
