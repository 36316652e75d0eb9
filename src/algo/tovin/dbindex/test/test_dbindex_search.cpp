// The seed search of an index volume against the seeds a plain scan of
// the same subjects finds, in one-hit and two-hit mode.

#include <algo/tovin/dbindex/dbindex_sp.hpp>

#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>

#include "dbindex_writer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace vorn;
using namespace vorn::tovindbindex;
using namespace dbindex_test;

namespace {

// (subject, query start, subject start) of each reported seed.
typedef std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> TSeeds;

// Owns the encoded letters and the location list that a search needs. The block points into the
// letters, so they must not change or move while it is in use, and the destructor frees the list,
// so an object is used in place and not copied.
struct SQuery
{
    explicit SQuery(const std::string& text)
    {
        for (char c : text)
            letters.push_back(c == 'N' ? 14 : Uint1(Code(c)));
        blk.sequence = letters.data();
        blk.length = int(letters.size());
        // The range is inclusive, hence the - 1.
        TovinSeqLocNew(&locs, 0, int(letters.size()) - 1);
    }
    ~SQuery(void) { TovinSeqLocFree(locs); }

    std::vector<Uint1> letters;
    TOVIN_SequenceBlk  blk{};
    TovinSeqLoc*       locs = nullptr;
};

TSeeds s_Search(CDbIndex& index, const SQuery& q, std::uint64_t w, std::uint64_t window)
{
    CDbIndex::SSearchOptions opts{w, window};
    CRef<CDbIndex::CSearchResults> r = index.Search(&q.blk, q.locs, opts);
    TSeeds seeds;
    for (std::uint32_t s = 0; s < r->NumSubjects(); ++s) {
        // Reading the first chunk is enough because the writer gives each subject just one. A
        // chunk without hits may have a null list, which the loop condition skips. Collecting into
        // a set drops the order of the hits and any repeats.
        const TovinInitHitList* list = r->GetResults(std::uint32_t(r->GetFirstChunk(s)));
        for (int i = 0; list && i < list->hit_count; ++i)
            seeds.emplace(s, list->hits_array[i].seed_q, list->hits_array[i].seed_s);
    }
    return seeds;
}

struct SMatch
{
    std::uint32_t subject, qs, ss, len;
};

// Maximal exact matches per diagonal, in query order.
std::vector<SMatch> s_Matches(const SVolumeSpec& spec, const std::string& query, size_t w)
{
    std::vector<SMatch> out;
    for (std::uint32_t s = 0; s < spec.subjects.size(); ++s) {
        const std::string& subj = spec.subjects[s];
        // Covers all shifts of the query against the subject. Signed numbers are needed since the
        // shift is negative when the query starts before the subject.
        for (long d = -long(query.size()); d < long(subj.size()); ++d) {
            std::uint32_t run = 0;
            // Goes one step past the query's last letter, where nothing matches, so a run that
            // reaches the end is closed like any other.
            for (long q = 0; q <= long(query.size()); ++q) {
                const long p = q + d;
                const bool match = q < long(query.size()) && p >= 0 && p < long(subj.size())
                                   && query[size_t(q)] == subj[size_t(p)] && query[size_t(q)] != 'N';
                if (match) {
                    ++run;
                    continue;
                }
                if (run >= w)
                    out.push_back({s, std::uint32_t(q - run), std::uint32_t(q - run + d), run});
                run = 0;
            }
        }
    }
    return out;
}

TSeeds s_OneHit(const std::vector<SMatch>& matches)
{
    TSeeds seeds;
    for (const SMatch& m : matches)
        seeds.emplace(m.subject, m.qs, m.ss);
    return seeds;
}

// A seed of 2W letters alone, or one that starts within the window after
// an earlier, unreported seed on its diagonal ended.
TSeeds s_TwoHit(std::vector<SMatch> matches, size_t w, size_t window)
{
    TSeeds seeds;
    std::map<std::pair<std::uint32_t, long>, std::vector<SMatch>> diagonals;
    for (const SMatch& m : matches)
        diagonals[{m.subject, long(m.ss) - long(m.qs)}].push_back(m);
    for (auto& d : diagonals) {
        bool have_prev = false;
        std::uint32_t prev_end = 0;
        for (const SMatch& m : d.second) {
            const std::uint32_t end = m.qs + m.len - 1;
            // With w = 6 and a window of 4, a match whose last letter is 16 lets a later one
            // qualify if it starts at 17 to 21. From 12 letters on, a match needs no partner.
            const bool qualified = m.len >= 2 * w
                || (have_prev && m.qs >= prev_end + 1 && m.qs <= prev_end + 1 + window);
            if (qualified) {
                seeds.emplace(m.subject, m.qs, m.ss);
                // A reported seed can't serve as the first of the next pair, so a short match
                // after it has to wait for a new partner.
                have_prev = false;
            } else {
                have_prev = true;
                prev_end = end;
            }
        }
    }
    return seeds;
}

// The generator's sequence is fixed by the standard and reduced by a plain remainder, so a given
// seed yields the same letters on every platform.
std::string s_Random(std::mt19937& rng, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += "ACGT"[rng() % 4];
    return s;
}

struct SFixture
{
    SVolumeSpec spec;
    std::string query;
};

// Subjects that share pieces of the query, so that seeds are many; their
// lengths are whole bytes, so that no padding base can match.
SFixture s_Fixture(std::mt19937& rng)
{
    SFixture f;
    f.spec.hkey_width = 4;
    f.spec.stride = 1;
    f.spec.ws_hint = 4;
    f.query = s_Random(rng, 120);
    for (int s = 0; s < 4; ++s) {
        std::string subj = s_Random(rng, 160);
        for (int k = 0; k < 4; ++k) {
            // Pieces are 6 to 35 letters long, well below 120 and 160, so neither remainder below
            // is taken by zero. Replacing equal lengths keeps each subject at 160 letters, or 40
            // bytes.
            const size_t len = 6 + rng() % 30, from = rng() % (f.query.size() - len);
            const size_t at = rng() % (subj.size() - len);
            subj.replace(at, len, f.query.substr(from, len));
        }
        f.spec.subjects.push_back(subj);
    }
    return f;
}

CRef<CDbIndex> s_Load(const SVolumeSpec& spec, const std::string& name)
{
    const std::string path = ::testing::TempDir() + "dbindex_search_" + name;
    WriteFile(path, VolumeBytes(spec));
    return CDbIndex::Load(path);
}

TEST(IndexSearch, OneHitFindsThePlainScansSeeds)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        SFixture f = s_Fixture(rng);
        // The N goes in after the subjects have copied their pieces, so it can break a match that
        // would otherwise run through it.
        if (round % 3 == 0)
            f.query[rng() % f.query.size()] = 'N';
        // The reference ends with the round, before the next round writes the same file again.
        CRef<CDbIndex> index = s_Load(f.spec, "onehit");
        ASSERT_TRUE(index.NotEmpty());
        // 4 equals the key width; the longer sizes need matches that reach beyond a single key.
        for (size_t w : {4, 8, 11}) {
            SCOPED_TRACE(w);
            SQuery q(f.query);
            const TSeeds expected = s_OneHit(s_Matches(f.spec, f.query, w));
            // Keeps the comparison from passing with two empty sets.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(expected, s_Search(*index, q, w, 0));
        }
    }
}

TEST(IndexSearch, TwoHitFindsThePlainScansSeeds)
{
    std::mt19937 rng(11);
    size_t reported = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        SFixture f = s_Fixture(rng);
        CRef<CDbIndex> index = s_Load(f.spec, "twohit");
        for (size_t window : {4, 40}) {
            SCOPED_TRACE(window);
            SQuery q(f.query);
            const size_t w = 6;
            const TSeeds expected = s_TwoHit(s_Matches(f.spec, f.query, w), w, window);
            // A single round may expect no seeds at all, so the total is checked at the end to
            // show that the comparisons had something to find.
            reported += expected.size();
            EXPECT_EQ(expected, s_Search(*index, q, w, window));
        }
    }
    EXPECT_GT(reported, 20u);
}

TEST(IndexSearch, TwoHitPairsOnADiagonal)
{
    SVolumeSpec spec;
    spec.subjects = {"ACGTTGCAGGATCCATTTTGCAACGTAGCTTTTTTTTT"};
    // The query repeats two pieces of the subject on one diagonal, apart
    // by a mismatch: the second is reported, the first not.
    std::string query = spec.subjects[0];
    // The first run covers letters 0 to 13, which is 14 and so short of 2 * 8. The second starts
    // at 15, inside the window, and is itself longer than 16.
    query[14] = 'G';
    // Besides the 8 copied letters, the first two G's also match, giving a run of 10. That is
    // enough for one hit of 8, but below 16 and without a partner.
    std::string lone = spec.subjects[0].substr(0, 8) + "GGGGGGGGGGGG";
    CRef<CDbIndex> index = s_Load(spec, "pairs");
    SQuery pair(query), single(lone);
    EXPECT_EQ((TSeeds{{0, 15, 15}}), s_Search(*index, pair, 8, 8));
    EXPECT_TRUE(s_Search(*index, single, 8, 8).empty());
    // A window of 0 selects one-hit mode.
    EXPECT_EQ((TSeeds{{0, 0, 0}}), s_Search(*index, single, 8, 0));
}

TEST(IndexSearch, RefusedSearches)
{
    SVolumeSpec spec;
    spec.subjects = {"ACGTACGTACGTACGT"};
    CRef<CDbIndex> index = s_Load(spec, "refused");
    SQuery q("ACGTACGT");
    // A word of 3 is shorter than the volume's keys of 4 bases. This is tried before Remap, while
    // the lists are still there, so their absence can't be the cause.
    CDbIndex::SSearchOptions small{3, 0};
    EXPECT_THROW(index->Search(&q.blk, q.locs, small), CDbIndex_Exception);
    index->Remap();
    // The word size now fits the keys, so it is the loss of the offset lists that makes the search
    // fail.
    CDbIndex::SSearchOptions fine{4, 0};
    EXPECT_THROW(index->Search(&q.blk, q.locs, fine), CDbIndex_Exception);
}

} // namespace
