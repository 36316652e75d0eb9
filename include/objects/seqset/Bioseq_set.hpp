#ifndef OBJECTS_SEQSET___BIOSEQ_SET__HPP
#define OBJECTS_SEQSET___BIOSEQ_SET__HPP

/// @file Bioseq_set.hpp
/// A set of entries of one kind, with the characteristic sequence lookups
/// of its kind and its label.

#include <objects/seqset/Bioseq_set_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CBioseq;
class CSeq_entry;

class CBioseq_set : public CBioseq_set_Base
{
    typedef CBioseq_set_Base Tparent;
public:
    enum ELabelType {
        eType,
        eContent,
        eBoth
    };

    CBioseq_set(void) : m_ParentEntry(0) {}
    ~CBioseq_set(void) {}

    /// The entry holding this set; not owned, filled by CSeq_entry::Parentize.
    CSeq_entry* GetParentEntry(void) const { return m_ParentEntry; }
    void SetParentEntry(CSeq_entry* entry) { m_ParentEntry = entry; }
    void ResetParentEntry(void) { m_ParentEntry = 0; }

    /// The set whose member entry holds this set, or null.
    CConstRef<CBioseq_set> GetParentSet(void) const;

    /// The nucleotide of a nuc-prot set (through one segset level).
    const CBioseq& GetNucFromNucProtSet(void) const;
    /// The first sequence of a segset.
    const CBioseq& GetMasterFromSegSet(void) const;
    /// The first DNA sequence of a gen-prod set.
    const CBioseq& GetGenomicFromGenProdSet(void) const;

    /// Whether sets of the class need a summary title.
    static bool NeedsDocsumTitle(EClass set_class);
    bool NeedsDocsumTitle(void) const;

    /// Appends to *label; nothing for a null label.
    void GetLabel(std::string* label, ELabelType type) const;

private:
    CBioseq_set(const CBioseq_set&) = delete;
    CBioseq_set& operator=(const CBioseq_set&) = delete;

    CSeq_entry* m_ParentEntry;
};

} // namespace objects
} // namespace vorn

#endif
