// Range lists, sequence blocks, translation, query information and chunks.
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vorn;

// Copies the ranges in list order, so a comparison with its result checks order as well as bounds.
// A null list gives an empty vector, and the list itself is left untouched.
static std::vector<std::pair<int, int>> s_Ranges(const TovinSeqLoc* l)
{
    std::vector<std::pair<int, int>> v;
    for (; l; l = l->next_loc)
        v.emplace_back(l->seq_range->left, l->seq_range->right);
    return v;
}

typedef std::vector<std::pair<int, int>> TRanges;

TEST(MaskLists, CombineRestrictReverse)
{
    TovinSeqLoc* l = nullptr;
    TovinSeqLocNew(&l, 40, 50);
    TovinSeqLocNew(&l, 15, 30);
    TovinSeqLocNew(&l, 10, 20);
    // Combining both sorts and merges: 15-30 and 10-20 overlap and become 10-30, while 40-50 stays
    // apart although it was added first.
    TovinSeqLocCombine(&l, 0);
    EXPECT_EQ(s_Ranges(l), (TRanges{{10, 30}, {40, 50}}));
    TovinSeqLocFree(l);

    l = nullptr;
    TovinSeqLocNew(&l, 10, 20);
    TovinSeqLocNew(&l, 20, 30);
    // With a link value of 0, ranges that merely share an end point, here 20, stay separate.
    TovinSeqLocCombine(&l, 0);
    EXPECT_EQ(s_Ranges(l), (TRanges{{10, 20}, {20, 30}}));
    TovinSeqLocFree(l);

    l = nullptr;
    TovinSeqLocNew(&l, 5, 15);
    TovinSeqLocNew(&l, 30, 40);
    TovinSeqLocNew(&l, 36, 50);
    // Ranges are clipped to 10-35 and then made relative to 10: 5-15 becomes 10-15 and so 0-5,
    // 30-40 becomes 30-35 and so 20-25, and 36-50 lies outside and is dropped.
    TovinSeqLoc_RestrictToInterval(&l, 10, 35);
    EXPECT_EQ(s_Ranges(l), (TRanges{{0, 5}, {20, 25}}));
    // Each range is mirrored within a length of 30, the new left being 29 minus the old right: 0-5
    // turns into 24-29. The nodes keep their places, so the list now descends until the next call
    // turns it round.
    TovinSeqLocReverse(l, 30);
    EXPECT_EQ(s_Ranges(l), (TRanges{{24, 29}, {4, 9}}));
    TovinSeqLocListReverse(&l);
    EXPECT_EQ(s_Ranges(l), (TRanges{{4, 9}, {24, 29}}));
    TovinMaskLoc* m = TovinMaskLocNew(2);
    // The list hangs from m from here on and has no free of its own; it goes when m is freed. The
    // duplicate is compared by content and freed first, so it must own its own nodes.
    m->context_masks[1] = l;
    TovinMaskLoc* d = TovinMaskLocDup(m);
    EXPECT_EQ(s_Ranges(d->context_masks[1]), s_Ranges(l));
    EXPECT_EQ(d->context_masks[0], nullptr);
    TovinMaskLocFree(d);
    TovinMaskLocFree(m);

    SSeqRange r[] = {{0, 10}, {20, 30}, {40, 50}};
    // The result is the index of the range that holds the position, or of the next one if it falls
    // in a gap: 25 is inside range 1, and 15 lies before it. Past the end the last index comes
    // back, and an empty array gives -1.
    EXPECT_EQ(SSeqRangeArrayLessThanOrEqual(r, 3, 25), 1);
    EXPECT_EQ(SSeqRangeArrayLessThanOrEqual(r, 3, 15), 1);
    EXPECT_EQ(SSeqRangeArrayLessThanOrEqual(r, 3, 55), 2);
    EXPECT_EQ(SSeqRangeArrayLessThanOrEqual(r, 0, 5), -1);
}

// Standard genetic code in our protein codes, TCAG order.
static std::vector<uint8_t> s_StandardCode()
{
    // With T=0, C=1, A=2 and G=3, a codon's index is 16*first + 4*second + third. ATG is 32 + 0 +
    // 3 = 35, where the string has M. Changing the order of the letters would break each expected
    // protein below.
    const char* aa = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
    std::vector<uint8_t> code(64);
    for (int i = 0; i < 64; ++i)
        code[i] = AMINOACID_TO_VORNSTDAA[static_cast<int>(aa[i])];
    return code;
}

// Gives one byte per base with no sentinel at either end, so callers must pass the length along
// with the data.
static std::vector<uint8_t> s_To4na(const char* nt)
{
    std::vector<uint8_t> v;
    for (; *nt; ++nt)
        v.push_back(IUPACNA_TO_VORN4NA[static_cast<int>(*nt)]);
    return v;
}

// Reads residues 1 to n because p[0] is the leading sentinel of a translation buffer. The fence
// byte is tested first so that it is not used as an index into the letter table.
static std::string s_Protein(const uint8_t* p, int n)
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += p[i] == kTovinFenceByte ? '#' : VORNSTDAA_TO_AMINOACID[p[i]];
    return s;
}

// Translates one frame and returns its letters. The reverse strand is built for plus frames too,
// which lets a single call serve both signs of frame.
static std::string s_Translate(const char* nt, int16_t frame)
{
    std::vector<uint8_t> seq = s_To4na(nt), code = s_StandardCode();
    uint8_t* rev = nullptr;
    EXPECT_EQ(GetReverseNuclSequence(seq.data(), (int)seq.size(), &rev), 0);
    // Room for the longest frame plus a sentinel at each end: 9 bases need 3 + 2 = 5 bytes. The
    // 0xEE fill makes the zero checks below meaningful, since a sentinel that was not written
    // would still read 0xEE.
    std::vector<uint8_t> prot(seq.size() / 3 + 2, 0xEE);
    int n = TOVIN_GetTranslation(seq.data(), rev, (int)seq.size(), frame, prot.data(), code.data());
    EXPECT_EQ(prot[0], 0);
    EXPECT_EQ(prot[n + 1], 0);
    free(rev);
    return s_Protein(prot.data(), n);
}

TEST(Translation, OneFrameWithAmbiguities)
{
    EXPECT_EQ(s_Translate("ATGNNN", 1), "MX");
    EXPECT_EQ(s_Translate("ATGTAA", 1), "M*");
    EXPECT_EQ(s_Translate("GCNTTR", 1), "AL");  // each ambiguity resolves to one residue
    // Frame 2 skips one base and reads TGG CCA; the two bases left over make no residue. Frame 3
    // skips two and reads GGC CAA.
    EXPECT_EQ(s_Translate("ATGGCCAAA", 2), "WP");
    EXPECT_EQ(s_Translate("ATGGCCAAA", 3), "GQ");
    // reverse complement TTTGGCCAT
    EXPECT_EQ(s_Translate("ATGGCCAAA", -1), "FGH");
    // Minus frames skip bases from the start of the reverse complement: -2 reads TTG GCC, and -3
    // reads TGG CCA.
    EXPECT_EQ(s_Translate("ATGGCCAAA", -2), "LA");
    EXPECT_EQ(s_Translate("ATGGCCAAA", -3), "WP");
    std::vector<uint8_t> seq = s_To4na("ATGAAA"), code = s_StandardCode();
    // A fence in the first base of the second codon must turn that whole codon into a fence
    // residue, found at prot[2] because prot[0] is the sentinel. A plus frame needs no reverse
    // strand, so null is passed for it.
    seq[3] = kTovinFenceByte;
    uint8_t prot[4];
    ASSERT_EQ(TOVIN_GetTranslation(seq.data(), nullptr, 6, 1, prot, code.data()), 2);
    EXPECT_EQ(prot[2], kTovinFenceByte);
    // The length is (bases - skipped bases) / 3, rounded down: 10 / 3 = 3, and (2 - 1) / 3 = 0 for
    // a sequence too short for its frame.
    EXPECT_EQ(TOVIN_GetTranslatedProteinLength(10, 1), 3);
    EXPECT_EQ(TOVIN_GetTranslatedProteinLength(2, 2), 0);
}

TEST(Translation, AllFramesAgreeWithPackedTranslation)
{
    const char* nt = "ATGGCCAAATTTGGGCCCTAGCATGA";
    std::vector<uint8_t> seq = s_To4na(nt), code = s_StandardCode();
    const int len = (int)seq.size();
    uint8_t *buf = nullptr, *mixed = nullptr;
    int* offsets = nullptr;
    ASSERT_EQ(TOVIN_GetAllTranslations(seq.data(), eTovinEncodingVorn4na, len, code.data(),
                                       &buf, &offsets, &mixed), 0);
    EXPECT_EQ(offsets[0], 0);
    const int16_t frames[6] = {1, 2, 3, -1, -2, -3};
    for (int c = 0; c < 6; ++c) {
        // Neighbouring frames share one sentinel, so the distance between offsets is the residue
        // count plus one. With 26 bases each frame has 8 residues and the offsets run 0, 9, 18 and
        // so on up to 54.
        int n = offsets[c + 1] - offsets[c] - 1;
        EXPECT_EQ(s_Protein(buf + offsets[c], n), s_Translate(nt, frames[c])) << c;
    }
    // The mixed-frame strand interleaves the three plus frames: byte j comes from frame j % 3 at
    // place j / 3. Bytes 0 to 2 are therefore the three leading sentinels, and byte 4 is the first
    // residue of frame 2.
    for (int j = 0; j <= len; ++j)
        EXPECT_EQ(mixed[j], buf[offsets[j % 3] + j / 3]) << j;
    EXPECT_EQ(mixed[0] | mixed[1] | mixed[2], 0);

    // The same from 2-bit packed data.
    std::vector<uint8_t> na(len);
    for (int i = 0; i < len; ++i)
        na[i] = IUPACNA_TO_TOVINNA[static_cast<int>(nt[i])];
    uint8_t* packed = nullptr;
    ASSERT_EQ(TOVIN_PackDNA(na.data(), len, eTovinEncodingNucleotide, &packed), 0);
    // The low two bits of the last packed byte hold the number of bases in it: 26 bases fill 6
    // bytes and leave 2 for packed[6].
    EXPECT_EQ(packed[len / 4] & 3, len % 4);
    uint8_t* packed4 = nullptr;
    ASSERT_EQ(TOVIN_PackDNA(seq.data(), len, eTovinEncodingVorn4na, &packed4), 0);
    // The text has no ambiguity letters, so packing from either encoding must give the same 7
    // bytes, count included.
    EXPECT_EQ(memcmp(packed, packed4, len / 4 + 1), 0);
    uint8_t *buf2 = nullptr;
    int* offsets2 = nullptr;
    ASSERT_EQ(TOVIN_GetAllTranslations(packed, eTovinEncodingVorn2na, len, code.data(), &buf2,
                                       &offsets2, nullptr), 0);
    EXPECT_EQ(memcmp(offsets, offsets2, 7 * sizeof(int)), 0);
    EXPECT_EQ(memcmp(buf, buf2, offsets[6]), 0);
    // An encoding that cannot be translated is refused with -1. The test still frees buf2 at the
    // end as the earlier translation, so it relies on the refused call leaving that pointer alone.
    EXPECT_EQ(TOVIN_GetAllTranslations(seq.data(), eTovinEncodingProtein, len, code.data(),
                                       &buf2, nullptr, nullptr), -1);

    uint8_t* part = nullptr;
    int plen = 0;
    // With no mixed-frame output requested, the result is a single frame and plen counts its
    // residues.
    ASSERT_EQ(Tovin_GetPartialTranslation(seq.data(), len, -2, code.data(), &part, &plen, nullptr), 0);
    EXPECT_EQ(s_Protein(part, plen), s_Translate(nt, -2));
    free(part);
    uint8_t* pmixed = nullptr;
    // When mixed-frame output is requested, plen is the length in bases instead. The minus strand
    // follows the len + 1 bytes of the plus strand, hence the offset into mixed below.
    ASSERT_EQ(Tovin_GetPartialTranslation(seq.data(), len, -1, code.data(), &part, &plen, &pmixed), 0);
    EXPECT_EQ(plen, len);
    EXPECT_EQ(memcmp(pmixed, mixed + len + 1, len + 1), 0);
    free(part); free(pmixed);
    free(buf); free(mixed); free(offsets); free(packed); free(packed4); free(buf2); free(offsets2);
}

TEST(SequenceBlocks, RangesCopyAndPacking)
{
    // Holds 50 bases and a sentinel byte at each end, which is why the block's sequence starts at
    // buf + 1. Passing true below gives the buffer to the block, so the test has no free of its
    // own for it.
    uint8_t* buf = static_cast<uint8_t*>(calloc(52, 1));
    TOVIN_SequenceBlk* blk = nullptr;
    ASSERT_EQ(TovinSetUp_SeqBlkNew(buf, 50, &blk, true), 0);
    EXPECT_EQ(blk->sequence, buf + 1);
    SSeqRange r[] = {{5, 10}, {20, 30}};
    // The outer bounds are stretched to cover the whole sequence: the first left end 5 becomes 0
    // and the last right end 30 becomes 50. The inner bounds 10 and 20 stay.
    ASSERT_EQ(TovinSeqBlkSetSeqRanges(blk, r, 2, true, 0), 0);
    EXPECT_EQ(blk->seq_ranges[0].left, 0);
    EXPECT_EQ(blk->seq_ranges[0].right, 10);
    EXPECT_EQ(blk->seq_ranges[1].left, 20);
    EXPECT_EQ(blk->seq_ranges[1].right, 50);
    EXPECT_EQ(r[0].left, 5);  // the caller's array is untouched when copied
    for (int i = 0; i < 50; ++i)
        blk->sequence[i] = i % 4;
    // There is one compressed byte per starting position, not one per four bases. Each packs four
    // bases with the first in the high bits, so A C G T is 00 01 10 11, or 0x1B. Places outside
    // the sequence count as zero, and indexes from -3 are valid.
    ASSERT_EQ(TovinCompressTovinnaSequence(blk), 0);
    EXPECT_EQ(blk->compressed_nuc_seq[-3], 0);           // . . . A
    EXPECT_EQ(blk->compressed_nuc_seq[-1], 0x06);        // . A C G
    EXPECT_EQ(blk->compressed_nuc_seq[0], 0x1B);         // A C G T
    EXPECT_EQ(blk->compressed_nuc_seq[48], 0x10);        // A C . .
    TOVIN_SequenceBlk* copy = nullptr;
    // The copy shares the data but has its ownership flags cleared, so freeing it leaves blk
    // usable and the shared memory is released once.
    TovinSequenceBlkCopy(&copy, blk);
    EXPECT_EQ(copy->sequence, blk->sequence);
    EXPECT_FALSE(copy->sequence_start_allocated || copy->seq_ranges_allocated);
    TovinSequenceBlkFree(copy);
    TovinSequenceBlkFree(blk);
    EXPECT_EQ(TovinSequenceBlkFree(nullptr), nullptr);
}

TEST(ProgramNames, ContextsFramesAndNames)
{
    // Translated queries use six contexts in the order 1, 2, 3, -1, -2, -3, so index 4 is frame
    // -2.
    EXPECT_EQ(TOVIN_ContextToFrame(eProgTovinx, 4), -2);
    EXPECT_EQ(TOVIN_ContextToFrame(eProgRpsTovin, 7), 0);
    EXPECT_EQ(TOVIN_ContextToFrame(eProgZevOvezo, 0), 0);
    // Nucleotide programs alternate strands, two contexts per query, so context 3 is the minus
    // strand of the second query.
    EXPECT_EQ(TOVIN_ContextToFrame(eProgMapping, 3), -1);
    EXPECT_EQ(TOVIN_ContextToFrame(eProgTtovinn, 0), 0);
    EXPECT_EQ(TOVIN_FrameToContext(-2, eProgTovinx), 4);
    EXPECT_EQ(TOVIN_FrameToContext(-1, eProgTovinn), 1);
    EXPECT_EQ(TOVIN_GetNumberOfContexts(eProgTtovinx), 6u);
    EXPECT_EQ(TOVIN_GetNumberOfContexts(eProgMapping), 2u);
    EXPECT_EQ(TOVIN_GetNumberOfContexts(static_cast<ETovinProgramType>(1)), 0u);
    // Starts from a value that neither lookup should return, so both checks of p show that it was
    // written. Matching ignores case.
    ETovinProgramType p = eProgTovinn;
    EXPECT_EQ(TovinProgram2Number("TovinP", &p), 0);
    EXPECT_EQ(p, eProgTovinp);
    // An unknown name is not an error: the call returns 0 and reports it through eProgUndefined. A
    // null name does return an error.
    EXPECT_EQ(TovinProgram2Number("nothing", &p), 0);
    EXPECT_EQ(p, eProgUndefined);
    EXPECT_EQ(TovinProgram2Number(nullptr, &p), 1);
    char* name = nullptr;
    // The name is allocated for the caller, who must free it, even when it is "unknown".
    TovinNumber2Program(eProgRpsTovin, &name);
    EXPECT_STREQ(name, "rpstovin");
    free(name);
    TovinNumber2Program(static_cast<ETovinProgramType>(5), &name);
    EXPECT_STREQ(name, "unknown");
    free(name);
    int a[] = {1, 5, 9};
    EXPECT_EQ(BSearchInt4(0, a, 3), 0);
    // Finds the last element not greater than the key: 8 falls between 5 and 9 and gives index 1,
    // and 100 gives the last index.
    EXPECT_EQ(BSearchInt4(5, a, 3), 1);
    EXPECT_EQ(BSearchInt4(8, a, 3), 1);
    EXPECT_EQ(BSearchInt4(100, a, 3), 2);
}

TEST(QueryInformation, ContextsAndOffsets)
{
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgRpsTovin, 3);
    // last_context is an inclusive index, so three contexts give 2.
    ASSERT_EQ(qi->last_context, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(qi->context_array[i].query_index, i);
        EXPECT_EQ(qi->context_array[i].reading_frame, 0);
        EXPECT_TRUE(qi->context_array[i].is_valid);
    }
    // Each context takes its length plus one sentinel, so the next starts at 0 + 10 + 1 = 11 and
    // then 11 + 9 + 1 = 21.
    const int offs[] = {0, 11, 21}, lens[] = {10, 9, 5};
    for (int i = 0; i < 3; ++i) {
        qi->context_array[i].query_offset = offs[i];
        qi->context_array[i].context_length = lens[i];
    }
    // Offset 10 is the sentinel slot after the first context and still belongs to it. An offset
    // past the end, such as 27, maps to the last context.
    EXPECT_EQ(BSearchContextInfo(10, qi), 0);
    EXPECT_EQ(BSearchContextInfo(11, qi), 1);
    EXPECT_EQ(BSearchContextInfo(27, qi), 2);
    // Filling in the length bounds must not change the answers; 20 is the last slot before the
    // context that starts at 21.
    qi->max_length = 10;
    qi->shortest_context = 5;
    EXPECT_EQ(BSearchContextInfo(27, qi), 2);
    EXPECT_EQ(BSearchContextInfo(20, qi), 1);
    // The buffer length is the last offset plus its length plus two sentinels: 21 + 5 + 2 = 28.
    EXPECT_EQ(QueryInfo_GetSeqBufLen(qi), 28u);
    // The array has one entry more than there are contexts. The extra one, 21 + 5 + 1 = 27, lets
    // the last length be recovered as 27 - 21 - 1 = 5 on the way back.
    int32_t* arr = ContextOffsetsToOffsetArray(qi);
    EXPECT_EQ(std::vector<int32_t>(arr, arr + 4), (std::vector<int32_t>{0, 11, 21, 27}));
    TovinQueryInfo* back = TovinQueryInfoNew(eProgRpsTovin, 3);
    OffsetArrayToContextOffsets(back, arr, eProgRpsTovin);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->context_array[i].query_offset, offs[i]);
        EXPECT_EQ(back->context_array[i].context_length, lens[i]);
    }
    free(arr);
    TovinQueryInfoFree(back);
    // The search space is set per query, so query 0 must keep its initial 0.
    TovinQueryInfoSetEffSearchSpace(qi, eProgRpsTovin, 1, 777);
    EXPECT_EQ(TovinQueryInfoGetEffSearchSpace(qi, eProgRpsTovin, 1), 777);
    EXPECT_EQ(TovinQueryInfoGetEffSearchSpace(qi, eProgRpsTovin, 0), 0);
    TovinQueryInfo* dup = TovinQueryInfoDup(qi);
    EXPECT_EQ(dup->context_array[2].query_offset, 21);
    TovinQueryInfoFree(dup);
    TovinQueryInfoFree(qi);
    EXPECT_EQ(TovinQueryInfoNew(eProgTovinp, 0), nullptr);

    TovinQueryInfo* x = TovinQueryInfoNew(eProgTovinx, 1);
    ASSERT_EQ(x->last_context, 5);
    const int frames[] = {1, 2, 3, -1, -2, -3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(x->context_array[i].reading_frame, frames[i]);
        EXPECT_EQ(x->context_array[i].query_index, 0);
        // Empty plus frames force the query length to come from the minus strand: 33 + 33 + 33 + 2
        // = 101 bases, the length for which all three frames hold 33 residues.
        x->context_array[i].context_length = i < 3 ? 0 : 33;
    }
    EXPECT_EQ(TovinQueryInfoGetQueryLength(x, eProgTovinx, 0), 101);
    TovinQueryInfoFree(x);
}

TEST(QueryInformation, OneQueryOutOfTwo)
{
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgTovinp, 2);
    qi->context_array[0].context_length = 100;
    qi->context_array[1].query_offset = 101;
    qi->context_array[1].context_length = 40;
    std::vector<uint8_t> buf(150, 1);
    TOVIN_SequenceBlk seq = {};
    seq.sequence = buf.data();
    TovinQueryInfo* one = nullptr;
    TOVIN_SequenceBlk* one_seq = nullptr;
    // Valid indexes are 0 and 1; the failed call must leave the output null.
    EXPECT_EQ(Tovin_GetOneQueryStructs(&one, &one_seq, qi, &seq, 2), -1);
    EXPECT_EQ(one, nullptr);
    // The extracted query is rebased to offset 0, but its sequence points into the original buffer
    // at 101 and is not a copy. buf must therefore outlive one_seq, and ordinal_id records which
    // query it was.
    ASSERT_EQ(Tovin_GetOneQueryStructs(&one, &one_seq, qi, &seq, 1), 0);
    EXPECT_EQ(one->context_array[0].query_offset, 0);
    EXPECT_EQ(one_seq->length, 40);
    EXPECT_EQ(one_seq->sequence, buf.data() + 101);
    EXPECT_EQ(one_seq->ordinal_id, 1);
    TovinSequenceBlkFree(one_seq);
    TovinQueryInfoFree(one);
    TovinQueryInfoFree(qi);
}

TEST(SplitQuery, ChunkMaps)
{
    EXPECT_EQ(SplitQueryBlkNew(0, false), nullptr);
    SSplitQueryBlk* b = SplitQueryBlkNew(2, true);
    EXPECT_TRUE(SplitQueryBlk_AllowGap(b));
    // Both queries and the context go to chunk 1, the last valid chunk of two.
    EXPECT_EQ(SplitQueryBlk_AddQueryToChunk(b, 0, 1), 0);
    EXPECT_EQ(SplitQueryBlk_AddQueryToChunk(b, 1, 1), 0);
    EXPECT_EQ(SplitQueryBlk_AddContextToChunk(b, -1, 1), 0);
    uint32_t* idx = nullptr;
    ASSERT_EQ(SplitQueryBlk_GetQueryIndicesForChunk(b, 1, &idx), 0);
    // The query index list ends with the largest uint32_t as a terminator, so two queries give
    // three elements. The context list below reports its size through nctx instead, which lets it
    // hold a context of -1.
    EXPECT_EQ(std::vector<uint32_t>(idx, idx + 3), (std::vector<uint32_t>{0, 1, 4294967295u}));
    free(idx);
    size_t n = 0;
    EXPECT_EQ(SplitQueryBlk_GetNumQueriesForChunk(b, 1, &n), 0);
    EXPECT_EQ(n, 2u);
    int32_t* ctx = nullptr;
    uint32_t nctx = 0;
    ASSERT_EQ(SplitQueryBlk_GetQueryContextsForChunk(b, 1, &ctx, &nctx), 0);
    EXPECT_EQ(nctx, 1u);
    EXPECT_EQ(ctx[0], -1);
    free(ctx);
    int s, e;
    // Chunk 2 is one past the end, and the setter, the adder and the getters must each refuse it
    // with -1.
    EXPECT_EQ(SplitQueryBlk_SetChunkBounds(b, 2, 0, 1), -1);
    EXPECT_EQ(SplitQueryBlk_GetChunkBounds(b, 2, &s, &e), -1);
    EXPECT_EQ(SplitQueryBlk_AddQueryToChunk(b, 0, 2), -1);
    EXPECT_EQ(SplitQueryBlk_GetNumQueriesForChunk(b, 2, &n), -1);
    EXPECT_EQ(SplitQueryBlk_GetQueryIndicesForChunk(b, 2, &idx), -1);
    EXPECT_EQ(SplitQueryBlk_GetChunkOverlapSize(nullptr), static_cast<size_t>(-1));
    SplitQueryBlkFree(b);
}

TEST(Translation, MixedFrameQueryAndSubjectFrames)
{
    // Frames of one translated query with 3, 2, 2 and 3, 2, 2 residues.
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgTovinx, 1);
    const int lens[6] = {3, 2, 2, 3, 2, 2};
    // Starts with the leading sentinel. Offsets are counted from the byte after it, hence size - 1
    // below, which gives 0, 4, 7, 10, 14 and 17.
    std::vector<uint8_t> buf(1, 0);
    for (int c = 0; c < 6; ++c) {
        qi->context_array[c].query_offset = (int)buf.size() - 1;
        qi->context_array[c].context_length = lens[c];
        // Each residue value shows where it came from: the tens give the context and the units the
        // place, so 21 is the first residue of context 2.
        for (int k = 0; k < lens[c]; ++k)
            buf.push_back(static_cast<uint8_t>(10 * c + k + 1));
        buf.push_back(0);
    }
    TOVIN_SequenceBlk blk = {};
    blk.sequence = buf.data() + 1;
    ASSERT_EQ(TOVIN_CreateMixedFrameDNATranslation(&blk, qi), 0);
    ASSERT_TRUE(blk.oof_sequence_allocated);
    // Three sentinels come first, then residues taken in turn from contexts 0, 1 and 2 until the
    // longest one ends with 3.
    const uint8_t want_plus[] = {0, 0, 0, 1, 11, 21, 2, 12, 22, 3};
    EXPECT_EQ(memcmp(blk.oof_sequence, want_plus, sizeof want_plus), 0);
    // The minus strand starts where context 3 did: 3 + 2 + 2 residues and 3 sentinels also make 10
    // bytes in mixed form, so the offset carries over.
    const int minus = qi->context_array[3].query_offset;
    const uint8_t want_minus[] = {0, 0, 0, 31, 41, 51, 32, 42, 52};
    EXPECT_EQ(memcmp(blk.oof_sequence + minus, want_minus, sizeof want_minus), 0);
    EXPECT_EQ(blk.oof_sequence[QueryInfo_GetSeqBufLen(qi)], 0);
    free(blk.oof_sequence);
    TovinQueryInfoFree(qi);

    std::vector<uint8_t> seq = s_To4na("ATGGCCAAATTTGGG"), code = s_StandardCode();
    TOVIN_SequenceBlk subject = {};
    subject.sequence = seq.data();
    subject.length = (int)seq.size();
    TovinTargetTranslation* t = nullptr;
    // Without out-of-frame alignment the translation is left partial, with frame_ranges set up for
    // the six frames.
    ASSERT_EQ(TovinTargetTranslationNew(&subject, code.data(), eProgTtovinn, false, &t), 0);
    EXPECT_TRUE(t->partial);
    EXPECT_EQ(t->num_frames, 6);
    EXPECT_EQ(t->subject_blk, &subject);
    ASSERT_NE(t->frame_ranges, nullptr);
    TovinTargetTranslationFree(t);
    // Out-of-frame mode translates the whole subject and stores the mixed-frame result in the
    // subject block. Freeing t does not release it, so the test frees it separately.
    ASSERT_EQ(TovinTargetTranslationNew(&subject, code.data(), eProgTtovinn, true, &t), 0);
    EXPECT_FALSE(t->partial);
    ASSERT_NE(subject.oof_sequence, nullptr);
    EXPECT_EQ(s_Protein(subject.oof_sequence + 2, 1), "M");  // byte 3 is frame +1 residue 0
    TovinTargetTranslationFree(t);
    free(subject.oof_sequence);
}

TEST(Translation, PartialSubjectTranslationAroundAnHsp)
{
    // 6,000 bases; each case's window is checked against the whole
    // translation of the HSP's frame (in frame) or strand (out of frame).
    std::string text(6000, 'A');
    // A fixed seed and unsigned wraparound give the same bases on each run, which the comparisons
    // do not need but which makes a failure repeatable.
    uint32_t x = 12345;
    for (char& c : text) {
        x = x * 1103515245u + 12345u;
        c = "ACGT"[(x >> 16) & 3];
    }
    std::vector<uint8_t> seq = s_To4na(text.c_str()), code = s_StandardCode();
    const int32_t length = static_cast<int32_t>(seq.size());
    uint8_t* whole = nullptr;
    int* offsets = nullptr;
    uint8_t* mixed = nullptr;
    ASSERT_EQ(TOVIN_GetAllTranslations(seq.data(), eTovinEncodingVorn4na, length, code.data(),
                                       &whole, &offsets, &mixed),
              0);
    TOVIN_SequenceBlk subject = {};
    subject.sequence = seq.data();
    subject.length = length;

    // Windows are clipped to the subject. For the first case, 3 * 1000 - 2100 = 900 bases gives
    // shift 300, and the end is 3 * 1100 + 2100 = 5400. The 4500 bases between, read in frame 2,
    // give (4500 - 1) / 3 = 1499 residues. In the third case the end is cut to 6000, leaving 2400
    // bases and 799 residues.
    struct SCase {
        const char* what;
        int16_t     frame;
        bool        oof;
        // shift is what the call must subtract from the HSP's subject coordinates, and translated
        // is the length of the window, in the same unit as offset and end.
        int32_t     offset, end, shift, translated;
    } cases[] = {
        // In frame: protein positions; the stretch is 2,100 bases either side.
        {"plus frame inside", 2, false, 1000, 1100, 300, 1499},
        {"minus frame at the start", -1, false, 100, 150, 0, 850},
        {"plus frame at the end", 3, false, 1900, 1990, 1200, 799},
        // Out of frame: bases; the stretch is mixed-frame, indexed by base.
        {"plus strand out of frame", 1, true, 3001, 3300, 901, 4499},
        {"minus strand out of frame", -2, true, 2500, 2800, 400, 4500},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TovinHSP hsp = {};
        hsp.subject.frame = c.frame;
        hsp.subject.offset = c.offset;
        hsp.subject.end = c.end;
        hsp.subject.gapped_start = c.offset + 10;
        uint8_t* buffer = static_cast<uint8_t*>(malloc(16));  // freed by the call
        uint8_t* translation = nullptr;
        int32_t translated = -1, shift = -1;
        Tovin_HSPGetPartialSubjectTranslation(&subject, &hsp, c.oof, code.data(), &buffer,
                                              &translation, &translated, &shift);
        ASSERT_NE(translation, nullptr);
        EXPECT_EQ(shift, c.shift);
        EXPECT_EQ(translated, c.translated);
        EXPECT_EQ(hsp.subject.offset, c.offset - c.shift);
        EXPECT_EQ(hsp.subject.end, c.end - c.shift);
        EXPECT_EQ(hsp.subject.gapped_start, c.offset + 10 - c.shift);
        const uint8_t* want;
        if (c.oof) {
            // Mixed-frame byte p + 3 of a strand is the codon at base p.
            want = mixed + (c.frame < 0 ? length + 1 : 0) + 3;
        } else {
            // Maps frames 1, 2, 3 to contexts 0 to 2 and -1, -2, -3 to 3 to 5; for example 2 -
            // (-2) = 4. The + 1 below skips the frame's leading sentinel.
            const int context = c.frame > 0 ? c.frame - 1 : 2 - c.frame;
            want = whole + offsets[context] + 1;
        }
        // The shifted coordinates index the window directly, so adding the shift back must reach
        // the same residue in the full translation.
        for (int32_t p = hsp.subject.offset; p < hsp.subject.end; ++p)
            ASSERT_EQ(translation[p], want[p + c.shift]) << p;
        free(buffer);
    }

    // Without a genetic code nothing is translated and the HSP stays.
    TovinHSP hsp = {};
    hsp.subject.frame = 1;
    hsp.subject.offset = 1000;
    hsp.subject.end = 1100;
    uint8_t* buffer = nullptr;
    // Starts as a non-null pointer so that the null check below shows the call cleared it.
    uint8_t* translation = whole;
    int32_t translated = -1, shift = -1;
    Tovin_HSPGetPartialSubjectTranslation(&subject, &hsp, false, nullptr, &buffer, &translation,
                                          &translated, &shift);
    EXPECT_EQ(translation, nullptr);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(shift, 0);
    EXPECT_EQ(hsp.subject.offset, 1000);
    free(whole);
    free(offsets);
    free(mixed);
}
