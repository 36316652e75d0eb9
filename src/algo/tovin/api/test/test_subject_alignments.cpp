// Subject ids and lengths from a sequence-information source, and one
// query's hit list as an alignment set.

#include <algo/tovin/api/subject_ids.hpp>
#include <algo/tovin/api/tovin_seqalign.hpp>

#include <algo/tovin/core/tovin_gapinfo.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// Subjects given by their FASTA ids; every one 100 long.
class CFakeSeqInfoSrc : public ITovinSeqInfoSrc
{
public:
    // Keyed by ordinal id. An ordinal without an entry stands for a subject that has no ids of its
    // own.
    std::map<Uint4, std::vector<std::string>> ids;
    bool                                      gi_list = false;
    // Holds the ranges of the latest request for masks, so a test can check what the conversion
    // asked for. It is mutable because GetMasks is const.
    mutable std::vector<TSeqRange>            asked;

    // Ids come back in the order they were listed; an unknown ordinal gives an empty list, not an
    // error.
    std::list<CRef<CSeq_id>> GetId(Uint4 index) const override
    {
        std::list<CRef<CSeq_id>> out;
        auto it = ids.find(index);
        if (it != ids.end())
            for (const std::string& text : it->second)
                out.push_back(CRef<CSeq_id>(new CSeq_id(text)));
        return out;
    }
    CConstRef<CSeq_loc> GetSeqLoc(Uint4) const override { return CConstRef<CSeq_loc>(); }
    Uint4  GetLength(Uint4) const override { return 100; }
    size_t Size(void) const override { return ids.size(); }
    bool   HasGiList(void) const override { return gi_list; }
    bool   GetMasks(Uint4, const TSeqRange&, TMaskedSubjRegions&) const override { return false; }
    // Reports success but adds no regions, which lets the test see the request without any masks
    // changing the result.
    bool   GetMasks(Uint4, const std::vector<TSeqRange>& targets,
                    TMaskedSubjRegions&) const override
    {
        asked = targets;
        return true;
    }
    bool CanReturnPartialSequence(void) const override { return false; }
};

// Makes a hit without gaps: one aligned run, so the query and subject stretches have the same
// length and their ends are exclusive. The score is the same for every hit, which leaves the
// e-value to set the order.
TovinHSP* s_Hsp(int q_off, int s_off, int length, double evalue)
{
    TovinHSP* hsp = Tovin_HSPNew();
    hsp->score = 40;
    hsp->evalue = evalue;
    hsp->query.offset = q_off;
    hsp->query.end = q_off + length;
    hsp->subject.offset = s_off;
    hsp->subject.end = s_off + length;
    hsp->edit_script = GapEditScriptNew(1);
    hsp->edit_script->kinds[0] = eGapOpAligned;
    hsp->edit_script->lengths[0] = length;
    return hsp;
}

}  // namespace

TEST(SubjectIds, BestIdLengthAndFallback)
{
    CFakeSeqInfoSrc src;
    src.ids[0] = {"gi|5", "emb|AC000001.2|", "emb|AC000002.1|"};
    CRef<CSeq_id> id;
    unsigned int length = 0;
    GetSequenceLengthAndId(&src, 0, id, &length);
    ASSERT_TRUE(id.NotEmpty());
    EXPECT_EQ(100u, length);
    // A lower rank is better. The test does not name the winner; it only requires that no other id
    // of the subject ranks better than the chosen one.
    const int best = CSeq_id::BestRank(id);
    for (const CRef<CSeq_id>& other : src.GetId(0))
        EXPECT_LE(best, CSeq_id::BestRank(other));

    // No header: the ordinal id names the subject.
    CRef<CSeq_id> none;
    // Ordinal 7 has no entry in the source, so the id is built from the ordinal itself.
    GetSequenceLengthAndId(&src, 7, none, &length);
    ASSERT_TRUE(none.NotEmpty());
    EXPECT_EQ("TV_ORD_ID", none->GetGeneral().GetDb());
    EXPECT_EQ(7, none->GetGeneral().GetTag().GetId());
    // An id the caller already holds is kept when the source has none to offer; the ordinal
    // fallback only fills an empty reference.
    CRef<CSeq_id> kept(new CSeq_id("lcl|mine"));
    GetSequenceLengthAndId(&src, 7, kept, &length);
    EXPECT_EQ("mine", kept->GetLocal().GetStr());
}

TEST(SubjectIds, RedundantIdsOnlyWithAnIdList)
{
    CFakeSeqInfoSrc src;
    src.ids[0] = {"gi|30", "emb|AC000001.2|", "gi|10", "pdb|1ABC|A", "gi|20"};
    // Both vectors start with stale values, so the empty results below prove that the calls clear
    // their output even when they find nothing to add.
    std::vector<std::string> seqids = {"old"};
    std::vector<int> gis = {99};
    GetFilteredRedundantSeqids(src, 0, seqids, true);
    GetFilteredRedundantGis(src, 0, gis);
    EXPECT_TRUE(seqids.empty());
    EXPECT_TRUE(gis.empty());

    // The ids have not changed; the presence of an id list alone turns the output on.
    src.gi_list = true;
    GetFilteredRedundantSeqids(src, 0, seqids, true);
    // With true only the gi ids are returned, in the order the source lists them.
    EXPECT_EQ((std::vector<std::string>{"gi:30", "gi:10", "gi:20"}), seqids);
    // With false the other two ids are returned, and the gi entries from the previous call are
    // gone.
    GetFilteredRedundantSeqids(src, 0, seqids, false);
    ASSERT_EQ(2u, seqids.size());
    EXPECT_EQ("seqid:", seqids[0].substr(0, 6));
    EXPECT_NE(std::string::npos, seqids[0].find("AC000001.2"));
    EXPECT_EQ("seqid:", seqids[1].substr(0, 6));
    GetFilteredRedundantGis(src, 0, gis);
    // Unlike the string form, which kept 30, 10, 20, the integer list comes back in ascending
    // order.
    EXPECT_EQ((std::vector<int>{10, 20, 30}), gis);
}

TEST(SubjectIds, HitListToAlignmentSet)
{
    CFakeSeqInfoSrc src;
    src.ids[3] = {"lcl|profile3"};
    TovinHSPList* list = Tovin_HSPListNew(0);
    // The ordinal links the hits to the subject's id in the source, so it has to match the key
    // used above.
    list->oid = 3;
    // The weaker hit is saved first, so the order checked below cannot simply be the order of
    // insertion.
    Tovin_HSPListSaveHSP(list, s_Hsp(5, 50, 10, 1e-3));
    Tovin_HSPListSaveHSP(list, s_Hsp(0, 10, 10, 1e-9));
    TovinHitList* hits = Tovin_HitListNew(10);
    // From here on the test reaches the list only through the hit list, and frees only that.
    Tovin_HitListUpdate(hits, list);

    CSeq_loc query;
    query.SetInt().SetId(*CRef<CSeq_id>(new CSeq_id("lcl|q")));
    // Both ends of the interval are included: 100 to 400 is 301 positions, the query length passed
    // to the conversions.
    query.SetInt().SetFrom(100);
    query.SetInt().SetTo(400);
    std::vector<TMaskedQueryRegions> masks;
    CRef<CSeq_align_set> set = TovinHitList2SeqAlign_OMF(hits, eProgRpsTovin, query, 301, &src,
                                                         true, false, masks);
    ASSERT_EQ(2u, set->Get().size());
    // Sorted by e-value, query row moved by the interval's start.
    const CDense_seg& first = set->Get().front()->GetSegs().GetDenseg();
    // This is the 1e-9 hit: query offset 0 plus the interval's start 100 gives 100, and the
    // subject offset stays 10. The other hit would start at 105 and 50.
    EXPECT_EQ((std::vector<int>{100, 10}), first.GetStarts());
    EXPECT_EQ("profile3", first.GetIds()[1]->GetLocal().GetStr());
    // One entry for the one subject, although it has two alignments.
    EXPECT_EQ(1u, masks.size());
    // The masks are requested with one range per hit, in subject positions; the first runs from
    // offset 10 to the hit's end, 10 + 10 = 20.
    ASSERT_EQ(2u, src.asked.size());
    EXPECT_EQ(10u, src.asked[0].GetFrom());
    EXPECT_EQ(20u, src.asked[0].GetTo());

    std::vector<TMaskedQueryRegions> none;
    // No hit list still gives a set that can be read, just an empty one.
    EXPECT_TRUE(TovinHitList2SeqAlign_OMF(nullptr, eProgRpsTovin, query, 301, &src, true, false,
                                          none)
                    ->Get()
                    .empty());

    // The list starts with one element; a size of 2 after the call shows that the old content is
    // replaced and not added to.
    std::list<CRef<CStd_seg>> segs = {CRef<CStd_seg>(new CStd_seg)};
    TOVINPrelminSearchHitListToStdSeg(eProgRpsTovin, hits, query, 301, &src, segs);
    EXPECT_EQ(2u, segs.size());
    // Both conversions above only read the hits, so freeing them is left to the caller.
    Tovin_HitListFree(hits);
}

namespace {

// Subjects whose locations are their whole sequences.
class CWholeSubjects : public CFakeSeqInfoSrc
{
public:
    // Takes the first id of the subject, so the ordinal must have at least one: front() of an
    // empty list is undefined.
    CConstRef<CSeq_loc> GetSeqLoc(Uint4 index) const override
    {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole(*GetId(index).front());
        return loc;
    }
};

// Whole queries "lcl|q<i>" of length 100; only what the conversion reads.
class CWholeQueries : public ILocalQueryData
{
public:
    explicit CWholeQueries(size_t n) : m_Count(n) {}
    TOVIN_SequenceBlk* GetSequenceBlk(void) override { return nullptr; }
    TovinQueryInfo* GetQueryInfo(void) override { return nullptr; }
    size_t GetNumQueries(void) override { return m_Count; }
    // Builds a new location for each call, with the query's index in its id, so an alignment can
    // be traced back to its query below.
    CConstRef<CSeq_loc> GetSeq_loc(size_t index) override
    {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole(*CRef<CSeq_id>(new CSeq_id("lcl|q" + std::to_string(index))));
        return loc;
    }
    size_t GetSeqLength(size_t) override { return 100; }

private:
    size_t m_Count;
};

}  // namespace

// Against a list of subjects every query has one set per subject, query by
// query; the pairs without hits have empty sets.
TEST(SubjectIds, ResultsPerQueryAndSubject)
{
    CWholeSubjects src;
    for (Uint4 s = 0; s < 3; ++s)
        src.ids[s] = {"lcl|s" + std::to_string(s)};
    // Three of the six pairs have hits; the other three test that empty sets hold their places.
    const std::vector<std::pair<int, int>> hits = {{0, 0}, {0, 2}, {1, 1}};  // (query, subject)
    TovinHSPResults* results = Tovin_HSPResultsNew(2);
    for (const auto& h : hits) {
        TovinHSPList* list = Tovin_HSPListNew(0);
        list->oid = h.second;
        // The query offset depends on the subject, 0, 10 or 20, so an alignment put under the
        // wrong subject would show in its start.
        Tovin_HSPListSaveHSP(list, s_Hsp(10 * h.second, 5, 20, 1e-5));
        // The hit list is made at a query's first hit; the second hit of query 0 joins the list
        // that is already there.
        if (!results->hit_lists[h.first])
            results->hit_lists[h.first] = Tovin_HitListNew(10);
        Tovin_HitListUpdate(results->hit_lists[h.first], list);
    }
    CWholeQueries queries(2);
    std::vector<TSeqLocInfoVector> masks;
    TSeqAlignVector sets = LocalTovinResults2SeqAlign(results, queries, src, eProgTovinp, true,
                                                      false, masks, ePerQuerySubject);
    ASSERT_EQ(6u, sets.size());
    EXPECT_EQ(6u, masks.size());
    for (int q = 0; q < 2; ++q)
        for (int s = 0; s < 3; ++s) {
            // Sets are laid out query by query: query 1 with subject 1 is at 1 * 3 + 1 = 4.
            const CSeq_align_set& set = *sets[q * 3 + s];
            const bool hit = std::find(hits.begin(), hits.end(), std::make_pair(q, s)) != hits.end();
            // Has to stop the test on a mismatch, since front() below needs an element.
            ASSERT_EQ(hit ? 1u : 0u, set.Get().size()) << q << " " << s;
            if (!hit)
                continue;
            const CSeq_align& sa = *set.Get().front();
            EXPECT_EQ("q" + std::to_string(q), sa.GetSeq_id(0).GetLocal().GetStr());
            EXPECT_EQ("s" + std::to_string(s), sa.GetSeq_id(1).GetLocal().GetStr());
            EXPECT_EQ(TSeqPos(10 * s), sa.GetSeqStart(0));
            EXPECT_EQ(5u, sa.GetSeqStart(1));
        }
    // The layout of a database search: one set per query.
    masks.clear();
    TovinHSPResults* again = Tovin_HSPResultsNew(2);
    // The swap moves the hit lists into the second record, so freeing the first one does not free
    // the hits that the next conversion reads. Both records were made for two queries, so the
    // arrays match in size.
    std::swap(again->hit_lists, results->hit_lists);
    Tovin_HSPResultsFree(results);
    TSeqAlignVector per_query = LocalTovinResults2SeqAlign(again, queries, src, eProgTovinp,
                                                           true, false, masks, ePerQuery);
    ASSERT_EQ(2u, per_query.size());
    // Query 0 hit two subjects, and both alignments now share its single set.
    EXPECT_EQ(2u, per_query[0]->Get().size());
    EXPECT_EQ(1u, per_query[1]->Get().size());
    // Null results give no sets at all, not one empty set per query.
    EXPECT_TRUE(LocalTovinResults2SeqAlign(nullptr, queries, src, eProgTovinp, true, false, masks,
                                           ePerQuery)
                    .empty());
    Tovin_HSPResultsFree(again);
}
