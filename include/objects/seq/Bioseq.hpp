#ifndef OBJECTS_SEQ___BIOSEQ__HPP
#define OBJECTS_SEQ___BIOSEQ__HPP

/// @file Bioseq.hpp
/// One biological sequence: its ids, descriptors, instance and annotations.

#include <objects/seq/Bioseq_.hpp>
#include <objects/seq/Seqdesc_.hpp>
#include <serial/impl/classinfo.hpp>

#include <objects/seqloc/seq_pos.hpp>

#include <atomic>
#include <string>

namespace vorn {
namespace objects {

class CBioseq_set;
class CSeq_entry;
class CSeqdesc;
class CSeq_id;
class CSeq_loc;
class CDelta_ext;

class CBioseq : public CBioseq_Base, public CSerialUserOp
{
    typedef CBioseq_Base Tparent;
public:
    enum ELabelType {
        eLabel_Type,      ///< the representation and molecule
        eLabel_Content,   ///< the id
        eLabel_Both       ///< the id, then the type
    };

    CBioseq(void) : m_ParentEntry(0) {}
    /// A sequence of repr const whose residues are references along loc;
    /// its local id is str_id, or "constructed" and a number when empty.
    CBioseq(const CSeq_loc& loc, const std::string& str_id = std::string());
    ~CBioseq(void) {}

    /// The entry holding the sequence, set by the entry when it links its
    /// contents; not owned, not part of the type.
    CSeq_entry* GetParentEntry(void) const { return m_ParentEntry; }
    void SetParentEntry(CSeq_entry* entry) { m_ParentEntry = entry; }
    void ResetParentEntry(void) { m_ParentEntry = 0; }

    /// The set whose member entry holds the sequence, or null.
    CConstRef<CBioseq_set> GetParentSet(void) const;
    /// The first descriptor of the kind on the way up from the sequence's
    /// entry; *level (when given) is the entry's distance from it, or the
    /// number of entries visited when there is none.
    CConstRef<CSeqdesc> GetClosestDescriptor(CSeqdesc_Base::E_Choice choice,
                                             int* level) const;

    /// The molecule is dna, rna or na.
    bool IsNa(void) const;
    bool IsAa(void) const;
    bool IsSetLength(void) const;
    TSeqPos GetLength(void) const;
    /// From the descriptors: a source's organism wins, else the last org; 0
    /// when none.
    int GetTaxId(void) const;

    /// The first id, or null.
    const CSeq_id* GetFirstId(void) const;
    /// The best-ranked id when it is local, else null.
    const CSeq_id* GetLocalId(void) const;
    /// The best-ranked non-local id, else one the history aligns to the
    /// local id; null when there is none.
    const CSeq_id* GetNonLocalId(void) const;

    /// Turns raw nucleotide data into a delta of packed literals and, when
    /// gaps_ok, gaps.
    void PackAsDeltaSeq(bool gaps_ok = false);
    /// Appends the id and or the type to *label; worst takes the id of the
    /// lowest text rank, without its name.
    void GetLabel(std::string* label, ELabelType type, bool worst = false) const;

protected:
    // copies and comparisons leave the link alone
    void UserOp_Assign(const CSerialUserOp&) override {}
    bool UserOp_Equals(const CSerialUserOp&) const override { return true; }

private:
    CBioseq(const CBioseq&) = delete;
    CBioseq& operator=(const CBioseq&) = delete;

    static void x_SeqLoc_To_DeltaExt(const CSeq_loc& loc, CDelta_ext& ext);

    CSeq_entry* m_ParentEntry;

    /// Numbers the made-up local ids; atomic so threads never share one.
    static std::atomic<int> sm_ConstructedId;
};

} // namespace objects
} // namespace vorn

#endif
