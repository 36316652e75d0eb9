/*
 * Manages a reader's pool of connection slots and the delays between attempts to connect. Free
 * slots wait in a list guarded by m_ConnectionsMutex, and the semaphore m_NumFreeConnections
 * counts them, so taking a slot means waiting on the semaphore first and then popping the list.
 * Used slots return to the front and closed ones to the back. CReaderAllocatedConnection ties one
 * slot to a request: Release gives it back as usable, while destruction without Release makes the
 * pool reconnect it.
 */
#include <objtools/data_loaders/velbrin/reader.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vorntime.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

const double kMaxIdleTime = 60.0;

const CIncreasingTime::SAllParams kWaitTimeParams = {
    {"wait_time", nullptr, 1.0},
    {"wait_time_max", nullptr, 30.0},
    {"wait_time_multiplier", nullptr, 1.5},
    {"wait_time_increment", nullptr, 1.0}
};

double s_Now(void)
{
    return CStopWatch::GetTimeMark();
}

// Zero and negative values return at once, so callers can pass a computed wait without testing it.
// A wait of 2.5 becomes 2500000 microseconds.
void s_Sleep(double seconds)
{
    if (seconds > 0) {
        SleepMicroSec((unsigned long)(seconds * 1e6));
    }
}

} // namespace


// The pool starts empty, with the semaphore at 0 to match, until SetMaximumConnections adds slots.
// An m_NextConnectTime of 0 stands for no scheduled delay.
CReader::CReader(void)
    : m_Dispatcher(nullptr),
      m_MaxConnections(0),
      m_PreopenConnection(true),
      m_NextNewConnection(0),
      m_NumFreeConnections(0, 1000),
      m_MaximumRetryCount(3),
      m_ConnectFailCount(0),
      m_NextConnectTime(0),
      m_WaitTime(kWaitTimeParams)
{
}

CReader::~CReader(void)
{
}

// SetMaximumConnections clamps to this value, so with a limit of 1 a request for 8 connections
// yields one.
int CReader::GetMaximumConnectionsLimit(void) const
{
    return 1;
}

int CReader::GetConst(const std::string& /*name*/) const
{
    return 0;
}

int CReader::GetRetryCount(void) const
{
    return m_MaximumRetryCount;
}

bool CReader::MayBeSkippedOnErrors(void) const
{
    return false;
}

void CReader::InitializeCache(CReaderCacheManager& /*cache_manager*/,
                              const TParamTree* /*params*/)
{
}

void CReader::ResetCache(void)
{
}

void CReader::SetIncludeHUP(bool /*include_hup*/)
{
    VORN_THROW(CObjMgrException, eRegisterError,
               "HUP is supported only by talquin or talquin2 readers");
}

// The retry count is set before the connections are, because SetMaximumConnections uses it to
// bound its attempts.
void CReader::InitParams(CConfig& conf, const std::string& driver_name, int default_max_conn)
{
    SetMaximumRetryCount(conf.GetInt(driver_name, "retry", CConfig::eErrAction_NoThrow, 5));
    SetPreopenConnection(
        conf.GetBool(driver_name, "preopen", CConfig::eErrAction_NoThrow, true));
    conf.GetInt(driver_name, "wait_time_errors", CConfig::eErrAction_NoThrow, 2);
    {
        CMutexGuard guard(m_ConnectionsMutex);
        m_WaitTime.Init(conf, driver_name, kWaitTimeParams);
    }
    int max_conn = conf.GetInt(driver_name, "max_number_of_connections",
                               CConfig::eErrAction_NoThrow, -1);
    // Here -1 means that the first key gave no number, so "no_conn" is tried next, and after that
    // the driver's default.
    if (max_conn == -1) {
        max_conn = conf.GetInt(driver_name, "no_conn", CConfig::eErrAction_NoThrow,
                               default_max_conn);
    }
    SetMaximumConnections(max_conn, default_max_conn);
}

void CReader::SetPreopenConnection(bool preopen)
{
    CMutexGuard guard(m_ConnectionsMutex);
    m_PreopenConnection = preopen;
}

bool CReader::GetPreopenConnection(void) const
{
    CMutexGuard guard(m_ConnectionsMutex);
    return m_PreopenConnection;
}

void CReader::SetMaximumRetryCount(int retry_count)
{
    CMutexGuard guard(m_ConnectionsMutex);
    m_MaximumRetryCount = retry_count;
}

int CReader::GetMaximumConnections(void) const
{
    CMutexGuard guard(m_ConnectionsMutex);
    return m_MaxConnections;
}

// A maximum of 0 asks for the default, so it cannot be used to empty the pool unless the default
// is 0 as well.
int CReader::SetMaximumConnections(int max, int default_max)
{
    return SetMaximumConnections(max == 0 ? default_max : max);
}

// Grows or shrinks the pool one slot at a time, and treats a negative maximum as 0. The mutex is
// not held across the loops, since removing a slot may have to wait until a request gives one
// back.
int CReader::SetMaximumConnections(int max)
{
    int target = std::max(0, std::min(max, GetMaximumConnectionsLimit()));
    int failures = 0;
    while (GetMaximumConnections() < target) {
        try {
            x_AddConnection();
            failures = 0;
        }
        catch (const std::exception& e) {
            const CException* ce = dynamic_cast<const CException*>(&e);
            ERR_POST_EX(1410, 3, Warning << "CReader: cannot add connection: "
                        << (ce ? ce->GetMsg() : std::string(e.what())));
            // Bounded: a slot that never comes leaves the pool as it is.
            if (++failures >= GetRetryCount()) {
                if (GetMaximumConnections() == 0) {
                    throw;
                }
                break;
            }
        }
    }
    while (GetMaximumConnections() > target) {
        x_RemoveConnection();
    }
    return GetMaximumConnections();
}

// The mutex is locked again inside x_ReleaseClosedConnection, so it has to be recursive. The total
// goes up last, after the slot exists and is in the free list.
void CReader::x_AddConnection(void)
{
    CMutexGuard guard(m_ConnectionsMutex);
    TConn conn = m_NextNewConnection++;
    x_AddConnectionSlot(conn);
    x_ReleaseClosedConnection(conn);
    ++m_MaxConnections;
}

void CReader::x_RemoveConnection(void)
{
    // Taken before the mutex is locked: the call may block until a slot is free, and releasing a
    // slot needs that same mutex.
    TConn conn = x_AllocConnection(true);
    CMutexGuard guard(m_ConnectionsMutex);
    --m_MaxConnections;
    x_RemoveConnectionSlot(conn);
}

// Returns a slot that belongs to the caller until it is released or aborted. An empty pool is
// refused up front, since the wait on the semaphore would have nothing to end it.
CReader::TConn CReader::x_AllocConnection(bool oldest)
{
    if (GetMaximumConnections() < 1) {
        VORN_THROW(CLoaderException, eNoConnection, "connections limit is 0");
    }
    m_NumFreeConnections.Wait();
    SConnSlot slot;
    double wait = 0;
    {
        CMutexGuard guard(m_ConnectionsMutex);
        // The front holds the slot used last, whose connection is the most likely to be still
        // open. The back holds closed or long unused slots, which are the cheapest to remove.
        if (oldest) {
            slot = m_FreeConnections.back();
            m_FreeConnections.pop_back();
        } else {
            slot = m_FreeConnections.front();
            m_FreeConnections.pop_front();
        }
        // A last use time of 0 marks a closed slot, which has no connection to be too old.
        // Otherwise an idle time of 70 s exceeds the limit of 60 and causes a reconnect, while 2 s
        // with a retry delay of 5 leaves 3 s to wait.
        if (slot.m_LastUseTime != 0) {
            double idle = s_Now() - slot.m_LastUseTime;
            if (idle > kMaxIdleTime) {
                x_DisconnectAtSlot(slot.m_Conn, false);
            } else if (idle < slot.m_RetryDelay) {
                wait = slot.m_RetryDelay - idle;
                ERR_POST_EX(1410, 8, Warning << "CReader: waiting " << wait
                            << "s before next command");
            }
        }
    }
    // The slot is ours alone: other requests need not wait for this delay.
    s_Sleep(wait);
    return slot.m_Conn;
}

void CReader::x_ReleaseConnection(TConn conn, double retry_delay)
{
    CMutexGuard guard(m_ConnectionsMutex);
    m_FreeConnections.push_front(SConnSlot{conn, s_Now(), retry_delay});
    m_NumFreeConnections.Post();
}

// The zero time keeps x_AllocConnection from applying its idle and delay rules to a slot without
// an open connection.
void CReader::x_ReleaseClosedConnection(TConn conn)
{
    CMutexGuard guard(m_ConnectionsMutex);
    m_FreeConnections.push_back(SConnSlot{conn, 0, 0});
    m_NumFreeConnections.Post();
}

// Tries to reset the slot and return it as closed. If that fails, the slot is replaced by one with
// a new number, and the decrement here balances the increment in x_AddConnection.
void CReader::x_AbortConnection(TConn conn, bool failed)
{
    CMutexGuard guard(m_ConnectionsMutex);
    try {
        x_DisconnectAtSlot(conn, failed);
        x_ReleaseClosedConnection(conn);
        return;
    }
    catch (const std::exception& e) {
        const CException* ce = dynamic_cast<const CException*>(&e);
        ERR_POST_EX(1410, 4, "CReader(" << conn << "): cannot reuse connection: "
                    << (ce ? ce->GetMsg() : std::string(e.what())));
    }
    try {
        x_RemoveConnectionSlot(conn);
    }
    catch (...) {
    }
    --m_MaxConnections;
    x_AddConnection();
}

// The failed flag only selects the message. In both cases the slot is removed and added again
// under the same number.
void CReader::x_DisconnectAtSlot(TConn conn, bool failed)
{
    if (failed) {
        ERR_POST_EX(1410, 4, Warning << "CReader(" << conn
                    << "):  Velbrin connection failed: reconnecting...");
    } else {
        ERR_POST_EX(1410, 5, Info << "CReader(" << conn
                    << "):  Velbrin connection too old: reconnecting...");
    }
    x_RemoveConnectionSlot(conn);
    x_AddConnectionSlot(conn);
}

void CReader::ConnectSucceeds(TConn /*conn*/)
{
    CMutexGuard guard(m_ConnectionsMutex);
    m_ConnectFailCount = 0;
}

void CReader::ConnectFailed(TConn /*conn*/)
{
    CMutexGuard guard(m_ConnectionsMutex);
    ++m_ConnectFailCount;
}

// Stores a point in time, not a length: 500000 means half a second from now, and time that passes
// before the next attempt counts towards it.
void CReader::SetNewConnectionDelayMicroSec(unsigned long micro_sec)
{
    CMutexGuard guard(m_ConnectionsMutex);
    m_NextConnectTime = s_Now() + micro_sec * 1e-6;
}

// A scheduled delay takes precedence over the one based on failures. Once its time has passed it
// is cleared, and the wait is not positive, so nothing is slept.
void CReader::WaitBeforeNewConnection(TConn /*conn*/)
{
    double wait = 0;
    {
        CMutexGuard guard(m_ConnectionsMutex);
        if (m_NextConnectTime != 0) {
            wait = m_NextConnectTime - s_Now();
            if (wait > 0) {
                ERR_POST_EX(1410, 6, Warning << "CReader: waiting " << wait
                            << "s before new connection");
            } else {
                m_NextConnectTime = 0;
            }
        } else if (m_ConnectFailCount >= 2) {
            // The first failure brings no wait. The second uses step 0 of the wait times and the
            // third uses step 1.
            wait = m_WaitTime.GetTime(m_ConnectFailCount - 2);
            if (wait > 0) {
                ERR_POST_EX(1410, 7, Warning << "CReader: waiting " << wait
                            << "s before new connection");
            }
        }
    }
    // Slept outside the pool's mutex: one slow connect must not stall the
    // other requests of this reader.
    s_Sleep(wait);
}

// A failed attempt is counted and the exception passed on, so later attempts wait longer. A
// success resets the count.
void CReader::OpenConnection(TConn conn)
{
    WaitBeforeNewConnection(conn);
    try {
        x_ConnectAtSlot(conn);
    }
    catch (const std::exception&) {
        ConnectFailed(conn);
        throw;
    }
    ConnectSucceeds(conn);
}

void CReader::OpenInitialConnection(bool force)
{
    if (GetMaximumConnections() <= 0 || (!force && !GetPreopenConnection())) {
        return;
    }
    // A failed slot goes to the back of the list, so with several slots the next attempt takes
    // another one. eNoConnection ends the loop at once, and other library errors are retried until
    // the retry count is reached.
    for (int attempt = 1; ; ++attempt) {
        TConn conn = x_AllocConnection(false);
        std::unique_ptr<CException> failure;
        try {
            OpenConnection(conn);
            x_ReleaseConnection(conn, 0);
            return;
        }
        catch (const CLoaderException& e) {
            x_ReleaseClosedConnection(conn);
            if (e.GetErrCode() == CLoaderException::eNoConnection) {
                throw;
            }
            ERR_POST_EX(1410, 1, Warning << "CReader: cannot open initial connection: "
                        << e.GetMsg());
            // The exception is copied because it is needed after the handler ends, as the cause
            // attached to the final error.
            failure.reset(new CLoaderException(e));
        }
        catch (const CException& e) {
            x_ReleaseClosedConnection(conn);
            ERR_POST_EX(1410, 2, Warning << "CReader: cannot open initial connection: "
                        << e.GetMsg());
            failure.reset(new CException(e));
        }
        catch (...) {
            // Any other failure still gives the slot back, or the pool shrinks.
            x_ReleaseClosedConnection(conn);
            throw;
        }
        if (attempt >= GetRetryCount()) {
            VORN_THROW_EX(failure.get(), CLoaderException, eNoConnection,
                          "cannot open initial connection", eDiag_Error);
        }
    }
}


CReader::CDebugPrinter::CDebugPrinter(TConn conn, const char* name)
{
    *this << name << '(' << conn << "): ";
}

CReader::CDebugPrinter::CDebugPrinter(const char* name)
{
    *this << name << ": ";
}

CReader::CDebugPrinter::~CDebugPrinter(void)
{
    ERR_POST_EX(1410, 9, Info << str());
}


// With a null reader the object stays empty, and both Release and the destructor do nothing.
CReaderAllocatedConnection::CReaderAllocatedConnection(CReaderRequestResult& result,
                                                       CReader* reader)
    : m_Result(nullptr), m_Reader(nullptr), m_Conn(0), m_Restart(false)
{
    if (!reader) {
        return;
    }
    CReaderAllocatedConnection* held = result.GetAllocatedConnection();
    if (held) {
        if (held->m_Reader != reader) {
            VORN_THROW(CLoaderException, eLoaderFailed,
                       "Only one reader can allocate connection for a result");
        }
        // A nested allocation takes over the slot already held for this result instead of waiting
        // for a second one. The former holder is emptied, so its destructor will not abort a
        // connection it no longer owns.
        m_Conn = held->m_Conn;
        held->m_Conn = 0;
        held->m_Reader = nullptr;
        held->m_Result = nullptr;
    } else {
        // Blobs that are not loaded are released before the call that may block for a free slot.
        result.ReleaseNotLoadedBlobs();
        m_Conn = reader->x_AllocConnection(false);
        result.SetRetryDelay(0);
    }
    m_Result = &result;
    m_Reader = reader;
    result.SetAllocatedConnection(this);
}

// m_Result is still set only if the connection was neither released nor taken over, which is
// treated as an interrupted exchange. m_Restart makes the reconnect count as planned, not as a
// failure.
CReaderAllocatedConnection::~CReaderAllocatedConnection(void)
{
    if (m_Result) {
        m_Result->ReleaseNotLoadedBlobs();
        m_Result->SetAllocatedConnection(nullptr);
        m_Reader->x_AbortConnection(m_Conn, !m_Restart);
    }
}

void CReaderAllocatedConnection::Release(void)
{
    if (m_Result) {
        double retry_delay = m_Result->GetRetryDelay();
        m_Result->SetAllocatedConnection(nullptr);
        // Clearing m_Result is what turns the destructor into a no-op after a normal release.
        m_Result = nullptr;
        // The cap equals the idle limit of the pool, so a slot idle long enough to be reconnected
        // has no delay left to wait for.
        m_Reader->x_ReleaseConnection(m_Conn, std::min(60.0, retry_delay));
    }
}

} // namespace objects
} // namespace vorn
