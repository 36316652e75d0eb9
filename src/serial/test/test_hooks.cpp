// Hook slots, local hook sets, guards and path hooks with their patterns.

#include "serial_test_util.hpp"
#include <serial/objhook.hpp>
#include <serial/impl/pathhook.hpp>

using namespace vorn;
using namespace vorn_test;

namespace {

typedef CObjectStackFrame F;

// Reads the value in the default way and then adds its tag, so the result shows which hook ran:
// token 1 with tag 10 gives 11.
class CTagHook : public CReadObjectHook
{
public:
    explicit CTagHook(int tag) : m_Tag(tag) {}
    virtual void ReadObject(CObjectIStream& in, const CObjectInfo& object)
    {
        DefaultRead(in, object);
        *static_cast<int*>(object.GetObjectPtr()) += m_Tag;
    }
    int m_Tag;
};

/// A fresh int description whose reads add nothing.
class CIntInfo : public CPrimitiveTypeInfo
{
public:
    // A new instance starts with no hooks and a zero count. The shared int description would carry
    // its state from one test to the next.
    CIntInfo(void) : CPrimitiveTypeInfo(sizeof(int), ePrimitiveValueInteger)
    {
        // The read and the skip function each take one token, so the stream stands at the same
        // place after either.
        SetReadFunction([](CObjectIStream& in, TTypeInfo, TObjectPtr p) {
            *static_cast<int*>(p) = in.ReadInt4();
        });
        SetSkipFunction([](CObjectIStream& in, TTypeInfo) { in.ReadInt4(); });
    }
};

// Feeds the token 1, so the result is 1 without a hook and 1 plus the tag with one.
int s_Read(TTypeInfo type, CLogIStream& in)
{
    in.Add("1");
    int value = 0;
    type->ReadData(in, &value);
    return value;
}

/// A description named for GetTypeInfo in the typed guard.
struct SGuarded
{
    // The object must be the same on every call, since the typed guard and the test both reach it
    // through this function.
    static TTypeInfo GetTypeInfo(void)
    {
        static CIntInfo info;
        return &info;
    }
};

} // namespace

TEST(Hooks, GlobalHookThenResetRestoresTheDefault)
{
    CIntInfo t;
    // Kept to show that the reset brings back the very same function and not just the same
    // behaviour.
    TTypeReadFunction def = t.GetCurrentReadFunction();
    CLogIStream in;
    CRef<CTagHook> hook(new CTagHook(10));
    t.SetGlobalReadHook(hook.GetPointer());
    EXPECT_EQ(s_Read(&t, in), 11);
    t.ResetGlobalReadHook();
    EXPECT_EQ(t.GetCurrentReadFunction(), def);
    EXPECT_EQ(s_Read(&t, in), 1);
}

TEST(Hooks, SameGlobalHookTwiceCountsTwice)
{
    CIntInfo t;
    CLogIStream in;
    CRef<CTagHook> hook(new CTagHook(10));
    t.SetGlobalReadHook(hook.GetPointer());
    t.SetGlobalReadHook(hook.GetPointer());
    t.ResetGlobalReadHook();
    // still counted once, but no hook: the dispatcher runs the default
    EXPECT_EQ(t.GetCurrentReadFunction(), &CTypeInfoFunctions::ReadWithHook);
    EXPECT_EQ(s_Read(&t, in), 1);
    t.ResetGlobalReadHook();
    EXPECT_NE(t.GetCurrentReadFunction(), &CTypeInfoFunctions::ReadWithHook);
    // a further reset does not take the count below zero
    t.ResetGlobalReadHook();
    CRef<CTagHook> other(new CTagHook(5));
    // From a count of zero, one set and one reset end at zero and restore the default. Had the
    // extra reset left -1, the same pair would end at -1.
    t.SetGlobalReadHook(other.GetPointer());
    t.ResetGlobalReadHook();
    EXPECT_NE(t.GetCurrentReadFunction(), &CTypeInfoFunctions::ReadWithHook);
}

TEST(Hooks, SecondLocalHookHidesTheFirstUntilReset)
{
    CIntInfo t;
    TTypeReadFunction def = t.GetCurrentReadFunction();
    CLogIStream a, b;
    CRef<CTagHook> first(new CTagHook(10)), second(new CTagHook(20));
    t.SetLocalReadHook(a, first.GetPointer());
    // The second hook covers the first on the same stream. The read gives 21 and not 31, as the
    // default read inside a hook does not go on to the covered one.
    t.SetLocalReadHook(a, second.GetPointer());
    EXPECT_EQ(s_Read(&t, a), 21);
    // Stream b has no hook of its own, so it reads in the default way even while a has two.
    EXPECT_EQ(s_Read(&t, b), 1);
    t.ResetLocalReadHook(a);
    EXPECT_EQ(s_Read(&t, a), 11);
    t.ResetLocalReadHook(a);
    EXPECT_EQ(s_Read(&t, a), 1);
    // The original function comes back only after both local hooks are gone, since until then the
    // slot still has to look for them.
    EXPECT_EQ(t.GetCurrentReadFunction(), def);
    // resetting what was never set changes nothing
    t.ResetLocalReadHook(b);
    EXPECT_EQ(t.GetCurrentReadFunction(), def);
}

TEST(Hooks, ClearingAStreamsSetForgetsItsHooks)
{
    CIntInfo t;
    CRef<CTagHook> hook(new CTagHook(10));
    {
        // The stream holds a reference to the hook while it is installed. Leaving the block
        // destroys the stream, which must drop the reference and also lower the count in the
        // description, though nobody called a reset.
        CLogIStream in;
        t.SetLocalReadHook(in, hook.GetPointer());
        EXPECT_FALSE(hook->ReferencedOnlyOnce());
    }
    EXPECT_TRUE(hook->ReferencedOnlyOnce());
    CLogIStream in;
    // the slot's count is zero again: the next reset returns to the default
    t.SetGlobalReadHook(hook.GetPointer());
    t.ResetGlobalReadHook();
    EXPECT_NE(t.GetCurrentReadFunction(), &CTypeInfoFunctions::ReadWithHook);
}

TEST(Hooks, GuardsInstallForTheirBlock)
{
    TTypeInfo t = SGuarded::GetTypeInfo();
    CLogIStream in, other;
    CRef<CTagHook> hook(new CTagHook(10));
    {
        // With a stream the guard installs the hook for that stream alone, so other still reads 1.
        // Without one, as in the next block, the hook is global.
        CObjectHookGuard<SGuarded> guard(*hook, &in);
        EXPECT_EQ(s_Read(t, in), 11);
        EXPECT_EQ(s_Read(t, other), 1);
    }
    EXPECT_EQ(s_Read(t, in), 1);
    {
        CObjectHookGuard<SGuarded> global(*hook);
        EXPECT_EQ(s_Read(t, other), 11);
    }
    EXPECT_EQ(s_Read(t, other), 1);

    // a skip guard needs a stream; resetting twice acts once
    CRef<CCountingSkipHook> skip(new CCountingSkipHook);
    // Without a stream this skip guard installs nothing. If it did, the count below would not show
    // the local guard alone.
    CObjectHookGuardBase none(CObjectTypeInfo(t), *skip);
    none.ResetHook(CObjectTypeInfo(t));
    CObjectHookGuardBase local(CObjectTypeInfo(t), *skip, &in);
    in.Add("3");
    t->SkipData(in);
    EXPECT_EQ(skip->m_Calls, 1);
    // The guard is reset by hand twice, and its destructor runs later as well. Just the first
    // reset may change the slot, or the count would drop too far.
    local.ResetHook(CObjectTypeInfo(t));
    local.ResetHook(CObjectTypeInfo(t));
    in.Add("3");
    t->SkipData(in);
    EXPECT_EQ(skip->m_Calls, 1);
}


/////////////////////////////////////////////////////////////////////////////
// Path patterns

TEST(PathHook, Match)
{
    struct SCase { const char* mask; const char* path; bool match; };
    // A question mark stands for exactly one path element and a star for one or more, so X.*.id
    // matches X.y.z.id but not X.id, and X.* does not match X. Other text must fit whole elements
    // from start to end: eq-entry.set does not match Seq-entry.set.
    const SCase cases[] = {
        { "Seq-entry.set",  "Seq-entry.set",  true  },
        { "eq-entry.set",   "Seq-entry.set",  false },
        { "Seq-entry.set",  "xSeq-entry.set", false },
        { "?",              "A",              true  },
        { "?",              "A.b",            false },
        { "A.?",            "A.b",            true  },
        { "A.?",            "A",              false },
        { "*.id",           "X.y.z.id",       true  },
        { "*",              "Any.path.at.all", true },
        { "X.*.id",         "X.y.z.id",       true  },
        { "X.*.id",         "X.id",           false },
        { "X.*",            "X",              false },
        { "X.*",            "X.a",            true  },
        { "X.a.*.b",        "X.a.y.b",        true  },
        { "X.a.*.b",        "X.c.y.b",        false },
        { "Seq-entry.*.id", "Seq-entry.set.seq-set.seq.id", true },
        { "A.?.c",          "A.b.c",          true  },
        { "A.?.c",          "A.b.d.c",        false },
    };
    for (const SCase& k : cases) {
        EXPECT_EQ(CPathHook::Match(k.mask, k.path), k.match)
            << k.mask << " against " << k.path;
    }
}

TEST(PathHook, SetReportsChangesOfTheHookCount)
{
    CPathHook table;
    CLogIStream in;
    CRef<CTagHook> a(new CTagHook(1)), b(new CTagHook(2));
    // The result is true only when the number of entries changes, that is when one is added or
    // removed. Setting the same hook again, replacing it, or removing what is not there gives
    // false. A caller that counts hooks relies on this.
    EXPECT_TRUE(table.SetHook(&in, "X.y", a.GetPointer()));
    EXPECT_FALSE(table.SetHook(&in, "X.y", a.GetPointer()));
    EXPECT_FALSE(table.SetHook(&in, "X.y", b.GetPointer()));
    EXPECT_TRUE(table.SetHook(&in, "X.y", 0));
    EXPECT_FALSE(table.SetHook(&in, "X.y", 0));
    EXPECT_TRUE(table.IsEmpty());

    CStreamPathHookBase streamTable;
    EXPECT_TRUE(streamTable.SetHook("X.*", a.GetPointer()));
    EXPECT_FALSE(streamTable.SetHook("X.*", b.GetPointer()));
    EXPECT_TRUE(streamTable.SetHook("X.*", 0));
    EXPECT_TRUE(streamTable.IsEmpty());
}

TEST(PathHook, StreamEntriesComeBeforeEveryStreamEntries)
{
    CPathHook table;
    CLogIStream in, other;
    CRef<CTagHook> all(new CTagHook(1)), mine(new CTagHook(2)), wild(new CTagHook(3));
    // A null stream makes the entry valid for every stream. The named frames below give both
    // streams the path Point, and for in its own entry wins over this one.
    table.SetHook(0, "Point", all.GetPointer());
    table.SetHook(&in, "Point", mine.GetPointer());
    in.PushFrame(F::eFrameNamed, GetPointTypeInfo());
    other.PushFrame(F::eFrameNamed, GetPointTypeInfo());
    EXPECT_EQ(table.GetHook(in), mine.GetPointer());
    EXPECT_EQ(table.GetHook(other), all.GetPointer());

    // wildcards are still scanned after the only wildcard entry went
    table.SetHook(&in, "Poi*", wild.GetPointer());
    table.SetHook(&in, "Poi*", 0);
    table.SetHook(&in, "Point", 0);
    EXPECT_EQ(table.GetHook(in), all.GetPointer());
    CMemberId x("x");
    // The member frame makes the path Point.x. The entry for Point matches the whole path and no
    // longer applies, so nothing is found until *.x is added.
    in.PushFrame(F::eFrameClassMember);
    in.SetTopMemberId(x);
    EXPECT_EQ(table.GetHook(in), nullptr);
    table.SetHook(0, "*.x", wild.GetPointer());
    EXPECT_EQ(table.GetHook(in), wild.GetPointer());
}

TEST(PathHook, FindItemNamesTheMemberAtTheTop)
{
    CLogIStream in;
    EXPECT_EQ(CStreamPathHookBase::FindItem(in), nullptr);
    in.PushFrame(F::eFrameNamed, GetPointTypeInfo());
    // The path already leads to a class here, but the top frame is not a member, so there is no
    // item to name.
    in.PushFrame(F::eFrameClass, GetPointTypeInfo());
    EXPECT_EQ(CStreamPathHookBase::FindItem(in), nullptr);
    CMemberId y("y"), none("none");
    in.PushFrame(F::eFrameClassMember);
    in.SetTopMemberId(y);
    const CClassTypeInfo* point = static_cast<const CClassTypeInfo*>(GetPointTypeInfo());
    EXPECT_EQ(CStreamPathHookBase::FindItem(in), point->GetMemberInfo(2));
    EXPECT_EQ(CStreamPathHookBase::FindType(in), CStdTypeInfo<int>::GetTypeInfo());
    // An id the class does not know gives null and not an error.
    in.SetTopMemberId(none);
    EXPECT_EQ(CStreamPathHookBase::FindItem(in), nullptr);
}

TEST(PathHook, SlotCountFollowsPathEntries)
{
    CIntInfo t;
    CLogIStream in;
    CRef<CTagHook> hook(new CTagHook(10));
    t.SetPathReadHook(&in, "Point", hook.GetPointer());
    // The same path set twice makes one entry, so it may raise the count only once. The single
    // removal then brings it back to zero.
    t.SetPathReadHook(&in, "Point", hook.GetPointer());
    t.SetPathReadHook(&in, "Point", 0);
    // the count is back at zero: a reset elsewhere returns to the default
    t.SetGlobalReadHook(hook.GetPointer());
    t.ResetGlobalReadHook();
    EXPECT_NE(t.GetCurrentReadFunction(), &CTypeInfoFunctions::ReadWithHook);
}

namespace {

// Counts its calls and passes the read on, so the member still gets its value.
class CCountMemberHook : public CReadClassMemberHook
{
public:
    int m_Calls = 0;
    virtual void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member)
    {
        ++m_Calls;
        DefaultRead(in, member);
    }
};

/// Enters Point.<name> the way a stream reading a class does, reads the
/// member and leaves it again.
void s_ReadPointMember(CLogIStream& in, SPoint& p, const char* name,
                       const char* token)
{
    const CClassTypeInfo* point = static_cast<const CClassTypeInfo*>(GetPointTypeInfo());
    const CMemberInfo* m = point->GetMemberInfo(point->GetMembers().Find(name));
    // The named frame gives the path its first part and the member frame the second, such as
    // Point.y. The member id is set after its frame is pushed, because it belongs to the frame on
    // top. The three pops at the end match the three pushes and leave the stream ready for the
    // next call.
    in.PushFrame(F::eFrameNamed, point);
    in.PushFrame(F::eFrameClass, point, &p);
    in.PushFrame(F::eFrameClassMember);
    in.SetTopMemberId(m->GetId());
    in.Add(token);
    m->ReadMember(in, &p);
    in.PopFrame();
    in.PopFrame();
    in.PopFrame();
}

} // namespace

TEST(PathHook, StreamTablesInstallWhereThePathLeads)
{
    CLogIStream in, other;
    CRef<CCountMemberHook> member(new CCountMemberHook);
    CRef<CTagHook> type(new CTagHook(100));
    // The member hook is tied to a full path and the type hook to a pattern, so reading y should
    // reach the first and reading x the second.
    in.SetPathReadMemberHook("Point.y", member.GetPointer());
    in.SetPathReadObjectHook("*.x", type.GetPointer());
    SPoint p;
    s_ReadPointMember(in, p, "y", "5");
    EXPECT_EQ(member->m_Calls, 1);
    EXPECT_EQ(p.y, 5);
    // The token 6 plus the tag 100 gives 106, while the member hook for y stays at one call.
    s_ReadPointMember(in, p, "x", "6");
    // the type hook went onto the int description at Point.x only
    EXPECT_EQ(p.x, 106);
    EXPECT_EQ(member->m_Calls, 1);
    // another stream is not affected, and the hooks were taken off again
    s_ReadPointMember(other, p, "y", "7");
    s_ReadPointMember(other, p, "x", "8");
    EXPECT_EQ(member->m_Calls, 1);
    EXPECT_EQ(p.x, 8);
    // The int description is shared by the whole process. A plain read on the same stream must
    // give 9; a result of 109 would mean the hook for *.x was still in place.
    int plain = 0;
    in.Add("9");
    CStdTypeInfo<int>::GetTypeInfo()->ReadData(in, &plain);
    EXPECT_EQ(plain, 9);
}
