// The seed search of a database word index against plain-scan seeding of
// the same queries: every subject position looked up in a table of the
// query's words, each hit extended once per diagonal.  Both find the same
// exact matches of at least the word size; prints the time of each, the
// seeds found and the ratio scan / index.

#include <algo/tovin/dbindex/dbindex_sp.hpp>

#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>

#include "dbindex_writer.hpp"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace vorn;
using namespace vorn::tovindbindex;
using namespace dbindex_test;

namespace {

const std::uint32_t kKey = 10;
const std::uint32_t kWord = 16;

// The letters depend on the order of draws from the shared generator, so an extra draw anywhere
// earlier changes all the data that follows.
std::string Random(std::mt19937& rng, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += "ACGT"[rng() % 4];
    return s;
}

// About 4% of the letters are redrawn, but one draw in four gives the same letter back, so roughly
// 3% really change.
std::string Mutate(std::mt19937& rng, std::string s)
{
    for (char& c : s)
        if (rng() % 100 < 4)
            c = "ACGT"[rng() % 4];
    return s;
}

// Exact matches of at least kWord letters, one per diagonal run.
size_t PlainScan(const std::vector<std::string>& subjects, const std::string& query)
{
    // Maps each word of kKey letters to the query positions of its last letter, not its first.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> words;
    const std::uint32_t mask = (1u << (2 * kKey)) - 1;
    std::uint32_t key = 0;
    for (std::uint32_t i = 0; i < query.size(); ++i) {
        // Rolling key with two bits a letter: the mask keeps 20 bits, so the letter that leaves
        // the window drops out. Code must stay within 0 to 3.
        key = ((key << 2) & mask) | Code(query[i]);
        if (i + 1 >= kKey)
            words[key].push_back(i);
    }
    size_t seeds = 0;
    for (const std::string& subj : subjects) {
        // The furthest subject position already covered, per diagonal.
        std::unordered_map<long, long> covered;
        key = 0;
        for (std::uint32_t p = 0; p < subj.size(); ++p) {
            key = ((key << 2) & mask) | Code(subj[p]);
            if (p + 1 < kKey)
                continue;
            const auto found = words.find(key);
            if (found == words.end())
                continue;
            for (std::uint32_t q : found->second) {
                // Signed, because the query position may be the larger one.
                const long diag = long(p) - long(q);
                auto c = covered.find(diag);
                // A hit that ends inside a run already extended belongs to that run and would
                // count it twice.
                if (c != covered.end() && c->second >= long(p))
                    continue;
                long l = 0, r = 0;
                // The word fills q - kKey + 1 to q, so the leftward comparison starts at q - kKey.
                // The signed casts let the bounds test see a negative position instead of a
                // wrapped one.
                while (long(q) - long(kKey) - l >= 0 && long(p) - long(kKey) - l >= 0
                       && query[q - kKey - l] == subj[p - kKey - l])
                    ++l;
                while (size_t(long(q) + 1 + r) < query.size()
                       && size_t(long(p) + 1 + r) < subj.size()
                       && query[q + 1 + r] == subj[p + 1 + r])
                    ++r;
                // Recorded for runs too short to count as well, so their remaining words are not
                // extended again.
                covered[diag] = long(p) + r;
                // A run of 16 letters from subject position 0 is first hit at p = 9 with l = 0 and
                // r = 6; 0 + 6 + 10 reaches kWord and counts one seed, and the hits at 10 to 15
                // are skipped as covered.
                if (l + r + kKey >= kWord)
                    ++seeds;
            }
        }
    }
    return seeds;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(void)
{
    // A fixed seed gives the same subjects and queries in each run.
    std::mt19937 rng(5);
    SVolumeSpec spec;
    spec.hkey_width = kKey;
    spec.stride = 1;
    spec.ws_hint = kKey;
    for (int s = 0; s < 400; ++s)
        spec.subjects.push_back(Random(rng, 5000));
    std::vector<std::string> queries;
    for (int q = 0; q < 40; ++q) {
        const std::string& subj = spec.subjects[rng() % spec.subjects.size()];
        // Start is 0 to 4399, so the 600 letters always fit; a subject shorter than 600 would wrap
        // the unsigned subtraction.
        const size_t at = rng() % (subj.size() - 600);
        queries.push_back(Mutate(rng, subj.substr(at, 600)));
    }
    const std::string path = "/tmp/tovin_dbindex_bench.idx";
    WriteFile(path, VolumeBytes(spec));
    CRef<CDbIndex> index = CDbIndex::Load(path);
    if (!index) {
        std::fprintf(stderr, "the index did not load\n");
        return 1;
    }

    // Writing and loading the index are left out of the time, while the scan's time includes
    // building each query's word table.
    auto start = std::chrono::steady_clock::now();
    size_t index_seeds = 0;
    for (const std::string& text : queries) {
        std::vector<Uint1> letters;
        for (char c : text)
            letters.push_back(Uint1(Code(c)));
        TOVIN_SequenceBlk blk{};
        // The block borrows the buffer, so letters must outlive the search.
        blk.sequence = letters.data();
        blk.length = int(letters.size());
        TovinSeqLoc* locs = nullptr;
        // The end is inclusive: 0 to 599 for a query of 600.
        TovinSeqLocNew(&locs, 0, int(letters.size()) - 1);
        CRef<CDbIndex::CSearchResults> r = index->Search(&blk, locs, {kWord, 0});
        for (size_t c = 0; c < r->NumChunks(); ++c)
            if (r->results[c])
                index_seeds += size_t(r->results[c]->hit_count);
        TovinSeqLocFree(locs);
    }
    const double index_time = Seconds(start);

    start = std::chrono::steady_clock::now();
    size_t scan_seeds = 0;
    for (const std::string& text : queries)
        scan_seeds += PlainScan(spec.subjects, text);
    const double scan_time = Seconds(start);

    std::printf("%zu queries of 600 bases, %zu subjects of 5000 bases, key %u, word %u\n",
                queries.size(), spec.subjects.size(), kKey, kWord);
    std::printf("index search: %.4f s, %zu seeds\n", index_time, index_seeds);
    std::printf("plain scan:   %.4f s, %zu seeds\n", scan_time, scan_seeds);
    std::printf("ratio scan / index: %.2f\n", index_time > 0 ? scan_time / index_time : 0.0);
    std::remove(path.c_str());
    return 0;
}
