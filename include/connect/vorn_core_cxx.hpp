#ifndef CONNECT___VORN_CORE_CXX__HPP
#define CONNECT___VORN_CORE_CXX__HPP

/// Bridges from the connection core to the class layer: its read-write
/// lock, diagnostics and configuration as the core's lock, log and
/// registry, installed once (CConnIniter) or explicitly (CONNECT_Init).

#include <connect/vorn_core.hpp>
#include <connect/vorn_tls.hpp>

namespace vorn {

class CRWLock;
class IRegistry;
class IRWRegistry;

typedef unsigned int TConnectInitFlags;
enum EConnectInitFlag {
    fConnInit_GiveRegistry = 1,   ///< the core holds its own registry reference
    fConnInit_GiveLock     = 2,   ///< the core deletes the lock when replaced
    fConnInit_NoTls        = 4    ///< install no TLS provider
};

/// An MT_LOCK over a read-write lock (a new, owned one when none).
MT_LOCK MT_LOCK_cxx2c(CRWLock* lock = nullptr, bool pass_ownership = false);
/// A LOG that posts into the diagnostics.
LOG     LOG_cxx2c(void);
/// A REG over the registry (none for none) whose lookups and writes go to
/// it; with `pass_ownership` the REG holds a reference to the registry and
/// drops it in its cleanup, else the caller keeps the registry alive.
REG     REG_cxx2c(IRWRegistry* reg, bool pass_ownership = false);
/// The same, read-only: REG_Set fails.
REG     REG_cxx2c(const IRegistry* reg, bool pass_ownership = false);

/// Installs the bridges afresh: the registry read-only (none: no
/// registry), the lock (none: a new read-write lock), and TLS (the given
/// setup, else the default choice) unless fConnInit_NoTls.
void CONNECT_Init(const IRegistry* reg = nullptr, CRWLock* lock = nullptr,
                  TConnectInitFlags flags = 0, FTlsSetup ssl = nullptr);

/// Base of class-layer objects that need the connection core: the first
/// one constructed installs the bridges with the application's registry.
class CConnIniter
{
protected:
    CConnIniter(void);
};

}  // namespace vorn

#endif  // CONNECT___VORN_CORE_CXX__HPP
