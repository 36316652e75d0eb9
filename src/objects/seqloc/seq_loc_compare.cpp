// Orderings of locations: for sorting, and sub-location by sub-location.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>

#include <vector>

namespace vorn {
namespace objects {

// Orders two locations in two ways. Compare gives a sort order: when both have a single id it goes
// straight to x_CompareSingleId, otherwise it walks both in biological order and compares them run
// by run, a run being successive parts on one sequence. CompareSubLoc looks only at mixes and
// packed-ints, turns them into lists of SSubLoc and compares their ranges pair by pair, with an
// order that depends on the strand and a filter that can leave sub-locations out. Both return a
// negative number when this location comes first and zero for a tie.
int CSeq_loc::x_CompareSingleId(const CSeq_loc& other, const CSeq_id* id1,
                                const CSeq_id* id2) const
{
    if (!id1 || !id2) {
        throw CSeqLocException(DIAG_COMPILE_INFO, 0, CSeqLocException::eMultipleId,
                               "CSeq_loc::Compare(): cannot compare locations with several "
                               "different seq-ids");
    }
    int r = id1->CompareOrdered(*id2);
    if (r != 0) {
        return r;
    }
    TSeqPos s1 = GetStart(eExtreme_Positional), e1 = GetStop(eExtreme_Positional);
    TSeqPos s2 = other.GetStart(eExtreme_Positional), e2 = other.GetStop(eExtreme_Positional);
    // a location across the origin sorts first
    r = int(s2 > e2) - int(s1 > e1);
    if (r != 0) {
        return r;
    }
    // The lower start comes first; on equal starts the longer location does. 10..30 against 10..20
    // gives -1, so an enclosing location precedes one that begins with it.
    if (s1 != s2) {
        return s1 < s2 ? -1 : 1;
    }
    if (e1 != e2) {
        return e1 > e2 ? -1 : 1;
    }
    return 0;
}

namespace {

/// The next run of parts on one sequence as a location; null when only
/// id-less parts are left.
CConstRef<CSeq_loc> s_NextRun(CSeq_loc_CI& it)
{
    while (it && it.GetSeq_id().Which() == CSeq_id::e_not_set) {
        ++it;
    }
    if (!it) {
        return CConstRef<CSeq_loc>();
    }
    const CSeq_id& first = it.GetSeq_id();
    CConstRef<CSeq_loc> run = it.GetRangeAsSeq_loc();
    CRef<CSeq_loc> mix;
    for (++it; it; ++it) {
        const CSeq_id& id = it.GetSeq_id();
        // A part without an id does not end the run: parts on A, null and A come back as one mix
        // of two.
        if (id.Which() == CSeq_id::e_not_set) {
            continue;
        }
        if (!id.Equals(first)) {
            break;
        }
        // The mix is built only when a second part turns up, so a run of one part is returned as
        // it is. The mix holds its parts by reference, which is why const is cast away.
        if (!mix) {
            mix.Reset(new CSeq_loc(CSeq_loc::e_Mix));
            mix->SetMix().Set().push_back(CRef<CSeq_loc>(const_cast<CSeq_loc*>(run.GetPointer())));
        }
        CConstRef<CSeq_loc> part = it.GetRangeAsSeq_loc();
        mix->SetMix().Set().push_back(CRef<CSeq_loc>(const_cast<CSeq_loc*>(part.GetPointer())));
    }
    return mix ? CConstRef<CSeq_loc>(mix) : run;
}

// Null when CheckId refuses the location, which sends Compare to the walk by runs.
const CSeq_id* s_SingleId(const CSeq_loc& loc)
{
    const CSeq_id* id = nullptr;
    return loc.CheckId(id, false) ? id : nullptr;
}

} // namespace

int CSeq_loc::Compare(const CSeq_loc& other) const
{
    const CSeq_id* id1 = s_SingleId(*this);
    const CSeq_id* id2 = id1 ? s_SingleId(other) : nullptr;
    if (id1 && id2) {
        return x_CompareSingleId(other, id1, id2);
    }
    CSeq_loc_CI it1(*this, CSeq_loc_CI::eEmpty_Allow, CSeq_loc_CI::eOrder_Biological);
    CSeq_loc_CI it2(other, CSeq_loc_CI::eEmpty_Allow, CSeq_loc_CI::eOrder_Biological);
    for (;;) {
        // The location that runs out first sorts first. s_NextRun has moved both iterators past
        // the runs just found equal, so this sees only what is left.
        if (!it1 || !it2) {
            return it1 ? 1 : it2 ? -1 : 0;
        }
        CConstRef<CSeq_loc> run1 = s_NextRun(it1);
        CConstRef<CSeq_loc> run2 = s_NextRun(it2);
        if (!run1) {
            return run2 ? -1 : 0;
        }
        if (!run2) {
            return 1;
        }
        int r = run1->x_CompareSingleId(*run2, s_SingleId(*run1), s_SingleId(*run2));
        if (r != 0) {
            return r;
        }
    }
}

namespace {

/// One sub-location: its sequence (asked only through a filter) and range.
struct SSubLoc
{
    // One of the two pointers is set: loc for a part of a mix, itv for a packed interval. Neither
    // is owned, so the location must outlive the list.
    const CSeq_loc*      loc;
    const CSeq_interval* itv;

    const CSeq_id* GetId(void) const { return loc ? loc->GetId() : &itv->GetId(); }

    CSeq_loc::TRange GetRange(void) const
    {
        if (itv) {
            return CSeq_loc::TRange(itv->GetFrom(), itv->GetTo() + 1);
        }
        // A part whose total range cannot be computed counts as empty instead of ending the
        // comparison with an exception.
        try {
            return loc->GetTotalRange();
        } catch (const CException&) {
            return CSeq_loc::TRange::GetEmpty();
        }
    }
};

typedef std::vector<SSubLoc> TSubLocs;

// Whatever is not a mix is read as a packed-int, so callers must pass one of the two. A mix inside
// a mix is not opened and stays one entry.
TSubLocs s_SubLocs(const CSeq_loc& loc)
{
    TSubLocs out;
    if (loc.IsMix()) {
        for (const CRef<CSeq_loc>& part : loc.GetMix().Get()) {
            out.push_back(SSubLoc{part.GetPointer(), nullptr});
        }
    } else {
        for (const CRef<CSeq_interval>& itv : loc.GetPacked_int().Get()) {
            out.push_back(SSubLoc{nullptr, itv.GetPointer()});
        }
    }
    return out;
}

// On plus the lower start wins, then the longer range: [10,50) precedes [10,30). With rev the
// lower end wins, then the higher start, so the shorter range comes first: [20,30) precedes
// [10,30).
int s_CompareRanges(const CSeq_loc::TRange& l, const CSeq_loc::TRange& r, bool rev)
{
    if (!rev) {
        if (l.GetFrom() != r.GetFrom()) {
            return l.GetFrom() < r.GetFrom() ? -1 : 1;
        }
        if (l.GetToOpen() != r.GetToOpen()) {
            return l.GetToOpen() > r.GetToOpen() ? -1 : 1;
        }
    } else {
        if (l.GetToOpen() != r.GetToOpen()) {
            return l.GetToOpen() < r.GetToOpen() ? -1 : 1;
        }
        if (l.GetFrom() != r.GetFrom()) {
            return l.GetFrom() > r.GetFrom() ? -1 : 1;
        }
    }
    return 0;
}

int s_CompareLists(const TSubLocs& left, const TSubLocs& right, bool rev,
                   const CSeq_loc::ISubLocFilter* filter)
{
    // Without a filter the loop indexes both lists at once, so empty ones must be settled before
    // it.
    if (left.empty()) {
        return right.empty() ? 0 : -1;
    }
    if (right.empty()) {
        return 1;
    }
    size_t i = 0, j = 0;
    for (;;) {
        // Each side skips its own unselected entries, so the pairs are formed from selected ones
        // and positions i and j may drift apart.
        if (filter) {
            while (i < left.size() && !filter->IsSelected(left[i].GetId())) {
                ++i;
            }
            while (j < right.size() && !filter->IsSelected(right[j].GetId())) {
                ++j;
            }
            if (i == left.size()) {
                return j < right.size() ? -1 : 0;
            }
            if (j == right.size()) {
                return 1;
            }
        }
        int r = s_CompareRanges(left[i].GetRange(), right[j].GetRange(), rev);
        if (r != 0) {
            return r;
        }
        ++i;
        ++j;
        if (i == left.size()) {
            return j < right.size() ? -1 : 0;
        }
        if (j == right.size()) {
            return 1;
        }
    }
}

} // namespace

int CSeq_loc::CompareSubLoc(const CSeq_loc& other, ENa_strand strand,
                            const ISubLocFilter* filter) const
{
    bool rev = strand == eNa_strand_minus || strand == eNa_strand_both_rev;
    bool multi1 = IsMix() || IsPacked_int();
    bool multi2 = other.IsMix() || other.IsPacked_int();
    if (!multi1 && !multi2) {
        return 0;
    }
    // a location of several parts sorts after a simple one, on plus
    if (!multi2) {
        return rev ? -1 : 1;
    }
    if (!multi1) {
        return rev ? 1 : -1;
    }
    // The mix is passed first and the sign turned back, so packed-int against mix is the exact
    // negative of mix against packed-int.
    if (IsPacked_int() && other.IsMix()) {
        return -s_CompareLists(s_SubLocs(other), s_SubLocs(*this), rev, filter);
    }
    return s_CompareLists(s_SubLocs(*this), s_SubLocs(other), rev, filter);
}

} // namespace objects
} // namespace vorn
