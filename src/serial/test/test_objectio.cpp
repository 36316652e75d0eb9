// Stream iterators: piecewise reading and writing of classes and
// containers, their states, misuse, and how they leave the object stack.

#include "serial_test_util.hpp"
#include <serial/objectio.hpp>
#include <serial/objistrjson.hpp>
#include <serial/objostrjson.hpp>
#include <serial/objhook.hpp>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

/// A JSON reader over the text that notes the positions members are asked
/// for (0 when asked without one).
class CPositionLog : public CObjectIStreamJson
{
public:
    // The text is copied into m_Text before the body runs, so the pointer handed to the stream
    // stays valid when the argument was a temporary built from a literal.
    explicit CPositionLog(const std::string& text) : m_Text(text)
    {
        OpenFromBuffer(m_Text.data(), m_Text.size());
    }
    std::vector<TMemberIndex> m_Asked;
    // Logs 0 as a marker for the call without a position. It cannot be mistaken for a position,
    // since members are counted from 1.
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType)
    {
        m_Asked.push_back(0);
        return CObjectIStreamJson::BeginClassMember(classType);
    }
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType,
                                          TMemberIndex pos)
    {
        // Logged before the call is passed on, so a request that finds no further member leaves an
        // entry too.
        m_Asked.push_back(pos);
        return CObjectIStreamJson::BeginClassMember(classType, pos);
    }
private:
    std::string m_Text;
};

/// Wrap ::= SEQUENCE { items SEQUENCE OF INTEGER }, the list not at offset 0.
struct SWrap
{
    double           pad = 0;
    std::vector<int> items;
};

// Built once, on the first call, with the type info mutex held while the class is put together.
// The object is never deleted, so the returned pointer stays good for the whole run.
TTypeInfo s_WrapInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SWrap), "Wrap", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SWrap; },
            typeid(SWrap), 0);
        c->AddMember("items", MemberOffsetOf(&SWrap::items), CTypeRef(GetIntVectorTypeInfo()));
        return c;
    }();
    return info;
}

std::string s_Written(TSerial_Format_Flags flags, void (*write)(CObjectOStream&))
{
    std::ostringstream sink;
    CObjectOStreamJson out(sink, false);
    out.SetFormattingFlags(flags);
    write(out);
    // Without the flush, text still held in the writer's buffer would be absent from the returned
    // string.
    out.FlushBuffer();
    return sink.str();
}

const TSerial_Format_Flags kOneLine = fFormat_NoEol | fFormat_NoIndentation;

} // namespace


// The iterator asks for the position after the member it last found. With y (2) and then x (1) in
// the text, the sequential type is asked for 1, 3 and 2, the last request finding the end. The
// any-order type is asked without a position each time.
TEST(StreamIterators, ClassMembersInStreamOrder)
{
    struct {
        TTypeInfo   type;
        const char* text;
        std::vector<TMemberIndex> asked;
    } cases[] = {
        {GetPointTypeInfo(), "{\"y\":2,\"x\":1}", {1, 3, 2}},
        {GetAnyOrderPointTypeInfo(), "{\"y\":2,\"x\":1}", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        CPositionLog in(c.text);
        SPoint p;
        {
            // The inner block destroys the iterator before the stack depth is checked.
            CIStreamClassMemberIterator i(in, CObjectTypeInfo(c.type));
            for (;  i;  ++i) {
                // The whole point is passed, not the member: the iterator picks the field that
                // belongs to the name it has just read.
                i.ReadClassMember(CObjectInfo(&p, c.type));
            }
        }
        EXPECT_EQ(p.x, 1) << c.text;
        EXPECT_EQ(p.y, 2) << c.text;
        EXPECT_EQ(in.m_Asked, c.asked) << c.text;
        EXPECT_EQ(in.GetStackDepth(), 0u);
        EXPECT_EQ(in.GetFailFlags(), 0u);
    }

    CPositionLog in("{\"y\":7,\"x\":3}");
    SPoint p;
    {
        CIStreamClassMemberIterator i(in, CObjectTypeInfo(GetAnyOrderPointTypeInfo()));
        ASSERT_TRUE(bool(i));
        // The 7 of y is consumed but stored nowhere, so the read after the increment gets x.
        i.SkipClassMember();
        ++i;
        i.ReadClassMember(CObjectInfo(&p, GetAnyOrderPointTypeInfo()));
        ++i;
        EXPECT_FALSE(bool(i));
        // With no current member left, skipping is misuse and raises an error instead of being
        // ignored.
        EXPECT_SERIAL_ERROR(i.SkipClassMember(), "bad CIStreamClassMemberIterator state");
    }
    EXPECT_EQ(p.x, 3);
    EXPECT_SERIAL_ERROR(CIStreamClassMemberIterator(in, CObjectTypeInfo(GetIntVectorTypeInfo())),
                        "wrong type family");
}

TEST(StreamIterators, ContainerStatesAndMisuse)
{
    {
        CPositionLog in("[]");
        CIStreamContainerIterator i(in, CObjectTypeInfo(GetIntVectorTypeInfo()));
        // The constructor already looks for the first element. In an empty list it finds none and
        // closes its frames there, without waiting for the destructor.
        EXPECT_EQ(i.GetState(), CIStreamContainerIterator::eNoMoreElements);
        EXPECT_EQ(in.GetStackDepth(), 0u) << "frames already closed";
        // One increment past the end is accepted and only changes the state. Using an element
        // after that is an error, and the error state then stays.
        ++i;
        EXPECT_EQ(i.GetState(), CIStreamContainerIterator::eFinished);
        EXPECT_SERIAL_ERROR(i.SkipElement(), "bad CIStreamContainerIterator state");
        EXPECT_EQ(i.GetState(), CIStreamContainerIterator::eError);
    }
    {
        CPositionLog in("[1,2]");
        {
            // Destroyed with the element 2 unread. The destructor does not throw; it leaves a fail
            // flag on the stream, which can be seen only after the block closes.
            CIStreamContainerIterator i(in, CObjectTypeInfo(GetIntVectorTypeInfo()));
            int first = 0;
            i.ReadElement(CObjectInfo(&first, CStdTypeInfo<int>::GetTypeInfo()));
            EXPECT_EQ(first, 1);
        }
        EXPECT_TRUE(in.GetFailFlags() & CObjectIStream::fIllegalCall)
            << "not all elements read";
    }
    {
        CPositionLog in("[1,2]");
        std::vector<int> list;
        CIStreamContainerIterator i(in, CObjectTypeInfo(GetIntVectorTypeInfo()));
        ++i;   // skips the first element
        // Given the container and not an element, the iterator appends to the list and returns the
        // new element, so list holds just the 2.
        CObjectInfo element = i.ReadElement(&list);
        ASSERT_TRUE(bool(element));
        EXPECT_EQ(*static_cast<int*>(element.GetObjectPtr()), 2);
        EXPECT_EQ(list, std::vector<int>{2});
        ++i;
        EXPECT_SERIAL_ERROR(i.ReadElement(&list), "bad CIStreamContainerIterator state");
        // The depth is already 0 although the iterator is still alive, because reaching the end
        // closed the frames.
        EXPECT_EQ(in.GetStackDepth(), 0u);
    }
}

TEST(StreamIterators, WrappingClassesAndWriting)
{
    CPositionLog in("[4,5]");
    SWrap wrap;
    {
        // The text is a bare list with no member name around it. The iterator is given the class
        // and finds the list type within it, which adds the named frame below the container and
        // element frames.
        CIStreamContainerIterator i(in, CObjectTypeInfo(s_WrapInfo()));
        EXPECT_EQ(in.GetStackDepth(), 3u) << "named, container and element frames";
        EXPECT_EQ(in.FetchFrameFromTop(2).GetFrameType(), CObjectStackFrame::eFrameNamed);
        for (;  i;  ++i) {
            // Takes the address of the wrapper; the iterator has to add the offset of items to
            // reach the list.
            i.ReadElement(&wrap);
        }
    }
    EXPECT_EQ(wrap.items, (std::vector<int>{4, 5}));
    EXPECT_EQ(in.GetFailFlags(), 0u);

    EXPECT_EQ(s_Written(kOneLine, [](CObjectOStream& out) {
        // The closing bracket is written when c is destroyed at the end of the lambda, before
        // s_Written flushes and takes the text.
        COStreamContainer c(out, CObjectTypeInfo(s_WrapInfo()));
        EXPECT_EQ(out.GetStackDepth(), 3u);
        for (int v : {7, 8}) {
            c.WriteElement(CConstObjectInfo(&v, CStdTypeInfo<int>::GetTypeInfo()));
        }
    }), "[7,8]");

    EXPECT_EQ(s_Written(kOneLine, [](CObjectOStream& out) {
        const CClassTypeInfo* point =
            static_cast<const CClassTypeInfo*>(GetPointTypeInfo());
        out.BeginClass(point);
        {
            // Index 2 is y, so x does not appear in the output. The block ends the member before
            // EndClass is called; the other order would leave the frames wrongly nested.
            COStreamClassMember m(out, CObjectTypeInfoMI(point, 2));
            out.WriteInt4(9);
        }
        out.EndClass();
        EXPECT_EQ(out.GetStackDepth(), 0u);
    }), "{\"y\":9}");
}

TEST(StreamIterators, CopyingElementsBetweenStreams)
{
    CPositionLog in("[1,2,3]");
    std::ostringstream sink;
    CObjectOStreamJson out(sink, false);
    out.SetFormattingFlags(kOneLine);
    CObjectStreamCopier copier(in, out);
    {
        CIStreamContainerIterator i(in, CObjectTypeInfo(GetIntVectorTypeInfo()));
        // Destroyed before i, as locals go in reverse order, and before the flush below, so the
        // output list is complete when the text is compared.
        COStreamContainer o(out, CObjectTypeInfo(GetIntVectorTypeInfo()));
        bool keep = false;
        // The flag starts as false, and false means copy: 1 is copied, 2 skipped, 3 copied. A
        // skipped element must leave no stray comma in the output.
        for (;  i;  ++i, keep = !keep) {
            if (keep) {
                i.SkipElement();
            } else {
                i.CopyElement(copier, o);
            }
        }
    }
    out.FlushBuffer();
    EXPECT_EQ(sink.str(), "[1,3]");
}

TEST(StreamIterators, FailedStreamsLeaveOnlyTheFrameGuard)
{
    CPositionLog in("{\"x\":\"bad\"}");
    SPoint p;
    try {
        // The exception leaves the block while i is alive, so its destructor runs on a failed
        // stream. It does not unwind everything there, and a depth of 1 remains, where a completed
        // iteration ends at 0.
        CIStreamClassMemberIterator i(in, CObjectTypeInfo(GetAnyOrderPointTypeInfo()));
        i.ReadClassMember(CObjectInfo(&p, GetAnyOrderPointTypeInfo()));
        ADD_FAILURE() << "a string read as a number";
    } catch (const CSerialException&) {
    }
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(in.GetStackDepth(), 1u) << "one frame removed by the guard";
}

TEST(StreamIterators, ReadingAContainerThroughAnElementHook)
{
    class CSumHook : public CReadContainerElementHook
    {
    public:
        int m_Sum = 0;
        // The hook must consume exactly one element per call, or the reader would lose its place
        // in the list. It keeps the value itself, which is why list stays empty while the sum
        // reaches 6.
        virtual void ReadContainerElement(CObjectIStream& in, const CObjectInfo&)
        {
            m_Sum += in.ReadInt4();
        }
    };
    CPositionLog in("[1,2,3]");
    std::vector<int> list;
    CSumHook hook;
    CObjectInfo(&list, GetIntVectorTypeInfo()).ReadContainer(in, hook);
    EXPECT_EQ(hook.m_Sum, 6);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(in.GetStackDepth(), 0u);

    CPositionLog bad("[1,x]");
    // The failure comes at the second element, after the hook has taken the 1. ReadContainer
    // removes its frames on the way out, unlike the failed iterator in the test above.
    EXPECT_SERIAL_ERROR(CObjectInfo(&list, GetIntVectorTypeInfo()).ReadContainer(bad, hook),
                        "bad number: x");
    EXPECT_EQ(bad.GetStackDepth(), 0u);
}
