#ifndef ALGO_TOVIN_API___FILTERED_FRAMES__HPP
#define ALGO_TOVIN_API___FILTERED_FRAMES__HPP

/// @file filtered_frames.hpp
/// A query's masks as the engine's interval lists, one per reading frame.

#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <corelib/vornobj.hpp>
#include <map>
#include <set>

namespace vorn {
namespace tovin {

class CTovinQueryFilteredFrames : public CObject
{
public:
    typedef std::set<int> TFrameSet;

    explicit CTovinQueryFilteredFrames(ETovinProgramType program);
    CTovinQueryFilteredFrames(ETovinProgramType program,
                              const objects::TMaskedQueryRegions& regions);
    ~CTovinQueryFilteredFrames(void) override;

    CTovinQueryFilteredFrames(const CTovinQueryFilteredFrames&) = delete;
    CTovinQueryFilteredFrames& operator=(const CTovinQueryFilteredFrames&) = delete;

    /// Frame 0 of a nucleotide program stands for both strands.
    void AddSeqLoc(const objects::CSeq_interval& interval, int frame);
    /// The frame's list head, to read or rewrite in place.
    TovinSeqLoc** operator[](int frame);
    /// The caller has taken the frame's list.
    void Release(int frame);
    bool QueryHasMultipleFrames(void) const;
    /// Filled on the first call and kept from then on.
    const TFrameSet& ListFrames(void);
    bool Empty(void);
    /// Nucleotide positions on the query to positions in each frame's
    /// translation; only once, and only for translated queries.
    void UseProteinCoords(TSeqPos dna_length);
    size_t GetNumFrames(void) const;

private:
    void x_VerifyFrame(int frame) const;

    ETovinProgramType          m_Program;
    std::map<int, TovinSeqLoc*> m_Seqlocs;
    std::map<int, TovinSeqLoc*> m_SeqlocTails;
    TFrameSet                  m_Frames;
    bool                       m_TranslateCoords;
};

} // namespace tovin
} // namespace vorn

#endif
