// The ordinary road of the preliminary stage for the subjects the protein
// road does not take, each run end to end through the traceback stage on
// small queries and subjects with planted hits: nucleotide subjects,
// translated subjects, translated queries, pattern searches and the
// profile search of translated queries.
#include "na_seqsrc.hpp"
#include "protein_fixture.hpp"
#include "rps_fixture.hpp"
#include "search_fixture.hpp"
#include "tovin_engine_private.hpp"

#include <algo/tovin/core/tovin_phi.hpp>

#include <algo/tovin/core/tovin_util.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

// A codon's index is 16 times the place of its first base in this string, plus 4 times the second,
// plus the third. ATG is 2 * 16 + 0 * 4 + 3 = 35, and kCode[35] is M.
const char kBases[] = "TCAG";
// The standard code, codons in TCAG order.
const char kCode[] = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";

/// The standard code registered as code 1.
const std::vector<uint8_t>& s_Code()
{
    // The initializer runs once per process, on the first call, and does two jobs: it builds the
    // table and registers the code. Later calls just return the table, so a test that empties the
    // registry has to register the code again by itself.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t;
        // The std::string leaves out the terminating zero of the literal, so the table gets
        // exactly 64 entries. Looping over the array itself would add a 65th.
        for (char c : std::string(kCode))
            t.push_back(AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(c)]);
        GenCodeSingletonInit();
        // Code 1 may have been registered elsewhere in the process, in which case that entry is
        // kept.
        if (!GenCodeSingletonFind(1))
            GenCodeSingletonAdd(1, t.data());
        return t;
    }();
    return table;
}

// Draws n residues, all 20 amino acids being equally likely. The generator is taken by reference
// and moves on with each residue, so adding, removing or reordering calls in a test changes all
// sequences drawn after that point.
std::vector<uint8_t> s_Protein(std::mt19937& rng, int n)
{
    static const char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(kAminoAcids[rng() % 20])]);
    return out;
}

/// Codons for protein residue codes (the first codon of each residue).
std::string s_Codons(const std::vector<uint8_t>& protein)
{
    // The result has three bases per residue, which the tests rely on when they work out
    // positions. A residue code that is not in the standard table would add nothing and shift what
    // follows.
    std::string out;
    for (uint8_t r : protein)
        for (int i = 0; i < 64; ++i)
            if (s_Code()[i] == r) {
                // Undoes the codon index: 35 gives 35 / 16 = 2 (A), 35 / 4 % 4 = 0 (T) and 35 % 4
                // = 3 (G), that is ATG for M.
                out += {kBases[i / 16], kBases[i / 4 % 4], kBases[i % 4]};
                // Without this a residue with several codons, such as L with six, would be written
                // once for each of them.
                break;
            }
    return out;
}

/// One base a byte, one bit a base.
std::vector<uint8_t> s_FourBit(const std::string& dna)
{
    // A is 1, C is 2, G is 4, and whatever is left becomes 8, the bit of T. The input must
    // therefore be plain A, C, G and T; an N would be read as T, not as an ambiguity.
    std::vector<uint8_t> out;
    for (char c : dna)
        out.push_back(c == 'A' ? 1 : c == 'C' ? 2 : c == 'G' ? 4 : 8);
    return out;
}

/// Runs both stages; the results belong to the caller.
template <class TBatch>
TovinHSPResults* s_Search(SSearch& s, TBatch& batch, const TovinSeqSrc* src)
{
    // One stream links the stages: the preliminary stage writes its hit lists to it and the
    // traceback stage reads them back, so it is freed after both. The checks here are of the
    // EXPECT kind because gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a failure the result may be null, which callers have to test for.
    TovinHSPStream* stream = s.NewStream(batch);
    EXPECT_EQ(s.Preliminary(batch, src, stream), 0);
    TovinHSPResults* results = nullptr;
    EXPECT_EQ(s.Traceback(batch, src, stream, nullptr, &results, 1), 0);
    TovinHSPStreamFree(stream);
    return results;
}

/// A nucleotide query as its six frames, one context each.
struct STranslatedQuery {
    // Both pointers are owned by the struct and released in its destructor, so a batch has to
    // outlive the searches that use it.
    TOVIN_SequenceBlk* blk = nullptr;
    TovinQueryInfo*    info = nullptr;

    explicit STranslatedQuery(const std::string& dna, ETovinProgramType program = eProgTovinx)
    {
        const std::vector<uint8_t> bits = s_FourBit(dna);
        // The translation call allocates both arrays. The offsets are needed just while the
        // contexts are filled in and are freed at the end of the constructor; the frames stay
        // alive because the sequence block refers to them.
        uint8_t* frames = nullptr;
        int* offsets = nullptr;
        TOVIN_GetAllTranslations(bits.data(), eTovinEncodingVorn4na, static_cast<int>(dna.size()),
                                 s_Code().data(), &frames, &offsets, nullptr);
        info = TovinQueryInfoNew(program, 1);
        for (int c = 0; c < 6; ++c) {
            TovinContextInfo& ctx = info->context_array[c];
            ctx.query_offset = offsets[c];
            // Neighbouring frames are separated by one sentinel byte, which belongs to neither.
            // With offsets 0 and 101 the first frame has 100 residues.
            ctx.context_length = offsets[c + 1] - offsets[c] - 1;
            // Contexts 0, 1 and 2 become frames 1, 2 and 3; contexts 3, 4 and 5 become 2 - 3 = -1,
            // 2 - 4 = -2 and 2 - 5 = -3.
            ctx.reading_frame = static_cast<int8_t>(c < 3 ? c + 1 : 2 - c);
            ctx.query_index = 0;
            ctx.is_valid = true;
            // The frames can differ by a residue in length, so the maximum is taken over all six.
            // The explicit template argument is needed because the two values have different
            // types.
            info->max_length = std::max<uint32_t>(info->max_length, ctx.context_length);
        }
        // The buffer begins with the sentinel before the first frame.
        TovinSetUp_SeqBlkNew(frames, offsets[6] - 1, &blk, true);
        free(offsets);
    }
    ~STranslatedQuery()
    {
        TovinSequenceBlkFree(blk);
        TovinQueryInfoFree(info);
    }
    // A copy would hold the same two pointers, and the second destructor would free them again.
    STranslatedQuery(const STranslatedQuery&) = delete;
    STranslatedQuery& operator=(const STranslatedQuery&) = delete;
};

// Finds the hit list of one subject for the first query. Null stands for no results, no hit list
// for the query, or no entry for this subject. The returned list still belongs to the results, so
// it must not be used after they are freed.
const TovinHSPList* s_ListOf(const TovinHSPResults* r, int oid)
{
    const TovinHitList* hl = r && r->num_queries > 0 ? r->hit_lists[0] : nullptr;
    for (int i = 0; hl && i < hl->list_count; ++i)
        if (hl->lists[i]->oid == oid)
            return hl->lists[i];
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Nucleotide subjects

TEST(NucleotideRoad, FindsPlantedStretchesOnBothStrandsAndNothingElse)
{
    // Each row is one setup of word table and extension, run on the same query and subjects, so
    // that the same planted stretches are expected from all three.
    struct STable {
        const char* what;
        int         word_size, template_length;
        bool        greedy;
    } tables[] = {
        {"long words, greedy extension", 28, 0, true},
        {"short words, dynamic programming", 11, 0, false},
        {"discontiguous words", 11, 18, false},
    };
    // The fixed seed makes the test repeatable. The expected positions depend on the lengths of
    // the pieces joined below and not on which bases are drawn.
    std::mt19937 rng(11);
    const std::string query = RandomDna(rng, 300);
    const std::string plus = RandomDna(rng, 701) + query.substr(50, 200) + RandomDna(rng, 1099);
    // The stretch covers query bases 20 to 200. Seen from the minus strand of a 300-base query
    // that is 300 - 200 = 100 to 300 - 20 = 280, the range expected for subject 2. On the subject
    // it runs from 402 to 402 + 180 = 582.
    const std::string minus =
        RandomDna(rng, 402) + RevComp(query.substr(20, 180)) + RandomDna(rng, 918);
    // The place in this list is the subject's oid: 0 holds the plus-strand stretch, 1 is unrelated
    // and 2 holds the reverse complement.
    CMemoryNucleotides db({plus, RandomDna(rng, 1000), minus});
    TovinSeqSrc* src = db.NewSource();
    for (const STable& t : tables) {
        SCOPED_TRACE(t.what);
        SNaQuery batch({query});
        SSearch s(eProgTovinn);
        s.scoring->reward = 1;
        s.scoring->penalty = -2;
        s.lookup->word_size = t.word_size;
        s.lookup->mq_template_length = t.template_length;
        // The rows without greedy extension need gap costs of their own and extension options
        // filled in again with the greedy flag off. The greedy row keeps the options that SSearch
        // starts with.
        if (!t.greedy) {
            s.scoring->gap_open = 2;
            s.scoring->gap_extend = 2;
            TOVIN_FillExtensionOptions(s.extension, eProgTovinn, false, 0, 0);
        }
        s.hit_saving->expect_value = 1e-5;  // no chance hits of the short words
        // Setup works from the options, so the changes above have to come before it.
        s.SetUp(batch);
        TovinHSPResults* results = s_Search(s, batch, src);
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(s_ListOf(results, 1), nullptr);

        struct SCase { int oid, q_from, q_to, s_from, s_to; int16_t query_frame; } cases[] = {
            {0, 50, 250, 701, 901, 1},
            // A minus-strand hit: query coordinates on the query's minus strand.
            {2, 100, 280, 402, 582, -1},
        };
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.oid);
            const TovinHSPList* list = s_ListOf(results, c.oid);
            ASSERT_NE(list, nullptr);
            // The first HSP is read next, so an empty list must end the test here.
            ASSERT_GE(list->hsp_count, 1);
            const TovinHSP* h = list->hsps[0];
            EXPECT_EQ(h->query.frame, c.query_frame);
            // Chance matches at the edges may lengthen the alignment a little.
            EXPECT_NEAR(h->query.offset, c.q_from, 4);
            EXPECT_NEAR(h->query.end, c.q_to, 4);
            EXPECT_NEAR(h->subject.offset, c.s_from, 4);
            EXPECT_NEAR(h->subject.end, c.s_to, 4);
            // Equal spans on query and subject mean that any gaps on one side are balanced on the
            // other; a planted exact copy needs none.
            EXPECT_EQ(h->query.end - h->query.offset, h->subject.end - h->subject.offset);
            EXPECT_LT(h->evalue, 1e-50);
        }
        Tovin_HSPResultsFree(results);
    }
    TovinSeqSrcFree(src);
}

TEST(NucleotideRoad, InterruptStopsAfterTheSubjectInHandAndKeepsWrittenLists)
{
    std::mt19937 rng(13);
    const std::string query = RandomDna(rng, 200);
    // Every subject holds the query.
    std::vector<std::string> subjects;
    for (int i = 0; i < 3; ++i)
        subjects.push_back(RandomDna(rng, 300) + query + RandomDna(rng, 300));
    CMemoryNucleotides db(subjects);
    TovinSeqSrc* src = db.NewSource();
    SNaQuery batch({query});
    SSearch s(eProgTovinn);
    s.scoring->reward = 1;
    s.scoring->penalty = -2;
    s.SetUp(batch);
    // The callback's state: how often it has been called, and the call from which it asks to stop.
    // stop_at has no initial value and is set before the search begins.
    struct SCounter { int calls = 0, stop_at; };
    // Each subject leads to three callback calls. Stopping at the first ends the search inside
    // subject 0; stopping at the third ends it just after subject 0 is finished.
    for (int stop_at : {1, 3}) {
        SCOPED_TRACE(stop_at);
        SCounter counter;
        counter.stop_at = stop_at;
        STovinProgress progress{0, &counter};
        TovinHSPStream* stream = s.NewStream(batch);
        // Per subject: after its window with HSPs, after its frames, after
        // the subject.
        auto interrupt = [](STovinProgress* p) -> Boolean {
            // The lambda captures nothing, so that it can be passed as a plain function pointer.
            // The counter reaches it through user_data.
            SCounter* c = static_cast<SCounter*>(p->user_data);
            // True is returned from the chosen call onwards, so a later call would ask to stop as
            // well.
            return ++c->calls >= c->stop_at;
        };
        // An interrupted preliminary stage reports 103 rather than 0, which lets a caller tell a
        // requested stop from a normal end.
        EXPECT_EQ(s.Preliminary(batch, src, stream, interrupt, &progress), 103);
        EXPECT_EQ(progress.stage, eTovinStagePreliminary);
        TovinHSPResults* results = nullptr;
        // The traceback still has to succeed after an interrupt and works on whatever lists
        // reached the stream, even if there are none.
        ASSERT_EQ(s.Traceback(batch, src, stream, nullptr, &results, 1), 0);
        // Stopped inside the first subject: nothing written.  Stopped after
        // it: its list stays and no other subject is searched.
        EXPECT_EQ(s_ListOf(results, 0) != nullptr, stop_at == 3);
        EXPECT_EQ(s_ListOf(results, 1), nullptr);
        EXPECT_EQ(s_ListOf(results, 2), nullptr);
        Tovin_HSPResultsFree(results);
        TovinHSPStreamFree(stream);
    }
    TovinSeqSrcFree(src);
}

// ---------------------------------------------------------------------------
// Translated subjects

TEST(TranslatedSubjectRoad, FindsTheCodedProteinInEachFrame)
{
    std::mt19937 rng(21);
    const std::vector<uint8_t> query = s_Protein(rng, 120);
    // The whole query is coded, so that chance similarity of the flanks
    // cannot stretch the alignment.
    const std::vector<uint8_t>& coded = query;
    // The order gives the oids: subject i is built for frames[i], which the loop over the results
    // depends on.
    const int frames[] = {1, 2, 3, -1, -2, -3};
    std::vector<std::vector<uint8_t>> subjects;
    std::vector<std::string> texts;
    for (int frame : frames) {
        // The strand read by the frame: frame offset, 150 codons, the coding stretch.
        const std::string strand =
            RandomDna(rng, std::abs(frame) - 1 + 450) + s_Codons(coded) + RandomDna(rng, 400);
        // A negative frame reads the reverse complement of what is stored. Storing the reverse
        // complement of the strand makes that frame read the strand itself, so the coded protein
        // is at the same place for all six subjects.
        texts.push_back(frame > 0 ? strand : RevComp(strand));
        subjects.push_back(s_FourBit(texts.back()));
    }
    s_Code();
    CMemorySequences db(subjects);
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTtovinn, {query});
    SSearch s(eProgTtovinn);
    // Without sum statistics HSPs are not linked, and the e-value checked below is that of the
    // single alignment.
    s.hit_saving->do_sum_stats = false;
    s.SetUp(batch);
    TovinHSPResults* results = s_Search(s, batch, src);
    ASSERT_NE(results, nullptr);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(frames[i]);
        const TovinHSPList* list = s_ListOf(results, i);
        ASSERT_NE(list, nullptr);
        const TovinHSP* h = list->hsps[0];
        EXPECT_EQ(h->subject.frame, frames[i]);
        EXPECT_EQ(h->query.offset, 0);
        EXPECT_EQ(h->query.end, 120);
        // Subject positions count residues within the frame. The frame skips its own abs(frame) -
        // 1 leading bases, then 450 / 3 = 150 codons come before the protein, which ends at 150 +
        // 120 = 270. The numbers are the same for each frame.
        EXPECT_EQ(h->subject.offset, 150);
        EXPECT_EQ(h->subject.end, 270);
        EXPECT_LT(h->evalue, 1e-30);
    }
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

TEST(TranslatedSubjectRoad, SubjectsWithoutARegisteredCodeAreReadWithTheStandardOne)
{
    std::mt19937 rng(22);
    const std::vector<uint8_t> query = s_Protein(rng, 100);
    // The 300 leading bases are 100 codons, so the protein is read in frame 1 from residue 100 to
    // 200.
    const std::string strand = RandomDna(rng, 300) + s_Codons(query) + RandomDna(rng, 300);
    struct SCase {
        const char* what;
        int         db_code;
        bool        registry;
    } cases[] = {
        {"the database's code is not registered", 11, true},
        {"no code is registered", 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes sure that the table exists and code 1 has been registered before the registry is
        // changed. The table itself does not depend on the registry and stays usable when that is
        // emptied.
        s_Code();
        if (!c.registry)
            GenCodeSingletonFini();
        CMemorySequences db({s_FourBit(strand)});
        TovinSeqSrc* src = db.NewSource();
        SQueryBatch batch(eProgTtovinn, {query});
        SSearch s(eProgTtovinn);
        s.hit_saving->do_sum_stats = false;
        // Must be set before SetUp. Code 11 is not registered by these tests, so the search has to
        // fall back on the standard code; in the other case the number is 1 but the registry is
        // empty.
        s.db.genetic_code = c.db_code;
        s.SetUp(batch);
        TovinHSPResults* results = s_Search(s, batch, src);
        const TovinHSPList* list = s_ListOf(results, 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->hsps[0]->subject.frame, 1);
        EXPECT_EQ(list->hsps[0]->subject.offset, 100);
        EXPECT_EQ(list->hsps[0]->subject.end, 200);
        Tovin_HSPResultsFree(results);
        TovinSeqSrcFree(src);
        // s_Code registers the code on its first call only, so calling it again would not bring it
        // back. Without these two lines the tests that run later in the same process would start
        // with an empty registry.
        GenCodeSingletonInit();
        GenCodeSingletonAdd(1, s_Code().data());
    }
}

// ---------------------------------------------------------------------------
// Ungapped and linked searches of protein queries

TEST(UngappedAndLinkedRoads, FindThePlantedProtein)
{
    struct SCase {
        const char*       what;
        ETovinProgramType program;
        bool              gapped, sum_stats;
    } cases[] = {
        {"ungapped protein search", eProgTovinp, false, false},
        {"ungapped protein search with linking", eProgTovinp, false, true},
        {"gapped translated subject with linking", eProgTtovinn, true, true},
    };
    s_Code();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeding inside the loop gives each case the same query, because the query is the first
        // thing drawn.
        std::mt19937 rng(71);
        const std::vector<uint8_t> query = s_Protein(rng, 80);
        std::vector<std::vector<uint8_t>> subjects;
        if (c.program == eProgTtovinn) {
            // The 210 leading bases are 70 codons, so the protein lies at residues 70 to 150 of
            // frame 1. The protein subject below has 70 residues in front of it as well, and the
            // same checks fit both kinds of subject.
            subjects.push_back(s_FourBit(RandomDna(rng, 210) + s_Codons(query) + RandomDna(rng, 150)));
            subjects.push_back(s_FourBit(RandomDna(rng, 600)));
        } else {
            std::vector<uint8_t> planted = s_Protein(rng, 70);
            planted.insert(planted.end(), query.begin(), query.end());
            subjects.push_back(planted);
            subjects.push_back(s_Protein(rng, 200));
        }
        CMemorySequences db(subjects);
        TovinSeqSrc* src = db.NewSource();
        SQueryBatch batch(c.program, {query});
        SSearch s(c.program);
        s.scoring->gapped_calculation = c.gapped;
        s.hit_saving->do_sum_stats = c.sum_stats;
        // Strict enough to keep chance hits off the unrelated subject, which is expected to have
        // no list at all.
        s.hit_saving->expect_value = 1e-3;
        s.SetUp(batch);
        TovinHSPResults* results = s_Search(s, batch, src);
        EXPECT_EQ(s_ListOf(results, 1), nullptr);
        const TovinHSPList* list = s_ListOf(results, 0);
        ASSERT_NE(list, nullptr);
        const TovinHSP* h = list->hsps[0];
        EXPECT_EQ(h->query.offset, 0);
        EXPECT_EQ(h->query.end, 80);
        EXPECT_EQ(h->subject.offset, 70);
        EXPECT_EQ(h->subject.end, 150);
        EXPECT_LT(h->evalue, 1e-20);
        Tovin_HSPResultsFree(results);
        TovinSeqSrcFree(src);
    }
}

TEST(UngappedAndLinkedRoads, UngappedHspsAreRescoredOnTheSubjectAsStored)
{
    std::mt19937 rng(73);
    // Nucleotides: the subject's N bases read as G when packed, so the
    // extension runs through the query's G run; with the ambiguities back
    // the HSP ends where the Ns begin.
    {
        const std::string query = RandomDna(rng, 250) + std::string(40, 'G') + RandomDna(rng, 10);
        // The stretch is query bases 50 to 250 followed by 40 Ns, placed at subject base 500. On
        // the packed subject the match would run on to query base 290 and subject base 740;
        // rescored with the Ns it ends at 250 and 700.
        const std::string planted = query.substr(50, 200) + std::string(40, 'N');
        CMemoryNucleotides db({RandomDna(rng, 500) + planted + RandomDna(rng, 500)});
        TovinSeqSrc* src = db.NewSource();
        SNaQuery batch({query});
        SSearch s(eProgTovinn);
        s.scoring->reward = 1;
        s.scoring->penalty = -2;
        // Without gapped alignment the ends come from the ungapped extension, and that is the
        // result whose rescoring is tested here.
        s.scoring->gapped_calculation = false;
        s.lookup->word_size = 11;
        s.lookup->lut_type = eLookupNa;
        s.hit_saving->expect_value = 1e-5;
        s.SetUp(batch);
        TovinHSPResults* results = s_Search(s, batch, src);
        const TovinHSPList* list = s_ListOf(results, 0);
        ASSERT_NE(list, nullptr);
        const TovinHSP* h = list->hsps[0];
        EXPECT_NEAR(h->query.offset, 50, 3);
        EXPECT_NEAR(h->query.end, 250, 3);
        EXPECT_NEAR(h->subject.offset, 500, 3);
        EXPECT_NEAR(h->subject.end, 700, 3);
        // The planted bases are exact copies, so after the Ns are cut off each aligned position
        // counts as an identity.
        EXPECT_EQ(h->num_ident, h->query.end - h->query.offset);
        Tovin_HSPResultsFree(results);
        TovinSeqSrcFree(src);
    }
    // Proteins: identities are counted and the percent-identity limit drops
    // the copy with a third of its residues changed.
    {
        const std::vector<uint8_t> query = s_Protein(rng, 90);
        std::vector<uint8_t> changed = query;
        // Replaces residues 0, 3, 6 and so on, 30 of the 90. Code 1 becomes 2 and all others
        // become 1, so the new residue is sure to differ. That leaves 60 of 90 identical, about 67
        // percent, which is below the limit of 80.
        for (size_t i = 0; i < changed.size(); i += 3)
            changed[i] = changed[i] == 1 ? 2 : 1;
        std::vector<uint8_t> exact = s_Protein(rng, 40);
        exact.insert(exact.end(), query.begin(), query.end());
        // The exact copy is subject 0 and the changed one subject 1; the first must survive the
        // limit and the second must be dropped.
        CMemorySequences db({exact, changed});
        TovinSeqSrc* src = db.NewSource();
        SQueryBatch batch(eProgTovinp, {query});
        SSearch s(eProgTovinp);
        s.scoring->gapped_calculation = false;
        s.hit_saving->do_sum_stats = false;
        s.hit_saving->percent_identity = 80;
        s.SetUp(batch);
        TovinHSPResults* results = s_Search(s, batch, src);
        const TovinHSPList* list = s_ListOf(results, 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->hsps[0]->num_ident, 90);
        EXPECT_EQ(s_ListOf(results, 1), nullptr);
        Tovin_HSPResultsFree(results);
        TovinSeqSrcFree(src);
    }
    // Translated subjects: identities are counted on the frame's translation.
    {
        const std::vector<uint8_t> query = s_Protein(rng, 80);
        s_Code();
        const std::string strand = RandomDna(rng, 301) + s_Codons(query) + RandomDna(rng, 99);
        CMemorySequences db({s_FourBit(strand)});
        TovinSeqSrc* src = db.NewSource();
        SQueryBatch batch(eProgTtovinn, {query});
        SSearch s(eProgTtovinn);
        s.scoring->gapped_calculation = false;
        s.hit_saving->do_sum_stats = false;
        s.SetUp(batch);
        TovinHSPResults* results = s_Search(s, batch, src);
        const TovinHSPList* list = s_ListOf(results, 0);
        ASSERT_NE(list, nullptr);
        const TovinHSP* h = list->hsps[0];
        EXPECT_EQ(h->subject.frame, 2);  // 301 = 3 * 100 + 1
        EXPECT_EQ(h->subject.offset, 100);
        // All 80 residues match, since the subject codes the query exactly. The count can come out
        // right only on the translation in frame 2.
        EXPECT_EQ(h->num_ident, 80);
        Tovin_HSPResultsFree(results);
        TovinSeqSrcFree(src);
    }
}

namespace {

/// Index callbacks: subjects 0 and 1 lie in volume 7, subject 2 in volume 8.
int s_EndedWithVolume = -1;
// Oids 0 and 1 give 7 + 0 = 7 and oid 2 gives 7 + 1 = 8. The return value is the same for all
// subjects, so the volume is the one thing that varies.
int s_OidCheck(int oid, int* volume)
{
    *volume = 7 + oid / 2;
    return 1;
}
void s_SearchEnd(int volume)
{
    // Each call overwrites the last, so the test sees the volume of the final call.
    s_EndedWithVolume = volume;
}

}  // namespace

TEST(IndexedSearch, EndsWithTheLastSubjectsVolume)
{
    struct SCase {
        const char* what;
        bool        gapped;
    } cases[] = {
        {"gapped protein search (the protein road)", true},
        {"ungapped protein search (the ordinary road)", false},
    };
    std::mt19937 rng(75);
    const std::vector<uint8_t> query = s_Protein(rng, 60);
    // The hit lies in subject 1, volume 7, while the last subject is in volume 8. The two volumes
    // differ, so ending with the volume of the last hit would be noticed.
    CMemorySequences db({s_Protein(rng, 100), query, s_Protein(rng, 100)});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TovinSeqSrc* src = db.NewSource();
        SQueryBatch batch(eProgTovinp, {query});
        SSearch s(eProgTovinp);
        s.scoring->gapped_calculation = c.gapped;
        s.hit_saving->do_sum_stats = false;
        s.SetUp(batch);
        // The callbacks are put on the lookup wrapper after SetUp and before the search that calls
        // them.
        s.wrap->index_oid_check = s_OidCheck;
        s.wrap->index_search_end = s_SearchEnd;
        // Reset for each case; otherwise the 8 left by the first case would satisfy the check in
        // the second even if the callback were not called.
        s_EndedWithVolume = -1;
        TovinHSPResults* results = s_Search(s, batch, src);
        EXPECT_NE(s_ListOf(results, 1), nullptr);
        EXPECT_EQ(s_EndedWithVolume, 8);
        Tovin_HSPResultsFree(results);
        TovinSeqSrcFree(src);
    }
}

// ---------------------------------------------------------------------------
// Translated queries

TEST(TranslatedQueryRoad, FindsTheProteinCodedOnTheMinusStrand)
{
    std::mt19937 rng(31);
    const std::vector<uint8_t> coded = s_Protein(rng, 90);
    // Frame -2 reads the reverse strand from its second base.
    const std::string strand = RandomDna(rng, 1 + 60) + s_Codons(coded) + RandomDna(rng, 41);
    // The query is stored as the reverse complement, so its minus strand reads the strand built
    // above. Frame -2 skips one base, and the next 60 bases are 20 codons: the protein is at 20 to
    // 20 + 90 = 110 along the frame.
    const std::string dna = RevComp(strand);
    // The subject is 70 unrelated residues, the 90 coded ones and a tail of 50, which places the
    // match at 70 to 160.
    std::vector<uint8_t> subject = s_Protein(rng, 70);
    subject.insert(subject.end(), coded.begin(), coded.end());
    const std::vector<uint8_t> tail = s_Protein(rng, 50);
    subject.insert(subject.end(), tail.begin(), tail.end());
    CMemorySequences db({s_Protein(rng, 200), subject});
    TovinSeqSrc* src = db.NewSource();
    STranslatedQuery batch(dna);
    SSearch s(eProgTovinx);
    s.hit_saving->do_sum_stats = false;
    s.hit_saving->expect_value = 1e-3;  // no chance hits on the unrelated subject
    s.SetUp(batch);
    TovinHSPResults* results = s_Search(s, batch, src);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(s_ListOf(results, 0), nullptr);
    const TovinHSPList* list = s_ListOf(results, 1);
    ASSERT_NE(list, nullptr);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->query.frame, -2);
    // Query coordinates along the frame; the protein is within noise of
    // its planted place on both sides.
    EXPECT_NEAR(h->query.offset, 20, 3);
    EXPECT_NEAR(h->query.end, 110, 3);
    EXPECT_NEAR(h->subject.offset, 70, 3);
    EXPECT_NEAR(h->subject.end, 160, 3);
    EXPECT_LT(h->evalue, 1e-20);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

// The left half starts at base 60, which is frame 1. The right half starts at 60 + 150 + 2 = 212,
// and 212 % 3 = 2 puts it in frame 3. An alignment within a single frame could cover one half at
// most with the planted match.
TEST(TranslatedQueryRoad, OutOfFrameSearchBridgesAFrameShift)
{
    std::mt19937 rng(33);
    const std::vector<uint8_t> coded = s_Protein(rng, 100);
    const std::vector<uint8_t> left(coded.begin(), coded.begin() + 50);
    const std::vector<uint8_t> right(coded.begin() + 50, coded.end());
    const std::string dna =
        RandomDna(rng, 60) + s_Codons(left) + "GC" + s_Codons(right) + RandomDna(rng, 40);
    std::vector<uint8_t> subject = s_Protein(rng, 70);
    subject.insert(subject.end(), coded.begin(), coded.end());
    CMemorySequences db({subject});
    TovinSeqSrc* src = db.NewSource();
    STranslatedQuery batch(dna);
    SSearch s(eProgTovinx);
    s.scoring->is_ooframe = true;
    // The price of changing frame inside an alignment. It has to be lower than what the second
    // half adds to the score, or the alignment would stop at the shift.
    s.scoring->shift_pen = 15;
    s.hit_saving->do_sum_stats = false;
    s.SetUp(batch);
    TovinHSPResults* results = s_Search(s, batch, src);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    const TovinHSP* h = list->hsps[0];
    // One alignment over the whole coded protein, across the shift.
    EXPECT_EQ(h->subject.offset, 70);
    EXPECT_EQ(h->subject.end, 170);
    // In an out-of-frame search query positions count bases, not residues: the protein begins at
    // base 60, where an in-frame search would give 60 / 3 = 20.
    EXPECT_EQ(h->query.offset, 60);
    EXPECT_LT(h->evalue, 1e-30);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

// ---------------------------------------------------------------------------
// Pattern searches

TEST(PatternRoad, AlignsOnlyAroundTheOccurrencesOfThePattern)
{
    std::mt19937 rng(41);
    // Letters without C, H and W, so that the pattern occurs only where planted.
    auto letters = [&](int n) {
        // Seventeen letters, matching the modulus below. C, H and W are all required by the
        // pattern, so random text made of these letters cannot contain it.
        static const char kLetters[] = "ARNDQEGILKMFPSTYV";
        std::string t;
        for (int i = 0; i < n; ++i)
            t += kLetters[rng() % 17];
        return t;
    };
    // CPQHEW fits the pattern: C, any two, H, any one, W. The query has 20 + 6 + 24 = 50 residues
    // with the occurrence at 20.
    const std::string query_text = letters(20) + "CPQHEW" + letters(24);
    const std::string homolog = letters(30) + query_text + letters(40);
    // The query's flanks without the pattern: similar, but no occurrence.
    const std::string no_pattern = letters(30) + query_text.substr(0, 20) + letters(6)
        + query_text.substr(26) + letters(30);
    CMemorySequences db({ProteinCodes(homolog), ProteinCodes(no_pattern)});
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgPhiTovinp, {ProteinCodes(query_text)});
    SSearch s(eProgPhiTovinp);
    // This choice decides what SetUp builds. The cast of s.wrap->table below is valid only for a
    // pattern lookup.
    s.lookup->lut_type = eLookupPhi;
    s.lookup->phi_pattern = strdup("C-x(2)-H-x-W");
    s.SetUp(batch);
    SPHIPatternSearchBlk* pattern = static_cast<SPHIPatternSearchBlk*>(s.wrap->table);
    Tovin_Message* msgs = nullptr;
    // Finds the pattern in the query. It needs the table and segments made by SetUp, and it has to
    // be done before the preliminary stage aligns around the occurrences.
    ASSERT_EQ(Tovin_SetPHIPatternInfo(eProgPhiTovinp, pattern, batch.blk, s.segments, batch.info,
                                      &msgs),
              0);
    Tovin_MessageFree(msgs);

    TovinHSPStream* stream = s.NewStream(batch);
    TovinDiagnostics* diagnostics = Tovin_DiagnosticsInit();
    ASSERT_EQ(s.Preliminary(batch, src, stream, nullptr, nullptr, diagnostics), 0);
    // One occurrence in the database, as the full search records it.
    EXPECT_EQ(diagnostics->ungapped_counts->seed_hits, 1);
    // The stages are run one by one here, so the number of database occurrences is carried over by
    // hand for the traceback. Tovin_RunFullSearch does this step itself.
    pattern->num_db_occurrences = diagnostics->ungapped_counts->seed_hits;
    TovinHSPResults* results = nullptr;
    // Called directly rather than through s.Traceback or s_Search because the pattern block has to
    // be passed along.
    ASSERT_EQ(Tovin_RunTracebackSearch(s.program, batch.blk, batch.info, src, s.scoring,
                                       s.extension, s.hit_saving, s.eff_lengths, &s.db, nullptr,
                                       s.sbp, stream, nullptr, pattern, &results, 1),
              0);
    // 44 of the 50 query residues are matched by this subject, yet it has no list: similarity
    // without an occurrence starts no alignment.
    EXPECT_EQ(s_ListOf(results, 1), nullptr);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->query.offset, 0);
    EXPECT_EQ(h->query.end, 50);
    EXPECT_EQ(h->subject.offset, 30);
    EXPECT_EQ(h->subject.end, 80);
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    Tovin_DiagnosticsFree(diagnostics);
    TovinSeqSrcFree(src);
}

TEST(TranslatedSubjectRoad, OutOfFrameSearchBridgesAFrameShift)
{
    std::mt19937 rng(23);
    const std::vector<uint8_t> query = s_Protein(rng, 120);
    const std::vector<uint8_t> left(query.begin(), query.begin() + 60);
    const std::vector<uint8_t> right(query.begin() + 60, query.end());
    const int frames[] = {2, -3};
    std::vector<std::vector<uint8_t>> subjects;
    for (int frame : frames) {
        // One inserted base between the halves moves the second half one
        // frame on.
        const std::string strand = RandomDna(rng, std::abs(frame) - 1 + 450) + s_Codons(left)
            + "A" + s_Codons(right) + RandomDna(rng, 400);
        // Read along the coding strand, the protein starts at base 1 + 450 = 451 for frame 2 and
        // at 2 + 450 = 452 for frame -3. These are the subject offsets checked below, in bases and
        // not in residues.
        subjects.push_back(s_FourBit(frame > 0 ? strand : RevComp(strand)));
    }
    s_Code();
    CMemorySequences db(subjects);
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTtovinn, {query});
    SSearch s(eProgTtovinn);
    // Lets one alignment pass from one frame to the next. Without it the two halves would be
    // separate hits, each covering 60 of the 120 query residues.
    s.scoring->is_ooframe = true;
    s.scoring->shift_pen = 15;
    s.hit_saving->do_sum_stats = false;
    s.SetUp(batch);
    TovinHSPResults* results = s_Search(s, batch, src);
    ASSERT_NE(results, nullptr);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(frames[i]);
        const TovinHSPList* list = s_ListOf(results, i);
        ASSERT_NE(list, nullptr);
        const TovinHSP* h = list->hsps[0];
        // One alignment over the whole query, across the shift.
        EXPECT_EQ(h->query.offset, 0);
        EXPECT_EQ(h->query.end, 120);
        // Subject positions count codon starts along the strand.
        EXPECT_EQ(h->subject.offset, std::abs(frames[i]) - 1 + 450);
        EXPECT_LT(h->evalue, 1e-40);
    }
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

TEST(TranslatedSubjectRoad, OutOfFrameHitsBeyondTheFirstWindowOfAFrame)
{
    // Frames of 5,666,666 residues are searched in two windows, the second
    // from 4,999,900; both planted copies lie in it.
    std::mt19937 rng(24);
    const std::vector<uint8_t> query = s_Protein(rng, 120);
    // The two halves take 180 bases each and the inserted A makes 361. The replacements below swap
    // in pieces of the same length, so the subject keeps its 17,000,000 bases.
    const std::string coded = s_Codons(std::vector<uint8_t>(query.begin(), query.begin() + 60))
        + "A" + s_Codons(std::vector<uint8_t>(query.begin() + 60, query.end()));
    const int32_t length = 17000000;
    std::string strand = RandomDna(rng, length);
    // Codon 5,500,000 of frame 2 is base 16,500,001, and codon 5,200,000 of frame -3 is base
    // 15,600,002 of the minus strand. Both codon numbers are beyond 4,999,900.
    const int32_t plus_at = 1 + 3 * 5500000;   // frame 2
    const int32_t minus_at = 2 + 3 * 5200000;  // frame -3, along the minus strand
    strand.replace(plus_at, coded.size(), coded);
    // Turns a minus-strand position into a stored one: 17,000,000 - 15,600,002 - 361 = 1,399,637.
    // That is far from the plus-strand copy, so neither overwrites the other.
    strand.replace(length - minus_at - coded.size(), coded.size(), RevComp(coded));
    s_Code();
    CMemorySequences db({s_FourBit(strand)});
    strand.clear();
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTtovinn, {query});
    SSearch s(eProgTtovinn);
    s.scoring->is_ooframe = true;
    s.scoring->shift_pen = 15;
    s.hit_saving->do_sum_stats = false;
    s.hit_saving->expect_value = 1e-10;
    s.SetUp(batch);
    TovinHSPResults* results = s_Search(s, batch, src);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<int16_t, int32_t>> found;
    for (int i = 0; i < list->hsp_count; ++i) {
        const TovinHSP* h = list->hsps[i];
        EXPECT_EQ(h->query.offset, 0);
        EXPECT_EQ(h->query.end, 120);
        // An alignment across a shift uses more than one frame, so the frame is reduced to its
        // strand before comparing.
        found.emplace_back(h->subject.frame > 0 ? 1 : -1, h->subject.offset);
    }
    // The list's own order is of no interest; sorting puts the minus strand first, as in the
    // expected list. Comparing the whole lists also catches a hit reported twice.
    std::sort(found.begin(), found.end());
    // Subject positions count bases along each strand.
    const std::vector<std::pair<int16_t, int32_t>> want = {{-1, minus_at}, {1, plus_at}};
    EXPECT_EQ(found, want);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

TEST(PatternRoad, FullSearchCountsTheDatabaseOccurrences)
{
    // Two subjects carry the pattern with the query around it, one does not.
    const std::string query_text = "MKVLAARNDQ" "CPQHEW" "GILKMFPSTY";
    const std::string other = "ARNDQEGILKMFPSTYVARNDQEGILKMFPSTYV";
    CMemorySequences db({ProteinCodes("AAAA" + query_text + "VVVV"), ProteinCodes(other),
                         ProteinCodes("PPP" + query_text)});
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgPhiTovinp, {ProteinCodes(query_text)});
    SSearch s(eProgPhiTovinp);
    s.lookup->lut_type = eLookupPhi;
    s.lookup->phi_pattern = strdup("C-x(2)-H-x-W");
    s.SetUp(batch);
    SPHIPatternSearchBlk* pattern = static_cast<SPHIPatternSearchBlk*>(s.wrap->table);
    Tovin_Message* msgs = nullptr;
    ASSERT_EQ(Tovin_SetPHIPatternInfo(eProgPhiTovinp, pattern, batch.blk, s.segments, batch.info,
                                      &msgs),
              0);
    Tovin_MessageFree(msgs);
    TovinHSPStream* stream = s.NewStream(batch);
    TovinDiagnostics* diagnostics = Tovin_DiagnosticsInit();
    TovinHSPResults* results = nullptr;
    // Runs both stages in one call. On the way it takes the number of occurrences from the
    // preliminary stage and stores it in the pattern block, which the check below reads.
    ASSERT_EQ(Tovin_RunFullSearch(s.program, batch.blk, batch.info, src, s.sbp, s.scoring, s.wrap,
                                  s.word, s.extension, s.hit_saving, s.eff_lengths, nullptr,
                                  &s.db, stream, nullptr, diagnostics, &results, nullptr,
                                  nullptr),
              0);
    EXPECT_EQ(pattern->num_db_occurrences, 2);
    EXPECT_NE(s_ListOf(results, 0), nullptr);
    EXPECT_EQ(s_ListOf(results, 1), nullptr);
    EXPECT_NE(s_ListOf(results, 2), nullptr);
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    Tovin_DiagnosticsFree(diagnostics);
    TovinSeqSrcFree(src);
}

// ---------------------------------------------------------------------------
// Subject windows

TEST(NucleotideRoad, HitAcrossAWindowBoundaryIsFoundOnceAndWhole)
{
    std::mt19937 rng(51);
    const std::string query = RandomDna(rng, 200);
    // Windows are 5,000,000 bases and overlap by 100: the next one starts
    // at 4,999,900.  The planted stretch runs from 4,999,950 to 5,000,150.
    const int at = 4999950;
    std::string subject = RandomDna(rng, 12000000);
    // The first window sees just the first 50 bases of this copy, up to 5,000,000. The second
    // starts 50 bases before it and holds all 200.
    subject.replace(at, query.size(), query);
    subject.replace(10000010, query.size(), query);
    CMemoryNucleotides db({subject});
    TovinSeqSrc* src = db.NewSource();
    SNaQuery batch({query});
    SSearch s(eProgTovinn);
    s.scoring->reward = 1;
    s.scoring->penalty = -2;
    s.SetUp(batch);
    TovinHSPResults* results = s_Search(s, batch, src);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<int, int>> found;
    // A full copy scores 200 with a reward of 1, so the limit of 150 passes it and leaves out
    // chance hits and short fragments.
    for (int i = 0; i < list->hsp_count; ++i)
        if (list->hsps[i]->query.frame > 0 && list->hsps[i]->score > 150)
            found.emplace_back(list->hsps[i]->subject.offset, list->hsps[i]->subject.end);
    std::sort(found.begin(), found.end());
    // Exactly one entry for each copy; the elements are indexed next, so a wrong count ends the
    // test.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].first, at, 3);
    EXPECT_NEAR(found[0].second, at + 200, 3);
    // In the third window, which starts at 9,999,800.
    EXPECT_NEAR(found[1].first, 10000010, 3);
    EXPECT_NEAR(found[1].second, 10000210, 3);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

// ---------------------------------------------------------------------------
// Profiles against translated queries

TEST(TranslatedProfileRoad, FindsTheProfileInTheQueryFrameThatCodesIt)
{
    std::mt19937 rng(61);
    const std::vector<uint8_t> consensus = s_Protein(rng, 60);
    SRpsFixture fx;
    // Profiles are numbered in the order they are added, and karlin_k needs one value for each.
    // The first is made from the consensus that the query codes, the second from an unrelated
    // protein.
    fx.profiles.push_back(ConsensusProfile(consensus));
    fx.profiles.push_back(ConsensusProfile(s_Protein(rng, 70)));
    fx.karlin_k = {0.1, 0.1};
    CRpsFixtureDb db(fx);
    // The subject source lists sequences in the same order and of the same lengths as the
    // profiles, so oid 0 stands for profile 0 and oid 1 for profile 1.
    CMemorySequences profiles({consensus, s_Protein(rng, 70)});
    TovinSeqSrc* src = profiles.NewSource();
    s_Code();
    const int flank_codons = 25;
    const std::string strand =
        RandomDna(rng, 2 + 3 * flank_codons)
        + s_Codons(std::vector<uint8_t>(consensus.begin() + 10, consensus.begin() + 50))
        + RandomDna(rng, 90);
    // The strand has 2 leading bases, which frame -3 skips, then 25 codons and the 40 codons of
    // consensus residues 10 to 50. The hit is therefore at 25 to 65 on the query frame and at 10
    // to 50 on the profile.
    STranslatedQuery batch(RevComp(strand), eProgRpsTtovinn);  // coded in frame -3
    SSearch s(eProgRpsTtovinn);
    s.SetUp(batch, db.Info());
    TovinHSPStream* stream = s.NewStream(batch);
    // The stages are called one by one because the traceback needs the profile database's
    // information, for which s_Search passes null.
    ASSERT_EQ(s.Preliminary(batch, src, stream), 0);
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(s.Traceback(batch, src, stream, db.Info(), &results, 1), 0);
    EXPECT_EQ(s_ListOf(results, 1), nullptr);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->query.frame, -3);
    EXPECT_NEAR(h->query.offset, flank_codons, 2);
    EXPECT_NEAR(h->query.end, flank_codons + 40, 2);
    EXPECT_NEAR(h->subject.offset, 10, 2);
    EXPECT_NEAR(h->subject.end, 50, 2);
    // After both stages the score block must not still point to the matrix of a profile.
    EXPECT_EQ(s.sbp->pssm, nullptr);
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
}

TEST(TranslatedProfileRoad, LongFramesAreSearchedInWindows)
{
    // Frames of 5,099,999 residues make two windows each, the second from
    // 4,999,900.  The coded stretch lies where the two overlap and is
    // found once.
    std::mt19937 rng(62);
    const std::vector<uint8_t> consensus = s_Protein(rng, 60);
    SRpsFixture fx;
    fx.profiles.push_back(ConsensusProfile(consensus));
    fx.profiles.push_back(ConsensusProfile(s_Protein(rng, 70)));
    fx.karlin_k = {0.1, 0.1};
    CRpsFixtureDb db(fx);
    CMemorySequences profiles({consensus, s_Protein(rng, 70)});
    TovinSeqSrc* src = profiles.NewSource();
    s_Code();
    // The 40 coded residues end at 4,999,990, before the first window's end at 5,000,000, and
    // start after 4,999,900. Both windows contain them whole and can report them.
    const int32_t at = 4999950;  // frame -3
    const int32_t length = 15300000;
    std::string strand = RandomDna(rng, 2 + 3 * at)
        + s_Codons(std::vector<uint8_t>(consensus.begin() + 10, consensus.begin() + 50));
    // Fills the strand up to 15,300,000 bases. Frame -3 skips 2 of them, and the remaining
    // 15,299,998 make 5,099,999 whole codons.
    strand += RandomDna(rng, length - strand.size());
    STranslatedQuery batch(RevComp(strand), eProgRpsTtovinn);
    strand.clear();
    SSearch s(eProgRpsTtovinn);
    s.SetUp(batch, db.Info());
    TovinHSPStream* stream = s.NewStream(batch);
    TovinDiagnostics* diagnostics = Tovin_DiagnosticsInit();
    ASSERT_EQ(s.Preliminary(batch, src, stream, nullptr, nullptr, diagnostics), 0);
    EXPECT_EQ(diagnostics->ungapped_counts->subjects_with_seeds, 12);  // 6 frames, 2 windows
    TovinHSPStreamClose(stream);
    // The lists are taken straight from the preliminary stage. A traceback could remove a
    // duplicate by itself and hide one left by the overlapping windows.
    TovinHSPResults* results = Tovin_HSPResultsFromHSPStream(stream, 1, nullptr);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    int in_frame = 0;
    for (int i = 0; i < list->hsp_count; ++i) {
        const TovinHSP* h = list->hsps[i];
        // Before the traceback the translated query is on the subject side of these HSPs, so its
        // frame and positions are read from there. In the results of the traceback, as in the test
        // above, they are on the query side.
        if (h->subject.frame != -3)
            continue;
        ++in_frame;
        EXPECT_NEAR(h->subject.offset, at, 2);
        EXPECT_NEAR(h->subject.end, at + 40, 2);
    }
    // Two windows contain the stretch, so a count of 2 would mean that their lists were joined
    // without merging the repeat.
    EXPECT_EQ(in_frame, 1);
    Tovin_HSPResultsFree(results);
    Tovin_DiagnosticsFree(diagnostics);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
}

// ---------------------------------------------------------------------------
// Ungapped HSPs of a subject whose data starts inside a packed byte

TEST(PackedStartShift, MovesHspsBackOntoTheSubject)
{
    // For each side the start, the start point for the gapped extension and the end, followed by
    // the subject frame.
    struct SEnds { int32_t q_from, q_gapped, q_to, s_from, s_gapped, s_to; int16_t frame; };
    // Plain bases move back by b. With b 2, a subject start of 1 becomes -1: it is cut to 0, and
    // the query start moves from 5 to 6 to keep the pair aligned. A gapped start that falls in
    // front of the new start is raised to it.
    struct SCase {
        const char* what;
        bool        translated;
        // In translated cases a plus-frame codon k moves b bases back. With b 1, codon k of frame
        // 1 starts at 3k - 1 = 3(k - 1) + 2, which is codon k - 1 of frame 3. On minus frames the
        // clip is at the far end: 300 - 1 = 299 bases hold 99 whole codons, so an end of 100
        // becomes 99 and the query end drops by one too.
        int32_t     b, subject_length;
        SEnds       in, out;
    } cases[] = {
        {"bases, clear of the clipped start", false, 2, 400,
         {0, 5, 30, 10, 12, 40, 1}, {0, 5, 30, 8, 10, 38, 1}},
        {"bases, starting in the clipped part", false, 2, 400,
         {5, 5, 30, 1, 3, 30, 1}, {6, 6, 30, 0, 1, 28, 1}},
        {"bases, starting at the clipped end", false, 2, 400,
         {5, 7, 30, 2, 1, 30, 1}, {5, 7, 30, 0, 0, 28, 1}},
        {"b 1: frame 1 becomes 3 and moves", true, 1, 300,
         {4, 6, 20, 0, 2, 16, 1}, {5, 6, 20, 0, 1, 15, 3}},
        {"b 1: frame 2 becomes 1 and stays", true, 1, 300,
         {4, 6, 20, 3, 5, 19, 2}, {4, 6, 20, 3, 5, 19, 1}},
        {"b 1: frame 3 becomes 2 and stays", true, 1, 300,
         {4, 6, 20, 3, 5, 19, 3}, {4, 6, 20, 3, 5, 19, 2}},
        {"b 2: frame 1 becomes 2 and moves", true, 2, 300,
         {4, 6, 20, 3, 5, 19, 1}, {4, 6, 20, 2, 4, 18, 2}},
        {"b 2: frame 2 becomes 3 and moves", true, 2, 300,
         {4, 6, 20, 3, 5, 19, 2}, {4, 6, 20, 2, 4, 18, 3}},
        {"b 2: frame 3 becomes 1 and stays", true, 2, 300,
         {4, 6, 20, 3, 5, 19, 3}, {4, 6, 20, 3, 5, 19, 1}},
        {"b 3: the frame stays and moves", true, 3, 300,
         {4, 6, 20, 5, 7, 21, 3}, {4, 6, 20, 4, 6, 20, 3}},
        {"minus frame reaching past the data loses its last codon", true, 1, 300,
         {4, 6, 20, 80, 90, 100, -1}, {4, 6, 19, 80, 90, 99, -1}},
        {"minus frame inside the data stays", true, 1, 300,
         {4, 6, 20, 70, 80, 90, -1}, {4, 6, 20, 70, 80, 90, -1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TovinHSPList* list = Tovin_HSPListNew(0);
        TovinHSP* h = nullptr;
        Tovin_HSPInit(c.in.q_from, c.in.q_to, c.in.s_from, c.in.s_to, c.in.q_gapped,
                      c.in.s_gapped, 0, 0, c.in.frame, 50, nullptr, &h);
        // The list takes over the HSP and frees it at the end. The pointer h stays usable until
        // then, which is how the moved values are read back after the shift.
        Tovin_HSPListSaveHSP(list, h);
        Tovin_HSPListShiftPackedStart(list, c.translated, c.subject_length, c.b);
        const SEnds got = {h->query.offset,   h->query.gapped_start,   h->query.end,
                           h->subject.offset, h->subject.gapped_start, h->subject.end,
                           h->subject.frame};
        // The fields are compared one by one so that a failure names the one that is wrong.
        EXPECT_EQ(got.q_from, c.out.q_from);
        EXPECT_EQ(got.q_gapped, c.out.q_gapped);
        EXPECT_EQ(got.q_to, c.out.q_to);
        EXPECT_EQ(got.s_from, c.out.s_from);
        EXPECT_EQ(got.s_gapped, c.out.s_gapped);
        EXPECT_EQ(got.s_to, c.out.s_to);
        EXPECT_EQ(got.frame, c.out.frame);
        Tovin_HSPListFree(list);
    }
}
