#ifndef CONNECT___VORN_CORE_CXX__HPP
#define CONNECT___VORN_CORE_CXX__HPP

/// Bridges from the connection core to the class layer: its read-write
/// lock, diagnostics and configuration as the core's lock, log and
/// registry, installed once (CConnIniter) or explicitly (CONNECT_Init).

#include <connect/vorn_core.hpp>
#include <connect/vorn_tls.hpp>

namespace vorn {

class CRWLock;

typedef unsigned int TConnectInitFlags;
enum EConnectInitFlag {
    fConnInit_GiveRegistry = 1,   ///< the core takes over the registry handle
    fConnInit_GiveLock     = 2,   ///< the core deletes the lock when replaced
    fConnInit_NoTls        = 4    ///< install no TLS provider
};

/// An MT_LOCK over a read-write lock (a new, owned one when none).
MT_LOCK MT_LOCK_cxx2c(CRWLock* lock = nullptr, bool pass_ownership = false);
/// A LOG that posts into the diagnostics.
LOG     LOG_cxx2c(void);
/// A read-only REG over the application's configuration, or none without
/// an application.
REG     REG_cxx2c_Application(void);

/// Installs the bridges afresh: the given registry handle (none: no
/// registry), the lock (none: a new read-write lock), and TLS (the given
/// setup, else the default choice) unless fConnInit_NoTls.
void CONNECT_Init(REG reg = nullptr, CRWLock* lock = nullptr, TConnectInitFlags flags = 0,
                  FSSLSetup ssl = nullptr);

/// Base of class-layer objects that need the connection core: the first
/// one constructed installs the bridges with the application's registry.
class CConnIniter
{
protected:
    CConnIniter(void);
};

}  // namespace vorn

#endif  // CONNECT___VORN_CORE_CXX__HPP
