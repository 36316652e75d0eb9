#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___READER_SERVICE__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___READER_SERVICE__HPP

/// @file reader_service.hpp
/// Opens the connections of a protocol reader, to a URL or a named service,
/// passing over servers that accepted a connection and then failed it.

#include <objtools/data_loaders/velbrin/incr_time.hpp>
#include <connect/vorn_conn_stream.hpp>
#include <connect/vorn_core_cxx.hpp>
#include <connect/vorn_server_info.hpp>
#include <corelib/vornmtx.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CConfig;

namespace objects {

class CReaderServiceConnector : protected CConnIniter
{
public:
    struct SFreeInfo {
        void operator()(SSERV_Info* info) const { std::free(info); }
    };
    typedef std::unique_ptr<SSERV_Info, SFreeInfo> TServerInfo;
    typedef std::vector<TServerInfo> TSkipServers;

    struct SConnInfo {
        std::unique_ptr<CConn_IOStream> m_Stream;
        /// Not owned; the reader clears it once the connection proved good.
        const SSERV_Info* m_ServerInfo = nullptr;
    };

    CReaderServiceConnector(void);
    explicit CReaderServiceConnector(const std::string& service_name);
    ~CReaderServiceConnector(void);

    void SetServiceName(const std::string& name);
    void InitTimeouts(CConfig& config, const std::string& driver_name);

    SConnInfo Connect(int error_count = 0);
    void RememberIfBad(SConnInfo& conn_info);
    std::string GetConnDescription(CConn_IOStream& stream) const;

    const std::string& GetServiceName(void) const { return m_ServiceName; }
    int GetTimeout(void) const { return m_Timeout; }
    static void x_SetTimeoutTo(STimeoutTag* timeout, double seconds);

    /// Copies of the skipped servers, for messages and tests.
    size_t GetSkipServerCount(void) const;

private:
    CReaderServiceConnector(const CReaderServiceConnector&) = delete;
    CReaderServiceConnector& operator=(const CReaderServiceConnector&) = delete;

    std::string     m_ServiceName;
    int             m_Timeout;
    CIncreasingTime m_OpenTimeout;
    // Every slot of the reader opens through here at once: the list is
    // read by the service hooks and changed by the callers under this lock.
    mutable CFastMutex m_SkipMutex;
    TSkipServers    m_SkipServers;
};

} // namespace objects
} // namespace vorn

#endif
