// The request context.

#include <corelib/request_ctx.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vornmtx.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn {

const char* CRequestContextException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eBadSession: return "eBadSession";
    case eBadHit:     return "eBadHit";
    default:          return CException::GetErrCodeString();
    }
}

VORN_PARAM_ENUM_DECL(CRequestContext::ESessionIDFormat, Log, Session_Id_Format);
VORN_PARAM_ENUM_ARRAY(CRequestContext::ESessionIDFormat, Log, Session_Id_Format) = {
    { "Vorn", CRequestContext::eSessionIdFormat_Vorn },
    { "Standard", CRequestContext::eSessionIdFormat_Standard },
    { "Other", CRequestContext::eSessionIdFormat_Other }
};
VORN_PARAM_ENUM_DEF_EX(CRequestContext::ESessionIDFormat, Log, Session_Id_Format,
                       CRequestContext::eSessionIdFormat_Standard, fParam_NoThread,
                       LOG_SESSION_ID_FORMAT);
typedef VORN_PARAM_TYPE(Log, Session_Id_Format) TSessionIdFormat;

VORN_PARAM_ENUM_DECL(CRequestContext::EOnBadSessionID, Log, On_Bad_Session_Id);
VORN_PARAM_ENUM_ARRAY(CRequestContext::EOnBadSessionID, Log, On_Bad_Session_Id) = {
    { "Allow", CRequestContext::eBadSessionId_Allow },
    { "AllowAndReport", CRequestContext::eBadSessionId_AllowAndReport },
    { "Ignore", CRequestContext::eBadSessionId_Ignore },
    { "IgnoreAndReport", CRequestContext::eBadSessionId_IgnoreAndReport },
    { "Throw", CRequestContext::eBadSessionId_Throw }
};
VORN_PARAM_ENUM_DEF_EX(CRequestContext::EOnBadSessionID, Log, On_Bad_Session_Id,
                       CRequestContext::eBadSessionId_AllowAndReport, fParam_NoThread,
                       LOG_ON_BAD_SESSION_ID);
typedef VORN_PARAM_TYPE(Log, On_Bad_Session_Id) TOnBadSessionId;

VORN_PARAM_ENUM_DECL(CRequestContext::EOnBadHitID, Log, On_Bad_Hit_Id);
VORN_PARAM_ENUM_ARRAY(CRequestContext::EOnBadHitID, Log, On_Bad_Hit_Id) = {
    { "Allow", CRequestContext::eBadHitId_Allow },
    { "AllowAndReport", CRequestContext::eBadHitId_AllowAndReport },
    { "Ignore", CRequestContext::eBadHitId_Ignore },
    { "IgnoreAndReport", CRequestContext::eBadHitId_IgnoreAndReport },
    { "Throw", CRequestContext::eBadHitId_Throw }
};
VORN_PARAM_ENUM_DEF_EX(CRequestContext::EOnBadHitID, Log, On_Bad_Hit_Id,
                       CRequestContext::eBadHitId_AllowAndReport, fParam_NoThread,
                       LOG_ON_BAD_HIT_ID);
typedef VORN_PARAM_TYPE(Log, On_Bad_Hit_Id) TOnBadHitId;

static const char* const kPassThrough_Sid      = "vorn_sid";
static const char* const kPassThrough_Phid     = "vorn_phid";
static const char* const kPassThrough_ClientIp = "vorn_client_ip";
static const char* const kPassThrough_Dtab     = "vorn_dtab";

const char* g_GetVornString(int index)
{
    static const char* const kNames[] = { "vorn_st", "vorn_phid" };
    return index >= 0  &&  index < 2 ? kNames[index] : "";
}

/////////////////////////////////////////////////////////////////////////////
// CSharedHitId

unsigned int CSharedHitId::GetSubHitId(bool increment)
{
    if (m_Shared) {
        CAtomicCounter& counter = m_Shared->GetData();
        return (unsigned int) (increment ? counter.Add(1) : counter.Get());
    }
    return increment ? ++m_SubHitId : m_SubHitId;
}

void CSharedHitId::Share(void)
{
    if ( !m_Shared ) {
        m_Shared.Reset(new CObjectFor<CAtomicCounter>);
        m_Shared->GetData().Set(m_SubHitId);
    }
}

/////////////////////////////////////////////////////////////////////////////
// CRequestContext

static std::atomic<CRequestContext::TCount> s_RequestCount(0);
static std::atomic<bool> s_AutoIncOnPostDefault(false);

CRequestContext::CRequestContext(TContextFlags flags)
    : m_RequestID(0), m_AppState(eAppState_Unset), m_LoggedHitID(false),
      m_ReqStatus(0), m_BytesRd(0), m_BytesWr(0), m_PropSet(0),
      m_IsRunning(false), m_AutoIncOnPost(false), m_Flags(flags),
      m_OwnerTID(-1)
{
}

CRequestContext::~CRequestContext(void)
{
}

CRequestContext::TCount CRequestContext::GetNextRequestID(void)
{
    return ++s_RequestCount;
}

void CRequestContext::SetDefaultAutoIncRequestIDOnPost(bool enable)
{
    s_AutoIncOnPostDefault = enable;
}

bool CRequestContext::GetDefaultAutoIncRequestIDOnPost(void)
{
    return s_AutoIncOnPostDefault.load();
}

EDiagAppState CRequestContext::GetAppState(void) const
{
    return m_AppState != eAppState_Unset ? m_AppState
                                         : GetDiagContext().GetGlobalAppState();
}

void CRequestContext::SetClientIP(const string& client)
{
    x_Set(eProp_ClientIP);
    if (NStr::IsIPAddress(client)) {
        m_ClientIP = client;
    } else {
        m_ClientIP = "0.0.0.0";
        ERR_POST_XX(107, 25, Error << "Bad client IP value: " << client);
    }
}

string CRequestContext::GetSessionID(void) const
{
    return x_IsSet(eProp_SessionID) ? m_SessionID.GetOriginalString()
                                    : GetDiagContext().GetDefaultSessionID();
}

string CRequestContext::GetEncodedSessionID(void) const
{
    return x_IsSet(eProp_SessionID)
        ? m_SessionID.GetEncodedString()
        : NStr::URLEncode(GetDiagContext().GetDefaultSessionID());
}

// The reaction to a bad id; false when it must not be stored.
template <class TAction>
static bool s_OnBadId(TAction action, const string& text, const char* what,
                      int subcode, CRequestContextException::EErrCode code)
{
    string msg = string("Bad ") + what + " ID format: " + text;
    switch ((int) action) {
    case 0:                                        // Allow
        return true;
    case 1:                                        // AllowAndReport
        ERR_POST_XX(107, subcode, Warning << msg);
        return true;
    case 2:                                        // Ignore
        return false;
    case 3:                                        // IgnoreAndReport
        ERR_POST_XX(107, subcode, Warning << msg);
        return false;
    default:                                       // Throw
        throw CRequestContextException(DIAG_COMPILE_INFO, 0, code, msg);
    }
}

void CRequestContext::SetSessionID(const string& session)
{
    if ( !IsValidSessionID(session)
         &&  !s_OnBadId(GetBadSessionIDAction(), session, "session", 26,
                        CRequestContextException::eBadSession) ) {
        return;
    }
    x_Set(eProp_SessionID);
    m_SessionID.SetString(session);
}

const string& CRequestContext::SetSessionID(void)
{
    CDiagContext& ctx = GetDiagContext();
    string id = ctx.GetStringUID(ctx.UpdateUID());
    string rid = NStr::UInt8ToString(x_IsSet(eProp_RequestID) ? m_RequestID : 0);
    if (rid.size() < 4) {
        rid.insert(0, 4 - rid.size(), '0');
    }
    SetSessionID(id + "_" + rid + "SID");
    return m_SessionID.GetOriginalString();
}

void CRequestContext::UnsetSessionID(void)
{
    x_Unset(eProp_SessionID);
    m_SessionID.SetString(CTempString());
}

static bool s_IsHitIdChar(char c)
{
    return isalnum((unsigned char) c)  ||  c == '_'  ||  c == '-'  ||  c == ':'
        ||  c == '@';
}

bool CRequestContext::IsValidHitID(const string& hit)
{
    if (hit.empty()) {
        return true;
    }
    if (hit[0] == '.') {
        return false;
    }
    size_t dot = hit.find('.');
    for (size_t i = 0;  i < (dot == string::npos ? hit.size() : dot);  ++i) {
        if ( !s_IsHitIdChar(hit[i]) ) {
            return false;
        }
    }
    if (dot == string::npos) {
        return true;
    }
    for (size_t i = dot + 1;  i < hit.size();  ++i) {
        char c = hit[i];
        if (c == '.') {
            // segments are not empty, and all but the last end in a digit
            if ( !isdigit((unsigned char) hit[i - 1]) ) {
                return false;
            }
        } else if ( !s_IsHitIdChar(c) ) {
            return false;
        }
    }
    return hit[hit.size() - 1] != '.';
}

bool CRequestContext::IsValidHeaderValue(CTempString text)
{
    for (unsigned char c : text) {
        if ((c < 0x20  &&  c != '\t')  ||  c == 0x7f) {
            return false;
        }
    }
    return true;
}

void CRequestContext::SetHitID(const string& hit)
{
    x_SetHitID(CSharedHitId(hit));
}

const string& CRequestContext::SetHitID(void)
{
    SetHitID(GetDiagContext().GetNextHitID());
    return m_HitID.GetHitId();
}

void CRequestContext::UnsetHitID(void)
{
    x_Unset(eProp_HitID);
    m_HitID = CSharedHitId();
    m_LoggedHitID = false;
    m_SubHitIDCache.clear();
}

void CRequestContext::x_SetHitID(const CSharedHitId& hit_id)
{
    if (m_LoggedHitID) {
        ERR_POST_XX(107, 28, Warning << "Changing hit ID after one has been "
                    "logged. New hit id is: " << hit_id.GetHitId());
    }
    if (x_IsSet(eProp_HitID)  &&  hit_id.GetHitId() == m_HitID.GetHitId()) {
        return;
    }
    if ( !IsValidHitID(hit_id.GetHitId())
         &&  !s_OnBadId(TOnBadHitId::GetDefault(), hit_id.GetHitId(), "hit", 27,
                        CRequestContextException::eBadHit) ) {
        return;
    }
    x_Set(eProp_HitID);
    m_SubHitIDCache.clear();
    m_HitID = hit_id;
    m_LoggedHitID = false;
    x_LogHitID(false);
}

// Every request that takes over the process's default hit id continues
// one sequence of sub-hit ids.
DEFINE_STATIC_FAST_MUTEX(s_DefaultHitIdMutex);

static CSharedHitId s_SharedDefaultHitId(const string& hit_id)
{
    static CSharedHitId* s_Shared = new CSharedHitId;
    CFastMutexGuard guard(s_DefaultHitIdMutex);
    if (s_Shared->GetHitId() != hit_id) {
        *s_Shared = CSharedHitId(hit_id);
        s_Shared->Share();
    }
    return *s_Shared;
}

string CRequestContext::x_GetHitID(CDiagContext::EDefaultHitIDFlags flag) const
{
    if (x_IsSet(eProp_HitID)) {
        x_LogHitID(false);
        return m_HitID.GetHitId();
    }
    CRequestContext& self = const_cast<CRequestContext&>(*this);
    string dflt = GetDiagContext().x_GetDefaultHitID(CDiagContext::eDefaultHitId_Lookup);
    if ( !dflt.empty() ) {
        self.x_SetHitID(s_SharedDefaultHitId(dflt));
        return m_HitID.GetHitId();
    }
    if (flag == CDiagContext::eDefaultHitId_Generate) {
        return self.SetHitID();
    }
    return string();
}

void CRequestContext::x_UpdateSubHitID(bool increment, CTempString prefix)
{
    m_SubHitIDCache = x_GetHitID(CDiagContext::eDefaultHitId_Generate);
    unsigned int n = m_HitID.GetSubHitId(increment);
    m_SubHitIDCache += ".";
    m_SubHitIDCache += string(prefix);
    m_SubHitIDCache += NStr::UIntToString(n);
}

void CRequestContext::x_LogHitID(bool ignore_app_state) const
{
    if (m_LoggedHitID  ||  m_HitID.Empty()) {
        return;
    }
    if ( !ignore_app_state ) {
        EDiagAppState state = GetAppState();
        if (state != eAppState_RequestBegin  &&  state != eAppState_RequestRunning
            &&  state != eAppState_RequestEnd) {
            return;
        }
    }
    GetDiagContext().Extra().Print(g_GetVornString(1), m_HitID.GetHitId()).Flush();
    m_LoggedHitID = true;
}

const string& CRequestContext::GetProperty(const string& name) const
{
    static const string kEmpty;
    TProperties::const_iterator it = m_Props.find(name);
    return it == m_Props.end() ? kEmpty : it->second;
}

void CRequestContext::StartRequest(void)
{
    if (m_Flags & fResetCountersOnStart) {
        UnsetRequestStatus();
        SetBytesRd(0);
        SetBytesWr(0);
    }
    m_ReqTimer.Restart();
    m_IsRunning = true;
    x_LogHitID(false);
}

void CRequestContext::StopRequest(void)
{
    if ( !m_LoggedHitID ) {
        x_GetHitID(CDiagContext::eDefaultHitId_Lookup);
    }
    Reset();
    m_IsRunning = false;
}

void CRequestContext::Reset(void)
{
    m_AppState = eAppState_Unset;
    UnsetRequestID();
    UnsetClientIP();
    UnsetSessionID();
    UnsetHitID();
    UnsetRequestStatus();
    UnsetBytesRd();
    UnsetBytesWr();
    m_ReqTimer = CStopWatch();
    m_PassThroughProperties.clear();
}

CRef<CRequestContext> CRequestContext::Clone(void) const
{
    CRef<CRequestContext> ret(new CRequestContext(0));
    ret->m_RequestID = m_RequestID;
    ret->m_AppState = m_AppState;
    ret->m_ClientIP = m_ClientIP;
    ret->m_SessionID = m_SessionID;
    m_HitID.Share();
    ret->m_HitID = m_HitID;
    ret->m_LoggedHitID = m_LoggedHitID;
    ret->m_SubHitIDCache = m_SubHitIDCache;
    ret->m_Dtab = m_Dtab;
    ret->m_ReqStatus = m_ReqStatus;
    ret->m_ReqTimer = m_ReqTimer;
    ret->m_BytesRd = m_BytesRd;
    ret->m_BytesWr = m_BytesWr;
    ret->m_Props = m_Props;
    ret->m_PropSet = m_PropSet;
    ret->m_IsRunning = m_IsRunning;
    ret->m_AutoIncOnPost = m_AutoIncOnPost;
    ret->m_Flags = m_Flags;
    return ret;
}

/////////////////////////////////////////////////////////////////////////////
// Validation and selection

// Hexadecimal or decimal digits only, not empty.
static bool s_AllOf(const string& str, size_t from, size_t to, int base)
{
    if (from >= to) {
        return false;
    }
    for (size_t i = from;  i < to;  ++i) {
        if (base == 16 ? !isxdigit((unsigned char) str[i])
                       : !isdigit((unsigned char) str[i])) {
            return false;
        }
    }
    return true;
}

bool CRequestContext::IsValidSessionID(const string& session_id)
{
    switch (GetAllowedSessionIDFormat()) {
    case eSessionIdFormat_Vorn:
    {
        size_t len = session_id.size();
        if (len < 24  ||  session_id[16] != '_'
            ||  session_id.compare(len - 3, 3, "SID") != 0
            ||  !s_AllOf(session_id, 0, 16, 16)
            ||  !s_AllOf(session_id, 17, len - 3, 10)) {
            return false;
        }
        // the request number fits in 32 bits
        string num = session_id.substr(17, len - 20);
        errno = 0;
        unsigned long long v = strtoull(num.c_str(), 0, 10);
        return errno != ERANGE  &&  v <= 0xFFFFFFFFULL;
    }
    case eSessionIdFormat_Standard:
        if (session_id.empty()) {
            return false;
        }
        for (char c : session_id) {
            if ( !isalnum((unsigned char) c)  &&  c != '_'  &&  c != '-'
                 &&  c != '.'  &&  c != ':'  &&  c != '@' ) {
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

CRequestContext::ESessionIDFormat CRequestContext::GetAllowedSessionIDFormat(void)
{
    return TSessionIdFormat::GetDefault();
}

void CRequestContext::SetAllowedSessionIDFormat(ESessionIDFormat fmt)
{
    TSessionIdFormat::SetDefault(fmt);
}

CRequestContext::EOnBadSessionID CRequestContext::GetBadSessionIDAction(void)
{
    return TOnBadSessionId::GetDefault();
}

void CRequestContext::SetBadSessionIDAction(EOnBadSessionID action)
{
    TOnBadSessionId::SetDefault(action);
}

static std::vector<string> s_SplitIds(const string& list)
{
    std::vector<string> ids;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find_first_of(", ", pos);
        if (end == string::npos) {
            end = list.size();
        }
        if (end > pos) {
            ids.push_back(list.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return ids;
}

string CRequestContext::SelectLastHitID(const string& hit_ids)
{
    if (hit_ids.find_first_of(", ") == string::npos) {
        return hit_ids;
    }
    std::vector<string> ids = s_SplitIds(hit_ids);
    return ids.empty() ? string() : ids.back();
}

string CRequestContext::SelectLastSessionID(const string& session_ids)
{
    if (session_ids.find_first_of(", ") == string::npos) {
        return session_ids;
    }
    std::vector<string> ids = s_SplitIds(session_ids);
    for (size_t i = ids.size();  i > 0;  --i) {
        if (ids[i - 1] != "UNK_SESSION") {
            return ids[i - 1];
        }
    }
    return string();
}

/////////////////////////////////////////////////////////////////////////////
// Pass-through values

void CRequestContext::x_SetPassThroughProp(CTempString name, CTempString value,
                                           bool update) const
{
    m_PassThroughProperties[string(name)] = string(value);
    if (update) {
        x_UpdateStdContextProp(name);
    }
}

const string& CRequestContext::x_GetPassThroughProp(CTempString name,
                                                    bool update) const
{
    static const string kEmpty;
    if (update) {
        x_UpdateStdPassThroughProp(name);
    }
    TPassThroughProperties::const_iterator it =
        m_PassThroughProperties.find(string(name));
    return it == m_PassThroughProperties.end() ? kEmpty : it->second;
}

bool CRequestContext::x_IsSetPassThroughProp(CTempString name, bool update) const
{
    if (update) {
        x_UpdateStdPassThroughProp(name);
    }
    return m_PassThroughProperties.count(string(name)) != 0;
}

void CRequestContext::x_ResetPassThroughProp(CTempString name, bool update) const
{
    if (m_PassThroughProperties.erase(string(name))  &&  update) {
        x_UpdateStdContextProp(name);
    }
}

void CRequestContext::x_UpdateStdPassThroughProp(CTempString name) const
{
    CRequestContext& self = const_cast<CRequestContext&>(*this);
    if (name.empty()  ||  NStr::EqualNocase(name, kPassThrough_Sid)) {
        if (x_IsSet(eProp_SessionID)) {
            x_SetPassThroughProp(kPassThrough_Sid, m_SessionID.GetOriginalString(),
                                 false);
        } else {
            string dflt = GetDiagContext().GetDefaultSessionID();
            if (dflt.empty()) {
                x_ResetPassThroughProp(kPassThrough_Sid, false);
            } else {
                x_SetPassThroughProp(kPassThrough_Sid, dflt, false);
            }
        }
    }
    if (name.empty()  ||  NStr::EqualNocase(name, kPassThrough_ClientIp)) {
        if (x_IsSet(eProp_ClientIP)) {
            x_SetPassThroughProp(kPassThrough_ClientIp, m_ClientIP, false);
        } else {
            x_ResetPassThroughProp(kPassThrough_ClientIp, false);
        }
    }
    if (name.empty()  ||  NStr::EqualNocase(name, kPassThrough_Dtab)) {
        if (x_IsSet(eProp_Dtab)) {
            x_SetPassThroughProp(kPassThrough_Dtab, m_Dtab, false);
        } else {
            x_ResetPassThroughProp(kPassThrough_Dtab, false);
        }
    }
    if (name.empty()  ||  NStr::EqualNocase(name, kPassThrough_Phid)) {
        self.x_UpdateSubHitID(false, CTempString());
        x_SetPassThroughProp(kPassThrough_Phid, m_SubHitIDCache, false);
    }
}

void CRequestContext::x_UpdateStdContextProp(CTempString name) const
{
    CRequestContext& self = const_cast<CRequestContext&>(*this);
    static const char* const kNames[] = {
        kPassThrough_Sid, kPassThrough_Phid, kPassThrough_ClientIp, kPassThrough_Dtab
    };
    for (int i = 0;  i < 4;  ++i) {
        bool this_one = !name.empty()  &&  NStr::EqualNocase(name, kNames[i]);
        if ( !name.empty()  &&  !this_one ) {
            continue;
        }
        TPassThroughProperties::const_iterator it =
            m_PassThroughProperties.find(kNames[i]);
        if (it != m_PassThroughProperties.end()) {
            const string value = it->second;
            // The ids go out again in header lines; one that cannot is
            // not taken from a caller.
            const bool id_ok = IsValidHeaderValue(value);
            switch (i) {
            case 0: if (id_ok) self.SetSessionID(value); break;
            case 1: if (id_ok) self.SetHitID(value);     break;
            case 2: self.SetClientIP(value); break;
            case 3: self.SetDtab(value);     break;
            }
        } else if (this_one) {
            switch (i) {
            case 0: self.UnsetSessionID(); break;
            case 1: self.UnsetHitID();     break;
            case 2: self.UnsetClientIP();  break;
            case 3: self.UnsetDtab();      break;
            }
        }
        if (this_one) {
            break;
        }
    }
}

// Letters, digits and '!$()*-._ stay, a blank is '+', the rest %XX.
static string s_PassThroughEncode(const string& str)
{
    static const char kHex[] = "0123456789ABCDEF";
    string out;
    for (unsigned char c : str) {
        if (isalnum(c)  ||  (c  &&  strchr("'!$()*-._", c))) {
            out += (char) c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

string CRequestContext_PassThrough::Serialize(EFormat format) const
{
    m_Context->x_UpdateStdPassThroughProp(CTempString());
    if (format != eUrlEncodedFormat) {
        return string();
    }
    string out;
    for (const auto& prop : m_Context->m_PassThroughProperties) {
        if ( !out.empty() ) {
            out += '&';
        }
        out += s_PassThroughEncode(prop.first);
        out += '=';
        out += s_PassThroughEncode(prop.second);
    }
    return out;
}

void CRequestContext_PassThrough::Deserialize(CTempString data, EFormat format)
{
    if (format == eUrlEncodedFormat) {
        m_Context->m_PassThroughProperties.clear();
        string text(data);
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('&', pos);
            if (end == string::npos) {
                end = text.size();
            }
            if (end > pos) {
                string item = text.substr(pos, end - pos);
                size_t eq = item.find('=');
                string name = NStr::URLDecode(item.substr(0, eq));
                string value = eq == string::npos ? string()
                                                  : NStr::URLDecode(item.substr(eq + 1));
                m_Context->m_PassThroughProperties.insert(std::make_pair(name, value));
            }
            pos = end + 1;
        }
    }
    m_Context->x_UpdateStdContextProp(CTempString());
}

} // namespace vorn
