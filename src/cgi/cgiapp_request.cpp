/// @file cgiapp_request.cpp
/// Work the application does on every request before the program's own:
/// load-balancing cookie, prefetch refusal, referer and request logging,
/// and the help and version answers with their Accept negotiation.

#include <cgi/cgiapp.hpp>

#include <corelib/vornargs.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornstre.hpp>
#include <corelib/vorn_param.hpp>

#include "cgi_params.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>

namespace vorn {

// LogRequest reads the three Print switches independently, so one kind of logging can be turned
// off without the others.
VORN_PARAM_DECL(bool, CGI, Print_Self_Url);
VORN_PARAM_DEF_EX(bool, CGI, Print_Self_Url, true, fParam_NoThread, CGI_PRINT_SELF_URL);
VORN_PARAM_DECL(bool, CGI, Print_Http_Referer);
VORN_PARAM_DEF_EX(bool, CGI, Print_Http_Referer, true, fParam_NoThread,
                  CGI_PRINT_HTTP_REFERER);
VORN_PARAM_DECL(bool, CGI, Print_User_Agent);
VORN_PARAM_DEF_EX(bool, CGI, Print_User_Agent, true, fParam_NoThread, CGI_PRINT_USER_AGENT);
VORN_PARAM_DECL(bool, CGI, EnableHelpRequest);
VORN_PARAM_DEF_EX(bool, CGI, EnableHelpRequest, true, fParam_NoThread,
                  CGI_ENABLE_HELP_REQUEST);
// A string and not a bool, because x_ProcessVersionRequest accepts either a boolean word or the
// name of the request entry that asks for the version.
VORN_PARAM_DEF_EX(std::string, CGI, EnableVersionRequest, "t", fParam_NoThread,
                  CGI_ENABLE_VERSION_REQUEST);

// Returns a modifiable reference. Once it is set to a non-empty path, CgiExecutablePath reports
// that path, which moves both the help-file lookup and the choice of the log directory.
std::string& CgiExecutablePathOverride(void)
{
    static std::string s_Path;
    return s_Path;
}

const std::string& CgiExecutablePath(const CVornApplication& app)
{
    const std::string& path = CgiExecutablePathOverride();
    return path.empty() ? app.GetProgramExecutablePath() : path;
}

// Builds the load-balancing cookie from the CGI-LB section and adds it to the response. An empty
// Name switches the feature off. A missing host or domain is only logged, and the cookie is added
// all the same.
void CCgiApplication::x_AddLBCookie(void)
{
    const CVornRegistry& reg = GetRegistry();
    const std::string name = reg.GetString("CGI-LB", "Name", "");
    if (name.empty()) {
        return;
    }
    const int life_span = reg.GetInt("CGI-LB", "LifeSpan", 0, 0, CVornRegistry::eErrReturn);
    // Our own domain until a site names its own.
    std::string domain = reg.GetString("CGI-LB", "Domain", ".vorn.net");
    const std::string path = reg.GetString("CGI-LB", "Path", "");
    const bool secure = reg.GetBool("CGI-LB", "Secure", false, 0, CVornRegistry::eErrPost);
    if (domain.empty()) {
        ERR_POST_XX(502, 9, Error << "CGI-LB: 'Domain' not specified.");
    } else if (domain[0] != '.') {
        // A configured domain without a leading dot gets one. The empty case is tested first
        // because domain[0] would have no character to look at.
        domain.insert(0, ".");
    }

    std::string host;
    // The encoded address is kept in the member after it is first worked out, so later requests
    // skip the lookup. Once set, it also takes precedence over the Host setting. A host read from
    // the registry is not kept and is read again each time.
    if (m_EncodedHostAddress) {
        host = m_EncodedHostAddress;
    } else {
        host = reg.GetString("CGI-LB", "Host", "");
        if (host.empty()) {
            if (m_AffinityService) {
                char buf[64];
                std::memset(buf, 0, sizeof(buf));
                m_AffinityService->GetHostAddress(buf, sizeof(buf));
                m_EncodedHostAddress = m_AffinityService->EncodeHostAddress(buf, 0);
                // Encoding may give null, and a string must not be assigned from that. The host
                // then stays empty and the next request tries again.
                if (m_EncodedHostAddress) {
                    host = m_EncodedHostAddress;
                }
            } else {
                ERR_POST_XX(502, 10, Error << "CGI-LB: 'Host' not specified.");
            }
        }
    }

    CCgiCookie cookie(name, host, domain, path);
    // With a life span of 60 the cookie expires one minute from now, in universal time. Zero or
    // less sets no expiry, which makes it a session cookie for the browser.
    if (life_span > 0) {
        CTime exp(CTime::eInitCurrent, CTime::eZoneUniversal);
        exp.AddSecond(life_span);
        cookie.SetExpTime(exp);
    }
    cookie.SetSecure(secure);
    x_GetContext().GetResponse().Cookies().Add(cookie);
}

// Refuses browser prefetch by throwing, so no later step runs for such a request.
void CCgiApplication::VerifyCgiContext(CCgiContext& context)
{
    const std::string& x_moz = context.GetRequest().GetRandomProperty("X_MOZ", true);
    if (NStr::EqualNocase(x_moz, "prefetch")) {
        CCgiRequestException ex(DIAG_COMPILE_INFO, 0, CCgiRequestException::eInconsistent,
                                "Prefetch is not allowed for CGIs", eDiag_Error);
        ex.SetCgiStatus(CCgiException::e403_Forbidden, std::string());
        // Lowers the severity given to the constructor: a refused prefetch is ordinary traffic and
        // should not be logged as an error.
        ex.SetSeverity(eDiag_Info);
        throw ex;
    }
}

// Records this program's own URL with its query string, not the Referer header sent by the client,
// under CONN/HTTP_REFERER in the registry. When the own URL is unknown, the value already there
// stays.
void CCgiApplication::ProcessHttpReferer(void)
{
    CCgiContext& context = x_GetContext();
    std::string referer = context.GetSelfURL();
    if (referer.empty()) {
        return;
    }
    const std::string& query = context.GetRequest().GetProperty(eCgiProp_QueryString);
    if ( !query.empty() ) {
        referer += "?" + query;
    }
    GetRegistry().Set("CONN", "HTTP_REFERER", referer, 0, std::string());
}

void CCgiApplication::LogRequest(void) const
{
    const CCgiContext& context = x_GetContext();
    const CCgiRequest& request = context.GetRequest();
    if (VORN_PARAM_TYPE(CGI, Print_Self_Url)::GetDefault()) {
        std::string self_url = context.GetSelfURL();
        if ( !self_url.empty() ) {
            // After an internal redirect the web server keeps the query of the first request in
            // this variable, so it is preferred. The current query string is used only when it is
            // empty.
            std::string args = request.GetRandomProperty("REDIRECT_QUERY_STRING", false);
            if (args.empty()) {
                args = request.GetProperty(eCgiProp_QueryString);
            }
            if ( !args.empty() ) {
                self_url += "?" + args;
            }
        }
        std::string target = request.GetProperty(eCgiProp_ScriptName);
        if ( !target.empty() ) {
            const bool secure = NStr::EqualNocase(request.GetRandomProperty("HTTPS", false), "on");
            const std::string& port = request.GetProperty(eCgiProp_ServerPort);
            std::string prefix = (secure ? "https://" : "http://") + GetDiagContext().GetHost();
            // The port is written only when it is not the default of the scheme: 443 with https or
            // 80 with http is left out, while 8080 is added as ":8080".
            if ( !port.empty() && port != (secure ? "443" : "80") ) {
                prefix += ":" + port;
            }
            target = prefix + target;
        }
        // One known address is enough for a record; the other is then printed empty.
        if ( !self_url.empty() || !target.empty() ) {
            GetDiagContext().Extra().Print("SELF_URL", self_url).Print("TARGET_URL", target);
        }
    }
    if (VORN_PARAM_TYPE(CGI, Print_Http_Referer)::GetDefault()) {
        const std::string& referer = request.GetProperty(eCgiProp_HttpReferer);
        if ( !referer.empty() ) {
            GetDiagContext().Extra().Print("HTTP_REFERER", referer);
        }
    }
    if (VORN_PARAM_TYPE(CGI, Print_User_Agent)::GetDefault()) {
        const std::string& agent = request.GetProperty(eCgiProp_HttpUserAgent);
        if ( !agent.empty() ) {
            GetDiagContext().Extra().Print("USER_AGENT", agent);
        }
    }
}


/////////////////////////////////////////////////////////////////////////////
// Accept negotiation, help and version

bool CCgiApplication::SAcceptEntry::operator<(const SAcceptEntry& other) const
{
    const bool any_type = m_MediaType == "*", other_any_type = other.m_MediaType == "*";
    if (any_type != other_any_type) {
        return other_any_type;
    }
    const bool any_sub = m_MediaSubtype == "*", other_any_sub = other.m_MediaSubtype == "*";
    if (any_sub != other_any_sub) {
        return other_any_sub;
    }
    if (m_RangeParams.empty() != other.m_RangeParams.empty()) {
        return other.m_RangeParams.empty();
    }
    if (m_QValue != other.m_QValue) {
        return m_QValue > other.m_QValue;
    }
    if (m_MediaType != other.m_MediaType) {
        return m_MediaType < other.m_MediaType;
    }
    return m_MediaSubtype < other.m_MediaSubtype;
}

// Text that is empty, has anything after the number, or does not fit counts as 1, the value HTTP
// gives a range without a quality. So "0.5" gives 0.5, and "0.5x" gives 1.
static float s_ReadQuality(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = 0;
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would be mistaken for one of its own.
    errno = 0;
    const double q = std::strtod(begin, &end);
    // The bounds are tested on the double, since converting a value outside the float range is
    // undefined.
    if (text.empty() || *end != '\0' || errno == ERANGE
        || !std::isfinite(q) || std::fabs(q) > std::numeric_limits<float>::max()) {
        return 1.0f;
    }
    return float(q);
}

// Appends one entry per range and sorts the list. "text/html;level=1;q=0.5;x=y" gives the type
// "text", the subtype "html", the range parameter ";level=1", the quality 0.5 and the extension
// x=y. A missing header leaves the list as it was passed in.
void CCgiApplication::ParseAcceptHeader(TAcceptEntries& entries) const
{
    const std::string& accept = x_GetContext().GetRequest().GetProperty(eCgiProp_HttpAccept);
    if (accept.empty()) {
        return;
    }
    std::list<std::string> ranges;
    NStr::Split(accept, ",", ranges, NStr::fSplit_Merge);
    for (const std::string& range : ranges) {
        std::list<std::string> parts;
        NStr::Split(NStr::TruncateSpaces(range), ";", parts, NStr::fSplit_Merge);
        // Blank ranges are skipped. This also guarantees a first part, which parts.front() and
        // std::next below depend on.
        if (parts.empty() || (parts.size() == 1 && parts.front().empty())) {
            continue;
        }
        entries.push_back(SAcceptEntry());
        SAcceptEntry& entry = entries.back();
        std::string type, subtype;
        NStr::SplitInTwo(NStr::TruncateSpaces(parts.front()), "/", type, subtype);
        entry.m_MediaType = NStr::TruncateSpaces(type);
        entry.m_MediaSubtype = NStr::TruncateSpaces(subtype);
        // Position decides the meaning: parameters before "q" belong to the media range, those
        // after it are extensions.
        bool after_q = false;
        for (auto it = std::next(parts.begin()); it != parts.end(); ++it) {
            std::string name, value;
            NStr::SplitInTwo(NStr::TruncateSpaces(*it), "=", name, value);
            name = NStr::TruncateSpaces(name);
            value = NStr::TruncateSpaces(value);
            if (name == "q") {
                entry.m_QValue = s_ReadQuality(value);
                after_q = true;
            } else if (after_q) {
                entry.m_AcceptExtensions[name] = value;
            } else {
                entry.m_RangeParams += ";" + name + "=" + value;
            }
        }
    }
    // list::sort is stable: equal entries keep their header order.
    entries.sort();
}

// An unknown format gives an empty string, which ProcessHelpRequest takes to mean that it should
// set no content type.
std::string FindContentType(CTempString format)
{
    static const struct { const char* format; const char* type; } kTypes[] = {
        { "html", "text/html" }, { "xml", "text/xml" }, { "json", "application/json" } };
    for (const auto& t : kTypes) {
        if (format == t.format) {
            return t.type;
        }
    }
    return std::string();
}

// True means that the help answer has been written and the request is finished. The entry's value,
// which may be empty, is passed on as the wanted format.
bool CCgiApplication::x_ProcessHelpRequest(void)
{
    if ( !VORN_PARAM_TYPE(CGI, EnableHelpRequest)::GetDefault() ) {
        return false;
    }
    const CCgiRequest& request = x_GetContext().GetRequest();
    if (request.GetRequestMethod() != CCgiRequest::eMethod_GET) {
        return false;
    }
    bool found = false;
    const CCgiEntry& entry = request.GetEntry("vorn_help", &found);
    if ( !found ) {
        return false;
    }
    ProcessHelpRequest(entry.GetValue());
    return true;
}

namespace {

// Help-file names come from the request: a piece takes part only when it
// cannot leave the help directory.
bool s_IsSafeNamePiece(const std::string& piece, const char* extra = "")
{
    if (piece.empty() || piece.find("..") != std::string::npos) {
        return false;
    }
    // Read as unsigned char because isalnum is undefined for negative values, which a plain char
    // may hold for bytes above 127.
    for (unsigned char c : piece) {
        if ( !isalnum(c) && c != '+' && c != '-' && c != '.' && !std::strchr(extra, c) ) {
            return false;
        }
    }
    return true;
}

// Links are followed, so a link to a regular file counts. A directory or a missing name does not.
bool s_IsHelpFile(const std::string& name)
{
    return CDirEntry(name).GetType(eLinks_Follow) == CDirEntry::eEntry_File;
}

} // namespace

// Collects file names in order of preference and sends the first that exists. The requested format
// comes first, then the Accept entries, then html, xml and json. With no file at all, the argument
// descriptions are printed as XML, and without those it throws.
void CCgiApplication::ProcessHelpRequest(const std::string& format)
{
    const std::string base = CgiExecutablePath(*this);
    std::vector<std::pair<std::string, std::string>> candidates;
    if (s_IsSafeNamePiece(format)) {
        const std::string type = FindContentType(format);
        // For the executable "/w/a.cgi" and the format "xml" this adds "/w/a.cgi.help.xml" and
        // then "help.xml", which is relative to the current directory.
        candidates.emplace_back(base + ".help." + format, type);
        candidates.emplace_back("help." + format, type);
    }
    TAcceptEntries accept;
    ParseAcceptHeader(accept);
    // Two passes, so that files named after the executable are tried for all the accepted types
    // before any general help file.
    for (int round = 0; round < 2; ++round) {
        for (const SAcceptEntry& e : accept) {
            // A subtype of "*" drops out here, as the star is not an allowed character. Range
            // parameters become part of the name: ";level=1" leads to "help.html;level=1".
            if ( !s_IsSafeNamePiece(e.m_MediaSubtype)
                 || !(e.m_RangeParams.empty() || s_IsSafeNamePiece(e.m_RangeParams, ";="))) {
                continue;
            }
            const std::string name = e.m_MediaSubtype + e.m_RangeParams;
            candidates.emplace_back(round == 0 ? base + ".help." + name : "help." + name,
                                    e.m_MediaType + "/" + e.m_MediaSubtype);
        }
    }
    static const char* const kFormats[] = { "html", "xml", "json" };
    for (const char* f : kFormats) {
        candidates.emplace_back(base + ".help." + f, FindContentType(f));
    }
    for (const char* f : kFormats) {
        candidates.emplace_back(std::string("help.") + f, FindContentType(f));
    }

    CCgiResponse& response = x_GetContext().GetResponse();
    for (const auto& candidate : candidates) {
        if ( !s_IsHelpFile(candidate.first) ) {
            continue;
        }
        std::string content_type = candidate.second;
        std::ifstream in(candidate.first.c_str(), std::ios::binary);
        std::string line;
        // A help file may start with its own "Content-Type:" line, 13 characters up to the colon.
        // It counts as a header only if an empty line follows; it then replaces the candidate's
        // type and is not sent as body.
        if (std::getline(in, line) && line.size() >= 13
            && NStr::EqualNocase(line.substr(0, 13), "content-type:")) {
            std::string second;
            std::getline(in, second);
            if (second.empty() || second == "\r") {
                content_type = NStr::TruncateSpaces(line.substr(13));
            } else {
                // The lines read belong to the text, so the file is sent from its start. clear
                // comes first because seekg does nothing on a failed stream.
                in.clear();
                in.seekg(0);
            }
        } else {
            in.clear();
            in.seekg(0);
        }
        if ( !content_type.empty() ) {
            response.SetHeaderValue(CCgiResponse::sm_ContentTypeName, content_type);
        }
        response.WriteHeader(response.out());
        // A file that holds only the type line leaves the stream failed after the second getline,
        // so just the header is sent.
        if (in) {
            VornStreamCopy(response.out(), in);
        }
        return;
    }
    if (const CArgDescriptions* desc = GetArgDescriptions()) {
        response.SetHeaderValue(CCgiResponse::sm_ContentTypeName, "text/xml");
        response.WriteHeader(response.out());
        desc->PrintUsageXml(response.out());
        return;
    }
    VORN_THROW_EX(0, CCgiRequestException, eInconsistent,
                  "Can not find help for CGI application", eDiag_Error);
}

// True means that the version has been sent. False leaves the request to the program: not a GET,
// feature turned off, or no matching entry.
bool CCgiApplication::x_ProcessVersionRequest(void)
{
    const CCgiRequest& request = x_GetContext().GetRequest();
    if (request.GetRequestMethod() != CCgiRequest::eMethod_GET) {
        return false;
    }
    const std::string setting = VORN_PARAM_TYPE(CGI, EnableVersionRequest)::GetDefault();
    if (setting.empty()) {
        return false;
    }
    std::string value;
    bool have_value = false;
    bool is_word = true;
    bool enabled = false;
    try {
        // The exception is the expected way to learn that the setting is not a boolean word. It is
        // then taken as the name of an entry: with "ver", a request with ver=full gets the full
        // version.
        enabled = NStr::StringToBool(setting);
    } catch (CStringException&) {
        is_word = false;
    }
    if (is_word && !enabled) {
        return false;
    }
    if ( !is_word ) {
        bool found = false;
        const CCgiEntry& entry = request.GetEntry(setting, &found);
        if (found) {
            value = entry.GetValue();
            have_value = true;
        }
    }
    // Reached with a true setting, or when the configured entry is absent. The standard entry name
    // works in both cases.
    if ( !have_value ) {
        bool found = false;
        const CCgiEntry& entry = request.GetEntry("vorn_version", &found);
        if ( !found ) {
            return false;
        }
        value = entry.GetValue();
    }
    EVersionType type;
    if (value.empty() || value == "short") {
        type = eShortVersion;
    } else if (value == "full") {
        type = eFullVersion;
    } else {
        // The entry was present, so an unknown value is reported as a bad argument and not passed
        // over.
        VORN_THROW_EX(0, CCgiRequestException, eCgiArgs,
                      "Unsupported vorn_version argument value", eDiag_Error);
    }
    ProcessVersionRequest(type);
    return true;
}

void CCgiApplication::ProcessVersionRequest(EVersionType type)
{
    std::string format = "plain";
    std::string content_type = "text/plain";
    TAcceptEntries accept;
    ParseAcceptHeader(accept);
    // The list is sorted by preference, so the first entry that can be served wins. Xml and json
    // are accepted under any main type, and that type is echoed: "application/xml" is answered as
    // such. Wildcards match nothing here and leave plain text.
    for (const SAcceptEntry& e : accept) {
        if (e.m_MediaSubtype == "xml" || e.m_MediaSubtype == "json"
            || (e.m_MediaType == "text" && e.m_MediaSubtype == "plain")) {
            format = e.m_MediaSubtype;
            content_type = e.m_MediaType + "/" + e.m_MediaSubtype;
            break;
        }
    }
    CCgiResponse& response = x_GetContext().GetResponse();
    response.SetHeaderValue(CCgiResponse::sm_ContentTypeName, content_type);
    response.WriteHeader(response.out());
    std::ostream& os = response.out();
    const CVersion& version = GetFullVersion();
    const std::string name = GetAppName(eAppName_Display);
    const bool full = type == eFullVersion;
    if (format == "xml") {
        os << version.PrintXml(full ? name : std::string(), full ? 255 : 1);
    } else if (format == "json") {
        os << version.PrintJson(full ? name : std::string(), full ? 255 : 1);
    } else if (full) {
        os << version.Print(name, 255);
    } else {
        // The short plain form prints GetVersion, whereas the other forms print the full version
        // object.
        os << GetVersion().Print();
    }
}

CVornApplication::EPreparseResult
CCgiApplication::PreparseArgs(int argc, const char* const* argv)
{
    // Acts only when the option is the sole argument; otherwise normal argument parsing goes on.
    // The count also guarantees that argv[1] may be read.
    if (argc != 2 || !argv[1]) {
        return ePreparseContinue;
    }
    int flags = 0;
    if (std::strcmp(argv[1], "-version") == 0) {
        flags = 5;
    } else if (std::strcmp(argv[1], "-version-full") == 0) {
        flags = 255;
    } else {
        return ePreparseContinue;
    }
    std::cout << GetFullVersion().Print(GetProgramDisplayName(), flags);
    return ePreparseStop;
}

} // namespace vorn
