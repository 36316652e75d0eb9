#ifndef CORELIB___REQUEST_CTX__HPP
#define CORELIB___REQUEST_CTX__HPP

/// @file request_ctx.hpp
/// One unit of work as the application log sees it: its number, session,
/// hit id, client, status, byte counts, timer and properties.

#include <corelib/vornobj.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vorntime.hpp>
#include <corelib/vornstr.hpp>

#include <atomic>
#include <map>
#include <string>

namespace vorn {

class CRequestContextException : public CException
{
public:
    enum EErrCode : int {
        eBadSession,
        eBadHit
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CRequestContextException, CException);
};

/// A hit id with the counter of its sub-hit ids; clones share the counter.
class CSharedHitId
{
public:
    explicit CSharedHitId(const string& hit_id = string())
        : m_HitId(hit_id), m_SubHitId(0) {}

    const string& GetHitId(void) const { return m_HitId; }
    bool Empty(void) const { return m_HitId.empty(); }
    /// The current (increment false) or the next sub-hit number.
    unsigned int GetSubHitId(bool increment);
    /// Make the counter shared, so that copies continue one sequence.
    void Share(void);

private:
    string         m_HitId;
    unsigned int   m_SubHitId;
    CRef<CObjectFor<CAtomicCounter> > m_Shared;
};

class CRequestContext : public CObject
{
public:
    enum EContextFlags {
        fResetCountersOnStart = 1 << 0
    };
    typedef int TContextFlags;

    explicit CRequestContext(TContextFlags flags = 0);
    virtual ~CRequestContext(void);

    typedef unsigned long long TCount;
    typedef long long          TBytes;

    static TCount GetNextRequestID(void);
    static void SetDefaultAutoIncRequestIDOnPost(bool enable);
    static bool GetDefaultAutoIncRequestIDOnPost(void);

    TCount GetRequestID(void) const { return m_RequestID; }
    void   SetRequestID(TCount rid) { x_Set(eProp_RequestID); m_RequestID = rid; }
    bool   IsSetRequestID(void) const { return x_IsSet(eProp_RequestID); }
    void   UnsetRequestID(void) { x_Unset(eProp_RequestID); m_RequestID = 0; }
    /// A new id from GetNextRequestID.
    TCount SetRequestID(void) { SetRequestID(GetNextRequestID()); return m_RequestID; }

    EDiagAppState GetAppState(void) const;
    void SetAppState(EDiagAppState state) { m_AppState = state; }

    const string& GetClientIP(void) const { return m_ClientIP; }
    /// Not an IP address: "0.0.0.0" is stored and an Error posted.
    void SetClientIP(const string& client);
    bool IsSetClientIP(void) const { return x_IsSet(eProp_ClientIP); }
    void UnsetClientIP(void) { x_Unset(eProp_ClientIP); m_ClientIP.clear(); }

    /// The set id, or the process's default one.
    string GetSessionID(void) const;
    string GetEncodedSessionID(void) const;
    void   SetSessionID(const string& session);
    /// Generate one of the system's form and set it.
    const string& SetSessionID(void);
    bool   IsSetSessionID(void) const { return x_IsSet(eProp_SessionID); }
    void   UnsetSessionID(void);

    void   SetHitID(const string& hit);
    /// Generate one and set it.
    const string& SetHitID(void);
    bool   IsSetHitID(void) const { return x_IsSet(eProp_HitID); }
    void   UnsetHitID(void);
    string GetHitID(void) const
    {
        return x_GetHitID(CDiagContext::eDefaultHitId_Generate);
    }
    /// The next (or the current) sub-hit id.
    const string& GetNextSubHitID(CTempString prefix = CTempString())
    {
        x_UpdateSubHitID(true, prefix);
        return m_SubHitIDCache;
    }
    const string& GetCurrentSubHitID(CTempString prefix = CTempString())
    {
        x_UpdateSubHitID(false, prefix);
        return m_SubHitIDCache;
    }

    const string& GetDtab(void) const { return m_Dtab; }
    void SetDtab(const string& dtab) { x_Set(eProp_Dtab); m_Dtab = dtab; }
    bool IsSetDtab(void) const { return x_IsSet(eProp_Dtab); }
    void UnsetDtab(void) { x_Unset(eProp_Dtab); }

    int  GetRequestStatus(void) const { return m_ReqStatus; }
    void SetRequestStatus(int status) { x_Set(eProp_ReqStatus); m_ReqStatus = status; }
    bool IsSetRequestStatus(void) const { return x_IsSet(eProp_ReqStatus); }
    void UnsetRequestStatus(void) { x_Unset(eProp_ReqStatus); m_ReqStatus = 0; }

    TBytes GetBytesRd(void) const { return m_BytesRd; }
    void   SetBytesRd(TBytes bytes) { x_Set(eProp_BytesRd); m_BytesRd = bytes; }
    bool   IsSetBytesRd(void) const { return x_IsSet(eProp_BytesRd); }
    void   UnsetBytesRd(void) { x_Unset(eProp_BytesRd); m_BytesRd = 0; }
    TBytes GetBytesWr(void) const { return m_BytesWr; }
    void   SetBytesWr(TBytes bytes) { x_Set(eProp_BytesWr); m_BytesWr = bytes; }
    bool   IsSetBytesWr(void) const { return x_IsSet(eProp_BytesWr); }
    void   UnsetBytesWr(void) { x_Unset(eProp_BytesWr); m_BytesWr = 0; }

    const CStopWatch& GetRequestTimer(void) const { return m_ReqTimer; }
    CStopWatch&       GetRequestTimer(void) { return m_ReqTimer; }

    typedef std::map<string, string> TProperties;
    void SetProperty(const string& name, const string& value) { m_Props[name] = value; }
    const string& GetProperty(const string& name) const;
    bool IsSetProperty(const string& name) const { return m_Props.count(name) != 0; }
    void UnsetProperty(const string& name) { m_Props.erase(name); }
    const TProperties& GetProperties(void) const { return m_Props; }

    bool GetAutoIncRequestIDOnPost(void) const { return m_AutoIncOnPost; }
    void SetAutoIncRequestIDOnPost(bool enable) { m_AutoIncOnPost = enable; }

    void StartRequest(void);
    /// Logs the hit id when not yet done, then resets.
    void StopRequest(void);
    bool IsRunning(void) const { return m_IsRunning; }
    /// Everything of the request, but the properties, the dtab and the
    /// flags, back to unset.
    void Reset(void);
    CRef<CRequestContext> Clone(void) const;

    enum ESessionIDFormat {
        eSessionIdFormat_Vorn     = 0,
        eSessionIdFormat_Standard = 1,
        eSessionIdFormat_Other    = 2
    };
    enum EOnBadSessionID {
        eBadSessionId_Allow           = 0,
        eBadSessionId_AllowAndReport  = 1,
        eBadSessionId_Ignore          = 2,
        eBadSessionId_IgnoreAndReport = 3,
        eBadSessionId_Throw           = 4
    };
    enum EOnBadHitID {
        eBadHitId_Allow           = 0,
        eBadHitId_AllowAndReport  = 1,
        eBadHitId_Ignore          = 2,
        eBadHitId_IgnoreAndReport = 3,
        eBadHitId_Throw           = 4
    };
    static bool             IsValidSessionID(const string& session_id);
    static ESessionIDFormat GetAllowedSessionIDFormat(void);
    static void             SetAllowedSessionIDFormat(ESessionIDFormat fmt);
    static EOnBadSessionID  GetBadSessionIDAction(void);
    static void             SetBadSessionIDAction(EOnBadSessionID action);
    static bool             IsValidHitID(const string& hit_id);
    /// Whether the text can be the value of one HTTP header line: no line
    /// break, no other control byte but the tab.  Ids that arrive with a
    /// request go out again in header lines, so nothing else passes.
    static bool             IsValidHeaderValue(CTempString text);

    static string SelectLastHitID(const string& hit_ids);
    static string SelectLastSessionID(const string& session_ids);

    // Used by the diagnostics
    EDiagAppState x_GetOwnAppState(void) const { return m_AppState; }
    long long     x_GetOwnerTID(void) const { return m_OwnerTID; }
    void          x_SetOwnerTID(long long tid) { m_OwnerTID = tid; }
    string x_GetHitID(CDiagContext::EDefaultHitIDFlags flag) const;
    void   x_SetHitID(const CSharedHitId& hit_id);
    void   x_UpdateSubHitID(bool increment, CTempString prefix);
    void   x_LogHitID(bool ignore_app_state = false) const;

    // Values passed on to sub-requests; names compared without case
    void          x_SetPassThroughProp(CTempString name, CTempString value,
                                       bool update) const;
    const string& x_GetPassThroughProp(CTempString name, bool update) const;
    bool          x_IsSetPassThroughProp(CTempString name, bool update) const;
    void          x_ResetPassThroughProp(CTempString name, bool update) const;
    void          x_UpdateStdPassThroughProp(CTempString name) const;
    void          x_UpdateStdContextProp(CTempString name) const;

private:
    CRequestContext(const CRequestContext&) = delete;
    CRequestContext& operator=(const CRequestContext&) = delete;

    enum EProperty {
        eProp_RequestID = 1 << 0,
        eProp_ClientIP  = 1 << 1,
        eProp_SessionID = 1 << 2,
        eProp_HitID     = 1 << 3,
        eProp_ReqStatus = 1 << 4,
        eProp_BytesRd   = 1 << 5,
        eProp_BytesWr   = 1 << 6,
        eProp_Dtab      = 1 << 7
    };
    bool x_IsSet(EProperty p) const { return (m_PropSet & p) != 0; }
    void x_Set(EProperty p) { m_PropSet |= p; }
    void x_Unset(EProperty p) { m_PropSet &= ~p; }

    typedef std::map<string, string, PNocase> TPassThroughProperties;

    TCount           m_RequestID;
    EDiagAppState    m_AppState;
    string           m_ClientIP;
    CEncodedString   m_SessionID;
    mutable CSharedHitId m_HitID;
    string           m_Dtab;
    mutable bool     m_LoggedHitID;
    int              m_ReqStatus;
    CStopWatch       m_ReqTimer;
    TBytes           m_BytesRd;
    TBytes           m_BytesWr;
    TProperties      m_Props;
    int              m_PropSet;
    bool             m_IsRunning;
    bool             m_AutoIncOnPost;
    TContextFlags    m_Flags;
    string           m_SubHitIDCache;
    long long        m_OwnerTID;
    mutable TPassThroughProperties m_PassThroughProperties;

    friend class CRequestContext_PassThrough;
};

/// A standard name of the values a request passes on: 0 "vorn_st",
/// 1 "vorn_phid"; any other index gives the empty text.
const char* g_GetVornString(int index);

/// The values a request passes on to its sub-requests, as text.
class CRequestContext_PassThrough
{
public:
    enum EFormat {
        eUrlEncodedFormat = 0
    };
    explicit CRequestContext_PassThrough(CRequestContext& ctx) : m_Context(&ctx) {}

    string Serialize(EFormat format) const;
    void   Deserialize(CTempString data, EFormat format);

private:
    CRef<CRequestContext> m_Context;
};

} // namespace vorn

#endif // CORELIB___REQUEST_CTX__HPP
