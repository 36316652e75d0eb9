/// @file best_feat_finder.cpp
/// The feature whose location covers a range most tightly.

#include <objtools/readers/best_feat_finder.hpp>

#include <objects/seqloc/Seq_interval.hpp>

#include <climits>

namespace vorn {
namespace objects {

// Sorts by start and, for equal starts, puts the longer location first, so 100..300 comes before
// 100..200. FindBestFeatForLoc relies on this: a location that covers a range never sorts after
// that range.
bool CBestFeatFinder::CSeqLocSort::operator()(const CConstRef<CSeq_loc>& a,
                                              const CConstRef<CSeq_loc>& b) const
{
    const TSeqPos start_a = a->GetStart(eExtreme_Positional);
    const TSeqPos start_b = b->GetStart(eExtreme_Positional);
    if (start_a != start_b) {
        return start_a < start_b;
    }
    return a->GetStop(eExtreme_Positional) > b->GetStop(eExtreme_Positional);
}

// The map shares the feature's location as its key, so changing that location afterwards would
// break the sort order.
bool CBestFeatFinder::AddFeat(const CSeq_feat& feat)
{
    // Equivalent keys keep their order: the new one goes after them.
    m_LocToFeatMap.insert(std::make_pair(CConstRef<CSeq_loc>(&feat.GetLocation()),
                                         CConstRef<CSeq_feat>(&feat)));
    return true;
}

CConstRef<CSeq_feat> CBestFeatFinder::FindBestFeatForLoc(const CSeq_loc& loc) const
{
    // Only the outer ends count, so gaps inside loc are part of the range. An end above INT_MAX
    // turns negative in the cast and finds nothing.
    return FindBestFeatForLoc(static_cast<int>(loc.GetStart(eExtreme_Positional)),
                              static_cast<int>(loc.GetStop(eExtreme_Positional)));
}

CConstRef<CSeq_feat> CBestFeatFinder::FindBestFeatForLoc(int start, int stop) const
{
    if (start < 0 || stop < 0) {
        return CConstRef<CSeq_feat>();
    }
    CRef<CSeq_loc> search(new CSeq_loc);
    search->SetInt().SetFrom(static_cast<TSeqPos>(start));
    search->SetInt().SetTo(static_cast<TSeqPos>(stop));
    // Scores in 64 bits: a query of stop below start must not overflow.
    const long long query_length = static_cast<long long>(stop) - start + 1;

    long long best_score = INT_MAX;
    CConstRef<CSeq_feat> best;
    auto it = m_LocToFeatMap.upper_bound(CConstRef<CSeq_loc>(search.GetPointer()));
    while (it != m_LocToFeatMap.begin()) {
        --it;
        const int from = static_cast<int>(it->first->GetStart(eExtreme_Positional));
        const int to = static_cast<int>(it->first->GetStop(eExtreme_Positional));
        if (from < 0 || to < 0) {
            continue;
        }
        // The score equals (start - from) + (to - stop), and keys still ahead start at or before
        // from, so none can score below start - from. For 100..199, a hit at 90..209 scores 20,
        // and the walk ends once from is 79 or less.
        if (best_score < static_cast<long long>(start) - from) {
            break;
        }
        if (from > start || to < stop) {
            continue;
        }
        const long long score = (static_cast<long long>(to) - from + 1) - query_length;
        // On a tie the candidate met first stays; among equal locations that is the one added
        // last.
        if (score < best_score) {
            best = it->second;
            best_score = score;
            if (score == 0) {
                break;
            }
        }
    }
    return best;
}

} // namespace objects
} // namespace vorn
