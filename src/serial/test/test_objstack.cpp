// The object stack: growth, frame texts, traces, paths and the namespace
// decision.

#include "serial_test_util.hpp"

using namespace vorn;
using namespace vorn_test;

namespace {

typedef CObjectStackFrame F;

/// A stack that counts path-hook switches and can fail on unended frames.
class CTestStack : public CObjectStack
{
public:
    int  m_SetHooks = 0;
    int  m_UnsetHooks = 0;
    bool m_ThrowUnended = false;
    virtual string GetStackTrace(void) const { return GetStackTraceASN(); }
    virtual string GetPosition(void) const { return "pos"; }
protected:
    virtual void x_SetPathHooks(bool set) { ++(set ? m_SetHooks : m_UnsetHooks); }
    virtual void UnendedFrame(void)
    {
        if (m_ThrowUnended) {
            SERIAL_THROW(eFail, "internal error: unended object stack frame");
        }
    }
};

} // namespace

TEST(ObjectStack, GrowsByDoublingAndKeepsFrames)
{
    CTestStack stk;
    for (int i = 1;  i <= 40;  ++i) {
        stk.PushFrame(F::eFrameNamed, GetPointTypeInfo(),
                      reinterpret_cast<TConstObjectPtr>(intptr_t(i)));
    }
    EXPECT_EQ(stk.GetStackDepth(), 40u);
    for (size_t i = 0;  i < 40;  ++i) {
        EXPECT_EQ(stk.FetchFrameFromTop(i).GetObjectPtr(),
                  reinterpret_cast<TConstObjectPtr>(intptr_t(40 - i)));
        EXPECT_EQ(stk.FetchFrameFromTop(i).GetTypeInfo(), GetPointTypeInfo());
    }
    while ( !stk.StackIsEmpty() ) {
        stk.PopFrame();
    }
    // popped frames start clean
    EXPECT_EQ(stk.PushFrame(F::eFrameClassMember).GetTypeInfo(), nullptr);
}

TEST(ObjectStack, FrameNamesAndInfo)
{
    CTestStack stk;
    CMemberId id("id"), tag3(3);
    struct SCase { F::EFrameType kind; const CMemberId* member; const char* name; };
    const SCase cases[] = {
        { F::eFrameClass,         0,     ""     },
        { F::eFrameChoice,        0,     ""     },
        { F::eFrameArray,         0,     "[]"   },
        { F::eFrameArrayElement,  0,     "[]"   },
        { F::eFrameClassMember,   &id,   ".id"  },
        { F::eFrameChoiceVariant, &tag3, ".[3]" },
        { F::eFrameClassMember,   0,     ""     },
    };
    for (const SCase& k : cases) {
        stk.PushFrame(k.kind);
        if (k.member) stk.SetTopMemberId(*k.member);
        EXPECT_EQ(stk.TopFrame().GetFrameName(), k.name);
        stk.PopFrame();
    }
    stk.PushFrame(F::eFrameNamed, GetPointTypeInfo());
    EXPECT_EQ(stk.TopFrame().GetFrameName(), "Point");
    stk.PushFrame(F::eFrameClassMember);
    stk.SetTopMemberId(id);
    EXPECT_EQ(stk.TopFrame().GetFrameInfo(),
              " Frame type= eFrameClassMember, Member name= id");
    EXPECT_EQ(stk.FetchFrameFromTop(1).GetFrameInfo(),
              " Frame type= eFrameNamed, Object type= Point");
}

TEST(ObjectStack, TraceAndPathNameTheMemberChain)
{
    CTestStack stk;
    EXPECT_EQ(stk.GetStackTraceASN(), "stack is empty");
    stk.PushFrame(F::eFrameOther);
    EXPECT_EQ(stk.GetStackTraceASN(), "?");
    stk.PopFrame();

    CMemberId set("set"), seqset("seq-set"), seq("seq"), attr("attr"), tag3(3);
    attr.SetAttlist();
    stk.PushFrame(F::eFrameNamed, GetPointTypeInfo());
    stk.PushFrame(F::eFrameChoice, GetPointTypeInfo());
    stk.PushFrame(F::eFrameChoiceVariant);
    stk.SetTopMemberId(set);
    stk.PushFrame(F::eFrameClass, GetPointTypeInfo());
    stk.PushFrame(F::eFrameClassMember);
    stk.SetTopMemberId(seqset);
    stk.PushFrame(F::eFrameArray, GetPointTypeInfo());
    stk.PushFrame(F::eFrameArrayElement, GetPointTypeInfo());
    stk.PushFrame(F::eFrameClassMember);
    stk.SetTopMemberId(attr);
    stk.PushFrame(F::eFrameChoiceVariant);
    stk.SetTopMemberId(tag3);
    EXPECT_EQ(stk.GetStackTraceASN(), "Point.set.seq-set.E.attr.[3]");
    // attribute-list members are no part of the path; unnamed ones by tag
    EXPECT_EQ(stk.GetStackPath(), "Point.set.seq-set.3");
    while ( !stk.StackIsEmpty() ) stk.PopFrame();
    // an empty stack keeps the last path
    EXPECT_EQ(stk.GetStackPath(), "Point.set.seq-set.3");
}

TEST(ObjectStack, WatchedPathFollowsMembersAndSwitchesHooks)
{
    CTestStack stk;
    CMemberId x("x"), y("y"), notag("inner");
    notag.SetNotag();
    stk.PushFrame(F::eFrameNamed, GetPointTypeInfo());
    stk.WatchPathHooks();
    stk.PushFrame(F::eFrameClass, GetPointTypeInfo());
    stk.PushFrame(F::eFrameClassMember);
    stk.SetTopMemberId(x);
    EXPECT_EQ(stk.GetStackPath(), "Point.x");
    stk.SetTopMemberId(y);
    EXPECT_EQ(stk.GetStackPath(), "Point.y");
    stk.SetTopMemberId(notag);
    EXPECT_EQ(stk.GetStackPath(), "Point");
    stk.PopFrame();
    stk.PopFrame();
    EXPECT_EQ(stk.GetStackPath(), "Point");
    EXPECT_EQ(stk.m_SetHooks, 2);
    EXPECT_EQ(stk.m_UnsetHooks, 2);
}

TEST(ObjectStack, PopErrorFrameRemovesTheFrameEvenWhenUnendedFails)
{
    CTestStack stk;
    stk.PushFrame(F::eFrameNamed, GetPointTypeInfo());
    stk.m_ThrowUnended = true;
    EXPECT_SERIAL_ERROR(stk.PopErrorFrame(), "unended object stack frame");
    EXPECT_TRUE(stk.StackIsEmpty());
}

TEST(ObjectStack, NamespaceDecisionIsCachedInFrames)
{
    CTestStack stk;
    EXPECT_TRUE(stk.IsNsQualified());
    CVoidTypeInfo plain, unqualified;
    unqualified.SetNsQualified(false);
    stk.PushFrame(F::eFrameNamed, &unqualified);
    stk.PushFrame(F::eFrameClass, &plain);
    EXPECT_FALSE(stk.IsNsQualified());
    unqualified.SetNsQualified(true);
    // the first answer stays in the frame
    EXPECT_FALSE(stk.IsNsQualified());
    stk.PopFrame();
    stk.PopFrame();

    CMemberId attr("a");
    attr.SetAttlist();
    stk.PushFrame(F::eFrameNamed, &plain);
    stk.PushFrame(F::eFrameClassMember);
    stk.SetTopMemberId(attr);
    EXPECT_FALSE(stk.IsNsQualified());
    stk.PopFrame();
    // a type with a module name is qualified
    stk.PushFrame(F::eFrameClass, GetPointTypeInfo());
    EXPECT_TRUE(stk.IsNsQualified());
}

TEST(ObjectStack, CompressedFlagOfTheNearestMember)
{
    CTestStack stk;
    EXPECT_FALSE(stk.IsCompressed());
    CMemberId packed("bits");
    packed.SetCompressed();
    stk.PushFrame(F::eFrameClassMember);
    stk.SetTopMemberId(packed);
    stk.PushFrame(F::eFrameArrayElement, GetPointTypeInfo());
    EXPECT_TRUE(stk.IsCompressed());
}
