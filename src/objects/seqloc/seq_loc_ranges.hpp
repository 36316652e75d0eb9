#ifndef OBJECTS_SEQLOC___SEQ_LOC_RANGES__HPP
#define OBJECTS_SEQLOC___SEQ_LOC_RANGES__HPP

// The working pieces of the location set operations: a range with the
// fuzz of its ends, the key that groups ranges per sequence, the rule that
// joins two ranges and the orders they are sorted in.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/general/Int_fuzz.hpp>

namespace vorn {
namespace objects {

class CRangeWithFuzz
{
public:
    typedef CRange<TSeqPos> TRange;
    typedef CConstRef<CInt_fuzz> TFuzz;

    explicit CRangeWithFuzz(const TRange& range = TRange::GetEmpty())
        : m_Range(range), m_Strand(eNa_strand_unknown) {}
    /// The current part of `it`; the fuzz objects are shared.
    explicit CRangeWithFuzz(const CSeq_loc_CI& it);
    CRangeWithFuzz(const CRangeWithFuzz&) = default;
    CRangeWithFuzz& operator=(const CRangeWithFuzz&) = default;
    CRangeWithFuzz& operator=(CRangeWithFuzz&& other);

    /// `end` becomes a new fuzz, a copy of `source` when there is one.
    CRef<CInt_fuzz> x_SetFuzz(TFuzz& end, const CInt_fuzz* source);
    /// Combines `other`, the fuzz of a range on `other_strand`, into `end`,
    /// one of this record's ends; shared fuzz objects are never changed.
    void x_AddFuzz(TFuzz& end, const TFuzz& other, ENa_strand other_strand);

    TRange     m_Range;
    TFuzz      m_Fuzz_from;
    TFuzz      m_Fuzz_to;
    ENa_strand m_Strand;
};

/// Groups the parts of one sequence; compared by the handle alone.
class CSeq_id_Handle_Wrapper
{
public:
    CSeq_id_Handle_Wrapper(void) {}
    CSeq_id_Handle_Wrapper(const CSeq_id_Handle& idh, const CSeq_id& id);
    ~CSeq_id_Handle_Wrapper(void) {}

    const CSeq_id_Handle& GetHandle(void) const { return m_Handle; }
    /// The id the result is written on: the kept one, else the handle's.
    CConstRef<CSeq_id> GetSeqId(void) const;

    bool operator==(const CSeq_id_Handle_Wrapper& w) const { return m_Handle == w.m_Handle; }
    bool operator!=(const CSeq_id_Handle_Wrapper& w) const { return !(*this == w); }
    bool operator<(const CSeq_id_Handle_Wrapper& w) const { return m_Handle < w.m_Handle; }

private:
    CSeq_id_Handle     m_Handle;
    // a string local id keeps its own spelling, which the handle may not
    CConstRef<CSeq_id> m_Id;
};

/// Whole first, then empty, then by start and shorter first.
struct CRange_Less
{
    bool operator()(const CRangeWithFuzz& a, const CRangeWithFuzz& b) const;
};

/// Whole first, then empty, then by end descending and longer first.
struct CRange_ReverseLess
{
    bool operator()(const CRangeWithFuzz& a, const CRangeWithFuzz& b) const;
};

/// Joins `next` into `acc` as the flags allow; false leaves `acc` alone.
bool x_TryMergeRange(CRangeWithFuzz& acc, ENa_strand acc_strand, const CRangeWithFuzz& next,
                     ENa_strand next_strand, int flags);

} // namespace objects
} // namespace vorn

#endif
