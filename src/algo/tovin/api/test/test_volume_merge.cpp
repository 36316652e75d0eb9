// Merging the result sets of separately searched volumes: the order of the
// merged alignments, the pairing of queries across sets, and what of each
// result is carried over.

#include "volume_merge.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// Makes a new id object on each call, so two ids of equal text still differ by pointer. Tests that
// check sharing must keep the object they passed in.
CRef<CSeq_id> s_Local(const std::string& text)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr(text);
    return id;
}

// Subjects named by a number are database ordinals, the others local ids.
CRef<CSeq_id> s_Subject(const std::string& name)
{
    // The empty test has to come first, as it guards name[0]. The cast is needed because isdigit
    // is undefined for negative char values.
    if (name.empty() || !isdigit(static_cast<unsigned char>(name[0])))
        return s_Local(name);
    CRef<CSeq_id> id(new CSeq_id);
    id->SetGeneral().SetDb("TV_ORD_ID");
    id->SetGeneral().SetTag().SetId(std::stoi(name));
    return id;
}

// One alignment in short form: s_Align turns it into a real one, and s_Order prints back its
// subject and tag.
struct SHit {
    std::string subject;
    double      evalue;
    double      bits;
    int         tag;  // tells apart alignments to one subject
};

CRef<CSeq_align> s_Align(const SHit& hit)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    CDense_seg& ds = align->SetSegs().SetDenseg();
    ds.SetDim(2);
    ds.SetNumseg(1);
    ds.SetIds().push_back(s_Local("q"));
    ds.SetIds().push_back(s_Subject(hit.subject));
    // Two rows by one segment give two starts, query first. The tag doubles as the query start,
    // which is where s_Order finds it again.
    ds.SetStarts() = {hit.tag, 0};
    ds.SetLens() = {10};
    // A NaN e-value is not stored as NaN: the alignment simply gets no e_value score, so the merge
    // has to cope with its absence.
    if (!std::isnan(hit.evalue))
        align->SetNamedScore("e_value", hit.evalue);
    align->SetNamedScore("bit_score", hit.bits);
    return align;
}

// Keeps the hits in the order given and sorts nothing, so a test can hand in a badly ordered list
// on purpose.
CRef<CSeq_align_set> s_Aligns(const std::vector<SHit>& hits)
{
    CRef<CSeq_align_set> set(new CSeq_align_set);
    for (const SHit& h : hits)
        set->Set().push_back(s_Align(h));
    return set;
}

// "subject:tag" per alignment, in order.
std::string s_Order(const CSeq_align_set& set)
{
    std::ostringstream out;
    for (const CRef<CSeq_align>& a : set.Get()) {
        // Row 1 is the subject; row 0 holds the query "q" that s_Align gives every alignment.
        const CSeq_id& id = a->GetSeq_id(1);
        if (id.IsGeneral())
            out << id.GetGeneral().GetTag().GetId();
        else
            out << id.GetLocal().GetStr();
        // Each entry ends in a blank, the last one too, so expected strings need the trailing
        // space, as in "a:0 b:0 ".
        out << ':' << a->GetSegs().GetDenseg().GetStarts()[0] << ' ';
    }
    return out.str();
}

CRef<CSearchMessage> s_Message(ETovinSeverity severity, const std::string& text)
{
    return CRef<CSearchMessage>(new CSearchMessage(severity, 0, text));
}

// Makes the result of one query in one volume. The RID is derived from the query name, "rid-q1"
// for q1, so a test can tell whether it was carried over.
CRef<CSearchResults> s_Result(const std::string& query, const std::vector<SHit>& hits,
                              const TQueryMessages& msgs = TQueryMessages())
{
    return CRef<CSearchResults>(new CSearchResults(CConstRef<CSeq_id>(s_Local(query)),
                                                   s_Aligns(hits), msgs,
                                                   CRef<CTovinAncillaryData>(), nullptr,
                                                   "rid-" + query, nullptr));
}

CRef<CSearchResultSet> s_ResultSet(const std::vector<CRef<CSearchResults>>& results)
{
    CRef<CSearchResultSet> set(new CSearchResultSet(ePerQuery));
    for (const CRef<CSearchResults>& r : results)
        set->push_back(r);
    return set;
}

const double kNaN = std::nan("");

}  // namespace

TEST(VolumeMerge, AlignListOrder)
{
    struct SCase {
        const char*       what;
        std::vector<SHit> target;
        std::vector<SHit> source;
        const char*       expected;
    };
    // A run is a stretch of neighbouring alignments to one subject, and its first member stands
    // for all. In the winning-run case s opens with 1e-7 against 1e-5 for t, so all three s go
    // first, even those at 1e-2 and 1e-1; then t (1e-5) and u (1e-4) both precede v (1e-3).
    const SCase cases[] = {
        {"empty target takes the source whole", {}, {{"a", 1e-3, 20, 0}, {"b", 1e-9, 50, 0}},
         "a:0 b:0 "},
        {"smaller e-value goes first", {{"t", 1e-5, 40, 0}}, {{"s", 1e-7, 30, 0}}, "s:0 t:0 "},
        {"equal e-values: larger bit score goes first", {{"t", 1e-5, 40, 0}},
         {{"s", 1e-5, 42, 0}}, "s:0 t:0 "},
        {"full tie: the higher database ordinal goes first", {{"7", 1e-5, 40, 0}},
         {{"3", 1e-5, 40, 0}}, "7:0 3:0 "},
        {"full tie seen from the other set gives the same order", {{"3", 1e-5, 40, 0}},
         {{"7", 1e-5, 40, 0}}, "7:0 3:0 "},
        {"full tie on other ids: their order decides", {{"b", 1e-5, 40, 0}},
         {{"a", 1e-5, 40, 0}}, "a:0 b:0 "},
        {"full tie on one subject keeps the target first", {{"a", 1e-5, 40, 0}},
         {{"a", 1e-5, 40, 1}}, "a:0 a:1 "},
        {"a winning source run moves whole, even its worse members",
         {{"t", 1e-5, 40, 0}, {"u", 1e-4, 30, 0}},
         {{"s", 1e-7, 50, 0}, {"s", 1e-2, 10, 1}, {"s", 1e-1, 5, 2}, {"v", 1e-3, 35, 0}},
         "s:0 s:1 s:2 t:0 u:0 v:0 "},
        {"a target run is never split", {{"t", 1e-5, 40, 0}, {"t", 1e-1, 5, 1}},
         {{"s", 1e-3, 30, 0}}, "t:0 t:1 s:0 "},
        {"an exhausted target takes the rest in order", {{"t", 1e-9, 60, 0}},
         {{"s", 1e-3, 30, 0}, {"r", 1e-4, 31, 0}}, "t:0 s:0 r:0 "},
        {"an unordered e-value loses", {{"t", 1e-1, 5, 0}}, {{"s", kNaN, 99, 0}}, "t:0 s:0 "},
        {"an unordered target is passed over", {{"t", kNaN, 5, 0}, {"u", 1e-1, 5, 0}},
         {{"s", 1e-9, 99, 0}}, "t:0 s:0 u:0 "},
    };
    for (const SCase& c : cases) {
        // The lists are built anew for each case because the merge writes its outcome into the
        // target.
        CRef<CSeq_align_set> target = s_Aligns(c.target);
        CRef<CSeq_align_set> source = s_Aligns(c.source);
        const size_t         before = source->Get().size();
        s_MergeAlignLists(*target, *source);
        EXPECT_EQ(c.expected, s_Order(*target)) << c.what;
        // The source must keep its length: its alignments are added to the target, not moved out
        // of the source.
        EXPECT_EQ(before, source->Get().size()) << c.what;
    }
}

TEST(VolumeMerge, SharesTheAlignmentsOfTheSets)
{
    CRef<CSeq_align_set> target = s_Aligns({{"t", 1e-5, 40, 0}});
    CRef<CSeq_align_set> source = s_Aligns({{"s", 1e-7, 40, 0}});
    s_MergeAlignLists(*target, *source);
    // Compares pointers, not contents: the merged list holds the very alignment object of the
    // source, so a change made through one list shows in the other.
    EXPECT_EQ(source->Get().front().GetPointer(), target->Get().front().GetPointer());
}

TEST(VolumeMerge, SingleSetKeepsOnlyErrorsAndNoSubjectMasks)
{
    TQueryMessages msgs;
    msgs.push_back(s_Message(eSeverityInfo, "info"));
    msgs.push_back(s_Message(eSeverityWarning, "warning"));
    msgs.push_back(s_Message(eSeverityError, "error"));
    msgs.push_back(s_Message(eSeverityFatal, "fatal"));
    // The weaker hit comes first on purpose, 1e-3 before 1e-9, to show whether a lone set gets
    // sorted.
    CRef<CSearchResults> r =
        s_Result("q1", {{"b", 1e-3, 20, 0}, {"a", 1e-9, 50, 0}}, msgs);
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->SetId(*s_Local("q1"));
    itv->SetFrom(2);
    itv->SetTo(8);
    TMaskedQueryRegions masks;
    masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(itv.GetPointer(), 0)));
    r->SetMaskedQueryRegions(masks);
    r->SetSubjectMasks({masks});

    // The second argument is the number of sets expected and has to equal the length of the list;
    // a mismatch throws, as EmptyFirstSetAndBadInput checks.
    CRef<CSearchResultSet> merged = s_MergeVolumeResults({s_ResultSet({r})}, 1);
    ASSERT_EQ(1u, merged->GetNumQueries());
    ASSERT_EQ(1u, merged->size());
    const CSearchResults& m = (*merged)[0];
    EXPECT_EQ(ePerQuery, merged->GetResultType());
    // The order is still b, a: with nothing to merge against, the list is passed on as it came.
    EXPECT_EQ("b:0 a:0 ", s_Order(*m.GetSeqAlign()));
    // Of the four severities, info and warning are dropped, while error and fatal stay in their
    // original order.
    ASSERT_EQ(2u, m.GetErrors().size());
    EXPECT_EQ("error", m.GetErrors()[0]->GetMessage());
    EXPECT_EQ("fatal", m.GetErrors()[1]->GetMessage());
    EXPECT_FALSE(m.HasWarnings());
    TMaskedQueryRegions got;
    m.GetMaskedQueryRegions(got);
    EXPECT_EQ(1u, got.size());
    std::vector<TMaskedQueryRegions> subj;
    m.GetSubjectMasks(subj);
    // Query masks survive the merge but subject masks do not, even with a single set.
    EXPECT_TRUE(subj.empty());
    EXPECT_EQ("rid-q1", m.GetRID());
    EXPECT_EQ(r->GetSeqId().GetPointer(), m.GetSeqId().GetPointer());
}

TEST(VolumeMerge, QueriesArePairedAcrossSets)
{
    // Volume 2 lacks q2 and holds q9, which the first set has not.
    CRef<CSearchResultSet> v1 = s_ResultSet(
        {s_Result("q1", {{"1", 1e-5, 40, 0}}), s_Result("q2", {{"2", 1e-4, 30, 0}})});
    CRef<CSearchResultSet> v2 = s_ResultSet(
        {s_Result("q9", {{"9", 1e-9, 90, 0}}), s_Result("q1", {{"5", 1e-8, 50, 0}})});
    // The first set fixes which queries come out and in what order. So q9 vanishes despite its
    // strong hit, and q2 keeps its own hits although volume 2 has no partner for it.
    CRef<CSearchResultSet> merged = s_MergeVolumeResults({v1, v2}, 2);
    ASSERT_EQ(2u, merged->size());
    EXPECT_EQ("q1", (*merged)[0].GetSeqId()->GetLocal().GetStr());
    EXPECT_EQ("5:0 1:0 ", s_Order(*(*merged)[0].GetSeqAlign()));
    EXPECT_EQ("q2", (*merged)[1].GetSeqId()->GetLocal().GetStr());
    EXPECT_EQ("2:0 ", s_Order(*(*merged)[1].GetSeqAlign()));
}

TEST(VolumeMerge, QueriesWithOneIdKeepTheirOwnHits)
{
    // The same sequence given twice: each copy meets its own copy in the
    // other volume, also when that volume lists them after another query.
    CRef<CSearchResultSet> v1 = s_ResultSet({s_Result("dup", {{"1", 1e-5, 40, 0}}),
                                             s_Result("dup", {{"2", 1e-5, 40, 0}})});
    // The leading "other" shifts the copies by one place. Pairing by position would give the first
    // dup the hit 3, and pairing by the first equal id would give both copies the hit 5.
    CRef<CSearchResultSet> v2 = s_ResultSet({s_Result("other", {{"3", 1e-9, 90, 0}}),
                                             s_Result("dup", {{"5", 1e-8, 40, 0}}),
                                             s_Result("dup", {{"6", 1e-8, 40, 0}})});
    CRef<CSearchResultSet> merged = s_MergeVolumeResults({v1, v2}, 2);
    ASSERT_EQ(2u, merged->size());
    EXPECT_EQ("5:0 1:0 ", s_Order(*(*merged)[0].GetSeqAlign()));
    EXPECT_EQ("6:0 2:0 ", s_Order(*(*merged)[1].GetSeqAlign()));
}

TEST(VolumeMerge, QueryWithoutHitsKeepsTheErrorsOfEverySet)
{
    TQueryMessages e1, e2;
    e1.push_back(s_Message(eSeverityError, "first"));
    e2.push_back(s_Message(eSeverityWarning, "dropped"));
    e2.push_back(s_Message(eSeverityError, "second"));
    CRef<CSearchResultSet> merged = s_MergeVolumeResults(
        {s_ResultSet({s_Result("q", {}, e1)}), s_ResultSet({s_Result("q", {}, e2)})}, 2);
    ASSERT_EQ(1u, merged->size());
    const CSearchResults& m = (*merged)[0];
    EXPECT_FALSE(m.HasAlignments());
    // Without hits the alignment set is present but empty, not null, so callers may read it
    // without a null test.
    ASSERT_TRUE(m.GetSeqAlign().NotEmpty());
    EXPECT_TRUE(m.GetSeqAlign()->Get().empty());
    ASSERT_EQ(2u, m.GetErrors().size());
    EXPECT_EQ("first", m.GetErrors()[0]->GetMessage());
    EXPECT_EQ("second", m.GetErrors()[1]->GetMessage());
}

TEST(VolumeMerge, EmptyFirstSetAndBadInput)
{
    CRef<CSearchResultSet> full = s_ResultSet({s_Result("q", {{"1", 1e-5, 40, 0}})});
    // With no queries in the first set the result is empty, although the second set holds one with
    // a hit.
    CRef<CSearchResultSet> merged =
        s_MergeVolumeResults({s_ResultSet({}), full}, 2);
    EXPECT_EQ(0u, merged->GetNumQueries());
    EXPECT_TRUE(merged->empty());

    CRef<CSearchResultSet> pairs(new CSearchResultSet(ePerQuerySubject));
    // A set of any type but ePerQuery must be refused, also when it holds no results and comes
    // after a valid one.
    try {
        s_MergeVolumeResults({full, pairs}, 2);
        ADD_FAILURE() << "a per-pair set was merged";
    } catch (const CTovinException& e) {
        EXPECT_EQ(CTovinException::eNotSupported, e.GetErrCode());
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Invalid method accessed"));
    }
    EXPECT_THROW(s_MergeVolumeResults({full}, 2), CTovinException);
    // The count matches here, so it is the null reference itself that must raise an exception.
    EXPECT_THROW(s_MergeVolumeResults({CRef<CSearchResultSet>()}, 1), CException);
}

TEST(VolumeMerge, GroupingOfVolumesDoesNotChangeTheOrder)
{
    // Three volumes with ties across them; merged in volume order, or as two
    // workers holding volumes {0, 2} and {1}, the order is the same.
    const std::vector<std::vector<SHit>> vols = {
        {{"1", 1e-5, 40, 0}, {"2", 1e-3, 30, 0}},
        {{"4", 1e-5, 40, 0}, {"5", 1e-3, 30, 0}, {"5", 1e-2, 20, 1}},
        {{"7", 1e-5, 40, 0}, {"8", 1e-4, 35, 0}},
    };
    std::vector<CRef<CSearchResultSet>> sets;
    for (const std::vector<SHit>& v : vols)
        sets.push_back(s_ResultSet({s_Result("q", v)}));
    CRef<CSearchResultSet> in_order = s_MergeVolumeResults(sets, 3);
    // Uses the same sets a second time, which works just because merging leaves its inputs
    // unchanged. Volumes 0 and 2 give 7, 1, 8, 2; merging in volume 1 then puts 4 between 7 and 1,
    // and the run of 5 before 2, since 5 and 2 tie at 1e-3 and 30 bits and the higher ordinal
    // wins.
    CRef<CSearchResultSet> worker0 = s_MergeVolumeResults({sets[0], sets[2]}, 2);
    CRef<CSearchResultSet> grouped = s_MergeVolumeResults({worker0, sets[1]}, 2);
    const std::string expected = "7:0 4:0 1:0 8:0 5:0 5:1 2:0 ";
    EXPECT_EQ(expected, s_Order(*(*in_order)[0].GetSeqAlign()));
    EXPECT_EQ(expected, s_Order(*(*grouped)[0].GetSeqAlign()));
}

namespace {

// An alignment of `len` query residues from `from`, with a raw score.
CRef<CSeq_align> s_Scored(const std::string& subject, int from, int len, int score)
{
    // The query start goes in as the tag, so s_Order prints "subject:query start". E-value and bit
    // score are the same for every hit, leaving the raw score to tell them apart.
    CRef<CSeq_align> align = s_Align({subject, 1.0, 20.0, from});
    align->SetSegs().SetDenseg().SetLens() = {static_cast<TSeqPos>(len)};
    align->SetNamedScore("score", score);
    return align;
}

}  // namespace

TEST(VolumeMerge, MaskLevelOverTheMergedHits)
{
    struct SScored {
        const char* subject;
        int         from, len, score;
    };
    // Merged order; "subject:query start" of the kept ones, in that order.
    const std::vector<SScored> hits = {
        {"1", 0, 100, 500},   // the strongest
        {"2", 50, 100, 300},  // half inside the first
        {"3", 100, 50, 200},  // touches the first, half inside the second
        {"4", 300, 40, 100},  // alone
        {"5", 90, 100, 500},  // as strong as the first, a tenth inside it
    };
    // The level is a percentage: a hit goes when a kept hit at least as strong covers that share
    // of it. Strength counts before list position, so 5, listed last, masks 2 and 3. At 10, hit 5
    // has 10 of its 100 residues in 1 and goes; 2 goes too, half inside 1, and since dropped hits
    // mask nothing, 3 comes back.
    const struct {
        int         level;
        const char* kept;
    } cases[] = {
        {101, "1:0 2:50 3:100 4:300 5:90 "},
        {100, "1:0 2:50 4:300 5:90 "},    // 3 lies wholly in 5
        {51, "1:0 4:300 5:90 "},          // 2 is 60% inside 5
        {10, "1:0 3:100 4:300 "},         // 5 is masked by the equally strong 1, taken first
        {0, "1:0 4:300 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        CRef<CSeq_align_set> aligns(new CSeq_align_set);
        for (const SScored& h : hits)
            aligns->Set().push_back(s_Scored(h.subject, h.from, h.len, h.score));
        TQueryMessages msgs;
        msgs.push_back(s_Message(eSeverityError, "kept"));
        CRef<CSearchResultSet> in = s_ResultSet({CRef<CSearchResults>(new CSearchResults(
            CConstRef<CSeq_id>(s_Local("q")), aligns, msgs, CRef<CTovinAncillaryData>(), nullptr,
            "rid-q", nullptr))});
        // The result goes into a new set, with the messages and the RID carried along; the checks
        // below read both sets.
        CRef<CSearchResultSet> out = s_ApplyMaskLevel(*in, c.level);
        ASSERT_EQ(out->size(), 1u);
        const CSearchResults& r = *out->begin()[0];
        // Kept hits stay in merged order, not score order: at level 100, hit 5 with score 500
        // still comes after 4 with score 100.
        EXPECT_EQ(s_Order(*r.GetSeqAlign()), c.kept);
        EXPECT_EQ(r.GetErrors().size(), 1u);
        EXPECT_EQ(r.GetRID(), "rid-q");
        // The input set is left as it was.
        EXPECT_EQ(in->begin()[0]->GetSeqAlign()->Get().size(), hits.size());
    }
}
