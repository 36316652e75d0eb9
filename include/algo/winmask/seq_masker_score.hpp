#ifndef ALGO_WINMASK___SEQ_MASKER_SCORE__HPP
#define ALGO_WINMASK___SEQ_MASKER_SCORE__HPP

/// @file seq_masker_score.hpp
/// Window scores from the unit counts of the statistics.

#include <algo/winmask/seq_masker_istat.hpp>
#include <algo/winmask/seq_masker_window.hpp>

#include <vector>

namespace vorn {

class CSeqMaskerScore
{
public:
    explicit CSeqMaskerScore(const CRef<CSeqMaskerIstat>& ustat) : window(nullptr), ustat(ustat)
    {
    }
    virtual ~CSeqMaskerScore(void) {}

    void SetWindow(const CSeqMaskerWindow& w) { window = &w; }

    virtual Uint4 operator()(void) = 0;
    virtual void PreAdvance(Uint4 step) = 0;
    virtual void PostAdvance(Uint4 step) = 0;
    virtual void Init(void) = 0;

protected:
    const CSeqMaskerWindow* window;
    const CRef<CSeqMaskerIstat>& ustat;
};

/// The mean unit score, kept up to date as the window moves by one base.
class CSeqMaskerScoreMean : public CSeqMaskerScore
{
public:
    explicit CSeqMaskerScoreMean(const CRef<CSeqMaskerIstat>& ustat) : CSeqMaskerScore(ustat) {}
    Uint4 operator()(void) override { return num == 0 ? 0 : sum / num; }
    void PreAdvance(Uint4 step) override;
    void PostAdvance(Uint4 step) override;
    void Init(void) override;

private:
    void FillScores(void);

    Uint4 sum = 0;
    Uint4 start = 0;
    Uint4 num = 0;
    std::vector<Uint4> scores;
    size_t scores_start = 0;
};

/// The mean over every unit seen since Init.
class CSeqMaskerScoreMeanGlob : public CSeqMaskerScore
{
public:
    explicit CSeqMaskerScoreMeanGlob(const CRef<CSeqMaskerIstat>& ustat)
        : CSeqMaskerScore(ustat) {}
    Uint4 operator()(void) override { return Uint4(avg); }
    void PreAdvance(Uint4) override {}
    void PostAdvance(Uint4 step) override;
    void Init(void) override;

private:
    void update(Uint4 unit);

    Uint4 num = 0;
    double avg = 0.0;
};

/// The count-th largest unit score of the window.
class CSeqMaskerScoreMin : public CSeqMaskerScore
{
public:
    CSeqMaskerScoreMin(const CRef<CSeqMaskerIstat>& ustat, Uint1 count)
        : CSeqMaskerScore(ustat), count(count) {}
    Uint4 operator()(void) override;
    void PreAdvance(Uint4) override {}
    void PostAdvance(Uint4) override {}
    void Init(void) override;

private:
    Uint1 count;
    std::vector<Uint4> kept;
};

}  // namespace vorn

#endif
