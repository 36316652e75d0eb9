#ifndef FUZZ_TOVININPUT___READ_BATCHES__HPP
#define FUZZ_TOVININPUT___READ_BATCHES__HPP

// Reads every batch of a query input; each query must be an interval inside
// its sequence, or a whole location.  Bad input ends the read.
#include <algo/tovin/tovininput/tovin_input.hpp>

#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/scope.hpp>

#include <cstdlib>

namespace fuzz_tovininput {

inline void ReadBatches(vorn::tovin::CTovinInput& input, vorn::objects::CScope& scope)
{
    using namespace vorn;
    try {
        while (!input.End()) {
            CRef<tovin::CTovinQueryVector> batch = input.GetNextSeqBatch(scope);
            for (size_t i = 0; i < batch->Size(); ++i) {
                const objects::CSeq_loc& loc = *batch->GetSeqLoc(i);
                if (loc.IsWhole())
                    continue;
                const TSeqPos length = scope.GetSequenceLength(loc.GetInt().GetId());
                if (!loc.IsInt() || loc.GetInt().GetFrom() > loc.GetInt().GetTo() ||
                    loc.GetInt().GetTo() >= length)
                    std::abort();
            }
        }
    } catch (const CException&) {
        // The source stops at bad input and at unknown identifiers.
    }
}

}  // namespace fuzz_tovininput

#endif
