/*
 * Checks the parts of the blob processors that work without real blob data: the registry of types
 * and magics in the dispatcher, the shifting of gi numbers, the labels and sizes kept for parsing
 * statistics, and the hooks set on an input stream. Serial objects are compared through their
 * ASN.1 text, which the helpers write and read. The gi tests go from single ids through handles to
 * whole object trees.
 */
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/id1/ID1server_request.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqsplit/ID2S_Chunk_Data.hpp>
#include <objects/seqsplit/ID2S_Seq_loc.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include "request_fixture.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// The inner block destroys the object stream before the text is taken, so that whatever it still
// buffers has been written out.
std::string Text(const CSerialObject& obj)
{
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

// The text must start with the type's own name and ::=, and T must be that type. The stream reads
// straight from the caller's string, which outlives it here.
template<class T>
CRef<T> FromText(const std::string& text)
{
    CRef<T> obj(new T);
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    is->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

// An empty str_tag selects the integer tag, so an id with an empty string tag cannot be made this
// way.
CRef<CSeq_id> General(const std::string& db, const std::string& str_tag, int int_tag = 0)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetGeneral().SetDb(db);
    if (str_tag.empty()) {
        id->SetGeneral().SetTag().SetId(int_tag);
    } else {
        id->SetGeneral().SetTag().SetStr(str_tag);
    }
    return id;
}

CRef<CSeq_id> Gi(TGi gi)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetGi(gi);
    return id;
}

// Only the base's own stream handling is under test.
class CBareProcessor : public CProcessor
{
public:
    explicit CBareProcessor(CReadDispatcher& d) : CProcessor(d) {}
    // Uses a type for which the dispatcher has no processor of its own, so inserting this one does
    // not displace another.
    EType GetType(void) const override { return eType_AnnotInfo; }
    Uint4 GetMagic(void) const override { return MakeMagic("NANT"); }
};

} // namespace

TEST(ProcessorKinds, TypesAndMagics)
{
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    // Pins the numbers themselves and not the enum names, so that renumbering a type or changing a
    // tag is noticed.
    struct {
        int type;
        Uint4 magic;
    } cases[] = {
        {0, 0x49443172},
        {1, 0x49443153},
        {2, 0x53657145},
        {3, 0x5345534e},
        {4, 0x53745345},
        {5, 0x53455354},
        {6, 0x49443273},
        {7, 0x49327373},
        {9, 0x49327370},
        {12, 0x45413236},
    };
    for (const auto& c : cases) {
        const CProcessor& p = dispatcher->GetProcessor(c.type);
        EXPECT_EQ(c.type, int(p.GetType()));
        EXPECT_EQ(c.magic, p.GetMagic()) << c.type;
    }
    // The first character lands in the highest byte: I, D, 1, r are 49, 44, 31, 72.
    EXPECT_EQ(0x49443172u, CProcessor::MakeMagic("ID1r"));
    // a short tag starts again at its first character
    EXPECT_EQ(0x41424142u, CProcessor::MakeMagic("AB"));
}

TEST(ProcessorKinds, UnregisteredKindsAreRefused)
{
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    // the annotation-info kind is never made: its one operation is static
    for (int type : {8, 10, 11, 13}) {
        try {
            dispatcher->GetProcessor(type);
            // Reached when no exception came. It records the failure without leaving the loop, so
            // the remaining types are still tried.
            ADD_FAILURE() << type;
        } catch (const CLoaderException& e) {
            EXPECT_EQ(CLoaderException::eLoaderFailed, e.GetErrCode());
            EXPECT_EQ("CReadDispatcher::GetProcessor: processor unknown: " +
                      std::to_string(type), e.GetMsg());
        }
    }
    // a later insert of the same type replaces the first
    CRef<CProcessor> bare(new CBareProcessor(*dispatcher));
    dispatcher->InsertProcessor(bare);
    // An empty reference is ignored and does not disturb the processors already registered.
    dispatcher->InsertProcessor(CRef<CProcessor>());
    // The slot comes from the processor's own GetType, so type 13, refused in the loop above, is
    // now answered by this very object.
    EXPECT_EQ(bare.GetPointer(), &dispatcher->GetProcessor(13));
}

TEST(ProcessorKinds, BaseObjectStreamIsNotImplemented)
{
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    CRef<CVBInfoManager> manager(new CVBInfoManager(10));
    CRef<CDataSource> ds(new CDataSource);
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CBareProcessor p(*dispatcher);
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end.
    std::istringstream in(std::string("\x30\x80\x00\x00", 4));
    try {
        // The base reads the stream by opening an object stream and passing it to
        // ProcessObjStream, which the bare class does not override.
        p.ProcessStream(result, CBlob_id(4, 100), -1, in);
        FAIL();
    } catch (const CLoaderException& e) {
        EXPECT_EQ("CProcessor::ProcessObjStream() is not implemented", e.GetMsg());
    }
}

TEST(ProcessorGiOffset, SeqIds)
{
    // A gi moves when both it and the result are positive and fit: 5 + 1000 gives 1005, while 0, 5
    // - 5 and INT_MAX - 10 + 1000 stay put. General ids move in two forms, with the database name
    // compared without regard to case. After "annot:" the tag is a number, and a string "7" turns
    // into the integer 1007. For "NAnnot" the number before the colon moves, so "123:abc" with 10
    // becomes "133:abc". Other databases and tags without a positive number are left alone.
    struct {
        CRef<CSeq_id> id;
        int delta;
        bool changed;
        std::string after;   // ASN.1 text of the id afterwards
    } cases[] = {
        {Gi(5), 1000, true, Text(*Gi(1005))},
        {Gi(0), 1000, false, Text(*Gi(0))},
        {Gi(5), 0, false, Text(*Gi(5))},
        {Gi(INT_MAX - 10), 1000, false, Text(*Gi(INT_MAX - 10))},
        {Gi(5), -5, false, Text(*Gi(5))},
        {General("annot:foo", "", 7), 1000, true, Text(*General("annot:foo", "", 1007))},
        {General("ANNOT:foo", "7"), 1000, true, Text(*General("ANNOT:foo", "", 1007))},
        {General("ANNOT:", "", 7), 1000, true, Text(*General("ANNOT:", "", 1007))},
        {General("ANNOT", "", 7), 1000, false, Text(*General("ANNOT", "", 7))},
        {General("annot:foo", "", 0), 1000, false, Text(*General("annot:foo", "", 0))},
        {General("NAnnot", "5:xyz"), 1000, true, Text(*General("NAnnot", "1005:xyz"))},
        {General("nannot", "123:abc"), 10, true, Text(*General("nannot", "133:abc"))},
        {General("NAnnot", "xyz"), 1000, false, Text(*General("NAnnot", "xyz"))},
        {General("NAnnot", "0:xyz"), 1000, false, Text(*General("NAnnot", "0:xyz"))},
        {General("NAnnot", "q:xyz"), 1000, false, Text(*General("NAnnot", "q:xyz"))},
        {General("NAnnotX", "5:xyz"), 1000, false, Text(*General("NAnnotX", "5:xyz"))},
        {General("other", "", 5), 1000, false, Text(*General("other", "", 5))},
    };
    for (auto& c : cases) {
        // Taken first because OffsetId changes the id in place; it names the failing row.
        std::string before = Text(*c.id);
        EXPECT_EQ(c.changed, CProcessor::OffsetId(*c.id, c.delta)) << before;
        EXPECT_EQ(c.after, Text(*c.id)) << before;
    }
}

TEST(ProcessorGiOffset, Handles)
{
    CSeq_id_Handle gi = CSeq_id_Handle::GetHandle(TGi(5));
    EXPECT_FALSE(CProcessor::OffsetId(gi, 0));
    EXPECT_TRUE(CProcessor::OffsetId(gi, 1000));
    EXPECT_EQ(CSeq_id_Handle::GetHandle(TGi(1005)), gi);

    // For a handle, the argument is replaced by the handle of the shifted id, so it compares equal
    // to one made directly from that id.
    CSeq_id_Handle general = CSeq_id_Handle::GetHandle(*General("NAnnot", "5:xyz"));
    EXPECT_TRUE(CProcessor::OffsetId(general, 1000));
    EXPECT_EQ(CSeq_id_Handle::GetHandle(*General("NAnnot", "1005:xyz")), general);

    CSeq_id_Handle plain = CSeq_id_Handle::GetHandle(*General("NAnnot", "xyz"));
    CSeq_id_Handle kept = plain;
    EXPECT_FALSE(CProcessor::OffsetId(plain, 1000));
    EXPECT_EQ(kept, plain);
}

TEST(ProcessorGiOffset, WholeTreesGoAndComeBack)
{
    // Each text places gis at different depths. Starts and lengths that are positions must stay,
    // such as start 3 in the interval, but the start of a gi range is itself a gi and moves from 7
    // to 1007.
    struct {
        const char* type;
        std::string before, after;
    } cases[] = {
        {"ID2S-Seq-loc",
         "ID2S-Seq-loc ::= loc-set { whole-gi 5, whole-gi 0, whole-gi-range { start 7, count 2 },"
         " gi-interval { gi 8, start 3, length 4 }, gi-ints { gi 9, ints { { start 1 } } },"
         " whole-seq-id gi 10 }",
         "ID2S-Seq-loc ::= loc-set { whole-gi 1005, whole-gi 0, whole-gi-range { start 1007,"
         " count 2 }, gi-interval { gi 1008, start 3, length 4 }, gi-ints { gi 1009, ints {"
         " { start 1 } } }, whole-seq-id gi 1010 }"},
        {"ID2S-Chunk-Data",
         "ID2S-Chunk-Data ::= { id gi 11 }",
         "ID2S-Chunk-Data ::= { id gi 1011 }"},
        {"ID1server-request",
         "ID1server-request ::= getgihist 12",
         "ID1server-request ::= getgihist 1012"},
    };
    for (const auto& c : cases) {
        CRef<CSerialObject> obj;
        CRef<CSerialObject> expected;
        // FromText needs its type at compile time, so the name in the table selects the call.
        if (std::string(c.type) == "ID2S-Seq-loc") {
            obj = FromText<CID2S_Seq_loc>(c.before);
            expected = FromText<CID2S_Seq_loc>(c.after);
        } else if (std::string(c.type) == "ID2S-Chunk-Data") {
            obj = FromText<CID2S_Chunk_Data>(c.before);
            expected = FromText<CID2S_Chunk_Data>(c.after);
        } else {
            obj = FromText<CID1server_request>(c.before);
            expected = FromText<CID1server_request>(c.after);
        }
        std::string original = Text(*obj);
        // the configured offset is 0 here: moving to the object manager is a no-op
        CProcessor::OffsetAllGisToOM(*obj);
        EXPECT_EQ(original, Text(*obj)) << c.type;
        CProcessor::OffsetAllGis(*obj, 1000);
        // The expected text is parsed and written again, so differences in spacing between the
        // literals and the writer's output do not count.
        EXPECT_EQ(Text(*expected), Text(*obj)) << c.type;
        // The way back works because the zero gi was skipped in both directions: 1005 returns to
        // 5, and 0 has stayed 0.
        CProcessor::OffsetAllGis(*obj, -1000);
        EXPECT_EQ(original, Text(*obj)) << c.type;
    }
}

TEST(ProcessorStatistics, ParseDescriptions)
{
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    CRef<CVBInfoManager> manager(new CVBInfoManager(10));
    CRef<CDataSource> ds(new CDataSource);
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CBlob_id blob(4, 100);
    std::string blob_text = blob.ToString();
    // Chunk -1 and INT_MAX add no suffix. INT_MAX - 1 tests the boundary, being still an ordinary
    // chunk number that is written out.
    struct {
        int chunk;
        std::string suffix;
    } cases[] = {
        {-1, ""}, {0, ".0"}, {3, ".3"}, {INT_MAX - 1, ".2147483646"}, {INT_MAX, ""},
    };
    for (const auto& c : cases) {
        CCommandParseBlob command(result, CVBRequestStatistics::eStat_ParseChunkData,
                                  "parsed chunk", blob, c.chunk);
        EXPECT_EQ("parsed chunk " + blob_text + c.suffix, command.GetStatDescription());
        // The command counts as done from the start; nothing has been executed here.
        EXPECT_TRUE(command.IsDone());
        EXPECT_EQ(CVBRequestStatistics::eStat_ParseChunkData, command.GetStatType());
    }
    // The statistics are kept for the whole process, so the test measures the increase and does
    // not expect an absolute value.
    double size_before =
        CVBRequestStatistics::GetStatistics(CVBRequestStatistics::eStat_ParseBlobData).GetSize();
    {
        // LogStat takes a recursion level opened on the request, and the inner block closes it
        // before the size is read again.
        CReaderRequestResultRecursion recursion(result);
        CProcessor::LogStat(recursion, blob, CVBRequestStatistics::eStat_ParseBlobData,
                            "parsed blob", 250);
    }
    EXPECT_EQ(size_before + 250,
              CVBRequestStatistics::GetStatistics(CVBRequestStatistics::eStat_ParseBlobData)
                  .GetSize());
}

TEST(ProcessorReadHooks, NoStringPackingStillUsesThePool)
{
    // The last argument makes setenv replace a value already present in the environment, so the
    // outcome does not depend on the caller's settings.
    setenv("VELBRIN_SNP_PACK_STRINGS", "0", 1);
    setenv("VELBRIN_USE_MEMORY_POOL", "1", 1);
    EXPECT_FALSE(CProcessor::TryStringPack());
    std::string bytes;
    // The stream has no data at all. That is enough, as the hooks are set without reading from it.
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, bytes.data(), 0));
    CProcessor::SetSeqEntryReadHooks(*in);
    // The pool depends on its own setting, so turning string packing off must not take it away.
    EXPECT_NE(nullptr, in->GetMemoryPool());
}
