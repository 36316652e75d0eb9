/// @file cgiapp.cpp
/// The CGI application and its request loop.

#include <cgi/cgiapp.hpp>

#include <corelib/request_ctx.hpp>
#include <corelib/rwstreambuf.hpp>
#include <corelib/stream_utils.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vorn_url.hpp>

#include <corelib/vornstre.hpp>
#include <util/icache.hpp>
#include <util/multi_writer.hpp>

#include "cgi_params.hpp"

#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace vorn {

// Off by default, in which case Run ignores SIGPIPE and a closed connection shows up as a write
// error instead of ending the process.
VORN_PARAM_DECL(bool, CGI, Allow_Sigpipe);
VORN_PARAM_DEF_EX(bool, CGI, Allow_Sigpipe, false, fParam_NoThread, CGI_ALLOW_SIGPIPE);
typedef VORN_PARAM_TYPE(CGI, Allow_Sigpipe) TParamAllowSigpipe;

// On by default: CreateContextWithFlags then wraps input and output, and x_OnEvent reads the
// transferred byte counts from the wrappers.
VORN_PARAM_DECL(bool, CGI, Count_Transfered);
VORN_PARAM_DEF_EX(bool, CGI, Count_Transfered, true, fParam_NoThread, CGI_COUNT_TRANSFERED);
typedef VORN_PARAM_TYPE(CGI, Count_Transfered) TCGI_Count_Transfered;

VORN_PARAM_DECL(bool, CGI, Merge_Log_Lines);
VORN_PARAM_DEF_EX(bool, CGI, Merge_Log_Lines, true, fParam_NoThread, CGI_MERGE_LOG_LINES);
typedef VORN_PARAM_TYPE(CGI, Merge_Log_Lines) TCGI_MergeLogLines;

namespace {

// Does nothing on purpose. Run installs it so that a first SIGTERM does not end the process while
// a request is being handled.
extern "C" void SigTermHandler(int)
{
}

// Standard input as the request's body, counted by its stream.
class CCGIStreamReader : public IReader
{
public:
    explicit CCGIStreamReader(std::istream& is) : m_IStr(is) {}

    // Reports success for a request of zero bytes. Otherwise getting nothing means end of input or
    // an error, and the stream's eof flag decides which.
    ERW_Result Read(void* buf, size_t count, size_t* bytes_read = 0) override
    {
        size_t n = count == 0 ? 0
            : size_t(CStreamUtils::Readsome(m_IStr, static_cast<char*>(buf),
                                            std::streamsize(count)));
        if (bytes_read) {
            *bytes_read = n;
        }
        if (n > 0 || count == 0) {
            return eRW_Success;
        }
        return m_IStr.eof() ? eRW_Eof : eRW_Error;
    }
    ERW_Result PendingCount(size_t*) override { return eRW_NotImplemented; }

private:
    std::istream& m_IStr;
};

// The base class is constructed before m_Sb exists, so it starts with no buffer; init attaches the
// finished one and clears the error state that the null buffer caused.
class CCountingIStream : public std::istream
{
public:
    explicit CCountingIStream(std::istream& is)
        : std::istream(0),
          m_Sb(new CCGIStreamReader(is), 0, 0, 0, CRWStreambuf::fOwnsReader)
    {
        init(&m_Sb);
    }
private:
    CRWStreambuf m_Sb;
};

// The request entries as the request-start record lists them.
class CExtraEntryCollector : public CEntryCollector_Base
{
public:
    void AddEntry(const std::string& name, const std::string& value,
                  const std::string& filename, bool) override
    {
        // An uploaded file is listed as "filename/value", other entries by their value alone.
        m_Args.push_back(SDiagMessage::TExtraArg(
            name, filename.empty() ? value : filename + "/" + value));
    }
    SDiagMessage::TExtraArgs& GetArgs(void) { return m_Args; }
private:
    SDiagMessage::TExtraArgs m_Args;
};

// The status line of the error page comes from the exception: only a
// code and a reason that cannot break the header line are used.
std::string s_ErrorStatusText(const CCgiException& ex)
{
    const int code = ex.GetCgiStatusCode();
    std::string reason = ex.GetCgiStatusText();
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
    // count as control characters.
    for (unsigned char c : reason) {
        if (c < 0x20 || c == 0x7f) {
            reason = CCgiException::GetStdStatusMessage(ex.GetCgiStatusCode());
            // The loop must end here, since assigning to the string invalidates the iterators it
            // runs on.
            break;
        }
    }
    return NStr::IntToString(code) + " " + reason;
}

} // namespace


CCgiApplication::CCgiApplication(void)
{
    SuppressSystemMessageBox();
    SetDiagPostFlag(ePostFlag_Iteration);
    SetDiagTraceFlag(ePostFlag_Iteration);
    SetStdioFlags(12);
    DisableArgDescriptions(1);
    RegisterDiagFactory("stderr", new CStderrDiagFactory);
    RegisterDiagFactory("asbody", new CAsBodyDiagFactory(this));
    // Standard C++ ties cerr to cout, so a diagnostic would flush a half-written response. Untying
    // keeps the two independent.
    std::cerr.tie(0);
}

CCgiApplication::~CCgiApplication(void)
{
    for (auto& f : m_DiagFactoryByName) {
        delete f.second;
    }
    // Released with free, so whatever fills this pointer has to allocate with malloc or a relative
    // of it.
    if (m_EncodedHostAddress) {
        free(m_EncodedHostAddress);
    }
}

CCgiApplication* CCgiApplication::Instance(void)
{
    return dynamic_cast<CCgiApplication*>(CVornApplication::Instance());
}

// The base Init comes before the resource is loaded and the registry read. DiagPrefixEnv names the
// environment variable whose value Run adds to the diagnostic prefix.
void CCgiApplication::Init(void)
{
    if (TCGI_MergeLogLines::GetDefault()) {
        SetDiagPostFlag(ePostFlag_MergeLines);
    }
    CVornApplication::Init();
    m_AppResource.reset(LoadResource());
    m_PrefixEnvVarName = GetRegistry().GetString("CGI", "DiagPrefixEnv", "");
}

void CCgiApplication::Exit(void)
{
    // Dropped before the base class shuts down, the reverse of the order in Init.
    m_AppResource.reset();
    CVornApplication::Exit();
}

// Outside a request this is the plain command line. During one, the first call lays the request
// entries over a copy of it and later calls return the same object. Callers get a reference into
// m_MergedArgs and must not keep it beyond a rebuild.
const CArgs& CCgiApplication::GetArgs(void) const
{
    const CArgDescriptions* desc = GetArgDescriptions();
    if ( !desc || !m_CurrentContext ) {
        return CVornApplication::GetArgs();
    }
    if (m_MergedArgsBuilt) {
        return *m_MergedArgs;
    }
    if ( !m_MergedArgs ) {
        m_MergedArgs.reset(new CArgs);
    }
    m_MergedArgs->Assign(CVornApplication::GetArgs());

    desc->x_PreCheck();
    const TCgiEntries& entries = m_CurrentContext->GetRequest().GetEntries();
    for (const std::string& name : desc->GetKeysAndFlags()) {
        // One name can occur several times in a query. The first value creates the argument, and
        // the others are added only if the description allows multiple values.
        auto range = entries.equal_range(name);
        if (range.first == range.second) {
            continue;
        }
        CArgValue* created = 0;
        const std::string dash_name = "-" + name;
        desc->x_CreateArg(dash_name, name, true, range.first->second.GetValue(), 0,
                          *m_MergedArgs, true, &created);
        if (created && desc->x_IsMultiArg(name)) {
            for (auto it = std::next(range.first); it != range.second; ++it) {
                desc->x_CreateArg(dash_name, name, true, it->second.GetValue(), 0,
                                  *m_MergedArgs);
            }
        }
    }
    desc->x_PostCheck(*m_MergedArgs, 0, CArgDescriptions::ePostCheck_CgiEntries);
    // Set last: if a check above throws, the next call starts over from the command line and never
    // returns a half-built set.
    m_MergedArgsBuilt = true;
    return *m_MergedArgs;
}

// Default for applications without a resource; x_GetResource then throws if asked for one.
CVornResource* CCgiApplication::LoadResource(void)
{
    return 0;
}

CVornResource& CCgiApplication::x_GetResource(void) const
{
    if ( !m_AppResource ) {
        ERR_POST_XX(502, 3, Error << "CCgiApplication::GetResource: no resource set");
        throw std::runtime_error("no resource set");
    }
    return *m_AppResource;
}

// Null means no result cache, and Run then skips both the lookup and the copying of output.
ICache* CCgiApplication::GetCacheStorage(void) const
{
    return 0;
}

// Consulted only when a cache exists. False keeps Run from looking up this request or saving under
// its key.
bool CCgiApplication::IsCachingNeeded(const CCgiRequest&) const
{
    return true;
}

// Meant to be called while the request is processed, because Run reads both values afterwards. If
// the result is ready, it is stored in the cache; if not, the request itself may be saved under
// this id.
void CCgiApplication::SetRequestId(const std::string& request_id, bool result_ready)
{
    m_SavedRequestId = request_id;
    m_SavedResultReady = result_ready;
}

// The application takes ownership; a service set earlier is deleted.
void CCgiApplication::SetDuvService(CCookieAffinity* service)
{
    m_AffinityService.reset(service);
}

void CCgiApplication::SetupArgDescriptions(CArgDescriptions* arg_desc)
{
    arg_desc->SetArgsType(CArgDescriptions::eCgiArgs);
    CVornApplication::SetupArgDescriptions(arg_desc);
}

void CCgiApplication::AppStart(void)
{
    if ( !CDiagContext::IsSetOldPostFormat() ) {
        GetDiagContext().PrintStart(std::string());
    }
}

void CCgiApplication::AppStop(int exit_code)
{
    GetDiagContext().SetProperty(CDiagContext::kProperty_ExitCode,
                                 NStr::IntToString(exit_code));
}

CCgiServerContext* CCgiApplication::LoadServerContext(CCgiContext&)
{
    return 0;
}

ICgiSessionStorage* CCgiApplication::GetSessionStorage(CCgiSessionParameters&) const
{
    return 0;
}

void CCgiApplication::OnEvent(EEvent, int)
{
}

// False tells Run that no FastCGI loop took place and that it should handle a single ordinary
// request.
bool CCgiApplication::x_RunFastCGI(int*, unsigned int)
{
    return false;
}

// For callers that cannot work without a request. The message is logged as well as thrown, so it
// is recorded even if the exception is swallowed.
CCgiContext& CCgiApplication::x_GetContext(void) const
{
    if ( !m_CurrentContext ) {
        ERR_POST_XX(502, 2, Error << "CCgiApplication::GetContext: no context set");
        throw std::runtime_error("no context set");
    }
    return *m_CurrentContext;
}

// True once the headers of a HEAD request are out. The client expects no body, so Run treats an
// exception after that point as success.
bool CCgiApplication::x_DoneHeadRequest(void) const
{
    return m_CurrentContext
        && m_CurrentContext->GetRequest().GetRequestMethod() == CCgiRequest::eMethod_HEAD
        && m_CurrentContext->GetResponse().IsHeaderWritten();
}

// With a context the response carries the status; before one exists, only the log's request
// context can take it.
void CCgiApplication::SetHTTPStatus(unsigned int code, const std::string& reason)
{
    if (m_CurrentContext) {
        m_CurrentContext->GetResponse().SetStatus(code, reason);
    } else {
        GetDiagContext().GetRequestContext().SetRequestStatus(int(code));
    }
}

CCgiContext* CCgiApplication::CreateContext(CVornArguments* args, CVornEnvironment* env,
                                            std::istream* input, std::ostream* output,
                                            int input_fd, int output_fd)
{
    return CreateContextWithFlags(args, env, input, output, input_fd, output_fd,
                                  m_DefaultRequestFlags);
}

CCgiContext* CCgiApplication::CreateContextWithFlags(CVornArguments* args, CVornEnvironment* env,
                                                     std::istream* input, std::ostream* output,
                                                     int input_fd, int output_fd, int flags)
{
    // Clears the failure mark of the previous request, which would otherwise suppress this one's
    // error page.
    m_OutputFailed = false;
    int errbuf_size = GetRegistry().GetInt("CGI", "RequestErrBufSize", 256, 0,
                                           CVornRegistry::eErrReturn);
    if (errbuf_size < 0) {
        errbuf_size = 256;
    }
    const bool count = TCGI_Count_Transfered::GetDefault();
    // The output is wrapped to count bytes, to send chunks if the client supports them, or to drop
    // the body of a HEAD request. The environment is consulted only if the caller passed one.
    const bool need_wrapper = count
        || (env && CCgiResponse::x_ClientSupportsChunkedTransfer(*env))
        || (env && NStr::EqualNocase(env->Get("REQUEST_METHOD"), "HEAD"));
    // Without an input from the caller, standard input is read through the counting stream, and
    // descriptor 0 is passed along to match it.
    if (count && !input) {
        if ( !m_CountingInput ) {
            m_CountingInput.reset(new CCountingIStream(std::cin));
        }
        input = m_CountingInput.get();
        input_fd = 0;
    }
    if (need_wrapper) {
        if (output) {
            // A caller's stream gets a new wrapper each time, while the one around std::cout below
            // is reused if a wrapper already exists.
            m_WrappedOutput.reset(new CCgiStreamWrapper(*output));
            output = m_WrappedOutput.get();
        } else {
            if ( !m_WrappedOutput ) {
                m_WrappedOutput.reset(new CCgiStreamWrapper(std::cout));
            }
            output = m_WrappedOutput.get();
            output_fd = 1;
            if (m_CountingInput) {
                // Reading the request body now flushes pending output first, as cin does for cout.
                m_CountingInput->tie(output);
            }
        }
    }
    // The caller owns the returned context, while the wrapped streams stay with the application
    // and have to outlive it.
    return new CCgiContext(*this, args, env, input, output, input_fd, output_fd,
                           size_t(errbuf_size), flags);
}

// Keeps the request's log records, status and byte counts up to date, then passes the event to the
// overridable OnEvent. Run relies on the order RequestBegin, one outcome event, RequestDone.
void CCgiApplication::x_OnEvent(EEvent event, int status)
{
    CRequestContext& rctx = GetDiagContext().GetRequestContext();
    switch (event) {
    case eEvent_RequestBegin: {
        if ( !CDiagContext::IsSetOldPostFormat() && m_CurrentContext ) {
            CExtraEntryCollector collector;
            m_CurrentContext->GetRequest().GetCGIEntries(collector);
            GetDiagContext().PrintRequestStart()
                .AllowBadSymbolsInArgNames()
                .Print(collector.GetArgs());
            // Remembered so that a stop record is printed only for a request whose start was
            // logged, for instance not when creating the context failed.
            m_StartRecordWritten = true;
        }
        // Success is assumed from the start and replaced by whatever happens later.
        SetHTTPStatus(200);
        m_ErrorStatusSettled = false;
        if ( !rctx.IsSetHitID() ) {
            rctx.SetHitID();
        }
        if (m_CurrentContext) {
            // The cookie's value is read as URL arguments, and its fields go into the log as extra
            // entries.
            if (const CCgiCookie* st = m_CurrentContext->GetRequest().GetCookies().Find("vorn_st")) {
                CUrlArgs url_args(st->GetValue());
                CDiagContext_Extra extra = GetDiagContext().Extra();
                for (const auto& arg : url_args.GetArgs()) {
                    extra.Print(arg.name, arg.value);
                }
            }
        }
        break;
    }
    case eEvent_Succeeded:
    case eEvent_Failed:
    case eEvent_ExceptionHandled:
        if (m_CountingInput) {
            try {
                // tellg returns -1 on a stream that is not good, and reading a body to its end
                // leaves it in that state. Clearing it makes the count available.
                if ( !m_CountingInput->good() ) {
                    m_CountingInput->clear();
                }
                rctx.SetBytesRd(Int8(m_CountingInput->tellg()));
            } catch (std::exception&) {
            }
        }
        if (m_WrappedOutput) {
            try {
                if ( !m_WrappedOutput->good() ) {
                    // Clearing the stream erases the evidence of a lost connection, so it is noted
                    // first. OnException, RequestDone and Run look at this flag later.
                    m_OutputFailed = true;
                    m_WrappedOutput->clear();
                }
                rctx.SetBytesWr(Int8(m_WrappedOutput->tellp()));
            } catch (std::exception&) {
            }
        }
        break;
    case eEvent_RequestDone: {
        std::ostream* os = m_CurrentContext ? m_CurrentContext->GetResponse().GetOutput() : 0;
        // Output that failed without an error status of its own is logged as 499, or as 299 if
        // interruptions are acceptable. They are if configured so, or if the client can fetch the
        // rest by byte ranges and this response was not itself a range.
        if ( !m_ErrorStatusSettled && ((os && !os->good()) || m_OutputFailed) ) {
            const CCgiResponse& resp = m_CurrentContext->GetResponse();
            const bool okay = TClientConnIntOk::GetDefault()
                || (resp.AcceptRangesBytes() && !resp.HaveContentRange());
            rctx.SetRequestStatus(okay ? 299 : 499);
        }
        if ( !CDiagContext::IsSetOldPostFormat() ) {
            if (m_StartRecordWritten) {
                GetDiagContext().PrintRequestStop();
                m_StartRecordWritten = false;
            }
            // Forgets the status, hit id and counts, so that nothing leaks into the next request's
            // records.
            rctx.Reset();
        }
        break;
    }
    default:
        break;
    }
    OnEvent(event, status);
}

// Turns an exception into a status and a plain-text error page. Returns 0 when the page could be
// handed to the stream and -1 when the output is already broken or breaks on the way.
int CCgiApplication::OnException(std::exception& e, std::ostream& os)
{
    std::string status_str = "500 Server Error";
    std::string message;
    const CRequestContext& rctx = GetDiagContext().GetRequestContext();
    // Read before the 500 below overwrites it. A status above 399 set by the application means the
    // outcome is settled, and RequestDone must not replace it with 499.
    m_ErrorStatusSettled = rctx.IsSetRequestStatus() && rctx.GetRequestStatus() > 399;
    SetHTTPStatus(500);

    if (CException* ce = dynamic_cast<CException*>(&e)) {
        message = ce->GetMsg();
        if (CCgiException* cgi = dynamic_cast<CCgiException*>(&e)) {
            // A status in the exception wins, so 404 with "Not Found" is sent as "404 Not Found".
            // Request and URL parsing errors without one become 400, and everything else stays
            // 500.
            if (cgi->GetCgiStatusCode() != CCgiException::eNoStatus) {
                SetHTTPStatus(unsigned(cgi->GetCgiStatusCode()));
                status_str = s_ErrorStatusText(*cgi);
            } else if (dynamic_cast<CCgiRequestException*>(&e)
                       || dynamic_cast<CUrlException*>(&e)) {
                SetHTTPStatus(400);
                status_str = "400 Malformed HTTP Request";
            }
        }
    } else {
        message = e.what();
    }

    if ( !os.good() || m_OutputFailed ) {
        return -1;
    }
    try {
        os << "Status: " << status_str << "\r\n";
        os << "Content-Type: text/plain" "\r\n\r\n";
        os << "ERROR:  " << status_str << " " "\r\n\r\n";
        // Encoded because the message can repeat parts of the request, which a browser might
        // otherwise interpret as markup.
        os << NStr::HtmlEncode(message);
        // Wrong arguments also get the usage text, provided that the application describes its
        // arguments.
        if (dynamic_cast<CArgException*>(&e) && GetArgDescriptions()) {
            std::string usage;
            GetArgDescriptions()->PrintUsage(usage);
            os << usage << "\r\n\r\n";
        }
        os.flush();
        if ( !os.good() ) {
            ERR_POST_XX(502, 4, Error << "CCgiApplication::OnException() failed to send "
                        "error page back to the client");
            return -1;
        }
    } catch (std::exception& ex) {
        CExceptionReporter::ReportDefaultEx(502, 14, DIAG_COMPILE_INFO,
                                            "(CGI) CCgiApplication::Run", ex);
    }
    return 0;
}

// Handles one request: context, cache lookup, processing, response, log records. The inner try
// turns exceptions that carry a success or redirect status into normal ends; the outer one
// produces the error page. RequestDone and the final Leave follow on both paths. The return value
// is 0 on success, but also after an error page that was sent properly.
int CCgiApplication::Run(void)
{
    int result = 0;
    if (x_RunFastCGI(&result, 10)) {
        return result;
    }

    CDiagRestorer diag_restorer;
    if ( !TParamAllowSigpipe::GetDefault() ) {
        std::signal(SIGPIPE, SIG_IGN);
        struct sigaction sigterm, sigterm_old;
        std::memset(&sigterm, 0, sizeof(sigterm));
        sigterm.sa_handler = SigTermHandler;
        // The handler applies once: SA_RESETHAND restores the default action, so a second SIGTERM
        // ends the process.
        sigterm.sa_flags = SA_RESETHAND;
        if (sigaction(SIGTERM, &sigterm, &sigterm_old) == 0
            && sigterm_old.sa_handler != SIG_DFL) {
            // Something had already installed its own handling of SIGTERM, so that is put back.
            sigaction(SIGTERM, &sigterm_old, 0);
        }
    }
    PushDiagPostPrefix(NStr::IntToString(int(getpid())).c_str());
    const char* prefix = m_PrefixEnvVarName.empty() ? 0 : std::getenv(m_PrefixEnvVarName.c_str());
    // Pushed even when empty, so the number of prefixes is the same in all cases.
    PushDiagPostPrefix(prefix ? prefix : "");

    const CTime start_time(CTime::eInitCurrent);
    std::unique_ptr<CCgiStatistics> stat;
    if (GetRegistry().GetBool("CGI", "StatLog", false, 0, CVornRegistry::eErrReturn)) {
        stat.reset(CreateStat());
    }
    // The output wrapper keeps writing into the copy after Run: it lives
    // with the application and starts empty for each request.
    if (m_ResultCopy) {
        m_ResultCopy->str(std::string());
        m_ResultCopy->clear();
    } else {
        m_ResultCopy.reset(new std::stringstream);
    }
    std::stringstream* result_copy = m_ResultCopy.get();
    // Declared outside the try blocks so that it is still alive for the error path, where the
    // response may go on using it as output.
    std::unique_ptr<std::ostream> tee;
    bool stat_written = false;

    try {
        try {
            GetDiagContext().SetAppState(eAppState_RequestBegin);
            // The old context is destroyed before the new one is made. A single reset with the new
            // pointer would have both alive during CreateContext.
            m_CurrentContext.reset();
            m_CurrentContext.reset(CreateContext());
            CCgiContext& context = *m_CurrentContext;
            ConfigureDiagnostics(context);
            x_AddLBCookie();

            x_OnEvent(eEvent_RequestBegin, 0);
            VerifyCgiContext(context);
            ProcessHttpReferer();
            LogRequest();
            context.CheckStatus();

            try {
                m_ResultCache.reset(GetCacheStorage());
            } catch (std::exception& ex) {
                // A cache that cannot be opened is no reason to fail the request; it continues as
                // if there were none.
                m_ResultCache.reset();
                ERR_POST_XX(502, 1, Error << "Couldn't create cache : " << ex.what());
            }
            const bool caching_needed = IsCachingNeeded(context.GetRequest());
            CCgiResponse& response = context.GetResponse();
            bool from_cache = false;
            // A hit writes the stored response directly, and the whole processing block below is
            // skipped.
            if (m_ResultCache && caching_needed && response.GetOutput()
                && GetResultFromCache(context.GetRequest(), response.out())) {
                from_cache = true;
                result = 0;
            }
            if ( !from_cache ) {
                if (m_ResultCache) {
                    std::ostream* os = response.GetOutput();
                    if (CCgiStreamWrapper* wrapper = dynamic_cast<CCgiStreamWrapper*>(os)) {
                        // The wrapper copies at its lowest level, so the copy has what is really
                        // sent. An output of another kind is replaced by a tee that feeds both
                        // streams.
                        wrapper->SetCacheStream(*result_copy);
                    } else if (os) {
                        std::list<std::ostream*> streams;
                        streams.push_back(os);
                        streams.push_back(result_copy);
                        tee.reset(new CWStream(new CMultiWriter(streams), 1, 0,
                                               CRWStreambuf::fOwnsWriter));
                        response.SetOutput(tee.get(), -1);
                    }
                }

                GetDiagContext().SetAppState(eAppState_RequestRunning);
                // Help, version and CORS requests are answered here, and the application's
                // ProcessRequest is not called for them.
                if (x_ProcessHelpRequest() || x_ProcessVersionRequest()
                    || CCgiContext::ProcessCORSRequest(context.GetRequest(), response)) {
                    result = 0;
                } else {
                    result = ProcessRequest(context);
                }
                GetDiagContext().SetAppState(eAppState_RequestEnd);
                response.Finalize();
                if (result != 0) {
                    SetHTTPStatus(500);
                    // The application's own failure is the final status; a connection that breaks
                    // as well must not turn it into 499.
                    m_ErrorStatusSettled = true;
                    response.AbortChunkedTransfer();
                } else {
                    response.FinishChunkedTransfer();
                    if (m_ResultCache) {
                        // Pushes the remaining bytes into the copy, which would otherwise be
                        // stored incomplete.
                        response.Flush();
                        if (m_SavedResultReady) {
                            if (caching_needed) {
                                SaveResultToCache(context.GetRequest(), *result_copy);
                            } else {
                                // This request only fetched a result that an earlier one asked
                                // for, so the result is stored under the earlier request, if that
                                // can still be found.
                                std::unique_ptr<CCgiRequest> saved(
                                    GetSavedRequest(m_SavedRequestId));
                                if (saved) {
                                    SaveResultToCache(*saved, *result_copy);
                                }
                            }
                        } else if (caching_needed) {
                            // The result is still to come. The request is saved under its id, so
                            // that a later one can store the result for it.
                            SaveRequest(m_SavedRequestId, context.GetRequest());
                        }
                    }
                }
            }
        } catch (CCgiException& e) {
            if (x_DoneHeadRequest()) {
                GetDiagContext().SetAppState(eAppState_RequestEnd);
                // The headers have gone out and no body is due, so the exception changes nothing
                // for the client.
                result = 0;
            } else if (e.GetCgiStatusCode() >= 200 && e.GetCgiStatusCode() < 400) {
                // Exceptions can also carry ordinary outcomes: a 304, for example, ends the body
                // properly and counts as success. Codes from 400 up, or none, go to the outer
                // handler.
                m_CurrentContext->GetResponse().FinishChunkedTransfer();
                GetDiagContext().SetAppState(eAppState_RequestEnd);
                SetHTTPStatus(unsigned(e.GetCgiStatusCode()), e.GetCgiStatusText());
                result = 0;
            } else {
                throw;
            }
        }
        if (m_CurrentContext) {
            m_CurrentContext->GetResponse().Flush();
        }
        x_OnEvent(result == 0 ? eEvent_Succeeded : eEvent_Failed, result);
        x_OnEvent(eEvent_Leave, result);
    } catch (std::exception& e) {
        if (m_CurrentContext) {
            // Done before the error page is attempted, so that the client does not take the
            // partial body for a complete one.
            m_CurrentContext->GetResponse().AbortChunkedTransfer();
        }
        GetDiagContext().SetAppState(eAppState_RequestEnd);
        if (x_DoneHeadRequest()) {
            result = 0;
            x_OnEvent(eEvent_Succeeded, 0);
        } else {
            result = OnException(e, std::cout);
            x_OnEvent(eEvent_ExceptionHandled, result);
            if (stat) {
                // Written here because the exception is available only inside this handler;
                // stat_written prevents a second line below.
                stat->Reset(start_time, result, &e);
                stat->Submit(stat->Compose());
                stat_written = true;
            }
        }
        std::ostream* os = m_CurrentContext ? m_CurrentContext->GetResponse().GetOutput() : 0;
        // Separates a client that went away from a real error. The first is logged with a
        // configurable severity, or not at all if interruptions are accepted.
        const bool broken = (m_CurrentContext && dynamic_cast<std::ios_base::failure*>(&e)
                             && os && !os->good())
            || m_OutputFailed;
        if (broken) {
            if ( !TClientConnIntOk::GetDefault() ) {
                CVornDiag(DIAG_COMPILE_INFO, TClientConnIntSeverity::GetDefault()).GetRef()
                    << ErrCode(502, 13) << "Connection interrupted" << Endm;
            }
        } else {
            CExceptionReporter::ReportDefaultEx(502, 13, DIAG_COMPILE_INFO,
                                                "(CGI) CCgiApplication::Run", e);
        }
    }
    if (stat && !stat_written) {
        stat->Reset(start_time, result);
        stat->Submit(stat->Compose());
    }

    // Comes after the statistics, because it may reset the request context used for logging.
    x_OnEvent(eEvent_RequestDone, 120);
    x_OnEvent(eEvent_Leave, result);
    if (m_CurrentContext) {
        // The context outlives this function but the local tee does not, so the response must let
        // go of it before the return.
        m_CurrentContext->GetResponse().SetOutput(0, -1);
    }
    return result;
}

} // namespace vorn
