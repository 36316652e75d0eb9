// The search archive: what a batch's results become, and how the archive
// is written and read back.

#include "../../../../objtools/align_format/test/format_fixtures.hpp"

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/format/build_archive.hpp>
#include <algo/tovin/format/tovin_format.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_ka_block.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn::tovin;

namespace {

// Builds archives from hand-made results and checks their contents in memory, then the written and
// re-read form. The fixture makes a scope, three stored protein queries, a query factory over them
// and an options handle anew for a test. A test makes its results with Result, passes them to
// Build, which joins them with the fixture's factory and options, and inspects the archive
// directly or through Blocks and Stats, which flatten the statistics into plain vectors. The
// factory holds all three queries however many results a test passes.
class Archive : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        m_Scope.Reset(new CScope(*CObjectManager::GetInstance()));
        for (int id : {1, 2, 3}) {
            // The sequences must be in the scope before the query vector and the factory are made
            // from their ids. Eight residues leave room for the mask on 2..4 and for the short
            // alignments that Result makes.
            m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
                "Seq-entry ::= seq { id { local id " + std::to_string(id) +
                " }, inst { repr raw, mol aa, length 8, seq-data iupacaa \"ACDEFGHI\" } }"));
            CRef<CSeq_loc> loc(new CSeq_loc);
            loc->SetWhole(*ReadAsn<CSeq_id>("Seq-id ::= local id " + std::to_string(id)));
            m_Queries.AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, *m_Scope)));
        }
        m_Factory.Reset(new CObjMgr_QueryFactory(m_Queries));
        // Remote half too, as the program makes it for an archive.
        m_Handle.Reset(new CTovinRPSOptionsHandle(eBoth));
    }

    // Query `id` with `hits` alignments on subject 9, a mask on 2..4 and
    // statistics whose numbers all grow with `id` (none with `stats` false).
    static CRef<CSearchResults> Result(int id, int hits, bool stats = true)
    {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        for (int i = 0; i < hits; ++i) {
            // Alignment i starts at query position i and at subject position 0, and is three
            // residues long, so two hits on one query differ: they cover 0..2 and 1..3.
            set->Set().push_back(DensegAlign("local id " + std::to_string(id) + ", local id 9",
                                             std::to_string(i) + ", 0", "3", 1));
        }
        CRef<CTovinAncillaryData> ancillary;
        if (stats) {
            // In the three pairs the ungapped value comes first and the gapped one second. Id 2
            // gives lambda 0.2 and 0.4, K 0.6 and 0.8, H 1.0 and 1.2 and a search space of 2000,
            // so a number in the archive tells which query it came from.
            ancillary.Reset(new CTovinAncillaryData({0.1 * id, 0.2 * id}, {0.3 * id, 0.4 * id},
                                                    {0.5 * id, 0.6 * id}, 1000 * id, false));
        }
        // The mask carries the query's own id, which lets a test see from the archive both that a
        // mask is there and whose it is.
        TMaskedQueryRegions masks;
        CRef<CSeq_interval> itv = ReadAsn<CSeq_interval>(
            "Seq-interval ::= { from 2, to 4, id local id " + std::to_string(id) + " }");
        masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(itv.GetPointer(), CSeqLocInfo::eFrameNotSet)));
        return CRef<CSearchResults>(new CSearchResults(
            ReadAsn<CSeq_id>("Seq-id ::= local id " + std::to_string(id)), set,
            TQueryMessages(), ancillary, &masks, "", nullptr));
    }

    CRef<CTovin4_archive> Build(const std::vector<CRef<CSearchResults>>& results)
    {
        // The results go in by the order of the vector, and the tests rely on this order for the
        // masks and for which statistics are met first.
        CSearchResultSet set(ePerQuery);
        for (const CRef<CSearchResults>& r : results) {
            set.push_back(r);
        }
        return TovinBuildArchive(*m_Factory, *m_Handle, set, "profiles");
    }

    static std::vector<double> Blocks(const CTovin4_archive& archive)
    {
        std::vector<double> values;
        for (const CRef<CTovin4_ka_block>& b : archive.GetResults().GetKa_blocks()) {
            // Four numbers a block: lambda, K, H and 1 for a gapped block or 0 for an ungapped
            // one. Two blocks thus give eight values, and index 0 is the lambda of the first
            // block.
            values.insert(values.end(), {b->GetLambda(), b->GetK(), b->GetH(),
                                         b->GetGapped() ? 1.0 : 0.0});
        }
        return values;
    }

    static std::vector<std::string> Stats(const CTovin4_archive& archive)
    {
        const auto& stats = archive.GetResults().GetSearch_stats();
        return std::vector<std::string>(stats.begin(), stats.end());
    }

    CRef<CScope> m_Scope;
    CTovinQueryVector m_Queries;
    CRef<IQueryFactory> m_Factory;
    CRef<CTovinOptionsHandle> m_Handle;
};

}  // namespace

TEST_F(Archive, BatchOfThreeQueriesWithHitsOnlyInTheSecond)
{
    // The hits sit in the middle query, so neither looking at the first result alone nor stopping
    // at an empty one would find them.
    CRef<CTovin4_archive> archive = Build({Result(1, 0), Result(2, 2), Result(3, 0)});

    const CTovin4_request& request = archive->GetRequest();
    EXPECT_EQ(request.GetIdent(), "2.7.1+");
    const CTovin4_queue_search_request& qsr = request.GetBody().GetQueue_search();
    EXPECT_EQ(qsr.GetSubject().GetDatabase(), "profiles");
    // Queries without hits are part of the request too, as it describes the whole batch.
    EXPECT_EQ(qsr.GetQueries().GetBioseq_set().GetSeq_set().size(), 3u);

    const CTovin4_get_search_results_reply& reply = archive->GetResults();
    ASSERT_EQ(reply.GetAlignments().Get().size(), 2u);
    for (const CRef<CSeq_align>& a : reply.GetAlignments().Get()) {
        EXPECT_EQ(a->GetSeq_id(0).GetLocal().GetId(), 2);
    }
    // One mask per query, in query order, as its packed intervals.
    ASSERT_EQ(reply.GetMasks().size(), 3u);
    // Counts up with the masks: ids 1, 2, 3 in turn prove the order as well as the number.
    int id = 1;
    for (const CRef<CTovin4_mask>& m : reply.GetMasks()) {
        EXPECT_EQ(m->GetFrame(), eTovin4_frame_type_notset);
        const CSeq_interval& itv = *m->GetLocations().front()->GetPacked_int().Get().front();
        EXPECT_EQ(itv.GetId().GetLocal().GetId(), id++);
        EXPECT_EQ(itv.GetFrom(), 2u);
        EXPECT_EQ(itv.GetTo(), 4u);
    }
    // Statistics of the first query: ungapped block first.
    const std::vector<double> blocks = Blocks(*archive);
    // From id 1: lambda 0.1, K 0.3, H 0.5, ungapped, then 0.2, 0.4, 0.6, gapped. The numbers of
    // ids 2 and 3 must not appear.
    const std::vector<double> expected = {0.1, 0.3, 0.5, 0, 0.2, 0.4, 0.6, 1};
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_DOUBLE_EQ(blocks[i], expected[i]) << i;
    }
    EXPECT_EQ(Stats(*archive),
              (std::vector<std::string>{"Effective search space: 1000",
                                        "Effective search space used: 1000",
                                        "Length adjustment: 0"}));
    EXPECT_FALSE(archive->IsSetMessages());
}

TEST_F(Archive, FirstQueryWithoutStatisticsTakesTheNextQuerys)
{
    // A failed first query carries no statistics: the archive is still
    // written, with the statistics of the first query that has them.
    CRef<CTovin4_archive> archive = Build({Result(1, 0, false), Result(2, 1), Result(3, 0)});
    ASSERT_EQ(Blocks(*archive).size(), 8u);
    // 0.1 * 2, the ungapped lambda of the second query; the third query's would be 0.3.
    EXPECT_DOUBLE_EQ(Blocks(*archive)[0], 0.2);
    EXPECT_EQ(Stats(*archive).front(), "Effective search space: 2000");

    // With no statistics in the whole batch there are no blocks, yet the text lines are still
    // written, with zero as the number.
    archive = Build({Result(1, 0, false)});
    EXPECT_TRUE(Blocks(*archive).empty());
    EXPECT_EQ(Stats(*archive).back(), "Length adjustment: 0");
}

TEST_F(Archive, EmptyResultSet)
{
    CRef<CTovin4_archive> archive = Build({});
    // The alignment set has to be present though it is empty, as reading a mandatory field that
    // was never set fails.
    EXPECT_TRUE(archive->GetResults().IsSetAlignments());
    EXPECT_TRUE(archive->GetResults().GetAlignments().Get().empty());
    EXPECT_TRUE(Blocks(*archive).empty());
    for (const std::string& line : Stats(*archive)) {
        EXPECT_EQ(line.back(), '0') << line;
    }
}

TEST_F(Archive, IteratedProfileServiceTakesThePositionSpecificBlocks)
{
    // The last argument marks these numbers as position-specific, so they fill the blocks of that
    // kind and leave the standard ones without values.
    CRef<CTovinAncillaryData> psi(new CTovinAncillaryData({0.7, 0.8}, {0.9, 1.0}, {1.1, 1.2},
                                                          5, true));
    CRef<CSearchResults> r(new CSearchResults(ReadAsn<CSeq_id>("Seq-id ::= local id 1"),
                                              CRef<CSeq_align_set>(new CSeq_align_set),
                                              TQueryMessages(), psi, nullptr, "", nullptr));
    for (const char* service : {"psi", "plain"}) {
        // Must come before Build, which reads the program and service from this same handle. The
        // second pass replaces the service of the first.
        m_Handle->SetOptions().SetRemoteProgramAndService_Tovin3("tovinp", service);
        const std::vector<double> blocks = Blocks(*Build({r}));
        ASSERT_EQ(blocks.size(), 8u);
        const bool from_psi = std::string(service) == "psi";
        // With "psi" the first lambda is a real value. With "plain" the standard blocks are taken,
        // which these statistics lack: both blocks are still written, but lambda is -1.
        EXPECT_EQ(blocks[0] != -1.0, from_psi) << service;
    }
}

TEST_F(Archive, WrittenInTheChosenSerializationAndReadBack)
{
    CRef<CTovin4_archive> archive = Build({Result(1, 1)});
    struct SCase {
        const char* value;  // null: unset
        ESerialDataFormat format;
    };
    // Unset and empty both mean text. "binx" is accepted and "bi", further down, is not, so the
    // first three letters decide for binary; "Binary" shows that case does not matter.
    const SCase cases[] = {
        {nullptr, eSerial_AsnText}, {"", eSerial_AsnText},    {"XML", eSerial_Xml},
        {"bin", eSerial_AsnBinary}, {"Binary", eSerial_AsnBinary}, {"binx", eSerial_AsnBinary},
    };
    for (const SCase& c : cases) {
        if (c.value) {
            // The environment belongs to the whole process, so a value set here lasts until it is
            // replaced or removed.
            setenv("ARCHIVE_FORMAT", c.value, 1);
        } else {
            unsetenv("ARCHIVE_FORMAT");
        }
        std::stringstream out;
        CTovinFormat::PrintArchive(archive, out);
        CTovin4_archive back;
        // The reader is opened for the expected format rather than left to detect it, so output in
        // another serialization fails here.
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(c.format, out));
        is->Read(&back, back.GetThisTypeInfo());
        EXPECT_TRUE(back.Equals(*archive)) << (c.value ? c.value : "unset");
    }
    // An unknown value is refused instead of passing off an empty output.
    for (const char* value : {"bi", "asn", "json"}) {
        setenv("ARCHIVE_FORMAT", value, 1);
        std::ostringstream out;
        EXPECT_THROW(CTovinFormat::PrintArchive(archive, out), CException) << value;
        // The refusal must come before the first byte is written.
        EXPECT_EQ(out.str(), "");
    }
    // Removed so that the default holds for the null archive below and no later test in this
    // process inherits "json".
    unsetenv("ARCHIVE_FORMAT");
    std::ostringstream out;
    // A null archive writes nothing and does not throw.
    CTovinFormat::PrintArchive(CRef<CTovin4_archive>(), out);
    EXPECT_EQ(out.str(), "");
}
