#ifndef ALGO_TOVIN_CORE___TOVIN_GAPINFO__HPP
#define ALGO_TOVIN_CORE___TOVIN_GAPINFO__HPP

/// Edit scripts: the run-length description of a gapped alignment, and the
/// growable blocks a traceback writes into one operation at a time.

#include <algo/tovin/core/tovin_def.hpp>

namespace vorn {

/// Operation kinds; the values are computed with (frame shifts are the
/// values that are not multiples of 3).
enum EGapOpType : int32_t {
    eGapOpGapInQuery   = 0,
    eGapOpShiftMinus2  = 1,
    eGapOpShiftMinus1  = 2,
    eGapOpAligned      = 3,
    eGapOpShiftPlus1   = 4,
    eGapOpShiftPlus2   = 5,
    eGapOpGapInSubject = 6,
    eGapOpNone         = 8
};

struct GapEditScript {
    EGapOpType* kinds;
    int32_t*    lengths;
    int32_t     run_count;
};

struct GapPrelimEditPair {
    EGapOpType kind;
    int32_t    count;
};

struct GapPrelimEditBlock {
    GapPrelimEditPair* pairs;
    int32_t            capacity;
    int32_t            pair_count;
    EGapOpType         last_kind;
    /// Set when an operation could not be stored: the block no longer
    /// describes the alignment and must not become a script.
    Boolean            failed;
};

GapEditScript* GapEditScriptNew(int32_t run_count);
GapEditScript* GapEditScriptDelete(GapEditScript* script);
GapEditScript* GapEditScriptDup(const GapEditScript* script);
int GapEditScriptPartialCopy(GapEditScript* dest, int offset, const GapEditScript* source,
                             int first, int last);

GapPrelimEditBlock* GapPrelimEditBlockNew(void);
GapPrelimEditBlock* GapPrelimEditBlockFree(GapPrelimEditBlock* block);
void GapPrelimEditBlockReset(GapPrelimEditBlock* block);
/// 0, or 50 when the block could not grow (the block is then marked failed).
int16_t GapPrelimEditBlockAdd(GapPrelimEditBlock* block, EGapOpType kind, int32_t count);
int16_t GapPrelimEditBlockAppend(GapPrelimEditBlock* dest, const GapPrelimEditBlock* source);

/// Joins the extension towards the starts (in order) and the one towards the
/// ends (as traced back) into one script; null when either block is missing
/// or failed, when both are empty, or when memory runs out.
GapEditScript* Tovin_PrelimEditBlockToGapEditScript(const GapPrelimEditBlock* reverse,
                                                    const GapPrelimEditBlock* forward);

}  // namespace vorn

#endif
