#ifndef CONNECT___VORN_MBEDTLS__HPP
#define CONNECT___VORN_MBEDTLS__HPP

// The TLS provider's mutexes: every one of them is a reference to the core
// lock, so that the library and the connection core share one lock.

#include <connect/vorn_core.hpp>

#include <mbedtls/threading.h>

namespace vorn {

#if defined(MBEDTLS_THREADING_ALT)
// The library's own mutex record then holds one field, `MT_LOCK lock`.
typedef mbedtls_threading_mutex_t SMbedTlsMutex;
#else
// A library with its own (pthread) mutexes takes no callbacks: the record
// is ours, so that the callbacks stay usable and testable.
struct SMbedTlsMutex {
    MT_LOCK lock;
};
#endif

void s_MbedTlsMutexInit(SMbedTlsMutex* mutex);
void s_MbedTlsMutexFree(SMbedTlsMutex* mutex);
/// 0, or the library's threading error for the lock's answer.
int  s_MbedTlsMutexLock(SMbedTlsMutex* mutex);
int  s_MbedTlsMutexUnlock(SMbedTlsMutex* mutex);

}  // namespace vorn

#endif
