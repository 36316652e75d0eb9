#ifndef CGI___CGIAPP__HPP
#define CGI___CGIAPP__HPP

/// @file cgiapp.hpp
/// A program that serves one HTTP request per process.

#include <cgi/cgictx.hpp>

#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vorntime.hpp>

#include <exception>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

namespace vorn {

class CCgiStatistics;
class ICache;

/// The application's resource, made by LoadResource.
class CVornResource
{
public:
    virtual ~CVornResource(void) {}
};

/// Host-address service behind the load-balancing cookie; supplied by
/// the program.
class CCookieAffinity
{
public:
    virtual ~CCookieAffinity(void) {}
    /// A NUL-terminated text from malloc that the caller frees.
    virtual char* EncodeHostAddress(const char* text, size_t length) = 0;
    virtual char* GetHostAddress(char* buf, size_t size) = 0;
};

class CCgiApplication : public CVornApplication
{
public:
    enum ELogSetting {
        eLogSetting_Off     = 0,
        eLogSetting_On      = 1,
        eLogSetting_OnError = 2
    };
    enum EVersionType {
        eShortVersion = 0,
        eFullVersion  = 1
    };

    /// One media range of an Accept header.
    struct SAcceptEntry
    {
        std::string m_MediaType;
        std::string m_MediaSubtype;
        float       m_QValue = 1.0f;
        std::string m_RangeParams;
        std::map<std::string, std::string> m_AcceptExtensions;

        bool operator<(const SAcceptEntry& other) const;
    };
    typedef std::list<SAcceptEntry> TAcceptEntries;

    enum EEvent {
        eEvent_RequestBegin     = 0,
        eEvent_Succeeded        = 1,
        eEvent_Failed           = 2,
        eEvent_Unused           = 3,
        eEvent_ExceptionHandled = 4,
        eEvent_RequestDone      = 5,
        eEvent_Leave            = 6
    };

    CCgiApplication(void);
    virtual ~CCgiApplication(void);

    /// The running application when it is a CGI one, else null.
    static CCgiApplication* Instance(void);

    void Init(void) override;
    void Exit(void) override;
    /// Serves one request; its result.
    int Run(void) override;
    void SetupArgDescriptions(CArgDescriptions* arg_desc) override;
    void AppStart(void) override;
    void AppStop(int exit_code) override;
    /// Command-line arguments merged with the request's entries.
    const CArgs& GetArgs(void) const override;
    EPreparseResult PreparseArgs(int argc, const char* const* argv) override;

    /// The program's own answer to a request; 0 is success.
    virtual int ProcessRequest(CCgiContext& context) = 0;

    /// None by default.
    virtual CVornResource* LoadResource(void);
    /// None by default.
    virtual CCgiServerContext* LoadServerContext(CCgiContext& context);
    /// None by default; may change the session's parameters.
    virtual ICgiSessionStorage* GetSessionStorage(CCgiSessionParameters& params) const;
    /// The result cache, taken over by the application; none by default.
    virtual ICache* GetCacheStorage(void) const;
    virtual bool IsCachingNeeded(const CCgiRequest& request) const;
    /// Writes a plain-text error page: 0 when written, -1 when not.
    virtual int OnException(std::exception& e, std::ostream& os);
    virtual void OnEvent(EEvent event, int status);
    virtual CCgiContext* CreateContext(CVornArguments* args = 0, CVornEnvironment* env = 0,
                                       std::istream* input = 0, std::ostream* output = 0,
                                       int input_fd = -1, int output_fd = -1);
    virtual CCgiContext* CreateContextWithFlags(CVornArguments* args, CVornEnvironment* env,
                                                std::istream* input, std::ostream* output,
                                                int input_fd, int output_fd, int flags);
    virtual void ConfigureDiagnostics(CCgiContext& context);
    virtual void ConfigureDiagDestination(CCgiContext& context);
    virtual void ConfigureDiagThreshold(CCgiContext& context);
    virtual void ConfigureDiagFormat(CCgiContext& context);
    /// A new statistics object that the caller owns.
    virtual CCgiStatistics* CreateStat(void);
    virtual std::string GetDefaultLogPath(void) const;
    virtual void ProcessHelpRequest(const std::string& format);
    virtual void ProcessVersionRequest(EVersionType type);
    /// Refuses browser prefetch requests.
    virtual void VerifyCgiContext(CCgiContext& context);

    void SetRequestId(const std::string& request_id, bool result_ready);
    /// Takes ownership of the service.
    void SetDuvService(CCookieAffinity* service);
    /// Takes ownership of the factory.
    void RegisterDiagFactory(const std::string& key, CDiagFactory* factory);
    CDiagFactory* FindDiagFactory(const std::string& key);
    ELogSetting GetLogOpt(void) const;
    /// Appends the media ranges of the request's Accept header, sorted.
    void ParseAcceptHeader(TAcceptEntries& entries) const;

    /// The self URL becomes the referer of outgoing connections.
    void ProcessHttpReferer(void);
    void LogRequest(void) const;
    void x_AddLBCookie(void);

    bool GetResultFromCache(const CCgiRequest& request, std::ostream& os);
    void SaveResultToCache(const CCgiRequest& request, std::istream& is);
    /// A request saved under the id, owned by the caller, or null.
    CCgiRequest* GetSavedRequest(const std::string& request_id);
    void SaveRequest(const std::string& request_id, const CCgiRequest& request);

    void SetHTTPStatus(unsigned int code, const std::string& reason = std::string());
    bool IsFastCGI(void) const { return false; }
    CCgiContext& x_GetContext(void) const;
    CVornResource& x_GetResource(void) const;
    bool x_DoneHeadRequest(void) const;
    bool x_ProcessHelpRequest(void);
    bool x_ProcessVersionRequest(void);

protected:
    void SetRequestFlags(int flags) { m_DefaultRequestFlags = flags; }
    bool x_RunFastCGI(int* result, unsigned int count = 10);
    void x_OnEvent(EEvent event, int status);

private:
    friend class CCgiStatistics;
    typedef std::map<std::string, CDiagFactory*> TDiagFactoryMap;

    int                            m_DefaultRequestFlags = 0;
    std::unique_ptr<CVornResource> m_AppResource;
    std::unique_ptr<CCgiContext>   m_CurrentContext;
    std::unique_ptr<ICache>        m_ResultCache;
    TDiagFactoryMap                m_DiagFactoryByName;
    std::unique_ptr<CCookieAffinity> m_AffinityService;
    char*                          m_EncodedHostAddress = nullptr;
    std::string                    m_PrefixEnvVarName;
    mutable bool                   m_MergedArgsBuilt = false;
    mutable std::unique_ptr<CArgs> m_MergedArgs;
    std::unique_ptr<std::istream>  m_CountingInput;
    std::unique_ptr<std::stringstream> m_ResultCopy;
    std::unique_ptr<CCgiStreamWrapper> m_WrappedOutput;
    bool                           m_OutputFailed = false;
    std::string                    m_SavedRequestId;
    bool                           m_SavedResultReady = true;
    bool                           m_StartRecordWritten = false;
    bool                           m_ErrorStatusSettled = false;
};

/// Writes to standard error.
class CStderrDiagFactory : public CDiagFactory
{
public:
    CDiagHandler* New(const std::string& arg) override;
};

/// Writes into the response body of the current request.
class CAsBodyDiagFactory : public CDiagFactory
{
public:
    explicit CAsBodyDiagFactory(CCgiApplication* app) : m_App(app) {}
    CDiagHandler* New(const std::string& arg) override;
private:
    CCgiApplication* m_App;
};

/// The content type of a help format, or empty.
std::string FindContentType(CTempString format);

/// One statistics line per request.
class CCgiStatistics
{
public:
    explicit CCgiStatistics(CCgiApplication& app) : m_App(app) {}
    virtual ~CCgiStatistics(void) {}

    virtual void Reset(const CTime& start_time, int result, const std::exception* ex = 0);
    /// The whole line, or empty for a request under the time cut-off.
    virtual std::string Compose(void);
    virtual void Submit(const std::string& message);

protected:
    virtual std::string Compose_ProgramName(void);
    virtual std::string Compose_Timing(const CTime& end_time);
    virtual std::string Compose_Entries(void);
    virtual std::string Compose_Result(void);
    virtual std::string Compose_ErrMessage(void);

    CCgiApplication& m_App;
    std::string      m_Separator = ";";
    CTime            m_RequestStart;
    int              m_ResultCode = 0;
    std::string      m_ErrorText;
};

} // namespace vorn

#endif // CGI___CGIAPP__HPP
