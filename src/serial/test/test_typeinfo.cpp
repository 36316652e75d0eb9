// The description root: names, tags, namespaces, the function slots and
// type-level hooks.

#include "serial_test_util.hpp"
#include <serial/objhook.hpp>

#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn_test;

namespace {

/// A description of an int with nothing of its own but a read function.
class CBareTypeInfo : public CPrimitiveTypeInfo
{
public:
    // Only the size and the value kind are given. No function slot is filled, so each operation
    // keeps the failing one of the root until a test sets it.
    CBareTypeInfo(void) : CPrimitiveTypeInfo(sizeof(int), ePrimitiveValueInteger) {}
};

// Adds 100 to the token, where s_ReadB adds 200 and the hook 1000. The sum tells who took part:
// token 1 gives 101 through this function alone and 1101 with the hook.
void s_ReadA(CObjectIStream& in, TTypeInfo, TObjectPtr p)
{
    *static_cast<int*>(p) = 100 + in.ReadInt4();
}

void s_ReadB(CObjectIStream& in, TTypeInfo, TObjectPtr p)
{
    *static_cast<int*>(p) = 200 + in.ReadInt4();
}

// Counts its calls and adds 1000 to what the type's own function read. The counter is atomic
// because one test runs the same hook from several threads.
class CCountingReadHook : public CReadObjectHook
{
public:
    std::atomic<int> m_Calls{0};
    virtual void ReadObject(CObjectIStream& in, const CObjectInfo& object)
    {
        ++m_Calls;
        // Must run before the addition, since it stores the value that the next line raises.
        DefaultRead(in, object);
        *static_cast<int*>(object.GetObjectPtr()) += 1000;
    }
};

// Queues one token and reads it at once, so the queue is empty again after a successful call.
int s_Read(TTypeInfo type, CLogIStream& in, const char* token)
{
    in.Add(token);
    int value = 0;
    type->ReadData(in, &value);
    return value;
}

} // namespace

TEST(TypeInfo, FreshDescriptionState)
{
    CBareTypeInfo t;
    EXPECT_EQ(t.GetTag(), -1);
    EXPECT_EQ(t.GetTagClass(), CAsnBinaryDefs::eUniversal);
    EXPECT_EQ(t.GetTagType(), CAsnBinaryDefs::eAutomatic);
    EXPECT_EQ(t.GetCodeVersion(), 0);
    EXPECT_EQ(t.GetDataSpec(), 0u);
    // the unnamed primitive form is primitive, everything else constructed
    EXPECT_EQ(t.GetTagConstructed(), CAsnBinaryDefs::ePrimitive);
    CPrimitiveTypeInfo named(4, "Named", ePrimitiveValueEnum);
    EXPECT_EQ(named.GetTagConstructed(), CAsnBinaryDefs::eConstructed);

    CLogIStream in;
    int value = 0;
    // Unset slots hold functions that throw, so an operation that was never set up fails with a
    // message instead of calling through null.
    EXPECT_SERIAL_ERROR(t.ReadData(in, &value), "CVoidTypeFunctions::Read cannot read");
    EXPECT_SERIAL_ERROR(t.Create(), "cannot CVoidTypeFunctions::Create cannot create object of type: ");
    EXPECT_SERIAL_ERROR(t.Delete(&value), "This type cannot be allocated on heap");
    CLogOStream out;
    EXPECT_SERIAL_ERROR(t.WriteData(out, &value), "CVoidTypeFunctions::Write cannot write");
    CObjectStreamCopier copier(in, out);
    EXPECT_SERIAL_ERROR(t.CopyData(copier), "CVoidTypeFunctions::Copy cannot copy");
    // The failed writes leave their mark on the stream as well, so the failure can still be seen
    // there after the exception was caught.
    EXPECT_NE(out.GetFailFlags() & CObjectOStream::fInvalidData, 0u);
}

TEST(TypeInfo, VoidReadFailsAsIllegalCallAfterPosition)
{
    CBareTypeInfo t;
    CLogIStream in;
    int value = 0;
    try {
        t.ReadData(in, &value);
        FAIL();
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetErrCode(), CSerialException::eIllegalCall);
        // The message begins with the place in the input, taken here from the same stream after
        // the failure.
        EXPECT_EQ(e.GetMsg(), in.GetPosition() + ": CVoidTypeFunctions::Read cannot read");
    }
}

TEST(TypeInfo, NamesAndModules)
{
    CBareTypeInfo t;
    // An internal name leaves the public one empty, and the access name falls back to it. It can
    // be set once; a second call fails.
    t.SetInternalName("Inner");
    EXPECT_EQ(t.GetName(), "");
    EXPECT_EQ(t.GetInternalName(), "Inner");
    EXPECT_EQ(t.GetAccessName(), "Inner");
    EXPECT_SERIAL_ERROR(t.SetInternalName("Again"), "cannot change (internal) name");
    // Because the type has no public name, its module counts as internal too and GetModuleName
    // stays empty.
    t.SetModuleName("Mod");
    EXPECT_EQ(t.GetModuleName(), "");
    EXPECT_EQ(t.GetInternalModuleName(), "Mod");
    EXPECT_EQ(t.GetAccessModuleName(), "Mod");

    CPrimitiveTypeInfo named(4, "Named", ePrimitiveValueEnum);
    // A public name blocks an internal one just as an earlier internal name does.
    EXPECT_SERIAL_ERROR(named.SetInternalName("x"), "cannot change (internal) name");
    // An empty module name counts as not set, so "First" is still accepted. From then on a change
    // is refused and the first name stays.
    named.SetModuleName("");
    named.SetModuleName("First");
    EXPECT_EQ(named.GetModuleName(), "First");
    EXPECT_SERIAL_ERROR(named.SetModuleName("Second"), "cannot change module name");
    EXPECT_EQ(named.GetModuleName(), "First");
}

TEST(TypeInfo, NamespaceThroughConstDescription)
{
    // The description is const, yet the namespace setters work on it, so calling them affects
    // every user of a shared description.
    const CBareTypeInfo t;
    EXPECT_EQ(t.IsNsQualified(), eNsQualifiedNotSet);
    EXPECT_FALSE(t.HasNamespaceName());
    EXPECT_EQ(t.GetNamespaceName(), "");
    // Not set and unqualified are separate states: false is a decision that was made, not the lack
    // of one.
    t.SetNsQualified(false);
    EXPECT_EQ(t.IsNsQualified(), eNsUnqualified);
    t.SetNamespaceName("urn:x")->SetNsQualified(true);
    EXPECT_EQ(t.GetNamespaceName(), "urn:x");
    EXPECT_EQ(t.IsNsQualified(), eNsQualified);
    t.SetNamespacePrefix("p");
    EXPECT_TRUE(t.HasNamespacePrefix());
    // An empty prefix removes the one that was set.
    t.SetNamespacePrefix("");
    EXPECT_FALSE(t.HasNamespacePrefix());
}

TEST(TypeInfo, ReadFunctionChangeKeepsAnInstalledGlobalHook)
{
    CBareTypeInfo t;
    t.SetReadFunction(&s_ReadA);
    CLogIStream in;
    EXPECT_EQ(s_Read(&t, in, "1"), 101);

    CRef<CCountingReadHook> hook(new CCountingReadHook);
    t.SetGlobalReadHook(hook.GetPointer());
    // The hook calls the type's function and then adds its own share: 1 + 100 + 1000 = 1101.
    EXPECT_EQ(s_Read(&t, in, "1"), 1101);
    t.SetReadFunction(&s_ReadB);
    // the hook stays in force and calls the new default
    EXPECT_EQ(s_Read(&t, in, "1"), 1201);
    // GetReadFunction names the default, even under a hook. GetCurrentReadFunction names what a
    // read really enters, and the two agree again once the hook is gone.
    EXPECT_EQ(t.GetReadFunction(), &s_ReadB);
    t.ResetGlobalReadHook();
    EXPECT_EQ(t.GetCurrentReadFunction(), &s_ReadB);
    EXPECT_EQ(s_Read(&t, in, "1"), 201);
    // Two of the four reads ran under the hook; the one before it was set and the one after the
    // reset do not count.
    EXPECT_EQ(hook->m_Calls, 2);
}

TEST(TypeInfo, LocalHooksBelongToOneStream)
{
    CBareTypeInfo t;
    t.SetReadFunction(&s_ReadA);
    CLogIStream in1, in2;
    CRef<CCountingReadHook> hook(new CCountingReadHook);
    t.SetLocalReadHook(in1, hook.GetPointer());
    // Both streams use the same description, but the hook is looked up by stream, so the second
    // one still gives the plain 101.
    EXPECT_EQ(s_Read(&t, in1, "1"), 1101);
    EXPECT_EQ(s_Read(&t, in2, "1"), 101);
    t.ResetLocalReadHook(in1);
    EXPECT_EQ(s_Read(&t, in1, "1"), 101);
    // With the last hook removed, the slot returns to the plain function and reads no longer pass
    // the dispatcher.
    EXPECT_EQ(t.GetCurrentReadFunction(), &s_ReadA);
}

TEST(TypeInfo, LocalSkipHookMonitorsTheTypeInThatStreamOnly)
{
    CBareTypeInfo t;
    // The bare description cannot skip by itself. This function takes one token, which is why each
    // stream below gets exactly one.
    t.SetSkipFunction([](CObjectIStream& in, TTypeInfo) { in.ReadInt4(); });
    CLogIStream in1, in2;
    CRef<CCountingSkipHook> hook(new CCountingSkipHook);
    t.SetLocalSkipHook(in1, hook.GetPointer());
    // Setting the hook also registers the type with that stream, and the other stream knows
    // nothing of it.
    EXPECT_TRUE(in1.IsMonitoredType(&t));
    EXPECT_FALSE(in2.IsMonitoredType(&t));
    in1.Add("5");
    t.SkipData(in1);
    in2.Add("5");
    t.SkipData(in2);
    EXPECT_EQ(hook->m_Calls, 1);
}

TEST(TypeInfo, PathHooksMatchTheStackPath)
{
    CBareTypeInfo t;
    t.SetReadFunction(&s_ReadA);
    CLogIStream in;
    CRef<CCountingReadHook> hook(new CCountingReadHook);
    t.SetPathReadHook(&in, "Point", hook.GetPointer());
    EXPECT_TRUE(in.IsWatchingPathHooks());
    // The path is made from the frames on the stack, and this one supplies "Point". Each push
    // needs its pop, or the next read would see a longer path.
    in.PushFrame(CObjectStackFrame::eFrameNamed, GetPointTypeInfo());
    EXPECT_EQ(s_Read(&t, in, "1"), 1101);
    in.PopFrame();
    // not at that path
    in.PushFrame(CObjectStackFrame::eFrameOther);
    EXPECT_EQ(s_Read(&t, in, "1"), 101);
    in.PopFrame();
    // removed by a null hook: the dispatcher stays, reads fall through
    t.SetPathReadHook(&in, "Point", 0);
    EXPECT_EQ(t.GetCurrentReadFunction(), &CTypeInfoFunctions::ReadWithHook);
    in.PushFrame(CObjectStackFrame::eFrameNamed, GetPointTypeInfo());
    EXPECT_EQ(s_Read(&t, in, "1"), 101);
    in.PopFrame();
    // Of the three reads only the first found both the path and a hook in place.
    EXPECT_EQ(hook->m_Calls, 1);
}

TEST(TypeInfo, NullPathHookOnAnUnhookedSlotFallsThrough)
{
    CBareTypeInfo t;
    t.SetReadFunction(&s_ReadA);
    CLogIStream in;
    // Even a null hook for a path puts the dispatcher into the slot. It finds nothing to call and
    // passes the read on: 100 + 2 = 102.
    t.SetPathReadHook(&in, "X.y", 0);
    EXPECT_EQ(t.GetCurrentReadFunction(), &CTypeInfoFunctions::ReadWithHook);
    EXPECT_EQ(s_Read(&t, in, "2"), 102);
}

TEST(TypeInfo, HooksChangeWhileOtherThreadsRead)
{
    CBareTypeInfo t;
    t.SetReadFunction(&s_ReadA);
    std::atomic<bool> stop(false);
    std::atomic<int> bad(0);
    std::vector<std::thread> readers;
    for (int r = 0;  r < 4;  ++r) {
        readers.emplace_back([&] {
            // Each thread has its own stream, so the description with its hook slot is the one
            // thing they share.
            CLogIStream in;
            while ( !stop ) {
                int v = s_Read(&t, in, "1");
                // A read may see the hook or miss it, giving 1101 or 101. Any other sum would mean
                // that hook and function were mixed up during a change.
                if (v != 101  &&  v != 1101) ++bad;
            }
        });
    }
    for (int i = 0;  i < 300;  ++i) {
        // The local reference ends with each round, while a reader may still be inside the hook.
        CRef<CCountingReadHook> hook(new CCountingReadHook);
        t.SetGlobalReadHook(hook.GetPointer());
        t.ResetGlobalReadHook();
    }
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(bad, 0);
    // After 300 rounds of setting and resetting, the slot must be back at the plain function.
    EXPECT_EQ(t.GetCurrentReadFunction(), &s_ReadA);
}
