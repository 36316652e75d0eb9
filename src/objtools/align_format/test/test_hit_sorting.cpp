// Orders of hits and of the HSPs inside a hit, and the re-ordering of a
// result set for the sortable report.

#include "format_fixtures.hpp"
#include <gtest/gtest.h>

#include <sstream>

namespace {

// Builds alignments from short rows of numbers, sorts them with CAlignFormatUtil and compares the
// outcome as text. Hsp turns an SHsp row into ASN.1 and parses it, Hit collects rows into one set,
// and Order prints subject and whole bit score in list order. Subject and score together identify
// a row within a case, so an expected text can be read against its input. The tests go from
// comparators on single HSPs, through comparators on hits and the choice of a method by number, to
// the sorting driven by a request.
typedef CAlignFormatUtil U;

// One HSP: subject, bit score, e-value, identities (-1 for none), query
// start and length, subject start, query on the minus strand.
struct SHsp {
    const char* subject;
    double bits;
    double evalue;
    int num_ident;
    int qstart = 0;
    int len = 10;
    int sstart = 0;
    bool minus = false;
};

// "mantissa, 10, exponent" with a three-digit mantissa
std::string Real(double value)
{
    int exponent = 0;
    // Zero is kept out of the loop, which would never end on it. A value of 1 is multiplied twice
    // and becomes 100 with exponent -2.
    while (value != 0  &&  value < 100) {
        value *= 10;
        --exponent;
    }
    return std::to_string(int(value + 0.5)) + ", 10, " + std::to_string(exponent);
}

CRef<CSeq_align> Hsp(const SHsp& h)
{
    std::ostringstream text;
    text << "Seq-align ::= { type partial, dim 2, score { "
         << "{ id str \"bit_score\", value real { " << int(h.bits * 100) << ", 10, -2 } }, "
         << "{ id str \"e_value\", value real { " << Real(h.evalue) << " } }";
    if (h.num_ident >= 0) {
        text << ", { id str \"num_ident\", value int " << h.num_ident << " }";
    }
    text << " }, segs denseg { dim 2, numseg 1, ids { local str \"q\", local str \""
         << h.subject << "\" }, starts { " << h.qstart << ", " << h.sstart << " }, lens { "
         << h.len << " }";
    // The query start is written unchanged for either strand, so it is the smaller end of the
    // range on minus too.
    if (h.minus) {
        text << ", strands { minus, plus }";
    }
    text << " } }";
    return ReadAsn<CSeq_align>(text.str());
}

CRef<CSeq_align_set> Hit(std::initializer_list<SHsp> hsps)
{
    CRef<CSeq_align_set> hit(new CSeq_align_set);
    hit->Set();
    for (const SHsp& h : hsps) {
        hit->Set().push_back(Hsp(h));
    }
    return hit;
}

// Subjects with the bit score of each HSP: "A:50 A:20 B:30".
std::string Order(const CSeq_align_set& set)
{
    std::string out;
    for (const auto& aln : set.Get()) {
        int score = 0, sum_n = 0, ident = 0;
        double bits = 0, evalue = 0;
        std::list<TGi> gis;
        U::GetAlnScores(*aln, score, bits, evalue, sum_n, ident, gis);
        out += out.empty() ? "" : " ";
        out += aln->GetSeq_id(1).GetSeqIdString() + ":" + std::to_string(int(bits));
    }
    return out;
}

std::string Order(const U::THitList& hits)
{
    std::string out;
    for (const auto& hit : hits) {
        out += out.empty() ? "" : " | ";
        out += Order(*hit);
    }
    return out;
}

// std::list::sort is stable, so HSPs that compare equal stay in input order, and the expected
// texts rely on that.
std::string Sorted(std::list<CRef<CSeq_align>> hsps,
                   bool (*less)(const CRef<CSeq_align>&, const CRef<CSeq_align>&))
{
    hsps.sort(less);
    CSeq_align_set set;
    set.Set() = hsps;
    return Order(set);
}

// Subject G is genomic, every other a transcript.
class CGenomic : public ILinkoutDB
{
public:
    int GetLinkoutBits(int, const std::string&) override { return 0; }
    // The two values differ in bit 0x80, which is what sets G apart. The lookup by number gives 0,
    // so the distinction reaches the sorter through this method alone.
    int GetLinkoutBitsById(const CSeq_id& id, const std::string&) override
    { return id.GetSeqIdString() == "G" ? 0xc0 : 0x40; }
};

} // namespace

TEST(HitSorting, HspOrders)
{
    struct SCase {
        const char* name;
        bool (*less)(const CRef<CSeq_align>&, const CRef<CSeq_align>&);
        std::vector<SHsp> hsps;
        const char* order;
    };
    // In the first case C has the smaller e-value but stays behind A, which has the same score, so
    // e-value does not count there. In the last, D leads without identities because its e-value is
    // the smallest of the four.
    const SCase cases[] = {
        {"score", U::SortHspByScoreDescending,
         {{"A", 20, 1e-3, 5}, {"B", 50, 1e-3, 5}, {"C", 20, 1e-5, 5}}, "B:50 A:20 C:20"},
        // a minus-strand HSP starts at its smaller end; equal starts by e-value
        {"master start", U::SortHspByMasterStartAscending,
         {{"A", 10, 1e-2, 5, 30}, {"B", 11, 1e-2, 5, 5, 10, 0, true}, {"C", 12, 1e-4, 5, 30}},
         "B:11 C:12 A:10"},
        {"subject start", U::SortHspBySubjectStartAscending,
         {{"A", 10, 1e-2, 5, 0, 10, 40}, {"B", 11, 1e-2, 5, 0, 10, 7}, {"C", 12, 1e-3, 5, 0, 10, 40}},
         "B:11 C:12 A:10"},
        // 50/100 and 40/80 are equal fractions: the smaller e-value first;
        // without identities only the e-value counts
        {"identity", U::SortHspByPercentIdentityDescending,
         {{"A", 10, 1e-2, 50, 0, 100}, {"B", 11, 1e-4, 40, 0, 80}, {"C", 12, 1e-3, 9, 0, 10},
          {"D", 13, 1e-6, -1}},
         "D:13 C:12 B:11 A:10"},
    };
    for (const SCase& c : cases) {
        std::list<CRef<CSeq_align>> hsps;
        for (const SHsp& h : c.hsps) {
            hsps.push_back(Hsp(h));
        }
        EXPECT_EQ(Sorted(hsps, c.less), c.order) << c.name;
    }
}

TEST(HitSorting, HitOrders)
{
    U::THitList hits;
    hits.push_back(Hit({{"A", 20, 1e-3, 5, 40}, {"A", 60, 1e-9, 5, 10}}));
    hits.push_back(Hit({{"B", 50, 1e-8, 5, 10}, {"B", 30, 1e-4, 5, 0}}));
    hits.push_back(Hit({{"C", 70, 1e-10, 5, 10}}));

    // Copying the list copies references, so the copies share their hits. A sort that reorders the
    // HSPs inside a hit changes them for the other lists as well; this check has to come before
    // those, as it expects A:20 ahead of A:60.
    U::THitList by_total = hits;
    by_total.sort(U::SortHitByTotalScoreDescending);   // 80, 80, 70: ties keep order
    EXPECT_EQ(Order(by_total), "A:20 A:60 | B:50 B:30 | C:70");

    U::THitList by_score = hits;
    by_score.sort(U::SortHitByScoreDescending);         // sorts each hit's HSPs too
    EXPECT_EQ(Order(by_score), "C:70 | A:60 A:20 | B:50 B:30");

    U::THitList by_start = hits;
    // The hits of A and C both start at 10; C comes first with the smaller e-value, 1e-10 against
    // 1e-9.
    by_start.sort(U::SortHitByMasterStartAscending);
    EXPECT_EQ(Order(by_start), "B:30 B:50 | C:70 | A:60 A:20");

    // B covers 0-19, A 10-19 and 40-49, C 10-19: coverage, then e-value
    U::THitList by_coverage = hits;
    by_coverage.sort(U::SortHitByMasterCoverageDescending);
    EXPECT_EQ(Order(by_coverage), "A:60 A:20 | B:30 B:50 | C:70");

    U::THitList empty_hit;
    empty_hit.push_back(Hit({}));
    // A list of one is sorted without a comparison, so a second hit is needed to reach the empty
    // one.
    empty_hit.push_back(Hit({{"A", 1, 1, 1}}));
    EXPECT_THROW(empty_hit.sort(U::SortHitByScoreDescending), CCoreException);
}

TEST(HitSorting, SortHitByMethod)
{
    CSeqScope scope;
    CGenomic linkout;
    auto hits = [] {
        U::THitList list;
        list.push_back(Hit({{"G", 20, 1e-3, 9, 0, 10}}));
        list.push_back(Hit({{"P", 10, 1e-3, 5, 0, 10}}));
        list.push_back(Hit({{"Q", 30, 1e-3, 10, 0, 10}}));
        return list;
    };
    struct SCase { int method; ILinkoutDB* db; const char* order; };
    // Methods 0 and 7 leave the order alone, and so does 1 without a linkout database; with one it
    // moves G to the end. Scores of 30, 20, 10 and identities of 10, 9, 5 out of 10 both rank Q,
    // G, P, so methods 2 and 3 expect the same text.
    const SCase cases[] = {
        {0, &linkout, "G:20 | P:10 | Q:30"},
        {1, &linkout, "P:10 | Q:30 | G:20"},
        {1, nullptr, "G:20 | P:10 | Q:30"},
        {2, &linkout, "Q:30 | G:20 | P:10"},
        {3, &linkout, "Q:30 | G:20 | P:10"},
        {7, &linkout, "G:20 | P:10 | Q:30"},
    };
    for (const SCase& c : cases) {
        U::THitList list = hits();
        U::SortHit(list, false, *scope, c.method, c.db, "build");
        EXPECT_EQ(Order(list), c.order) << c.method;
    }
}

TEST(HitSorting, SortableFormat)
{
    CSeqScope scope;
    scope.Add("G", "MKLV").Add("P", "MKLV").Add("Q", "MKLV");
    CGenomic linkout;
    auto results = [] {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        for (const SHsp& h : std::vector<SHsp>{{"G", 20, 1e-3, 5, 30}, {"G", 40, 1e-5, 5, 0},
                                               {"P", 10, 1e-2, 5}, {"Q", 60, 1e-9, 5, 10}}) {
            set->Set().push_back(Hsp(h));
        }
        return set;
    };
    std::unique_ptr<CCgiContext> plain = Request("MIXED_DATABASE=off");
    std::unique_ptr<CCgiContext> mixed = Request("MIXED_DATABASE=on");

    // With the mixed database off and the three orders zero, the very same set comes back; the
    // cases below must return a new one.
    CRef<CSeq_align_set> set = results();
    EXPECT_EQ(U::SortSeqalignForSortableFormat(*plain, *scope, *set, false, 0, 0, 0,
                                               &linkout, "b").GetPointer(),
              set.GetPointer());
    struct SCase { CCgiContext* ctx; int db, hit, hsp; const char* order; };
    // The numbers are the database, hit and HSP orders. The first HSP of G scores 20 and starts at
    // 30, the second scores 40 and starts at 0; HSP orders 1 and 2 both swap them, 0 does not. In
    // the last row G leads, and Q and P keep the order of the row before.
    const SCase cases[] = {
        {plain.get(), 0, 5, 0, "G:20 G:40 P:10 Q:60"},   // regrouped, order kept
        {plain.get(), 0, 1, 1, "Q:60 G:40 G:20 P:10"},
        {plain.get(), 0, 0, 2, "G:40 G:20 P:10 Q:60"},
        {mixed.get(), 1, 2, 0, "Q:60 P:10 G:20 G:40"},   // genomic hits last
        {mixed.get(), 2, 2, 0, "G:20 G:40 Q:60 P:10"},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align_set> source = results();
        CRef<CSeq_align_set> sorted = U::SortSeqalignForSortableFormat(
            *c.ctx, *scope, *source, false, c.db, c.hit, c.hsp, &linkout, "b");
        EXPECT_NE(sorted.GetPointer(), source.GetPointer());
        EXPECT_EQ(Order(*sorted), c.order) << c.db << " " << c.hit << " " << c.hsp;
    }
}
