// The retrieval-protocol objects: defaults a new object holds, the
// selection names, the owned octet-string list, and a packet and replies
// of every kind through all four formats.

#include <objects/id2/id2__.hpp>
#include <objects/id2/ID2_Blob_State_.hpp>
#include <objects/id2/ID2_Error.hpp>
#include <objects/id2/ID2_Get_Blob_Details.hpp>
#include <objects/id2/ID2_Param.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/id2/ID2_Reply_Get_Blob.hpp>
#include <objects/id2/ID2_Reply_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Info.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/id2/ID2S_Request_Get_Chunks.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/general/Object_id.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include "objects_test_util.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

const ESerialDataFormat kFormats[] = {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml,
                                      eSerial_Json};

// Returns the whole file as one string. A file that cannot be opened gives empty text and no error
// here, so the failure shows up in the caller's checks.
std::string s_Fixture(const std::string& name)
{
    std::ifstream in(std::string(VORN_OBJECTS_SRC) + "/id2/test/data/" + name);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Reads replies until the data ends. Each gets a new object, because the vector holds references
// and reusing one object would make all elements the same reply. The text is declared before the
// stream, so it outlives it.
std::vector<CRef<CID2_Reply>> s_Replies()
{
    std::string text = s_Fixture("replies.asn");
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    std::vector<CRef<CID2_Reply>> replies;
    while (!is->EndOfData()) {
        CRef<CID2_Reply> reply(new CID2_Reply);
        is->Read(reply.GetPointer(), reply->GetThisTypeInfo());
        replies.push_back(reply);
    }
    return replies;
}

// Creates a new object for each format, so nothing read in one format can hide a member missing in
// the next.
void s_ExpectRoundTrips(const CSerialObject& obj)
{
    for (ESerialDataFormat f : kFormats) {
        CRef<CSerialObject> back(
            static_cast<CSerialObject*>(obj.GetThisTypeInfo()->Create()));
        std::string data = objects_test::Write(obj, f);
        objects_test::Read(data, *back, f);
        // the JSON writer spells out defaults, so each format is compared with itself
        EXPECT_EQ(data, objects_test::Write(*back, f)) << f;
    }
}

} // namespace

TEST(Id2Objects, NewObjectsHoldTheirDefaults)
{
    // The request choice object exists from the start with nothing selected, so Which() can be
    // asked, while reading a variant that is not selected throws.
    CID2_Request request;
    EXPECT_EQ(CID2_Request::C_Request::e_not_set, request.GetRequest().Which());
    EXPECT_EQ("not set", CID2_Request::C_Request::SelectionName(
                             CID2_Request::C_Request::e_not_set));
    EXPECT_EQ("get-chunks", CID2_Request::C_Request::SelectionName(
                                CID2_Request::C_Request::e_Get_chunks));
    EXPECT_THROW(request.GetRequest().GetGet_chunks(), CInvalidChoiceSelection);

    CID2_Get_Blob_Details details;
    // Captures details by reference, so the same checks run on the new object and again after
    // Reset. The two levels default to 1 and not 0, so a Reset that merely cleared to zero would
    // fail.
    auto expect_defaults = [&details] {
        EXPECT_EQ(1, details.GetSeq_class_level());
        EXPECT_EQ(1, details.GetDescr_level());
        EXPECT_EQ(0, details.GetDescr_type_mask());
        EXPECT_EQ(0, details.GetAnnot_type_mask());
        EXPECT_EQ(0, details.GetFeat_type_mask());
        EXPECT_EQ(CID2_Get_Blob_Details::eSequence_level_none, details.GetSequence_level());
        EXPECT_FALSE(details.IsSetLocation());
    };
    expect_defaults();
    // The values set here differ from their defaults, for example 4 against 1 and 7 against 0, so
    // the second check passes only if Reset restores them.
    details.SetSeq_class_level(4);
    details.SetFeat_type_mask(7);
    details.SetSequence_level(CID2_Get_Blob_Details::eSequence_level_seq_data);
    details.SetLocation().SetWhole().SetLocal().SetId(3);
    details.Reset();
    expect_defaults();

    CID2_Param param;
    EXPECT_EQ(CID2_Param::eType_set_value, param.GetType());
    // Moves the type off its default first, so the check after Reset proves something.
    param.SetType(CID2_Param::eType_use_package);
    param.Reset();
    EXPECT_EQ(CID2_Param::eType_set_value, param.GetType());

    CID2_Reply reply;
    auto expect_empty = [&reply] {
        EXPECT_EQ(CID2_Reply::C_Reply::e_not_set, reply.GetReply().Which());
        EXPECT_TRUE(reply.GetError().empty());
        EXPECT_FALSE(reply.IsSetDiscard());
    };
    expect_empty();
    // Whether discard is set is tracked apart from its value, so Reset must clear that state as
    // well as the error list and the selected reply.
    reply.SetDiscard(CID2_Reply::eDiscard_nothing);
    reply.SetError().push_back(CRef<CID2_Error>(new CID2_Error));
    reply.SetReply().SetEmpty();
    reply.Reset();
    expect_empty();
    EXPECT_EQ("get-chunk", CID2_Reply::C_Reply::SelectionName(CID2_Reply::C_Reply::e_Get_chunk));

    // a severity no named value has
    CID2_Error error;
    EXPECT_FALSE(error.IsSetSeverity());
    // Severity has no default: reading it before it is set throws, unlike the parameter type
    // above.
    EXPECT_THROW(error.GetSeverity(), CUnassignedMember);
}

TEST(Id2Objects, ChoiceSettersShareAndKeep)
{
    CID2_Seq_id id;
    // Selects the string variant first, so that setting the seq-id afterwards has to replace a
    // live selection.
    id.SetString("x");
    CRef<CSeq_id> seq_id(new CSeq_id(CSeq_id::e_Local, "q"));
    id.SetSeq_id(*seq_id);
    // The setter keeps a reference to the object passed in. A copy would have another address, and
    // later changes through seq_id would not be seen in id.
    EXPECT_EQ(seq_id.GetPointer(), &id.GetSeq_id());
    CSeq_id& held = id.SetSeq_id();
    EXPECT_EQ(seq_id.GetPointer(), &held);   // already selected: unchanged
    EXPECT_EQ("seq-id", CID2_Seq_id::SelectionName(id.Which()));

    CID2_Request_Get_Blob_Info info;
    EXPECT_EQ("resolve", CID2_Request_Get_Blob_Info::C_Blob_id::SelectionName(
                             CID2_Request_Get_Blob_Info::C_Blob_id::e_Resolve));
    // Calling the setter without adding any blob is enough to mark the exclusion list as set, so
    // an empty list can be told from a missing one.
    info.SetBlob_id().SetResolve().SetExclude_blobs();
    EXPECT_TRUE(info.GetBlob_id().GetResolve().IsSetExclude_blobs());
    // Resolve is selected, so asking for the other variant throws and does not switch the choice.
    EXPECT_THROW(info.GetBlob_id().GetBlob_id(), CInvalidChoiceSelection);
}

TEST(Id2Objects, ReplyDataOwnsItsOctetStrings)
{
    CID2_Reply_Data data;
    EXPECT_EQ(0, data.GetData_type());
    EXPECT_EQ(0, data.GetData_format());
    EXPECT_EQ(0, data.GetData_compression());
    // an empty list is a valid object
    data.SetData();
    s_ExpectRoundTrips(data);
    for (int i = 1; i <= 3; ++i) {
        // The list holds raw pointers and data owns them, so each piece must come from new. The
        // pieces have lengths 1, 2 and 3, so a lost or joined piece would change the output.
        data.SetData().push_back(new std::vector<char>(size_t(i), 'a'));
    }
    data.SetData_type(CID2_Reply_Data::eData_type_id2s_chunk);
    s_ExpectRoundTrips(data);
    // the XML reader takes an empty element in a list for a missing one,
    // so the empty piece is checked in the ASN.1 forms only
    data.SetData().push_back(new std::vector<char>);
    for (ESerialDataFormat f : {eSerial_AsnText, eSerial_AsnBinary}) {
        CID2_Reply_Data back;
        objects_test::Read(objects_test::Write(data, f), back, f);
        // Three pieces from the loop plus the empty one make four. The assertion also stops the
        // test before back() could be called on an empty list.
        ASSERT_EQ(4u, back.GetData().size());
        EXPECT_TRUE(back.GetData().back()->empty());
    }
    data.ResetData();   // under the address sanitizer a leak shows here
    // After the reset the getter gives an empty list and does not throw, so only IsSetData tells
    // unset from empty.
    EXPECT_TRUE(data.GetData().empty());
    EXPECT_FALSE(data.IsSetData());
}

TEST(Id2Objects, SeqIdTypeIsABitSet)
{
    CID2_Request_Get_Seq_id get;
    EXPECT_EQ(CID2_Request_Get_Seq_id::eSeq_id_type_any, get.GetSeq_id_type());
    // 1151 is 1024 + 127 and equals the two named types below combined with OR. The reader must
    // keep such a sum although the member is declared with named values.
    objects_test::Read("ID2-Request-Get-Seq-id ::= { seq-id string \"a\", seq-id-type 1151 }", get);
    EXPECT_EQ(CID2_Request_Get_Seq_id::eSeq_id_type_seq_length |
                  CID2_Request_Get_Seq_id::eSeq_id_type_all,
              get.GetSeq_id_type());
    s_ExpectRoundTrips(get);
}

TEST(Id2Objects, BlobStateBitsNameStates)
{
    CID2_Reply_Get_Blob_Id reply;
    // The enumeration gives bit positions, not masks, hence the shifts below. 34 is 32 + 2, so
    // bits 5 and 1 are set: withdrawn is 5, as the name lookup at the end confirms, and
    // suppressed_temp is 1.
    objects_test::Read("ID2-Reply-Get-Blob-Id ::= { seq-id gi 1, blob-state 34 }", reply);
    EXPECT_NE(0, reply.GetBlob_state() & (1 << eID2_Blob_State_suppressed_temp));
    EXPECT_NE(0, reply.GetBlob_state() & (1 << eID2_Blob_State_withdrawn));
    EXPECT_EQ(0, reply.GetBlob_state() & (1 << eID2_Blob_State_dead));
    EXPECT_EQ("withdrawn", GetTypeInfo_enum_EID2_Blob_State()->FindName(5, false));
}

TEST(Id2Objects, PacketOfEveryRequestKindRoundTrips)
{
    CID2_Request_Packet packet;
    objects_test::Read(s_Fixture("request_packet.asn"), packet);
    ASSERT_EQ(7u, packet.Get().size());
    // The fixture must list its requests in the order of the choice, starting with init. The
    // counter goes up by one for each request, so a missing, repeated or misplaced kind fails at
    // its position.
    int kind = CID2_Request::C_Request::e_Init;
    for (const CRef<CID2_Request>& r : packet.Get()) {
        EXPECT_EQ(kind++, int(r->GetRequest().Which()));
    }
    // The last request must be the get-chunks one, or this getter throws. The packet keeps the
    // object alive while the reference is used.
    const CID2S_Request_Get_Chunks& chunks = packet.Get().back()->GetRequest().GetGet_chunks();
    std::vector<int> numbers;
    for (const CID2S_Chunk_Id& c : chunks.GetChunks()) {
        numbers.push_back(c.Get());
    }
    // The chunk numbers must keep the order of the file: 0, 5, 2 is not sorted, so a reader that
    // sorted them would be caught.
    EXPECT_EQ((std::vector<int>{0, 5, 2}), numbers);
    s_ExpectRoundTrips(packet);
}

TEST(Id2Objects, RepliesOfEveryKindRoundTrip)
{
    std::vector<CRef<CID2_Reply>> replies = s_Replies();
    // Stops here on a wrong count, because replies[6] and replies[9] are used below without a
    // further check.
    ASSERT_EQ(10u, replies.size());
    // As with the requests, the replies must stand in choice order from init on, so the position
    // in the file decides the expected kind.
    int kind = CID2_Reply::C_Reply::e_Init;
    for (const CRef<CID2_Reply>& r : replies) {
        EXPECT_EQ(kind++, int(r->GetReply().Which()));
        s_ExpectRoundTrips(*r);
    }
    // The seventh reply is the get-blob one. Its data arrives as two separate octet strings, the
    // first of two bytes, and they must not be joined on reading.
    const CID2_Reply_Data& data = replies[6]->GetReply().GetGet_blob().GetData();
    ASSERT_EQ(2u, data.GetData().size());
    EXPECT_EQ(2u, data.GetData().front()->size());
    // The last reply carries a list of errors: the first has this severity, and the last leaves
    // out its message, which must read as unset.
    EXPECT_EQ(CID2_Error::eSeverity_failed_connection,
              replies[9]->GetError().front()->GetSeverity());
    EXPECT_FALSE(replies[9]->GetError().back()->IsSetMessage());
}

TEST(Id2Objects, RegistersEveryClassButTheStateInClassNameOrder)
{
    VORN_ID2Access_RegisterModuleClasses();
    std::vector<std::string> order = objects_test::RegisteredClasses("id2/id2__.cpp");
    // The exact count catches a class added or dropped, and stops the test before front() and
    // back() could touch an empty vector.
    ASSERT_EQ(26u, order.size());
    // CID2S names come before CID2_ names because S has a lower character code than the
    // underscore.
    EXPECT_EQ("CID2S_Reply_Get_Chunk", order.front());
    EXPECT_EQ("CID2_Seq_id", order.back());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}
