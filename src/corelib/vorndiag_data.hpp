#ifndef CORELIB___VORNDIAG_DATA__HPP
#define CORELIB___VORNDIAG_DATA__HPP

// The owned part of a message record, shared by the sources of the
// diagnostics.

#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorn_param.hpp>

#include <string>

namespace vorn {

/// Whether line breaks of an old-format message become ';'.
enum EDiagMergeLines {
    eDiagMergeLines_Default,
    eDiagMergeLines_Off,
    eDiagMergeLines_On
};

// Parameters of the diagnostics that more than one source reads
VORN_PARAM_DECL(bool, Diag, Old_Post_Format);
VORN_PARAM_DECL(bool, Diag, AutoWrite_Context);
VORN_PARAM_DECL(bool, Diag, Print_System_TID);
VORN_PARAM_DECL(bool, Log, Truncate);
VORN_PARAM_DECL(bool, Log, NoCreate);
VORN_PARAM_DECL(bool, Diag, UTC_Timestamp);
VORN_PARAM_DECL(bool, Diag, Tee_To_Stderr);
VORN_PARAM_DECL(long, Diag, Log_Size_Limit);
VORN_PARAM_DECL(size_t, Diag, Collect_Limit);
VORN_PARAM_DECL(string, Log, LogEnvironment);
VORN_PARAM_DECL(string, Log, LogRegistry);
VORN_PARAM_DECL(string, Log, Http_Session_Id);
VORN_PARAM_DECL(string, Log, Session_Id);
VORN_PARAM_DECL(string, Log, Client_Ip);
VORN_PARAM_DECL(string, Log, Http_Hit_Id);
VORN_PARAM_DECL(string, Log, Hit_Id);
VORN_PARAM_DECL(unsigned int, Diag, Max_Async_Queue_Size);
VORN_PARAM_DECL(size_t, Diag, Async_Buffer_Size);
VORN_PARAM_DECL(size_t, Diag, Async_Buffer_Max_Lines);
VORN_PARAM_DECL(int, Diag, Async_Batch_Size);
VORN_PARAM_DECL(CLogRateLimit, Diag, Tallog_Rate_Limit);
VORN_PARAM_DECL(unsigned int, Diag, Tallog_Rate_Period);
VORN_PARAM_DECL(CLogRateLimit, Diag, ErrLog_Rate_Limit);
VORN_PARAM_DECL(unsigned int, Diag, ErrLog_Rate_Period);
VORN_PARAM_DECL(CLogRateLimit, Diag, TraceLog_Rate_Limit);
VORN_PARAM_DECL(unsigned int, Diag, TraceLog_Rate_Period);
VORN_PARAM_ENUM_DECL(EDiagSev, Diag, Tee_Min_Severity);
VORN_PARAM_ENUM_DECL(EDiagMergeLines, Diag, Merge_Lines);

/// Merged lines turned on by the set-up for a standard log, and undone
/// by a later set-up only when nobody changed the flags since.
void SetMergeLinesBySetup(void);
void UndoMergeLinesBySetup(void);

/// The standard log directory for an executable, with the web directories
/// read from `toolkitrc`.
string x_GetDefaultLogLocation(const string& exe_path, const string& toolkitrc);

/// One extra record of the "name<TAB>value" lines of a regular file (the
/// host's cloud identity); lines without a TAB are skipped.
void x_PrintCloudId(const char* path);

struct SDiagTime
{
    long long m_Sec  = 0;
    long      m_Usec = 0;
    bool      m_Utc  = false;
    bool IsEmpty(void) const { return m_Sec == 0  &&  m_Usec == 0; }
};

struct SDiagMessageData
{
    string m_Text;
    string m_File;
    string m_Module;
    string m_Class;
    string m_Function;
    string m_Prefix;
    string m_ErrText;

    CDiagContext::TUID m_UID = 0;
    SDiagTime     m_Time;
    string        m_Host;
    string        m_Client;
    string        m_Session;
    string        m_AppName;
    EDiagAppState m_AppState = eAppState_Unset;
};

/// Encoder of the names and values of application-log pairs.
class CExtraEncoder : public IStringEncoder
{
public:
    explicit CExtraEncoder(bool allow_bad_names = false)
        : m_AllowBadNames(allow_bad_names) {}
    string Encode(const CTempString src, EStringType stype) const override;
private:
    bool m_AllowBadNames;
};

/// Its inverse; throws CStringException (eFormat) on a malformed text.
class CExtraDecoder : public IStringDecoder
{
public:
    string Decode(const CTempString src, EStringType stype) const override;
};

/// Readers of the tokens of a log line; they throw CException.
Uint8       s_ParseInt(const string& message, size_t& pos, size_t width,
                       char sep);
CTempString s_ParseStr(const string& message, size_t& pos, char sep,
                       bool optional = false);
/// The first line of a file; empty when it cannot be read.
string      s_ReadString(const char* filename);

} // namespace vorn

#endif
