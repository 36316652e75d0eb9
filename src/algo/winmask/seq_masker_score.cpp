// Window scores.

#include <algo/winmask/seq_masker_score.hpp>

#include <algorithm>
#include <cstdlib>

namespace vorn {

// Turns the counts of a window's units into one score per window, as a mean over the window, a
// running mean over all units taken in, or the count-th largest unit score. Init must come first,
// as it takes the unit number from the window and sets up the buffers. After each move of the
// window PostAdvance brings the two means up to date, while the third score is worked out afresh
// on each call.
void CSeqMaskerScoreMean::Init(void)
{
    start = window->Start();
    num = window->NumUnits();
    scores.assign(num, 0);
    FillScores();
}

void CSeqMaskerScoreMean::FillScores(void)
{
    sum = 0;
    scores_start = 0;
    for (Uint1 i = 0; i < num; ++i) {
        scores[i] = ustat->at((*window)[i]);
        sum += scores[i];
    }
    start = window->Start();
}

void CSeqMaskerScoreMean::PostAdvance(Uint4 step)
{
    // A step of 1 can still land further on, because a window that meets an ambiguous letter may
    // refill behind it. Comparing the starts catches that, and all scores are then read again.
    if (step == 1 && window->UnitStep() == 1 && window->Start() - start == 1) {
        sum -= scores[scores_start];
        scores[scores_start] = ustat->at((*window)[Uint1(num - 1)]);
        sum += scores[scores_start];
        // The slot just written holds the newest unit, so the oldest is the next one, wrapping at
        // num: with 4 units slot 3 is followed by slot 0.
        scores_start = (scores_start + 1) % num;
        start = window->Start();
    } else {
        FillScores();
    }
}

void CSeqMaskerScoreMean::PreAdvance(Uint4 step)
{
    if (step == 1 && window->UnitStep() == 1) {
        start = window->Start();
        sum -= scores[scores_start];
    }
}

void CSeqMaskerScoreMeanGlob::Init(void)
{
    avg = 0.0;
    num = window->NumUnits();
    Uint8 total = 0;
    for (Uint1 i = 0; i < num; ++i)
        total += ustat->at((*window)[i]);
    if (num != 0)
        avg = double(total) / num;
}

void CSeqMaskerScoreMeanGlob::update(Uint4 unit)
{
    ++num;
    // Updates the mean without a total: a mean of 4 over two units and a new score of 10 give 4 +
    // 6 / 3 = 6.
    avg += (double(ustat->at(unit)) - avg) / num;
}

void CSeqMaskerScoreMeanGlob::PostAdvance(Uint4 step)
{
    if (step % window->UnitStep() != 0)
        std::exit(1);
    const Uint4 n = window->NumUnits();
    // Only units new to the window are added, at most n of them; with 5 units and a move of 2 unit
    // steps these are units 3 and 4.
    const Uint4 m = std::min(step / window->UnitStep(), n);
    for (Uint4 i = n - m; i < n; ++i)
        update((*window)[Uint1(i)]);
}

void CSeqMaskerScoreMin::Init(void)
{
    const Uint1 n = window->NumUnits();
    // With count equal to n only one score is kept, so the result is the minimum.
    if (count == 0 || count > n)
        count = n;
    // One slot more than n, since a full list grows by one before its last score is dropped.
    kept.reserve(size_t(n) + 1);
}

Uint4 CSeqMaskerScoreMin::operator()(void)
{
    const Uint1 n = window->NumUnits();
    if (n == 0)
        return 0;
    // The n - count + 1 smallest scores, ascending; the largest of them is
    // the count-th largest of all.
    const size_t keep = size_t(n) - count + 1;
    kept.clear();
    for (Uint1 i = 0; i < n; ++i) {
        const Uint4 s = ustat->at((*window)[i]);
        auto it = std::lower_bound(kept.begin(), kept.end(), s);
        if (kept.size() < keep) {
            kept.insert(it, s);
        } else if (it != kept.end()) {
            kept.insert(it, s);
            kept.pop_back();
        }
    }
    // Scores 9, 1, 7, 3, 5 with count 2 keep four values, 1, 3, 5, 7, and give 7.
    return kept.back();
}

}  // namespace vorn
