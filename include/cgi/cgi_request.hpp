#ifndef CGI___CGI_REQUEST__HPP
#define CGI___CGI_REQUEST__HPP

/// @file cgi_request.hpp
/// One HTTP request as a gateway program receives it: properties from the
/// environment, entries from the query string and the body, cookies.

#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_entry.hpp>

#include <corelib/vorn_url.hpp>
#include <corelib/vornstre.hpp>

#include <list>
#include <memory>
#include <string>

namespace vorn {

class CVornArguments;
class CVornEnvironment;
class CCgiSession;
class CCgiEntryReaderContext;

typedef std::list<std::string> TCgiIndexes;

/// Standard request variables.
enum ECgiProp {
    eCgiProp_ServerSoftware = 0,
    eCgiProp_ServerName,
    eCgiProp_GatewayInterface,
    eCgiProp_ServerProtocol,
    eCgiProp_ServerPort,
    eCgiProp_RemoteHost,
    eCgiProp_RemoteAddr,
    eCgiProp_ContentType,
    eCgiProp_ContentLength,
    eCgiProp_RequestMethod,
    eCgiProp_PathInfo,
    eCgiProp_PathTranslated,
    eCgiProp_ScriptName,
    eCgiProp_QueryString,
    eCgiProp_AuthType,
    eCgiProp_RemoteUser,
    eCgiProp_RemoteIdent,
    eCgiProp_HttpAccept,
    eCgiProp_HttpCookie,
    eCgiProp_HttpIfModifiedSince,
    eCgiProp_HttpReferer,
    eCgiProp_HttpUserAgent,
    eCgiProp_NProperties
};

/// Receives the entries that go to the request log.
class CEntryCollector_Base
{
public:
    virtual ~CEntryCollector_Base(void) {}
    virtual void AddEntry(const std::string& name, const std::string& value,
                          const std::string& filename, bool is_index) = 0;
};

/// The logged entries as one URL-encoded text.
class CStringEntryCollector : public CEntryCollector_Base
{
public:
    void AddEntry(const std::string& name, const std::string& value,
                  const std::string& filename, bool is_index) override;
    const std::string& GetArgs(void) const { return m_Args; }
private:
    std::string m_Args;
};

/// The tracking variables of an environment as NAME=value texts.
class CTrackingEnvHolder
{
public:
    explicit CTrackingEnvHolder(const CVornEnvironment* env);
    ~CTrackingEnvHolder(void);
    /// Ended by a null pointer; null without an environment.
    const char* const* GetTrackingEnv(void) const { return m_TrackingEnv; }
private:
    CTrackingEnvHolder(const CTrackingEnvHolder&) = delete;
    CTrackingEnvHolder& operator=(const CTrackingEnvHolder&) = delete;
    void x_Destroy(void);

    char** m_TrackingEnv;
};

class CCgiRequest
{
public:
    enum EFlags {
        fKeepIndexesApart      = 0x1,
        fSkipQueryString       = 0x2,
        fTakeEnvironment       = 0x4,
        fLeaveContentUnparsed  = 0x8,
        fNocaseEntryNames      = 0x10,
        fCookiesUnencoded      = 0x20,
        fCookiesPercentOnly    = 0x40,
        fKeepRequestContent    = 0x80,
        fNoPageHitId           = 0x100,
        fNoContextProperties   = 0x200,
        fParseContentOnDemand  = 0x400,
        fNoSemicolonSeparator  = 0x800,
        fNoTrackingCookie      = 0x1000
    };
    typedef int TFlags;

    enum ERequestMethod {
        eMethod_GET = 0,
        eMethod_POST,
        eMethod_HEAD,
        eMethod_PUT,
        eMethod_DELETE,
        eMethod_OPTIONS,
        eMethod_TRACE,
        eMethod_CONNECT,
        eMethod_Other
    };

    enum ESessionCreateMode {
        eSession_CreateIfMissing = 0,
        eSession_FailIfMissing   = 1,
        eSession_NoLoad          = 2
    };

    static const size_t kContentLengthUnknown = size_t(-1);

    /// A null environment means the process's; a null stream standard input.
    CCgiRequest(const CVornArguments* args = nullptr,
                const CVornEnvironment* env = nullptr,
                CVornIstream* istr = nullptr, TFlags flags = 0, int ifd = -1,
                size_t errbuf_size = 256);
    CCgiRequest(int argc, const char* const* argv,
                const char* const* envp = nullptr,
                CVornIstream* istr = nullptr, TFlags flags = 0, int ifd = -1,
                size_t errbuf_size = 256);
    /// Rebuilds a request saved by Serialize.
    CCgiRequest(CVornIstream& is, TFlags flags = 0, size_t errbuf_size = 256);
    ~CCgiRequest(void);

    static const std::string GetPropertyName(ECgiProp prop);
    const std::string& GetProperty(ECgiProp prop) const;
    const std::string& GetRandomProperty(const std::string& key,
                                         bool http = true) const;
    const std::string& x_GetPropertyByName(const std::string& name) const;

    const std::string& GetRequestMethodName(void) const;
    ERequestMethod GetRequestMethod(void) const;
    size_t GetContentLength(void) const;
    const std::string& GetContent(void) const;

    const TCgiEntries& GetEntries(void) const { return m_Entries; }
    TCgiEntries& GetEntries(void) { return m_Entries; }
    const TCgiIndexes& GetIndexes(void) const { return m_Indexes; }
    TCgiIndexes& GetIndexes(void) { return m_Indexes; }
    const CCgiCookies& GetCookies(void) const { return m_Cookies; }
    CCgiCookies& GetCookies(void) { return m_Cookies; }

    /// The first entry of the name, or an empty entry.
    const CCgiEntry& GetEntry(const std::string& name,
                              bool* is_found = nullptr) const;
    /// An entry of the name, reading body entries as needed; null if none.
    const CCgiEntry* GetPossiblyUnparsedEntry(const std::string& name);
    /// The next entry read from the body, or the end of the entries.
    TCgiEntries::const_iterator GetNextEntry(void);
    void ParseRemainingContent(void);

    void GetCGIEntries(CEntryCollector_Base& collector) const;
    std::string GetCGIEntriesStr(void) const;

    /// 0 when parsed, else the position of the refusal.
    static size_t ParseEntries(const std::string& str, TCgiEntries& entries);
    static size_t ParseIndexes(const std::string& str, TCgiIndexes& indexes);

    CVornIstream* GetInputStream(void) const { return m_Input; }
    int GetInputFD(void) const { return m_InputFD; }
    void SetInputStream(CVornIstream* is, bool own = false, int fd = -1);

    const char* const* GetClientTrackingEnv(void) const;

    CCgiSession& GetSession(ESessionCreateMode mode = eSession_CreateIfMissing) const;
    void x_SetSession(CCgiSession& session) { m_Session = &session; }

    /// The request in a form the stream constructor reads back.
    void Serialize(CVornOstream& os) const;
    void Deserialize(CVornIstream& is, TFlags flags = 0);
    /// False for a POST request; else the cache key of the query and the
    /// text it was made from.
    bool CalcChecksum(std::string& checksum, std::string& content) const;
    const CVornEnvironment& GetEnvironment(void) const { return *m_Env; }

private:
    /// The fields empty, entry names compared by the flags' rule.
    CCgiRequest(TFlags flags, size_t errbuf_size);

    void x_Init(const CVornArguments* args, const CVornEnvironment* env,
                CVornIstream* istr, TFlags flags, int ifd);
    void x_SetClientIpProperty(TFlags flags) const;
    void x_InitRequestContext(TFlags flags);
    void x_ProcessQueryString(TFlags flags, const CVornArguments* args);
    void x_ProcessInputStream(TFlags flags, CVornIstream* istr, int ifd,
                              bool length_known = true);
    void x_SetImageEntry(void);

    CCgiRequest(const CCgiRequest&) = delete;
    CCgiRequest& operator=(const CCgiRequest&) = delete;

    const CVornEnvironment*                 m_Env;
    std::unique_ptr<CVornEnvironment>       m_OwnEnv;
    std::unique_ptr<std::string>            m_Content;
    TCgiEntries                             m_Entries;
    TCgiIndexes                             m_Indexes;
    CCgiCookies                             m_Cookies;
    CVornIstream*                           m_Input;
    int                                     m_InputFD;
    bool                                    m_OwnInput;
    size_t                                  m_ErrBufSize;
    bool                                    m_QueryStringParsed;
    mutable std::unique_ptr<CTrackingEnvHolder> m_TrackingEnvHolder;
    CCgiSession*                            m_Session;
    std::unique_ptr<CCgiEntryReaderContext> m_EntryReaderContext;
};

/// Arguments of a query string into entries, or ISINDEX words into a list.
class CCgiEntries_Parser : public CUrlArgs_Parser
{
public:
    CCgiEntries_Parser(TCgiEntries* entries, TCgiIndexes* indexes,
                       bool indexes_as_entries);
protected:
    void AddArgument(unsigned int position, const std::string& name,
                     const std::string& value, EArgType arg_type) override;
private:
    TCgiEntries* m_Entries;
    TCgiIndexes* m_Indexes;
    bool         m_IndexesAsEntries;
};

/// One length-prefixed text of the saved-request format.
class COStreamHelper
{
public:
    explicit COStreamHelper(CVornOstream& os) : m_Out(os) {}
    ~COStreamHelper(void);

    template <class T>
    COStreamHelper& operator<<(const T& value)
    {
        x_Get() << value;
        return *this;
    }
    /// Writes "length+1 text"; without text, "1 " only when asked.
    void flush(bool write_empty_data = false);

private:
    CVornOstrstream& x_Get(void);

    CVornOstream&                    m_Out;
    std::unique_ptr<CVornOstrstream> m_Str;
};

} // namespace vorn

#endif // CGI___CGI_REQUEST__HPP
