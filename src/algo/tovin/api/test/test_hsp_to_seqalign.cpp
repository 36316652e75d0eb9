// Engine HSPs to Seq-aligns: coordinates of each row, the gapped rows of
// a segment, and the named scores the merge and the formatter read.

#include <algo/tovin/api/tovin_seqalign.hpp>

#include <algo/tovin/core/tovin_gapinfo.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// As Add and the tests use the codes: 3 is an aligned run, 0 takes letters from the subject only,
// 6 from the query only, and 7 is a declined stretch that passes over both.
typedef std::vector<std::pair<int, int>> TScript;   // (operation, count)

// An HSP list that owns its HSPs, built from plain values.
struct SList {
    // The list frees its HSPs together with itself, so pointers returned by Add are good only as
    // long as the SList lives.
    TovinHSPList* list = Tovin_HSPListNew(0);
    ~SList() { Tovin_HSPListFree(list); }

    // Makes an HSP with fixed identity, bit score and e-value, derives its ends from the script
    // and gives it to the list. Tests change the returned HSP before converting.
    TovinHSP* Add(int q_off, int s_off, const TScript& script, int score = 50,
                  int q_frame = 0, int s_frame = 0)
    {
        TovinHSP* hsp = Tovin_HSPNew();
        hsp->score = score;
        hsp->num_ident = 7;
        hsp->bit_score = 21.5;
        hsp->evalue = 1e-5;
        hsp->query.offset = q_off;
        hsp->subject.offset = s_off;
        hsp->query.frame = static_cast<int16_t>(q_frame);
        hsp->subject.frame = static_cast<int16_t>(s_frame);
        // Walks the script to find the ends. The first test's script starts at 5 and 100; 19
        // letters are used on each row, so it ends at 24 and 119.
        int q = q_off, s = s_off;
        // Without a script there is no edit script and both ends equal the starts; the ungapped
        // test then sets the ends itself.
        if (!script.empty()) {
            hsp->edit_script = GapEditScriptNew(static_cast<int32_t>(script.size()));
            for (size_t i = 0; i < script.size(); ++i) {
                hsp->edit_script->kinds[i] = static_cast<EGapOpType>(script[i].first);
                hsp->edit_script->lengths[i] = script[i].second;
                if (script[i].first != 0)
                    q += script[i].second;
                if (script[i].first != 6)
                    s += script[i].second;
            }
        }
        hsp->query.end = q;
        hsp->subject.end = s;
        Tovin_HSPListSaveHSP(list, hsp);
        return hsp;
    }
};

CRef<CSeq_id> s_Id(const char* text)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr(text);
    return id;
}

// Looks scores up by name, with integers widened to double. The map loses their order, so a test
// of the order must read the original list.
std::map<std::string, double> s_Scores(const std::vector<CRef<CScore>>& scores)
{
    std::map<std::string, double> out;
    for (const CRef<CScore>& s : scores)
        out[s->GetId().GetStr()] = s->GetValue().IsInt() ? s->GetValue().GetInt()
                                                          : s->GetValue().GetReal();
    return out;
}

// Runs the gapped conversion with the out-of-frame flag off. The lengths matter for reversed
// strands, translated frames and query coverage.
std::vector<CRef<CSeq_align>> s_Gapped(SList& l, ETovinProgramType program, int qlen = 300,
                                       int slen = 400,
                                       const std::vector<std::string>& ids = {})
{
    std::vector<CRef<CSeq_align>> out;
    TOVINHspListToSeqAlign(program, l.list, s_Id("q"), s_Id("s"), qlen, slen, false, ids, out);
    return out;
}

}  // namespace

TEST(HspToSeqAlign, ProteinAlignmentIsADenseSeg)
{
    SList l;
    l.Add(5, 100, {{0, 2}, {3, 10}, {6, 3}, {3, 4}, {0, 1}, {3, 2}});
    l.Add(0, 0, {{3, 5}}, 0);   // raw score 0: no alignment
    l.Add(20, 30, {{3, 6}});
    const std::vector<CRef<CSeq_align>> out = s_Gapped(l, eProgRpsTovin);
    // Three HSPs went in and two alignments come out; the one with raw score 0 is passed over
    // without disturbing the order of the others.
    ASSERT_EQ(2u, out.size());
    const CDense_seg& ds = out[0]->GetSegs().GetDenseg();
    EXPECT_EQ(CSeq_align::eType_partial, out[0]->GetType());
    EXPECT_EQ(6, ds.GetNumseg());
    // Starts come in pairs of query and subject, with -1 for the row that has a gap: subject 100
    // alone, 5 with 102, query 15 alone, 18 with 112, subject 116 alone, 22 with 117.
    EXPECT_EQ((std::vector<int>{-1, 100, 5, 102, 15, -1, 18, 112, -1, 116, 22, 117}),
              ds.GetStarts());
    EXPECT_EQ((std::vector<Uint4>{2, 10, 3, 4, 1, 2}), ds.GetLens());
    // One strand per row and segment, 6 * 2 = 12, all unknown for proteins.
    EXPECT_EQ(std::vector<ENa_strand>(12, eNa_strand_unknown), ds.GetStrands());
    EXPECT_EQ("q", ds.GetIds()[0]->GetLocal().GetStr());
    // No subject ids were passed, so no extension is written.
    EXPECT_FALSE(out[0]->IsSetExt());
}

TEST(HspToSeqAlign, NucleotideStrandsOfGappedRows)
{
    SList l;
    // Query on the plus strand, subject on the minus strand, and a gap in the query before the
    // first aligned run.
    l.Add(0, 0, {{0, 2}, {3, 4}, {0, 1}, {3, 3}}, 50, 1, -1);
    const std::vector<CRef<CSeq_align>> out = s_Gapped(l, eProgTovinn, 100, 50);
    const CDense_seg& ds = out[0]->GetSegs().GetDenseg();
    // First gap: unknown on the query row; later gaps carry its strand.
    EXPECT_EQ((std::vector<ENa_strand>{eNa_strand_unknown, eNa_strand_minus, eNa_strand_plus,
                                       eNa_strand_minus, eNa_strand_plus, eNa_strand_minus,
                                       eNa_strand_plus, eNa_strand_minus}),
              ds.GetStrands());
    // Minus-strand subject counts from its end: 50 - 0 - 2 = 48, ...
    EXPECT_EQ((std::vector<int>{-1, 48, 0, 44, -1, 43, 4, 40}), ds.GetStarts());
}

// Codon positions of the query are turned into nucleotide positions on the given strand, while the
// protein subject keeps its own numbering.
TEST(HspToSeqAlign, TranslatedQueryRowsAreStdSegs)
{
    struct SCase {
        int q_frame, q_off, first_from, first_to;
    };
    const SCase cases[] = {
        {2, 10, 31, 45},      // 2 - 1 + 3 * 10, five codons
        {-1, 0, 285, 299},    // 300 - 15 - 1 + 1
    };
    for (const SCase& c : cases) {
        SList l;
        // Five aligned residues followed by two query residues with no partner, so two segments
        // are expected.
        l.Add(c.q_off, 7, {{3, 5}, {6, 2}}, 50, c.q_frame, 0);
        const std::vector<CRef<CSeq_align>> out = s_Gapped(l, eProgTovinx);
        const CSeq_align::TSegs::TStd& segs = out[0]->GetSegs().GetStd();
        ASSERT_EQ(2u, segs.size());
        const CSeq_interval& q = segs.front()->GetLoc()[0]->GetInt();
        EXPECT_EQ(c.first_from, static_cast<int>(q.GetFrom())) << c.q_frame;
        EXPECT_EQ(c.first_to, static_cast<int>(q.GetTo())) << c.q_frame;
        const CSeq_interval& s = segs.front()->GetLoc()[1]->GetInt();
        // Interval ends are included: five residues from 7 run to 11.
        EXPECT_EQ(7u, s.GetFrom());
        EXPECT_EQ(11u, s.GetTo());
        // A gap is shown by an empty location, not by -1 as in a Dense_seg.
        EXPECT_TRUE(segs.back()->GetLoc()[1]->IsEmpty()) << "gap in the subject";
    }
}

// Four HSPs that differ in what matters for the e-value: extremely small, negative, not a number,
// and one of a linked set.
TEST(HspToSeqAlign, NamedScores)
{
    SList l;
    TovinHSP* tiny = l.Add(0, 0, {{3, 10}});
    // So small that the alignment gets exactly 0.0.
    tiny->evalue = 1e-200;
    tiny->num_positives = 9;
    tiny->comp_adjustment_method = 2;
    TovinHSP* negative = l.Add(0, 0, {{3, 10}});
    negative->evalue = -1;
    // Not a number: the e_value entry is left out altogether, whereas the negative one above is
    // written as 0.
    TovinHSP* nan = l.Add(0, 0, {{3, 10}});
    nan->evalue = std::nan("");
    // With num above 1 the same e-value is stored as sum_e, next to sum_n, and e_value is absent.
    TovinHSP* linked = l.Add(0, 0, {{3, 10}});
    linked->num = 3;
    const std::vector<CRef<CSeq_align>> out = s_Gapped(l, eProgRpsTovin, 100);
    ASSERT_EQ(4u, out.size());

    const std::map<std::string, double> first = s_Scores(out[0]->GetScore());
    // The whole map is compared, so an additional score would fail the test just as a missing one
    // would. The coverage is worked out for the query length of 100 passed above.
    EXPECT_EQ((std::map<std::string, double>{{"score", 50},
                                             {"tovin_score", 50},
                                             {"e_value", 0.0},
                                             {"bit_score", 21.5},
                                             {"num_ident", 7},
                                             {"comp_adjustment_method", 2},
                                             {"num_positives", 9},
                                             {"hsp_percent_coverage",
                                              Tovin_HSPGetQueryCoverage(tiny, 100)}}),
              first);
    EXPECT_EQ(0.0, s_Scores(out[1]->GetScore()).at("e_value"));
    EXPECT_EQ(0u, s_Scores(out[2]->GetScore()).count("e_value"));
    const std::map<std::string, double> sum = s_Scores(out[3]->GetScore());
    EXPECT_EQ(3, sum.at("sum_n"));
    EXPECT_EQ(1e-5, sum.at("sum_e"));
    EXPECT_EQ(0u, sum.count("e_value"));
    // The order is fixed: the merge and the formatter read them by name,
    // but the archive keeps them as written.
    EXPECT_EQ("score", out[0]->GetScore().front()->GetId().GetStr());
    EXPECT_EQ("hsp_percent_coverage", out[0]->GetScore().back()->GetId().GetStr());
}

// For this program an identity count of 0 means that it is not known, and the converter marks this
// in the HSP itself.
TEST(HspToSeqAlign, IdentitiesOfAPositionSpecificSearch)
{
    SList l;
    TovinHSP* hsp = l.Add(0, 0, {{3, 10}});
    hsp->num_ident = 0;
    // A query length of 0 leaves nothing to work out the coverage from, so that score is missing
    // too.
    const std::vector<CRef<CSeq_align>> out = s_Gapped(l, eProgZevOvezo, 0);
    // The input is changed: the caller's HSP holds -1 after the conversion.
    EXPECT_EQ(-1, hsp->num_ident);
    EXPECT_EQ(0u, s_Scores(out[0]->GetScore()).count("num_ident"));
    EXPECT_EQ(0u, s_Scores(out[0]->GetScore()).count("hsp_percent_coverage"));
}

TEST(HspToSeqAlign, SubjectIdsGoIntoTheExtension)
{
    SList l;
    l.Add(0, 0, {{3, 10}});
    // The subject ids go into a single user object with one field holding them all, in the order
    // given.
    const std::vector<CRef<CSeq_align>> out =
        s_Gapped(l, eProgRpsTovin, 100, 100, {"gnl|DOM|1", "gnl|DOM|2"});
    ASSERT_EQ(1u, out[0]->GetExt().size());
    const CUser_object& user = *out[0]->GetExt().front();
    EXPECT_EQ("use_this_seqid", user.GetType().GetStr());
    EXPECT_EQ("SEQIDS", user.GetData().front()->GetLabel().GetStr());
    EXPECT_EQ((std::vector<std::string>{"gnl|DOM|1", "gnl|DOM|2"}),
              user.GetData().front()->GetData().GetStrs());
}

TEST(HspToSeqAlign, DeclineDividesTheAlignment)
{
    SList l;
    // The gap before the decline swaps with it: aligned 4, decline 3,
    // gap 2, aligned 5.
    l.Add(0, 0, {{3, 4}, {6, 2}, {7, 3}, {3, 5}});
    const std::vector<CRef<CSeq_align>> out = s_Gapped(l, eProgTovinn, 100, 100);
    // Still one alignment for one HSP; the two pieces sit inside it as a discontinuous set.
    ASSERT_EQ(1u, out.size());
    const CSeq_align_set& disc = out[0]->GetSegs().GetDisc();
    ASSERT_EQ(2u, disc.Get().size());
    const CDense_seg& first = disc.Get().front()->GetSegs().GetDenseg();
    // The first piece is the run of four before the decline, starting at 0 on both rows.
    EXPECT_EQ((std::vector<int>{0, 0}), first.GetStarts());
    const CDense_seg& second = disc.Get().back()->GetSegs().GetDenseg();
    // 4 aligned and 3 declined letters put both rows at 7. The gap takes query 7 and 8, and the
    // last run starts at query 9 and subject 7. The declined stretch itself has no segment.
    EXPECT_EQ((std::vector<int>{7, -1, 9, 7}), second.GetStarts());
    EXPECT_EQ((std::vector<Uint4>{2, 5}), second.GetLens());
    // The scores belong to the enclosing alignment.
    EXPECT_FALSE(out[0]->GetScore().empty());
}

TEST(HspToSeqAlign, UngappedLists)
{
    {
        // An empty list still produces an alignment, of type diags and without segments, which
        // carries the subject ids.
        SList empty;
        std::vector<CRef<CSeq_align>> out;
        TOVINUngappedHspListToSeqAlign(eProgRpsTovin, empty.list, s_Id("q"), s_Id("s"), 10, 10,
                                       {"x"}, out);
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(CSeq_align::eType_diags, out[0]->GetType());
        EXPECT_FALSE(out[0]->GetSegs().IsDendiag() || out[0]->GetSegs().IsStd());
        EXPECT_TRUE(out[0]->IsSetExt());
    }
    SList l;
    // Raw score 0 on purpose: unlike the gapped conversion, the ungapped one keeps such an HSP.
    TovinHSP* hsp = l.Add(3, 10, {}, 0, -2, 1);
    // Five letters on each row, set by hand because there is no script to derive them from.
    hsp->query.end = 8;
    hsp->subject.end = 15;
    hsp->num_ident = 0;
    std::vector<CRef<CSeq_align>> out;
    TOVINUngappedHspListToSeqAlign(eProgTovinn, l.list, s_Id("q"), s_Id("s"), 30, 40, {}, out);
    const CDense_diag& diag = *out[0]->GetSegs().GetDendiag().front();
    // The query is on its minus strand, so its start counts from the end: 30 - 8 = 22. The subject
    // is on the plus strand and keeps 10.
    EXPECT_EQ((std::vector<Uint4>{22, 10}), diag.GetStarts());
    EXPECT_EQ(5u, diag.GetLen());
    const std::map<std::string, double> scores = s_Scores(diag.GetScores());
    // A raw score of 0 is not written, but an identity count of 0 is.
    EXPECT_EQ(0u, scores.count("score"));
    EXPECT_EQ(0, scores.at("num_ident"));

    // Emptied so that out[0] below is the result of the new call.
    out.clear();
    TOVINUngappedHspListToSeqAlign(eProgTovinx, l.list, s_Id("q"), s_Id("s"), 30, 40, {}, out);
    const CStd_seg& seg = *out[0]->GetSegs().GetStd().front();
    // Frame -2 of 30: from 30 - 2 - 24 + 1 to 30 - 2 - 9.
    EXPECT_EQ(5u, seg.GetLoc()[0]->GetInt().GetFrom());
    // Positions 5 to 19 are 15 nucleotides, the five codons of the HSP.
    EXPECT_EQ(19u, seg.GetLoc()[0]->GetInt().GetTo());
    EXPECT_EQ(eNa_strand_minus, seg.GetLoc()[0]->GetInt().GetStrand());
    // The same HSP taken as untranslated: five letters, 22 to 26, where the translated form has
    // 15.
    const CRef<CStd_seg> plain =
        x_NonTranslatedHSPToStdSeg(hsp, s_Id("q"), s_Id("s"), 30, 40, {"extra"});
    EXPECT_EQ(22u, plain->GetLoc()[0]->GetInt().GetFrom());
    EXPECT_EQ(26u, plain->GetLoc()[0]->GetInt().GetTo());
    // The additional id turns up among the scores as a name with the value 0.
    EXPECT_EQ(0, s_Scores(plain->GetScores()).at("extra"));
}

TEST(HspToSeqAlign, OutOfFrameProteinAgainstNucleotide)
{
    SList l;
    // Protein query 0.., nucleotide subject at 0 plus strand: 4 residues
    // aligned, a frame shift of +1 nucleotide, then 2 residues.
    TovinHSP* hsp = l.Add(0, 0, {{3, 4}, {4, 1}, {3, 2}}, 40, 0, 1);
    // Add counts one letter per unit on both rows and would end at 7 and 7. Here a residue stands
    // for three nucleotides: 4 + 2 = 6 residues and 6 * 3 + 1 = 19 nucleotides.
    hsp->query.end = 6;
    hsp->subject.end = 19;
    std::vector<CRef<CSeq_align>> out;
    TOVINHspListToSeqAlign(eProgTtovinn, l.list, s_Id("q"), s_Id("s"), 50, 100, true, {}, out);
    ASSERT_EQ(1u, out.size());
    const CSeq_align::TSegs::TStd& segs = out[0]->GetSegs().GetStd();
    // The shift makes no segment of its own; it only separates the two aligned runs.
    ASSERT_EQ(2u, segs.size());
    const CSeq_interval& n1 = segs.front()->GetLoc()[1]->GetInt();
    const CSeq_interval& n2 = segs.back()->GetLoc()[1]->GetInt();
    // The shift lengthens the first nucleotide run by one: 0..12.
    EXPECT_EQ(0u, n1.GetFrom());
    EXPECT_EQ(12u, n1.GetTo());
    // The second run starts right after the shifted nucleotide: two codons, 13 to 18.
    EXPECT_EQ(13u, n2.GetFrom());
    EXPECT_EQ(18u, n2.GetTo());
    // The protein row is not affected by the shift: residues 4 and 5 follow directly on 0 to 3.
    EXPECT_EQ(4u, segs.back()->GetLoc()[0]->GetInt().GetFrom());
    EXPECT_EQ(5u, segs.back()->GetLoc()[0]->GetInt().GetTo());
}
