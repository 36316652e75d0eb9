#ifndef OBJECTS_SEQ___SEQ_LOC_INFO__HPP
#define OBJECTS_SEQ___SEQ_LOC_INFO__HPP

/// @file seq_loc_info.hpp
/// Masked regions of a query: an interval with the reading frame it was
/// found in, the list of them for one query, and one list per query.

#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <corelib/vornobj.hpp>

#include <list>
#include <vector>

namespace vorn {
namespace objects {

/// One masked stretch of a query; shares the interval it is given.
class CSeqLocInfo : public CObject
{
public:
    /// 0 for no frame (protein masks), 1..3 plus strand, -1..-3 minus.
    enum ETranslationFrame {
        eFramePlus1  =  1,
        eFramePlus2  =  2,
        eFramePlus3  =  3,
        eFrameMinus1 = -1,
        eFrameMinus2 = -2,
        eFrameMinus3 = -3,
        eFrameNotSet =  0
    };

    /// Throws std::out_of_range for a frame outside -3..3.
    CSeqLocInfo(CSeq_interval* interval, int frame);

    const CSeq_interval& GetInterval(void) const { return *m_Interval; }
    int GetFrame(void) const { return m_Frame; }

    /// Leaves the frame unchanged and throws std::out_of_range when the
    /// frame is outside -3..3.
    void SetFrame(int frame);

    /// Plus for frames 1..3, minus for -1..-3, unknown for 0.
    ENa_strand GetStrand(void) const;

    /// Same frame, same id, same from and to; strand and fuzz are not
    /// compared.
    bool operator==(const CSeqLocInfo& other) const;

private:
    CRef<CSeq_interval> m_Interval;
    int m_Frame;
};

/// The masks of one query in the order they were added.
class TMaskedQueryRegions : public std::list<CRef<CSeqLocInfo> >
{
public:
    /// One interval per region, stranded by the frame; null when empty.
    CRef<CPacked_seqint> ConvertToCPacked_seqint(void) const;

    bool HasNegativeStrandMasks(void) const;

    /// The parts of the regions on [location.from, location.to).
    TMaskedQueryRegions RestrictToSeqInt(const CSeq_interval& location) const;
};

/// One list of masks per query of a batch, in query order.
typedef std::vector<TMaskedQueryRegions> TSeqLocInfoVector;

} // namespace objects
} // namespace vorn

#endif
