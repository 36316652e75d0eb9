// CIGAR strings of row pairs and the SAM records and header built on them.

#include "../../alnmgr/test/aln_fixtures.hpp"
#include <objtools/format/sam_formatter.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// Row 0 is q and row 1 is s in the alignments built with these ids.
const std::string kIds = "local str \"q\", local str \"s\"";

// Collects "cigar ref[start,stop) target[start,stop)" per row pair.
class CCollect : public CCIGAR_Formatter
{
public:
    // The scope may be left out when rows are named by number or by the very id in the alignment;
    // the gi lookup further down passes one.
    explicit CCollect(const CSeq_align& aln, CScope* scope = 0) : CCIGAR_Formatter(aln, scope) {}
    std::vector<std::string> rows;
protected:
    void AddRow(const std::string& cigar) override
    {
        std::ostringstream out;
        out << cigar << " " << GetRefRow() << ":" << GetRefRange().start << "-"
            << GetRefRange().stop << " " << GetTargetRow() << ":" << GetTargetRange().start
            << "-" << GetTargetRange().stop;
        rows.push_back(out.str());
    }
};

// Joins the row pairs with "; ". An empty result means that no pair was formed, which the case
// with the row outside the alignment expects.
std::string Cigars(const CSeq_align& aln, int target_row)
{
    CCollect fmt(aln);
    fmt.FormatByTargetRow(target_row);
    std::string out;
    for (const std::string& row : fmt.rows) {
        out += (out.empty() ? "" : "; ") + row;
    }
    return out;
}

// Ends in a comma because SamHit puts it directly before "segs"; an empty string there leaves the
// scores out. Reals are written as mantissa, base and exponent, so { 455, 10, -1 } is 45.5.
std::string Scores(int score, const std::string& evalue, int num_ident, const std::string& bits)
{
    return "score { { id str \"score\", value int " + std::to_string(score) + " }, "
        "{ id str \"e_value\", value real " + evalue + " }, "
        "{ id str \"num_ident\", value int " + std::to_string(num_ident) + " }, "
        "{ id str \"bit_score\", value real " + bits + " } }, ";
}

// q 2-11 | 12-14 | 15-19 against s 5-14 | gap | 15-19, or s on the minus
// strand at 15-24 | gap | 10-14.
CRef<CSeq_align> SamHit(bool minus, const std::string& scores)
{
    // Both variants align 15 residues and leave 3 of q opposite a gap. On the plus strand s covers
    // 5-20, on the minus strand 10-25, which gives clips of 5 and 10 of its 30 residues either
    // way.
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, " + scores + "segs denseg { dim 2, numseg 3, "
        "ids { " + kIds + " }, starts { 2, " + (minus ? "15" : "5") + ", 12, -1, 15, " +
        (minus ? "10" : "15") + " }, lens { 10, 3, 5 }" +
        (minus ? ", strands { plus, minus, plus, minus, plus, minus }" : "") + " } }");
}

}

TEST(Cigar, OperationTable)
{
    // The starts list row 0 and row 1 in turn for each segment, with -1 for a gap. In the joining
    // case two gap segments of 2 and 3 become one 5D; in the minus case the segments 10, 3, 5 come
    // out as 5M3D10M because the reference is read forwards.
    struct SCase { const char* what; std::string starts, lens; int numseg; std::string strands;
                   int target_row; const char* rows; };
    const SCase cases[] = {
        {"gap in the target", "0, 0, 10, -1, 13, 10", "10, 3, 5", 3, "", 1,
         "10M3D5M 0:0-18 1:0-15"},
        {"gap in the reference", "0, 0, -1, 10, 10, 13", "10, 3, 5", 3, "", 1,
         "10M3I5M 0:0-15 1:0-18"},
        {"reference row 1 when the target is row 0", "0, 0, 10, -1, 13, 10", "10, 3, 5", 3, "",
         0, "10M3I5M 1:0-15 0:0-18"},
        {"adjacent gaps join", "0, 0, 4, -1, 6, -1, 9, 4", "4, 2, 3, 4", 4, "", 1,
         "4M5D4M 0:0-13 1:0-8"},
        {"minus reference read backwards", "8, 0, 5, -1, 0, 10", "10, 3, 5", 3,
         "minus, plus, minus, plus, minus, plus", 1, "5M3D10M 0:0-18 1:0-15"},
        {"target row outside the alignment", "0, 0", "10", 1, "", 5, ""},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align> aln = DensegAlign(kIds, c.starts, c.lens, c.numseg, c.strands);
        EXPECT_EQ(Cigars(*aln, c.target_row), c.rows) << c.what;
    }
}

TEST(Cigar, UnsupportedAlignmentsAndMissingRows)
{
    CRef<CSeq_align> diag = ReadAsn<CSeq_align>(
        "Seq-align ::= { type diags, dim 2, segs dendiag { { dim 2, ids { " + kIds +
        " }, starts { 0, 0 }, len 5 } } }");
    try {
        Cigars(*diag, 1);
        // Reached only when nothing was thrown, so a silent success fails the test.
        ADD_FAILURE() << "a Dense-diag was formatted";
    } catch (const CFlatException& e) {
        EXPECT_EQ(e.GetErrCode(), CFlatException::eNotSupported);
        EXPECT_EQ(e.GetMsg(), "Conversion of alignments of type dendiag and packed not "
                              "supported in current CIGAR output");
    }
    CRef<CSeq_align> wide = DensegAlign(kIds, "0, 0", "10", 1);
    // One width per row, set after the alignment has been built.
    wide->SetSegs().SetDenseg().SetWidths() = {3, 1};
    try {
        Cigars(*wide, 1);
        ADD_FAILURE() << "widths were formatted";
    } catch (const CFlatException& e) {
        EXPECT_EQ(e.GetMsg(), "Widths in alignments do not have clear semantics, and thus are "
                              "not supported in current CIGAR output");
    }
    // An id that names no row: posted, and no row pair is formed.
    CRef<CSeq_align> aln = DensegAlign(kIds, "0, 0", "10", 1);
    CCollect fmt(*aln);
    fmt.FormatByTargetId(*ReadAsn<CSeq_id>("Seq-id ::= local str \"nosuch\""));
    EXPECT_TRUE(fmt.rows.empty());
    CCollect by_id(*aln);
    // With q as the reference only s is left as a target, hence one pair.
    by_id.FormatByReferenceId(*ReadAsn<CSeq_id>("Seq-id ::= local str \"q\""));
    ASSERT_EQ(by_id.rows.size(), 1u);
    EXPECT_EQ(by_id.rows[0], "10M 0:0-10 1:0-10");
}

TEST(Sam, RecordsOfPlusAndMinusTargets)
{
    CSeqScope scope;
    scope.Add("q", "ACGTACGTACGTACGTACGT", "na").Add("s", "AAAAACCCCCGGGGGTTTTTAAAAACCCCC", "na");
    const int kAll = CSAM_Formatter::fSamTagAS | CSAM_Formatter::fSamTagEV
        | CSAM_Formatter::fSamTagNM | CSAM_Formatter::fSamTagPI | CSAM_Formatter::fSamTagBS
        | CSAM_Formatter::fSamPlainIds;
    // The expected tags follow from these numbers: 12 of 15 aligned residues gives PI 80.00, the
    // gap of 3 gives NM 3, and { 1, 10, -10 } prints as 1e-10.
    const std::string scores = Scores(50, "{ 1, 10, -10 }", 12, "{ 455, 10, -1 }");
    std::ostringstream out;
    {
        // The inner block ends the formatter's life, so that its destructor has written the text
        // before it is compared.
        CSAM_Formatter sam(out, *scope, kAll);
        sam.Print(*SamHit(false, scores), 1);
        sam.Print(*SamHit(true, scores), 1);
    }
    EXPECT_EQ(out.str(),
              "@HD\tVN:1.2\tGO:query\n"
              "@SQ\tSN:q\tLN:20\n"
              "s\t0\tq\t3\t255\t5H10M3D5M10H\t*\t0\t0\t*\t*"
              "\tAS:i:50\tEV:f:1e-10\tNM:i:3\tPI:f:80.00\tBS:f:45.5\n"
              "s\t16\tq\t3\t255\t5H10M3D5M10H\t*\t0\t0\t*\t*"
              "\tAS:i:50\tEV:f:1e-10\tNM:i:3\tPI:f:80.00\tBS:f:45.5\n");

    // Residues of the target: the reverse complement on the minus strand.
    std::ostringstream seq;
    {
        CSAM_Formatter sam(seq, *scope, CSAM_Formatter::fSamSeqData);
        // The orders and the program info are read when the header is written, so setting them
        // after construction is early enough.
        sam.SetSortOrder(CSAM_Formatter::eSO_Coordinate);
        sam.SetGroupOrder(CSAM_Formatter::eGO_Reference);
        CSAM_Formatter::SProgramInfo info;
        // Only the id and the name are filled in, so the @PG line has no VN, CL or DS tag.
        info.m_ProgramId = "rpstovin";
        info.m_ProgramName = "rpstovin";
        sam.SetProgramInfo(info);
        sam.Print(*SamHit(false, ""), 1);
        sam.Print(*SamHit(true, ""), 1);
    }
    EXPECT_EQ(seq.str(),
              "@HD\tVN:1.2\tSO:coordinate\tGO:reference\n"
              "@SQ\tSN:lcl|q\tLN:20\n"
              "@PG\tID:rpstovin\tPN:rpstovin\n"
              "lcl|s\t0\tlcl|q\t3\t255\t5H10M3D5M10H\t*\t0\t0\tCCCCCGGGGGTTTTT\t*\n"
              "lcl|s\t16\tlcl|q\t3\t255\t5H10M3D5M10H\t*\t0\t0\tTTTTTAAAAACCCCC\t*\n");
}

TEST(Sam, IdentityTagAndHeaderRules)
{
    CSeqScope scope;
    // The residues are all alike; the identity in the tag comes from the num_ident score, not from
    // comparing sequences.
    scope.Add("q", std::string(20, 'A'), "na").Add("s", std::string(30, 'A'), "na");
    struct SCase { int num_ident; const char* pi; };
    // The length without gaps is 15, so 15, 12 and 0 identities give 100, 80 and 0 percent.
    const SCase cases[] = {{15, "100.00"}, {12, "80.00"}, {0, "0.00"}};
    for (const SCase& c : cases) {
        std::ostringstream out;
        CSAM_Formatter sam(out, *scope, CSAM_Formatter::fSamTagPI);
        sam.Print(*SamHit(false, Scores(1, "{ 1, 10, 0 }", c.num_ident, "{ 1, 10, 0 }")), 1);
        // The formatter is still alive when the text is searched, so it has to be flushed by hand.
        sam.Flush();
        // The newline in the pattern pins the end of the value, so a longer number would not
        // match.
        EXPECT_NE(out.str().find(std::string("\tPI:f:") + c.pi + "\n"), std::string::npos)
            << out.str();
    }
    // Ten alignments against one query in one set: one @SQ line, and none
    // added by a second print of the same query.
    CRef<CSeq_align_set> set(new CSeq_align_set);
    for (int i = 0;  i < 10;  ++i) {
        set->Set().push_back(SamHit(false, ""));
    }
    std::ostringstream out;
    CSAM_Formatter sam(out, *scope, 0);
    sam.Print(*set, 1);
    sam.Print(*SamHit(false, ""), 1);
    sam.Flush();
    const std::string text = out.str();
    // The first and the last find meet, so there is no second @SQ line.
    EXPECT_EQ(text.find("@SQ"), text.rfind("@SQ"));
    // One @HD line, one @SQ line and eleven records: ten from the set and one from the single
    // alignment.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 1 + 11);
    std::ostringstream empty;
    {
        // Nothing is printed here, so the destructor must not write a lone @HD line.
        CSAM_Formatter nothing(empty, *scope, 0);
    }
    EXPECT_EQ(empty.str(), "");
}

TEST(Sam, RowsShownUnderTheirAccessionOrGi)
{
    // The reference is known by a local id, a gi and an accession: a record
    // names it by the accession, or with the gi flag by the gi; the target
    // has nothing else and keeps its local id.
    CSeqScope scope;
    // Only s is added this way; q comes from the entry below, which gives it three ids.
    scope.Add("s", "AAAAACCCCCGGGGGTTTTTAAAAACCCCC", "na");
    (*scope).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local str \"q\", gi 42, other { accession \"NM_7\", "
        "version 3 } }, inst { repr raw, mol na, length 20, seq-data iupacna "
        "\"ACGTACGTACGTACGTACGT\" } }"));
    for (const bool gi : {false, true}) {
        std::ostringstream out;
        {
            CSAM_Formatter sam(out, *scope, gi ? CSAM_Formatter::fSamGiIds : 0);
            sam.Print(*SamHit(false, ""), 1);
        }
        // The same name has to appear in the @SQ line and in the record, since both are written
        // from the adjusted reference id.
        const std::string ref = gi ? "gi|42" : "qrb|NM_7.3|";
        EXPECT_EQ(out.str(), "@HD\tVN:1.2\tGO:query\n@SQ\tSN:" + ref + "\tLN:20\n"
                             "lcl|s\t0\t" + ref + "\t3\t255\t5H10M3D5M10H\t*\t0\t0\t*\t*\n")
            << gi;
    }
    // A reference named by its gi is found in the row of its local id.
    CRef<CSeq_align> aln = DensegAlign(kIds, "0, 0", "10", 1);
    // The alignment knows the row only as local id q, so the scope is needed to tell that gi 42 is
    // the same sequence.
    CCollect by_gi(*aln, &*scope);
    by_gi.FormatByReferenceId(*ReadAsn<CSeq_id>("Seq-id ::= gi 42"));
    ASSERT_EQ(by_gi.rows.size(), 1u);
    EXPECT_EQ(by_gi.rows[0], "10M 0:0-10 1:0-10");
}
