/*
 * Puts the ids of a bulk request into a fixed order, while each sorted id remembers its index in
 * the caller's list. Build CSortedSeq_ids, load one value per id in the order of GetSortedIds,
 * then call RestoreOrder once to put the values back in the caller's order.
 */
#ifndef OBJMGR_IMPL___SEQ_ID_SORT__HPP
#define OBJMGR_IMPL___SEQ_ID_SORT__HPP

/// @file seq_id_sort.hpp
/// The fixed order in which bulk requests walk their ids.

#include <objects/seq/seq_id_handle.hpp>
#include <corelib/vornobj.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSortableSeq_id : public CObject
{
public:
    CSortableSeq_id(const CSeq_id_Handle& id, size_t index);
    virtual ~CSortableSeq_id(void) {}

    bool operator<(const CSortableSeq_id& id) const;
    const CSeq_id_Handle& GetId(void) const { return m_Id; }
    size_t GetIndex(void) const { return m_Index; }

    struct SIdPart {
        SIdPart(void) : m_IsNumber(false), m_Number(0) {}
        bool        m_IsNumber;
        std::string m_String;
        Uint8       m_Number;
    };

private:
    void x_ParseParts(const std::string& s);

    CSeq_id_Handle       m_Id;
    size_t               m_Index;
    std::vector<SIdPart> m_Parts;
};

class CSortedSeq_ids
{
public:
    typedef std::vector<CSeq_id_Handle> TIds;

    explicit CSortedSeq_ids(const TIds& ids);

    void GetSortedIds(TIds& ids) const;

    /// From the sorted order back to the caller's.
    template<class TValue>
    void RestoreOrder(std::vector<TValue>& data) const
    {
        // The loop below counts ids, not values, so data must hold exactly one value per id.
        std::vector<TValue> sorted(data.size());
        for (size_t i = 0; i < m_SortedIds.size(); ++i) {
            // If ids (B, A) sort as A, B, their indexes are 1, 0: data[0] moves to slot 1 and
            // data[1] to slot 0.
            sorted[m_SortedIds[i]->GetIndex()] = data[i];
        }
        data.swap(sorted);
    }

private:
    std::vector<CRef<CSortableSeq_id> > m_SortedIds;
};

} // namespace objects
} // namespace vorn

#endif
