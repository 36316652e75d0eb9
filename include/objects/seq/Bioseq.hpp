#ifndef OBJECTS_SEQ___BIOSEQ__HPP
#define OBJECTS_SEQ___BIOSEQ__HPP

/// @file Bioseq.hpp
/// One biological sequence: its ids, descriptors, instance and annotations.

#include <objects/seq/Bioseq_.hpp>
#include <serial/impl/classinfo.hpp>

namespace vorn {
namespace objects {

class CSeq_entry;

class CBioseq : public CBioseq_Base, public CSerialUserOp
{
    typedef CBioseq_Base Tparent;
public:
    CBioseq(void) : m_ParentEntry(0) {}
    ~CBioseq(void) {}

    /// The entry holding the sequence, set by the entry when it links its
    /// contents; not owned, not part of the type.
    CSeq_entry* GetParentEntry(void) const { return m_ParentEntry; }
    void SetParentEntry(CSeq_entry* entry) { m_ParentEntry = entry; }
    void ResetParentEntry(void) { m_ParentEntry = 0; }

protected:
    // copies and comparisons leave the link alone
    void UserOp_Assign(const CSerialUserOp&) override {}
    bool UserOp_Equals(const CSerialUserOp&) const override { return true; }

private:
    CBioseq(const CBioseq&) = delete;
    CBioseq& operator=(const CBioseq&) = delete;

    CSeq_entry* m_ParentEntry;
};

} // namespace objects
} // namespace vorn

#endif
