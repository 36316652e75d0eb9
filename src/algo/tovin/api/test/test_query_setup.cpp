// Query information, filtered frames and the concatenated query buffer,
// checked against contexts and bytes worked out by hand.

#include <gtest/gtest.h>

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/filtered_frames.hpp>
#include <algo/tovin/api/gencode_singleton.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include "query_fixture.hpp"

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;
using namespace vorn::tovin::test;

namespace {

// A comparable, printable copy of the three context fields the tests care about, so whole context
// lists can be matched against a literal.
struct SContext {
    int offset;
    int length;
    bool valid;
    bool operator==(const SContext& o) const
    {
        return offset == o.offset && length == o.length && valid == o.valid;
    }
};

// googletest picks this up when a comparison fails and prints, for example, "(11, 0, invalid)"
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SContext& c)
{
    return os << "(" << c.offset << ", " << c.length << (c.valid ? "" : ", invalid") << ")";
}

std::vector<SContext> Contexts(const TovinQueryInfo* qi)
{
    std::vector<SContext> out;
    // last_context is an index and not a count, hence the <=. The walk starts at 0 even when
    // first_context is higher, so skipped leading contexts show up as well.
    for (int i = 0; i <= qi->last_context; ++i) {
        const TovinContextInfo& c = qi->context_array[i];
        out.push_back({c.query_offset, c.context_length, bool(c.is_valid)});
    }
    return out;
}

/// The query information of a set of Bioseqs, lengths bent as asked.
CTovinQueryInfo Info(CBentQuerySource& src, ETovinProgramType program,
                     ENa_strand option = eNa_strand_both)
{
    CTovinQueryInfo qi;
    SetupQueryInfo_OMF(src, program, option, &qi.Slot());
    // The setup call writes a raw pointer through Slot. Release gives it up to the returned
    // wrapper, so that exactly one owner frees it.
    return CTovinQueryInfo(qi.Release());
}

// Copies the buffer from its first sentinel on. Since element 0 is that sentinel, a context with
// offset o begins at element o + 1.
std::vector<int> SeqBytes(const TOVIN_SequenceBlk* blk, const TovinQueryInfo* qi)
{
    std::vector<int> out;
    // One byte beyond the reported length is read too, so the expected lists below have an extra 0
    // at their end.
    const uint32_t n = QueryInfo_GetSeqBufLen(qi) + 1;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(blk->sequence_start[i]);
    return out;
}

// Flattens the linked list into pairs with inclusive ends. A null list gives an empty vector.
std::vector<std::pair<int, int>> Ranges(const TovinSeqLoc* list)
{
    std::vector<std::pair<int, int>> out;
    for (; list != nullptr; list = list->next_loc)
        out.emplace_back(list->seq_range->left, list->seq_range->right);
    return out;
}

// Makes a mask region with inclusive ends for one frame. The id "q" need not be that of the query:
// the tests attach masks by query index, and regions made here apply to queries named otherwise.
CRef<CSeqLocInfo> Region(TSeqPos from, TSeqPos to, int frame)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr("q");
    return CRef<CSeqLocInfo>(new CSeqLocInfo(MakeInterval(*id, from, to).GetPointer(), frame));
}

// Collects the outputs of a setup in owning wrappers. They live in the test, so messages and
// information already written can still be examined after the setup throws.
struct SSetup {
    CTovinQueryInfo    info;
    CTOVIN_SequenceBlk blk;
    TSearchMessages    messages;
};

// The query information has to come first, because the buffer is laid out by its contexts, and the
// second step also marks contexts invalid in it. Both steps need the same program and strand
// option.
void RunSetup(CBentQuerySource& src, ETovinProgramType program, SSetup& out,
              ENa_strand option = eNa_strand_both)
{
    SetupQueryInfo_OMF(src, program, option, &out.info.Slot());
    SetupQueries_OMF(src, out.info, &out.blk.Slot(), program, option, out.messages);
}

} // namespace

// Neighbouring contexts share one sentinel, so the next offset is offset + length + 1: 0 + 10 + 1
// = 11. An empty context takes no room at all, which is why the third one starts at 11 too.
TEST(QueryInfo, ProteinContextsShareSentinels)
{
    CRef<CBioseq> empty = MakeRawBioseq("b", CSeq_inst::eMol_aa, 0);
    CRef<CBioseq_set> set =
        MakeSet({MakeProtein("a", std::string(10, 'A')), empty, MakeProtein("c", "MKLVW")});
    CBentQuerySource src(*set, true);
    CTovinQueryInfo qi = Info(src, eProgRpsTovin);
    EXPECT_EQ((std::vector<SContext>{{0, 10, true}, {11, 0, false}, {11, 5, true}}),
              Contexts(qi));
    EXPECT_EQ(10u, qi->max_length);
    // The empty context is counted here, so the shortest length is 0 and not 5.
    EXPECT_EQ(0u, qi->shortest_context);

    src.no_length.insert(2);   // a length that cannot be found is 0, not a failure
    CTovinQueryInfo bent = Info(src, eProgRpsTovin);
    EXPECT_EQ((SContext{11, 0, false}), Contexts(bent)[2]);
}

// A nucleotide query has two contexts even if one strand is searched. The other stays in the array
// with length 0 and marked invalid.
TEST(QueryInfo, NucleotideStrands)
{
    CRef<CBioseq_set> set = MakeSet({MakeNucleotide("n", std::string(100, 'A'))});
    CBentQuerySource src(*set, false);
    CTovinQueryInfo plus = Info(src, eProgTovinn, eNa_strand_plus);
    EXPECT_EQ((std::vector<SContext>{{0, 100, true}, {101, 0, false}}), Contexts(plus));
    EXPECT_EQ(0, plus->first_context);
    EXPECT_EQ(0u, plus->shortest_context);

    CTovinQueryInfo minus = Info(src, eProgTovinn, eNa_strand_minus);
    // The empty plus context takes no room, so the minus strand starts at 0, and first_context
    // moves on to 1 to skip the empty one.
    EXPECT_EQ((std::vector<SContext>{{0, 0, false}, {0, 100, true}}), Contexts(minus));
    EXPECT_EQ(1, minus->first_context);
}

// With 10 bases, frame f holds (10 - f + 1) / 3 residues, rounded down: 3, 3 and 2, and the same
// again on the minus strand. Each offset is the previous one plus its length plus 1 for the
// sentinel.
TEST(QueryInfo, SixFramesOfATranslatedQuery)
{
    CRef<CBioseq_set> set = MakeSet({MakeNucleotide("n", "ACGTACGTAC", 1)});
    CBentQuerySource src(*set, false);
    CTovinQueryInfo qi = Info(src, eProgTovinx);
    EXPECT_EQ((std::vector<SContext>{{0, 3, true}, {4, 3, true}, {8, 2, true},
                                     {11, 3, true}, {15, 3, true}, {19, 2, true}}),
              Contexts(qi));
    EXPECT_EQ(2u, qi->shortest_context);
    EXPECT_EQ(3u, qi->max_length);
}

// A source without queries is an error for the setup as a whole, and the output pointer must still
// be null afterwards.
TEST(QueryInfo, FailuresOfTheWhole)
{
    CBioseq_set none;
    CBentQuerySource src(none, true);
    TovinQueryInfo* qi = nullptr;
    try {
        SetupQueryInfo_OMF(src, eProgRpsTovin, eNa_strand_both, &qi);
        ADD_FAILURE() << "an empty source was accepted";
    } catch (const CTovinSystemException& e) {
        EXPECT_EQ("Query info", e.GetMsg());
    }
    EXPECT_EQ(nullptr, qi);
    try {
        GetNumberOfContexts(eProgUndefined);
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        // Only the start of the text and the number in brackets are checked, which leaves the
        // program name between them free.
        EXPECT_EQ(0u, e.GetMsg().find("Cannot get number of contexts for invalid program type: "));
        EXPECT_NE(std::string::npos, e.GetMsg().find(" (0)"));
    }
}

// Regions are spread over the frames the program searches: frame 0 alone for a protein, both
// strands for a nucleotide query, and the three frames of the strand for a translated one.
TEST(FilteredFrames, FramesPerProgram)
{
    TMaskedQueryRegions protein;
    protein.push_back(Region(1, 4, 0));
    CTovinQueryFilteredFrames rps(eProgRpsTovin, protein);
    EXPECT_FALSE(rps.QueryHasMultipleFrames());
    EXPECT_EQ((std::set<int>{0}), rps.ListFrames());

    TMaskedQueryRegions both;
    both.push_back(Region(1, 4, 0));
    CTovinQueryFilteredFrames nucl(eProgTovinn, both);
    EXPECT_EQ((std::set<int>{-1, 1}), nucl.ListFrames());
    // The region was given for frame 0, yet it is found under -1 with its coordinates unchanged.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 4}}), Ranges(*nucl[-1]));
    try {
        // Frame 2 exists for translated queries only, so indexing with it throws instead of
        // creating an entry.
        nucl[2];
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        EXPECT_EQ("Frame and program values are incompatible.", e.GetMsg());
    }

    TMaskedQueryRegions plus1;
    plus1.push_back(Region(3, 8, 1));
    CTovinQueryFilteredFrames tx(eProgTovinx, plus1);
    EXPECT_EQ((std::set<int>{1, 2, 3}), tx.ListFrames());

    // Once listed, the set is not rebuilt after a release.
    TovinSeqLoc* taken = *tx[2];
    // Release makes the caller the owner of the list for frame 2, which is why the test frees it
    // itself below.
    tx.Release(2);
    EXPECT_EQ((std::set<int>{1, 2, 3}), tx.ListFrames());
    TovinSeqLocFree(taken);

    EXPECT_THROW(CTovinQueryFilteredFrames(eProgUndefined).QueryHasMultipleFrames(),
                 CTovinException);
}

// Conversion divides by three and then limits the end to the last residue of the frame. For frame
// +1, 99 / 3 = 33 is lowered to 32, because 100 bases give 33 residues numbered from 0.
TEST(FilteredFrames, ProteinCoordinatesOnce)
{
    TMaskedQueryRegions regions;
    regions.push_back(Region(0, 99, 1));
    regions.push_back(Region(0, 99, -1));
    CTovinQueryFilteredFrames frames(eProgTovinx, regions);
    frames.UseProteinCoords(100);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 32}}), Ranges(*frames[1]));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 32}}), Ranges(*frames[-1]));
    // Frame +3 has (100 - 2) / 3 = 32 residues: 32 is lowered to 31.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 31}}), Ranges(*frames[3]));
    // A second call must change nothing. Converting again would shrink the end from 32 to 32 / 3 =
    // 10.
    frames.UseProteinCoords(100);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 32}}), Ranges(*frames[1]));
}

// A replaced residue is a warning and not an error: the O is stored as code 21, the query stays
// valid and its message list records the position.
TEST(QueryBuffer, ProteinQueriesWithWarnings)
{
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", "MK"), MakeProtein("b", "MOK")});
    CBentQuerySource src(*set, true);
    SSetup s;
    RunSetup(src, eProgRpsTovin, s);
    EXPECT_EQ((std::vector<SContext>{{0, 2, true}, {3, 3, true}}), Contexts(s.info));
    // Last offset 3 plus its length 3 plus the two outer sentinels gives 8.
    EXPECT_EQ(8u, QueryInfo_GetSeqBufLen(s.info));
    EXPECT_EQ((std::vector<int>{0, 12, 10, 0, 12, 21, 10, 0, 0}), SeqBytes(s.blk, s.info));
    // The block length leaves out the outer sentinels but counts the one between the queries: 2 +
    // 1 + 3 = 6.
    EXPECT_EQ(6, s.blk->length);
    ASSERT_EQ(2u, s.messages.size());
    EXPECT_TRUE(s.messages[0].empty());
    ASSERT_EQ(1u, s.messages[1].size());
    EXPECT_EQ(eSeverityWarning, s.messages[1][0]->GetSeverity());
    EXPECT_EQ(1, s.messages[1][0]->GetErrorId());
    EXPECT_EQ("One or more O characters replaced by X for alignment score calculations "
              "at positions 1",
              s.messages[1][0]->GetMessage());
    // The list of a query without messages carries its id as well.
    EXPECT_EQ("lcl|a", s.messages[0].GetQueryId());
}

// A query with an invalid residue is taken out by marking its context, while its neighbours are
// set up as usual.
TEST(QueryBuffer, OneBadQueryFailsAlone)
{
    CRef<CBioseq> bad = MakeProteinCodes("bad", {12, 24, 27, 30, 1});
    bad->SetDescr();
    CRef<CSeqdesc> title(new CSeqdesc);
    title->SetTitle("odd one.");
    bad->SetDescr().Set().push_back(title);
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", "MK"), bad, MakeProtein("c", "W")});
    CBentQuerySource src(*set, true);
    SSetup s;
    s.messages.resize(7);   // resized to the batch whatever it held
    RunSetup(src, eProgRpsTovin, s);
    // The bad context keeps its offset and length, so the third query starts at 3 + 5 + 1 = 9 and
    // the five bytes of the bad one stay 0.
    EXPECT_EQ((std::vector<SContext>{{0, 2, true}, {3, 5, false}, {9, 1, true}}),
              Contexts(s.info));
    ASSERT_EQ(3u, s.messages.size());
    ASSERT_EQ(1u, s.messages[1].size());
    EXPECT_EQ("Invalid residues found at positions 3", s.messages[1][0]->GetMessage());
    // The query id joins the sequence id and the title, less its final period.
    EXPECT_EQ("lcl|bad odd one", s.messages[1].GetQueryId());
    EXPECT_EQ((std::vector<int>{0, 12, 10, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0}),
              SeqBytes(s.blk, s.info));
}

// If no query is usable, the setup throws with the text of all messages. The messages are filled
// in before the throw, and no sequence block is handed out.
TEST(QueryBuffer, BatchWithoutValidQueryFails)
{
    CRef<CBioseq_set> set = MakeSet({MakeProteinCodes("bad", {30, 1})});
    CBentQuerySource src(*set, true);
    SSetup s;
    try {
        RunSetup(src, eProgRpsTovin, s);
        ADD_FAILURE() << "setup succeeded";
    } catch (const CTovinException& e) {
        EXPECT_EQ(7, int(e.GetErrCode()));
        EXPECT_EQ(s.messages.ToString(), e.GetMsg());
        EXPECT_NE(std::string::npos, e.GetMsg().find("Invalid residues found at positions 0"));
    }
    EXPECT_EQ(nullptr, s.blk.Get());
}

// Masks are cut to the query location and then counted from its start. Location 10 to 100 turns
// mask 5 to 20 into 10 to 20 and then 0 to 10, while 200 to 210 lies outside and is dropped.
TEST(QueryBuffer, MasksClippedToTheSearchedRange)
{
    CRef<CBioseq_set> set = MakeSet({MakeProtein("q", std::string(120, 'A'))});
    CBentQuerySource src(*set, true);
    src.masks[0].push_back(Region(5, 20, 0));
    src.masks[0].push_back(Region(200, 210, 0));
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetInt(*MakeInterval(*src.GetSeqId(0), 10, 100));
    src.locations[0] = loc;
    SSetup s;
    RunSetup(src, eProgRpsTovin, s);
    ASSERT_NE(nullptr, s.blk->lcase_mask);
    // The mask array has one entry per context, and a protein query has one context.
    EXPECT_EQ(1, s.blk->lcase_mask->total_size);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 10}}),
              Ranges(s.blk->lcase_mask->context_masks[0]));
}

// The second query is limited to its minus strand by the source although the option asks for both.
// Its plus context is empty at offset 12, and the minus one uses the same offset.
TEST(QueryBuffer, NucleotideBothStrands)
{
    CRef<CBioseq_set> set = MakeSet({MakeNucleotide("n", "ACGTN"), MakeNucleotide("m", "AC")});
    CBentQuerySource src(*set, false);
    src.strands[1] = eNa_strand_minus;
    src.masks[0].push_back(Region(1, 2, 0));
    SSetup s;
    RunSetup(src, eProgTovinn, s);
    EXPECT_EQ((std::vector<SContext>{{0, 5, true}, {6, 5, true}, {12, 0, false},
                                     {12, 2, true}}),
              Contexts(s.info));
    // ACGTN, then its reverse complement NACGT; the second query only on
    // its minus strand: GT.
    EXPECT_EQ((std::vector<int>{15, 0, 1, 2, 3, 14, 15, 14, 0, 1, 2, 3, 15, 2, 3, 15, 0}),
              SeqBytes(s.blk, s.info));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}}),
              Ranges(s.blk->lcase_mask->context_masks[0]));
    // The minus strand's mask stays in plus-strand coordinates. Counted along the reverse
    // complement of these 5 bases, it would be 2 to 3.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}}),
              Ranges(s.blk->lcase_mask->context_masks[1]));
}

// The registry object is made for genetic code 1, the code the query carries, and stays alive for
// the whole setup, in which the translation takes place.
TEST(QueryBuffer, TranslatedSixFrames)
{
    CAutomaticGenCodeSingleton registry(1);
    CRef<CBioseq_set> set = MakeSet({MakeNucleotide("n", "ATGAAATTTGGG", 1)});
    CBentQuerySource src(*set, false);
    SSetup s;
    RunSetup(src, eProgTovinx, s);
    // The 12 bases give 4, 3 and 3 residues on each strand, and every frame is followed by one
    // sentinel.
    EXPECT_EQ((std::vector<SContext>{{0, 4, true}, {5, 3, true}, {9, 3, true},
                                     {13, 4, true}, {18, 3, true}, {22, 3, true}}),
              Contexts(s.info));
    // +1 MKFG, +2 *NL (TGA AAT TTG), +3 EIW (GAA ATT TGG);
    // minus strand CCCAAATTTCAT: -1 PKFH, -2 PNF (CCA AAT TTC), -3 QIS (CAA ATT TCA).
    EXPECT_EQ((std::vector<int>{0, 12, 10, 6, 7, 0, 25, 13, 11, 0, 5, 9, 20, 0,
                                14, 10, 6, 8, 0, 14, 13, 6, 0, 15, 9, 17, 0, 0}),
              SeqBytes(s.blk, s.info));
    EXPECT_TRUE(s.messages[0].empty());
}

// A mask given for frame 1 reaches all three plus frames, each converted with its own shift: 3 / 3
// = 1 for the first, but 2 / 3 and 1 / 3 round down to 0 for the others.
TEST(QueryBuffer, TranslatedMasksInProteinCoordinates)
{
    CAutomaticGenCodeSingleton registry(1);
    CRef<CBioseq_set> set = MakeSet({MakeNucleotide("n", std::string(30, 'A'), 1)});
    CBentQuerySource src(*set, false);
    src.masks[0].push_back(Region(3, 11, 1));
    src.strands[0] = eNa_strand_plus;
    SSetup s;
    RunSetup(src, eProgTovinx, s);
    TovinSeqLoc** ctx = s.blk->lcase_mask->context_masks;
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 3}}), Ranges(ctx[0]));
    // frame f: ((3 - f + 1) / 3, (11 - f + 1) / 3)
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 3}}), Ranges(ctx[1]));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 3}}), Ranges(ctx[2]));
    // The minus strand is not searched and has no mask, so its entry stays null.
    EXPECT_EQ(nullptr, ctx[3]);
}

TEST(QueryBuffer, ResiduesLongerThanTheirContextAreRefused)
{
    // A source whose length and residues disagree must not write past its
    // context into the next query.
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", "MKV"), MakeProtein("b", "W")});
    CBentQuerySource src(*set, true);
    // The source now reports length 1 for "MKV". The layout follows the reported length, which
    // leaves one byte for three residues.
    src.lengths[0] = 1;
    SSetup s;
    RunSetup(src, eProgRpsTovin, s);
    EXPECT_EQ((std::vector<SContext>{{0, 1, false}, {2, 1, true}}), Contexts(s.info));
    // Nothing of the first query is written: its byte stays 0, and the W of the second is intact
    // at element 2 + 1 = 3. The first query gets an invalid context and one message, and the batch
    // goes on.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 20, 0, 0}), SeqBytes(s.blk, s.info));
    ASSERT_EQ(1u, s.messages[0].size());
}
