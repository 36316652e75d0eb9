// The database information service against a stub of the remote search
// service on the loopback interface.

#include <objtools/tovin/services/tovin_services.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_reply.hpp>
#include <objects/tovin/Tovin4_get_databases_reply.hpp>
#include <objects/tovin/Tovin4_get_sequences_reply.hpp>
#include <objects/tovin/Tovin4_get_sequences_request.hpp>
#include <objects/tovin/Tovin4_queue_search_reply.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>

#include "../../../../objects/tovin/test/tovin4_stub.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::CServiceSettings;
using vorn_test::SStub;
using vorn_test::s_Encode;
using vorn_test::s_Http;

namespace {

// The name and the type are the two fields the service's lookup compares. The type defaults to
// protein, so the lists built by the two helpers below hold protein entries only.
CRef<CTovin4_database_info> s_Info(const std::string& name, bool protein = true)
{
    CRef<CTovin4_database_info> info(new CTovin4_database_info);
    info->SetDatabase().SetName(name);
    info->SetDatabase().SetType(protein ? eTovin4_residue_type_protein
                                        : eTovin4_residue_type_nucleotide);
    info->SetDescription("about " + name);
    info->SetLast_updated("Jan 1, 2020 12:00 AM");
    info->SetTotal_length(100);
    info->SetNum_sequences(2);
    info->SetSeqtech(0);
    info->SetTaxid(0);
    return info;
}

// A complete HTTP answer for the request by name. The info names come from the caller and need not
// match what the test asks for.
std::string s_ExReply(const std::vector<std::string>& names)
{
    CTovin4_reply reply;
    // Selects the kind of the body even when names is empty, so that an empty list still travels
    // as a reply of this kind and passes the service's check.
    reply.SetBody().SetGet_databases_ex();
    for (const std::string& n : names)
        reply.SetBody().SetGet_databases_ex().Set().push_back(s_Info(n));
    return s_Http(s_Encode(reply));
}

// The same for the request that fetches the whole list, which the service keeps once it has it.
std::string s_DatabasesReply(const std::vector<std::string>& names)
{
    CTovin4_reply reply;
    reply.SetBody().SetGet_databases();
    for (const std::string& n : names)
        reply.SetBody().SetGet_databases().Set().push_back(s_Info(n));
    return s_Http(s_Encode(reply));
}

}  // namespace

// Each block scripts its own stub and makes a new service object, so no list fetched in one block
// can answer a lookup in the next. The replies are used in the order given.
TEST(TovinServices, DatabaseInfo)
{
    {
        SStub stub({});
        CServiceSettings settings(stub.server.Port());
        CTovinServices services;
        EXPECT_FALSE(services.IsValidTovinDb("", true));
        // A blank name is refused before any request goes out.
        EXPECT_EQ(0u, stub.Count());
    }
    {
        // One name, one info: all found, whatever the info's own name.
        SStub stub({ s_ExReply({ "other" }) });
        CServiceSettings settings(stub.server.Port());
        CTovinServices services;
        // Starts at the opposite of the expected result, so that a call which never wrote it would
        // fail the test. The blocks below do the same.
        bool found_all = false;
        std::vector<std::string> missing;
        // Trimming leaves one wanted name, and with one name the service does not compare it with
        // the name in the reply.
        auto infos = services.GetDatabaseInfo(" families ", true, &found_all, &missing);
        ASSERT_EQ(1u, infos.size());
        EXPECT_TRUE(found_all);
        EXPECT_TRUE(missing.empty());
        CRef<CTovin4_request> req = stub.Decoded(0);
        ASSERT_TRUE(req->GetBody().IsGet_databases_ex());
    }
    {
        SStub stub({ s_ExReply({ "a" }) });
        CServiceSettings settings(stub.server.Port());
        CTovinServices services;
        bool found_all = true;
        std::vector<std::string> missing;
        // Two names are compared one by one: the info "a" strikes the first off, and "b" stays as
        // missing.
        auto infos = services.GetDatabaseInfo("a b", true, &found_all, &missing);
        ASSERT_EQ(1u, infos.size());
        EXPECT_FALSE(found_all);
        EXPECT_EQ(std::vector<std::string>{ "b" }, missing);
    }
    {
        // An empty answer falls back to the whole list, fetched once.
        SStub stub({ s_ExReply({}), s_DatabasesReply({ "x", "repeat_9606", "y" }),
                     s_ExReply({}) });
        CServiceSettings settings(stub.server.Port());
        CTovinServices services;
        bool found_all = false;
        std::vector<std::string> missing;
        // The empty first reply sends the service to the whole list, where "x" matches by name and
        // type and "z" matches nothing.
        auto infos = services.GetDatabaseInfo("x z", true, &found_all, &missing);
        ASSERT_EQ(1u, infos.size());
        EXPECT_EQ("x", infos[0]->GetDatabase().GetName());
        EXPECT_FALSE(found_all);
        EXPECT_EQ(std::vector<std::string>{ "z" }, missing);
        EXPECT_TRUE(stub.Decoded(1)->GetBody().IsGet_databases());
        // This takes the third reply, empty again, and then finds "y" in the list already held.
        // Without that list a fourth request would be needed.
        EXPECT_TRUE(services.IsValidTovinDb("y", true));
        EXPECT_EQ(3u, stub.Count());
        // Answered from the held list as well, so the count stays at three.
        auto repeats = services.GetOrganismSpecificRepeatsDatabases();
        ASSERT_EQ(1u, repeats.size());
        EXPECT_EQ("repeat_9606", repeats[0]->GetDatabase().GetName());
        EXPECT_EQ(3u, stub.Count());
        // A null reference is refused even though the list is loaded.
        EXPECT_THROW(services.GetDatabaseInfo(CRef<CTovin4_database>()),
                     CTovinServicesException);
    }
}

// A reply of another kind than the one asked for is a bad reply, as is
// one that does not decode.
TEST(TovinServices, ReplyOfAnotherKind)
{
    // This reply is well formed and decodes, so only the check of its kind can turn it down.
    CTovin4_reply queued;
    queued.SetBody().SetQueue_search().SetRequest_id("RID-1");
    const std::string wrong = s_Http(s_Encode(queued));
    // The text in asked is both the trace label and the request name expected in the message.
    const struct {
        const char*                                asked;
        std::function<void(CTovinServices&)>       ask;
    } cases[] = {
        {"get-databases-ex", [](CTovinServices& s) { s.GetDatabaseInfo("a", true, nullptr, nullptr); }},
        {"get-databases", [](CTovinServices& s) { s.GetOrganismSpecificRepeatsDatabases(); }},
        {"get-windowmasked-taxids", [](CTovinServices& s) { s.GetTaxIdWithWindowMaskerSupport(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // A new stub and service for each case: every call has to send its own request and gets
        // the wrong reply to it.
        SStub stub({ wrong });
        CServiceSettings settings(stub.server.Port());
        CTovinServices services;
        try {
            c.ask(services);
            // Reached only when the call returns normally, which would mean the wrong reply was
            // accepted.
            ADD_FAILURE() << "no failure";
        } catch (const CTovinServicesException& e) {
            EXPECT_EQ(CTovinServicesException::eRequestErr, e.GetErrCode());
            EXPECT_EQ("Bad reply: queue-search reply to a " + std::string(c.asked) + " request",
                      e.GetMsg());
        }
        // One request only: a reply of the wrong kind is not retried, and for the first case it
        // does not lead to the whole list as an empty one would.
        EXPECT_EQ(1u, stub.Count());
    }
}

// The stub has no replies to give, and the count at the end covers all three calls: each must stop
// at its argument checks.
TEST(TovinServices, SequenceArguments)
{
    SStub stub({});
    CServiceSettings settings(stub.server.Port());
    CTovinServices::TSeqIdVector ids;
    // One element is put in beforehand to show that a refused call leaves the caller's vector as
    // it was.
    CTovinServices::TBioseqVector bioseqs(1);
    std::string errors, warnings;
    CTovinServices::GetSequencesInfo(ids, "db", 'p', bioseqs, errors, warnings);
    EXPECT_EQ("Error: no sequences requested.", errors);
    EXPECT_EQ(1u, bioseqs.size());
    ids.push_back(CRef<CSeq_id>(new CSeq_id("gnl|db|1")));
    // errors still holds the text of the call before, so the exact comparison also shows that the
    // new message replaces it.
    CTovinServices::GetSequences(ids, "", 'p', bioseqs, errors, warnings);
    EXPECT_EQ("Error: database name may not be blank.", errors);

    // One interval and a database name satisfy the other checks, so the residue letter is the only
    // thing left to refuse.
    CTovinServices::TSeqIntervalVector locs(1, CRef<CSeq_interval>(new CSeq_interval));
    CTovinServices::TSeqIdVector got;
    CTovinServices::TSeqDataVector data;
    CTovinServices::GetSequenceParts(locs, "db", 'x', got, data, errors, warnings);
    EXPECT_EQ("Error: invalid residue type specified.", errors);
    EXPECT_EQ(0u, stub.Count());
}

// One reply carries both a sequence and errors, and the caller must get both.
TEST(TovinServices, SequencesWithReplyErrors)
{
    CTovin4_reply reply;
    CRef<CBioseq> b(new CBioseq);
    b->SetId().push_back(CRef<CSeq_id>(new CSeq_id("gnl|db|1")));
    b->SetInst().SetRepr(CSeq_inst::eRepr_raw);
    b->SetInst().SetMol(CSeq_inst::eMol_aa);
    b->SetInst().SetLength(3);
    reply.SetBody().SetGet_sequences().Set().push_back(b);
    // 1024 | 3 is 1027, which has the warning bit and goes to warnings. 7 and 8 lack it and go to
    // errors, and the null text stands for an error without a message.
    struct SErr { int code; const char* text; } errs[] = {
        { 1024 | 3, "converted" }, { 7, "first" }, { 8, nullptr } };
    for (const SErr& e : errs) {
        CRef<CTovin4_error> err(new CTovin4_error);
        err->SetCode(e.code);
        if (e.text)
            err->SetMessage(e.text);
        reply.SetErrors().push_back(err);
    }
    SStub stub({ s_Http(s_Encode(reply)) });
    CServiceSettings settings(stub.server.Port());
    CTovinServices::TSeqIdVector ids{ CRef<CSeq_id>(new CSeq_id("gnl|db|1")) };
    CTovinServices::TBioseqVector bioseqs;
    // warnings starts with text to show that new entries are appended after a newline. errors
    // starts empty and must get no leading newline.
    std::string errors, warnings = "before";
    CTovinServices::GetSequencesInfo(ids, "db", 'p', bioseqs, errors, warnings);
    EXPECT_EQ("first\n<no message>", errors);
    EXPECT_EQ("before\nconverted", warnings);
    ASSERT_EQ(1u, bioseqs.size());
    CRef<CTovin4_request> req = stub.Decoded(0);
    ASSERT_TRUE(req->GetBody().IsGet_sequences());
    // Asking for the info of sequences differs from asking for the sequences themselves by this
    // flag.
    EXPECT_TRUE(req->GetBody().GetGet_sequences().GetSkip_seq_data());
    EXPECT_EQ(1u, req->GetBody().GetGet_sequences().GetSeq_ids().size());
}
