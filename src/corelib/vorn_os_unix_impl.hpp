#ifndef CORELIB___VORN_OS_UNIX_IMPL__HPP
#define CORELIB___VORN_OS_UNIX_IMPL__HPP

// The buffer-growing scheme shared by the four database lookups, apart so
// that a test can drive it with a fake call.

#include <corelib/vorndiag.hpp>

#include <cerrno>
#include <cstddef>
#include <string>

namespace vorn {
namespace unix_impl {

/// Counters limiting each lookup's two warnings to one post per process.
struct SWarnOnce
{
    int small_buffer = 1;
    int still_small  = 1;
};

/// `call(buffer, size)` asks the database with the whole buffer (record
/// first, strings after it) and returns the errno-like result, 0 with an
/// entry taken or -1 (errno meaningful) when there is none.  Returns
/// whether an entry was taken.  At most three calls; the first buffer is
/// on the stack.
template <size_t kRecordSize, size_t kStringArea, class TCall>
bool LookupWithRetry(TCall call, long size_hint, const char* func_name,
                     SWarnOnce& warn)
{
    alignas(std::max_align_t) char first[kRecordSize + kStringArea];
    size_t size = sizeof(first);
    int result = call(first, size);
    if (result == 0)
        return true;
    int err = result > 0 ? result : errno;
    if (err != ERANGE)
        return false;

    size_t hint = size_hint < 0 ? 0 : (size_t) size_hint + kRecordSize;
    if (warn.small_buffer > 0) {
        --warn.small_buffer;
        if (hint > size) {
            ERR_POST(Error << func_name << "() parse buffer too small ("
                     << kStringArea << "), please enlarge it!");
        } else {
            ERR_POST(Critical << func_name << "() parse buffer too small ("
                     << kStringArea << "), please enlarge it!");
        }
    }
    size = hint > size ? hint : 2 * size;
    for (int attempt = 0;  attempt < 2;  ++attempt) {
        char* buf = static_cast<char*>(::operator new(size));
        result = call(buf, size);
        ::operator delete(buf);
        if (result == 0)
            return true;
        err = result > 0 ? result : errno;
        if (err != ERANGE)
            return false;
        if (attempt == 0) {
            size *= 2;
        } else if (warn.still_small > 0) {
            --warn.still_small;
            ERR_POST(Critical << func_name << "() parse buffer too small ("
                     << size << ")!");
        }
    }
    return false;
}

} // namespace unix_impl
} // namespace vorn

#endif // CORELIB___VORN_OS_UNIX_IMPL__HPP
