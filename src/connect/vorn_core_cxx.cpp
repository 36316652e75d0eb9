// Bridges of the connection core to the class layer.

#include <connect/vorn_core_cxx.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_util.hpp>

#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/request_ctx.hpp>
#include <corelib/vornstr.hpp>

#include <unistd.h>

#include <atomic>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace vorn {

// Wraps the class layer's lock, diagnostics and registry as the plain handles the connection core
// works with, and installs them. The callbacks that can throw run their bodies inside a guard that
// reports exceptions and leaves a failure value behind. CONNECT_Init installs everything on
// request, while a CConnIniter object does so only if nothing was initialised before, taking the
// registry from the running application. Both hold the init mutex and end in s_Init, which records
// what it installed so that s_Fini can take back just that at exit.
static const int kBridgeCode = 318;

/// No exception leaves a handler: report it under the handler's name.
template <class F>
static bool s_Guarded(int subcode, const char* what, F f)
{
    try {
        f();
        return true;
    } catch (CException& e) {
        CExceptionReporter::ReportDefaultEx(kBridgeCode, subcode, DIAG_COMPILE_INFO, what, e);
    } catch (std::exception& e) {
        CVornDiag(DIAG_COMPILE_INFO, eDiag_Error) << ErrCode(kBridgeCode, subcode)
            << "[" << what << "] Exception: " << e.what() << Endm;
    } catch (...) {
        CVornDiag(DIAG_COMPILE_INFO, eDiag_Error) << ErrCode(kBridgeCode, subcode)
            << "[" << what << "] Unknown exception" << Endm;
    }
    // The callers here ignore this result. They set their own result to a failure value first and
    // change it only once the work has succeeded.
    return false;
}

// ---------------------------------------------------------------------------
// Lock
// ---------------------------------------------------------------------------

namespace {
// Pairs the lock with a note of who deletes it, so that a borrowed CRWLock can be wrapped too. The
// cleanup frees this record in either case, but the lock only when owned.
struct SLockData {
    CRWLock* lock;
    bool     owned;
};
}  // namespace

static int s_LOCK_Handler(void* data, EMT_Lock how)
{
    int result = 0;
    s_Guarded(5, "s_LOCK_Handler() failed", [&] {
        CRWLock* lock = static_cast<SLockData*>(data)->lock;
        switch (how) {
        // The result is set after the lock call, so an exception from it leaves 0, which means
        // failure.
        case eMT_WriteLock:    lock->WriteLock(); result = 1; break;
        case eMT_ReadLock:     lock->ReadLock();  result = 1; break;
        case eMT_Release:      lock->Unlock();    result = 1; break;
        case eMT_TryWriteLock: result = lock->TryWriteLock() ? 1 : 0; break;
        case eMT_TryReadLock:  result = lock->TryReadLock() ? 1 : 0; break;
        default:
            // The exception goes no further than s_Guarded, which reports it; the caller just sees
            // 0.
            VORN_THROW(CCoreException, eCore,
                       "Lock used with unknown op #" + NStr::IntToString(static_cast<int>(how)));
        }
    });
    return result;
}

static void s_LOCK_Cleanup(void* data)
{
    SLockData* d = static_cast<SLockData*>(data);
    if (d->owned)
        delete d->lock;
    delete d;
}

MT_LOCK MT_LOCK_cxx2c(CRWLock* lock, bool pass_ownership)
{
    SLockData* d = new (std::nothrow) SLockData;
    if (!d)
        return nullptr;
    // A null lock means that one is created on the next line. Nobody else knows of it, so it is
    // owned whatever pass_ownership says.
    d->owned = !lock || pass_ownership;
    d->lock = lock ? lock : new (std::nothrow) CRWLock;
    MT_LOCK lk = d->lock ? MT_LOCK_Create(d, s_LOCK_Handler, s_LOCK_Cleanup) : nullptr;
    if (!lk) {
        // MT_LOCK_Create does not run the cleanup when it fails, so its work is done here. If it
        // was the CRWLock that could not be allocated, the delete gets a null pointer and does
        // nothing.
        if (d->owned)
            delete d->lock;
        delete d;
    }
    return lk;
}

// ---------------------------------------------------------------------------
// Log
// ---------------------------------------------------------------------------

static void s_LOG_Handler(void*, const SLOG_Message* mess)
{
    s_Guarded(4, "s_LOG_Handler() failed", [&] {
        EDiagSev sev;
        switch (mess->level) {
        case eSev_Trace:    sev = eDiag_Trace;    break;
        case eSev_Note:     sev = eDiag_Info;     break;
        case eSev_Warning:  sev = eDiag_Warning;  break;
        case eSev_Error:    sev = eDiag_Error;    break;
        case eSev_Critical: sev = eDiag_Critical; break;
        // Fatal messages and any unknown level both end up here.
        default:            sev = eDiag_Fatal;    break;
        }
        // Hidden messages are dropped before any text is built. The return leaves only the lambda.
        if (!IsVisibleDiagPostLevel(sev))
            return;
        CDiagCompileInfo info(mess->file ? mess->file : "", mess->line, mess->func,
                              mess->module);
        CVornDiag diag(info, sev, 0x10000000);
        diag << ErrCode(mess->err_code, mess->err_subcode)
             << (mess->message ? mess->message : "");
        // Raw data is made printable and set between two marker lines. The plural follows the
        // size: 1 gives "1 byte", 2 gives "2 bytes".
        if (mess->raw_size) {
            diag << "\n#################### [BEGIN] Raw Data (" << mess->raw_size
                 << " byte" << (mess->raw_size == 1 ? "" : "s") << "):\n"
                 << NStr::PrintableString(CTempString(static_cast<const char*>(mess->raw_data),
                                                      mess->raw_size), 3)
                 << "\n#################### [END] Raw Data";
        }
        diag << Endm;
    });
}

// The handler ignores its data pointer, so there is no data to pass and no cleanup to run.
LOG LOG_cxx2c(void)
{
    return LOG_Create(nullptr, s_LOG_Handler, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

// The REG's data is the registry itself; a setter is installed only over a
// writable one, and a cleanup only when the REG holds a reference.
static const IRegistry* s_Registry(void* data)
{
    // The cast must name exactly the type that s_REG_Create stored, since a void pointer carries
    // no type to adjust from.
    return static_cast<const IRegistry*>(data);
}

static void s_REG_Get(void* data, const char* section, const char* name, char* value,
                      size_t size)
{
    // Returning without touching the buffer leaves the default that REG_Get has put there.
    if (!section || !name)
        return;
    s_Guarded(1, "s_REG_Get() failed", [&] {
        const IRegistry& reg = *s_Registry(data);
        CRegistryReadGuard guard(reg);   // the value stays put while copied
        const std::string& v = reg.Get(section, name);
        // An empty entry counts as missing, so the default stays. REG_Get refuses a zero size, so
        // size - 1 cannot wrap round.
        if (!v.empty())
            strncpy0(value, v.c_str(), size - 1);
    });
}

// A null value removes the entry, while an empty string is still passed to Set. Missing names and
// exceptions give 0.
static int s_REG_Set(void* data, const char* section, const char* name, const char* value,
                     EREG_Storage storage)
{
    int result = 0;
    if (!section || !name)
        return result;
    s_Guarded(2, "s_REG_Set() failed", [&] {
        IRWRegistry* reg = static_cast<IRWRegistry*>(const_cast<IRegistry*>(s_Registry(data)));
        bool durable = storage == eREG_Durable;
        if (value) {
            // Only durable storage names a layer here, whereas Unset below names one in both
            // cases.
            IRegistry::TFlags flags = IRegistry::fTrimValue
                | (durable ? IRegistry::fLayerPersistent : 0);
            result = reg->Set(section, name, value, flags, std::string()) ? 1 : 0;
        } else {
            result = reg->Unset(section, name, durable ? IRegistry::fLayerPersistent
                                                       : IRegistry::fLayerTransient) ? 1 : 0;
        }
    });
    return result;
}

// Gives back the reference that s_REG_Create added.
static void s_REG_Cleanup(void* data)
{
    s_Guarded(3, "s_REG_Cleanup() failed", [&] { s_Registry(data)->RemoveReference(); });
}

// With pass_ownership the REG adds a reference of its own and leaves the caller's alone. Without
// it the registry must outlive the REG. A null registry gives a null REG, and lookups then return
// their defaults.
static REG s_REG_Create(const IRegistry* reg, FRegSetter setter, bool pass_ownership)
{
    if (!reg)
        return nullptr;
    if (pass_ownership)
        reg->AddReference();
    REG rg = REG_Create(const_cast<IRegistry*>(reg), s_REG_Get, setter,
                        pass_ownership ? s_REG_Cleanup : nullptr, nullptr);
    // No REG exists to run the cleanup, so the reference added above is undone by hand.
    if (!rg && pass_ownership)
        reg->RemoveReference();
    return rg;
}

REG REG_cxx2c(IRWRegistry* reg, bool pass_ownership)
{
    return s_REG_Create(reg, s_REG_Set, pass_ownership);
}

// Without a setter, REG_Set on this handle returns 0 and changes nothing.
REG REG_cxx2c(const IRegistry* reg, bool pass_ownership)
{
    return s_REG_Create(reg, nullptr, pass_ownership);
}

// ---------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------

static const char* s_GetAppName(void)
{
    // Each thread has its own copy, which stays good until the same thread asks again or ends.
    thread_local std::string s_Name;     // the text must outlive the call
    const char* result = nullptr;
    s_Guarded(7, "CConn_Initer::CConn_Initer() failed", [&] {
        // The mutex covers both finding the application and copying its name.
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        if (CVornApplication* app = CVornApplication::Instance()) {
            s_Name = app->GetProgramDisplayName();
            result = s_Name.c_str();
        }
    });
    return result;
}

// The text comes from strdup(), so the caller must free() it. Null means an unknown kind, an empty
// ID or an exception.
static char* s_GetRequestID(ERequestIdKind kind)
{
    char* result = nullptr;
    s_Guarded(7, "CConn_Initer::CConn_Initer() failed", [&] {
        CDiagContext& diag = GetDiagContext();
        CRequestContext& ctx = diag.GetRequestContext();
        std::string id;
        if (kind == eRequestId_Hit) {
            id = ctx.GetNextSubHitID();
        } else if (kind == eRequestId_Session) {
            // The request's own session ID comes first, then the default one. A new ID is made
            // only when both are missing, and the next line then returns it.
            if (!ctx.IsSetSessionID() && diag.GetDefaultSessionID().empty())
                ctx.SetSessionID();
            id = ctx.IsSetSessionID() ? ctx.GetSessionID() : diag.GetDefaultSessionID();
        }
        if (!id.empty())
            result = strdup(id.c_str());
    });
    return result;
}

// The text lives in the calling thread's request context.
static const char* s_GetRequestDtab(void)
{
    const char* result = nullptr;
    s_Guarded(7, "CConn_Initer::CConn_Initer() failed", [&] {
        CRequestContext& ctx = GetDiagContext().GetRequestContext();
        // Sets an empty value first, so that a request without one yields an empty string rather
        // than null.
        if (!ctx.IsSetDtab())
            ctx.SetDtab(std::string());
        result = ctx.GetDtab().c_str();
    });
    return result;
}

// ---------------------------------------------------------------------------
// Initialisation
// ---------------------------------------------------------------------------

DEFINE_STATIC_FAST_MUTEX(s_InitMutex);
// Zero until s_Init has finished, and non-zero ever after. It becomes 1 if no bit is left in
// g_CORE_Set, else the caller's value: 2 from CONNECT_Init, -1 from CConnIniter. The early checks
// test only for zero.
static std::atomic<int> s_InitState(0);   // read first without the mutex
// Bits of the parts that s_Init itself has installed, gathered over all its runs.
static unsigned int s_Installed = 0;

static void s_Fini(void)
{
    CFastMutexGuard guard(s_InitMutex);
    // A bit that is on again in g_CORE_Set means someone replaced that part later, so it is left
    // alone. If lock, log and registry were installed and CORE_SetLOG was called afterwards, only
    // lock and registry are undone.
    unsigned int undo = s_Installed & ~g_CORE_Set;
    if (undo & eCORE_SetSSL)
        SOCK_SetupSSL(nullptr);
    if (undo & eCORE_SetREG)
        CORE_SetREG(nullptr);
    if (undo & eCORE_SetLOG)
        CORE_SetLOG(nullptr);
    // The lock goes last because the log and registry swaps above still run under it. The static
    // default takes its place, so the core is not left without a lock.
    if (undo & eCORE_SetLOCK)
        CORE_SetLOCK(&g_CORE_MT_Lock_default);
    // The CORE_Set* calls above have just turned these bits on again.
    g_CORE_Set &= ~undo;
    s_Installed = 0;
}

/// Under the init mutex.
static void s_Init(const IRegistry* reg, FTlsSetup ssl, CRWLock* lock, TConnectInitFlags flags,
                   int state)
{
    unsigned int done = 0;
    // The lock comes first, so that the log and the registry are swapped in under the new one. If
    // it cannot be created, the present lock stays and is not recorded as installed.
    if (!(g_CORE_Set & eCORE_SetLOCK)) {
        MT_LOCK lk = MT_LOCK_cxx2c(lock, (flags & fConnInit_GiveLock) != 0);
        if (lk) {
            CORE_SetLOCK(lk);
            done |= eCORE_SetLOCK;
        }
    }
    if (!(g_CORE_Set & eCORE_SetLOG)) {
        CORE_SetLOG(LOG_cxx2c());
        done |= eCORE_SetLOG;
    }
    if (!(g_CORE_Set & eCORE_SetREG)) {
        // Read-only: the core never writes through to the registry
        CORE_SetREG(REG_cxx2c(reg, (flags & fConnInit_GiveRegistry) != 0));
        done |= eCORE_SetREG;
    }
    if (!(g_CORE_Set & eCORE_SetSSL)) {
        SOCK_SetupSSL(ssl);
        // Only a real setup function needs undoing at exit, so a null one is not recorded.
        if (ssl)
            done |= eCORE_SetSSL;
    }
    s_Installed |= done;
    // Clears the bits turned on by the calls above, leaving those of parts that were set by
    // others.
    g_CORE_Set &= ~done;
    // Runs only the first time, so a repeated CONNECT_Init neither reseeds rand() nor registers
    // s_Fini twice.
    if (!s_InitState) {
        g_VORN_ConnectRandomSeed = static_cast<uint32_t>(std::time(nullptr))
            ^ g_VORN_ConnectSrandAddend();
        std::srand(g_VORN_ConnectRandomSeed);
        std::atexit(s_Fini);
    }
    g_CORE_GetAppName = s_GetAppName;
    g_CORE_GetRequestID = s_GetRequestID;
    g_CORE_GetRequestDtab = s_GetRequestDtab;
    // Must stay last: CConnIniter reads it without the mutex and takes non-zero to mean that
    // everything above is in place.
    s_InitState = g_CORE_Set ? state : 1;
}

void CONNECT_Init(const IRegistry* reg, CRWLock* lock, TConnectInitFlags flags, FTlsSetup ssl)
{
    s_Guarded(8, "CONNECT_Init() failed", [&] {
        CFastMutexGuard guard(s_InitMutex);
        // Forgets what was set by hand, so every part is installed anew and the handles replaced
        // are released.
        g_CORE_Set = 0;
        // fConnInit_NoTls wins even over a given ssl function; without the flag, a null ssl means
        // VornSetupTls.
        FTlsSetup setup = flags & fConnInit_NoTls ? nullptr : ssl ? ssl : VornSetupTls;
        s_Init(reg, setup, lock, flags, 2);
    });
}

CConnIniter::CConnIniter(void)
{
    if (s_InitState)
        return;
    s_Guarded(7, "CConn_Initer::CConn_Initer() failed", [&] {
        CFastMutexGuard guard(s_InitMutex);
        // Another thread may have finished the work while this one waited for the mutex.
        if (s_InitState)
            return;
        CConstRef<IRegistry> reg;
        {
            // The application mutex is held just long enough to take a reference to the registry,
            // and is free again before s_Init runs. Without an application the registry stays
            // null.
            CMutexGuard app_guard(CVornApplication::GetInstanceMutex());
            if (CVornApplication* app = CVornApplication::Instance())
                reg.Reset(&app->GetRegistry());
        }
        // The core keeps its own reference: the application may go first
        s_Init(reg.GetPointerOrNull(), VornSetupTls, nullptr, fConnInit_GiveRegistry, -1);
    });
}

}  // namespace vorn
