#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___ID2READER_LIMITS__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___ID2READER_LIMITS__HPP

// How many requests the ID2 reader puts into one packet; the parameters
// themselves are defined beside the reader base.

#include <corelib/vorn_param.hpp>
#include <corelib/vorn_safe_static.hpp>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(int, VELBRIN, ID2_MAX_CHUNKS_REQUEST_SIZE);
VORN_PARAM_DECL(int, VELBRIN, ID2_MAX_IDS_REQUEST_SIZE);

namespace {

/// Blobs and chunks per packet; 0 is no limit.
inline int GetChunksRequestLimit(void)
{
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, ID2_MAX_CHUNKS_REQUEST_SIZE)> s_Value;
    return s_Value->Get();
}

/// Id requests per packet; below 2 the bulk loads go one by one.
inline int GetIdsRequestLimit(void)
{
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, ID2_MAX_IDS_REQUEST_SIZE)> s_Value;
    return s_Value->Get();
}

} // namespace

} // namespace objects
} // namespace vorn

#endif
