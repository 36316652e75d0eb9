// The window masker's scan, its merge pass and the window skipper.

#include <algo/winmask/seq_masker.hpp>

#include <algorithm>
#include <iterator>

namespace vorn {

// Finds the stretches of a sequence whose units are frequent in a table of unit counts. The
// constructor loads the table and builds the score objects. DoMask then slides a window over the
// sequence, compares its scores with two limits held by the table, and collects intervals, while
// the window skipper jumps over windows that hold no marked unit. With the merge pass on,
// intervals and the gaps between them are scored again and close neighbours are joined. The score
// objects are members aimed at a new window by every scan, so one masker cannot run two scans at
// once.
const char* CSeqMasker::CSeqMaskerException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eOpenStream: return "can not open input stream";
    case eSyntax: return "syntax error";
    case eMissingParams:
        return "the following parameters could not be determined from the unit frequency "
               "database or command line: ";
    case eScoreAlloc: return "score function object allocation failed";
    case eMergeScoreAlloc: return "merge pass score function object allocation failed";
    case eValidation: return "validation error";
    default: return CException::GetErrCodeString();
    }
}

// The count table is loaded first, because the default window size and the score objects depend on
// it. Any trigger text other than "mean" selects the minimum score.
CSeqMasker::CSeqMasker(const std::string& lstat_name, Uint1 arg_window_size,
                       Uint4 arg_window_step, Uint1 arg_unit_step, Uint4 arg_textend,
                       Uint4 arg_cutoff_score, Uint4 arg_max_score, Uint4 arg_min_score,
                       Uint4 arg_set_max_score, Uint4 arg_set_min_score, bool arg_merge_pass,
                       Uint4 arg_merge_cutoff_score, Uint4 arg_abs_merge_cutoff_dist,
                       Uint4 arg_mean_merge_cutoff_dist, Uint1 arg_merge_unit_step,
                       const std::string& arg_trigger, Uint1 tmin_count, bool arg_discontig,
                       Uint4 arg_pattern, bool use_ba)
    : ustat(CSeqMaskerIstatFactory::create(lstat_name, arg_cutoff_score, arg_textend,
                                           arg_max_score, arg_set_max_score, arg_min_score,
                                           arg_set_min_score, use_ba)),
      trigger_score(nullptr), window_size(arg_window_size), window_step(arg_window_step),
      unit_step(arg_unit_step), merge_pass(arg_merge_pass),
      merge_cutoff_score(arg_merge_cutoff_score),
      abs_merge_cutoff_dist(arg_abs_merge_cutoff_dist),
      mean_merge_cutoff_dist(arg_mean_merge_cutoff_dist),
      merge_unit_step(arg_merge_unit_step),
      trigger(arg_trigger == "mean" ? eTrigger_Mean : eTrigger_Min), discontig(arg_discontig),
      pattern(arg_pattern)
{
    // Zero asks for the default, the unit size plus four: 15 gives 19.
    if (window_size == 0)
        window_size = Uint1(ustat->UnitSize() + 4);
    if (ustat->UnitSize() > window_size) {
        VORN_THROW(CSeqMaskerException, eValidation,
                   "window size (" + std::to_string(window_size) +
                       ") must be greater or equal to unit size (" +
                       std::to_string(ustat->UnitSize()) + ")");
    }
    // Both steps divide: the number of units in a window, the merge weights.
    if (unit_step == 0)
        VORN_THROW(CSeqMaskerException, eValidation, "unit step must be at least 1");
    if (merge_pass && merge_unit_step == 0)
        VORN_THROW(CSeqMaskerException, eValidation, "merge unit step must be at least 1");
    score.reset(new CSeqMaskerScoreMean(ustat));
    if (trigger == eTrigger_Mean) {
        trigger_score = score.get();
    } else {
        trigger_min.reset(new CSeqMaskerScoreMin(ustat, tmin_count));
        trigger_score = trigger_min.get();
    }
    // x_ItemAvg uses score_p3 without a test, so it may run only when merge_pass is set.
    if (merge_pass)
        score_p3.reset(new CSeqMaskerScoreMeanGlob(ustat));
}

CSeqMasker::~CSeqMasker(void) = default;

// The number of bases a unit spans. A unit size of 12 with a pattern bit count of 3 gives 15.
Uint1 CSeqMasker::x_UnitLength(void) const
{
    return Uint1(ustat->UnitSize() + (discontig ? CSeqMaskerUtil::BitCount(pattern, 1) : 0));
}

CSeqMasker::TMaskList* CSeqMasker::operator()(const objects::CSeqVector& data)
{
    return DoMask(data, 0, data.size());
}

// Keeps one open interval at a time and stores it once the window has moved past its reach. The
// caller owns the returned list, which is empty when nothing triggers.
CSeqMasker::TMaskList* CSeqMasker::DoMask(const objects::CSeqVector& data, TSeqPos begin,
                                          TSeqPos stop)
{
    std::unique_ptr<TMaskList> mask(new TMaskList);
    const Uint4 cutoff_score = ustat->get_threshold();
    const Uint4 textend = ustat->get_textend();
    const Uint1 k = x_UnitLength();

    std::unique_ptr<CSeqMaskerWindow> window;
    if (discontig)
        window.reset(new CSeqMaskerWindowPattern(data, k, window_size, window_step, pattern,
                                                 unit_step, 0, 0));
    else
        window.reset(
            new CSeqMaskerWindow(data, k, window_size, window_step, unit_step, begin, stop));

    score->SetWindow(*window);
    score->Init();
    if (trigger == eTrigger_Min) {
        trigger_score->SetWindow(*window);
        trigger_score->Init();
    }
    std::unique_ptr<CSeqMaskerCacheBoost> booster;
    if (ustat->get_optimization_data() != nullptr)
        booster.reset(new CSeqMaskerCacheBoost(*window, ustat->get_optimization_data()));

    // An interval is open while end > start. reach is the end of the last window that kept it
    // open, and may lie past end.
    Uint4 start = 0, end = 0, reach = 0;
    while (window->valid()) {
        const Uint4 ts = (*trigger_score)();
        const Uint4 s = (*score)();
        Uint4 adv = window_step;
        if (s < textend) {
            if (end > start && window->Start() > reach) {
                mask->push_back(TMaskList::value_type(start, end));
                start = end = reach = 0;
            }
            if (booster) {
                const Uint4 p = window->Start();
                if (!booster->Check())
                    break;
                // The skipper may have moved the window already. With a step of 1, a move from 100
                // to 130 gives 31, which differs from window_step and so prevents a second advance
                // below.
                adv = window_step * (1 + window->Start() - p);
            }
        } else if (ts < cutoff_score) {
            // With textend 10 and a threshold of 20, a window scoring 15 under the mean trigger
            // opens nothing and leaves end alone. It only moves reach, so a later trigger window
            // that touches it makes the interval cover both.
            if (end > start) {
                if (window->Start() > reach + 1) {
                    mask->push_back(TMaskList::value_type(start, end));
                    start = end = reach = 0;
                } else {
                    reach = window->End();
                }
            }
        } else {
            if (end > start && window->Start() > reach + 1) {
                mask->push_back(TMaskList::value_type(start, end));
                start = window->Start();
            }
            if (!(end > start))
                start = window->Start();
            end = reach = window->End();
        }
        if (adv == window_step)
            window->Advance(window_step);
        score->PostAdvance(adv);
    }
    // Also reached when the skipper runs out of windows, so an interval still open is not lost.
    if (end > start)
        mask->push_back(TMaskList::value_type(start, end));
    window.reset();

    if (merge_pass && mask->size() >= 2)
        x_MergePass(data, *mask);
    return mask.release();
}

// Mean unit score over start to end. The window begins at start and moves until its end reaches
// end, with score_p3 told before and after every move so that it can gather the units passed.
double CSeqMasker::x_ItemAvg(const objects::CSeqVector& data, Uint4 start, Uint4 end)
{
    const Uint1 k = x_UnitLength();
    std::unique_ptr<CSeqMaskerWindow> window;
    if (discontig)
        window.reset(new CSeqMaskerWindowPatternAmbig(data, k, window_size, merge_unit_step,
                                                      pattern, ustat->AmbigUnit(), start,
                                                      merge_unit_step));
    else
        window.reset(new CSeqMaskerWindowAmbig(data, k, window_size, merge_unit_step,
                                               ustat->AmbigUnit(), start, merge_unit_step));
    score_p3->SetWindow(*window);
    score_p3->Init();
    // A window that runs out at the sequence end stops moving: stop too.
    while (window->valid() && window->End() < end) {
        const Uint4 step = window->Step();
        score_p3->PreAdvance(step);
        window->Advance(step);
        score_p3->PostAdvance(step);
    }
    return double((*score_p3)());
}

// Average that the interval i, the gap j and the interval after i would have as one, weighted by
// their units. Weights of 6, 24 and 6 with averages of 40, 10 and 40 give 720 / 36 = 20.
double CSeqMasker::MergeAvg(TMList::const_iterator i, TMList::const_iterator j) const
{
    const Uint4 k = x_UnitLength();
    const TMList::const_iterator n = std::next(i);
    // Both ends are inclusive: with k = 15, the interval 10 to 29 has 29 - 10 - 15 + 2 = 6 units.
    auto weight = [&](const mitem& x) { return (x.end - x.start - k + 2) / merge_unit_step; };
    const Uint4 total = (n->end - i->start - k + 2) / merge_unit_step;
    return (weight(*i) * i->avg + weight(*j) * j->avg + weight(*n) * n->avg) / total;
}

void CSeqMasker::x_MergePass(const objects::CSeqVector& data, TMaskList& mask)
{
    const Uint4 k = x_UnitLength();
    TMList masked, gaps;
    for (size_t m = 0; m < mask.size(); ++m) {
        masked.push_back(mitem(mask[m].first, mask[m].second,
                               x_ItemAvg(data, mask[m].first, mask[m].second)));
        if (m + 1 < mask.size()) {
            // The gap takes the units that belong to neither neighbour. With k = 15, an end of 29
            // and a next start of 40 give 16 to 53, whose units start at 16 to 39.
            const Uint4 gs = mask[m].second + 2 - k;
            const Uint4 ge = mask[m + 1].first + k - 2;
            gaps.push_back(mitem(gs, ge, x_ItemAvg(data, gs, ge)));
        }
    }

    // Mean pass.
    Uint4 c = 0;
    // j stays on the gap to the right of i, and c counts the joins put off on the left of i.
    TMList::iterator i = masked.begin(), j = gaps.begin();
    while (i != masked.end()) {
        const TMList::iterator next = std::next(i);
        const Uint4 lgap = i == masked.begin() ? 0 : i->start - 1 - std::prev(i)->end;
        const bool has_right = next != masked.end();
        const Uint4 rgap = has_right ? next->start - 1 - i->end : 0;
        bool lgood = false, rgood = false;
        double lavg = 0.0, ravg = 0.0;
        if (c != 0 && lgap > 0 && lgap <= mean_merge_cutoff_dist) {
            lavg = MergeAvg(std::prev(i), std::prev(j));
            lgood = lavg >= merge_cutoff_score;
        }
        if (has_right && rgap > 0 && rgap <= mean_merge_cutoff_dist) {
            ravg = MergeAvg(i, j);
            rgood = ravg >= merge_cutoff_score;
        }
        // A good join to the right is put off until the next interval has compared both its sides.
        // If A-B averages 60 and B-C 80, B moves on, C is joined into B, and A is then scored
        // against the grown B.
        const bool merge_left = lgood && (!rgood || ravg < lavg);
        if (merge_left) {
            const TMList::iterator p = std::prev(i);
            const TMList::iterator g = std::prev(j);
            p->avg = MergeAvg(p, g);
            p->end = i->end;
            masked.erase(i);
            gaps.erase(g);
            if (c == 1) {
                c = 0;
                i = p;
            } else {
                // Two intervals are stepped back, so c falls by two and j moves back to stay
                // paired with i.
                c -= 2;
                i = std::prev(p);
                j = std::prev(j);
            }
            continue;
        }
        if (rgood)
            ++c;
        else
            c = 0;
        ++i;
        if (j != gaps.end())
            ++j;
    }

    // Absolute pass.
    TMList::iterator p = masked.begin();
    j = gaps.begin();
    while (p != masked.end() && std::next(p) != masked.end()) {
        const TMList::iterator q = std::next(p);
        // Distance alone decides here. With a limit of 8, an interval ending at 29 takes in one
        // starting at 37 but not one at 38.
        if (q->start <= p->end + abs_merge_cutoff_dist) {
            p->avg = MergeAvg(p, j);
            p->end = q->end;
            masked.erase(q);
            j = gaps.erase(j);
            ++p;
            if (j != gaps.end())
                ++j;
        } else {
            p = q;
            ++j;
        }
    }

    mask.clear();
    for (const mitem& m : masked)
        mask.push_back(TMaskList::value_type(m.start, m.end));
}

// Joins src into dest. Both lists must be sorted by start, as std::merge requires.
void CSeqMasker::MergeMaskInfo(TMaskList* dest, const TMaskList* src)
{
    if (src->empty())
        return;
    TMaskList all;
    std::merge(dest->begin(), dest->end(), src->begin(), src->end(), std::back_inserter(all),
               [](const TMaskList::value_type& a, const TMaskList::value_type& b) {
                   return a.first < b.first;
               });
    TMaskList res;
    TMaskList::value_type cur = all.front();
    for (size_t n = 1; n < all.size(); ++n) {
        // Touching intervals are joined too: 10-20 and 21-30 become 10-30, while 22-30 stays
        // apart.
        if (all[n].first > cur.second + 1) {
            res.push_back(cur);
            cur = all[n];
        } else if (all[n].second > cur.second) {
            cur.second = all[n].second;
        }
    }
    res.push_back(cur);
    dest->swap(res);
}

// Moves the window to the first one with a marked unit and returns true, or returns false when no
// window is left. Without a bit array it returns true and leaves the window in place.
bool CSeqMaskerCacheBoost::Check(void)
{
    if (od == nullptr || !od->bit_array)
        return true;
    while (window.valid()) {
        // The window one base back was turned down already, so with units one base apart only the
        // last unit is new.
        if (window.End() == last_checked + 1) {
            if (x_Marked(window[Uint1(nu - 1)]))
                return true;
        } else {
            for (Uint1 i = 0; i < nu; ++i)
                if (x_Marked(window[i]))
                    return true;
        }
        last_checked = window.End();
        window.Advance(window.Step());
    }
    return false;
}

}  // namespace vorn
