// The request context: id validation and the reaction to bad ids, hit
// and sub-hit ids, reset and clone, the pass-through values.

#include "diag_test_util.hpp"

#include <corelib/request_ctx.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using vorn_test::CDiagCapture;

namespace {
typedef CRequestContext CRC;

// Restores the session-id settings.
struct SSessionSettings
{
    // The format and the action are static settings shared by all contexts, so a test creates this
    // guard before its first change. The destructor puts them back even when a failed assertion
    // leaves the test early.
    SSessionSettings(void)
        : m_Format(CRC::GetAllowedSessionIDFormat()),
          m_Action(CRC::GetBadSessionIDAction()) {}
    ~SSessionSettings(void)
    {
        CRC::SetAllowedSessionIDFormat(m_Format);
        CRC::SetBadSessionIDAction(m_Action);
    }
    CRC::ESessionIDFormat m_Format;
    CRC::EOnBadSessionID  m_Action;
};
} // namespace

TEST(RequestContext, SessionIdFormats)
{
    SSessionSettings keep;
    // The eSessionIdFormat_Vorn cases each break one rule: three digits after the underscore
    // instead of four, a lower case suffix, a G among the 16 hexadecimal digits, and a number of
    // eleven digits. The standard form refuses an empty id and a space, while the last format
    // takes both.
    struct {
        CRC::ESessionIDFormat fmt;
        const char*           sid;
        bool                  valid;
    } cases[] = {
        { CRC::eSessionIdFormat_Vorn, "0123456789ABCDEF_0001SID", true },
        { CRC::eSessionIdFormat_Vorn, "0123456789ABCDEF_001SID", false },
        { CRC::eSessionIdFormat_Vorn, "0123456789ABCDEF_0001sid", false },
        { CRC::eSessionIdFormat_Vorn, "0123456789ABCDEG_0001SID", false },
        { CRC::eSessionIdFormat_Vorn, "0123456789ABCDEF_99999999999SID", false },
        { CRC::eSessionIdFormat_Standard, "", false },
        { CRC::eSessionIdFormat_Standard, "a b", false },
        { CRC::eSessionIdFormat_Standard, "a.b:c-d_e@f", true },
        { CRC::eSessionIdFormat_Other, "", true },
        { CRC::eSessionIdFormat_Other, "a b", true },
    };
    for (const auto& c : cases) {
        CRC::SetAllowedSessionIDFormat(c.fmt);
        EXPECT_EQ(c.valid, CRC::IsValidSessionID(c.sid)) << c.fmt << " " << c.sid;
    }
}

TEST(RequestContext, BadSessionIdActions)
{
    SSessionSettings keep;
    CRC::SetAllowedSessionIDFormat(CRC::eSessionIdFormat_Standard);
    CRef<CRC> rc(new CRC);
    {
        CDiagCapture cap(eDiag_Info);
        rc->SetSessionID("a b");                 // the default: allow and report
        cap.ExpectOne(eDiag_Warning, 107, 26, "Bad session ID format: a b");
        // The id is kept although it was reported: one getter returns it as given, the other with
        // the space encoded as a plus sign.
        EXPECT_EQ("a b", rc->GetSessionID());
        EXPECT_EQ("a+b", rc->GetEncodedSessionID());
    }
    // Ignoring drops the new id and leaves the earlier one in place, so "a b" survives "c d".
    CRC::SetBadSessionIDAction(CRC::eBadSessionId_Ignore);
    rc->SetSessionID("c d");
    EXPECT_EQ("a b", rc->GetSessionID());
    // The exception comes before any change, so the context still holds "a b" after the catch.
    CRC::SetBadSessionIDAction(CRC::eBadSessionId_Throw);
    try {
        rc->SetSessionID("e f");
        ADD_FAILURE() << "no exception";
    } catch (const CRequestContextException& e) {
        EXPECT_EQ(CRequestContextException::eBadSession, e.GetErrCode());
        EXPECT_EQ("Bad session ID format: e f", e.GetMsg());
    }
    EXPECT_EQ("a b", rc->GetSessionID());

    // generated ids have the system's own form
    CRC::SetAllowedSessionIDFormat(CRC::eSessionIdFormat_Vorn);
    // The part after the underscore is the request id, padded with zeros to at least four digits:
    // 7 gives 0007, while 123456 is not cut. substr(16) skips the 16 digits in front, which the
    // test does not predict.
    for (auto c : { std::make_pair(7ULL, "_0007SID"), std::make_pair(123456ULL, "_123456SID") }) {
        rc->SetRequestID(c.first);
        string sid = rc->SetSessionID();
        EXPECT_EQ(c.second, sid.substr(16)) << sid;
        EXPECT_TRUE(CRC::IsValidSessionID(sid));
    }
    // Without a request id the number part falls back to 0.
    rc->UnsetRequestID();
    EXPECT_EQ("_0000SID", rc->SetSessionID().substr(16));
}

TEST(RequestContext, ClientIpAndSelection)
{
    CRef<CRC> rc(new CRC);
    {
        CDiagCapture cap(eDiag_Info);
        rc->SetClientIP("abc");
        cap.ExpectOne(eDiag_Error, 107, 25, "Bad client IP value: abc");
    }
    EXPECT_TRUE(rc->IsSetClientIP());
    EXPECT_EQ("0.0.0.0", rc->GetClientIP());
    rc->SetClientIP("::1");
    EXPECT_EQ("::1", rc->GetClientIP());

    // The last item wins unless it is UNK_SESSION, in which case a real id before it is taken. A
    // lone UNK_SESSION comes back as it is, but a list of nothing else gives an empty string.
    EXPECT_EQ("a", CRC::SelectLastSessionID("a, UNK_SESSION"));
    EXPECT_EQ("UNK_SESSION", CRC::SelectLastSessionID("UNK_SESSION"));
    EXPECT_EQ("", CRC::SelectLastSessionID("UNK_SESSION,UNK_SESSION"));
    // Empty items are passed over, so a trailing comma does not hide h2.
    EXPECT_EQ("h2", CRC::SelectLastHitID("h1, h2,"));
    EXPECT_EQ("", CRC::SelectLastHitID(", ,"));
}

TEST(RequestContext, HitIds)
{
    // An empty id is valid, but an empty part next to a dot is not. A part after the dot may mix
    // letters and digits, as x5 and 7a do, while x with no digit is refused.
    struct {
        const char* hit;
        bool        valid;
    } cases[] = {
        { "ABC", true }, { "ABC.1", true }, { "ABC.1.22", true }, { "ABC.x5.7a", true },
        { "", true }, { ".ABC", false }, { "ABC.", false }, { "ABC..1", false },
        { "ABC.x.1", false }, { "A#B", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.valid, CRC::IsValidHitID(c.hit)) << c.hit;
    }

    CRef<CRC> rc(new CRC);
    rc->SetHitID("H");
    // Uses up H.1, so that the next call shows the count moving on.
    rc->GetNextSubHitID();
    EXPECT_EQ("H.2", rc->GetNextSubHitID());
    EXPECT_EQ("H.2", rc->GetCurrentSubHitID());
    // A clone goes on with the same sub-hit counter instead of a copy: it draws 3, the original 4,
    // the clone 5. A prefix only changes the text in front of the number and has no count of its
    // own.
    CRef<CRC> clone = rc->Clone();
    EXPECT_EQ("H.3", clone->GetNextSubHitID());
    EXPECT_EQ("H.4", rc->GetNextSubHitID());
    EXPECT_EQ("H.x5", clone->GetNextSubHitID("x"));

    // after it was logged, setting even the same id is reported
    CDiagCapture cap(eDiag_Info);
    // Marks the hit ID as logged; from here on a change is reported, which the plain SetHitID() at
    // the start did not need.
    rc->x_LogHitID(true);
    rc->SetHitID("H");
    const vorn_test::SCaptured* w = vorn_test::FindPost(cap.Posted(), "Changing hit ID");
    // Has to be an ASSERT, since the pointer is used on the next line.
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(28, w->err_subcode);
    // The 5 was drawn through the clone with a prefix, yet the original shows it without one, as
    // the number is shared and the prefix is not. A restarted counter would show here.
    EXPECT_EQ("H.5", rc->GetCurrentSubHitID());   // nothing else changed
}

TEST(RequestContext, ResetAndRequests)
{
    // With this flag StartRequest() drops the status and sets the byte count to 0 while leaving it
    // marked as set.
    CRef<CRC> rc(new CRC(CRC::fResetCountersOnStart));
    rc->SetRequestStatus(500);
    rc->SetProperty("p", "v");
    rc->SetDtab("d");
    rc->SetBytesRd(10);
    rc->StartRequest();
    EXPECT_TRUE(rc->IsRunning());
    EXPECT_FALSE(rc->IsSetRequestStatus());
    EXPECT_EQ(0, rc->GetBytesRd());
    EXPECT_TRUE(rc->IsSetBytesRd());
    rc->SetClientIP("10.1.2.3");
    // Stopping clears what belongs to one request, such as the client IP and the byte counts, but
    // keeps properties and the dtab for the next one.
    rc->StopRequest();
    EXPECT_FALSE(rc->IsRunning());
    EXPECT_FALSE(rc->IsSetClientIP());
    EXPECT_FALSE(rc->IsSetBytesRd());
    EXPECT_EQ("v", rc->GetProperty("p"));
    EXPECT_EQ("d", rc->GetDtab());
    EXPECT_TRUE(rc->IsSetDtab());
}

TEST(RequestContext, PassThrough)
{
    SSessionSettings keep;
    CRC::SetAllowedSessionIDFormat(CRC::eSessionIdFormat_Standard);
    CRef<CRC> rc(new CRC);
    // The pass-through object works on the context it is given, so the results are read from rc.
    CRequestContext_PassThrough pt(*rc);
    // vorn_sid becomes the session id and other names become properties. Values are URL-decoded,
    // so 1+2%21 turns into "1 2!"; names match regardless of case, which makes X a duplicate of x;
    // the empty items at the end do no harm.
    pt.Deserialize("vorn_sid=abc&x=1+2%21&X=3&&", CRequestContext_PassThrough::eUrlEncodedFormat);
    EXPECT_EQ("abc", rc->GetSessionID());
    EXPECT_EQ("1 2!", rc->x_GetPassThroughProp("x", false));
    EXPECT_EQ("1 2!", rc->x_GetPassThroughProp("X", false));   // the first one kept

    CRef<CRC> rc2(new CRC);
    rc2->SetHitID("HIT");
    rc2->x_SetPassThroughProp("a b", "c&d", false);
    CRequestContext_PassThrough pt2(*rc2);
    string text = pt2.Serialize(CRequestContext_PassThrough::eUrlEncodedFormat);
    // Name and value are both encoded, so the & inside the value cannot be taken for a separator.
    EXPECT_EQ(0u, text.find("a+b=c%26d&")) << text;
    // No sub-hit id has been drawn yet, hence the .0 after the hit id.
    EXPECT_NE(string::npos, text.find("vorn_phid=HIT.0")) << text;
}

// The ids a caller passes on go out again in header lines.
TEST(RequestContext, PassThroughIdsThatCannotStandInAHeaderLine)
{
    // A null sid or hit means that the id must stay unset. The control characters arrive
    // percent-encoded, so the check has to look at the decoded text: CR, LF, NUL and DEL are
    // refused.
    struct SCase { const char* text; const char* sid; const char* hit; } cases[] = {
        { "vorn_sid=S1&vorn_phid=H1.2", "S1", "H1.2" },
        { "vorn_sid=S1%0D%0AX:%201&vorn_phid=H1%0AX", nullptr, nullptr },
        { "vorn_sid=S%00&vorn_phid=H%7F", nullptr, nullptr },
        { "vorn_sid=S1%09x&vorn_phid=H%09x", "S1\tx", "H\tx" },   // a tab can stand
    };
    SSessionSettings keep;
    // Even the action that lets badly formed ids through must not let these in.
    CRC::SetBadSessionIDAction(CRC::eBadSessionId_AllowAndReport);
    CDiagCapture quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new context for each case, so that an id accepted earlier cannot pass for one of this
        // case.
        CRef<CRC> rc(new CRC);
        CRequestContext_PassThrough(*rc).Deserialize(
            c.text, CRequestContext_PassThrough::eUrlEncodedFormat);
        EXPECT_EQ(c.sid != nullptr, rc->IsSetSessionID());
        EXPECT_EQ(c.hit != nullptr, rc->IsSetHitID());
        if (c.sid) {
            EXPECT_EQ(c.sid, rc->GetSessionID());
        }
        if (c.hit) {
            EXPECT_EQ(c.hit, rc->x_GetHitID(CDiagContext::eDefaultHitId_Lookup));
        }
    }
}

TEST(RequestContext, DefaultHitIdSharesOneSubHitSequence)
{
    // Neither context has a hit ID of its own, so both fall back to this default and draw numbers
    // from one counter kept with it.
    GetDiagContext().SetDefaultHitID("DFLT");
    CRef<CRC> a(new CRC), b(new CRC);
    EXPECT_EQ("DFLT.1", a->GetNextSubHitID());
    EXPECT_EQ("DFLT.2", b->GetNextSubHitID());
    EXPECT_EQ("DFLT.3", a->GetNextSubHitID());
}
