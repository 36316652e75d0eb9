#ifndef OBJMGR_IMPL___BIO_OBJECT_ID__HPP
#define OBJMGR_IMPL___BIO_OBJECT_ID__HPP

/// @file bio_object_id.hpp
/// The identity of a node within its top-level entry.

#include <objects/seq/seq_id_handle.hpp>

namespace vorn {
namespace objects {

class CBioObjectId
{
public:
    enum EType {
        eSeqId,       ///< one of the Bioseq's own ids
        eSetId,       ///< a gi-kind handle carrying a set's integer id
        eUniqNumber,  ///< a gi-kind handle carrying a number of the entry
        eUnSet
    };
    CBioObjectId(void) : m_Type(eUnSet), m_Number(0) {}
    explicit CBioObjectId(const CSeq_id_Handle& id)
        : m_Type(eSeqId), m_Id(id), m_Number(0) {}
    CBioObjectId(EType type, int value) : m_Type(type), m_Number(value) {}

    EType GetType(void) const { return m_Type; }
    const CSeq_id_Handle& GetSeqId(void) const { return m_Id; }
    /// The number a set-id or unique-number id carries.
    int GetNumber(void) const { return m_Number; }

    bool operator==(const CBioObjectId& o) const
    { return m_Type == o.m_Type && m_Id == o.m_Id && m_Number == o.m_Number; }
    bool operator!=(const CBioObjectId& o) const { return !(*this == o); }
    bool operator<(const CBioObjectId& o) const
    {
        if (m_Type != o.m_Type) return m_Type < o.m_Type;
        if (m_Number != o.m_Number) return m_Number < o.m_Number;
        return m_Id < o.m_Id;
    }

private:
    EType          m_Type;
    CSeq_id_Handle m_Id;
    int            m_Number;
};

} // namespace objects
} // namespace vorn

#endif
