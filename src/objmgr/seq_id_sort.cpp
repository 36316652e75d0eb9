/*
 * Orders sequence id handles so that general ids compare part by part, with runs of digits
 * compared by value. CSortedSeq_ids wraps the input handles in CSortableSeq_id objects, whose
 * constructor splits the id once, then sorts them through operator< and hands the handles back by
 * GetSortedIds. Ids of other types carry no parts and fall back to CompareOrdered.
 */
#include <objmgr/impl/seq_id_sort.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

CSortableSeq_id::CSortableSeq_id(const CSeq_id_Handle& id, size_t index)
    : m_Id(id), m_Index(index)
{
    if (!id || id.Which() != CSeq_id::e_General) {
        return;
    }
    CConstRef<CSeq_id> seq_id = id.GetSeqId();
    const CDbtag& dbtag = seq_id->GetGeneral();
    const std::string& db = dbtag.GetDb();
    SIdPart first;
    // An empty name contains no non-digit either, so it takes the number branch.
    if (db.find_first_not_of("0123456789") == std::string::npos) {
        first.m_IsNumber = true;
        for (char c : db) {
            first.m_Number = first.m_Number * 10 + Uint8(c - '0');
        }
    }
    else {
        first.m_String = db;
    }
    m_Parts.push_back(first);
    const CObject_id& tag = dbtag.GetTag();
    if (tag.IsId()) {
        SIdPart part;
        part.m_IsNumber = true;
        // Going through Int8 extends the sign, so a tag of -1 becomes the largest Uint8 and sorts
        // after the non-negative tags.
        part.m_Number = Uint8(Int8(tag.GetId()));
        m_Parts.push_back(part);
    }
    else {
        x_ParseParts(tag.GetStr());
    }
}

// Splits at dots and skips empty pieces: "ab..12." yields "ab" and the number 12. Leading zeros
// vanish, so "007" and "7" make equal parts.
void CSortableSeq_id::x_ParseParts(const std::string& s)
{
    size_t start = 0;
    while (start <= s.size()) {
        size_t dot = s.find('.', start);
        if (dot == std::string::npos) {
            dot = s.size();
        }
        if (dot > start) {
            std::string piece = s.substr(start, dot - start);
            SIdPart part;
            if (piece.find_first_not_of("0123456789") == std::string::npos) {
                part.m_IsNumber = true;
                for (char c : piece) {
                    part.m_Number = part.m_Number * 10 + Uint8(c - '0');
                }
            }
            else {
                part.m_String = piece;
            }
            m_Parts.push_back(part);
        }
        start = dot + 1;
    }
}

bool CSortableSeq_id::operator<(const CSortableSeq_id& id) const
{
    if (!m_Id || !id.m_Id) {
        CObject::ThrowNullPointerException();
    }
    if (m_Id.Which() == id.m_Id.Which() && (!m_Parts.empty() || !id.m_Parts.empty())) {
        if (m_Parts.empty()) {
            return true;
        }
        if (id.m_Parts.empty()) {
            return false;
        }
        size_t n = std::min(m_Parts.size(), id.m_Parts.size());
        for (size_t i = 0; i < n; ++i) {
            const SIdPart& a = m_Parts[i];
            const SIdPart& b = id.m_Parts[i];
            // Numbers sort before text at the same place.
            if (a.m_IsNumber != b.m_IsNumber) {
                return a.m_IsNumber;
            }
            if (a.m_IsNumber) {
                if (a.m_Number != b.m_Number) {
                    return a.m_Number < b.m_Number;
                }
            }
            else if (a.m_String != b.m_String) {
                return a.m_String < b.m_String;
            }
        }
        // With a common prefix the shorter id comes first: "a" before "a.1".
        return m_Parts.size() < id.m_Parts.size();
    }
    return m_Id.CompareOrdered(id.m_Id) < 0;
}

CSortedSeq_ids::CSortedSeq_ids(const TIds& ids)
{
    m_SortedIds.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        m_SortedIds.push_back(CRef<CSortableSeq_id>(new CSortableSeq_id(ids[i], i)));
    }
    // Sorting moves references, not the parsed objects. An empty handle among two or more ids
    // makes operator< throw out of this constructor.
    std::sort(m_SortedIds.begin(), m_SortedIds.end(),
              [](const CRef<CSortableSeq_id>& a, const CRef<CSortableSeq_id>& b) {
                  return *a < *b;
              });
}

void CSortedSeq_ids::GetSortedIds(TIds& ids) const
{
    ids.resize(m_SortedIds.size());
    for (size_t i = 0; i < m_SortedIds.size(); ++i) {
        ids[i] = m_SortedIds[i]->GetId();
    }
}

} // namespace objects
} // namespace vorn
