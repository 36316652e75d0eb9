// The adapter over a remote database, against a stub of the remote search
// service on the loopback interface.

#include <objtools/data_loaders/tovindb/remote_tovindb_adapter.hpp>
#include <objtools/data_loaders/tovindb/remote_tovindb_data_loader.hpp>

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_vector.hpp>

#include <objects/seq/Seq_inst.hpp>
#include <objects/tovin/Tovin4_database.hpp>
#include <objects/tovin/Tovin4_database_info.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_reply.hpp>
#include <objects/tovin/Tovin4_get_seq_parts_reply.hpp>
#include <objects/tovin/Tovin4_get_sequences_reply.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_residue_type_.hpp>
#include <objects/tovin/Tovin4_seq_part_data.hpp>

#include "diag_test_util.hpp"
#include "../../../../objects/tovin/test/tovin4_stub.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::CServiceSettings;
using vorn_test::SStub;
using vorn_test::s_Encode;
using vorn_test::s_Http;

namespace {

// Builds one HTTP answer with an info record per name. An empty list still gives a well-formed
// reply that holds no database, which the unknown-database test relies on.
std::string s_DbInfo(const std::vector<std::string>& names)
{
    CTovin4_reply reply;
    // Selects the reply kind before the loop, so the body has a choice to encode even when there
    // are no names.
    reply.SetBody().SetGet_databases_ex();
    for (const std::string& n : names) {
        CRef<CTovin4_database_info> info(new CTovin4_database_info);
        info->SetDatabase().SetName(n);
        info->SetDatabase().SetType(eTovin4_residue_type_protein);
        info->SetDescription(n);
        info->SetLast_updated("01/01/2020 00:00:00");
        info->SetTotal_length(10);
        info->SetNum_sequences(1);
        info->SetSeqtech(0);
        info->SetTaxid(0);
        reply.SetBody().SetGet_databases_ex().Set().push_back(info);
    }
    return s_Http(s_Encode(reply));
}

// Carries an id, a molecule type and a length but no residues. They have to be fetched separately,
// and that puts a parts reply behind the sequence reply in the tests below.
CRef<CBioseq> s_Bioseq(const std::string& id, TSeqPos length)
{
    CRef<CBioseq> b(new CBioseq);
    b->SetId().push_back(CRef<CSeq_id>(new CSeq_id(id)));
    b->SetInst().SetRepr(CSeq_inst::eRepr_raw);
    b->SetInst().SetMol(CSeq_inst::eMol_aa);
    b->SetInst().SetLength(length);
    return b;
}

// Bioseqs and an error can travel in the same reply. Passing no bioseqs and a message models an id
// the service could not find: the body is an empty list and the text sits in the errors.
std::string s_Sequences(const std::vector<CRef<CBioseq>>& bioseqs, const std::string& error = "")
{
    CTovin4_reply reply;
    reply.SetBody().SetGet_sequences();
    for (auto& b : bioseqs)
        reply.SetBody().SetGet_sequences().Set().push_back(b);
    // With an empty message the errors member is left unset, so a plain success carries no error
    // list at all.
    if (!error.empty()) {
        CRef<CTovin4_error> e(new CTovin4_error);
        e->SetCode(1);
        e->SetMessage(error);
        reply.SetErrors().push_back(e);
    }
    return s_Http(s_Encode(reply));
}

// Puts the whole of `residues` into a single part, so the text passed in has to match the length
// given to s_Bioseq for the same id.
std::string s_Parts(const std::string& id, const std::string& residues)
{
    CTovin4_reply reply;
    CRef<CTovin4_seq_part_data> part(new CTovin4_seq_part_data);
    part->SetId().Set(id);
    part->SetData().SetIupacaa().Set(residues);
    reply.SetBody().SetGet_sequence_parts().Set().push_back(part);
    return s_Http(s_Encode(reply));
}

}  // namespace

TEST(RemoteTovinDbAdapter, Slices)
{
    typedef CCachedSeqDataForRemote C;
    struct SCase {
        TSeqPos length;
        bool fixed;
        size_t slots;
    } cases[] = {
        { 0, true, 0 },       { 300000, true, 3 },  { 0, false, 0 },
        { 300000, false, 2 }, { 393216, false, 2 }, { 393217, false, 3 },
        { 524288, false, 3 },
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.slots, C::SliceCount(c.length, c.fixed)) << c.length << " " << c.fixed;
    // A slice owns its start but not its end: 262144 is twice 131072 and so begins fixed slice 2,
    // and in doubling mode 393216 already belongs to slice 2.
    EXPECT_EQ(2u, C::SliceOf(262144, true));
    EXPECT_EQ(0u, C::SliceOf(0, false));
    EXPECT_EQ(1u, C::SliceOf(131072, false));
    EXPECT_EQ(2u, C::SliceOf(393216, false));
}

TEST(RemoteTovinDbAdapter, ErrorMessages)
{
    // The rows cover the four outcomes: an error about a sequence that was not found stays silent,
    // two empty texts give a general message, two filled ones are joined by a space with the
    // errors first, and a lone warning is posted as it is.
    struct SCase {
        const char* errors;
        const char* warnings;
        const char* posted;   // none: nothing posted
    } cases[] = {
        { "Failed to fetch sequence: [gnl|x|1]", "", nullptr },
        { "", "", "Failed to retrieve sequence data via remote TOVIN database data loader" },
        { "bad", "odd", "bad odd" },
        { "", "odd", "odd" },
    };
    for (const SCase& c : cases) {
        vorn_test::CDiagCapture diag(eDiag_Info);
        // The handler answers false for each row, so its result does not tell a silent error from
        // a posted one; the captured diagnostics do.
        EXPECT_FALSE(RemoteTovinDbLoader_ErrorHandler(c.errors, c.warnings));
        if (c.posted) {
            // Has to stop the test on a mismatch, because the next lines index the first posted
            // message.
            ASSERT_EQ(1u, diag.Posted().size()) << c.errors;
            EXPECT_EQ(c.posted, diag.Posted()[0].text);
            EXPECT_EQ(eDiag_Warning, diag.Posted()[0].severity);
        } else {
            EXPECT_TRUE(diag.Posted().empty());
        }
    }
}

TEST(RemoteTovinDbAdapter, UnknownDatabase)
{
    CTovin4_reply none;
    none.SetBody().SetGet_databases();
    // Two empty answers are queued, the detailed database list and then the plain one, so a second
    // question about the name finds an answer too.
    SStub stub({ s_DbInfo({}), s_Http(s_Encode(none)) });
    CServiceSettings settings(stub.server.Port());
    // Caught by hand instead of with EXPECT_THROW, since the error code and the message are
    // checked as well.
    try {
        CRemoteTovinDbAdapter adapter("nosuch", CSeqDB::eProtein, false);
        ADD_FAILURE() << "an unknown database was opened";
    } catch (const CSeqDBException& e) {
        EXPECT_EQ(CSeqDBException::eArgErr, e.GetErrCode());
        EXPECT_NE(std::string::npos,
                  e.GetMsg().find("Protein TOVIN database 'nosuch' does not exist in the VORN servers"))
            << e.GetMsg();
    }
}

TEST(RemoteTovinDbAdapter, IdsAndSequences)
{
    // The answers are queued in the order the calls below use them: database info for the
    // constructor, a failed lookup, a good lookup, the residues, then the batch. Moving or adding
    // a call that asks the service shifts the later answers.
    SStub stub({ s_DbInfo({ "rdb" }),
                 s_Sequences({}, "Failed to fetch sequence: [gnl|x|1]"),
                 s_Sequences({ s_Bioseq("gnl|x|2", 5) }),
                 s_Parts("gnl|x|2", "ACDEF"),
                 // two ids, one bioseq: no entry is filled
                 s_Sequences({ s_Bioseq("gnl|x|3", 4) }) });
    // Has to stand before the adapter, whose constructor already talks to the service.
    CServiceSettings settings(stub.server.Port());
    CRemoteTovinDbAdapter adapter("rdb", CSeqDB::eProtein, true);
    int oid = 0;
    EXPECT_FALSE(adapter.SeqidToOid(CSeq_id("gnl|x|1"), oid));
    // A failed lookup still uses up an OID. Numbering starts at 1, so the id that is found next
    // gets 2.
    EXPECT_EQ(1, oid);
    EXPECT_TRUE(adapter.SeqidToOid(CSeq_id("gnl|x|2"), oid));
    EXPECT_EQ(2, oid);
    EXPECT_EQ(5, adapter.GetSeqLength(2));
    EXPECT_EQ(1u, adapter.GetSeqIDs(2).size());
    EXPECT_EQ(5u, adapter.GetBioseqNoData(2)->GetInst().GetLength());

    CRef<CSeq_data> data = adapter.GetSequence(2, 0, 5);
    ASSERT_TRUE(data);
    EXPECT_EQ("ACDEF", data->GetIupacaa().Get());
    size_t asked = stub.Count();
    // Comparing pointers shows that the second call hands back the same object, and the unchanged
    // request count shows that nothing was sent for it.
    EXPECT_EQ(data.GetPointer(), adapter.GetSequence(2, 0, 5).GetPointer());
    EXPECT_EQ(asked, stub.Count());   // kept, not fetched again
    // Requests count from 0, so 3 is the fourth one, after the database info and the two sequence
    // lookups.
    CRef<CTovin4_request> parts = stub.Decoded(3);
    ASSERT_TRUE(parts->GetBody().IsGet_sequence_parts());

    std::vector<CRef<CSeq_id>> ids{ CRef<CSeq_id>(new CSeq_id("gnl|x|3")),
                                    CRef<CSeq_id>(new CSeq_id("gnl|x|4")) };
    std::vector<int> oids;
    vorn_test::CDiagCapture diag(eDiag_Info);
    // The batch fails as a whole, yet both ids receive OIDs, continuing from 2. Their length stays
    // 0, even for gnl|x|3, whose bioseq did arrive.
    EXPECT_FALSE(adapter.SeqidToOidBatch(ids, oids));
    EXPECT_EQ((std::vector<int>{ 3, 4 }), oids);
    EXPECT_EQ(0, adapter.GetSeqLength(3));
    EXPECT_EQ(0, adapter.GetSeqLength(4));
}

TEST(RemoteTovinDbDataLoader, SequencesThroughTheScope)
{
    // One answer per step: registration asks about the database, the handle fetches the bioseq,
    // and reading the residues fetches the parts.
    SStub stub({ s_DbInfo({ "rdb" }), s_Sequences({ s_Bioseq("gnl|x|7", 6) }),
                 s_Parts("gnl|x|7", "MKVLAA") });
    CServiceSettings settings(stub.server.Port());
    CObjectManager& om = *CObjectManager::GetInstance();
    CRemoteTovinDbDataLoader::TRegisterLoaderInfo info =
        CRemoteTovinDbDataLoader::RegisterInObjectManager(
            om, "rdb", CTovinDbDataLoader::eProtein, true, CObjectManager::eNonDefault, 10);
    ASSERT_TRUE(info.GetLoader());
    const std::string name = info.GetLoader()->GetName();
    EXPECT_EQ("REMOTE_TOVINDB_rdbProtein", name);
    // The same name for a loader of the local kind is refused.
    EXPECT_THROW(CTovinDbDataLoader::RegisterInObjectManager(
                     om, "rdb", CTovinDbDataLoader::eProtein, true,
                     CObjectManager::eNonDefault, 10),
                 CException);
    {
        // The inner block ends the life of the vector, the handle and the scope before the loader
        // is revoked, so nothing in the test still holds it then.
        CScope scope(om);
        // The loader was registered as non-default, so the scope has to be given it by name.
        scope.AddDataLoader(name);
        CBioseq_Handle h = scope.GetBioseqHandle(CSeq_id("gnl|x|7"));
        ASSERT_TRUE(bool(h));
        EXPECT_EQ(6u, h.GetBioseqLength());
        CSeqVector vec = h.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac);
        std::string residues;
        vec.GetSeqData(0, vec.size(), residues);
        EXPECT_EQ("MKVLAA", residues);
        // Three requests are the full cost: opening the database, finding the sequence and reading
        // its residues.
        EXPECT_EQ(3u, stub.Count());
    }
    om.RevokeDataLoader(name);
}
