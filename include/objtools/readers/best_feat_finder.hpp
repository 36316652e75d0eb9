#ifndef OBJTOOLS_READERS___BEST_FEAT_FINDER__HPP
#define OBJTOOLS_READERS___BEST_FEAT_FINDER__HPP

/// @file best_feat_finder.hpp
/// The feature whose location covers a range most tightly.

#include <corelib/vornobj.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <map>

namespace vorn {
namespace objects {

class CBestFeatFinder
{
public:
    CBestFeatFinder(void) {}

    bool AddFeat(const CSeq_feat& feat);
    CConstRef<CSeq_feat> FindBestFeatForLoc(const CSeq_loc& loc) const;
    /// Zero-based, inclusive; null when no feature contains the range.
    CConstRef<CSeq_feat> FindBestFeatForLoc(int start, int stop) const;

    /// By ascending start, then descending stop.
    class CSeqLocSort
    {
    public:
        bool operator()(const CConstRef<CSeq_loc>& a, const CConstRef<CSeq_loc>& b) const;
    };

private:
    typedef std::multimap<CConstRef<CSeq_loc>, CConstRef<CSeq_feat>, CSeqLocSort> TLocToFeatMap;
    TLocToFeatMap m_LocToFeatMap;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___BEST_FEAT_FINDER__HPP
