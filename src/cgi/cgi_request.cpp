#include <cgi/cgi_request.hpp>
#include <cgi/cgi_exception.hpp>

#include "cgi_entry_reader.hpp"
#include "cgi_params.hpp"

#include <corelib/request_ctx.hpp>
#include <corelib/stream_utils.hpp>
#include <corelib/vornenv.hpp>

#include <cstring>
#include <map>
#include <sstream>

namespace vorn {

VORN_PARAM_DEF_EX(std::string, CGI, LOG_LIMIT_ARGS, "*:1000000",
                  fParam_NoThread, CGI_LOG_LIMIT_ARGS);

VORN_PARAM_DEF_EX(std::string, CGI, LOG_EXCLUDE_ARGS, "",
                  fParam_NoThread, CGI_LOG_EXCLUDE_ARGS);

namespace {

const char* const kPropNames[eCgiProp_NProperties] = {
    "SERVER_SOFTWARE", "SERVER_NAME", "GATEWAY_INTERFACE", "SERVER_PROTOCOL",
    "SERVER_PORT", "REMOTE_HOST", "REMOTE_ADDR", "CONTENT_TYPE",
    "CONTENT_LENGTH", "REQUEST_METHOD", "PATH_INFO", "PATH_TRANSLATED",
    "SCRIPT_NAME", "QUERY_STRING", "AUTH_TYPE", "REMOTE_USER", "REMOTE_IDENT",
    "HTTP_ACCEPT", "HTTP_COOKIE", "HTTP_IF_MODIFIED_SINCE", "HTTP_REFERER",
    "HTTP_USER_AGENT"
};

const char* const kTrackingVars[] = {
    "HTTP_DUV_PROXIED_HOST", "HTTP_X_FORWARDED_FOR", "PROXIED_IP",
    "HTTP_X_FWD_IP_ADDR", "HTTP_CLIENT_HOST", "REMOTE_HOST", "REMOTE_ADDR",
    "NI_CLIENT_IPADDR"
};
const size_t kTrackingVarCount = sizeof(kTrackingVars) / sizeof(kTrackingVars[0]);

bool s_IsNoBodyMethod(const std::string& method)
{
    return !NStr::EqualNocase(method, "POST")  &&  !NStr::EqualNocase(method, "PUT");
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// CTrackingEnvHolder

CTrackingEnvHolder::CTrackingEnvHolder(const CVornEnvironment* env)
    : m_TrackingEnv(nullptr)
{
    if ( !env ) {
        return;
    }
    try {
        m_TrackingEnv = new char*[kTrackingVarCount + 1]();
        size_t n = 0;
        for (const char* name : kTrackingVars) {
            const std::string& value = env->Get(name);
            if (value.empty()) {
                continue;
            }
            const std::string text = std::string(name) + "=" + value;
            char* copy = new char[text.size() + 1];
            std::memcpy(copy, text.c_str(), text.size() + 1);
            m_TrackingEnv[n++] = copy;
        }
    } catch (...) {
        x_Destroy();
        throw;
    }
}

CTrackingEnvHolder::~CTrackingEnvHolder(void)
{
    x_Destroy();
}

void CTrackingEnvHolder::x_Destroy(void)
{
    if ( !m_TrackingEnv ) {
        return;
    }
    for (char** p = m_TrackingEnv;  *p;  ++p) {
        delete[] *p;
    }
    delete[] m_TrackingEnv;
    m_TrackingEnv = nullptr;
}


/////////////////////////////////////////////////////////////////////////////
// CCgiEntries_Parser, collectors

CCgiEntries_Parser::CCgiEntries_Parser(TCgiEntries* entries, TCgiIndexes* indexes,
                                       bool indexes_as_entries)
    : m_Entries(entries), m_Indexes(indexes),
      m_IndexesAsEntries(indexes_as_entries  ||  !indexes)
{
}

void CCgiEntries_Parser::AddArgument(unsigned int position, const std::string& name,
                                     const std::string& value, EArgType arg_type)
{
    if ( !m_Entries  ||  (arg_type == eArg_IndexWord  &&  !m_IndexesAsEntries) ) {
        if (m_Indexes) {
            m_Indexes->push_back(name);
        }
        return;
    }
    m_Entries->insert(std::make_pair(name, CCgiEntry(value, std::string(), position)));
}

void CStringEntryCollector::AddEntry(const std::string& name,
                                     const std::string& value,
                                     const std::string& /*filename*/,
                                     bool is_index)
{
    if (is_index) {
        if ( !m_Args.empty() ) {
            m_Args += '+';
        }
        m_Args += NStr::URLEncode(name, NStr::eUrlEnc_AllPercent);
        return;
    }
    if ( !m_Args.empty() ) {
        m_Args += '&';
    }
    m_Args += NStr::URLEncode(name, NStr::eUrlEnc_ArgNamePart) + "="
        + NStr::URLEncode(value, NStr::eUrlEnc_ArgValuePart);
}


/////////////////////////////////////////////////////////////////////////////
// CCgiRequest

CCgiRequest::CCgiRequest(TFlags flags, size_t errbuf_size)
    : m_Env(nullptr),
      m_Entries(PNocase_Conditional_Generic<std::string>(
                    (flags & fNocaseEntryNames) ? NStr::eCaseIgnore
                                                : NStr::eCaseExact)),
      m_Input(nullptr), m_InputFD(-1), m_OwnInput(false),
      m_ErrBufSize(errbuf_size), m_QueryStringParsed(false), m_Session(nullptr)
{
}

CCgiRequest::CCgiRequest(const CVornArguments* args, const CVornEnvironment* env,
                         CVornIstream* istr, TFlags flags, int ifd,
                         size_t errbuf_size)
    : CCgiRequest(flags, errbuf_size)
{
    x_Init(args, env, istr, flags, ifd);
}

CCgiRequest::CCgiRequest(int argc, const char* const* argv,
                         const char* const* envp, CVornIstream* istr,
                         TFlags flags, int ifd, size_t errbuf_size)
    : CCgiRequest(flags, errbuf_size)
{
    const CVornArguments args(argc, argv, std::string());
    x_Init(&args, new CVornEnvironment(envp), istr, flags | fTakeEnvironment, ifd);
}

CCgiRequest::~CCgiRequest(void)
{
    SetInputStream(nullptr, false, -1);
}

void CCgiRequest::x_Init(const CVornArguments* args, const CVornEnvironment* env,
                         CVornIstream* istr, TFlags flags, int ifd)
{
    if ( !env ) {
        m_OwnEnv.reset(new CVornEnvironment);
        env = m_OwnEnv.get();
    } else if (flags & fTakeEnvironment) {
        m_OwnEnv.reset(const_cast<CVornEnvironment*>(env));
    }
    m_Env = env;
    for (int prop = 0;  prop < eCgiProp_NProperties;  ++prop) {
        GetProperty(ECgiProp(prop));
    }
    x_SetClientIpProperty(flags);

    m_Cookies.SetUrlEncodeFlag((flags & fCookiesUnencoded) ? NStr::eUrlEnc_Verbatim
                               : (flags & fCookiesPercentOnly) ? NStr::eUrlEnc_AllPercent
                               : NStr::eUrlEnc_FormKeepMarks);
    try {
        m_Cookies.Add(GetProperty(eCgiProp_HttpCookie), TCGI_OnBadCookie::GetDefault());
    } catch (const CCgiCookieException& e) {
        VORN_RETHROW(e, CCgiRequestException, eBadCookieHeader,
                     "Error in parsing HTTP request cookies");
    }

    x_ProcessQueryString(flags, args);
    x_ProcessInputStream(flags, istr, ifd);
    x_InitRequestContext(flags);
    x_SetImageEntry();
}

const std::string CCgiRequest::GetPropertyName(ECgiProp prop)
{
    if (prop < 0  ||  prop >= eCgiProp_NProperties) {
        VORN_THROW(CCgiException, eUnknown,
                   "CCgiRequest::GetPropertyName(BadPropIdx)");
    }
    return kPropNames[prop];
}

const std::string& CCgiRequest::GetProperty(ECgiProp prop) const
{
    return x_GetPropertyByName(GetPropertyName(prop));
}

const std::string& CCgiRequest::GetRandomProperty(const std::string& key,
                                                  bool http) const
{
    return x_GetPropertyByName(http ? "HTTP_" + key : key);
}

const std::string& CCgiRequest::x_GetPropertyByName(const std::string& name) const
{
    return m_Env->Get(name);
}

const std::string& CCgiRequest::GetRequestMethodName(void) const
{
    return GetProperty(eCgiProp_RequestMethod);
}

CCgiRequest::ERequestMethod CCgiRequest::GetRequestMethod(void) const
{
    static const char* const kMethods[] = {
        "GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE", "CONNECT"
    };
    const std::string& method = GetRequestMethodName();
    for (int i = 0;  i < eMethod_Other;  ++i) {
        if (NStr::EqualNocase(method, kMethods[i])) {
            return ERequestMethod(i);
        }
    }
    return eMethod_Other;
}

size_t CCgiRequest::GetContentLength(void) const
{
    const std::string& str = GetProperty(eCgiProp_ContentLength);
    if (str.empty()) {
        return kContentLengthUnknown;
    }
    try {
        return NStr::StringToUInt(str);
    } catch (const CStringException& e) {
        VORN_RETHROW(e, CCgiRequestException, eBadData,
                     "Malformed Content-Length value in HTTP request: " + str);
    }
}

const std::string& CCgiRequest::GetContent(void) const
{
    if ( !m_Content ) {
        VORN_THROW(CCgiRequestException, eReceive,
                   "Request content is not available");
    }
    return *m_Content;
}

void CCgiRequest::x_SetClientIpProperty(TFlags flags) const
{
    if (flags & fNoContextProperties) {
        return;
    }
    CRequestContext& rctx = GetDiagContext().GetRequestContext();
    if (rctx.IsSetClientIP()) {
        return;
    }
    std::string client;
    const bool internal = !x_GetPropertyByName("HTTP_DUV_INTERNAL").empty();
    const bool external = !x_GetPropertyByName("HTTP_DUV_EXTERNAL").empty();
    if (internal  ||  !external) {
        client = x_GetPropertyByName("HTTP_CLIENT_HOST");
    } else {
        std::list<std::string> words;
        NStr::Split(x_GetPropertyByName("HTTP_X_FORWARDED_FOR_IPV6"), ", \t",
                    words, NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
        for (const std::string& w : words) {
            if (w.find(':') == std::string::npos  ||  !NStr::IsIPAddress(w)) {
                break;
            }
            client = w;
        }
    }
    for (const char* var : {"HTTP_DUV_PROXIED_HOST", "PROXIED_IP", "REMOTE_ADDR"}) {
        if ( !client.empty() ) {
            break;
        }
        client = x_GetPropertyByName(var);
    }
    if ( !client.empty() ) {
        rctx.SetClientIP(client);
    }
}

void CCgiRequest::x_InitRequestContext(TFlags flags)
{
    CRequestContext& rctx = GetDiagContext().GetRequestContext();
    const std::string& pass = GetRandomProperty("VORN_CONTEXT");
    if ( !pass.empty() ) {
        CRequestContext_PassThrough(rctx).Deserialize(
            pass, CRequestContext_PassThrough::eUrlEncodedFormat);
    }
    if ( !(flags & fNoPageHitId)  &&  !rctx.IsSetHitID() ) {
        std::string phid;
        TCgiEntries::iterator it = m_Entries.find(g_GetVornString(1));
        if (it != m_Entries.end()) {
            phid = it->second.SetValue();
        } else {
            phid = CRequestContext::SelectLastHitID(GetRandomProperty("VORN_PHID"));
        }
        // The hit id goes back out in header lines of the response and of
        // outgoing requests.
        if (phid.empty()  ||  !CRequestContext::IsValidHeaderValue(phid)) {
            rctx.SetHitID();
        } else {
            rctx.SetHitID(phid);
        }
    }
    if ( !rctx.IsSetDtab() ) {
        const std::string& dtab = GetRandomProperty("DTAB_LOCAL");
        if ( !dtab.empty() ) {
            rctx.SetDtab(dtab);
        }
    }
}

void CCgiRequest::x_ProcessQueryString(TFlags flags, const CVornArguments* args)
{
    if ((flags & fSkipQueryString)  ||  m_QueryStringParsed) {
        return;
    }
    m_QueryStringParsed = true;
    const std::string* query = nullptr;
    if ( !GetRequestMethodName().empty() ) {
        query = &GetProperty(eCgiProp_QueryString);
    } else if (args  &&  args->Size() == 2) {
        query = &(*args)[1];
    }
    if ( !query ) {
        return;
    }
    CCgiEntries_Parser parser(&m_Entries, &m_Indexes,
                              (flags & fKeepIndexesApart) == 0);
    if (flags & fNoSemicolonSeparator) {
        parser.SetSemicolonIsNotArgDelimiter(true);
    }
    parser.SetQueryString(*query);
}

void CCgiRequest::x_ProcessInputStream(TFlags flags, CVornIstream* istr, int ifd,
                                       bool length_known)
{
    m_Content.reset();
    if (s_IsNoBodyMethod(GetRequestMethodName())) {
        SetInputStream(nullptr, false, -1);
        return;
    }
    if ( !istr ) {
        istr = &std::cin;
        ifd = 0;
    }
    const std::string& type = GetProperty(eCgiProp_ContentType);
    const bool parse = !(flags & fLeaveContentUnparsed)
        &&  (type.empty()
             ||  type.compare(0, 33, "application/x-www-form-urlencoded") == 0
             ||  type.compare(0, 19, "multipart/form-data") == 0);
    if ( !parse ) {
        if (flags & fKeepRequestContent) {
            m_Content.reset(new std::string);
            std::ostringstream copy;
            if ( !VornStreamCopy(copy, *istr) ) {
                throw CCgiParseException(DIAG_COMPILE_INFO, 0,
                                         CCgiRequestException::eReceive,
                                         "Failed read of HTTP request body",
                                         size_t(istr->gcount()));
            }
            *m_Content = copy.str();
        }
        SetInputStream(istr, false, ifd);
        return;
    }
    std::string temp;
    std::string* log = nullptr;
    if (flags & fKeepRequestContent) {
        m_Content.reset(new std::string);
        log = m_Content.get();
    } else if (type.empty()  &&  !(flags & fParseContentOnDemand)) {
        log = &temp;
    }
    const size_t length = length_known ? GetContentLength()
                                       : kContentLengthUnknown;
    // the input stays set: the reader reads from it
    m_Input = istr;
    m_InputFD = ifd;
    m_OwnInput = false;
    m_EntryReaderContext.reset(
        new CCgiEntryReaderContext(*istr, m_Entries, type, length, log));
    if (flags & fParseContentOnDemand) {
        m_Input = nullptr;
        m_InputFD = -1;
        return;
    }
    ParseRemainingContent();
    if ( !type.empty() ) {
        SetInputStream(nullptr, false, -1);
        return;
    }
    SetInputStream(nullptr, false, -1);
    istr->clear();
    if (log  &&  !log->empty()) {
        CStreamUtils::x_Pushback(*istr, log->data(), log->size());
    }
    m_Input = istr;
    m_InputFD = -1;
}

void CCgiRequest::SetInputStream(CVornIstream* is, bool own, int fd)
{
    if ( !is  ||  is != m_Input ) {
        m_EntryReaderContext.reset();
        if (m_OwnInput) {
            delete m_Input;
        }
    }
    m_Input = is;
    m_InputFD = fd;
    m_OwnInput = own;
}

void CCgiRequest::x_SetImageEntry(void)
{
    TCgiEntries::const_iterator empty = m_Entries.find(std::string());
    if (empty != m_Entries.end()) {
        ERR_POST_XX(501, 5, Error
                    << "Encountered query parameter with empty name, its value is: '"
                    << empty->second.GetValue()
                    << "'. ATTENTION: Because of this, check for image names "
                       "will be disabled.");
        return;
    }
    std::string image;
    for (const auto& e : m_Entries) {
        const std::string& name = e.first;
        if (name.size() <= 2  ||  name.compare(name.size() - 2, 2, ".x") != 0) {
            continue;
        }
        const std::string base = name.substr(0, name.size() - 2);
        if (m_Entries.find(base + ".y") == m_Entries.end()) {
            continue;
        }
        if ( !image.empty() ) {
            ERR_POST_XX(501, 6, Error << "duplicated IMAGE name: \"" << image
                        << "\" and \"" << base << "\"");
            return;
        }
        image = base;
    }
    m_Entries.insert(std::make_pair(std::string(), CCgiEntry(image)));
}

const CCgiEntry& CCgiRequest::GetEntry(const std::string& name, bool* is_found) const
{
    TCgiEntries::const_iterator it = m_Entries.find(name);
    const bool found = it != m_Entries.end();
    if (is_found) {
        *is_found = found;
    }
    return found ? it->second : GetEmptyCgiEntry();
}

TCgiEntries::const_iterator CCgiRequest::GetNextEntry(void)
{
    return m_EntryReaderContext ? m_EntryReaderContext->GetNextEntry()
                                : m_Entries.end();
}

const CCgiEntry* CCgiRequest::GetPossiblyUnparsedEntry(const std::string& name)
{
    TCgiEntries::const_iterator it = m_Entries.find(name);
    if (it != m_Entries.end()) {
        return &it->second;
    }
    for (;;) {
        it = GetNextEntry();
        if (it == m_Entries.end()) {
            return nullptr;
        }
        if (m_Entries.key_comp().Compare(it->first, name) == 0) {
            return &it->second;
        }
    }
}

void CCgiRequest::ParseRemainingContent(void)
{
    while (GetNextEntry() != m_Entries.end()) {
    }
}

void CCgiRequest::GetCGIEntries(CEntryCollector_Base& collector) const
{
    if ( !m_Indexes.empty() ) {
        for (const std::string& word : m_Indexes) {
            if ( !word.empty() ) {
                collector.AddEntry(word, std::string(), std::string(), true);
            }
        }
        return;
    }
    const int kExcluded = -2;
    int  default_limit = 0;
    bool have_default = false;
    std::map<std::string, int> limits;

    std::list<std::string> items;
    NStr::Split(TCGI_LogLimitArgs::GetDefault(), "&", items, NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    for (const std::string& item : items) {
        std::string name, limit;
        NStr::SplitInTwo(item, ":", name, limit);
        if (name.empty()) {
            ERR_POST(Error << "Missing argument name before size limit: " << item);
            continue;
        }
        if (limit.empty()) {
            ERR_POST(Error << "Missing argument size limit: " << item);
            continue;
        }
        const int value = NStr::StringToInt(limit);
        if (name == "*") {
            default_limit = value;
            have_default = true;
        } else {
            limits[name] = value;
        }
    }
    items.clear();
    NStr::Split(TCGI_LogExcludeArgs::GetDefault(), "&", items, NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    for (const std::string& item : items) {
        if (item == "*") {
            return;
        }
        limits[item] = kExcluded;
    }

    for (const auto& e : m_Entries) {
        if (e.first.empty()  &&  e.second.GetValue().empty()) {
            continue;
        }
        std::map<std::string, int>::const_iterator lim = limits.find(e.first);
        if (lim != limits.end()  &&  lim->second == kExcluded) {
            continue;
        }
        const bool limited = lim != limits.end()  ||  have_default;
        const int limit = lim != limits.end() ? lim->second : default_limit;
        const std::string& value = e.second.GetValue();
        collector.AddEntry(e.first,
                           limited  &&  limit >= 0 ? value.substr(0, size_t(limit))
                                                   : value,
                           e.second.GetFilename(), false);
    }
}

std::string CCgiRequest::GetCGIEntriesStr(void) const
{
    CStringEntryCollector collector;
    GetCGIEntries(collector);
    return collector.GetArgs();
}

size_t CCgiRequest::ParseEntries(const std::string& str, TCgiEntries& entries)
{
    CCgiEntries_Parser parser(&entries, nullptr, true);
    try {
        parser.SetQueryString(str);
    } catch (const CUrlParserException& e) {
        return e.GetPos();
    }
    return 0;
}

size_t CCgiRequest::ParseIndexes(const std::string& str, TCgiIndexes& indexes)
{
    CCgiEntries_Parser parser(nullptr, &indexes, false);
    try {
        parser.SetQueryString(str);
    } catch (const CUrlParserException& e) {
        return e.GetPos();
    }
    return 0;
}

const char* const* CCgiRequest::GetClientTrackingEnv(void) const
{
    if ( !m_TrackingEnvHolder ) {
        m_TrackingEnvHolder.reset(new CTrackingEnvHolder(m_Env));
    }
    return m_TrackingEnvHolder->GetTrackingEnv();
}


/////////////////////////////////////////////////////////////////////////////
// COStreamHelper

CVornOstrstream& COStreamHelper::x_Get(void)
{
    if ( !m_Str ) {
        m_Str.reset(new CVornOstrstream);
    }
    return *m_Str;
}

void COStreamHelper::flush(bool write_empty_data)
{
    if (m_Str) {
        const std::string text = m_Str->str();
        m_Str.reset();
        m_Out << text.size() + 1 << ' ' << text;
    } else if (write_empty_data) {
        m_Out << 1 << ' ';
    }
}

COStreamHelper::~COStreamHelper(void)
{
    try {
        flush();
    } catch (...) {
    }
}

} // namespace vorn
