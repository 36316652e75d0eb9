/*
 * Exercises a pattern's whole path: text is parsed into bit masks, the masks are scanned over
 * protein residues or packed bases, and the occurrences are recorded on a query. Small owning
 * structs build the score block, pattern and query and free them at scope end, so a test can stop
 * early on a failed ASSERT. Scans go through s_Scan, which turns the engine's flat array of
 * integers into pairs that compare directly with the expected ones. The last part checks the
 * packed scan on random bases against two slower ways of getting the same hits: a plain loop
 * written here, and the engine with its lookup tables removed.
 */
#include <algo/tovin/core/tovin_phi.hpp>
#include <algo/tovin/core/tovin_setup.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;

namespace {

// Both offsets are inclusive and count from zero, so {7, 3} is a match of five residues. Pairs
// stay in the order the scan gave them, and comparing two lists checks that order too.
typedef std::vector<std::pair<int, int>> THits;  // (end, start)

// Owns the score block through a raw pointer, so it stays a local: a copy would free the same
// block twice.
struct SScoreBlk {
    TovinScoreBlk* sbp;
    explicit SScoreBlk(uint8_t alphabet) : sbp(TovinScoreBlkNew(alphabet, 1)) {}
    ~SScoreBlk() { TovinScoreBlkFree(sbp); }
};

/// A parsed pattern with its messages.
struct SPattern {
    // Both pointers start as null because the parser fills them through their addresses; a clean
    // parse leaves messages null, which the tests check.
    SPHIPatternSearchBlk* blk = nullptr;
    Tovin_Message* messages = nullptr;
    int16_t status;
    SPattern(const std::string& text, bool is_dna = false)
    {
        // The score block is gone once the constructor ends, while the pattern is scanned long
        // after, so a parsed pattern must not depend on it.
        SScoreBlk sb(is_dna ? kTovinAlphabetNucleotide : kTovinAlphabetProtein);
        status = SPHIPatternSearchBlkNew(text.c_str(), is_dna, sb.sbp, &blk, &messages);
    }
    ~SPattern()
    {
        // This also runs for patterns that failed to parse, whose block still has to be freed.
        SPHIPatternSearchBlkFree(blk);
        Tovin_MessageFree(messages);
    }
    // Answers an empty string when there is no message or it has no text, so a comparison with an
    // expected text fails instead of reading through null.
    std::string Message() const { return messages && messages->text ? messages->text : ""; }
};

std::vector<uint8_t> s_Protein(const std::string& letters)
{
    std::vector<uint8_t> out;
    // The cast to an unsigned byte keeps the table index from going negative where char is signed.
    for (char c : letters)
        out.push_back(AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(c)]);
    return out;
}

/// Four bases to a byte, the first in the highest bits.
std::vector<uint8_t> s_Packed(const std::string& bases)
{
    // Rounds up to whole bytes: five bases take (5 + 3) / 4 = 2 bytes. Unused low bits stay zero
    // and look like bases, so the number of bases has to travel separately.
    std::vector<uint8_t> out((bases.size() + 3) / 4, 0);
    // Base 5, for instance, goes into byte 5 / 4 = 1, shifted left by 2 * (3 - 1) = 4 bits.
    for (size_t i = 0; i < bases.size(); ++i)
        out[i / 4] |= IUPACNA_TO_TOVINNA[static_cast<uint8_t>(bases[i])] << (2 * (3 - i % 4));
    return out;
}

// For packed input, len is the number of bases, not the number of bytes in seq.
THits s_Scan(const SPattern& p, const std::vector<uint8_t>& seq, int len, bool is_dna)
{
    // Each hit takes two integers, its end and its start, hence twice the bound on hits.
    std::vector<int32_t> hits(2 * kPHIMaxHits);
    // The count returned is of integers written, not of hits: two hits give 4, and the loop below
    // steps by two.
    const int n = FindPatternHits(hits.data(), seq.data(), len, is_dna, p.blk);
    THits out;
    for (int i = 0; i < n; i += 2)
        out.emplace_back(hits[i], hits[i + 1]);
    return out;
}

THits s_ScanProtein(const std::string& pattern, const std::string& seq)
{
    SPattern p(pattern);
    EXPECT_EQ(p.status, 0) << pattern;
    return s_Scan(p, s_Protein(seq), static_cast<int>(seq.size()), false);
}

int s_Code(char residue) { return AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(residue)]; }
// A pattern position is stored as a set of residues, one bit for each residue code; sets are
// joined with | and complemented with ~.
int32_t s_Bit(char residue) { return 1 << s_Code(residue); }

}  // namespace

TEST(PhiPattern, SyntaxErrorsGiveTheirMessages)
{
    // The 330-letter case pins the limit: that length is already refused. Repeat counts are
    // measured after expansion, so A(200)C(130) is too long at 330 positions although its text has
    // 12 characters.
    const struct {
        std::string pattern;
        const char* message;
    } cases[] = {
        {"[A", "pattern description has a non-alphabeticcharacter inside a bracket"},
        {"[A1]", "pattern description has a non-alphabeticcharacter inside a bracket"},
        {"C{L", "pattern description has a non-alphabeticcharacter inside a bracket"},
        {std::string(331, 'A'), "Pattern is too long (331 but only 330 supported)"},
        {std::string(330, 'A'), "Pattern is too long (330 but only 330 supported)"},
        {"A(400)", "Pattern is too long"},
        {"A(200)C(130)", "Pattern is too long"},
        {"X(200,300)X(200,300)", "Pattern too long"},
        {"A1", "pattern description has an unexpected character '1'"},
        {"A-*", "pattern description has an unexpected character '*'"},
        {"X(3,2)", "pattern description has a malformed wildcard range"},
        {"X(-1,2)", "pattern description has a malformed wildcard range"},
        {"A(x)", "pattern description has a malformed repeat count"},
        {"A(3", "pattern description has a malformed repeat count"},
        {"", "pattern description is empty"},
        {"-.<>", "pattern description is empty"},
    };
    for (const auto& c : cases) {
        SPattern p(c.pattern);
        EXPECT_EQ(p.status, -1) << c.pattern;
        EXPECT_NE(p.blk, nullptr) << "the half-built block stays for the caller";
        EXPECT_EQ(p.Message(), c.message) << c.pattern;
        // Must be an ASSERT, since the next line reads through the pointer.
        ASSERT_NE(p.messages, nullptr);
        EXPECT_EQ(p.messages->level, eSeverityWarning);
    }
    // Without a message slot the failure is still reported.
    SScoreBlk sb(kTovinAlphabetProtein);
    SPHIPatternSearchBlk* blk = nullptr;
    EXPECT_EQ(SPHIPatternSearchBlkNew("[A", false, sb.sbp, &blk, nullptr), -1);
    // Freeing answers null, for a null argument too, so callers can assign the result back to
    // their pointer.
    EXPECT_EQ(SPHIPatternSearchBlkFree(blk), nullptr);
    EXPECT_EQ(SPHIPatternSearchBlkFree(nullptr), nullptr);
}

TEST(PhiPattern, VariableWildcardExpandsIntoAlternatives)
{
    SPattern p("c-x(2,4)-[livm]");
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.messages, nullptr);
    // The kept text is the upper-case form of what was typed; later messages quote this form.
    EXPECT_STREQ(p.blk->pattern_text, "C-X(2,4)-[LIVM]");
    EXPECT_EQ(p.blk->pattern_kind, ePHIPatternFitsWord);
    const int32_t livm = s_Bit('L') | s_Bit('I') | s_Bit('V') | s_Bit('M');
    const int32_t* pos = p.blk->multi_word->positions;
    EXPECT_EQ(pos[0], s_Bit('C'));
    EXPECT_EQ(pos[1], kPHIAnyResidue);
    EXPECT_EQ(pos[2], kPHIAnyResidue);
    // x(2,4) becomes two required wildcards followed by one entry for its optional part, stored as
    // a negative number: 4 - 2 = 2 gives -2.
    EXPECT_EQ(pos[3], -2);
    EXPECT_EQ(pos[4], livm);
    // Alternatives of lengths 5, 4 and 6 end at expanded positions 4, 8 and 14.
    EXPECT_EQ(p.blk->one_word->match_mask, (1 << 4) | (1 << 8) | (1 << 14));
    // The shortest form is C, two wildcards and one residue of the class.
    EXPECT_EQ(p.blk->min_match_length, 4);
    const int32_t* masks = p.blk->one_word->position_masks;
    const int c = s_Code('C'), l = s_Code('L');
    // Bits 0, 5 and 9 are where the three alternatives start with C. The other constants are their
    // wildcards, which admit C as well: 0x0E is bits 1 to 3, 0xC0 bits 6 and 7, 0x3C00 bits 10 to
    // 13. The mask 0x7FFF limits the check to the 15 expanded positions; the class positions 4, 8
    // and 14 stay clear because C is not in it.
    EXPECT_EQ(masks[c] & 0x7FFF, (1 << 0) | (1 << 5) | (1 << 9) | 0x0E | 0xC0 | 0x3C00);
    EXPECT_EQ(masks[l] & ((1 << 4) | (1 << 8) | (1 << 14)), (1 << 4) | (1 << 8) | (1 << 14));
    EXPECT_GT(p.blk->probability, 0.0);
    EXPECT_LE(p.blk->probability, 1.0);
}

TEST(PhiPattern, ElementsAndProbabilities)
{
    // The expected probabilities are built from the standard residue composition, so the test
    // holds no frequencies of its own.
    SScoreBlk sb(kTovinAlphabetProtein);
    Tovin_ResFreq* rfp = Tovin_ResFreqNew(sb.sbp);
    Tovin_ResFreqStdComp(sb.sbp, rfp);
    const double pa = rfp->prob[s_Code('A')];
    const double pc = rfp->prob[s_Code('C')];
    Tovin_ResFreqFree(rfp);

    // Fixed elements multiply their probabilities, a bracket adds those of its residues and a
    // brace takes them from 1. A variable wildcard multiplies by its maximum less its minimum:
    // X(1,3) gives 3 - 1 = 2. The minimum length counts the shortest form, here 1 + 1 + 1 = 3. An
    // empty bracket admits nothing, yet still takes up one position.
    const struct {
        const char* pattern;
        int32_t first;
        double probability;
        int min_length;
    } cases[] = {
        {"A", s_Bit('A'), pa, 1},
        {"A(3)", s_Bit('A'), pa * pa * pa, 3},
        {"[AC]", s_Bit('A') | s_Bit('C'), pa + pc, 1},
        {"{AC}", kPHIAnyResidue & ~(s_Bit('A') | s_Bit('C')), 1 - pa - pc, 1},
        {"{}", kPHIAnyResidue, 1.0, 1},
        {"[]", 0, 0.0, 1},
        {"X", kPHIAnyResidue, 1.0, 1},
        {"U", kPHIAnyU, 1.0, 1},
        {"A-X(2)-C", s_Bit('A'), pa * pc, 4},
        {"A X(1,3) C", s_Bit('A'), pa * pc * 2, 3},
        {"A X(2,2) C", s_Bit('A'), pa * pc, 4},  // a fixed range keeps the probability
    };
    for (const auto& c : cases) {
        SPattern p(c.pattern);
        ASSERT_EQ(p.status, 0) << c.pattern;
        EXPECT_EQ(p.blk->multi_word->positions[0], c.first) << c.pattern;
        EXPECT_NEAR(p.blk->probability, c.probability, 1e-12) << c.pattern;
        EXPECT_EQ(p.blk->min_match_length, c.min_length) << c.pattern;
    }
    // Parsing stops at a line end; variable wildcards at the ends are dropped.
    SPattern stop("AC\nDDDD");
    // With just A and C left there is one alternative, which ends at position 1; the same holds
    // for the two patterns below.
    EXPECT_EQ(stop.blk->one_word->match_mask, 1 << 1);
    SPattern tail("A-C-X(0,3)");
    EXPECT_EQ(tail.blk->one_word->match_mask, 1 << 1);
    SPattern head("X(0,3)-A-C");
    EXPECT_EQ(head.blk->one_word->match_mask, 1 << 1);
    EXPECT_EQ(head.blk->multi_word->positions[0], s_Bit('A'));
}

TEST(PhiPattern, RepresentationKinds)
{
    SPattern words("A(40)");
    ASSERT_EQ(words.status, 0);
    EXPECT_EQ(words.blk->pattern_kind, ePHIPatternWords);
    EXPECT_EQ(words.blk->min_match_length, 40);
    // A word holds 30 positions, so 40 of them fill one word and take 10 bits of the next. The
    // match ends in the second word at bit 40 - 30 - 1 = 9, and the first word has no end bit.
    EXPECT_EQ(words.blk->multi_word->num_words, 2);
    EXPECT_EQ(words.blk->multi_word->word_match_masks[0], 0);
    EXPECT_EQ(words.blk->multi_word->word_match_masks[1], 1 << 9);
    const int a = s_Code('A');
    EXPECT_EQ(words.blk->multi_word->word_letter_masks[a][0], 0x3FFFFFFF);
    EXPECT_EQ(words.blk->multi_word->word_letter_masks[a][1], 0x3FF);

    // Too many alternatives to expand: kept as segments split at the variable wildcards.
    SPattern seg("[ST]-X(0,5)-W-X(0,5)-[ST]-X(0,5)-[ST]-X(0,5)-[ST]");
    ASSERT_EQ(seg.status, 0);
    EXPECT_EQ(seg.blk->pattern_kind, ePHIPatternSegments);
    const SPHISegmentItems* items = seg.blk->multi_word->segments;
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(seg.blk->multi_word->num_words, 5);
    // The segment W admits one residue where the others admit S or T, so it is the rarest.
    EXPECT_EQ(items->rarest_segment, 1);
    // Five single-residue segments plus one entry for each of the four variable wildcards.
    EXPECT_EQ(items->num_positions, 9);
    EXPECT_EQ(items->segment_length[0], 1);
    // The spacing belongs to the segment before the gap and holds the widest gap allowed; the last
    // segment has nothing after it and gets 0.
    EXPECT_EQ(items->segment_spacing[0], 5);
    EXPECT_EQ(items->segment_spacing[4], 0);
    EXPECT_EQ(seg.blk->multi_word->word_match_masks[2], 1);

    // Ranges with more alternatives than a count holds are segments too.
    SPattern wide("A-X(1,4646)-X(1,466)-X(1,4646)-C");
    // The three ranges multiply to 4646 * 466 * 4646, about 10 billion, which does not fit in 32
    // bits. A wrapped product could look small enough to expand.
    ASSERT_EQ(wide.status, 0);
    EXPECT_EQ(wide.blk->pattern_kind, ePHIPatternSegments);

    // A nucleotide pattern over 30 positions is split every 30 positions.
    SPattern dna("A(35)", true);
    ASSERT_EQ(dna.status, 0);
    EXPECT_EQ(dna.blk->pattern_kind, ePHIPatternSegments);
    EXPECT_EQ(dna.blk->multi_word->num_words, 2);
    EXPECT_EQ(dna.blk->multi_word->segments->segment_length[0], 30);
    EXPECT_EQ(dna.blk->multi_word->segments->segment_length[1], 5);
    // The end bit of a segment is its length less one, so 30 positions end at bit 29.
    EXPECT_EQ(dna.blk->multi_word->word_match_masks[0], 1 << 29);
}

TEST(PhiPattern, BitHelpers)
{
    // Starting from -2, a value the function never answers in these cases, shows that both outputs
    // are written.
    int32_t one = -2, only = -2;
    // The first output is the lowest bit set in both numbers, the second the highest mask bit
    // passed on the way there, or -1 if none was. For 0x110 against 0x111, bit 0 is passed and bit
    // 4 is shared.
    EXPECT_TRUE(_PHIGetRightOneBits(0x110, 0x111, &one, &only));
    EXPECT_EQ(one, 4);
    EXPECT_EQ(only, 0);
    EXPECT_TRUE(_PHIGetRightOneBits(0x1, 0x111, &one, &only));
    EXPECT_EQ(one, 0);
    EXPECT_EQ(only, -1);
    // With no shared bit the search passes mask bits 0, 4 and 8 and ends with 8. The first output
    // is then 0, as it is for a real match at bit 0, so the return value has to be checked first.
    EXPECT_FALSE(_PHIGetRightOneBits(0x2, 0x111, &one, &only));
    EXPECT_EQ(one, 0);
    EXPECT_EQ(only, 8);

    int32_t w[3] = {0x3FFFFFFF, 0, 0x20000000};
    // Shifts the words as one long number of 30-bit digits, lowest word first, with 1 entering at
    // the bottom. Word 0 stays full and carries a bit into word 1; the top bit of word 2 is pushed
    // out, leaving 0, and the call returns 1.
    EXPECT_EQ(_PHIPatternWordsLeftShift(w, 1, 3), 1);
    EXPECT_EQ(w[0], 0x3FFFFFFF);
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(w[2], 0);
    int32_t r[3];
    const int32_t b[3] = {0, 2, 0};
    // Tells whether any word of the result is nonzero: here 1 & 2 is 0, and after the OR below
    // word 1 is 3, so 3 & 2 leaves a bit.
    EXPECT_FALSE(_PHIPatternWordsBitwiseAnd(r, w, b, 3));
    _PHIPatternWordsBitwiseOr(w, b, 3);
    EXPECT_EQ(w[1], 3);
    EXPECT_TRUE(_PHIPatternWordsBitwiseAnd(r, w, b, 3));
}

TEST(PhiScan, OccurrencesAtPlantedOffsets)
{
    const std::string bg(30, 'A');
    std::string seq = bg;
    seq.replace(3, 5, "CGGGL");
    seq.replace(20, 5, "CKKKV");
    EXPECT_EQ(s_ScanProtein("C-x(3)-[LIVM]", seq), (THits{{7, 3}, {24, 20}}));
    // Each alternative of a variable wildcard is found with its own length.
    EXPECT_EQ(s_ScanProtein("C-x(2,4)-[LIVM]", "ACGGLACGGGGLACGGGM"),
              (THits{{4, 1}, {11, 6}, {17, 13}}));
    // The gaps are one and five residues, just outside 2 to 4 on either side.
    EXPECT_EQ(s_ScanProtein("C-x(2,4)-[LIVM]", "ACGLACGGGGGL"), THits{});
    // The W at offset 1 follows the excluded P, so the one at offset 3 is the sole match.
    EXPECT_EQ(s_ScanProtein("{P}W", "PWAW"), (THits{{3, 2}}));

    // Several words: one alternative of 37 positions, then three of 32 to 34.
    const std::string far = "GGGGGW" + std::string(35, 'A') + "WGG";
    EXPECT_EQ(s_ScanProtein("W-x(35)-W", far), (THits{{41, 5}}));
    const std::string three = "W" + std::string(30, 'A') + "W" + std::string(32, 'A') + "W";
    // The W at offset 31 ends the first match, with a gap of 30, and starts the second, with a gap
    // of 32: occurrences may overlap.
    EXPECT_EQ(s_ScanProtein("W-x(30,32)-W", three), (THits{{31, 0}, {64, 31}}));

    // Segments: each gap within its variable wildcard's range.
    const char* segmented = "W-X(0,5)-C-X(0,5)-D-X(0,5)-E";
    {
        SPattern p(segmented);
        // Makes sure the three scans below really take the segment path.
        ASSERT_EQ(p.blk->pattern_kind, ePHIPatternSegments);
    }
    // The gaps are 2, 0 and 5, all within range. The next sequence widens the last gap to 6, and
    // the one after has the letters in the wrong order.
    EXPECT_EQ(s_ScanProtein(segmented, "GGWGGCDGGGGGEGG"), (THits{{12, 2}}));
    EXPECT_EQ(s_ScanProtein(segmented, "GGWGGCDGGGGGGEG"), THits{});
    EXPECT_EQ(s_ScanProtein(segmented, "EDCWGG"), THits{});

    // _PHITovinFindHitsShort is the one-word scan itself.
    SPattern p("C-x(3)-[LIVM]");
    std::vector<int32_t> hits(2 * kPHIMaxHits);
    const std::vector<uint8_t> res = s_Protein(seq);
    EXPECT_EQ(_PHITovinFindHitsShort(hits.data(), res.data(), 30, p.blk), 4);
    EXPECT_EQ(hits[2], 24);
    EXPECT_EQ(hits[3], 20);
}

TEST(PhiScan, ScanStopsAtTheHitBound)
{
    // There are 500 more matches than the bound. The buffer in s_Scan has room for exactly
    // kPHIMaxHits pairs, so a scan that ran on would write past its end.
    const std::string many(kPHIMaxHits + 500, 'W');
    EXPECT_EQ(s_ScanProtein("W", many).size(), static_cast<size_t>(kPHIMaxHits));
    EXPECT_EQ(s_ScanProtein("W-X(0,1)-W", many).size(), static_cast<size_t>(kPHIMaxHits));
}

TEST(PhiScan, PackedNucleotides)
{
    // The two A(35) cases sit on either side of the length limit, with a run of 35 and one of 34,
    // in a pattern that needs two segments.
    const struct {
        const char* pattern;
        std::string bases;
        THits hits;
    } cases[] = {
        {"ACGT", "TTTACGTTTACGTT", {{6, 3}, {12, 9}}},
        {"ANT", "GAGTCACTT", {{3, 1}, {7, 5}}},
        {"A[CG]T", "ACTAGTATT", {{2, 0}, {5, 3}}},
        {"A(35)", "TTT" + std::string(35, 'A') + "TTT", {{37, 3}}},
        {"A(35)", "TTT" + std::string(34, 'A') + "TTT", {}},
    };
    for (const auto& c : cases) {
        SPattern p(c.pattern, true);
        ASSERT_EQ(p.status, 0) << c.pattern;
        EXPECT_EQ(s_Scan(p, s_Packed(c.bases), static_cast<int>(c.bases.size()), true), c.hits)
            << c.pattern << " in " << c.bases;
    }
}

namespace {

/// A one-context protein query with its pattern.
struct SQuery {
    TOVIN_SequenceBlk* seq = nullptr;
    TovinQueryInfo* info = TovinQueryInfoNew(eProgPhiTovinp, 1);
    TovinSeqLoc* ranges = nullptr;
    SPattern pattern;
    std::vector<uint8_t> res;
    SQuery(const std::string& letters, const char* text) : pattern(text), res(s_Protein(letters))
    {
        TovinSetUp_SeqBlkNew(res.data(), static_cast<int>(res.size()), &seq, false);
        // TovinQueryInfoNew is given no length, so the context's length is entered here.
        info->context_array[0].context_length = static_cast<int>(res.size());
    }
    ~SQuery()
    {
        TovinSequenceBlkFree(seq);
        TovinQueryInfoFree(info);
        // The tests add the ranges themselves after construction, but they are freed here with the
        // rest.
        TovinSeqLocFree(ranges);
    }
};

}  // namespace

TEST(PhiQuery, OccurrencesInUnmaskedRanges)
{
    std::string q(60, 'A');
    q.replace(2, 5, "CGGGL");
    q.replace(20, 5, "CGGGL");   // masked
    q.replace(40, 6, "CGGGGL");
    SQuery s(q, "C-x(3,4)-[LIVM]");
    // The two ranges leave out offsets 16 to 29, and with them the occurrence planted at 20.
    TovinSeqLocNew(&s.ranges, 0, 15);
    TovinSeqLocNew(&s.ranges, 30, 59);
    ASSERT_EQ(PHIGetPatternOccurrences(s.pattern.blk, s.seq, s.ranges, false, s.info), 2);
    const SPHIQueryInfo* hits = s.info->pattern_hits;
    ASSERT_EQ(hits->num_occurrences, 2);
    // Unlike scan hits, occurrences are stored as start and length, and the start counts from the
    // beginning of the query: the second one is 40, not 10 within its range.
    EXPECT_EQ(hits->occurrences[0].offset, 2);
    EXPECT_EQ(hits->occurrences[0].length, 5);
    EXPECT_EQ(hits->occurrences[1].offset, 40);
    EXPECT_EQ(hits->occurrences[1].length, 6);

    // The record grows past its first capacity.
    SQuery many(std::string(20, 'W'), "W");
    TovinSeqLocNew(&many.ranges, 0, 19);
    EXPECT_EQ(PHIGetPatternOccurrences(many.pattern.blk, many.seq, many.ranges, false, many.info),
              20);
    EXPECT_EQ(many.info->pattern_hits->occurrences[19].offset, 19);

    EXPECT_EQ(PHIGetPatternOccurrences(nullptr, s.seq, s.ranges, false, s.info), -1);
}

TEST(PhiQuery, SetupRegistersThePattern)
{
    SQuery found("AACGGGLAA", "C-x(3)-L");
    TovinSeqLocNew(&found.ranges, 0, 8);
    Tovin_Message* messages = nullptr;
    ASSERT_EQ(Tovin_SetPHIPatternInfo(eProgPhiTovinp, found.pattern.blk, found.seq, found.ranges,
                                      found.info, &messages), 0);
    EXPECT_EQ(messages, nullptr);
    const SPHIQueryInfo* hits = found.info->pattern_hits;
    EXPECT_EQ(hits->num_occurrences, 1);
    EXPECT_STREQ(hits->pattern_text, "C-X(3)-L");
    EXPECT_DOUBLE_EQ(hits->probability, found.pattern.blk->probability);
    // The length adjustment is the five positions of C-X(3)-L.
    EXPECT_EQ(found.info->context_array[0].length_adjustment, 5);

    // The first query has no occurrence; the second is nothing but the occurrence, five residues
    // out of five, and is refused as well.
    const struct {
        const char* query;
        const char* message;
    } failures[] = {
        {"AAAAAAAAA", "The pattern C-X(3)-L was not found in the query."},
        {"CGGGL", "The pattern (C-X(3)-L) may not cover the entire query."},
    };
    for (const auto& f : failures) {
        SQuery s(f.query, "C-x(3)-L");
        // Range ends are inclusive, hence the length less one.
        TovinSeqLocNew(&s.ranges, 0, static_cast<int>(strlen(f.query)) - 1);
        Tovin_Message* m = nullptr;
        EXPECT_EQ(Tovin_SetPHIPatternInfo(eProgPhiTovinp, s.pattern.blk, s.seq, s.ranges, s.info,
                                          &m), -1);
        ASSERT_NE(m, nullptr) << f.query;
        EXPECT_STREQ(m->text, f.message);
        EXPECT_EQ(m->level, eSeverityWarning);
        Tovin_MessageFree(m);
    }
}

namespace {

/// Occurrences by trying, at every end position, each alternative of a
/// one-word pattern in order, base by base.
THits s_NaiveScan(const SPHIPatternSearchBlk* blk, const std::string& bases)
{
    const uint32_t match = static_cast<uint32_t>(blk->one_word->match_mask);
    std::vector<std::pair<int, int>> alternatives;  // first and last position
    // Alternatives lie back to back in the word, so each end bit closes one and the next starts
    // right after it. End bits 4, 8 and 14 give the position pairs (0, 4), (5, 8) and (9, 14).
    for (int j = 0, first = 0; j < kPHIBitsPerWord; ++j)
        if (match & (1u << j)) {
            alternatives.emplace_back(first, j);
            first = j + 1;
        }
    THits out;
    for (int i = 0; i < static_cast<int>(bases.size()); ++i)
        for (auto& a : alternatives) {
            const int start = i - (a.second - a.first);
            // A negative start means this alternative is longer than the bases read so far; ok
            // then stops the loop before it indexes bases.
            bool ok = start >= 0;
            for (int j = a.first; ok && j <= a.second; ++j) {
                const uint8_t letter = static_cast<uint8_t>(bases[start + j - a.first]);
                const int base = IUPACNA_TO_TOVINNA[letter];
                // Masks are indexed by base, and bit j tells whether that base may stand at
                // expanded position j.
                ok = (blk->one_word->position_masks[base] >> j) & 1;
            }
            if (ok) {
                out.emplace_back(i, start);
                // An end position gives at most one hit, from the first alternative in word order
                // that fits. Without this stop, ends matched by several alternatives would be
                // listed more than once and differ from the engine.
                break;
            }
        }
    return out;
}

/// Random bases with copies of `motif` (each base changed now and then).
std::string s_PlantedBases(std::mt19937& rng, const std::string& motif, int length)
{
    static const char kBases[] = "ACGT";
    std::string s;
    while (static_cast<int>(s.size()) < length) {
        // About one round in three plants the motif, and each of its letters has one chance in ten
        // of being redrawn, so near misses turn up beside true matches.
        if (rng() % 3 == 0) {
            for (char c : motif)
                s += rng() % 10 == 0 ? kBases[rng() % 4] : c;
        } else {
            // Adds 1 to 12 bases, never zero, so the outer loop moves forward each time this
            // branch runs.
            for (int k = rng() % 12; k >= 0; --k)
                s += kBases[rng() % 4];
        }
    }
    // The last round may overshoot; cutting back can leave part of a motif at the very end.
    s.resize(length);
    return s;
}

}  // namespace

TEST(PhiScan, PackedBytesMatchTheBaseByBaseScan)
{
    // Patterns whose alternatives all have four bases or more go a byte at
    // a time; the others (GC-x(0,2)-G and ACG here), and
    // segments shorter than four, base by base.
    const struct {
        // Each motif is one match of its pattern; the last has 16 bases between its two halves,
        // inside the range 15 to 19.
        const char* pattern;
        const char* motif;
    } cases[] = {
        {"ACGT", "ACGT"},
        {"AC-N-GT", "ACAGT"},
        {"[AG]C-N(2)-T", "GCTTT"},
        {"A-x(0,3)-CGTA", "AGGCGTA"},
        {"{A}AAA", "CAAA"},
        {"NNNN", "ACGT"},
        {"GC-x(0,2)-G", "GCAG"},
        {"ACG", "ACG"},
        {"ACGTACGTACGTACGTACGTACGTACGTACGTAC", "ACGTACGTACGTACGTACGTACGTACGTACGTAC"},
        {"ACGTN(3)-x(1,5)-GGCCTTAAGGCCTTAAGGCCTTAAGGCCTTAA",
         "ACGTTTTAAGGCCTTAAGGCCTTAAGGCCTTAAGGCCTTAA"},
        {"TTGACA-x(15,19)-TATAAT", "TTGACAACGTACGTACGTACGTTATAAT"},
    };
    // A fixed seed repeats the same sequences on each run, so a failure can be reproduced.
    std::mt19937 rng(7135);
    for (const auto& c : cases) {
        SPattern p(c.pattern, true);
        ASSERT_EQ(p.status, 0) << c.pattern;
        SPHIPatternSearchBlk* blk = p.blk;
        if (blk->pattern_kind == ePHIPatternFitsWord) {
            EXPECT_NE(blk->one_word->dna_tables, nullptr) << c.pattern;
        }
        size_t found = 0;
        for (int trial = 0; trial < 20; ++trial) {
            const std::string bases = s_PlantedBases(rng, c.motif, 100 + rng() % 300);
            const auto packed = s_Packed(bases);
            // Drops 0 to 3 bases from the length but not from the packed bytes, so scans can end
            // inside a byte with real bases after the end. With 101 bases and a length of 99, the
            // last byte still holds base 99, which must not count.
            const int len = static_cast<int>(bases.size()) - static_cast<int>(rng() % 4);
            const THits got = s_Scan(p, packed, len, true);
            found += got.size();
            if (blk->pattern_kind == ePHIPatternFitsWord) {
                // The plain scan gets the shortened string, so both see the same end.
                EXPECT_EQ(got, s_NaiveScan(blk, bases.substr(0, len)))
                    << c.pattern << " in " << bases;
                continue;
            }
            // Segments: the same scan with the tables taken away.
            SPHIDnaTables* tables = blk->multi_word->dna_tables;
            // Without tables the engine falls back to going base by base, which gives a second
            // result to compare with for patterns s_NaiveScan cannot handle.
            blk->multi_word->dna_tables = nullptr;
            EXPECT_EQ(got, s_Scan(p, packed, len, true)) << c.pattern << " in " << bases;
            // Put back so that the next trial uses the tables again and the block holds them when
            // it is freed.
            blk->multi_word->dna_tables = tables;
        }
        // Two empty lists compare equal, so the comparisons mean something only if the trials
        // together found at least one hit.
        EXPECT_GT(found, 0u) << c.pattern;
    }
}
