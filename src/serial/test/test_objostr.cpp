// The output stream frame through a small text format of the test's own:
// opening, errors and their reports, closing, positions, formatting flags,
// and the default writing of classes, containers, pointers and blocks.

#include "serial_test_util.hpp"
#include "serial_test_format.hpp"
#include "../../corelib/test/diag_test_util.hpp"
#include <serial/delaybuf.hpp>
#include <serial/objostrasn.hpp>
#include <serial/impl/stltypes.hpp>
#include <util/bytesrc.hpp>
#include <util/util_exception.hpp>
#include <util/icanceled.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Writes each operation as a short token into the stream's own buffer,
/// so that positions and flushing are those of the base.
class CTokenOStream : public CObjectOStream
{
public:
    // The format is only a label here, since the tokens are the same whatever is passed. It
    // matters in the delay buffer tests, where the stream compares it with the format of the held
    // bytes.
    explicit CTokenOStream(CVornOstream& out, EVornOwnership own = eNoOwnership,
                           ESerialDataFormat format = eSerial_AsnText)
        : CObjectOStream(format, out, own) {}

    int m_Separators = 0;
    bool m_AutoSep(void) const { return GetAutoSeparator(); }

    // The writing methods below end up here. Because the text goes into m_Output and not straight
    // to the sink, GetPosition, FlushBuffer and Close act on it as they would for a real format.
    void Put(const std::string& s) { m_Output.PutString(s); }

    // Tokens end in one space, so expected texts can be written out literally, as in "{ x=1 y=2 }
    // ".
    virtual void WriteBool(bool v) { Put(v ? "T " : "F "); }
    virtual void WriteChar(char v) { Put(std::string(1, v) + " "); }
    virtual void WriteInt4(Int4 v) { Put(std::to_string(v) + " "); }
    virtual void WriteUint4(Uint4 v) { Put(std::to_string(v) + " "); }
    virtual void WriteInt8(Int8 v) { Put(std::to_string(v) + " "); }
    virtual void WriteUint8(Uint8 v) { Put(std::to_string(v) + " "); }
    virtual void WriteDouble(double v) { Put(std::to_string(v) + " "); }
    virtual void WriteString(const std::string& s, EStringType) { Put("'" + s + "' "); }
    virtual void CopyString(CObjectIStream& in, EStringType type)
    {
        // Reading the whole string and passing it to WriteString makes a copied string look the
        // same in the sink as one written from memory.
        std::string s;
        in.ReadString(s, type);
        WriteString(s, type);
    }
    virtual void WriteStringStore(const std::string& s) { WriteString(s, eStringTypeVisible); }
    virtual void CopyStringStore(CObjectIStream& in) { CopyString(in, eStringTypeVisible); }
    // Constructing a std::string from a null pointer is undefined, so null is written as an empty
    // string.
    virtual void WriteCString(const char* s) { WriteString(s ? s : "", eStringTypeVisible); }
    virtual void WriteNull(void) { Put("null "); }
    virtual void WriteEnum(const CEnumeratedTypeValues& values, TEnumValueType v)
    { Put(values.FindName(v, false) + " "); }
    virtual void CopyEnum(const CEnumeratedTypeValues& values, CObjectIStream& in)
    { WriteEnum(values, in.ReadEnum(values)); }
    virtual void WriteAnyContentObject(const CAnyContentObject&) { Put("any "); }
    virtual void CopyAnyContentObject(CObjectIStream&) { Put("any "); }
    virtual void WriteBitString(const CBitString&) { Put("bits "); }
    virtual void CopyBitString(CObjectIStream&) { Put("bits "); }
    virtual void BeginContainer(const CContainerTypeInfo*) { Put("[ "); }
    virtual void EndContainer(void) { Put("] "); }
    // The stack depth is part of the token, which lets the container tests see how many frames are
    // open when an element begins.
    virtual void BeginContainerElement(TTypeInfo)
    { Put("<" + std::to_string(GetStackDepth()) + " "); }
    virtual void BeginClass(const CClassTypeInfo*) { Put("{ "); }
    virtual void EndClass(void) { Put("} "); }
    // There is no space after the equals sign, so the name and the value's own token join into one
    // piece such as "x=1 ".
    virtual void BeginClassMember(const CMemberId& id) { Put(id.GetName() + "="); }
    virtual void BeginChoiceVariant(const CChoiceTypeInfo*, const CMemberId& id)
    { Put(id.GetName() + ":"); }
    // Raw bytes go out without quotes, length or trailing space. The delay buffer tests rely on
    // this to recognize held bytes that were passed through unchanged.
    virtual void WriteBytes(const ByteBlock&, const char* bytes, size_t n)
    { Put(std::string(bytes, n)); }
    virtual void WriteChars(const CharBlock&, const char* chars, size_t n)
    { Put(std::string(chars, n)); }
    virtual void WriteNullPointer(void) { Put("nullptr "); }
    virtual void WriteObjectReference(TObjectIndex i) { Put("@" + std::to_string(i) + " "); }
    virtual void WriteOtherBegin(TTypeInfo type) { Put("(" + type->GetName() + ") "); }
    virtual void WriteSeparator(void)
    {
        // Counting first and then calling the base keeps the separator's normal effect, so the
        // test sees how often it is requested without changing the output.
        ++m_Separators;
        CObjectOStream::WriteSeparator();
    }
};

/// A stream buffer that can fail its writes or its flush on demand.
class CFailingBuf : public std::stringbuf
{
public:
    bool m_FailWrite = false;
    bool m_FailSync = false;
protected:
    // Returning 0 for a nonempty request is a short write, which the std::ostream above turns into
    // its bad state. Nothing is stored, so str() shows just what was accepted earlier.
    virtual std::streamsize xsputn(const char* s, std::streamsize n)
    { return m_FailWrite ? 0 : std::stringbuf::xsputn(s, n); }
    // The return value -1 makes a flush of the std::ostream fail, although the bytes handed over
    // before it are already in the buffer.
    virtual int sync(void) { return m_FailSync ? -1 : 0; }
};

/// A list of points held by counted references, for null elements.
struct SCountedPoint : public CObject
{
    int x = 0;
};

TTypeInfo s_CountedPointInfo(void)
{
    // Initialization of a function's static variable happens once, so later calls return the same
    // type info. The mutex covers the building of the class and its member.
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SCountedPoint), "CountedPoint", static_cast<const CObject*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr {
                // Objects are handed out as CObject pointers, so the member offset below has to be
                // measured from the CObject base as well. If one of the two changes, the other
                // must follow.
                return static_cast<CObject*>(new SCountedPoint);
            },
            typeid(SCountedPoint), 0);
        // offsetof is not guaranteed for a class with a base like this one, so the offset is found
        // on a real object: the address of x minus the address of the CObject part, in bytes.
        SCountedPoint probe;
        c->AddMember("x", MemberOffset(size_t(reinterpret_cast<char*>(&probe.x) -
                                              reinterpret_cast<char*>(
                                                  static_cast<CObject*>(&probe)))),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        return c;
    }();
    return info;
}

typedef std::vector< CRef<SCountedPoint> > TPointRefs;

TTypeInfo s_PointRefs(void)
{
    // The type info is nested as the C++ type is: a vector whose element type is a counted
    // reference to CountedPoint.
    return CStlClassInfo_vector< CRef<SCountedPoint> >::GetTypeInfo(
        CRefTypeInfo<SCountedPoint>::GetTypeInfo(s_CountedPointInfo()));
}

TPointRefs s_RefsWithNull(void)
{
    // The three references start out null, and slots 0 and 2 are then filled. Slot 1 stays null
    // between two valid elements, so a test can tell skipping it from stopping at it.
    TPointRefs refs(3);
    refs[0].Reset(new SCountedPoint);
    refs[0]->x = 1;
    refs[2].Reset(new SCountedPoint);
    refs[2]->x = 3;
    return refs;
}

/// Bytes already in a format, as a delay buffer would hold them.
class CStringSource : public CByteSource
{
public:
    // The source owns the stream and lends its address to the readers that Open makes. They share
    // one read position, so the text can be read through once.
    explicit CStringSource(const std::string& s) : m_Stream(s) {}
    virtual CRef<CByteSourceReader> Open(void)
    { return CRef<CByteSourceReader>(new CStreamByteSourceReader(this, &m_Stream)); }
private:
    std::istringstream m_Stream;
};

} // namespace


TEST(OStreamOpen, UnsupportedFormatsAndFileNames)
{
    std::ostringstream sink;
    EXPECT_SERIAL_ERROR(CObjectOStream::Open(eSerial_None, sink, false),
                        "CObjectOStream::Open: unsupported format");
    EXPECT_SERIAL_ERROR(CObjectOStream::Open(eSerial_None, sink, eNoOwnership, 0),
                        "CObjectOStream::Open: unsupported format");

    // mkdtemp replaces the six X characters in place, so the name must be a writable array and not
    // a pointer to a literal.
    char dir[] = "/tmp/objostr_testXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string name = std::string(dir) + "/out.asn";
    // the standard-stream road runs before the format is examined
    EXPECT_SERIAL_ERROR(CObjectOStream::Open(eSerial_None, std::string(),
                                             eSerial_StdWhenEmpty, 0),
                        "CObjectOStream::Open: unsupported format");
    EXPECT_SERIAL_ERROR(CObjectOStream::Open(eSerial_None, name, 0, 0),
                        "CObjectOStream::Open: unsupported format");
    EXPECT_NE(access(name.c_str(), F_OK), 0) << "no file for an unsupported format";

    std::string missing = std::string(dir) + "/no/such/dir/out.asn";
    try {
        // Open is expected to throw. If it returned a stream after all, the delete would release
        // it before the failure is recorded.
        delete CObjectOStream::Open(eSerial_AsnText, missing, 0, 0);
        ADD_FAILURE() << "opened a file in a missing directory";
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetErrCode(), CSerialException::eNotOpen);
        EXPECT_EQ(e.GetMsg(), "cannot open file: " + missing);
    }

    // a file stream is owned and holds what was written once deleted
    {
        std::unique_ptr<CObjectOStream> out(
            CObjectOStream::Open(eSerial_AsnText, name, 0, 0));
        SPoint p;
        out->Write(&p, GetPointTypeInfo());
    }
    std::ifstream in(name.c_str());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text is complete because the scope above deleted the stream. The default point has both
    // coordinates 0 and no label, so the optional member does not appear.
    EXPECT_EQ(text, "Point ::= {\n  x 0,\n  y 0\n}\n");
    // The files made here are removed one by one, because rmdir at the end of the test works on an
    // empty directory only.
    unlink(name.c_str());

    // "-" is standard output only when asked for; otherwise a file of that name
    char cwd[4096];
    // "-" is a relative name, so the test moves into the temporary directory to keep such a file
    // away from the caller's. The old directory is saved first and restored before the temporary
    // one is removed.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    {
        std::unique_ptr<CObjectOStream> out(
            CObjectOStream::Open(eSerial_AsnText, "-", eSerial_StdWhenDash, 0));
        EXPECT_NE(dynamic_cast<CObjectOStreamAsn*>(out.get()), nullptr);
    }
    // Both calls pass the same name and differ in one flag: with eSerial_StdWhenDash no file
    // appears, and without it a file called "-" is created.
    EXPECT_NE(access("-", F_OK), 0);
    delete CObjectOStream::Open(eSerial_AsnText, "-", 0, 0);
    EXPECT_EQ(access("-", F_OK), 0);
    unlink("-");
    ASSERT_EQ(chdir(cwd), 0);
    rmdir(dir);
    // std::cout is shared by the whole test program, so error flags that may have been set on it
    // are cleared for the tests that follow.
    std::cout.clear();
}

TEST(OStreamErrors, ThrowError1CodesAndMessages)
{
    struct SCase {
        CObjectOStream::TFailFlags flag;
        CSerialException::EErrCode code;
    } cases[] = {
        { CObjectOStream::fWriteError,     CSerialException::eIoError },
        { CObjectOStream::fOverflow,       CSerialException::eOverflow },
        { CObjectOStream::fInvalidData,    CSerialException::eInvalidData },
        { CObjectOStream::fIllegalCall,    CSerialException::eIllegalCall },
        { CObjectOStream::fFail,           CSerialException::eFail },
        { CObjectOStream::fNotOpen,        CSerialException::eNotOpen },
        { CObjectOStream::fNotImplemented, CSerialException::eNotImplemented },
        { 0x18,                            CSerialException::eIoError },
        { 0x1,                             CSerialException::eIoError },
    };
    CDiagCapture capture(eDiag_Info);
    for (const SCase& c : cases) {
        // Each case gets a new stream, since fail flags add up on a stream and would spoil the
        // exact comparison below.
        std::ostringstream sink;
        CTokenOStream out(sink);
        // Three bytes are in the buffer when the error is raised, which is why the expected
        // message starts with "byte 3". The sink is checked without a flush by the test, so
        // raising the error has to push them out.
        out.Put("abc");
        try {
            out.ThrowError1(DIAG_COMPILE_INFO, c.flag, "bad");
            ADD_FAILURE() << "no exception for flag " << c.flag;
        } catch (const CSerialException& e) {
            EXPECT_EQ(e.GetErrCode(), c.code) << c.flag;
            EXPECT_EQ(e.GetMsg(), "byte 3: bad") << c.flag;
        }
        EXPECT_EQ(out.GetFailFlags(), c.flag);
        EXPECT_EQ(sink.str(), "abc") << "written text is flushed first";
    }

    std::ostringstream sink;
    CTokenOStream out(sink);
    try {
        // fUnassigned stands apart from the table because it raises CUnassignedMember and puts its
        // own wording before the text it is given. Nothing was written, so the position is byte 0.
        out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fUnassigned, "x");
        ADD_FAILURE() << "no exception";
    } catch (const CUnassignedMember& e) {
        EXPECT_EQ(e.GetMsg(), "byte 0: cannot write unassigned member x");
    }
}

TEST(OStreamErrors, FlagZeroOnlyTracesAndFirstFailureIsPostedOnce)
{
    // The capture level is eDiag_Trace, as a note raised with flag 0 is posted at that level. The
    // call returns normally and leaves the fail flags at 0.
    CDiagCapture capture(eDiag_Trace);
    std::ostringstream sink;
    CTokenOStream out(sink);
    out.ThrowError1(DIAG_COMPILE_INFO, 0, "just a note");
    EXPECT_EQ(out.GetFailFlags(), 0u);
    capture.ExpectOne(eDiag_Trace, 802, 12, "just a note");

    CDiagCapture second(eDiag_Info);
    // Two different failures follow on one stream. Both throw and both flags are kept, but one
    // post is expected, and its text must end in the first message and not the second.
    EXPECT_ANY_THROW(out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fInvalidData,
                                     "first"));
    EXPECT_ANY_THROW(out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fOverflow,
                                     "second"));
    EXPECT_EQ(out.GetFailFlags(),
              CObjectOStream::TFailFlags(CObjectOStream::fInvalidData |
                                         CObjectOStream::fOverflow));
    second.ExpectOne(eDiag_Error, 802, 5, "CObjectOStream: error at byte 0: ");
    EXPECT_NE(second.Posted()[0].text.find(": first"), std::string::npos);
}

TEST(OStreamClose, FlushFailuresAndClosedState)
{
    CDiagCapture capture(eDiag_Info);
    {
        // only the final flush of the underlying stream fails
        CFailingBuf buf;
        // The declaration order matters: locals are destroyed in reverse, so the token stream goes
        // first, while the std::ostream and the buffer that it writes to still exist.
        std::ostream os(&buf);
        CTokenOStream out(os);
        out.Put("data");
        // The failure is switched on after Put, which has merely filled the stream's own buffer.
        // Close then writes the four bytes successfully and fails at the flush, so buf.str() still
        // shows "data".
        buf.m_FailSync = true;
        try {
            out.Close();
            ADD_FAILURE() << "close did not fail";
        } catch (const CSerialException& e) {
            EXPECT_EQ(e.GetErrCode(), CSerialException::eIoError);
            EXPECT_NE(e.GetMsg().find("cannot close output stream"), std::string::npos);
            // The exception seen by the caller is a wrapper. The flush failure that caused it is
            // attached as its predecessor, so the check looks one step down the chain.
            ASSERT_NE(e.GetPredecessor(), nullptr);
            EXPECT_NE(e.GetPredecessor()->GetMsg().find("COStreamBuffer::Flush: failed"),
                      std::string::npos);
        }
        EXPECT_EQ(buf.str(), "data");
        // The token stream is destroyed at the end of this block, so the fault is switched off
        // first to keep the cleanup from meeting it again.
        buf.m_FailSync = false;
    }
    {
        // the buffered bytes cannot be written: recorded, not thrown
        CFailingBuf buf;
        std::ostream os(&buf);
        CTokenOStream out(os);
        out.Put("data");
        buf.m_FailWrite = true;
        // A second capture is opened just before Close, so the post searched for below comes from
        // closing and not from the earlier block.
        CDiagCapture posts(eDiag_Info);
        EXPECT_NO_THROW(out.Close());
        EXPECT_EQ(out.GetFailFlags(), CObjectOStream::TFailFlags(CObjectOStream::fWriteError));
        const SCaptured* p = FindPost(posts.Posted(), "CObjectOStream: error at ");
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p->text.find("write fault"), std::string::npos) << p->text;
        buf.m_FailWrite = false;
    }
    {
        std::ostringstream sink;
        CTokenOStream out(sink);
        out.Put("x");
        out.Close();
        // A successful close leaves fNotOpen as the stream's state. The second Close below must
        // accept that state without throwing, and it adds neither text nor further flags.
        EXPECT_EQ(out.GetFailFlags(), CObjectOStream::TFailFlags(CObjectOStream::fNotOpen));
        EXPECT_EQ(sink.str(), "x");
        EXPECT_NO_THROW(out.Close());
        EXPECT_EQ(out.GetFailFlags(), CObjectOStream::TFailFlags(CObjectOStream::fNotOpen));
    }
}

TEST(OStreamClose, CanceledWriteFailsAndIsRecorded)
{
    struct CCancel : public ICanceled
    {
        bool m_Cancel = false;
        virtual bool IsCanceled(void) const { return m_Cancel; }
    };
    // The callback object is held by a counted reference and declared before the stream, so it is
    // still there when the stream is destroyed.
    CRef<CCancel> cancel(new CCancel);
    CDiagCapture capture(eDiag_Info);
    std::ostringstream sink;
    CTokenOStream out(sink);
    out.SetCanceledCallback(cancel.GetPointer());
    SPoint p;
    // The first write runs with the callback saying no, which shows that installing it changes
    // nothing by itself. The text is in the sink without a flush by the test.
    out.Write(&p, GetPointTypeInfo());
    EXPECT_EQ(sink.str(), "{ x=0 y=0 } ");
    cancel->m_Cancel = true;
    // Cancelling surfaces as CIOException, not CSerialException. Even so the stream has to unwind
    // its frames and record fWriteError, as the next checks require.
    EXPECT_THROW(out.Write(&p, GetPointTypeInfo()), CIOException);
    EXPECT_TRUE(out.StackIsEmpty());
    EXPECT_FALSE(out.InGoodState());
    EXPECT_EQ(out.GetFailFlags(), CObjectOStream::TFailFlags(CObjectOStream::fWriteError));
    EXPECT_NE(FindPost(capture.Posts(), "CObjectOStream: error at "), nullptr);
}

TEST(OStreamState, PositionCountsFlushedAndBufferedBytes)
{
    std::ostringstream sink;
    CTokenOStream out(sink);
    EXPECT_EQ(out.GetPosition(), "byte 0");
    out.Put(std::string(4096, 'a'));
    // From here 4096 bytes are in the sink and the next 904 stay in the buffer. The position must
    // be their sum, 5000, while the sink still has the first part alone.
    out.FlushBuffer();
    out.Put(std::string(904, 'b'));
    EXPECT_EQ(sink.str().size(), 4096u);
    EXPECT_EQ(out.GetPosition(), "byte 5000");
    EXPECT_EQ(out.GetStreamPos(), 5000);
}

TEST(OStreamState, FormattingFlagsSwitchTheBufferAndWarnOnce)
{
    CDiagCapture capture(eDiag_Info);
    std::ostringstream sink;
    CObjectOStreamAsn out(sink);
    out.SetFormattingFlags(fFormat_NoEol);
    // The same unknown flags are passed twice and a single warning is expected for both calls.
    out.SetFormattingFlags(0x140);
    out.SetFormattingFlags(0x140);
    capture.ExpectOne(eDiag_Warning, 802, 13,
                      "CObjectOStream::SetFormattingFlags: ignoring unknown formatting flags");
    SPoint p;
    p.x = 1;
    p.y = 2;
    out.Write(&p, GetPointTypeInfo());
    // The braces enclose no line break, so the effect of fFormat_NoEol is still there after the
    // later calls; the one at the end closes the object.
    EXPECT_EQ(sink.str(), "Point ::= {x 1,y 2}\n");
}

TEST(OStreamWrite, TopLevelWriteFramesTheObjectAndEndsWithOneSeparator)
{
    std::ostringstream sink;
    CTokenOStream out(sink);
    SPoint p;
    p.x = 1;
    p.y = 2;
    out.Write(&p, GetPointTypeInfo());
    EXPECT_EQ(sink.str(), "{ x=1 y=2 } ");
    // Without the automatic separator none is requested. After it is switched on, one top-level
    // Write asks for exactly one, however many members the object has.
    EXPECT_EQ(out.m_Separators, 0);
    EXPECT_TRUE(out.StackIsEmpty());

    out.SetAutoSeparator(true);
    out.Write(&p, GetPointTypeInfo());
    EXPECT_EQ(out.m_Separators, 1);
    EXPECT_TRUE(out.StackIsEmpty());
}

TEST(OStreamWrite, ContainersWithNullAndNoElements)
{
    std::vector<int> empty;
    {
        std::ostringstream sink;
        CTokenOStream out(sink);
        out.Write(&empty, GetIntVectorTypeInfo());
        EXPECT_EQ(sink.str(), "[ ] ");
    }
    {
        std::vector<int> three{1, 2, 3};
        std::ostringstream sink;
        CTokenOStream out(sink);
        out.Write(&three, GetIntVectorTypeInfo());
        // elements are written two frames down: the array and the element
        EXPECT_EQ(sink.str(), "[ <3 1 <3 2 <3 3 ] ");
    }
    TPointRefs refs = s_RefsWithNull();
    {
        std::ostringstream sink;
        CTokenOStream out(sink);
        // Strict checking turns the null at index 1 into an exception. The frames opened for the
        // array and its element must be gone afterwards, or a later write would start at the wrong
        // depth.
        out.SetVerifyData(eSerialVerifyData_Yes);
        try {
            out.Write(&refs, s_PointRefs());
            ADD_FAILURE() << "null element written";
        } catch (const CUnassignedMember& e) {
            EXPECT_NE(e.GetMsg().find("cannot write unassigned member "
                                      "NULL element while writing container "),
                      std::string::npos) << e.GetMsg();
        }
        EXPECT_TRUE(out.StackIsEmpty());
    }
    for (ESerialVerifyData lenient : {eSerialVerifyData_No, eSerialVerifyData_DefValue}) {
        std::ostringstream sink;
        CTokenOStream out(sink);
        out.SetVerifyData(lenient);
        out.Write(&refs, s_PointRefs());
        // The null element leaves no trace, not even its "<3" token, so three references give two
        // written elements and the order of the others is kept.
        EXPECT_EQ(sink.str(), "[ <3 { x=1 } <3 { x=3 } ] ") << lenient;
    }
}

TEST(OStreamWrite, FailureInsideAContainerNamesThePath)
{
    std::ostringstream sink;
    CTokenOStream out(sink);
    out.SetVerifyData(eSerialVerifyData_Yes);
    TPointRefs refs = s_RefsWithNull();
    try {
        out.Write(&refs, s_PointRefs());
        ADD_FAILURE() << "no exception";
    } catch (const CSerialException& e) {
        // The path has one pair of brackets for each unnamed frame, so a failure in an element of
        // a top-level container gives two pairs.
        EXPECT_EQ(e.GetFramePath(), "[][]") << "the array and its element";
    }
    EXPECT_TRUE(out.StackIsEmpty());
}

TEST(OStreamWrite, PointersByDynamicType)
{
    TTypeInfo shapeRef = CRefTypeInfo<SShapeObject>::GetTypeInfo(s_ShapeInfo());
    struct SCase {
        SShapeObject* object;
        const char* text;
    };
    CRef<SShapeObject> shape(new SShapeObject);
    shape->size = 2;
    // The reference is declared for the base class but holds the derived one. This makes the
    // writer put the type name in front, as in the third case, while the second has matching types
    // and shows the bare body.
    CRef<SShapeObject> square(new SSquareObject);
    square->size = 4;
    SCase cases[] = {
        { 0,                  "nullptr " },
        { shape.GetPointer(),  "{ size=2 } " },
        { square.GetPointer(), "(Square) { " },
    };
    for (const SCase& c : cases) {
        // The new reference shares the object with shape or square, which keep it alive over the
        // loop; for the first case it is null. What is written is the reference itself, so its
        // address is passed.
        CRef<SShapeObject> ref(c.object);
        std::ostringstream sink;
        CTokenOStream out(sink);
        out.Write(&ref, shapeRef);
        // Just the start is compared, over the length of the expected text, so the Square case can
        // stop after its opening brace.
        EXPECT_EQ(sink.str().substr(0, strlen(c.text)), c.text);
    }
}

TEST(OStreamWrite, MemberFromDelayBuffer)
{
    SPoint p;
    CMemberId id("x");
    {
        CDelayBuffer empty;
        std::ostringstream sink;
        CTokenOStream out(sink);
        // With nothing held, the call reports false and must not write the member name either. The
        // flush makes any such stray text visible in the sink.
        EXPECT_FALSE(out.WriteClassMember(id, empty));
        out.FlushBuffer();
        EXPECT_EQ(sink.str(), "");
    }
    CRef<CByteSource> src(new CStringSource("42 "));
    CDelayBuffer saved;
    // The family is examined before the cast, since the static_cast does no checking of its own.
    // The bytes are tagged as XML although they are plain tokens: it is the tag that is compared
    // with the stream's format.
    saved.SetData(GetPointTypeInfo()->GetTypeFamily() == eTypeFamilyClass
                  ? static_cast<const CClassTypeInfo*>(GetPointTypeInfo())
                        ->GetMemberInfo(1) : 0,
                  &p, eSerial_Xml, 0, *src);
    {
        std::ostringstream sink;
        CTokenOStream out(sink, eNoOwnership, eSerial_AsnBinary);
        EXPECT_FALSE(out.WriteClassMember(id, saved)) << "bytes of another format";
        out.FlushBuffer();
        EXPECT_EQ(sink.str(), "");
    }
    {
        std::ostringstream sink;
        CTokenOStream out(sink, eNoOwnership, eSerial_Xml);
        // The formats now agree, so the member name "x=" is written and the held "42 " follows it
        // byte for byte.
        EXPECT_TRUE(out.WriteClassMember(id, saved));
        out.FlushBuffer();
        EXPECT_EQ(sink.str(), "x=42 ");
    }
    saved.Forget();
}

TEST(OStreamBlocks, UnendedBlocksReportOnGoodStreamsOnly)
{
    CDiagCapture capture(eDiag_Info);
    {
        std::ostringstream sink;
        CTokenOStream out(sink);
        {
            // The block announces 4 bytes, gets 2 and is destroyed without End. Its destructor
            // records fFail and posts a message, and the test goes on, so nothing is thrown from
            // there.
            CObjectOStream::ByteBlock block(out, 4);
            block.Write("ab", 2);
        }
        EXPECT_EQ(out.GetFailFlags(), CObjectOStream::TFailFlags(CObjectOStream::fFail));
        // The posts are copied into a local vector because FindPost returns a pointer to one of
        // them, which is used further below.
        const std::vector<SCaptured> posts = capture.Posts();
        EXPECT_NE(FindPost(posts, "CObjectOStream: error at "), nullptr);
        const SCaptured* p = FindPost(posts, "unended byte block");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->err_code, 802);
        EXPECT_EQ(p->err_subcode, 6);
    }
    {
        std::ostringstream sink;
        CTokenOStream out(sink);
        EXPECT_ANY_THROW(out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fOverflow, "x"));
        // This capture starts after the deliberate failure, so the post from ThrowError1 is not
        // counted. The block that follows must add none of its own.
        CDiagCapture quiet(eDiag_Info);
        {
            CObjectOStream::CharBlock block(out, 4);
            block.Write("ab", 2);
            block.End();       // a failed stream leaves the block unended
        }
        EXPECT_TRUE(quiet.Posted().empty());
    }
    {
        std::ostringstream sink;
        CTokenOStream out(sink);
        CObjectOStream::ByteBlock block(out, 2);
        // Three bytes do not fit into a block announced with 2, so the write is refused on the
        // spot and not left to the end of the block.
        EXPECT_ANY_THROW(block.Write("abc", 3)) << "more bytes than announced";
    }
}

namespace {

/// Point with its members in any order.
TTypeInfo s_RandomPointInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SPoint), "RandomPoint", static_cast<const void*>(0),
            &s_CreatePoint, typeid(SPoint), 0);
        c->AddMember("x", MemberOffset(offsetof(SPoint, x)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("y", MemberOffset(offsetof(SPoint, y)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        // This setting is what separates the class from Point when copying: members may arrive in
        // any order, so a repeated member has to be detected as such.
        c->SetRandomOrder();
        return c;
    }();
    return info;
}

/// Copies `type` from the tokens; the text written, or the failure's text.
std::string s_Copy(TTypeInfo type, std::vector<std::string> tokens,
                   ESerialVerifyData verify = eSerialVerifyData_Yes,
                   CObjectOStream::TFailFlags* outFlags = 0)
{
    CLogIStream in;
    // The checking level is set on the input alone; the output stream keeps its own setting. The
    // tests below vary it to see a missing member either thrown or just flagged.
    in.SetVerifyData(verify);
    for (const std::string& t : tokens) {
        in.Add(t);
    }
    std::ostringstream sink;
    CTokenOStream out(sink);
    CObjectStreamCopier copier(in, out);
    std::string result;
    try {
        // The token list starts directly with the object's content and has no type name in front,
        // so the copier is told not to expect a file header.
        copier.Copy(type, CObjectStreamCopier::eNoFileHeader);
        result = sink.str();
    } catch (const CException& e) {
        // After a failure the buffer may still hold part of the text. It is flushed so that the
        // result shows how far the copy got, in the form "{ x=1 ! message".
        out.FlushBuffer();
        result = sink.str() + "! " + e.what();
    }
    // Both streams must have dropped their frames, whether the copy succeeded or threw, so this
    // stands after the try block and serves both outcomes.
    EXPECT_TRUE(in.StackIsEmpty());
    EXPECT_TRUE(out.StackIsEmpty());
    if (outFlags) {
        *outFlags = out.GetFailFlags();
    }
    return result;
}

} // namespace

TEST(OStreamCopy, ClassesInSequenceAndInAnyOrder)
{
    CDiagCapture capture(eDiag_Info);
    CObjectOStream::TFailFlags flags = 0;
    EXPECT_EQ(s_Copy(GetPointTypeInfo(), {"x", "1", "y", "2", "end"}, eSerialVerifyData_Yes,
                     &flags),
              "{ x=1 y=2 } ");
    EXPECT_EQ(flags, 0u);

    // y is missing before label: its absence is handled before label is copied
    EXPECT_EQ(s_Copy(GetPointTypeInfo(), {"x", "1", "label", "a", "end"},
                     eSerialVerifyData_No, &flags),
              "{ x=1 label='a' } ");
    // Lenient checking lets the copy finish without y, but the gap is not forgotten: the output
    // stream carries fInvalidData although no exception was thrown.
    EXPECT_EQ(flags, CObjectOStream::TFailFlags(CObjectOStream::fInvalidData));
    std::string failed = s_Copy(GetPointTypeInfo(), {"x", "1", "label", "a", "end"});
    EXPECT_NE(failed.find("! "), std::string::npos);
    EXPECT_NE(failed.find("member y expected"), std::string::npos) << failed;
    // The part before the exclamation mark is what reached the sink. It ends after x, so the
    // missing y stopped the copy before label was touched.
    EXPECT_EQ(failed.substr(0, failed.find('!')), "{ x=1 ") << "label is never written";

    // only x: y is handled after the loop, the optional label needs nothing
    EXPECT_EQ(s_Copy(GetPointTypeInfo(), {"x", "1", "end"}, eSerialVerifyData_No, &flags),
              "{ x=1 } ");
    EXPECT_EQ(flags, CObjectOStream::TFailFlags(CObjectOStream::fInvalidData));

    // any order: written in the input's order
    EXPECT_EQ(s_Copy(s_RandomPointInfo(), {"y", "2", "x", "1", "end"}), "{ y=2 x=1 } ");
    failed = s_Copy(s_RandomPointInfo(), {"x", "1", "x", "2", "end"}, eSerialVerifyData_Yes,
                    &flags);
    // "{ x=1 " is six characters long. The text goes out while the input is being read, so the
    // first x is already written when the second is found to be a duplicate.
    EXPECT_EQ(failed.substr(0, 6), "{ x=1 ") << "the first occurrence is written";
    EXPECT_NE(failed.find("duplicate member: x"), std::string::npos) << failed;
    EXPECT_NE(flags & CObjectOStream::fInvalidData, 0u);
}

TEST(OStreamCopy, Containers)
{
    EXPECT_EQ(s_Copy(GetIntVectorTypeInfo(), {"more", "1", "more", "2", "done"}),
              "[ <3 1 <3 2 ] ");
    EXPECT_EQ(s_Copy(GetIntVectorTypeInfo(), {"done"}), "[ ] ");
    CObjectOStream::TFailFlags flags = 0;
    // The last "more" announces an element, but the tokens end there. The input's failure also has
    // to mark the output stream, whose array was left open.
    std::string failed = s_Copy(GetIntVectorTypeInfo(), {"more", "1", "more"},
                                eSerialVerifyData_Yes, &flags);
    EXPECT_NE(failed.find("end of data"), std::string::npos) << failed;
    EXPECT_NE(flags & CObjectOStream::fInvalidData, 0u);
}

TEST(OStreamCopy, AsnTextFromTokens)
{
    CLogIStream in;
    for (const char* t : {"x", "1", "y", "-2", "label", "a \"b\"", "end"}) {
        in.Add(t);
    }
    std::ostringstream sink;
    CObjectOStreamAsn out(sink);
    CObjectStreamCopier copier(in, out);
    copier.Copy(GetPointTypeInfo(), CObjectStreamCopier::eNoFileHeader);
    // ASN.1 text doubles a quote inside a string, so a "b" becomes a ""b"" between the outer
    // quotes.
    EXPECT_EQ(sink.str(), "Point ::= {\n  x 1,\n  y -2,\n  label \"a \"\"b\"\"\"\n}\n");
}

namespace {

/// Box ::= SEQUENCE { p Point }, with p kept unparsed when read.
struct SBox
{
    SPoint       p;
    CDelayBuffer buffer;
};

const CClassTypeInfo* s_BoxType(void)
{
    static const CClassTypeInfo* info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SBox), "Box", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SBox; },
            typeid(SBox), 0);
        // The type info describes SBox without having an object, so the pointer given to
        // SetDelayBuffer carries the place of buffer within SBox and not the address of a real
        // buffer. The casts fit it to the parameter type.
        c->AddMember("p", MemberOffsetOf(&SBox::p), CTypeRef(GetPointTypeInfo()))
            ->SetDelayBuffer(const_cast<CDelayBuffer*>(static_cast<const CDelayBuffer*>(
                MemberOffsetOf(&SBox::buffer))));
        return c;
    }();
    return info;
}

} // namespace

TEST(OStreamWrite, HeldMemberBytesGoOutUnparsedInTheirOwnFormatOnly)
{
    struct SCase {
        ESerialDataFormat format;
        bool              alwaysParse;
        bool              raw;
    } cases[] = {
        { eSerial_AsnText, false, true },
        { eSerial_Xml,     false, false },
        { eSerial_AsnText, true,  false },
    };
    for (const SCase& c : cases) {
        SBox box;
        CTestFormatIStream in("{ p { x 1 y 2 } }");
        in.Read(&box, s_BoxType());
        // If p had been parsed while reading, the cases below would say nothing about held bytes,
        // so the test stops here.
        ASSERT_TRUE(box.buffer.Delayed());
        std::ostringstream sink;
        CTokenOStream out(sink, eNoOwnership, c.format);
        // The held bytes are ASN.1 text. They may pass through when the output has the same format
        // and the policy allows it; the second case breaks the first condition and the third the
        // second.
        if (c.alwaysParse) {
            out.SetDelayBufferParsingPolicy(CObjectOStream::eDelayBufferPolicyAlwaysParse);
        }
        // parsing needs the format's input stream, which may not exist: only
        // whether the held bytes were copied matters here
        try {
            out.Write(&box, s_BoxType());
        } catch (const CException&) {
        }
        out.FlushBuffer();
        if (c.raw) {
            // The member's bytes begin with the space that followed its name and end at its
            // closing brace, which explains the gap after "p=" and the two braces side by side.
            EXPECT_EQ(sink.str(), "{ p= { x 1 y 2 }} ");
            EXPECT_TRUE(box.buffer.Delayed()) << "writing does not parse";
        } else {
            // A parsed point would appear as "x=1 y=2", so finding "x 1 y 2" would mean that the
            // raw bytes had been copied.
            EXPECT_EQ(sink.str().find("x 1 y 2"), std::string::npos) << sink.str();
        }
    }
}
