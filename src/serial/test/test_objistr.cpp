// The object input stream: opening, errors and positions, and its reading
// and skipping algorithms run through a small text format over real bytes.

#include "serial_test_util.hpp"
#include "serial_test_format.hpp"
#include <serial/impl/stltypes.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/delaybuf.hpp>
#include <serial/objistrasn.hpp>
#include <serial/objectinfo.hpp>
#include <util/bytesrc.hpp>
#include <util/util_exception.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <functional>

using namespace vorn;
using namespace vorn_test;

namespace {

/// The error code of the exception the call throws, or -1.
int s_ErrCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CSerialException& e) {
        return e.GetErrCode();
    }
    return -1;
}

// Reads with the default header handling: a type header in the input is checked against the point
// type, and input without one is accepted as well.
SPoint s_ReadPoint(CObjectIStream& in)
{
    SPoint p;
    in.Read(&p, GetPointTypeInfo());
    return p;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Creation and opening

TEST(IStreamOpen, UnknownFormatsAndFilesFail)
{
    // Creating, opening and getting a source are tried separately, because each can be called on
    // its own and has to refuse the format with the same message.
    EXPECT_SERIAL_ERROR(CObjectIStream::Create(eSerial_None),
                        "CObjectIStream::Open: unsupported format");
    EXPECT_SERIAL_ERROR(CObjectIStream::Open(eSerial_None, "-", eSerial_StdWhenDash),
                        "CObjectIStream::Open: unsupported format");
    EXPECT_SERIAL_ERROR(CObjectIStream::GetSource(eSerial_None, "some-file"),
                        "CObjectIStream::Open: unsupported format");
    // The standard-stream names do not look at the format
    EXPECT_TRUE(CObjectIStream::GetSource(eSerial_None, "", eSerial_StdWhenEmpty));
    EXPECT_TRUE(CObjectIStream::GetSource(eSerial_None, "stdin", eSerial_StdWhenStd));
    try {
        // A missing file is reported when the source is made, before a reader exists. It is caught
        // as the general CException, so the test relies on the path in the message and not on a
        // serial error code.
        CObjectIStream::GetSource(eSerial_AsnText, "/nonexistent/serin-input");
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_NE(e.GetMsg().find("file not found: /nonexistent/serin-input"),
                  std::string::npos) << e.GetMsg();
    }
    // Without the dash flag "-" is a file name
    EXPECT_THROW(CObjectIStream::GetSource(eSerial_AsnText, "-"), CException);
}

TEST(IStreamOpen, FilesOpenOnceOrForEveryReader)
{
    std::string path = ::testing::TempDir() + "serin-objistr-input.txt";
    {
        std::ofstream out(path);
        out << "Point ::= { x 5, y 6 }";
    }
    std::unique_ptr<CObjectIStream> in(CObjectIStream::Open(eSerial_AsnText, path));
    SPoint p;
    in->Read(&p, GetPointTypeInfo());
    EXPECT_EQ(p.y, 6);

    // The source outlives both readers made from it. Each pass must start again at the first byte,
    // so the second one finds the same x as the first.
    CRef<CByteSource> again =
        CObjectIStream::GetSource(eSerial_AsnText, path, eSerial_UseFileForReread);
    for (int pass = 0;  pass < 2;  ++pass) {
        SCOPED_TRACE(pass);
        std::unique_ptr<CObjectIStream> reread(CObjectIStream::Create(eSerial_AsnText, *again));
        SPoint q;
        reread->Read(&q, GetPointTypeInfo());
        EXPECT_EQ(q.x, 5);
    }
    std::remove(path.c_str());
}

TEST(IStreamOpen, OpenCloseAndReopen)
{
    // A stream that was never opened carries fNotOpen. Closing it, even twice, does no harm and
    // leaves that flag in place.
    CTestFormatIStream in;
    EXPECT_EQ(in.GetFailFlags(), CObjectIStream::fNotOpen);
    in.Close();
    in.Close();
    EXPECT_EQ(in.GetFailFlags(), CObjectIStream::fNotOpen);

    // Opening clears fNotOpen and starts the position at 0; reading the single digit moves it to
    // 1.
    in.OpenFromBuffer("7", 1);
    EXPECT_EQ(in.GetFailFlags(), 0u);
    EXPECT_EQ(in.GetPosition(), "byte 0");
    EXPECT_EQ(in.ReadInt4(), 7);
    EXPECT_EQ(in.GetStreamPos(), 1);
    in.Close();
    EXPECT_EQ(in.GetFailFlags(), CObjectIStream::fNotOpen);

    std::istringstream text("  12");
    // The same object can be opened again after Close, now from a standard stream. The number
    // reader passes over the leading spaces, and since the digits were the last bytes, the data
    // then ends.
    in.Open(text);
    EXPECT_EQ(in.ReadInt4(), 12);
    EXPECT_TRUE(in.EndOfData());
}


/////////////////////////////////////////////////////////////////////////////
// Errors, flags and end of data

TEST(IStreamErrors, FlagsMapToCodesAndMessagesCarryThePosition)
{
    // A flag with a code of its own maps to that code. Others fall back to eIoError: fUnknownValue
    // does, and so does a combination such as fFormatError with fOverflow, although each of the
    // two has a code when alone.
    struct SCase { CObjectIStream::TFailFlags flags; CSerialException::EErrCode code; };
    const SCase cases[] = {
        { CObjectIStream::fEOF,            CSerialException::eEOF },
        { CObjectIStream::fReadError,      CSerialException::eIoError },
        { CObjectIStream::fFormatError,    CSerialException::eFormatError },
        { CObjectIStream::fOverflow,       CSerialException::eOverflow },
        { CObjectIStream::fInvalidData,    CSerialException::eInvalidData },
        { CObjectIStream::fIllegalCall,    CSerialException::eIllegalCall },
        { CObjectIStream::fFail,           CSerialException::eFail },
        { CObjectIStream::fNotOpen,        CSerialException::eNotOpen },
        { CObjectIStream::fNotImplemented, CSerialException::eNotImplemented },
        { CObjectIStream::fMissingValue,   CSerialException::eMissingValue },
        { CObjectIStream::fUnknownValue,   CSerialException::eIoError },
        { CObjectIStream::fNullValue,      CSerialException::eNullValue },
        { CObjectIStream::fFormatError | CObjectIStream::fOverflow,
          CSerialException::eIoError },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        CTestFormatIStream in("1 2");
        // Consumes the 1, so the stream stands at offset 1 and the message must begin with "byte
        // 1: ".
        in.ReadInt4();
        try {
            in.ThrowError1(DIAG_COMPILE_INFO, c.flags, "bad thing");
            ADD_FAILURE() << "no exception";
        } catch (const CSerialException& e) {
            EXPECT_EQ(e.GetErrCode(), c.code);
            EXPECT_EQ(e.GetMsg(), "byte 1: bad thing");
        }
        // Masked, so the check asks only that the given flags were set on the stream and allows
        // others beside them.
        EXPECT_EQ(in.GetFailFlags() & c.flags, c.flags);
    }
}

TEST(IStreamErrors, ZeroFlagClearsWithoutThrowing)
{
    CTestFormatIStream in("x");
    in.SetFailFlags(CObjectIStream::fFormatError | CObjectIStream::fMissingValue);
    // A flag value of 0 resets the stream instead of raising an error: both flags set above are
    // gone afterwards.
    EXPECT_NO_THROW(in.ThrowError1(DIAG_COMPILE_INFO, 0, "only a trace"));
    EXPECT_EQ(in.GetFailFlags(), 0u);
    EXPECT_TRUE(in.InGoodState());
}

TEST(IStreamErrors, EndOfDataCountsOnlyRealFailures)
{
    // There are bytes left in every one of these cases, so the answer depends on the flag alone. A
    // missing or unknown value is only a note and reading may go on, while fEOF and
    // fNotImplemented count as the end.
    struct SCase { CObjectIStream::TFailFlags flag; bool end; };
    const SCase cases[] = {
        { 0, false },
        { CObjectIStream::fNotImplemented, true },
        { CObjectIStream::fEOF, true },
        { CObjectIStream::fMissingValue, false },
        { CObjectIStream::fUnknownValue, false },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flag);
        CTestFormatIStream in("data");
        in.SetFailFlags(c.flag);
        EXPECT_EQ(in.EndOfData(), c.end);
    }
    CTestFormatIStream empty("  ");
    EXPECT_FALSE(empty.EndOfData());   // spaces are data to the stream
    CTestFormatIStream none("");
    EXPECT_TRUE(none.EndOfData());
}

TEST(IStreamErrors, EndOfFileBetweenObjectsIsPlainInsideIsAnError)
{
    // Running out of input before an object has begun raises CEofException, which lets a caller
    // loop over objects until the data ends.
    CTestFormatIStream empty("   ");
    EXPECT_THROW(s_ReadPoint(empty), CEofException);
    EXPECT_TRUE(empty.StackIsEmpty());

    // The seven characters run out inside the class, after the name y. The error is then a serial
    // one with code eEOF, placed at byte 7, and its message includes the frames that were open.
    CTestFormatIStream cut("{ x 1 y");
    try {
        s_ReadPoint(cut);
        ADD_FAILURE() << "no exception";
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetErrCode(), CSerialException::eEOF);
        EXPECT_EQ(e.GetMsg().find("byte 7: "), 0u) << e.GetMsg();
        EXPECT_NE(e.GetMsg().find("Frame type= "), std::string::npos) << e.GetMsg();
    }
    // The frames are removed even though reading failed, but the end-of-file flag stays on the
    // stream.
    EXPECT_TRUE(cut.StackIsEmpty());
    EXPECT_NE(cut.GetFailFlags() & CObjectIStream::fEOF, 0u);
}

TEST(IStreamErrors, FailuresNameThePathOfMembers)
{
    CTestFormatIStream in("{ x 1 y oops }");
    try {
        s_ReadPoint(in);
        ADD_FAILURE() << "no exception";
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetErrCode(), CSerialException::eFormatError);
        EXPECT_NE(e.GetMsg().find("bad number oops"), std::string::npos);
        // The path has to be gathered while the frames are being removed, because the stack is
        // already empty when the exception arrives here.
        EXPECT_EQ(e.GetFramePath(), "Point.y");
    }
    EXPECT_TRUE(in.StackIsEmpty());
}

TEST(IStreamErrors, UnendedReportsOnlyOnAGoodStream)
{
    CTestFormatIStream in("x");
    // The first call raises the error and marks the stream as failed. The second finds it failed
    // and stays silent, so a later report cannot hide the first cause.
    EXPECT_EQ(s_ErrCode([&] { in.Unended("left open"); }), CSerialException::eFail);
    EXPECT_NO_THROW(in.Unended("left open again"));
}


/////////////////////////////////////////////////////////////////////////////
// Classes

TEST(IStreamRead, SequentialClassFillsMissingMembersInOrder)
{
    CTestFormatIStream in("{ x 3 y 4 label here }");
    SPoint p = s_ReadPoint(in);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(p.label, "here");
    EXPECT_TRUE(p.label_set);

    CTestFormatIStream shortInput("{ x 3 y 4 }");
    SPoint q;
    // Old values are put in first, to show that an absent optional member is reset. With a fresh
    // point, a reader that left the member alone would pass as well.
    q.label = "old";
    q.label_set = true;
    shortInput.Read(&q, GetPointTypeInfo());
    EXPECT_FALSE(q.label_set);
    EXPECT_EQ(q.label, "");
}

TEST(IStreamRead, MissingMandatoryMemberFollowsTheVerifyMode)
{
    // Input that starts at the third member: x and y are missing.
    CTestFormatIStream strict("{ label only }");
    // Meeting the third member first means x and y were passed over. The sequential reader works
    // through the gap in order, so the error names x.
    EXPECT_SERIAL_ERROR(s_ReadPoint(strict), "member x expected");

    CTestFormatIStream lenient("{ label only }");
    // With verification off, the gap is noted as fMissingValue and reading goes on to the label.
    lenient.SetVerifyData(eSerialVerifyData_No);
    SPoint p;
    EXPECT_NO_THROW(lenient.Read(&p, GetPointTypeInfo()));
    EXPECT_NE(lenient.GetFailFlags() & CObjectIStream::fMissingValue, 0u);
    EXPECT_EQ(p.label, "only");
}

TEST(IStreamRead, RepeatedNoPrefixMemberEndsTheClass)
{
    // Pair ::= SEQUENCE { x INTEGER (no prefix), y INTEGER OPTIONAL }
    CMutexGuard guard(GetTypeInfoMutex());
    std::unique_ptr<CClassTypeInfo> pair(new CClassTypeInfo(
        sizeof(SPoint), "Pair", static_cast<const void*>(0), &s_CreatePoint,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    pair->AddMember("x", MemberOffset(offsetof(SPoint, x)),
                    CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))->SetNoPrefix();
    pair->AddMember("y", MemberOffset(offsetof(SPoint, y)),
                    CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))->SetOptional();
    pair->AssignItemsTags();
    guard.Release();

    SPoint p;
    // Trace: x takes 1 and y takes 2. The second x lies behind the current position and has no
    // prefix, so it is taken as belonging to whatever follows. The class ends there, and p.x keeps
    // 1.
    CTestFormatIStream in("{ x 1 y 2 x 3 }");
    in.Read(&p, pair.get(), CObjectIStream::eNoFileHeader);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    // the repeated name was handed back and its value is still unread
    EXPECT_TRUE(in.m_Undone);
    EXPECT_EQ(in.ReadInt4(), 3);
}

TEST(IStreamRead, RandomOrderClassRefusesADuplicate)
{
    SPoint p;
    CTestFormatIStream in("{ y 2 x 1 }");
    in.Read(&p, GetAnyOrderPointTypeInfo());
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);

    // Members may come in any order but only once; the second x is refused, not used to overwrite
    // the first.
    CTestFormatIStream dup("{ x 1 x 2 }");
    EXPECT_SERIAL_ERROR(dup.Read(&p, GetAnyOrderPointTypeInfo()), "duplicate member: x");
    // With no fixed order, a missing member can be known only at the closing brace, when the
    // reader looks for members it has not seen.
    CTestFormatIStream missing("{ y 1 }");
    EXPECT_SERIAL_ERROR(missing.Read(&p, GetAnyOrderPointTypeInfo()), "member x expected");
}

TEST(IStreamRead, UnknownMembersFollowTheSkipSetting)
{
    CTestFormatIStream strict("{ x 1 z 9 y 2 }");
    EXPECT_SERIAL_ERROR(s_ReadPoint(strict), "unknown member: z");

    // The value of z is itself a braced group. Skipping has to match its braces, or the inner one
    // would be taken for the end of the point and y would be lost.
    CTestFormatIStream lenient("{ x 1 z { a b } y 2 }");
    lenient.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
    SPoint p = s_ReadPoint(lenient);
    EXPECT_EQ(p.y, 2);
    // Skipping is not silent: the flag stays set, although the read succeeded.
    EXPECT_NE(lenient.GetFailFlags() & CObjectIStream::fUnknownValue, 0u);
}

TEST(IStreamRead, SkipConsumesWhatReadWould)
{
    // A number follows the object. Reading it correctly shows that the skip took the closing brace
    // and nothing beyond it.
    CTestFormatIStream in("{ x 1 y 2 label a } 5");
    in.Skip(GetPointTypeInfo());
    EXPECT_EQ(in.ReadInt4(), 5);

    // The any-order class has a skipping path of its own, so it is checked separately.
    CTestFormatIStream random("{ y 2 x 1 } 6");
    random.Skip(GetAnyOrderPointTypeInfo());
    EXPECT_EQ(random.ReadInt4(), 6);
}


/////////////////////////////////////////////////////////////////////////////
// Headers, type guessing and enclosing objects

TEST(IStreamRead, FileHeaderMustNameTheType)
{
    CTestFormatIStream same("@Point { x 1 y 2 }");
    EXPECT_EQ(s_ReadPoint(same).y, 2);

    // In the message the name found in the input comes first and the expected one second.
    CTestFormatIStream other("@Seq-entry { x 1 y 2 }");
    EXPECT_SERIAL_ERROR(s_ReadPoint(other), "incompatible type Seq-entry<>Point");
}

TEST(IStreamRead, ObjectOfTheNamedClass)
{
    CTestFormatIStream in("@Point { x 8 y 9 }");
    // Called for its effect: it registers the class name, which ReadObject needs in order to find
    // the type named in the header.
    GetPointTypeInfo();
    CObjectInfo info = in.ReadObject();
    ASSERT_EQ(info.GetTypeInfo(), GetPointTypeInfo());
    // The reader creates the object and hands it over; the unique pointer takes ownership, so it
    // is freed even when the check below fails.
    std::unique_ptr<SPoint> p(static_cast<SPoint*>(info.GetObjectPtr()));
    EXPECT_EQ(p->x, 8);
}

TEST(IStreamRead, GuessDataTypeKeepsThePosition)
{
    CObjectIStream::TTypeInfoSet known = { GetPointTypeInfo(), GetAnyOrderPointTypeInfo() };
    CTestFormatIStream in("@Point { x 1 y 2 }");
    // The header is read to choose among the known types, and the position is then put back to 0.
    // The full read that follows can therefore meet the same header again.
    CObjectIStream::TTypeInfoSet found = in.GuessDataType(known);
    EXPECT_EQ(found, CObjectIStream::TTypeInfoSet{ GetPointTypeInfo() });
    EXPECT_EQ(in.GetStreamPos(), 0);
    EXPECT_EQ(s_ReadPoint(in).x, 1);

    // Without a header the result is an empty set and not an error, and the 5 is still there to be
    // read.
    CTestFormatIStream none("5");
    EXPECT_TRUE(none.GuessDataType(known).empty());
    EXPECT_EQ(none.ReadInt4(), 5);

    CTestFormatIStream failing("  ");
    EXPECT_THROW(failing.GuessDataType(known), CEofException);
    // The position is restored on the exception path too.
    EXPECT_EQ(failing.GetStreamPos(), 0);
}

TEST(IStreamRead, ParentObjectIsLookedForWithinTheDepth)
{
    // A hook on the label member looks for the point being read.
    struct CFindParent : public CReadClassMemberHook
    {
        TObjectPtr found0 = 0, found1 = 0, wrongType = 0;
        virtual void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member)
        {
            // The second argument is the greatest depth to search and the third the least. The
            // point is the nearest enclosing object, so it is found at depth 0.
            found0 = in.GetParentObjectPtr(GetPointTypeInfo(), 0);
            found1 = in.GetParentObjectPtr(GetPointTypeInfo(), 1, 1);
            // No vector encloses the label, so even a search five levels deep finds nothing.
            wrongType = in.GetParentObjectPtr(GetIntVectorTypeInfo(), 5);
            // The hook takes the place of normal reading, so it must still consume the value;
            // otherwise the parser would meet "a" where it expects a member name or the end.
            DefaultRead(in, member);
        }
    };
    CRef<CFindParent> hook(new CFindParent);
    CTestFormatIStream in("{ x 1 y 2 label a }");
    const CClassTypeInfo* point = static_cast<const CClassTypeInfo*>(GetPointTypeInfo());
    // The type info is shared by all tests and constant to them, so the cast is needed to attach
    // the hook. It is local to this stream.
    const_cast<CMemberInfo*>(point->GetMemberInfo(3))->SetLocalReadHook(in, hook.GetPointer());
    SPoint p;
    in.Read(&p, point);
    EXPECT_EQ(hook->found0, &p);
    EXPECT_EQ(hook->found1, nullptr);   // the point is number 0, below the minimum
    EXPECT_EQ(hook->wrongType, nullptr);
    // Removed while the stream still exists, so the shared member info is left without a hook
    // belonging to it.
    const_cast<CMemberInfo*>(point->GetMemberInfo(3))->ResetLocalReadHook(in);
}


/////////////////////////////////////////////////////////////////////////////
// Containers

TEST(IStreamRead, ContainerIsOverwrittenInPlaceAndTrimmed)
{
    // The cases cover a container longer than the input, one that is shorter, an empty input and
    // an empty container. Five nines read over by three numbers must lose the last two.
    struct SCase { std::vector<int> before; const char* input; std::vector<int> after; };
    const SCase cases[] = {
        { { 9, 9, 9, 9, 9 }, "[ 1 2 3 ]", { 1, 2, 3 } },
        { { 9 },             "[ 1 2 3 ]", { 1, 2, 3 } },
        { { 4, 5 },          "[ ]",       { } },
        { { },               "[ 7 ]",     { 7 } },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<int> v = c.before;
        CTestFormatIStream in(c.input);
        in.Read(&v, GetIntVectorTypeInfo());
        EXPECT_EQ(v, c.after);
    }
}

TEST(IStreamRead, ContainerFailingHalfWayKeepsWhatWasRead)
{
    std::vector<int> v = { 9, 9, 9 };
    CTestFormatIStream in("[ 1 bad 3 ]");
    EXPECT_SERIAL_ERROR(in.Read(&v, GetIntVectorTypeInfo()), "bad number bad");
    // The 1 has replaced the first 9 when "bad" fails. The other two remain, because surplus
    // elements are trimmed only after the whole list has been read.
    EXPECT_EQ(v, (std::vector<int>{ 1, 9, 9 }));
    EXPECT_TRUE(in.StackIsEmpty());
}

TEST(IStreamRead, MonitoredTypeLetsSkipsPassOverOtherSubtrees)
{
    CTestFormatIStream in("{ x 1 y 2 } [ 1 2 ]");
    in.SetMonitorType(GetIntVectorTypeInfo());
    // A point can hold no integer vector, so its whole body is passed over in a single fast skip
    // and the count becomes 1.
    in.Skip(GetPointTypeInfo(), CObjectIStream::eNoFileHeader);
    EXPECT_EQ(in.m_AnyContentSkips, 1);
    in.SetMonitorType(GetIntVectorTypeInfo());
    // The list is parsed because it is the monitored type, and each of its two elements is then
    // skipped fast: 1 + 2 = 3.
    in.Skip(GetIntVectorTypeInfo(), CObjectIStream::eNoFileHeader);
    // the monitored type itself is parsed, its elements skipped fast
    EXPECT_EQ(in.m_AnyContentSkips, 3);
}


/////////////////////////////////////////////////////////////////////////////
// Pointers

TEST(IStreamRead, PointerKinds)
{
    TTypeInfo point = GetPointTypeInfo();   // also registers the class name
    {
        CTestFormatIStream in("null");
        EXPECT_EQ(in.ReadPointer(point).first, nullptr);
    }
    {
        // The star introduces an object of the declared type, so the type returned is the one
        // asked for. The caller owns the object.
        CTestFormatIStream in("* { x 5 y 6 }");
        CObjectIStream::TObjectTypePair got = in.ReadPointer(point);
        std::unique_ptr<SPoint> p(static_cast<SPoint*>(got.first));
        EXPECT_EQ(got.second, point);
        EXPECT_EQ(p->y, 6);
    }
    {
        // Here the class is found by its name, which is why the type had to be registered at the
        // top of the test.
        CTestFormatIStream in("<Point> { x 5 y 6 }");
        std::unique_ptr<SPoint> p(static_cast<SPoint*>(in.ReadPointer(point).first));
        EXPECT_EQ(p->x, 5);
    }
    // Refers to an object read earlier by its index, which the reader refuses with an error of its
    // own.
    CTestFormatIStream byIndex("&0");
    EXPECT_SERIAL_ERROR(byIndex.ReadPointer(point),
                        "invalid object index: NO_COLLECT defined");
    CTestFormatIStream illegal("~");
    EXPECT_SERIAL_ERROR(illegal.ReadPointer(point), "illegal pointer type");
    // Skipping checks the kind of pointer as strictly as reading does.
    CTestFormatIStream skipIllegal("~");
    EXPECT_SERIAL_ERROR(skipIllegal.SkipPointer(point), "illegal pointer type");
}

TEST(IStreamRead, PointerToAnUnrelatedClassFailsAfterReading)
{
    s_SquareInfo();   // registers the class names
    CTestFormatIStream in("<Shape> { size 5 } 7");
    // the object read is freed again, not leaked
    EXPECT_SERIAL_ERROR(in.ReadPointer(GetPointTypeInfo()), "incompatible member type");
    // The mismatch is noticed only after the whole Shape has been consumed, so the stream stands
    // right before the 7.
    EXPECT_EQ(in.ReadInt4(), 7);   // the object itself was read

    CTestFormatIStream derived("<Square> { size 3 }");
    derived.SetVerifyData(eSerialVerifyData_No);   // the parent part is left out
    CObjectIStream::TObjectTypePair got = derived.ReadPointer(s_ShapeInfo());
    // The untyped pointer goes through CObject before the cast down. A cast from void performs no
    // address adjustment, so it must name the type the pointer stands for.
    CRef<SShapeObject> shape(static_cast<SShapeObject*>(static_cast<CObject*>(got.first)));
    EXPECT_EQ(got.second, s_ShapeInfo());
    // The type reported is the parent that was asked for, while the object itself is still the
    // derived one named in the input.
    EXPECT_EQ(dynamic_cast<SSquareObject*>(shape.GetPointer()) != nullptr, true);
}

/////////////////////////////////////////////////////////////////////////////
// Numbers

TEST(IStreamRead, NarrowingChecksTheRange)
{
    struct SCase {
        const char* input;
        std::function<void(CObjectIStream&)> read;
        bool fits;
    };
    // Most entries are at the edge of a type's range: 127 fits a signed byte and 128 does not, 255
    // fits an unsigned byte and 256 does not. A check that is off by one fails here.
    const SCase cases[] = {
        { "127",          [](CObjectIStream& in) { in.ReadInt1(); },  true },
        { "128",          [](CObjectIStream& in) { in.ReadInt1(); },  false },
        { "-128",         [](CObjectIStream& in) { in.ReadInt1(); },  true },
        { "255",          [](CObjectIStream& in) { in.ReadUint1(); }, true },
        { "256",          [](CObjectIStream& in) { in.ReadUint1(); }, false },
        { "-32769",       [](CObjectIStream& in) { in.ReadInt2(); },  false },
        { "65535",        [](CObjectIStream& in) { in.ReadUint2(); }, true },
        { "65536",        [](CObjectIStream& in) { in.ReadUint2(); }, false },
        { "-2147483648",  [](CObjectIStream& in) { in.ReadInt4(); },  true },
        { "2147483648",   [](CObjectIStream& in) { in.ReadInt4(); },  false },
        { "4294967295",   [](CObjectIStream& in) { in.ReadUint4(); }, true },
        { "4294967296",   [](CObjectIStream& in) { in.ReadUint4(); }, false },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input);
        // A new stream is made for each case, as an overflow leaves its flag set.
        CTestFormatIStream in(c.input);
        if (c.fits) {
            EXPECT_NO_THROW(c.read(in));
        } else {
            EXPECT_SERIAL_ERROR(c.read(in), "integer overflow");
            EXPECT_NE(in.GetFailFlags() & CObjectIStream::fOverflow, 0u);
        }
    }
}

TEST(IStreamRead, FloatNarrowing)
{
    struct SCase { const char* input; bool fits; };
    // Only values too large in size are refused. 1e-45 is near the smallest a float can hold and
    // loses precision without an error; 3.4028234663852886e38 is the largest finite float, and
    // 1e39 lies beyond it.
    const SCase cases[] = {
        { "0.0", true }, { "-1.5", true }, { "1e-45", true },
        { "3.4028234663852886e38", true },
        { "1e39", false }, { "-1e39", false },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input);
        CTestFormatIStream in(c.input);
        if (c.fits) {
            float f = in.ReadFloat();
            EXPECT_LE(std::abs(f), FLT_MAX);
        } else {
            EXPECT_SERIAL_ERROR(in.ReadFloat(), "float overflow");
        }
    }
    // NaN compares false with any limit, so a range test written as "not within" would refuse it.
    // It has to pass through unchanged.
    CTestFormatIStream nan("nan");
    EXPECT_TRUE(std::isnan(nan.ReadFloat()));
}


/////////////////////////////////////////////////////////////////////////////
// Blocks

TEST(IStreamBlocks, ForcedReadOfAKnownLength)
{
    char buffer[32];
    CTestFormatIStream forced("10:abcdefghij");
    {
        CObjectIStream::ByteBlock block(forced);
        // The block holds 10 bytes and 20 are demanded. In forced mode a short read is an error.
        EXPECT_SERIAL_ERROR(block.Read(buffer, 20, true), "read fault");
    }
    CTestFormatIStream free("10:abcdefghij");
    CObjectIStream::ByteBlock block(free);
    // Without forcing, the same request returns what is there, and the next one returns 0 to mark
    // the end.
    EXPECT_EQ(block.Read(buffer, 20), 10u);
    EXPECT_EQ(std::string(buffer, 10), "abcdefghij");
    EXPECT_EQ(block.Read(buffer, 20), 0u);
    // End must be called once the data is used up; a block destroyed without it counts as
    // abandoned.
    block.End();
}

TEST(IStreamBlocks, UnknownLengthEndsWhenTheFormatSaysSo)
{
    CTestFormatIStream in("?:abc");
    CObjectIStream::ByteBlock block(in);
    char buffer[2];
    std::string got;
    // The length is not known in advance, so 0 is the only sign of the end. With a two-byte buffer
    // the text arrives as "ab" and "c", and the third call returns 0.
    for (size_t n;  (n = block.Read(buffer, sizeof(buffer))) != 0;  ) {
        got.append(buffer, n);
    }
    EXPECT_EQ(got, "abc");
    block.End();
    EXPECT_EQ(in.GetFailFlags(), 0u);
}

TEST(IStreamBlocks, AbandonedBlockFailsOnlyAGoodStream)
{
    CTestFormatIStream good("3:abc");
    {
        // The block is destroyed without End, and its destructor marks the stream with fFail.
        CObjectIStream::ByteBlock block(good);
    }
    EXPECT_NE(good.GetFailFlags() & CObjectIStream::fFail, 0u);

    CTestFormatIStream failed("3:abc");
    {
        CObjectIStream::ByteBlock block(failed);
        // The stream has already failed when the block is destroyed. The flags must be exactly
        // those set here, so the original cause is kept apart from the abandoned block.
        failed.SetFailFlags(CObjectIStream::fFormatError);
    }
    EXPECT_EQ(failed.GetFailFlags(), CObjectIStream::TFailFlags(CObjectIStream::fFormatError));

    CTestFormatIStream chars("abc");
    {
        CObjectIStream::CharBlock block(chars);
        char c;
        EXPECT_EQ(block.Read(&c, 1), 0u);
        block.End();
    }
    EXPECT_EQ(chars.GetFailFlags(), 0u);
}


/////////////////////////////////////////////////////////////////////////////
// Delayed reading

TEST(IStreamDelay, ParsingPolicy)
{
    CTestFormatIStream in("x");
    EXPECT_FALSE(in.ShouldParseDelayBuffer());
    in.SetDelayBufferParsingPolicy(CObjectIStream::eDelayBufferPolicyAlwaysParse);
    EXPECT_TRUE(in.ShouldParseDelayBuffer());
    in.SetDelayBufferParsingPolicy(CObjectIStream::eDelayBufferPolicyNeverParse);
    EXPECT_FALSE(in.ShouldParseDelayBuffer());

    CTestFormatIStream hooked("x");
    CRef<CCountingSkipHook> hook(new CCountingSkipHook);
    // Under the default policy a registered path hook is enough to force parsing, because bytes
    // stored without parsing would never reach the hook.
    hooked.SetPathSkipObjectHook("Point.x", hook.GetPointer());
    EXPECT_TRUE(hooked.ShouldParseDelayBuffer());
}

TEST(IStreamDelay, RecordedBytesGoToTheBuffer)
{
    CTestFormatIStream in("{ x 1 y 2 } 5");
    in.SetFlags(0x20);
    // Recording covers what is consumed between this call and EndDelayBuffer. The skip moves over
    // the point, so exactly its 11 characters are stored.
    in.StartDelayBuffer();
    in.Skip(GetPointTypeInfo(), CObjectIStream::eNoFileHeader);
    CDelayBuffer buffer;
    SPoint p;
    const CClassTypeInfo* point = static_cast<const CClassTypeInfo*>(GetPointTypeInfo());
    in.EndDelayBuffer(buffer, point->GetMemberInfo(1), &p);
    EXPECT_TRUE(buffer.Delayed());
    EXPECT_EQ(buffer.GetDataFormat(), eSerial_AsnText);
    CRef<CByteSourceReader> reader = buffer.GetSource().Open();
    char bytes[64];
    size_t n = reader->Read(bytes, sizeof(bytes));
    EXPECT_EQ(std::string(bytes, n), "{ x 1 y 2 }");
    // Capturing takes the bytes from the stream like a normal read, so the next value is the 5.
    EXPECT_EQ(in.ReadInt4(), 5);
}

namespace {

/// Holder ::= SEQUENCE { n INTEGER, p Point }, with p read on first use.
struct SHolder
{
    int          n = 0;
    SPoint       p;
    // Holds the raw text of p until the member is first needed; while it does, p keeps its initial
    // values.
    CDelayBuffer buffer;
};

TObjectPtr s_CreateHolder(TTypeInfo, CObjectMemoryPool*)
{
    return new SHolder;
}

const CClassTypeInfo* s_HolderType(void)
{
    static const CClassTypeInfo* info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SHolder), "Holder", static_cast<const void*>(0),
            &s_CreateHolder, typeid(SHolder), 0);
        c->AddMember("n", MemberOffsetOf(&SHolder::n),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        // The buffer is given as an offset within SHolder, in the form of a pointer, and not as
        // the address of a real object. The casts only change its type.
        c->AddMember("p", MemberOffsetOf(&SHolder::p), CTypeRef(GetPointTypeInfo()))
            ->SetDelayBuffer(const_cast<CDelayBuffer*>(static_cast<const CDelayBuffer*>(
                MemberOffsetOf(&SHolder::buffer))));
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

// Reads the stored bytes through the source without parsing them, so the buffer is still delayed
// afterwards. The loop runs until 0 is returned, so text longer than one piece is gathered whole.
std::string s_HeldBytes(const CDelayBuffer& buffer)
{
    CRef<CByteSourceReader> reader = buffer.GetSource().Open();
    std::string bytes;
    char piece[16];
    for (size_t n;  (n = reader->Read(piece, sizeof(piece))) != 0;  ) {
        bytes.append(piece, n);
    }
    return bytes;
}

} // namespace

TEST(IStreamDelay, DelayedMemberKeepsItsBytesUnparsed)
{
    ASSERT_TRUE(s_HolderType()->GetMemberInfo(2)->CanBeDelayed());
    SHolder h;
    CTestFormatIStream in("{ n 4 p { x 1 y 2 } } 9");
    in.Read(&h, s_HolderType());
    EXPECT_EQ(h.n, 4);
    // p is untouched, which shows that the text was stored and not parsed.
    EXPECT_EQ(h.p.x, 0);
    ASSERT_TRUE(h.buffer.Delayed());
    EXPECT_EQ(h.buffer.GetIndex(), 2u);
    // In this format recording begins right after the member name, so the space before the brace
    // is part of what is held.
    EXPECT_EQ(s_HeldBytes(h.buffer), " { x 1 y 2 }");
    EXPECT_EQ(in.ReadInt4(), 9);
}

TEST(IStreamDelay, PolicyOrHooksMakeTheMemberParsedAtOnce)
{
    SHolder h;
    CTestFormatIStream in("{ n 4 p { x 1 y 2 } }");
    // The same input and type as in the test above; the policy alone decides that p is filled
    // during the read and nothing is held.
    in.SetDelayBufferParsingPolicy(CObjectIStream::eDelayBufferPolicyAlwaysParse);
    in.Read(&h, s_HolderType());
    EXPECT_FALSE(h.buffer.Delayed());
    EXPECT_EQ(h.p.y, 2);
}

TEST(IStreamDelay, FailedCaptureLeavesNothingHeld)
{
    SHolder h;
    CTestFormatIStream in("{ n 4 p { x 1 y bad } }");
    EXPECT_SERIAL_ERROR(in.Read(&h, s_HolderType()), "bad number bad");
    // The buffer is filled only when the capture has succeeded, so a later access to p cannot run
    // into half a value.
    EXPECT_FALSE(h.buffer.Delayed());
    EXPECT_TRUE(in.StackIsEmpty());
    // the stream records nothing more after the failure
    in.SetFailFlags(0);
    EXPECT_THROW(in.ReadInt4(), CSerialException);   // "}" is no number
}

TEST(IStreamDelay, HeldTextIsParsedOnFirstUse)
{
    std::string text = "Holder ::= { n 4, p  -- later\n { x 1, y 2 } }";
    CObjectIStreamAsn in(text.data(), text.size());
    SHolder h;
    in.Read(&h, s_HolderType());
    ASSERT_TRUE(h.buffer.Delayed());
    // In this format the comment and the space after the name are passed over before recording
    // starts, unlike in the small test format above.
    EXPECT_EQ(s_HeldBytes(h.buffer), "{ x 1, y 2 }");   // from the value on
    EXPECT_EQ(h.p.y, 0);

    // comparing parses the held text of both sides
    SHolder other;
    other.n = 4;
    other.p.x = 1;
    other.p.y = 2;
    // The held text has no label, so the point it is compared with must lack one too.
    other.p.label_set = false;
    // The comparison changes h: its text is parsed into p and the buffer is emptied before the
    // values are compared.
    EXPECT_TRUE(s_HolderType()->Equals(&h, &other));
    EXPECT_FALSE(h.buffer.Delayed());
    EXPECT_EQ(h.p.y, 2);

    // a write access parses too
    SHolder again;
    CObjectIStreamAsn in2(text.data(), text.size());
    in2.Read(&again, s_HolderType());
    const CMemberInfo* p = s_HolderType()->GetMemberInfo(2);
    // The cast to a writable pointer selects the access meant for changes. It parses the held text
    // before returning the address, so x is already 1.
    EXPECT_EQ(static_cast<SPoint*>(p->GetMemberPtr(static_cast<TObjectPtr>(&again)))->x, 1);
}

TEST(IStreamDelay, BadHeldTextStaysHeld)
{
    std::string text = "Holder ::= { n 4, p { x 1, y 99999999999 } }";
    CObjectIStreamAsn in(text.data(), text.size());
    SHolder h;
    // y is greater than 2147483647, the largest value of a 32-bit integer, yet the read succeeds
    // because the digits are only passed over. The error appears at Update.
    in.Read(&h, s_HolderType());   // skipping does not check the range
    ASSERT_TRUE(h.buffer.Delayed());
    EXPECT_THROW(h.buffer.Update(), CException);
    // A failed parse keeps the bytes, so the buffer does not pass for an updated member and the
    // original text is not lost.
    EXPECT_TRUE(h.buffer.Delayed());
}
