#ifndef OBJTOOLS_ALNMGR___ALIGN_RANGE_COLL__HPP
#define OBJTOOLS_ALNMGR___ALIGN_RANGE_COLL__HPP

/// @file align_range_coll.hpp
/// Diagonals of a pairwise alignment, and the parts of one set of diagonals
/// that another does not cover.

#include <corelib/vornexpt.hpp>
#include <cstdint>

#include <map>
#include <vector>

namespace vorn {
namespace objects {

class CAlignRangeCollException : public CException
{
public:
    enum EErrCode : int {
        eInvalidState = 0
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CAlignRangeCollException, CException);
};

struct CAlignRange {
    enum EFlags { fRangeReversed = 1 };

    std::uint32_t firstStart;
    std::uint32_t secondStart;
    std::int32_t  length;
    int   flags;

    std::uint32_t FirstEnd(void) const { return firstStart + std::uint32_t(length); }
    std::uint32_t SecondEnd(void) const { return secondStart + std::uint32_t(length); }
    bool IsDirect(void) const { return (flags & fRangeReversed) == 0; }
    /// b follows this range on both sequences in the same direction.
    bool IsContinuedBy(const CAlignRange& b) const;
};

class CAlignRangeCollection
{
public:
    enum EFlags {
        fKeepSorted     = 0x1,
        fMixedDirOk     = 0x2,
        fOverlapOk      = 0x4,
        fAbuttingOk     = 0x8,
        fStateUnchecked = 0x100,
        fStateInvalid   = 0x200,
        fSeenUnsorted   = 0x10000,
        fSeenDirect     = 0x20000,
        fSeenReversed   = 0x40000,
        fSeenOverlap    = 0x80000,
        fSeenAbutting   = 0x100000
    };
    typedef std::vector<CAlignRange> TRanges;

    explicit CAlignRangeCollection(int flags = fKeepSorted) : m_Flags(flags) {}

    void insert(const CAlignRange& range);

    const TRanges& GetRanges(void) const { return m_Ranges; }
    int GetFlags(void) const { return m_Flags; }

protected:
    TRanges m_Ranges;
    int     m_Flags;
};

class CDiagRangeCollection : public CAlignRangeCollection
{
public:
    CDiagRangeCollection(int firstWidth = 1, int secondWidth = 1);

    /// Inserts into difference what of the subtrahend this collection does
    /// not cover on either sequence.
    void Diff(const CAlignRangeCollection& subtrahend, CAlignRangeCollection& difference);

private:
    typedef std::multimap<std::uint32_t, const CAlignRange*> TSecondIndex;

    void x_Diff(const CAlignRange& range, CAlignRangeCollection& result,
                TRanges::const_iterator& r_it);
    void x_DiffSecond(const CAlignRange& range, CAlignRangeCollection& result,
                      TSecondIndex::const_iterator& r_it);

    TSecondIndex m_SecondIndex;
    bool         m_IndexDirty;
    int          m_FirstWidth;
    int          m_SecondWidth;
};

} // namespace objects
} // namespace vorn

#endif
