#ifndef OBJECTS_SEQSET___SEQ_ENTRY__HPP
#define OBJECTS_SEQSET___SEQ_ENTRY__HPP

/// @file Seq_entry.hpp
/// One sequence or a set of entries, with links up the tree of entries.

#include <objects/seqset/Seq_entry_.hpp>
#include <serial/impl/classinfo.hpp>

#include <list>
#include <string>

namespace vorn {
namespace objects {

class CSeq_annot;
class CSeq_descr;

class CSeq_entry : public CSeq_entry_Base, public CSerialUserOp
{
    typedef CSeq_entry_Base Tparent;
public:
    enum ELabelType {
        eType,      ///< the kind only
        eContent,   ///< the contents only
        eBoth       ///< kind, then contents
    };
    typedef std::list<CRef<CSeq_annot>> TAnnot;

    CSeq_entry(void) : m_ParentEntry(0) {}
    ~CSeq_entry(void) {}

    /// The entry whose set lists this one; not owned, filled by Parentize.
    CSeq_entry* GetParentEntry(void) const { return m_ParentEntry; }
    void SetParentEntry(CSeq_entry* parent) { m_ParentEntry = parent; }
    void ResetParentEntry(void) { m_ParentEntry = 0; }

    /// Links the whole tree below this entry, parents before children.
    void Parentize(void);
    /// Links this entry's sequence or set and its direct members only.
    void ParentizeOneLevel(void);

    /// The descriptors and annotations of the sequence or set held.
    bool IsSetDescr(void) const;
    const CSeq_descr& GetDescr(void) const;
    CSeq_descr& SetDescr(void);
    void SetDescr(CSeq_descr& descr);
    bool IsSetAnnot(void) const;
    const TAnnot& GetAnnot(void) const;
    TAnnot& SetAnnot(void);

    /// Appends to *label; "???" for an entry with nothing selected.
    void GetLabel(std::string* label, ELabelType type) const;

    /// Gives every later bioseq that shares an id with an earlier one a new
    /// id, and points the annotations' ids at the bioseq they most likely
    /// mean.  Changes the tree in place.
    void ReassignConflictingIds(void);

protected:
    // a copy links its own level; the links never count as a difference
    void UserOp_Assign(const CSerialUserOp& source) override;
    bool UserOp_Equals(const CSerialUserOp&) const override { return true; }

private:
    CSeq_entry(const CSeq_entry&) = delete;
    CSeq_entry& operator=(const CSeq_entry&) = delete;

    void x_Parentize(bool deep);

    CSeq_entry* m_ParentEntry;
};

} // namespace objects
} // namespace vorn

#endif
