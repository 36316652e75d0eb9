// The read-mapping search through the engine's preliminary stage: planted
// reads (exact, with a substitution and an indel, spliced with canonical
// signals, at a subject end) found through the word finder, the mapper
// writer and the anchored search; the early subject-chunk writes; and the
// word finders' own bookkeeping.
#include "mapper_fixture.hpp"

#include <algo/tovin/core/tovin_engine.hpp>
#include <algo/tovin/core/tovin_na_lookup.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

using namespace vorn;
using namespace mapper_test;

namespace {

/// Subjects as the engine's sequence source.
struct Source {
    // The position in the vector is the subject's ordinal id. Each subject is held by pointer, so
    // the address of its blk, which is lent to the engine, stays good when the vector grows.
    std::vector<std::unique_ptr<Subject>> subjects;
    // The iteration cursor. It is not rewound, so a Source serves one pass over its subjects.
    int                                   next = 0;
};

TovinSeqSrc* s_SourceNew(TovinSeqSrc* src, void* arg)
{
    // The engine's source only borrows the Source given as arg, which must outlive it. The lambdas
    // below capture nothing, so they convert to plain function pointers and get the Source back as
    // their first argument.
    _TovinSeqSrcImpl_SetDataStructure(src, arg);
    _TovinSeqSrcImpl_SetGetNumSeqs(src, [](void* d, void*) {
        return static_cast<int>(static_cast<Source*>(d)->subjects.size()); });
    _TovinSeqSrcImpl_SetIterNext(src, [](void* d, TovinSeqSrcIterator*) {
        Source* s = static_cast<Source*>(d);
        // Hands out 0, 1, 2 and so on, then the end marker on each later call.
        return s->next < static_cast<int>(s->subjects.size()) ? s->next++
                                                              : static_cast<int>(kTovinSeqSrcIterEnd);
    });
    _TovinSeqSrcImpl_SetGetSequence(src, [](void* d, TovinSeqSrcGetSeqArg* arg) {
        arg->seq_blk = &static_cast<Source*>(d)->subjects[arg->ordinal_id]->blk;
        return 0;
    });
    // Only the lent pointer is cleared; the subject still belongs to the Source.
    _TovinSeqSrcImpl_SetReleaseSequence(src, [](void*, TovinSeqSrcGetSeqArg* arg) {
        arg->seq_blk = nullptr;
    });
    return src;
}

/// A writer that only counts the HSPs it is given, per place.
struct Counter {
    // A read has two contexts, the plus strand at twice its number and the minus strand one above,
    // so context 2 is read 1 forward.
    std::map<std::pair<int, int>, int> seen;  // (context, subject offset) -> times
    static int Init(void*, void*) { return 0; }
    // Takes over the list and frees it after counting. A null list counts as empty.
    static int Run(void* state, TovinHSPList* list)
    {
        Counter* c = static_cast<Counter*>(state);
        for (int i = 0; list && i < list->hsp_count; ++i)
            ++c->seen[{list->hsps[i]->context, list->hsps[i]->subject.offset}];
        Tovin_HSPListFree(list);
        return 0;
    }
    static int Final(void*, void*) { return 0; }
    // The writer was allocated with calloc in Search::Run, hence free. Its state is the Counter
    // inside the Search and must not be freed here.
    static int Destroy(TovinHSPWriter* w)
    {
        free(w);
        return 0;
    }
};

/// A mapping search over some subjects.
struct Search {
    Mapper                 m;
    Source                 source;
    std::unique_ptr<Reads> reads;
    // The stretch of the read, end excluded, that is kept out of the lookup table so that it
    // cannot seed. Equal bounds leave nothing out.
    int                    unseeded_from = 0, unseeded_to = 0;
    TovinExtensionOptions  ext_options{};
    TovinExtensionParameters ext_params{};
    TovinInitialWordOptions word_options{};
    TovinHSPStream*        stream = nullptr;
    TovinMappingResults*   results = nullptr;
    Counter                counter;
    TovinIndexOidCheck     oid_check = nullptr;  // the database index's callbacks
    TovinIndexSearchEnd    search_end = nullptr;

    Search()
    {
        ext_options.ePrelimGapExt = ePrelimGapJumper;
        // This points into the object itself, so a Search must not be copied or moved: the copy
        // would refer to the old object's options.
        ext_params.options = &ext_options;
        m.hits.splice = true;
    }
    // The body runs before the members are destroyed, so the stream goes while the reads and
    // options its writer was built from still exist.
    ~Search()
    {
        TovinHSPStreamFree(stream);
        Tovin_MappingResultsFree(results);
    }
    void AddSubject(const std::string& s)
    {
        source.subjects.emplace_back(new Subject(s, static_cast<int>(source.subjects.size())));
    }
    // Builds the lookup table, the writer, the stream and the subject source in that order, runs
    // the preliminary search and, unless only counting, closes the stream into results. Add the
    // subjects and set the options first. Call it once per object: stream and results would be
    // overwritten, and the source is already at its end after one pass.
    int16_t Run(const std::vector<std::string>& r, bool count_only = false,
                bool paired = false)
    {
        reads.reset(new Reads(r, paired));
        LookupTableWrap* wrap = reads->Table(16, unseeded_from, unseeded_to);
        if (!wrap)
            return -100;
        // Both callbacks are null unless a test sets them, and then no database index takes part.
        wrap->index_oid_check = oid_check;
        wrap->index_search_end = search_end;
        TovinHSPWriter* w;
        if (count_only) {
            // Allocated with calloc to match the free in Counter::Destroy, then filled in one
            // assignment with the state and the four callbacks.
            w = static_cast<TovinHSPWriter*>(calloc(1, sizeof(TovinHSPWriter)));
            *w = TovinHSPWriter{&counter, Counter::Init, Counter::Run, Counter::Final,
                                Counter::Destroy};
        } else {
            TovinHSPWriterInfo* info = TovinHSPMapperInfoNew(
                TovinHSPMapperParamsNew(&m.hits, &m.scoring, reads->info));
            w = TovinHSPWriterNew(&info, reads->info, &reads->blk);
        }
        stream = TovinHSPStreamNew(eProgMapping, nullptr, false, static_cast<int>(r.size()), w);
        TovinSeqSrcNewInfo info = {s_SourceNew, &source};
        TovinSeqSrc* src = TovinSeqSrcNew(&info);
        // The status is held back until the source is freed and the chains are collected, so that
        // happens after a failed search too.
        const int16_t status = TOVIN_PreliminarySearchEngine(
            eProgMapping, &reads->blk, reads->info, src, &m.ga, &m.score_params, wrap,
            &word_options, &ext_params, &m.hit_params, nullptr, nullptr, nullptr, stream,
            nullptr, nullptr, nullptr);
        TovinSeqSrcFree(src);
        if (!count_only) {
            results = Tovin_MappingResultsNew();
            TovinHSPStreamMappingClose(stream, results);
        }
        return status;
    }
    // Gives the head of the read's chain list, or null when the read has no chain. After a
    // counting run results is null, so the answer is null for every read.
    const HSPChain* Chains(int read) const
    {
        return results && read < results->num_queries ? results->chain_lists[read] : nullptr;
    }
};

/// Sets an environment variable for the life of the object.
struct EnvVar {
    const char* name;
    // Keeps the pointer and not a copy of the name, so pass a literal. An existing value is
    // overwritten.
    explicit EnvVar(const char* n) : name(n) { setenv(n, "1", 1); }
    // Removes the variable instead of restoring an earlier value, so nested objects for the same
    // name would switch it off too early.
    ~EnvVar() { unsetenv(name); }
};

int s_Hsps(const HSPChain* c)
{
    int n = 0;
    for (const HSPContainer* h = c ? c->hsps : nullptr; h; h = h->next)
        ++n;
    return n;
}

// Works on its own copy and always changes the base: A becomes C and any other base becomes A.
std::string s_Mutate(std::string s, int pos)
{
    s[pos] = s[pos] == 'A' ? 'C' : 'A';
    return s;
}

/// A gene: exon1, an intron with canonical signals, exon2, in random
/// sequence; exon1 ends in C and exon2 starts with T so that neither
/// extends into the intron.
struct Gene {
    std::string genome, exon1, exon2;
    int         exon1_at = 0, exon2_at = 0;
    Gene(std::mt19937& rng, int len1, int len2)
    {
        // At the junction the read has C followed by T. The intron starts with G where exon1 would
        // need T and ends with G where exon2 would need C, so both exact matches stop at the true
        // boundary.
        exon1 = RandomDna(rng, len1 - 1) + "C";
        exon2 = "T" + RandomDna(rng, len2 - 1);
        // The intron is 2 + 396 + 2 = 400 bases long, so exon2 starts 400 bases after the end of
        // exon1.
        const std::string intron = "GT" + RandomDna(rng, 396) + "AG";
        genome = RandomDna(rng, 500);
        // The offsets are taken just before each exon is appended. With exons of 60 and 40 bases,
        // exon1 is at 500 and exon2 at 500 + 60 + 400 = 960.
        exon1_at = static_cast<int>(genome.size());
        genome += exon1 + intron;
        exon2_at = static_cast<int>(genome.size());
        genome += exon2 + RandomDna(rng, 500);
    }
};

}  // namespace

TEST(MapperSearch, PlantedReadsAreMapped)
{
    std::mt19937 rng(31);
    Search s;
    s.m.hits.splice = false;
    const std::string g0 = RandomDna(rng, 3000);
    const std::string g1 = RandomDna(rng, 3000);
    s.AddSubject(g0);
    s.AddSubject(g1);
    // Takes 1000 to 1039 with base 20 changed, skips 1040, and goes on from 1041 to 1100. The 100
    // read bases thus cover 101 subject bases.
    const std::string with_indel = s_Mutate(g1.substr(1000, 40), 20) + g1.substr(1041, 60);
    const std::vector<std::string> reads = {
        g0.substr(500, 100),                // exact, plus strand
        RevComp(with_indel),                // substitution and a deletion, minus strand
        g0.substr(2940, 60),                // at the subject's end
        RandomDna(rng, 100),                // nowhere
    };
    ASSERT_EQ(0, s.Run(reads));
    const HSPChain* c0 = s.Chains(0);
    ASSERT_NE(nullptr, c0);
    EXPECT_EQ(0, c0->oid);
    EXPECT_EQ(0, c0->context);
    EXPECT_EQ(500, c0->hsps->hsp->subject.offset);
    EXPECT_EQ(100, c0->score);
    // The read fits in one place only.
    EXPECT_EQ(1, c0->num_placements);

    const HSPChain* c1 = s.Chains(1);
    ASSERT_NE(nullptr, c1);
    EXPECT_EQ(1, c1->oid);
    // Read 1 has contexts 2 and 3, and the second is the reverse strand. The offsets still count
    // along the subject's plus strand.
    EXPECT_EQ(3, c1->context);  // the read's minus strand
    const TovinHSP* h1 = c1->hsps->hsp;
    EXPECT_EQ(1000, h1->subject.offset);
    EXPECT_EQ(1101, h1->subject.end);
    EXPECT_EQ(100, h1->query.end - h1->query.offset);
    EXPECT_EQ(2, h1->mapping_info->edits->num_edits);
    // Of the 100 read bases 99 match. The substitution costs 4, and the skipped subject base
    // another 4 with no charge for opening the gap.
    EXPECT_EQ(99 - 4 - 4, h1->score);

    const HSPChain* c2 = s.Chains(2);
    ASSERT_NE(nullptr, c2);
    // The alignment must reach the last subject base and stop there: 2940 + 60 = 3000.
    EXPECT_EQ(3000, c2->hsps->hsp->subject.end);
    EXPECT_EQ(60, c2->score);
    EXPECT_EQ(nullptr, s.Chains(3));
}

namespace {
// Kept at file scope because the callback is a plain function pointer and cannot capture a local.
// The value -1 means it was not called.
int s_EndedWithVolume = -1;
}  // namespace

TEST(MapperSearch, IndexSearchEndsWithTheLastSubjectsVolume)
{
    std::mt19937 rng(33);
    Search s;
    for (int i = 0; i < 3; ++i)
        s.AddSubject(RandomDna(rng, 1000));
    // Subjects 0 and 1 lie in volume 7, subject 2 in volume 8.
    s.oid_check = [](int oid, int* volume) {
        *volume = 7 + oid / 2;
        return 1;
    };
    s.search_end = [](int volume) { s_EndedWithVolume = volume; };
    ASSERT_EQ(0, s.Run({RandomDna(rng, 100)}, true));
    // Each call overwrites the variable, so this checks the volume passed in the last call.
    EXPECT_EQ(s_EndedWithVolume, 8);
}

TEST(MapperSearch, SplicedReadJoinsItsExons)
{
    std::mt19937 rng(41);
    Search s;
    Gene gene(rng, 60, 40);
    s.AddSubject(gene.genome);
    // Both exons, of 60 and 40 bases, are longer than the 16-base word and can seed on their own.
    ASSERT_EQ(0, s.Run({gene.exon1 + gene.exon2}));
    const HSPChain* c = s.Chains(0);
    ASSERT_NE(nullptr, c);
    // An ASSERT, because the lines below follow next and would read through null if there were
    // only one HSP.
    ASSERT_EQ(2, s_Hsps(c));
    const TovinHSP* a = c->hsps->hsp;
    const TovinHSP* b = c->hsps->next->hsp;
    EXPECT_EQ(gene.exon1_at, a->subject.offset);
    EXPECT_EQ(60, a->query.end);
    EXPECT_EQ(gene.exon2_at, b->subject.offset);
    EXPECT_EQ(Dinuc("GT") | kMapperEdgeSplice, a->mapping_info->right_edge);
    EXPECT_EQ(Dinuc("AG") | kMapperEdgeSplice, b->mapping_info->left_edge);
    // All 100 bases match, and a junction with both signals costs nothing, however long the intron
    // is.
    EXPECT_EQ(100, c->score);
}

TEST(MapperSearch, AnchoredSearchFindsTheMissingExon)
{
    // The second exon is too short to be seeded; the anchored search finds
    // it from the first exon's chain.
    struct Case {
        int  len1, len2;
        bool head;  // the seeded exon is the second one
    } cases[] = {{80, 20, false}, {60, 40, false}, {16, 84, true}, {25, 75, true}};
    for (const Case& k : cases) {
        // Each case gets its own seed, so the genomes differ between cases while a failing one can
        // be repeated.
        std::mt19937 rng(51 + k.len1);
        Search s;
        Gene gene(rng, k.len1, k.len2);
        s.AddSubject(gene.genome);
        if (k.head) {
            // The exon is barred from seeding explicitly. In the case of 60 and 40 bases the
            // second exon could hold a 16-base word, and it would then be found without the
            // anchored search.
            s.unseeded_from = 0;
            s.unseeded_to = k.len1;
        } else {
            s.unseeded_from = k.len1;
            s.unseeded_to = k.len1 + k.len2;
        }
        // Must be set before the run and stays set until the end of this pass of the loop.
        EnvVar anchor("MAPPER_ANCHOR");
        ASSERT_EQ(0, s.Run({gene.exon1 + gene.exon2}));
        const HSPChain* c = s.Chains(0);
        ASSERT_NE(nullptr, c) << k.len1;
        // Two HSPs at the planted offsets show that the missing exon was added to the chain on the
        // correct side, before or after the seeded one.
        ASSERT_EQ(2, s_Hsps(c)) << k.len1;
        EXPECT_EQ(gene.exon1_at, c->hsps->hsp->subject.offset) << k.len1;
        EXPECT_EQ(gene.exon2_at, c->hsps->next->hsp->subject.offset) << k.len1;
    }
}

TEST(MapperSearch, SubjectChunksReachTheStreamOnce)
{
    std::mt19937 rng(61);
    const std::string genome = RandomDna(rng, 5100000);
    // One read early in the first window, one ending at the first window's
    // end (inside the overlap with the second), one in the second only.
    const std::vector<std::string> reads = {genome.substr(1000, 100),
                                            genome.substr(4999900, 100),
                                            genome.substr(5050000, 100)};
    for (bool chunks : {false, true}) {
        // A fresh Search for each setting, since the source is read only once and the counts must
        // start at zero.
        Search run;
        run.m.hits.longest_intron = 1000;
        run.m.hits.splice = false;
        run.AddSubject(genome);
        // The pointer is null in the first pass, which leaves the variable unset. It is declared
        // inside the loop, so the setting ends with the pass.
        std::unique_ptr<EnvVar> env(chunks ? new EnvVar("MAPPER_WRITE_SUBJECT_CHUNK") : nullptr);
        ASSERT_EQ(0, run.Run(reads, true));
        // Contexts 0, 2 and 4 are the forward strands of the three reads. The count of 1 matters
        // most for the read at 4999900: it lies in both windows but may reach the writer only
        // once, whether or not the chunks are written early.
        const std::map<std::pair<int, int>, int> expected = {
            {{0, 1000}, 1}, {{2, 4999900}, 1}, {{4, 5050000}, 1}};
        EXPECT_EQ(expected, run.counter.seen) << chunks;
    }
}

TEST(MapperWordFinder, GroupsAndRepeatedHits)
{
    // All reads are alike and only 10 bases long, as just their number and total length matter for
    // the sizes checked here.
    std::vector<std::string> many(250, "ACGTACGTAC");
    Reads r250(many);
    MapperWordHits* w = MapperWordHitsNew(&r250.blk, r250.info);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(2, w->num_arrays);
    EXPECT_EQ(1000, w->array_size);
    // Half the length plus one keeps every query offset in one of two groups: for a length L, (L -
    // 1) / (L / 2 + 1) is at most 1.
    EXPECT_EQ(r250.blk.length / 2 + 1, w->group_width);
    EXPECT_EQ(0, MapperWordHitsFree(w));
    Reads r99(std::vector<std::string>(99, "ACGTACGTAC"));
    w = MapperWordHitsNew(&r99.blk, r99.info);
    // With 99 reads there must still be one array, not none.
    EXPECT_EQ(1, w->num_arrays);
    MapperWordHitsFree(w);
    EXPECT_EQ(0, MapperWordHitsFree(nullptr));
}

TEST(MapperWordFinder, DiagonalHashKeepsEntriesPerDiagonal)
{
    ir_diag_hash* h = ir_hash_create();
    ASSERT_NE(nullptr, h);
    // Two keys of one bucket: the second comes from the pool, and a found
    // chain entry trades places with the bucket's own.
    const int32_t k1 = 5, k2 = 5 + 4096;
    // The bucket's own entry is filled by hand as the diagonal seen first, so that the second key
    // meets an occupied bucket.
    h->buckets[5].diagonal = k1;
    h->buckets[5].last_query_end = 30;
    // The key is not there yet, so a new entry is linked in with its query end at 0.
    ir_diag_hash_entry* e2 = ir_locate(h, k2, 5);
    ASSERT_NE(nullptr, e2);
    EXPECT_EQ(k2, e2->diagonal);
    EXPECT_EQ(0, e2->last_query_end);
    e2->last_query_end = 70;
    ir_diag_hash_entry* again = ir_locate(h, k2, 5);
    // The lookup swaps contents, so the bucket now holds k2 with 70 and the chained entry holds
    // k1. A pointer from an earlier lookup, such as e2, may therefore describe another diagonal
    // after the next one.
    EXPECT_EQ(&h->buckets[5], again);
    EXPECT_EQ(70, again->last_query_end);
    EXPECT_EQ(k1, h->buckets[5].next->diagonal);
    EXPECT_EQ(nullptr, ir_hash_destroy(h));
    EXPECT_EQ(nullptr, ir_hash_destroy(nullptr));
}

namespace {

/// An index over the one subject of the indexed finder's test.
std::vector<std::pair<int, int>> g_Seeds;
// A result of 1 says that the index covers the subject, 2 that it does not. Only subject 0 is
// covered.
int s_Check(int oid, int*)
{
    return oid == 0 ? 1 : 2;
}
// Saves the seeds in the order of g_Seeds, without ungapped data, and returns the seed length of
// 12. A test must fill g_Seeds before it starts the finder.
int s_Read(int, int, TovinInitHitList* hits)
{
    for (auto& seed : g_Seeds)
        TOVIN_SaveInitialHit(hits, seed.first, seed.second, nullptr);
    return 12;
}

}  // namespace

TEST(MapperWordFinder, IndexedSeedsSkipAlignedDiagonals)
{
    std::mt19937 rng(71);
    const std::string genome = RandomDna(rng, 2000);
    Subject subj(genome);
    Reads reads({genome.substr(800, 100)});
    Mapper m;
    // Seeds use offsets into the joined query of all contexts, so the start of context 0 is added
    // to each position in the read.
    const int c0 = reads.info->context_array[0].query_offset;
    // Seeds on one diagonal: the second inside the first's alignment, one
    // on another diagonal.
    g_Seeds = {{c0 + 10, 810}, {c0 + 50, 850}, {c0 + 10, 1500}};
    // Only the word sizes are filled in, because the seeds come from the reader callback and not
    // from a scan of the subject.
    TovinNaLookupTable table{};
    table.word_size = 12;
    table.lookup_word_size = 12;
    LookupTableWrap wrap{};
    wrap.kind = eLookupNa;
    wrap.table = &table;
    wrap.index_oid_check = s_Check;
    wrap.indexed_db_reader = s_Read;
    TovinInitHitList* seeds = TOVIN_InitHitListNew();
    TovinHSPList* list = nullptr;
    TovinGappedStats gapped{};
    std::vector<TovinOffsetPair> buffer(64);
    ASSERT_EQ(0, ShortRead_IndexedWordFinder(&subj.blk, &reads.blk, reads.info, &wrap,
                                             &m.score_params, &m.hit_params, buffer.data(),
                                             nullptr, 64, &m.ga, seeds, &list, nullptr,
                                             &gapped));
    // The seeds at 810 and 850 share diagonal 800. The first aligns the whole read, 800 to 899, so
    // the second lies inside it and is not tried. The third, on diagonal 1490, is tried but yields
    // no HSP, so two attempts leave one.
    EXPECT_EQ(2, gapped.gapped_tried);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1, list->hsp_count);
    Tovin_HSPListFree(list);
    TOVIN_InitHitListFree(seeds);
}

namespace {

// Set by s_ReadMarked and reset before each pass, so a test can tell whether the finder asked the
// index or scanned the subject.
bool g_IndexRead = false;
int s_CheckCovered(int, int*)
{
    return 1;
}
int s_CheckUncovered(int, int*)
{
    return 2;
}
int s_ReadMarked(int oid, int chunk, TovinInitHitList* hits)
{
    g_IndexRead = true;
    return s_Read(oid, chunk, hits);
}

}  // namespace

TEST(MapperWordFinder, IndexedSeedsExtendedWithoutGaps)
{
    std::mt19937 rng(81);
    const std::string genome = RandomDna(rng, 2000);
    Subject subj(genome);
    Reads reads({genome.substr(800, 100)});
    LookupTableWrap* wrap = reads.Table(16);
    ASSERT_NE(nullptr, wrap);
    const int c0 = reads.info->context_array[0].query_offset;
    // The second seed ends on the first alignment's last base and goes; the
    // third passes it by one base and is extended.
    g_Seeds = {{c0 + 10, 810}, {c0 + 88, 888}, {c0 + 89, 889}};
    int32_t cells[16][16];
    int32_t* rows[16];
    for (int i = 0; i < 16; ++i) {
        rows[i] = cells[i];
        // The four bases score 1 for a match and -3 otherwise. Any other code costs 100, which
        // stops an extension from running through it.
        for (int j = 0; j < 16; ++j)
            cells[i][j] = i < 4 && j < 4 ? (i == j ? 1 : -3) : -100;
    }
    TovinInitialWordOptions options{};
    options.program_number = eProgTovinn;
    TovinInitialWordParameters params{};
    params.options = &options;
    params.ungapped_extension = true;
    // One entry for each context, hence last_context + 1; params only points to this vector, which
    // must outlive the searches.
    std::vector<TovinUngappedCutoffs> cutoffs(reads.info->last_context + 1,
                                              TovinUngappedCutoffs{10, 10, 20, 16});
    params.cutoffs = cutoffs.data();
    // Each byte is read as four pairs of bits, and a zero pair counts as a match. Byte 0 scores 4,
    // byte 1 scores 3 - 3 = 0 and byte 255 scores -12.
    for (int j = 0; j < 256; ++j) {
        int score = 0;
        for (int f = 0; f < 4; ++f)
            score += ((j >> (2 * f)) & 3) == 0 ? 1 : -3;
        params.nucl_score_table[j] = score;
    }
    Tovin_ExtendWord* ewp = nullptr;
    ASSERT_EQ(0, TovinExtendWordNew(reads.blk.length, &params, &ewp));
    std::vector<TovinOffsetPair> buffer(GetOffsetArraySize(wrap));
    // The same table, parameters and buffer serve both passes; only the answer about coverage
    // changes, and with it the source of the seeds.
    for (bool covered : {true, false}) {
        wrap->index_oid_check = covered ? s_CheckCovered : s_CheckUncovered;
        wrap->indexed_db_reader = s_ReadMarked;
        g_IndexRead = false;
        TovinInitHitList* seeds = TOVIN_InitHitListNew();
        ASSERT_EQ(0, MQ_IndexedWordFinder(&subj.blk, &reads.blk, reads.info, wrap, rows, &params,
                                          ewp, buffer.data(),
                                          static_cast<int32_t>(buffer.size()), seeds, nullptr));
        EXPECT_EQ(covered, g_IndexRead);
        if (covered) {
            // The first and third seeds remain. Both extend over the whole read, so they report
            // the same start of 800 and span of 100.
            ASSERT_EQ(2, seeds->hit_count);
            for (int i = 0; i < 2; ++i) {
                ASSERT_NE(nullptr, seeds->hits_array[i].ungapped);
                EXPECT_EQ(800, seeds->hits_array[i].ungapped->subject_begin);
                EXPECT_EQ(100, seeds->hits_array[i].ungapped->span);
            }
        } else {
            // Scanned instead: the read is found by its words.
            EXPECT_GE(seeds->hit_count, 1);
        }
        TOVIN_InitHitListFree(seeds);
    }
    wrap->index_oid_check = nullptr;
    wrap->indexed_db_reader = nullptr;
    TovinExtendWordFree(ewp);
}

TEST(MapperWordFinder, SubjectIndexWalksChunksBothWays)
{
    std::mt19937 rng(91);
    std::string genome = RandomDna(rng, 25000);
    // Take every place of one word out, then plant it in each chunk.
    for (size_t i = 0; i + 4 <= genome.size(); ++i)
        if (genome.compare(i, 4, "ACGT") == 0)
            genome[i + 1] = 'A';
    for (int at : {100, 9000, 15000, 24990})
        genome.replace(at, 4, "ACGT");
    Subject subj(genome);
    // Chunks of 10000 bases split 25000 into three, the last one half full, and words are 4 bases
    // long.
    SubjectIndex* index = SubjectIndexNew(&subj.blk, 10000, 4);
    ASSERT_NE(nullptr, index);
    EXPECT_EQ(3, index->num_chunks);
    // Two bits a base with the first base highest: 0 + 16 + 8 + 3 = 27 for ACGT.
    const int32_t word = 0 << 6 | 1 << 4 | 2 << 2 | 3;
    // Starting at 5000 leaves out the place at 100. The walk then crosses from the first chunk
    // into the second.
    SubjectIndexIterator* it = SubjectIndexIteratorNew(index, word, 5000, 20000);
    ASSERT_NE(nullptr, it);
    EXPECT_EQ(9000, SubjectIndexIteratorNext(it));
    EXPECT_EQ(15000, SubjectIndexIteratorNext(it));
    EXPECT_EQ(-1, SubjectIndexIteratorNext(it));  // 24990 is past the limit
    SubjectIndexIteratorFree(it);
    // Backwards the limit is the lower bound. The start itself counts, so 15000 comes back first,
    // and 100 is still above 50.
    it = SubjectIndexIteratorNew(index, word, 15000, 50);
    EXPECT_EQ(15000, SubjectIndexIteratorPrev(it));
    EXPECT_EQ(9000, SubjectIndexIteratorPrev(it));
    EXPECT_EQ(100, SubjectIndexIteratorPrev(it));
    EXPECT_EQ(-1, SubjectIndexIteratorPrev(it));
    SubjectIndexIteratorFree(it);
    // The start lies past the subject's 25000 bases, so no iterator is made.
    EXPECT_EQ(nullptr, SubjectIndexIteratorNew(index, word, 30000, 40000));
    EXPECT_EQ(nullptr, SubjectIndexFree(index));
}

TEST(MapperWordFinder, ShortExonsBeyondAnHsp)
{
    struct Case {
        int  len1, len2;
        bool tail;  // the short exon follows the long one
    } cases[] = {{90, 10, true}, {12, 88, false}};
    for (const Case& k : cases) {
        std::mt19937 rng(101 + k.len1);
        Gene gene(rng, k.len1, k.len2);
        Subject subj(gene.genome);
        Reads reads({gene.exon1 + gene.exon2});
        // Only the long exon seeds.
        LookupTableWrap* wrap =
            k.tail ? reads.Table(16, k.len1, 100) : reads.Table(16, 0, k.len1);
        ASSERT_NE(nullptr, wrap);
        Mapper m;
        m.hits.splice = true;
        TovinHSPList* list = nullptr;
        std::vector<TovinOffsetPair> buffer(GetOffsetArraySize(wrap));
        // Switches on the search for short exons next to an HSP. It must be set before the finder
        // is called.
        EnvVar small("MAPPER_USE_SMALL_WORDS");
        ASSERT_EQ(0, JumperNaWordFinder(&subj.blk, &reads.blk, reads.info, wrap, &m.score_params,
                                        &m.hit_params, buffer.data(), nullptr,
                                        static_cast<int32_t>(buffer.size()), &m.ga, nullptr,
                                        &list, nullptr, nullptr));
        ASSERT_NE(nullptr, list);
        const TovinHSP* exon = nullptr;
        // The list also holds the long exon's HSP and has no promised order here, so the short one
        // is picked by strand and planted offset.
        for (int i = 0; i < list->hsp_count; ++i)
            if (list->hsps[i]->context == 0
                && list->hsps[i]->subject.offset == (k.tail ? gene.exon2_at : gene.exon1_at))
                exon = list->hsps[i];
        ASSERT_NE(nullptr, exon) << k.len1;
        // The short exon must cover exactly its part of the read, 90 to 100 or 0 to 12, and with
        // no mismatch its score equals its length.
        EXPECT_EQ(k.tail ? k.len1 : 0, exon->query.offset) << k.len1;
        EXPECT_EQ(k.tail ? 100 : k.len1, exon->query.end) << k.len1;
        EXPECT_EQ(exon->query.end - exon->query.offset, exon->score);
        Tovin_HSPListFree(list);
    }
}

TEST(MapperSearch, ManyPlantedPairsWithEveryOption)
{
    // Mates on both strands, some with substitutions, some spliced, some at
    // a subject's ends; each first mate must be found where it was planted.
    std::mt19937 rng(111);
    Search s;
    s.m.hits.paired = true;
    // Wide enough for the planted gaps, which skip 240 subject bases.
    s.m.hits.longest_intron = 2000;
    std::vector<std::string> genomes;
    for (int g = 0; g < 3; ++g) {
        genomes.push_back(RandomDna(rng, 20000));
        s.AddSubject(genomes.back());
    }
    struct Planted {
        int oid, at;
    };
    std::vector<std::string> reads;
    std::vector<Planted> where;
    for (int p = 0; p < 40; ++p) {
        const int oid = static_cast<int>(rng() % 3);
        const std::string& g = genomes[oid];
        // Every tenth pair starts at the very beginning of the subject. The others stay 700 bases
        // clear of the end, since a mate starts at most 499 bases further on and is 100 long.
        const int at = p % 10 == 0 ? 0 : static_cast<int>(rng() % (20000 - 700));
        std::string first = g.substr(at, 100);
        if (p % 3 == 1)
            first[50 + rng() % 40] ^= 6;  // A<->G, C<->T: a substitution
        // This replaces the whole read, so a pair that meets both tests, such as p = 7, keeps only
        // the gap. The read takes 60 bases, skips 240 and takes 40 more.
        if (p % 5 == 2)
            first = g.substr(at, 60) + g.substr(at + 300, 40);  // an unsignalled gap
        const int mate_at = p % 10 == 0 ? 20000 - 100 : at + 300 + static_cast<int>(rng() % 200);
        reads.push_back(first);
        // The mate is given as the opposite strand, so the two face each other. The pair p
        // occupies reads 2p and 2p + 1.
        reads.push_back(RevComp(g.substr(mate_at, 100)));
        where.push_back({oid, at});
    }
    EnvVar anchor("MAPPER_ANCHOR");
    EnvVar small("MAPPER_USE_SMALL_WORDS");
    ASSERT_EQ(0, s.Run(reads, false, true));
    int found = 0, paired = 0;
    for (size_t p = 0; p < where.size(); ++p) {
        // The whole list is searched, not only its head, as the planted place need not be the
        // first chain. The first mate is read 2p, so its forward strand is context 4p.
        for (const HSPChain* c = s.Chains(static_cast<int>(2 * p)); c; c = c->next) {
            if (c->oid == where[p].oid && c->hsps->hsp->subject.offset == where[p].at
                && c->context == static_cast<int>(4 * p)) {
                ++found;
                paired += c->pair != nullptr;
                // Stopping at the first match counts each pair once at most, which lets found be
                // compared with the number of pairs.
                break;
            }
        }
    }
    EXPECT_EQ(static_cast<int>(where.size()), found);
    // All 40 first mates must be found, but up to two of them may lack a linked mate.
    EXPECT_GE(paired, static_cast<int>(where.size()) - 2);
}
