// The immunoglobulin tabular report: the master alignment's domains,
// frame, junctions and CDR3, as text and as HTML.

#include "format_fixtures.hpp"

#include <objtools/align_format/tabular.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tovin::CIgAnnotation;
using tovin::CIgTovinOptions;

// Codons GCT from position 5 on, with no stop in that frame.
std::string Query(void)
{
    // The result is 60 bases long: 5 leading bases, 18 codons of 3 and a final A, so the last base
    // is at 59. The J gene's end and the CDR3 that is cut short further down both rest on this
    // length.
    std::string q = "AAAAA";
    for (int i = 0; i < 18; ++i) q += "GCT";
    return q + "A";
}

// The query's 5-44 with one mismatch at germline position 10.
std::string Germline(void)
{
    std::string v = Query().substr(5, 40);
    // Germline 10 lies opposite query 15, the C of a GCT codon, so an A there is sure to differ.
    // It falls inside FR1's germline range 0-14 and gives that domain its single mismatch.
    v[10] = 'A';
    return v;
}

CRef<CSeq_align> Master(void)
{
    // One ungapped segment pairs query 5 with germline 0 over 40 bases, so the gap counts expected
    // for the domains are 0.
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { "
        "local str \"q\", local str \"V1\" }, starts { 5, 0 }, lens { 40 } } }");
}

// V 5-44, no D, J 47-59; FR1 before the master's start, FR3 past its end,
// CDR2 outside it, CDR1 empty; CDR3 46-56.
CRef<CIgAnnotation> Annotation(void)
{
    CRef<CIgAnnotation> a(new CIgAnnotation);
    // The empty second id is the absent D gene. The prefix on the first is dropped in the report,
    // which shows V1.
    a->m_TopGeneIds = {"lcl|V1", "", "J1"};
    // Start and end pairs for V, D and J, each end one past the last base: V covers 5-44 and is
    // written 5, 45. The pair of -1 means there is no D.
    const int genes[6] = {5, 45, -1, -1, 47, 60};
    std::copy(genes, genes + 6, a->m_GeneRanges);
    // The last two numbers decide the V-J frame: 50 - 8 = 42 is a multiple of 3, hence in-frame.
    // The first is where the query's codons begin.
    const int frames[3] = {5, 8, 50};
    std::copy(frames, frames + 3, a->m_FramePositions);
    // Unlike the gene ranges, these pairs hold the last base itself: FR1's 0, 19 is reported as
    // ending at 20, counted from one.
    const int domains[12] = {0, 19, 30, 28, -1, -1, 50, 54, 40, 59, -1, -1};
    std::copy(domains, domains + 12, a->m_QueryDomains);
    const int germline[10] = {0, 14, -1, -1, -1, -1, -1, -1, 35, 39};
    std::copy(germline, germline + 10, a->m_GermlineDomains);
    a->m_Cdr3Start = 46;
    a->m_Cdr3End = 56;
    return a;
}

// Holds what a report needs for as long as it is used. The writer is built on the stream, so the
// stream is declared first: members are destroyed in reverse order and the writer goes before it.
struct SIgReport {
    SIgReport(CIgAnnotation& annot, bool protein = false, const char* system = "kabat",
              const char* chain = "VK")
    {
        scope.Add("q", Query(), "dna").Add("V1", Germline(), "dna");
        opts.m_ProteinSearch = protein;
        opts.m_DomainSystem = system;
        info.reset(new CIgTovinTabularInfo(out, "qseqid sseqid"));
        // The alignment is set before the annotation. The stop codon case below repeats both calls
        // in this order when it changes the query.
        info->SetMasterFields(*Master(), *scope, chain, chain);
        info->SetIgAnnotation(annot, opts);
    }
    std::string Text(void)
    {
        // Emptying the buffer first makes each call return one report, even after earlier output
        // to the same stream.
        out.str(std::string());
        info->PrintMasterAlign("# ");
        return out.str();
    }
    CSeqScope scope;
    CIgTovinOptions opts;
    std::ostringstream out;
    std::unique_ptr<CIgTovinTabularInfo> info;
};

// The heading for a light chain such as VK, which has no column for a D gene. The VH case below
// shows the extra column, empty when no D was found.
const char kSummaryHead[] =
    "\n# V-(D)-J rearrangement summary for query sequence (Top V gene match, Top J gene match, "
    "Chain type, stop codon, V-J frame, Productive, Strand).  Multiple equivalent top matches, "
    "if present, are separated by a comma.\n";

const char kJunctionHead[] =
    "# V-(D)-J junction details based on top germline gene matches (V end, V-J junction, "
    "J start).  Note that possible overlapping nucleotides at VDJ junction (i.e, nucleotides "
    "that could be assigned to either rearranging gene) are indicated in parentheses (i.e., "
    "(TACT)) but are not included under the V, D, or J gene itself\n";

// Domains are clipped to the aligned query, 6-45 counted from one. FR1 becomes 6-20 with 14 of 15
// matching, 93.3%. CDR2 starts at 51 but its end is clipped to 45, so its counts are N/A. FR3
// becomes 41-45. The total adds only the counted domains: 15 + 5 = 20 bases, 19 matches, 95%.
const char kDomains[] =
    "# Alignment summary between query and top germline V gene hit (from, to, length, "
    "matches, mismatches, gaps, percent identity)\n"
    "FR1\t6\t20\t15\t14\t1\t0\t93.3\n"
    "CDR2\t51\t45\tN/A\tN/A\tN/A\tN/A\tN/A\n"
    "FR3\t41\t45\t5\t5\t0\t0\t100\n"
    "Total\tN/A\tN/A\t20\t19\t1\t0\t95\n\n";

} // namespace

TEST(IgTabular, TextSummaryOfTheMasterAlignment)
{
    CRef<CIgAnnotation> annot = Annotation();
    SIgReport report(*annot);
    const std::string q = Query();
    // The junction columns are V's last five bases (40-44), the two between the genes (45-46) and
    // J's first five (47-51). CDR3 starts at 46, the last base of a codon, so translation begins
    // at 47: codons 47-49, 50-52 and 53-55 give AAA and base 56 is left over.
    EXPECT_EQ(report.Text(),
              std::string(kSummaryHead) + "V1\tJ1\tVK\tNo\tIn-frame\tYes\t+\n\n" + kJunctionHead +
              q.substr(40, 5) + "\t" + q.substr(45, 2) + "\t" + q.substr(47, 5) + "\t\n\n"
              "# Sub-region sequence details (nucleotide sequence, translation, start, end)\n"
              "CDR3\t" + q.substr(46, 11) + "\tAAA\t47\t57\t\n\n" + kDomains);

    // a protein query has its domains only
    SIgReport protein(*annot, true);
    EXPECT_EQ(protein.Text(), std::string("\n") + kDomains);
}

TEST(IgTabular, FrameStopAndProductive)
{
    struct SCase { int v_frame, j_frame; const char* frame; const char* productive; };
    // With V at 8, a J frame of 50 is 42 bases away and in-frame, while 51 is 43 away and is not.
    // When the frame can't be told, productive is N/A as well.
    const SCase cases[] = {
        {8, 50, "In-frame", "Yes"},
        {8, 51, "Out-of-frame", "No"},
        {-1, 50, "N/A", "N/A"},
        {50, 8, "N/A", "N/A"},   // a frame range that ends before it starts
    };
    for (const SCase& c : cases) {
        // A new annotation for each case keeps one case's changes out of the next.
        CRef<CIgAnnotation> annot = Annotation();
        annot->m_FramePositions[1] = c.v_frame;
        annot->m_FramePositions[2] = c.j_frame;
        SIgReport report(*annot);
        EXPECT_NE(report.Text().find(std::string("\tNo\t") + c.frame + "\t" + c.productive +
                                     "\t+\n"), std::string::npos)
            << c.v_frame << " " << c.j_frame;
    }
    // a stop codon inside the V-J frame
    CRef<CIgAnnotation> annot = Annotation();
    SIgReport stop(*annot);
    std::string q = Query();
    // Position 20 is 5 + 15, the start of a codon, so TAG is read as a stop. The frame is still
    // in-frame, but the rearrangement is no longer productive.
    q.replace(20, 3, "TAG");
    CSeqScope scope;
    scope.Add("q", q, "dna").Add("V1", Germline(), "dna");
    stop.info->SetMasterFields(*Master(), *scope, "VK", "VK");
    stop.info->SetIgAnnotation(*annot, stop.opts);
    EXPECT_NE(stop.Text().find("V1\tJ1\tVK\tYes\tIn-frame\tNo\t+\n"), std::string::npos);
}

TEST(IgTabular, JunctionsAndCdr3)
{
    const std::string q = Query();
    {
        // J starting inside V: the overlap in parentheses
        CRef<CIgAnnotation> annot = Annotation();
        // J now starts at 43 while V still ends at 44. The shared bases 43-44 go in parentheses
        // and belong to neither side: the V column shows 38-42 and the J column 45-49.
        annot->m_GeneRanges[4] = 43;
        SIgReport report(*annot);
        EXPECT_NE(report.Text().find("\n" + q.substr(38, 5) + "\t(" + q.substr(43, 2) + ")\t" +
                                     q.substr(45, 5) + "\t\n"), std::string::npos);
    }
    {
        // a V-D-J chain without D whose J starts inside V: empty junctions
        CRef<CIgAnnotation> annot = Annotation();
        annot->m_GeneRanges[4] = 43;
        SIgReport report(*annot, false, "kabat", "VH");
        EXPECT_NE(report.Text().find("\t" + q.substr(45, 5) + "\t\n"), std::string::npos);
        // Two tabs in a row after V1 are the empty D gene column of a heavy chain.
        EXPECT_NE(report.Text().find("\nV1\t\tJ1\tVH\t"), std::string::npos);
        EXPECT_NE(report.Text().find("\tN/A\tN/A\tN/A\t"), std::string::npos);
    }
    struct SCase { int start, end; const char* nucleotides; };
    // The query's last five bases start at 55, so an end of 80 leaves TGCTA. Base 55 closes a
    // codon, 56-58 is GCT and the final A is left over, which gives the single A of the
    // translation.
    const SCase cases[] = {
        {0, 20, nullptr},          // a CDR3 at 0 or before is not shown
        {30, 20, nullptr},
        {55, 80, "TGCTA"},         // cut at the end of the query
    };
    for (const SCase& c : cases) {
        CRef<CIgAnnotation> annot = Annotation();
        annot->m_Cdr3Start = c.start;
        annot->m_Cdr3End = c.end;
        SIgReport report(*annot);
        const std::string text = report.Text();
        const size_t at = text.find("CDR3\t");
        if ( !c.nucleotides ) {
            EXPECT_EQ(at, std::string::npos) << c.start;
        } else {
            ASSERT_NE(at, std::string::npos) << c.start;
            // The 8 is the five characters of the label with its tab plus the three of the
            // translation between its tabs.
            EXPECT_EQ(text.substr(at, 8 + std::strlen(c.nucleotides)),
                      std::string("CDR3\t") + c.nucleotides + "\tA\t");
        }
    }
}

TEST(IgTabular, LinesHeaderAndNames)
{
    struct SGene { const char* id; const char* shown; };
    // The prefix is removed only in lower case, and a list of equivalent genes passes through
    // unchanged.
    for (const SGene& g : {SGene{"lcl|IGHV1", "IGHV1"}, SGene{"LCL|IGHV1", "LCL|IGHV1"},
                           SGene{"IGHV1,IGHV2", "IGHV1,IGHV2"}}) {
        CIgTovinTabularInfo::SIgGene gene;
        gene.Set(g.id, 1, 2);
        EXPECT_EQ(gene.m_Id, g.shown);
    }

    CRef<CIgAnnotation> annot = Annotation();
    // The imgt system adds a suffix to the domain names, and a chain type of NA is written as N/A
    // in the hit line below.
    SIgReport report(*annot, false, "imgt", "NA");
    EXPECT_NE(report.Text().find("FR1-IMGT\t6\t20\t"), std::string::npos);
    // Text() left its report in the buffer, which would otherwise come before the hit line.
    report.out.str(std::string());
    report.info->SetFields(*Master(), *report.scope, "NA", "VK");
    report.info->Print();
    EXPECT_EQ(report.out.str(), "N/A\tq\tV1\n");

    CRef<CBioseq> query = ReadAsn<CBioseq>(
        "Bioseq ::= { id { local str \"q\" }, descr { title \"a read\" }, "
        "inst { repr raw, mol dna, length 60 } }");
    report.out.str(std::string());
    // The query line shows the sequence's title rather than its id. No alignments are passed, so
    // the count is 0.
    report.info->PrintHeader("IGTOVINN", *query, "germline", "imgt");
    EXPECT_EQ(report.out.str(), "# IGTOVINN\n# Query: a read\n# Database: germline\n"
                                "# Domain classification requested: imgt\n# 0 hits found\n");
}

TEST(IgTabular, HtmlSummaryEncodesNames)
{
    CRef<CIgAnnotation> annot = Annotation();
    // A gene name with markup characters must come out escaped; the last check makes sure that the
    // raw form appears nowhere in the page.
    annot->m_TopGeneIds[0] = "V<1>";
    SIgReport report(*annot);
    report.out.str(std::string());
    report.info->PrintHtmlSummary();
    const std::string html = report.out.str();
    EXPECT_NE(html.find("<tr><td>V&lt;1&gt;</td><td>J1</td><td>VK</td><td>No</td>"
                        "<td>In-frame</td><td>Yes</td><td>+</td></tr></table>\n"),
              std::string::npos);
    // The HTML table leaves blank cells where the text report writes N/A, both for the uncounted
    // CDR2 and for the ends of the total.
    EXPECT_NE(html.find("<tr><td> CDR2 </td><td> 51 </td><td> 45 </td>"
                        "<td> </td><td> </td><td> </td><td> </td><td> </td></tr>\n"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><td> Total </td><td> </td><td> </td><td> 20 </td><td> 19 "
                        "</td><td> 1 </td><td> 0 </td><td> 95 </td></tr></table>\n"),
              std::string::npos);
    EXPECT_EQ(html.find("V<1>"), std::string::npos);
}
