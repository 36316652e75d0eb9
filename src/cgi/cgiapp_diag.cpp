/// @file cgiapp_diag.cpp
/// Diagnostics set up by request entries, and the log settings.

#include <cgi/cgiapp.hpp>

#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

#include "cgi_params.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

namespace vorn {

static const char* const kToolkitRcPath = "/etc/toolkitrc";
static const char* const kWebDirToPort  = "Web_dir_to_port";

// A non-empty value replaces kToolkitRcPath in GetDefaultLogPath. The function-local static is
// built on first use, so other static initialisers can call this in any order.
std::string& CgiHostConfigPathOverride(void)
{
    static std::string s_Path;
    return s_Path;
}

CDiagHandler* CStderrDiagFactory::New(const std::string&)
{
    return new CStreamDiagHandler(&std::cerr, true, "");
}

// Turns the response body into the log. The order matters: the handler takes the address of the
// current output stream, the header is written to that stream as plain text unless one has already
// gone out, and only then is the response detached from it.
CDiagHandler* CAsBodyDiagFactory::New(const std::string&)
{
    CCgiResponse& response = m_App->x_GetContext().GetResponse();
    // Held in a unique_ptr until the end, so the handler is freed if writing the header throws.
    std::unique_ptr<CDiagHandler> handler(new CStreamDiagHandler(&response.out(), true, ""));
    if ( !response.IsHeaderWritten() ) {
        response.SetHeaderValue(CCgiResponse::sm_ContentTypeName, "text/plain");
        response.WriteHeader(response.out());
    }
    response.SetOutput(0, -1);
    return handler.release();
}

// A second registration under the same key replaces the first.
void CCgiApplication::RegisterDiagFactory(const std::string& key, CDiagFactory* factory)
{
    m_DiagFactoryByName[key] = factory;
}

CDiagFactory* CCgiApplication::FindDiagFactory(const std::string& key)
{
    // Uses find because operator[] would add a null factory for each unknown name asked for.
    TDiagFactoryMap::const_iterator it = m_DiagFactoryByName.find(key);
    return it == m_DiagFactoryByName.end() ? 0 : it->second;
}

// The three entries move internal diagnostics into the response or turn
// tracing on: honoured only for a run from the command line.
static bool s_GetDiagEntry(const CCgiContext& context, const char* name, std::string& value)
{
    const CCgiRequest& request = context.GetRequest();
    bool found = false;
    // The value is filled in before the checks, so callers may use it only when the result is
    // true. An empty request method is what marks a command-line run.
    value = request.GetEntry(name, &found).GetValue();
    return found && request.GetProperty(eCgiProp_RequestMethod).empty();
}

void CCgiApplication::ConfigureDiagnostics(CCgiContext& context)
{
    ConfigureDiagDestination(context);
    ConfigureDiagThreshold(context);
    ConfigureDiagFormat(context);
}

void CCgiApplication::ConfigureDiagDestination(CCgiContext& context)
{
    std::string value;
    if ( !s_GetDiagEntry(context, "diag-destination", value) ) {
        return;
    }
    // The name ends at the first colon: "file:a:b" gives the name "file" and the argument "a:b".
    // Without a colon the whole value serves as both name and argument. A name with no registered
    // factory leaves the current handler in place.
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    const std::string arg = colon == std::string::npos ? value : value.substr(colon + 1);
    if (CDiagFactory* factory = FindDiagFactory(name)) {
        SetDiagHandler(factory->New(arg), true);
    }
}

// Names are matched exactly, in lower case. An unknown one changes nothing.
void CCgiApplication::ConfigureDiagThreshold(CCgiContext& context)
{
    std::string value;
    if ( !s_GetDiagEntry(context, "diag-threshold", value) ) {
        return;
    }
    static const struct { const char* name; EDiagSev sev; } kLevels[] = {
        { "fatal", eDiag_Fatal }, { "critical", eDiag_Critical }, { "error", eDiag_Error },
        { "warning", eDiag_Warning }, { "info", eDiag_Info } };
    // Not a severity of its own, hence outside the table: it lowers the level to info and also
    // switches tracing on.
    if (value == "trace") {
        SetDiagPostLevel(eDiag_Info);
        SetDiagTrace(eDiagTrace_Enable);
        return;
    }
    for (const auto& level : kLevels) {
        if (value == level.name) {
            SetDiagPostLevel(level.sev);
            return;
        }
    }
}

namespace {

typedef std::map<std::string, TDiagPostFlags> TFormatKeywords;

// Built once, read without a lock afterwards.
const TFormatKeywords& s_FormatKeywords(void)
{
    // Several words can share a flag. "code", "subcode" and "errorid" are the same one, so
    // "!subcode" also removes what "code" added. "log" adds no flag at all.
    static const TFormatKeywords s_Keywords = {
        { "file", ePostFlag_File }, { "path", ePostFlag_LongFileName },
        { "line", ePostFlag_Line }, { "prefix", ePostFlag_Prefix },
        { "severity", ePostFlag_Severity }, { "code", ePostFlag_ErrorId },
        { "subcode", ePostFlag_ErrorId }, { "time", ePostFlag_DateTime },
        { "omitinfosev", ePostFlag_OmitInfoSeverity }, { "all", ePostFlag_All },
        { "trace", ePostFlag_Trace }, { "log", 0 }, { "errorid", ePostFlag_ErrorId },
        { "location", ePostFlag_Location }, { "pid", ePostFlag_Pid },
        { "tid", ePostFlag_ThreadId }, { "serial", ePostFlag_SerialNo },
        { "serial_thr", ePostFlag_ThreadSerialNo }, { "iteration", ePostFlag_Iteration },
        { "uid", ePostFlag_Uid } };
    return s_Keywords;
}

} // namespace

// Builds the flags from zero, word by word from left to right, and then replaces the whole current
// set. Order therefore counts: "all !time" leaves the time out, while "!time all" puts it back.
// Unknown words are skipped, and an entry with an empty value clears all the flags.
void CCgiApplication::ConfigureDiagFormat(CCgiContext& context)
{
    const TDiagPostFlags defaults = CDiagContext::IsSetOldPostFormat()
        ? TDiagPostFlags(0x38) : TDiagPostFlags(0x35038);
    std::string value;
    if ( !s_GetDiagEntry(context, "diag-format", value) ) {
        return;
    }
    const TFormatKeywords& keywords = s_FormatKeywords();
    std::list<std::string> words;
    // Empty pieces are dropped, so word[0] below always has a character to read.
    NStr::Split(value, " ", words, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    TDiagPostFlags flags = 0;
    for (const std::string& word : words) {
        TFormatKeywords::const_iterator it = keywords.find(word);
        if (it != keywords.end()) {
            flags |= it->second;
        } else if (word[0] == '!'
                   && (it = keywords.find(word.substr(1))) != keywords.end()) {
            flags &= ~it->second;
        } else if (word == "default") {
            flags |= defaults;
        }
    }
    SetDiagPostAllFlags(flags);
}

// Case is ignored. A missing setting or any other text means that logging is off.
CCgiApplication::ELogSetting CCgiApplication::GetLogOpt(void) const
{
    const std::string log = GetRegistry().GetString("CGI", "Log", "");
    if (NStr::EqualNocase(log, "On") || NStr::EqualNocase(log, "true")) {
        return eLogSetting_On;
    }
    if (NStr::EqualNocase(log, "OnError")) {
        return eLogSetting_OnError;
    }
    return eLogSetting_Off;
}

// Picks the log directory by matching the executable's path against the keys of the
// Web_dir_to_port section. The value of the matching key becomes the last part of the path. With
// no match, the server port is used, or "srv" when that is not set.
std::string CCgiApplication::GetDefaultLogPath(void) const
{
    const std::string log_path = "/log/";
    const std::string& exe_path = CgiExecutablePath(*this);
    const std::string& rc_override = CgiHostConfigPathOverride();
    std::ifstream is(rc_override.empty() ? kToolkitRcPath : rc_override.c_str());
    // An unreadable file gives an empty registry, so the lookup goes on to the port.
    std::unique_ptr<CVornRegistry> reg(is ? new CVornRegistry(is) : new CVornRegistry);

    std::list<std::string> entries;
    reg->EnumerateEntries(kWebDirToPort, &entries, 0x901);
    std::string best_match;
    // Starts beyond every possible match position, so the first one found is accepted.
    size_t best_pos = exe_path.size();
    for (const std::string& key : entries) {
        if ( !key.empty() && key[0] != '/' ) {
            // Slashes on both sides make a relative key match whole directory names only. For
            // "/web/blast/a.cgi" the key "blast" is searched as "/blast/" and found at 4, while
            // "last" is not found. The leftmost match wins, and on a tie the key listed first.
            std::string dir = "/" + key;
            if (dir.back() != '/') {
                dir += '/';
            }
            const size_t pos = exe_path.find(dir);
            if (pos != std::string::npos && pos < best_pos) {
                best_match = key;
                best_pos = pos;
            }
        } else if (exe_path.compare(0, key.size(), key) == 0) {
            // An absolute key that starts the path ends the search and overrides a relative match
            // found earlier.
            best_match = key;
            break;
        }
    }
    if ( !best_match.empty() ) {
        return log_path + reg->Get(kWebDirToPort, best_match);
    }
    const char* port = std::getenv("SERVER_PORT");
    // The null test is needed because a string cannot be built from a null pointer.
    return log_path + (port ? port : "srv");
}

} // namespace vorn
