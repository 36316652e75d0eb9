// The scope's id questions: own answers, not-found values, throw flags,
// bulk forms.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Members are set up in the constructor body in a fixed order: the loader gets its data, is
// registered with the manager, and is then added to the scope by name. Tests declare the fixture
// first, so it outlives their other locals.
struct SFixture {
    CRef<CObjectManager> om;
    CRef<CTestDataLoader> loader;
    CRef<CScope> scope;
    std::string name;
    CRef<CSeq_entry> query;

    SFixture(void)
        : om(CObjectManager::GetInstance())
    {
        // The object manager is shared, so every fixture needs its own loader name. The counter
        // gives queries_loader_1, then queries_loader_2 and so on.
        static int count = 0;
        name = "queries_loader_" + std::to_string(++count);
        loader.Reset(new CTestDataLoader(name));
        // a database sequence with gi and accession, one without either
        loader->AddBlob(1, SeqText("gi 200, ddbj { accession \"DB000001\", version 2 }",
                                   "MKLVA"));
        // Eight bases and a local id without gi or accession, for the cases where a sequence is
        // known but a value is missing.
        loader->AddBlob(2, SeqText("local str \"bare\"", "ACGTACGT", "dna"));
        loader->SetFailure(Id("lcl|broken"), CTestDataLoader::eNoData);
        om->AcquireDataLoader(*loader);
        scope.Reset(new CScope(*om));
        scope->AddDataLoader(name);
        // Unlike the loader's sequences, this entry carries a taxon, 9606. The stated length of 3
        // matches the residues MKV.
        query = ReadEntry("Seq-entry ::= seq { id { local str \"q1\", gi 100 }, "
                          "descr { source { org { db { { db \"taxon\", tag id 9606 } } } } }, "
                          "inst { repr raw, mol aa, length 3, seq-data iupacaa \"MKV\" } }");
        scope->AddTopLevelSeqEntry(*query);
    }
    // The scope and the fixture's own reference to the loader are dropped before the manager is
    // asked to revoke it, so that the fixture no longer holds it in use.
    ~SFixture(void)
    {
        scope.Reset();
        loader.Reset();
        om->RevokeDataLoader(name);
    }
};

// Only CObjMgrException is caught, so a test expecting another exception type needs its own try
// block. A missing throw is recorded and the test goes on.
template<class TCall>
void s_ExpectThrow(TCall call, CObjMgrException::EErrCode code, const std::string& msg)
{
    try {
        call();
        ADD_FAILURE() << "no throw, expected " << msg;
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), code) << e.GetMsg();
        EXPECT_EQ(e.GetMsg(), msg);
    }
}

}

TEST(ScopeQueries, AnswersFromEntriesLoaderAndTheIdItself)
{
    SFixture f;
    CScope& s = *f.scope;
    // The question is asked by the local id and answered from the other id of the same sequence.
    EXPECT_EQ(s.GetGi(Id("lcl|q1")), 100);
    EXPECT_EQ(s.GetTaxId(Id("lcl|q1")), 9606);
    EXPECT_EQ(s.GetSequenceLength(Id("lcl|q1")), 3u);
    EXPECT_EQ(s.GetSequenceType(Id("lcl|q1")), CSeq_inst::eMol_aa);
    EXPECT_EQ(s.GetSequenceState(Id("lcl|q1")), 0);
    EXPECT_EQ(s.GetIds(Id("gi|100")).size(), 2u);

    EXPECT_EQ(s.GetGi(Id("dbj|DB000001.2")), 200);
    EXPECT_EQ(s.GetAccVer(Id("gi|200")), Id("dbj|DB000001.2"));
    EXPECT_EQ(s.GetSequenceLength(Id("gi|200")), 5u);
    EXPECT_EQ(s.GetSequenceType(Id("lcl|bare")), CSeq_inst::eMol_dna);
    // Zero means the sequence was found without a taxon; an unknown sequence gives -1.
    EXPECT_EQ(s.GetTaxId(Id("lcl|bare")), 0);

    // ids that answer themselves, even unknown to every data source
    EXPECT_EQ(s.GetAccVer(Id("dbj|ZZ999999.1")), Id("dbj|ZZ999999.1"));
    EXPECT_EQ(s.GetTaxId(Id("gnl|TAXID|562")), 562);
    // The tag is matched with its case: TAXID yields the number itself, while taxid is treated as
    // an ordinary id that nobody knows.
    EXPECT_EQ(s.GetTaxId(Id("gnl|taxid|562")), -1);
    // a gi is resolved by the single form, answered by itself in bulk
    EXPECT_EQ(s.GetGi(Id("gi|555")), 0);
    // The single form returns 0 for this same id because it looks for a sequence, so the two forms
    // are not interchangeable for unknown gis.
    EXPECT_EQ(s.GetGis(CScope::TSeq_id_Handles{ Id("gi|555") }).front(), 555);
}

TEST(ScopeQueries, NotFoundValuesAndThrowFlags)
{
    SFixture f;
    CScope& s = *f.scope;
    // Neither the query entry nor the loader has this id, so without flags each call returns its
    // own not-found value.
    CSeq_id_Handle none = Id("lcl|none");
    EXPECT_TRUE(s.GetIds(none).empty());
    EXPECT_FALSE(s.GetAccVer(none));
    EXPECT_EQ(s.GetGi(none), 0);
    EXPECT_EQ(s.GetTaxId(none), -1);
    EXPECT_EQ(s.GetLabel(none), "");
    EXPECT_EQ(s.GetSequenceLength(none), kInvalidSeqPos);
    EXPECT_EQ(s.GetSequenceType(none), CSeq_inst::eMol_not_set);
    EXPECT_EQ(s.GetSequenceState(none), 160);
    EXPECT_EQ(s.GetSequenceHash(none), 0);

    const int kNotFound = CScope::fThrowIfNotFound;
    const int kNoData = CScope::fThrowIfNoData;
    s_ExpectThrow([&] { s.GetGi(none, kNotFound); }, CObjMgrException::eFindFailed,
                  "CScope::GetGi(lcl|none): sequence not found");
    s_ExpectThrow([&] { s.GetLabel(none, kNotFound); }, CObjMgrException::eFindFailed,
                  "CScope::GetLabel(): sequence not found");
    s_ExpectThrow([&] { s.GetSequenceLength(none, kNotFound); },
                  CObjMgrException::eFindFailed,
                  "CScope::GetSequenceLength(lcl|none): sequence not found");
    // known, but without the value
    EXPECT_EQ(s.GetGi(Id("lcl|bare")), 0);
    s_ExpectThrow([&] { s.GetGi(Id("lcl|bare"), kNoData); }, CObjMgrException::eMissingData,
                  "CScope::GetGi(lcl|bare): no GI");
    s_ExpectThrow([&] { s.GetAccVer(Id("lcl|bare"), kNoData); },
                  CObjMgrException::eMissingData, "CScope::GetAccVer(lcl|bare): no accession");
    s_ExpectThrow([&] { s.GetTaxId(Id("lcl|bare"), kNoData); },
                  CObjMgrException::eMissingData, "CScope::GetTaxId(lcl|bare): no TaxID");
    // the loader knows the sequence but not its type
    EXPECT_EQ(s.GetGi(Id("lcl|broken")), 0);
}

TEST(ScopeQueries, NullIdsAreRefusedSingleAndInBulk)
{
    SFixture f;
    CScope& s = *f.scope;
    CSeq_id_Handle null;
    s_ExpectThrow([&] { s.GetAccVer(null); }, CObjMgrException::eInvalidHandle,
                  "CScope::GetAccVer(): null Seq-id handle");
    s_ExpectThrow([&] { s.GetSequenceHash(null); }, CObjMgrException::eInvalidHandle,
                  "CScope::GetSequenceHash(): null Seq-id handle");
    // The valid first id does not help: one null in the list makes the whole call fail, with the
    // message of the single form.
    CScope::TSeq_id_Handles ids{ Id("lcl|q1"), null };
    s_ExpectThrow([&] { s.GetAccVers(ids); }, CObjMgrException::eInvalidHandle,
                  "CScope::GetAccVer(): null Seq-id handle");
    s_ExpectThrow([&] { s.GetSequenceLengths(ids); }, CObjMgrException::eInvalidHandle,
                  "CScope::GetSequenceLength(): null Seq-id handle");
    s_ExpectThrow([&] { s.GetSequenceHashes(ids); }, CObjMgrException::eInvalidHandle,
                  "CScope::GetSequenceHash(): null Seq-id handle");
    // The list still contains the null id, yet the error concerns the pointer, so the pointer is
    // checked first. The error is caught as CCoreException, which s_ExpectThrow does not name.
    try {
        s.GetGis(0, ids);
        ADD_FAILURE() << "null results";
    }
    catch (CCoreException& e) {
        EXPECT_EQ(e.GetMsg(), "CScope::GetGis: null results pointer");
    }
}

TEST(ScopeQueries, BulkFormsKeepTheCallersOrder)
{
    SFixture f;
    CScope& s = *f.scope;
    // The list mixes loader and scope sequences, repeats gi|200 and has an unknown id in second
    // place, so skipped, merged or reordered results would show.
    CScope::TSeq_id_Handles ids{ Id("gi|200"), Id("lcl|none"), Id("lcl|q1"), Id("gi|200"),
                                 Id("lcl|bare") };
    CScope::TSequenceLengths lengths = s.GetSequenceLengths(ids);
    // Position by position: MKLVA has 5 residues, the unknown id gets the invalid length, MKV has
    // 3, the repeat gives 5 again, and the eight bases give 8.
    EXPECT_EQ(lengths, (CScope::TSequenceLengths{ 5, kInvalidSeqPos, 3, 5, 8 }));
    CScope::TGIs gis = s.GetGis(ids);
    EXPECT_EQ(gis, (CScope::TGIs{ 200, 0, 100, 200, 0 }));
    CScope::TSequenceStates states = s.GetSequenceStates(ids);
    EXPECT_EQ(states, (CScope::TSequenceStates{ 0, 160, 0, 0, 0 }));
    CScope::TTaxIds taxids = s.GetTaxIds(ids);
    // The -1 in second place is the unknown id; the zeros are sequences that were found but have
    // no taxon.
    EXPECT_EQ(taxids, (CScope::TTaxIds{ 0, -1, 9606, 0, 0 }));
    EXPECT_TRUE(s.GetAccVers(CScope::TSeq_id_Handles()).empty());

    // not found versus no data, by flag
    s_ExpectThrow([&] { s.GetSequenceLengths(ids, CScope::fThrowIfNoData); },
                  CObjMgrException::eFindFailed,
                  "CScope::GetSequenceLengths(): some sequences not found");
    // An unknown id is not a case of missing data for GetAccVers, so this must return normally; a
    // throw would fail the test. GetSequenceLengths above does throw under the same flag.
    s.GetAccVers(CScope::TSeq_id_Handles{ Id("lcl|none") }, CScope::fThrowIfNoData);
    s_ExpectThrow([&] { s.GetAccVers(CScope::TSeq_id_Handles{ Id("lcl|bare") },
                                     CScope::fThrowIfNoData); },
                  CObjMgrException::eMissingData,
                  "CScope::GetAccVers(): some sequences have no acc");
}

TEST(ScopeQueries, HashIsComputedFromTheResiduesUnlessForbidden)
{
    SFixture f;
    CScope& s = *f.scope;
    int hash = s.GetSequenceHash(Id("gi|200"));
    EXPECT_NE(hash, 0);
    EXPECT_EQ(s.GetSequenceHash(Id("gi|200")), hash);
    EXPECT_NE(s.GetSequenceHash(Id("lcl|bare")), hash);
    // The hash was computed by the calls above, yet this returns 0, so the flag does not pick up
    // an earlier computed value.
    EXPECT_EQ(s.GetSequenceHash(Id("gi|200"), CScope::fNoRecompute), 0);
    s_ExpectThrow([&] { s.GetSequenceHash(Id("gi|200"),
                                          CScope::fNoRecompute | CScope::fThrowIfNoData); },
                  CObjMgrException::eMissingData, "CScope::GetSequenceHash(gi|200): no hash");
    // The unknown id comes first to show that its 0 does not keep the next hash from being
    // computed.
    CScope::TSequenceHashes hashes =
        s.GetSequenceHashes(CScope::TSeq_id_Handles{ Id("lcl|none"), Id("gi|200") });
    EXPECT_EQ(hashes, (CScope::TSequenceHashes{ 0, hash }));
}
