/// @file cgi_statistics.cpp
/// The statistics line of a request.

#include <cgi/cgiapp.hpp>

#include <corelib/vornenv.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {

// Must run before Compose, which reads the three values stored here. The error text is copied, so
// the exception need not outlive the call.
void CCgiStatistics::Reset(const CTime& start_time, int result, const std::exception* ex)
{
    m_RequestStart = start_time;
    m_ResultCode = result;
    m_ErrorText = ex ? ex->what() : std::string();
}

std::string CCgiStatistics::Compose(void)
{
    const CVornRegistry& reg = m_App.GetRegistry();
    const CTime end_time(CTime::eInitCurrent);
    const int cut_off = reg.GetInt("CGI", "TimeStatCutOff", 0, 0, CVornRegistry::eErrReturn);
    // Short requests give an empty line: with a cut-off of 5, a request of 3 seconds is left out
    // and one of 5 is kept. Zero or less turns the test off.
    if (cut_off > 0 && end_time.DiffSecond(m_RequestStart) < cut_off) {
        return std::string();
    }
    std::string line;
    const std::string program = Compose_ProgramName();
    if ( !program.empty() ) {
        line += program + m_Separator;
    }
    const std::string result = Compose_Result();
    if ( !result.empty() ) {
        line += result + m_Separator;
    }
    if (reg.GetBool("CGI", "TimeStamp", false, 0, CVornRegistry::eErrPost)) {
        const std::string timing = Compose_Timing(end_time);
        if ( !timing.empty() ) {
            line += timing + m_Separator;
        }
    }
    // No separator is added here, because Compose_Entries already ends its fields with one.
    line += Compose_Entries();
    const std::string err = Compose_ErrMessage();
    if ( !err.empty() ) {
        line += err + m_Separator;
    }
    return line;
}

void CCgiStatistics::Submit(const std::string& message)
{
    LOG_POST_XX(502, 11, message);
}

std::string CCgiStatistics::Compose_ProgramName(void)
{
    return m_App.GetArguments().GetProgramName();
}

std::string CCgiStatistics::Compose_Timing(const CTime& end_time)
{
    // The span is built from a difference in seconds, with nothing given for the fraction.
    CTimeSpan span(end_time.DiffSecond(m_RequestStart), 0);
    return m_RequestStart.AsString() + m_Separator + span.AsString();
}

// Lists the request entries chosen by the LogArgs setting. A word "name" logs name='value'; a word
// "name=label" logs label='value', so db=base with entry db=7 gives base='7'. Names missing from
// the request are skipped.
std::string CCgiStatistics::Compose_Entries(void)
{
    const CCgiContext* context = m_App.m_CurrentContext.get();
    if ( !context ) {
        return std::string();
    }
    const std::string log_args = m_App.GetRegistry().GetString("CGI", "LogArgs", "");
    if (log_args.empty()) {
        return std::string();
    }
    std::list<std::string> words;
    NStr::Split(log_args, ",; \t", words, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    std::string out;
    const CCgiRequest& request = context->GetRequest();
    for (const std::string& word : words) {
        const size_t eq = word.rfind('=');
        // A word such as "=label" has no entry name. The marker replaces the whole list, including
        // fields already collected.
        if (eq == 0) {
            return "<misconf>" + m_Separator;
        }
        const std::string name = eq == std::string::npos ? word : word.substr(0, eq);
        const std::string label = eq == std::string::npos ? word : word.substr(eq + 1);
        bool found = false;
        const CCgiEntry& entry = request.GetEntry(name, &found);
        if (found) {
            // Encoded, so that a value cannot forge fields or lines; the
            // apostrophe too, as it closes the value.
            std::string value = NStr::URLEncode(entry.GetValue(), NStr::eUrlEnc_ArgValuePart);
            // Stepping by 3 passes over the inserted "%27", so "it's" becomes "it%27s" and the
            // search goes on at the "s".
            for (size_t pos = 0; (pos = value.find('\'', pos)) != std::string::npos; pos += 3) {
                value.replace(pos, 1, "%27");
            }
            out += label + "='" + value + "'" + m_Separator;
        }
    }
    return out;
}

std::string CCgiStatistics::Compose_Result(void)
{
    return NStr::IntToString(m_ResultCode);
}

std::string CCgiStatistics::Compose_ErrMessage(void)
{
    return m_ErrorText;
}

CCgiStatistics* CCgiApplication::CreateStat(void)
{
    return new CCgiStatistics(*this);
}

} // namespace vorn
