/*
 * Finds over-represented stretches by sliding a window over a sequence and scoring its units
 * against the counts in a statistics object. The masker holds the statistics and the score objects
 * for its whole life, and a call returns a list of position pairs that belongs to the caller. A
 * separate pass can join intervals by their average scores. The cache helper works on the same
 * window and uses the bit array of the statistics, where there is one, to pass over stretches
 * without marked units.
 */
#ifndef ALGO_WINMASK___SEQ_MASKER__HPP
#define ALGO_WINMASK___SEQ_MASKER__HPP

/// @file seq_masker.hpp
/// The window masker: stretches of over-represented units, from the
/// unit-count statistics of a reference genome.

#include <algo/winmask/seq_masker_istat.hpp>
#include <algo/winmask/seq_masker_score.hpp>
#include <algo/winmask/seq_masker_window.hpp>

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

/// Skips windows none of whose units is marked in the statistics' bit array.
class CSeqMaskerCacheBoost
{
public:
    // Both the window and the optimization data are borrowed and must outlive this object.
    // CSeqMaskerIstat::get_optimization_data returns null when there is no bit array, and x_Marked
    // dereferences od, so x_Marked may be reached only with a non-null one.
    CSeqMaskerCacheBoost(CSeqMaskerWindow& window,
                         const CSeqMaskerIstat::optimization_data* od)
        : window(window), od(od), last_checked(0), nu(window.NumUnits()) {}
    bool Check(void);

private:
    // One bit stands for bit_divisor consecutive units. With a divisor of 4, unit 70 gives bit 17,
    // which is word 0, position 17, and units 68 to 71 share it. With a divisor of 1, unit 70 has
    // bit 70, in word 2 at position 6. The divisor must not be 0, and the array must reach the
    // highest unit asked for, since nothing here checks the index.
    bool x_Marked(Uint4 unit) const
    {
        const Uint4 bit = unit / od->bit_divisor;
        return ((od->bit_array[bit / 32] >> (bit % 32)) & 1) != 0;
    }

    CSeqMaskerWindow& window;
    const CSeqMaskerIstat::optimization_data* od;
    Uint4 last_checked;
    Uint1 nu;
};

class CSeqMasker
{
public:
    typedef std::vector<std::pair<TSeqPos, TSeqPos>> TMaskList;
    typedef TMaskList TMaskIntervals;

    class CSeqMaskerException : public CException
    {
    public:
        enum EErrCode : int {
            eOpenStream,
            eSyntax,
            eMissingParams,
            eScoreAlloc,
            eMergeScoreAlloc,
            eValidation
        };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(CSeqMaskerException, CException);
    };

    CSeqMasker(const std::string& lstat_name, Uint1 window_size, Uint4 window_step,
               Uint1 unit_step, Uint4 textend, Uint4 cutoff_score, Uint4 max_score,
               Uint4 min_score, Uint4 set_max_score, Uint4 set_min_score, bool merge_pass,
               Uint4 merge_cutoff_score, Uint4 abs_merge_cutoff_dist,
               Uint4 mean_merge_cutoff_dist, Uint1 merge_unit_step,
               const std::string& trigger, Uint1 tmin_count, bool discontig, Uint4 pattern,
               bool use_ba);
    ~CSeqMasker(void);

    // The unique_ptr members already rule out a member-wise copy, and trigger_score is a plain
    // pointer that such a copy would share with the original.
    CSeqMasker(const CSeqMasker&) = delete;
    CSeqMasker& operator=(const CSeqMasker&) = delete;

    /// The caller owns the result.
    TMaskList* operator()(const objects::CSeqVector& data);
    /// stop is exclusive; 0 is the sequence's end.
    TMaskList* DoMask(const objects::CSeqVector& data, TSeqPos begin, TSeqPos stop);

    /// Merges src into dest; both sorted by start.
    static void MergeMaskInfo(TMaskList* dest, const TMaskList* src);

    // The reference points into an object that ustat keeps alive, so it should not be used after
    // the masker is gone unless the caller holds a counted reference too.
    const CSeqMaskerIstat& GetStatistics(void) const { return *ustat; }
    Uint1 GetWindowSize(void) const { return window_size; }

private:
    // An interval together with its average score, so that the average need not be computed again
    // each time two neighbours are compared.
    struct mitem {
        Uint4 start;
        Uint4 end;
        double avg;
        mitem(Uint4 start, Uint4 end, double avg) : start(start), end(end), avg(avg) {}
    };
    // In a list, erasing or inserting one item leaves iterators to the others valid, which a
    // vector would not promise; MergeAvg takes its two items as such iterators.
    typedef std::list<mitem> TMList;

    enum ETrigger { eTrigger_Mean = 0, eTrigger_Min = 1 };

    Uint1 x_UnitLength(void) const;
    double x_ItemAvg(const objects::CSeqVector& data, Uint4 start, Uint4 end);
    double MergeAvg(TMList::const_iterator i, TMList::const_iterator j) const;
    void x_MergePass(const objects::CSeqVector& data, TMaskList& mask);

    CRef<CSeqMaskerIstat> ustat;
    std::unique_ptr<CSeqMaskerScore> score;
    std::unique_ptr<CSeqMaskerScore> score_p3;
    // A plain pointer that expresses no ownership, unlike the unique_ptr scores around it; what it
    // points to must live as long as it is used.
    CSeqMaskerScore* trigger_score;
    Uint1 window_size;
    Uint4 window_step;
    Uint1 unit_step;
    bool merge_pass;
    Uint4 merge_cutoff_score;
    Uint4 abs_merge_cutoff_dist;
    Uint4 mean_merge_cutoff_dist;
    Uint1 merge_unit_step;
    ETrigger trigger;
    bool discontig;
    Uint4 pattern;
    std::unique_ptr<CSeqMaskerScore> trigger_min;
};

}  // namespace vorn

#endif
