// Result sets: lookups, trimming, message strings, mask distribution, and
// building a set with its per-query statistics.

#include "tovin_aux_priv.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// Ids are made as local strings because `s_Subjects` and the id checks below read them back with
// GetLocal().GetStr(), and another kind of id would not answer that.
CRef<CSeq_id> s_Id(const std::string& text)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr(text);
    return id;
}

// Builds a pairwise alignment with one ungapped segment of 10 positions, starting at 0 in both
// rows. The tests look at ids and not at coordinates, so two alignments to one subject are
// identical apart from being separate objects.
CRef<CSeq_align> s_Align(const std::string& query, const std::string& subject)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    CDense_seg& ds = align->SetSegs().SetDenseg();
    ds.SetDim(2);
    ds.SetNumseg(1);
    // The order of the two pushes fixes the rows: row 0 is the query and row 1 the subject.
    // `s_Subjects` asks for row 1, and the set built from alignments alone gets "Q1" from row 0.
    ds.SetIds().push_back(s_Id(query));
    ds.SetIds().push_back(s_Id(subject));
    ds.SetStarts() = {0, 0};
    ds.SetLens() = {10};
    return align;
}

// Wraps one pairwise alignment in a discontinuous one. The wrapper has no rows of its own to ask
// for an id, which is why `s_Subjects` reports it as "disc" and does not call GetSeq_id on it.
CRef<CSeq_align> s_Disc(void)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_disc);
    align->SetSegs().SetDisc().Set().push_back(s_Align("q", "d"));
    return align;
}

CRef<CSeq_align_set> s_Set(const std::vector<CRef<CSeq_align>>& aligns)
{
    CRef<CSeq_align_set> set(new CSeq_align_set);
    for (const CRef<CSeq_align>& a : aligns)
        set->Set().push_back(a);
    return set;
}

// The result carries no ancillary data and no masks of its own, so what a test sees comes from the
// alignments, the messages and whatever the set adds later.
CRef<CSearchResults> s_Result(const std::string& query, CRef<CSeq_align_set> aligns,
                              const TQueryMessages& msgs = TQueryMessages())
{
    return CRef<CSearchResults>(new CSearchResults(CConstRef<CSeq_id>(s_Id(query)), aligns,
                                                   msgs, CRef<CTovinAncillaryData>(), nullptr,
                                                   std::string(), nullptr));
}

std::vector<std::string> s_Subjects(const CSearchResults& r)
{
    std::vector<std::string> out;
    // A missing alignment set reads as no subjects, so a comparison fails on the names and does
    // not dereference an empty reference.
    if (r.GetSeqAlign().Empty())
        return out;
    for (const CRef<CSeq_align>& a : r.GetSeqAlign()->Get())
        out.push_back(a->GetSegs().IsDisc() ? "disc" : a->GetSeq_id(1).GetLocal().GetStr());
    return out;
}

// Both ends of the interval are inclusive, so s_Mask(10) covers the six positions 10 to 15. The
// tests recognise a mask by its start; its id is "q" whatever query it is handed to.
TMaskedQueryRegions s_Mask(int from)
{
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->SetId(*s_Id("q"));
    itv->SetFrom(from);
    itv->SetTo(from + 5);
    TMaskedQueryRegions masks;
    masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(itv.GetPointer(), 0)));
    return masks;
}

}  // namespace

// The limit counts subjects, not alignments, and a subject that is kept keeps its whole run.
// Subjects are counted as runs of neighbours: in s1, s2, s1 with limit 2 the last s1 opens a third
// run and is dropped. Discontinuous alignments do not count towards the limit, so three of them
// survive a limit of 1.
TEST(SearchResults, TrimKeepsTheFirstSubjects)
{
    typedef std::vector<std::string> TNames;
    struct SCase {
        TNames subjects;
        size_t limit;
        TNames kept;
    };
    // The runs are s1 s1, s2, s3 s3 and s4. Limit 2 cuts before the first s3 and leaves three
    // alignments; limit 3 cuts before s4 and leaves five. Limits of 6 and 60 exceed the four
    // subjects and change nothing.
    const TNames six = {"s1", "s1", "s2", "s3", "s3", "s4"};
    const SCase cases[] = {
        {six, 2, {"s1", "s1", "s2"}},
        {six, 3, {"s1", "s1", "s2", "s3", "s3"}},
        {six, 6, six},
        {six, 60, six},
        {{"s1", "s2", "s1"}, 2, {"s1", "s2"}},
        {{"disc", "disc", "disc"}, 1, {"disc", "disc", "disc"}},
        {{"s1", "s1", "s1"}, 3, {"s1", "s1", "s1"}},
    };
    for (const SCase& c : cases) {
        std::vector<CRef<CSeq_align>> aligns;
        for (const std::string& s : c.subjects)
            aligns.push_back(s == "disc" ? s_Disc() : s_Align("q", s));
        CRef<CSearchResults> r = s_Result("q", s_Set(aligns));
        r->TrimSeqAlign(c.limit);
        EXPECT_EQ(c.kept, s_Subjects(*r)) << c.limit;
    }
    // A limit of zero removes everything, after which the result answers HasAlignments() just as
    // one built over an empty set does.
    CRef<CSearchResults> r = s_Result("q", s_Set({s_Align("q", "s1")}));
    r->TrimSeqAlign(0);
    EXPECT_FALSE(r->HasAlignments());
    EXPECT_FALSE(s_Result("q", s_Set({}))->HasAlignments());
}

// Both strings start with the query id and a colon, then give severity and text, with a space
// after each message.
TEST(SearchResults, MessageStrings)
{
    auto msg = [](ETovinSeverity sev, const char* text) {
        return CRef<CSearchMessage>(new CSearchMessage(sev, 0, text));
    };
    TQueryMessages warning;
    warning.SetQueryId("q1");
    warning.push_back(msg(eSeverityWarning, "w"));
    CRef<CSearchResults> r = s_Result("q", s_Set({}), warning);
    // The prefix depends on the list holding some message, not on one of the wanted severity. A
    // lone warning therefore gives an error string of just the prefix, and a caller must use
    // HasErrors() to learn whether there are errors.
    EXPECT_EQ("q1: ", r->GetErrorStrings());
    EXPECT_EQ("q1: Warning: w ", r->GetWarningStrings());
    EXPECT_TRUE(r->HasWarnings());
    EXPECT_FALSE(r->HasErrors());

    TQueryMessages errors;
    errors.SetQueryId("q1");
    errors.push_back(msg(eSeverityWarning, "w"));
    errors.push_back(msg(eSeverityError, "e1"));
    errors.push_back(msg(eSeverityFatal, "e2"));
    r = s_Result("q", s_Set({}), errors);
    EXPECT_EQ("q1: Error: e1 Fatal Error: e2 ", r->GetErrorStrings());
    // The severity passed to GetErrors is a lower bound: asking for errors returns the error and
    // the fatal error, in list order, and leaves out the warning.
    EXPECT_EQ(2u, r->GetErrors(eSeverityError).size());
    EXPECT_EQ("e1", r->GetErrors(eSeverityError).front()->GetMessage());

    // A query id without messages is not enough for a prefix, so both strings are empty.
    TQueryMessages none;
    none.SetQueryId("q1");
    r = s_Result("q", s_Set({}), none);
    EXPECT_EQ("", r->GetErrorStrings());
    EXPECT_EQ("", r->GetWarningStrings());
}

TEST(SearchResults, LookupsAndTheirLimits)
{
    CSearchResultSet set(ePerQuery);
    // Looking up an unknown id gives an empty reference, even in a set without results, while an
    // index or a pair out of range throws.
    EXPECT_TRUE(set[*s_Id("a")].Empty());
    set.push_back(s_Result("a", s_Set({s_Align("a", "s1")})));
    set.push_back(s_Result("a", s_Set({})));
    set.push_back(s_Result("b", s_Set({})));
    EXPECT_EQ(3u, set.GetNumQueries());
    // Addresses are compared because the first two results share the id "a"; comparing ids could
    // not tell which of them was found.
    EXPECT_EQ(&set[0], set[*s_Id("a")].GetPointer()) << "the first of two with one id";
    EXPECT_EQ(&set[2], set[*s_Id("b")].GetPointer());
    EXPECT_TRUE(set[*s_Id("c")].Empty());
    // Lookup by query and subject is refused for a per-query set, even for the pair 0, 0 that
    // would name an existing result.
    EXPECT_THROW(set.GetResults(0, 0), CTovinException);
    EXPECT_THROW(set[3], CTovinException);

    // Dividing by 3 names the first three results q0 and the rest q1, as for two queries against
    // three subjects. An id then stands for several results, and lookup by id throws for this
    // type.
    CSearchResultSet pairs(ePerQuerySubject);
    for (int i = 0; i < 6; ++i)
        pairs.push_back(s_Result("q" + std::to_string(i / 3), s_Set({})));
    EXPECT_THROW(pairs[*s_Id("q0")], CTovinException);
    // push_back counts queries whatever the type; 6 results over 6 "queries".
    EXPECT_EQ(6u, pairs.GetNumQueries());
    // Six results over six counted queries leave one subject per query, so the pair 4, 0 is
    // element 4, and subject 1 is already out of range for query 0.
    EXPECT_EQ(&pairs[4], &pairs.GetResults(4, 0));
    EXPECT_THROW(pairs.GetResults(6, 0), CTovinException);
    EXPECT_THROW(pairs.GetResults(0, 1), CTovinException);

    // The id given to the set reaches the results already in it; the last one is read to show that
    // the whole list was covered.
    pairs.SetRID("R1");
    EXPECT_EQ("R1", pairs[5].GetRID());
}

TEST(SearchResults, QueryMasksAreDistributed)
{
    // Six sets stand for two queries against three subjects, with the results of one query next to
    // each other.
    CSearchResultSet::TSeqAlignVector aligns(6);
    for (auto& a : aligns)
        a = s_Set({});
    CSearchResultSet::TQueryIdVector ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(CConstRef<CSeq_id>(s_Id(i < 3 ? "q0" : "q1")));
    TSearchMessages msgs;
    msgs.resize(6);
    CSearchResultSet set(ids, aligns, msgs, CSearchResultSet::TAncillaryVector(), nullptr,
                         ePerQuerySubject, nullptr);
    // Unlike push_back, this constructor derives the number of queries from the ids, here two.
    // That leaves three subjects per query, so the pair 1, 1 is element 1 * 3 + 1 = 4.
    EXPECT_EQ(2u, set.GetNumQueries());
    EXPECT_EQ(&set[4], &set.GetResults(1, 1));

    // One mask list is given per query, not per result. Each is handed to the three results of its
    // query: elements 0 to 2 start at 10, elements 3 to 5 at 20.
    set.SetFilteredQueryRegions({s_Mask(10), s_Mask(20)});
    for (size_t i = 0; i < 6; ++i) {
        TMaskedQueryRegions got;
        set[i].GetMaskedQueryRegions(got);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(i < 3 ? 10u : 20u, got.front()->GetInterval().GetFrom()) << i;
    }
    // An empty list clears what the set itself reports but does not reach the results, which keep
    // the masks they were given before.
    set.SetFilteredQueryRegions({});
    TMaskedQueryRegions kept;
    set[5].GetMaskedQueryRegions(kept);
    EXPECT_EQ(1u, kept.size());
    EXPECT_TRUE(set.GetFilteredQueryRegions().empty());

    // With the same six results taken as per-query, two mask lists no longer fit and are refused.
    CSearchResultSet per_query(ids, aligns, msgs, CSearchResultSet::TAncillaryVector(), nullptr,
                               ePerQuery, nullptr);
    EXPECT_THROW(per_query.SetFilteredQueryRegions({s_Mask(1), s_Mask(2)}), CTovinException);
}

// Without ids from the caller, the query id is read from the alignments of each set. An empty set
// has nothing to read, so its result gets an empty id and still counts as a result.
TEST(SearchResults, SetFromAlignmentsAlone)
{
    TSearchMessages msgs;
    msgs.resize(2);
    CSearchResultSet set({s_Set({s_Align("Q1", "s")}), s_Set({})}, msgs, ePerQuery);
    ASSERT_EQ(2u, set.GetNumResults());
    EXPECT_EQ("Q1", set[0].GetSeqId()->GetLocal().GetStr());
    EXPECT_TRUE(set[1].GetSeqId().Empty());
    EXPECT_TRUE(set[0].GetAncillaryData().Empty());
    // Too few message lists for the sets.
    EXPECT_THROW(CSearchResultSet({s_Set({}), s_Set({})}, TSearchMessages(), ePerQuery),
                 CTovinException);
}

namespace {

// Score block and query info for two nucleotide queries with two contexts each, so query q owns
// contexts 2q and 2q + 1. Every context gets its own numbers, which lets a test tell from a value
// which context it was taken from. The struct frees both blocks, so it is to outlive the calls
// that read them.
struct SStatistics {
    TovinScoreBlk*  sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 4);
    TovinQueryInfo* qinfo = TovinQueryInfoNew(eProgTovinn, 2);

    SStatistics()
    {
        // The gapped pointer is made to point at the standard gapped array, so the blocks filled
        // in below are also the ones found through karlin_gapped.
        sbp->karlin_gapped = sbp->karlin_gap_std;
        for (int k = 0; k < 4; ++k) {
            for (Tovin_KarlinBlk** array : {sbp->karlin_std, sbp->karlin_gap_std})
                array[k] = Tovin_KarlinBlkNew();
            sbp->karlin_std[k]->lambda = 0.3 + k;
            sbp->karlin_gap_std[k]->lambda = 0.2 + k;
            // Context 3, for example, gets a search space of 4000, a length adjustment of -4, and
            // lambdas of 3.3 ungapped and 3.2 gapped.
            qinfo->context_array[k].eff_searchsp = 1000 * (k + 1);
            qinfo->context_array[k].length_adjustment = -(k + 1);
            qinfo->context_array[k].is_valid = true;
        }
    }
    ~SStatistics()
    {
        TovinScoreBlkFree(sbp);
        TovinQueryInfoFree(qinfo);
    }
};

}  // namespace

TEST(SearchResults, StatisticsOfTheFirstValidContext)
{
    SStatistics st;
    // Query 1 owns contexts 2 and 3. With 2 marked invalid, its figures have to come from 3.
    st.qinfo->context_array[2].is_valid = false;
    // A lambda of -1 marks a block without usable statistics. It is reported as a null pointer,
    // while the gapped block of the same context stays available.
    st.sbp->karlin_std[3]->lambda = -1;
    CTovinAncillaryData one(eProgTovinn, 1, st.sbp, st.qinfo);
    EXPECT_EQ(4000, one.GetSearchSpace());
    EXPECT_EQ(-4, one.GetLengthAdjustment());
    EXPECT_EQ(nullptr, one.GetUngappedKarlinBlk()) << "lambda -1";
    ASSERT_NE(nullptr, one.GetGappedKarlinBlk());
    EXPECT_DOUBLE_EQ(3.2, one.GetGappedKarlinBlk()->lambda);
    EXPECT_EQ(nullptr, one.GetPsiGappedKarlinBlk());
    EXPECT_NE(nullptr, one.GetGumbelBlk());

    // A copy owns its own blocks, so the pointers differ while the values agree. Sharing them
    // would free them twice.
    CTovinAncillaryData copy(one);
    EXPECT_NE(one.GetGappedKarlinBlk(), copy.GetGappedKarlinBlk());
    EXPECT_DOUBLE_EQ(3.2, copy.GetGappedKarlinBlk()->lambda);
    const CTovinAncillaryData& itself = copy;
    // Self-assignment has to leave the blocks readable, which fails if the old ones are freed
    // before they are copied.
    copy = itself;
    EXPECT_DOUBLE_EQ(3.2, copy.GetGappedKarlinBlk()->lambda);

    // With contexts 0 and 1 invalid, query 0 has no context to read from. The object is still
    // built, with a search space of 0 and null blocks, so callers must check the pointers.
    st.qinfo->context_array[0].is_valid = false;
    st.qinfo->context_array[1].is_valid = false;
    CTovinAncillaryData empty(eProgTovinn, 0, st.sbp, st.qinfo);
    EXPECT_EQ(0, empty.GetSearchSpace());
    EXPECT_EQ(nullptr, empty.GetGappedKarlinBlk());

    // The pairs are lambda, K and H, each with the ungapped value first and the gapped one second,
    // followed by the search space. The last flag decides whether they fill the ordinary blocks or
    // the PSI ones; the other kind stays null.
    CTovinAncillaryData given({0.3, 0.27}, {0.1, 0.04}, {0.4, 0.14}, 500, false);
    EXPECT_DOUBLE_EQ(0.27, given.GetGappedKarlinBlk()->lambda);
    EXPECT_DOUBLE_EQ(0.1, given.GetUngappedKarlinBlk()->k);
    EXPECT_EQ(nullptr, given.GetPsiUngappedKarlinBlk());
    CTovinAncillaryData psi({0.3, 0.27}, {0.1, 0.04}, {0.4, 0.14}, 500, true);
    EXPECT_DOUBLE_EQ(0.14, psi.GetPsiGappedKarlinBlk()->h);
    EXPECT_EQ(nullptr, psi.GetGappedKarlinBlk());
    EXPECT_EQ(0, psi.GetLengthAdjustment());
}

namespace {

/// A protein query's ungapped statistics under BLOSUM62, its K deferred as
/// a profile search leaves it or made at once.
struct SQueryStatistics {
    TovinScoreBlk*  sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    TovinQueryInfo* qinfo = TovinQueryInfoNew(eProgRpsTovin, 1);

    explicit SQueryStatistics(bool deferred)
    {
        const char* q = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQ";
        // The residues lie between two zero bytes. The calculation is given the address after the
        // first, so the query starts at offset 0 and the sentinel sits just before it.
        std::vector<uint8_t> buf(1, 0);
        for (const char* c = q; *c; ++c)
            buf.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(*c)]);
        buf.push_back(0);
        qinfo->context_array[0].context_length = static_cast<int>(strlen(q));
        sbp->name = strdup("BLOSUM62");
        EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
        // The flag has to be set before the calculation, which reads it to decide whether K is
        // worked out now or left as NaN.
        sbp->ungapped_k_deferred = deferred;
        Tovin_Message* msgs = nullptr;
        EXPECT_EQ(Tovin_ScoreBlkKbpUngappedCalc(eProgRpsTovin, sbp, buf.data() + 1, qinfo, &msgs),
                  0);
        Tovin_MessageFree(msgs);
    }
    ~SQueryStatistics()
    {
        TovinScoreBlkFree(sbp);
        TovinQueryInfoFree(qinfo);
    }
};

}  // namespace

// The report reads the K a profile search deferred: made when first read,
// from any thread, and by copies made before it was read, the same as made
// at once.
TEST(SearchResults, DeferredKIsMadeWhenRead)
{
    SQueryStatistics now(false), later(true);
    // NaN is the mark of a K not yet made. Without this check the test could pass with nothing
    // deferred at all.
    ASSERT_TRUE(std::isnan(later.sbp->karlin_std[0]->k));
    const double k = now.sbp->karlin_std[0]->k;
    ASSERT_GT(k, 0.0);
    CTovinAncillaryData made(eProgRpsTovin, 0, now.sbp, now.qinfo);
    CTovinAncillaryData deferred(eProgRpsTovin, 0, later.sbp, later.qinfo);
    // The copy is taken while K is still unmade, so it has to be able to work K out by itself
    // later.
    CTovinAncillaryData copy(deferred);
    // The vector has its full size before the threads start and each thread writes its own
    // element, so the writes need no lock.
    std::vector<double> seen(4, 0.0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            // Even threads read the ordinary block and odd ones the PSI block, so both readers may
            // ask for the missing K at the same moment.
            seen[t] = (t % 2 ? deferred.GetPsiUngappedKarlinBlk() : deferred.GetUngappedKarlinBlk())
                          ->k;
        });
    // Joining first makes the threads' writes visible here and ends their use of the captured
    // locals.
    for (std::thread& t : readers)
        t.join();
    for (double v : seen)
        EXPECT_EQ(v, k);
    // Values are compared exactly, not within a tolerance, since a deferred K must equal one made
    // at once. The copy has its K read here for the first time.
    for (const CTovinAncillaryData* d : {&made, &deferred, &copy}) {
        EXPECT_EQ(d->GetUngappedKarlinBlk()->k, k);
        EXPECT_EQ(d->GetUngappedKarlinBlk()->log_k, now.sbp->karlin_std[0]->log_k);
        EXPECT_EQ(d->GetUngappedKarlinBlk()->lambda, now.sbp->karlin_std[0]->lambda);
        EXPECT_EQ(d->GetPsiUngappedKarlinBlk()->k, k);
        EXPECT_EQ(d->GetPsiUngappedKarlinBlk()->log_k, now.sbp->karlin_std[0]->log_k);
    }
}

TEST(SearchResults, BuildingASet)
{
    SStatistics st;
    std::vector<CRef<CSeq_align_set>> aligns;
    for (int i = 0; i < 6; ++i)
        aligns.push_back(s_Set({}));
    // Two ids for six alignment sets mean three subjects per query, so elements 0 to 2 belong to
    // q0 and 3 to 5 to q1.
    const std::vector<CConstRef<CSeq_id>> ids = {CConstRef<CSeq_id>(s_Id("q0")),
                                                 CConstRef<CSeq_id>(s_Id("q1"))};
    TSearchMessages msgs;
    msgs.resize(1);
    std::vector<std::vector<TMaskedQueryRegions>> subj_masks(6, {s_Mask(3)});
    CRef<CSearchResultSet> set = TovinBuildSearchResultSet(
        ids, st.sbp, st.qinfo, eProgTovinn, aligns, msgs, subj_masks, nullptr, ePerQuerySubject);
    EXPECT_EQ(6u, msgs.size()) << "the caller's messages grow";
    EXPECT_EQ(2u, set->GetNumQueries());
    EXPECT_EQ("q1", (*set)[3].GetSeqId()->GetLocal().GetStr());
    // References are compared, not values: the results of one query share a single statistics
    // object, and the next query has another.
    EXPECT_EQ((*set)[0].GetAncillaryData(), (*set)[2].GetAncillaryData());
    EXPECT_NE((*set)[2].GetAncillaryData(), (*set)[3].GetAncillaryData());
    // The first valid context of query 1 is context 2, whose search space is 1000 * 3.
    EXPECT_EQ(3000, (*set)[3].GetAncillaryData()->GetSearchSpace());
    std::vector<TMaskedQueryRegions> got;
    (*set)[5].GetSubjectMasks(got);
    EXPECT_EQ(1u, got.size());

    // One id for every pair: one query; one mask list short: none given.
    const std::vector<CConstRef<CSeq_id>> same = {CConstRef<CSeq_id>(s_Id("q")),
                                                  CConstRef<CSeq_id>(s_Id("q"))};
    // Four pairs against three mask lists: the counts disagree, so no result gets any subject
    // masks. The messages still have the six lists the first call left.
    aligns.resize(4);
    subj_masks.resize(3);
    set = TovinBuildSearchResultSet(same, st.sbp, st.qinfo, eProgTovinn, aligns, msgs,
                                    subj_masks, nullptr, ePerQuerySubject);
    EXPECT_EQ(1u, set->GetNumQueries());
    (*set)[0].GetSubjectMasks(got);
    // The vector still held one entry from the earlier read, so this also shows that the getter
    // replaces what it is given.
    EXPECT_TRUE(got.empty());
}
