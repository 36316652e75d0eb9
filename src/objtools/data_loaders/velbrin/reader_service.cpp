/*
 * Opens connections for a reader, either straight to a URL or to a named service whose servers are
 * picked by the service connector. Connect hooks into that selection so that servers on the skip
 * list are passed over, and notes which server was handed out last. After a failure the caller
 * gives the connection info to RememberIfBad, which puts that server on the list for later
 * attempts. Once a scan finds nothing but skipped servers, the list is emptied so that they can be
 * tried again. The list is shared state guarded by m_SkipMutex, which the hooks also take.
 */
#include <objtools/data_loaders/velbrin/reader_service.hpp>
#include <objtools/data_loaders/velbrin/reader.hpp>

#include <connect/vorn_connection.hpp>
#include <connect/vorn_connutil.hpp>
#include <connect/vorn_service.hpp>
#include <connect/vorn_service_connector.hpp>
#include <connect/vorn_socket_cxx.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/vorn_param.hpp>

#include <cstring>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(int, VELBRIN, CONN_DEBUG);
VORN_PARAM_DEF_EX(int, VELBRIN, CONN_DEBUG, 0, fParam_NoThread, VELBRIN_CONN_DEBUG);

namespace {

// Each row gives a parameter name, an alternative name or null, and a default. The table serves
// both the constructors and InitTimeouts, so the defaults are the same with or without a
// configuration.
const CIncreasingTime::SAllParams s_OpenTimeoutParams = {
    {"open_timeout", nullptr, 5},
    {"open_timeout_max", "open_max", 30},
    {"open_timeout_multiplier", "open_multiplier", 1.5},
    {"open_timeout_increment", "open_increment", 0},
};

int s_GetDebugLevel(void)
{
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, CONN_DEBUG)> s_Value;
    return s_Value->Get();
}

// The text is streamed only if debugging is on, so its operands are not evaluated otherwise and
// must have no needed side effects. The do/while wrapper makes the macro a single statement,
// usable in an unbraced if.
#define CONN_DEBUG_LINE(text)                                       \
    do {                                                            \
        if (s_GetDebugLevel() > 0) {                                \
            CReader::CDebugPrinter s_printer("CReaderConnector");  \
            s_printer << text;                                      \
        }                                                           \
    } while (0)

bool s_IsUrl(const std::string& name)
{
    return (name.size() > 6 && name.compare(0, 7, "http://") == 0) ||
           (name.size() > 7 && name.compare(0, 8, "https://") == 0);
}

// State of one server scan, shared by Connect and the connector's hooks. It refers to the skip
// list and mutex of the CReaderServiceConnector without owning them, so that object must outlive
// every use of the hooks.
struct SServerScanInfo : public CObject
{
    SServerScanInfo(const CReaderServiceConnector::TSkipServers& skip, CFastMutex& mutex)
        : m_SkipServers(skip), m_Mutex(mutex) {}

    bool SkipServer(const SSERV_Info* info)
    {
        ++m_TotalCount;
        // The lock is taken anew for each server, so Connect must not hold m_SkipMutex while the
        // connector is scanning.
        CFastMutexGuard guard(m_Mutex);
        for (const CReaderServiceConnector::TServerInfo& s : m_SkipServers) {
            if (SERV_EqualInfo(info, s.get())) {
                ++m_SkippedCount;
                return true;
            }
        }
        return false;
    }

    int m_TotalCount = 0;
    int m_SkippedCount = 0;
    const SSERV_Info* m_CurrentServer = nullptr;
    const CReaderServiceConnector::TSkipServers& m_SkipServers;
    CFastMutex& m_Mutex;
};

// Counts restart with each scan, so the comparison at the end of Connect concerns the latest pass
// only and does not add up several passes.
void s_ScanInfoReset(void* data)
{
    SServerScanInfo* scan = static_cast<SServerScanInfo*>(data);
    scan->m_TotalCount = 0;
    scan->m_SkippedCount = 0;
    scan->m_CurrentServer = nullptr;
}

void s_ScanInfoCleanup(void* data)
{
    static_cast<SServerScanInfo*>(data)->RemoveReference();
}

const SSERV_Info* s_ScanInfoGetNextInfo(void* data, SERV_ITER iter)
{
    SServerScanInfo* scan = static_cast<SServerScanInfo*>(data);
    const SSERV_Info* info;
    // Passes over skipped servers until one is acceptable or the iterator runs out. In the latter
    // case null is both recorded and returned, so no earlier server is left behind as the current
    // one.
    while ((info = SERV_GetNextInfo(iter)) != nullptr && scan->SkipServer(info)) {
    }
    scan->m_CurrentServer = info;
    return info;
}

} // namespace


CReaderServiceConnector::CReaderServiceConnector(void)
    : m_Timeout(20), m_OpenTimeout(s_OpenTimeoutParams)
{
}

CReaderServiceConnector::CReaderServiceConnector(const std::string& service_name)
    : m_ServiceName(service_name), m_Timeout(20), m_OpenTimeout(s_OpenTimeoutParams)
{
}

CReaderServiceConnector::~CReaderServiceConnector(void)
{
}

// The skip list belongs to the servers of the previous name, so it is cleared under the same lock
// that covers the change of name.
void CReaderServiceConnector::SetServiceName(const std::string& name)
{
    CFastMutexGuard guard(m_SkipMutex);
    m_ServiceName = name;
    m_SkipServers.clear();
}

void CReaderServiceConnector::InitTimeouts(CConfig& config, const std::string& driver_name)
{
    m_Timeout = config.GetInt(driver_name, "timeout", CConfig::eErrAction_NoThrow, 20);
    m_OpenTimeout.Init(config, driver_name, s_OpenTimeoutParams);
}

// Splits seconds into whole seconds and microseconds: 7.5 gives sec 7 and usec 500000. The value
// must not be negative, as both fields are unsigned.
void CReaderServiceConnector::x_SetTimeoutTo(STimeoutTag* timeout, double seconds)
{
    timeout->sec = static_cast<unsigned int>(seconds);
    timeout->usec = static_cast<unsigned int>((seconds - timeout->sec) * 1000000);
}

size_t CReaderServiceConnector::GetSkipServerCount(void) const
{
    CFastMutexGuard guard(m_SkipMutex);
    return m_SkipServers.size();
}

CReaderServiceConnector::SConnInfo CReaderServiceConnector::Connect(int error_count)
{
    SConnInfo info;
    STimeout open_timeout;
    x_SetTimeoutTo(&open_timeout, m_OpenTimeout.GetTime(error_count));
    if (s_IsUrl(m_ServiceName)) {
        CONN_DEBUG_LINE("Opening HTTP connection to " << m_ServiceName);
        SConnNetInfo* net_info = ConnNetInfo_Create(nullptr);
        // Creation may yield null, so parsing is tried only on a real object. If either step
        // fails, the info is returned with no stream, which the caller has to check for.
        bool parsed = net_info && ConnNetInfo_ParseURL(net_info, m_ServiceName.c_str());
        try {
            if (parsed) {
                info.m_Stream.reset(new CConn_HttpStream(net_info, "", 0, 0, 0, 0,
                                                         fHCF_Reconnect));
            }
        } catch (...) {
            ConnNetInfo_Destroy(net_info);
            throw;
        }
        ConnNetInfo_Destroy(net_info);
        if (!info.m_Stream) {
            return info;
        }
        CONN_DEBUG_LINE("Opened HTTP connection to " << m_ServiceName);
        if (!info.m_Stream->bad()) {
            CONN_DEBUG_LINE("Waiting for connector...");
            CONN_Wait(info.m_Stream->GetCONN(), eIO_Write, &open_timeout);
            CONN_DEBUG_LINE("Got connector.");
        }
        return info;
    }

    SConnNetInfo* net_info = ConnNetInfo_Create(m_ServiceName.c_str());
    if (net_info) {
        // One try per call, matching fHCF_SingleTry below; repeating is left to the caller, who
        // passes a new error_count to get the matching open timeout.
        net_info->max_try = 1;
        ConnNetInfo_SetTimeout(net_info, &open_timeout);
    }
    if (s_GetDebugLevel() > 0) {
        // The guard is confined to this block so that the mutex is free again before the scan
        // hooks need it.
        CFastMutexGuard guard(m_SkipMutex);
        if (!m_SkipServers.empty()) {
            CReader::CDebugPrinter s("CReaderConnector");
            s << "skip:";
            for (const TServerInfo& server : m_SkipServers) {
                s << " " << CSocketAPI::ntoa(server->host);
            }
        }
    }
    // Two references keep the scan alive: this one until Connect returns, and a second one for the
    // hooks, which may still be called while the connector exists.
    CRef<SServerScanInfo> scan(new SServerScanInfo(m_SkipServers, m_SkipMutex));
    SSERVICE_Extra extra;
    std::memset(&extra, 0, sizeof(extra));
    extra.data = scan.GetPointer();
    extra.reset = s_ScanInfoReset;
    extra.cleanup = s_ScanInfoCleanup;
    extra.get_next_info = s_ScanInfoGetNextInfo;
    extra.flags = fHCF_SingleTry;
    // The hooks' own reference, dropped by the cleanup hook.
    scan->AddReference();
    CONN_DEBUG_LINE("Opening service connection to " << m_ServiceName);
    try {
        // Straight over the service connector: the scan hooks must reach it.
        CONNECTOR connector =
            SERVICE_CreateConnectorEx(m_ServiceName.c_str(), kServTypesAny, net_info, &extra);
        if (!connector) {
            // No connector calls the cleanup hook.
            scan->RemoveReference();
        }
        info.m_Stream.reset(new CConn_IOStream(CConn_IOStream::TConn_Pair(connector, eIO_Unknown),
                                               &open_timeout));
    } catch (...) {
        ConnNetInfo_Destroy(net_info);
        throw;
    }
    CONN_DEBUG_LINE("Opened service connection to " << m_ServiceName);
    ConnNetInfo_Destroy(net_info);
    if (!info.m_Stream->bad()) {
        CONN_DEBUG_LINE("Waiting for connector...");
        CONN_Wait(info.m_Stream->GetCONN(), eIO_Write, &open_timeout);
        CONN_DEBUG_LINE("Got connector.");
        // Taken only from a stream that is still usable after construction; it points to the
        // server record last returned by the scan, not to a copy.
        info.m_ServerInfo = scan->m_CurrentServer;
    }
    CONN_DEBUG_LINE("servers:" << " total: " << scan->m_TotalCount
                    << " skipped: " << scan->m_SkippedCount);
    CFastMutexGuard guard(m_SkipMutex);
    // Equal counts mean that the scan offered no usable server. With 3 seen and 3 skipped the list
    // is cleared, with 3 seen and 2 skipped it is kept; a scan that saw no server at all also
    // clears it.
    if (!m_SkipServers.empty() && scan->m_SkippedCount == scan->m_TotalCount) {
        CONN_DEBUG_LINE("Clearing skip servers.");
        m_SkipServers.clear();
    }
    return info;
}

// Makes no check of the stream itself: calling it is the caller's verdict on the server. The
// pointer is reset after copying, so a second call with the same info adds no duplicate.
void CReaderServiceConnector::RememberIfBad(SConnInfo& conn_info)
{
    if (!conn_info.m_ServerInfo) {
        return;
    }
    TServerInfo copy(SERV_CopyInfo(conn_info.m_ServerInfo));
    conn_info.m_ServerInfo = nullptr;
    if (!copy) {
        return;
    }
    CONN_DEBUG_LINE("added skip: " << CSocketAPI::ntoa(copy->host));
    CFastMutexGuard guard(m_SkipMutex);
    m_SkipServers.push_back(std::move(copy));
}

std::string CReaderServiceConnector::GetConnDescription(CConn_IOStream& stream) const
{
    std::string ret = m_ServiceName;
    CONN conn = stream.GetCONN();
    if (conn) {
        if (char* descr = CONN_Description(conn)) {
            ret += " -> ";
            ret += descr;
            // CONN_Description returns a string allocated in C style that the caller owns, so it
            // is released with free once it has been appended.
            std::free(descr);
        }
    }
    return ret;
}

} // namespace objects
} // namespace vorn
