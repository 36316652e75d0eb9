#include <algo/tovin/api/tovin_dbindex.hpp>

namespace vorn {
namespace tovin {

static void s_NullDbIndexSetUsingThreads(bool) {}
static void s_NullDbIndexSetNumThreads(size_t) {}
static void s_NullDbIndexSetQueryInfo(LookupTableWrap*, CRef<CTovinSeqLocWrap>) {}
static void s_NullDbIndexRunSearch(TOVIN_SequenceBlk*, LookupTableOptions*,
                                   TovinInitialWordOptions*)
{
}

// Replaced only by the setup of a search, before its threads run; the
// threads only read them, so no lock.
static DbIndexSetUsingThreadsFnType s_DbIndexSetUsingThreadsFn = s_NullDbIndexSetUsingThreads;
static DbIndexSetNumThreadsFnType   s_DbIndexSetNumThreadsFn = s_NullDbIndexSetNumThreads;
static DbIndexSetQueryInfoFnType    s_DbIndexSetQueryInfoFn = s_NullDbIndexSetQueryInfo;
static DbIndexRunSearchFnType       s_DbIndexRunSearchFn = s_NullDbIndexRunSearch;

DbIndexSetUsingThreadsFnType GetDbIndexSetUsingThreadsFn(void)
{
    return s_DbIndexSetUsingThreadsFn;
}

DbIndexSetNumThreadsFnType GetDbIndexSetNumThreadsFn(void)
{
    return s_DbIndexSetNumThreadsFn;
}

DbIndexSetQueryInfoFnType GetDbIndexSetQueryInfoFn(void)
{
    return s_DbIndexSetQueryInfoFn;
}

DbIndexRunSearchFnType GetDbIndexRunSearchFn(void)
{
    return s_DbIndexRunSearchFn;
}

void ClearDbIndexCallbacks(void)
{
    s_DbIndexSetUsingThreadsFn = s_NullDbIndexSetUsingThreads;
    s_DbIndexSetNumThreadsFn = s_NullDbIndexSetNumThreads;
    s_DbIndexSetQueryInfoFn = s_NullDbIndexSetQueryInfo;
    s_DbIndexRunSearchFn = s_NullDbIndexRunSearch;
}

unsigned long MinIndexWordSize(void)
{
    return 16;
}

}  // namespace tovin
}  // namespace vorn
