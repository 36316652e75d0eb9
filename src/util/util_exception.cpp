#include <util/util_exception.hpp>

namespace vorn {

namespace {
// The text of `code` in `names`, or the root's answer outside the table.
template<size_t N>
const char* s_CodeText(const CException& ex, int code, const char* const (&names)[N])
{
    if (code >= 0  &&  (size_t) code < N) {
        return names[code];
    }
    return ex.CException::GetErrCodeString();
}
} // namespace

#define VORN_UTIL_ERR_TEXTS(cls, ...)                                   \
    const char* cls::GetErrCodeString(void) const                       \
    {                                                                   \
        static const char* const kNames[] = { __VA_ARGS__ };            \
        if (typeid(*this) != typeid(cls)) {                             \
            return CException::GetErrCodeString();                      \
        }                                                               \
        return s_CodeText(*this, (int) x_GetErrCode(), kNames);         \
    }

VORN_UTIL_ERR_TEXTS(CUtilException, "eNoInput", "eWrongCommand", "eWrongData")
VORN_UTIL_ERR_TEXTS(CIOException, "eRead", "eWrite", "eFlush", "eCanceled",
                    "eOverflow")
VORN_UTIL_ERR_TEXTS(CEofException, "eEof")
VORN_UTIL_ERR_TEXTS(CBlockingQueueException, "eFull", "eTimedOut")
VORN_UTIL_ERR_TEXTS(CVornTable_Exception, "eRowNotFound", "eColumnNotFound")
VORN_UTIL_ERR_TEXTS(CSyncQueueException, "eWrongMaxSize", "eTimeout",
                    "eIterNotValid", "eMismatchedIters", "eWrongGuardIter",
                    "eNoRoom", "eEmpty", "WrongInterval", "eGuardedCopy")
VORN_UTIL_ERR_TEXTS(CThreadPoolException, "eControllerBusy", "eTaskBusy",
                    "eProhibited", "eInactive", "eInvalid")

#undef VORN_UTIL_ERR_TEXTS

} // namespace vorn
