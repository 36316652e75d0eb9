#ifndef ALGO_TOVIN_API___TOVIN_DBINDEX__HPP
#define ALGO_TOVIN_API___TOVIN_DBINDEX__HPP

/// @file tovin_dbindex.hpp
/// The four process-wide slots through which a search reaches a database
/// index.  Without an index they hold functions that do nothing.

#include <algo/tovin/api/setup_factory.hpp>

#include <cstddef>

namespace vorn {
namespace tovin {

typedef void (*DbIndexSetUsingThreadsFnType)(bool using_threads);
typedef void (*DbIndexSetNumThreadsFnType)(size_t num_threads);
typedef void (*DbIndexSetQueryInfoFnType)(LookupTableWrap* lt_wrap,
                                          CRef<CTovinSeqLocWrap> locs_wrap);
typedef void (*DbIndexRunSearchFnType)(TOVIN_SequenceBlk* queries,
                                       LookupTableOptions* lut_options,
                                       TovinInitialWordOptions* word_options);

DbIndexSetUsingThreadsFnType GetDbIndexSetUsingThreadsFn(void);
DbIndexSetNumThreadsFnType   GetDbIndexSetNumThreadsFn(void);
DbIndexSetQueryInfoFnType    GetDbIndexSetQueryInfoFn(void);
DbIndexRunSearchFnType       GetDbIndexRunSearchFn(void);

/// Puts the do-nothing functions back into the four slots.
void ClearDbIndexCallbacks(void);

/// The smallest word size for which an index may be used.
unsigned long MinIndexWordSize(void);

}  // namespace tovin
}  // namespace vorn

#endif
