// Enumeration tables and enumerated field descriptions.

#include "serial_test_util.hpp"

#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn_test;

TEST(EnumValues, LookupsByNameAndValue)
{
    // With false the table is closed: a value or name that was not added is an error unless the
    // caller allows it. SettersCheckTheTableAndTheStorage uses true for an open table.
    CEnumeratedTypeValues v("Numbers", false);
    v.AddValue("one", 1);
    v.AddValue("uno", 1);
    v.AddValue("Red", 5);
    v.AddValue("shy", 7, CEnumeratedTypeValues::fHideName);
    // Two names share the value 1. Looking up by value gives the one added last, while both names
    // still lead to 1.
    EXPECT_EQ(v.FindName(1, false), "uno");
    EXPECT_EQ(v.FindValue("one"), 1);
    EXPECT_EQ(v.FindValue("uno"), 1);
    // FindValue accepts a name in another case, as red for Red. IsValidName wants the exact
    // spelling.
    EXPECT_EQ(v.FindValue("red"), 5);
    EXPECT_FALSE(v.IsValidName("red"));
    EXPECT_TRUE(v.IsValidName("Red"));
    EXPECT_SERIAL_ERROR(v.FindValue("blue"), "invalid value of enumerated type: blue");
    // The second argument says whether an unknown value is allowed. If so the answer is an empty
    // name, otherwise an exception.
    EXPECT_EQ(v.FindName(99, true), "");
    EXPECT_SERIAL_ERROR(v.FindName(99, false), "invalid value of enumerated type: 99");
    // FindNameEx respects fHideName and returns an empty name, but FindName still gives the real
    // one.
    EXPECT_EQ(v.FindNameEx(7, false), "");
    EXPECT_EQ(v.FindName(7, false), "shy");
    EXPECT_EQ(v.GetValueFlags(7), CEnumeratedTypeValues::fHideName);
    EXPECT_EQ(v.GetValueFlags(1), 0u);
    EXPECT_EQ(v.GetDisplayName(5), "Red");
    // A value without a name is shown as its number.
    EXPECT_EQ(v.GetDisplayName(8), "8");
    EXPECT_SERIAL_ERROR(v.AddValue("", 3), "empty enum value name");
    // a later value drops the caches
    v.AddValue("late", 9);
    EXPECT_EQ(v.FindValue("late"), 9);
}

TEST(EnumValues, DuplicateNamesFailEveryLookup)
{
    CEnumeratedTypeValues v("Dup", false);
    // Adding the second a does not fail. The conflict shows when names are looked up, and it must
    // show on every such call, not just the first.
    v.AddValue("a", 1);
    v.AddValue("a", 2);
    EXPECT_SERIAL_ERROR(v.FindValue("a"), "duplicate enum value name: a");
    EXPECT_SERIAL_ERROR(v.IsValidName("a"), "duplicate enum value name: a");
    // the value map is a different cache
    EXPECT_EQ(v.FindName(2, false), "a");
}

TEST(EnumValues, NamesAndModules)
{
    CEnumeratedTypeValues v("", false);
    v.SetInternalName("Inner");
    EXPECT_EQ(v.GetName(), "");
    EXPECT_EQ(v.GetInternalName(), "Inner");
    v.SetModuleName("M1");
    EXPECT_EQ(v.GetModuleName(), "");
    EXPECT_EQ(v.GetInternalModuleName(), "M1");
    // The module name can be set once; a different one is refused and M1 stays in the message as
    // the current name.
    EXPECT_SERIAL_ERROR(v.SetModuleName("M2"), "cannot change module name: M1 to M2");
    // The internal name has to be set before the module name, as is done for v. On w the module
    // name came first, and the internal name is then refused.
    CEnumeratedTypeValues w("", false);
    w.SetModuleName("M");
    EXPECT_SERIAL_ERROR(w.SetInternalName("X"), "cannot change (internal) name to X");
}

TEST(EnumeratedTypeInfo, SettersCheckTheTableAndTheStorage)
{
    CEnumeratedTypeValues v("Small", false);
    v.AddValue("big", 300);
    v.AddValue("ok", 3);
    CEnumeratedTypeInfo info(1, &v, true);
    EXPECT_EQ(info.GetTag(), 10);
    EXPECT_EQ(info.GetName(), "Small");
    signed char c = 0;
    // The table is checked before the storage. 300 is listed but does not fit the signed char, so
    // it overflows; 301 is not listed and is refused for that reason.
    EXPECT_SERIAL_ERROR(info.SetValueInt4(&c, 300), "integer overflow");
    EXPECT_SERIAL_ERROR(info.SetValueInt4(&c, 301), "invalid value of enumerated type: 301");
    // These two lie one step outside the range of Int4, above 2147483647 and below -2147483648,
    // and fail before the table is asked.
    EXPECT_SERIAL_ERROR(info.SetValueUint8(&c, 2147483648ull), "overflow error");
    EXPECT_SERIAL_ERROR(info.SetValueInt8(&c, -2147483649ll), "overflow error");
    info.SetValueString(&c, "ok");
    EXPECT_EQ(c, 3);
    std::string name;
    info.GetValueString(&c, name);
    EXPECT_EQ(name, "ok");
    EXPECT_TRUE(info.IsSigned());
    EXPECT_SERIAL_ERROR(info.GetValueDouble(&c), "incompatible value");

    // An open table without names accepts a number that would not fit Int4, as long as the
    // eight-byte storage can hold it.
    CEnumeratedTypeValues ints("Wide", true);
    CEnumeratedTypeInfo wide(8, &ints, false);
    Uint8 u = 0;
    wide.SetValueUint8(&u, 2147483648ull);
    EXPECT_EQ(u, 2147483648ull);
    EXPECT_SERIAL_ERROR(CEnumeratedTypeInfo(3, &ints, false), "Illegal enum size: 3");
}

TEST(EnumeratedTypeInfo, InternalTablesNameTheDescription)
{
    CEnumeratedTypeValues v("", false);
    v.SetInternalName("Hidden");
    v.SetModuleName("Mod");
    CEnumeratedTypeInfo info(4, &v, true);
    EXPECT_EQ(info.GetName(), "");
    EXPECT_EQ(info.GetInternalName(), "Hidden");
    EXPECT_EQ(info.GetAccessModuleName(), "Mod");
}

TEST(EnumeratedTypeInfo, StreamFunctionsAddANoteToFailures)
{
    CEnumeratedTypeInfo info(4, GetColorValues(), true);
    CLogIStream in;
    in.Add("green");
    int value = 0;
    info.ReadData(in, &value);
    EXPECT_EQ(value, 2);
    CLogOStream out;
    info.WriteData(out, &value);
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteEnum green" });
    // The copier takes the name from in and writes it to out without an object in between.
    CObjectStreamCopier copier(in, out);
    in.Add("blue");
    info.CopyData(copier);
    EXPECT_EQ(out.m_Log.back(), "WriteEnum blue");

    // The outer exception carries the note, and the original error stays reachable as its
    // predecessor. The name is resolved before the store, so value keeps its earlier 2.
    in.Add("purple");
    try {
        info.ReadData(in, &value);
        FAIL();
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetMsg(), "invalid enum value");
        ASSERT_NE(e.GetPredecessor(), nullptr);
        EXPECT_EQ(e.GetPredecessor()->GetMsg(),
                  "invalid value of enumerated type: purple");
    }
    EXPECT_EQ(value, 2);
    std::unique_ptr<int> created(static_cast<int*>(info.Create()));
    EXPECT_EQ(*created, 0);
}

TEST(EnumValues, ConcurrentFirstLookups)
{
    // The table is filled but not yet searched, so the threads race to build both the name cache
    // and the value cache. Each thread uses a name from v0 to v5 and a value from 49 down to 44.
    CEnumeratedTypeValues v("Shared", false);
    for (int i = 0;  i < 50;  ++i) {
        v.AddValue("v" + std::to_string(i), i);
    }
    // Several threads may count a mismatch at once, so the counter is atomic. It is compared only
    // after the threads have been joined.
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < 6;  ++t) {
        threads.emplace_back([&, t] {
            if (v.FindValue("v" + std::to_string(t)) != t) ++wrong;
            if (v.FindName(49 - t, false) != "v" + std::to_string(49 - t)) ++wrong;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}
