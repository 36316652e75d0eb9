// The older retrieval protocol's objects: error texts, the members a new
// object holds, and requests and replies through all four formats.

#include <objects/id1/id1__.hpp>
#include <objects/id1/Entry_complexities_.hpp>
#include <objects/id1/ID1SeqEntry_info.hpp>
#include <objects/id1/ID1Seq_hist.hpp>
#include <objects/id1/ID1blob_info.hpp>
#include <objects/id1/ID1server_back.hpp>
#include <objects/id1/ID1server_debug.hpp>
#include <objects/id1/ID1server_maxcomplex.hpp>
#include <objects/id1/ID1server_request.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include "objects_test_util.hpp"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Writes obj, reads the result into a new object of the same run-time type and writes that again.
// Comparing the two outputs rather than the members lets one helper serve requests, replies and
// the whole debug list.
void s_ExpectRoundTrips(const CSerialObject& obj)
{
    for (ESerialDataFormat f : {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json}) {
        std::string data = objects_test::Write(obj, f);
        // The type information creates the object, as the static type here is only the base class.
        // The CRef holds it at once, so it is released if the read throws.
        CRef<CSerialObject> back(static_cast<CSerialObject*>(obj.GetThisTypeInfo()->Create()));
        std::unique_ptr<CObjectIStream> is(
            CObjectIStream::CreateFromBuffer(f, data.data(), data.size()));
        is->Read(back.GetPointer(), back->GetThisTypeInfo());
        EXPECT_EQ(data, objects_test::Write(*back, f)) << f;
    }
}

} // namespace

TEST(Id1Objects, ErrorStrings)
{
    // Codes 0, -1 and 7 have no reason text and must come out as the bare number; 1, 2 and 10 gain
    // a bracketed reason.
    struct { int error; const char* text; } cases[] = {
        {0, "0"}, {-1, "-1"}, {1, "1 [withdrawn by submitter's request]"},
        {2, "2 [confidential]"}, {7, "7"}, {10, "10 [not found]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, CID1server_back::GetErrorString(c.error));
    }
}

TEST(Id1Objects, NewObjectsHoldTheirRequiredMembers)
{
    // The blob info exists from construction, so its getter works at once. Optional parts read as
    // unset, and reading the unassigned satname throws instead of giving an empty value.
    CID1SeqEntry_info info;
    EXPECT_FALSE(info.GetBlob_info().IsSetGi());
    EXPECT_FALSE(info.IsSetBlob());
    EXPECT_THROW(info.GetBlob_info().GetSatname(), CUnassignedMember);
    CID1Seq_hist hist;
    EXPECT_FALSE(hist.GetHist().IsSetAssembly());

    CID1server_back back;
    EXPECT_EQ("not set", CID1server_back::SelectionName(CID1server_back::e_not_set));
    EXPECT_EQ("gotblobinfo", CID1server_back::SelectionName(CID1server_back::e_Gotblobinfo));
    EXPECT_THROW(back.GetError(), CInvalidChoiceSelection);
    // The setter without an argument selects the variant and creates an empty entry, whose own
    // choice is still unset and which has no parent.
    back.SetGotseqentry();
    EXPECT_EQ(CSeq_entry::e_not_set, back.GetGotseqentry().Which());
    EXPECT_EQ(nullptr, back.GetGotseqentry().GetParentEntry());
    // For a plain integer variant, selecting it without a value leaves zero.
    back.SetGistate();
    EXPECT_EQ(0, back.GetGistate());
    // The numeric values are pinned too, so a variant inserted ahead of this one would fail here.
    EXPECT_EQ(12, int(CID1server_back::e_Gotblobinfo));

    EXPECT_EQ(10, int(CID1server_request::e_Getblobinfo));
    EXPECT_EQ("getgistate", CID1server_request::SelectionName(CID1server_request::e_Getgistate));
}

TEST(Id1Objects, ExchangeRoundTrips)
{
    std::ifstream in(std::string(VORN_OBJECTS_SRC) + "/id1/test/data/exchange.asn");
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    std::vector<CRef<CID1server_request>> requests;
    // Requests and replies follow each other in one stream, so the number of requests must be
    // exact: with a fifth request in the file, the loop further down would try to read it as a
    // reply.
    for (int i = 0; i < 4; ++i) {
        requests.push_back(CRef<CID1server_request>(new CID1server_request));
        is->Read(requests.back().GetPointer(), requests.back()->GetThisTypeInfo());
        s_ExpectRoundTrips(*requests.back());
    }
    // a complexity need not be a named value
    EXPECT_EQ(1234, int(requests[1]->GetGetblobinfo().GetMaxplex()));
    EXPECT_EQ(eEntry_complexities_nuc_prot, requests[0]->GetGetsewithinfo().GetMaxplex());

    CID1server_debug debug;
    // The replies run to the end of the data and need no count here; the size check after the loop
    // expects six.
    while (!is->EndOfData()) {
        CRef<CID1server_back> reply(new CID1server_back);
        is->Read(reply.GetPointer(), reply->GetThisTypeInfo());
        s_ExpectRoundTrips(*reply);
        debug.Set().push_back(reply);
    }
    ASSERT_EQ(6u, debug.Get().size());
    // The size check above guarantees a second element. The reference stays valid because debug
    // keeps holding the reply.
    const CID1server_back& no_blob = **std::next(debug.Get().begin());
    EXPECT_FALSE(no_blob.GetGotsewithinfo().IsSetBlob());
    // This reply reports a negative state in its blob info and carries no blob, so both must
    // survive without the entry.
    EXPECT_EQ(-3, no_blob.GetGotsewithinfo().GetBlob_info().GetBlob_state());
    EXPECT_EQ("10 [not found]", CID1server_back::GetErrorString(debug.Get().back()->GetError()));
    s_ExpectRoundTrips(debug);
}

TEST(Id1Objects, RegistersInClassNameOrder)
{
    VORN_ID1Access_RegisterModuleClasses();
    std::string order;
    for (const std::string& cls : objects_test::RegisteredClasses("id1/id1__.cpp")) {
        order += cls + " ";
    }
    // Names sort by character code, where capitals come before the underscore: CID1SeqEntry_info
    // precedes CID1Seq_hist because E is less than _. The trailing space comes from the loop,
    // which adds one after each name.
    EXPECT_EQ("CID1SeqEntry_info CID1Seq_hist CID1blob_info CID1server_back CID1server_debug "
              "CID1server_maxcomplex CID1server_request ", order);
}
