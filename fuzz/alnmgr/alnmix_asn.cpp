// Alignments read from arbitrary ASN.1 text (a disc set standing for the
// hits of one query) merged by the mixer under the flag sets it is used
// with: every input is merged or refused with a toolkit exception, and no
// merge reads outside the arrays of its inputs.
#include <objtools/alnmgr/alnmix.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include "read_align.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>

using namespace vorn;
using namespace vorn::objects;

static const bool s_Setup = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Setup;
    CRef<CSeq_align> align = ReadFuzzAlign(data, size);
    if ( !align  ||  !align->IsSetSegs() ) {
        return 0;
    }
    const int merges[] = {
        CAlnMixMerger::fFillUnalignedRegions | CAlnMixMerger::fQuerySeqMergeOnly |
            CAlnMixMerger::fFewestGaps,
        CAlnMixMerger::fTrimOverlaps | CAlnMixMerger::fPlaceTranslocations |
            CAlnMixMerger::fJoinGapSegs | CAlnMixMerger::fDropEndGaps,
        CAlnMixMerger::fMinusStrandRows | CAlnMixMerger::fSortSeqs |
            CAlnMixMerger::fSortByChainScore,
    };
    for (int add : {0, int(CAlnMix::fKeepInputRows)}) {
        try {
            CAlnMix mix;
            mix.Add(*align, add);
            for (int merge : merges) {
                try {
                    mix.Merge(merge);
                    mix.GetDenseg();
                } catch (const CException&) {
                } catch (const std::runtime_error&) {
                }
            }
        } catch (const CException&) {
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
