// The immunoglobulin tabular report: chain types on every line, and the
// rearrangement, junction, CDR3 and domain summaries of the master
// alignment.

#include <objtools/align_format/tabular.hpp>
#include <html/htmlhelper.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/util/sequence.hpp>
#include <objects/seqalign/Seq_align.hpp>

#include <algorithm>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// Chain types arrive with "NA" for none, while the report writes "N/A"; any other type passes
// unchanged.
std::string s_ShownChainType(const std::string& type)
{
    return type == "NA" ? std::string("N/A") : type;
}

// Both in-frame codes read the same, since the stop codon that sets "IP" apart from "IF" has a
// column of its own. For the code "N/A" the caller picks the text: "N/A" in the plain report, an
// empty cell in HTML.
const char* s_FrameText(const std::string& frame_code, const char* other)
{
    if (frame_code == "IF"  ||  frame_code == "IP") return "In-frame";
    if (frame_code == "OF") return "Out-of-frame";
    return other;
}

// Ids and chain types come from outside this class and may hold characters such as "<", which
// would otherwise be read as markup.
std::string s_Html(const std::string& text)
{
    return CHTMLHelper::HTMLEncode(text);
}

} // namespace

// The local-id prefix "lcl|" is cut off for display, so "lcl|V1" is kept as "V1". An id shorter
// than four characters simply fails the comparison. Start and end are kept as given, with the end
// treated as exclusive by the code that slices the query.
void CIgTovinTabularInfo::SIgGene::Set(const std::string& id, int start, int end)
{
    m_Id = id.compare(0, 4, "lcl|") == 0 ? id.substr(4) : id;
    m_Start = start;
    m_End = end;
}

// The base constructor has already chosen the columns; the reset then puts the annotation into its
// "nothing known" state, so that a report printed without annotation shows N/A.
CIgTovinTabularInfo::CIgTovinTabularInfo(std::ostream& ostr, const std::string& format,
                                         EFieldDelimiter delim)
    : CTovinTabularInfo(ostr, format, delim)
{
    x_ResetIgFields();
}

// The domains are owned through raw pointers, so the reset is called here for its deletes.
CIgTovinTabularInfo::~CIgTovinTabularInfo()
{
    x_ResetIgFields();
}

// Clears the annotation of one query and frees its domains. The query residues and the master
// chain type are not touched; SetMasterFields replaces both. The flag list must be emptied here
// because SetIgAnnotation appends to it and the printers read it by position.
void CIgTovinTabularInfo::x_ResetIgFields(void)
{
    for (SIgDomain* domain : m_Domains) {
        delete domain;
    }
    m_Domains.clear();
    m_FrameCode = "N/A";
    m_HitChainType = "N/A";
    m_MinusStrand = false;
    m_VGene.Reset();
    m_DGene.Reset();
    m_JGene.Reset();
    m_AnnotationFlags.clear();
    m_Cdr3Start = m_Cdr3End = -1;
    m_Cdr3Nucleotides.clear();
    m_Cdr3Translation.clear();
}

// The first step for a query: it drops the old annotation, loads the query's residues and fills
// the values of the master alignment. SetIgAnnotation comes next, since its translations need the
// residues and its domain counts need the aligned texts. The header follows, and then SetFields
// and Print for each hit.
int CIgTovinTabularInfo::SetMasterFields(const CSeq_align& align, CScope& scope,
                                         const std::string& chain_type,
                                         const std::string& master_chain_type,
                                         const CVornMatrix<int>* matrix)
{
    // the domains are counted over the master's aligned texts and ends,
    // whatever the user chose to see
    std::vector<ETabularField> missing;
    // Only the fields the user did not choose are noted, so that they alone are removed again
    // afterwards and the user's columns keep their order.
    for (ETabularField field : {eField_qseq, eField_qseqid, eField_qstart}) {
        if ( !x_IsFieldRequested(field) ) {
            missing.push_back(field);
        }
    }
    // Must run before SetFields, because it sets the hit chain type back to N/A.
    x_ResetIgFields();
    m_QueryResidues.clear();
    CBioseq_Handle query = scope.GetBioseqHandle(align.GetSeq_id(0));
    // Without a handle the residues stay empty: translations then give nothing and the CDR3 is
    // left out.
    if (query) {
        // Residues are read as letters on the plus strand, so that the 0-based positions of the
        // annotation can index the string directly.
        CSeqVector vec = query.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac, eNa_strand_plus);
        vec.GetSeqData(0, query.GetBioseqLength(), m_QueryResidues);
    }
    for (ETabularField field : missing) {
        x_AddFieldToShow(field);
    }
    const int result = SetFields(align, scope, chain_type, master_chain_type, matrix);
    for (ETabularField field : missing) {
        x_DeleteFieldToShow(field);
    }
    return result;
}

// Sets both chain types and leaves the rest to the base class. It runs for each hit and changes
// m_HitChainType, which x_IsVdj reads, so the master summary has to be printed before the next hit
// is set.
int CIgTovinTabularInfo::SetFields(const CSeq_align& align, CScope& scope,
                                   const std::string& chain_type,
                                   const std::string& master_chain_type,
                                   const CVornMatrix<int>* matrix)
{
    m_HitChainType = s_ShownChainType(chain_type);
    m_MasterChainType = s_ShownChainType(master_chain_type);
    return CTovinTabularInfo::SetFields(align, scope, matrix);
}

// Translates the query from a 0-based position. Callers look for '*' in the result, so the empty
// string given for an unusable range counts as "no stop codon".
std::string CIgTovinTabularInfo::x_Translate(int from, int length) const
{
    // positions come from the annotation: stay inside the query
    const int size = int(m_QueryResidues.size());
    if (from < 0  ||  from >= size  ||  length <= 0) {
        return std::string();
    }
    std::string prot;
    // substr cuts a length that reaches past the end, so only the start needed a test: from 290
    // with length 30 in a query of 300 gives ten residues.
    CSeqTranslator::Translate(m_QueryResidues.substr(size_t(from), size_t(length)), prot,
                              CSeqTranslator::fFivePrimePartial);
    return prot;
}

// Turns the annotation of the query into what the summaries print: genes, frame code, flags,
// domains and CDR3. Call it once after each SetMasterFields, because flags and domains are
// appended to the lists which that call has emptied.
void CIgTovinTabularInfo::SetIgAnnotation(const tovin::CIgAnnotation& annot,
                                          const tovin::CIgTovinOptions& ig_opts)
{
    typedef tovin::CIgAnnotation A;
    m_IsNucleotide = !ig_opts.m_ProteinSearch;
    m_MinusStrand = annot.m_MinusStrand;
    m_VGene.Set(annot.m_TopGeneIds[A::eV], annot.GeneStart(A::eV), annot.GeneEnd(A::eV));
    m_DGene.Set(annot.m_TopGeneIds[A::eD], annot.GeneStart(A::eD), annot.GeneEnd(A::eD));
    m_JGene.Set(annot.m_TopGeneIds[A::eJ], annot.GeneStart(A::eJ), annot.GeneEnd(A::eJ));

    const int frame_start = annot.m_FramePositions[0];
    const int v_frame = annot.m_FramePositions[1];
    const int j_frame = annot.m_FramePositions[2];
    // The V and J frame positions are in the same frame if their distance is a multiple of three.
    // With 285 and 321 it is 36, twelve codons, so the code is "IF", or "IP" if one of them is a
    // stop; with 285 and 322 it is 37, which gives "OF".
    if (v_frame < 0  ||  j_frame < 0  ||  j_frame < v_frame) {
        m_FrameCode = "N/A";
    } else if ((j_frame - v_frame) % 3 != 0) {
        m_FrameCode = "OF";
    } else {
        m_FrameCode = x_Translate(v_frame, j_frame - v_frame).find('*') != std::string::npos
            ? "IP" : "IF";
    }

    const int v_end = m_VGene.m_End;
    const int d_end = m_DGene.m_End;
    const int j_end = m_JGene.m_End;
    // The flags are told apart by position alone: 0 is a stop in V, 1 a stop in J, 2 the verdict
    // from J, 3 a stop over the whole range and 4 the verdict for it. Each branch must add as many
    // entries as its alternatives; the summaries read 3 and 4.
    if (frame_start < 0) {
        m_AnnotationFlags.push_back("N/A");
    } else {
        // Division and multiplication round down to whole codons: a distance of 296 gives 294. If
        // V ends before the frame start, the length is not positive, nothing is translated and the
        // flag is "No".
        const bool stop = x_Translate(frame_start, (v_end - frame_start) / 3 * 3)
            .find('*') != std::string::npos;
        m_AnnotationFlags.push_back(stop ? "Yes" : "No");
    }
    if (j_frame < 0) {
        m_AnnotationFlags.push_back("N/A");
        m_AnnotationFlags.push_back("N/A");
    } else if (x_Translate(j_frame, (j_end - j_frame) / 3 * 3).find('*') != std::string::npos) {
        m_AnnotationFlags.push_back("Yes");
        m_AnnotationFlags.push_back("No");
    } else {
        m_AnnotationFlags.push_back("No");
        // Yes needs all three: no stop in J, which this branch implies, none in V from flag 0, and
        // the code "IF".
        m_AnnotationFlags.push_back(m_FrameCode == "IF"  &&  m_AnnotationFlags[0] == "No"
                                    ? "Yes" : "No");
    }
    if (frame_start < 0) {
        m_AnnotationFlags.push_back("N/A");
        m_AnnotationFlags.push_back("N/A");
    } else {
        // The range runs to the furthest end of the three genes, so it still covers the
        // rearrangement when one of them is absent.
        const int last = std::max(v_end, std::max(d_end, j_end));
        if (x_Translate(frame_start, last - frame_start).find('*') != std::string::npos) {
            m_AnnotationFlags.push_back("Yes");
            m_AnnotationFlags.push_back("No");
        } else {
            m_AnnotationFlags.push_back("No");
            // Without a stop codon the frame code decides, and an unknown frame leaves the verdict
            // at N/A.
            m_AnnotationFlags.push_back(m_FrameCode == "IF"  ||  m_FrameCode == "IP" ? "Yes"
                                        : m_FrameCode == "OF" ? "No" : "N/A");
        }
    }

    // Any other domain system gets the IMGT names.
    const bool kabat = ig_opts.m_DomainSystem == "kabat";
    static const char* const kNames[2][5] = {
        {"FR1", "CDR1", "FR2", "CDR2", "FR3"},
        {"FR1-IMGT", "CDR1-IMGT", "FR2-IMGT", "CDR2-IMGT", "FR3-IMGT"}};
    // Starts and ends alternate in the arrays, so CDR1 with i = 1 uses entries 2 and 3. The ends
    // are inclusive there, and adding 1 makes the half-open ranges that AddIgDomain expects.
    for (int i = 0; i < 5; ++i) {
        AddIgDomain(kNames[kabat ? 0 : 1][i], annot.m_QueryDomains[2 * i],
                    annot.m_QueryDomains[2 * i + 1] + 1, annot.m_GermlineDomains[2 * i],
                    annot.m_GermlineDomains[2 * i + 1] + 1);
    }
    // No germline range is given for this one. With -1 for both bounds the germline conditions in
    // x_ComputeIgDomain do not hold for a normal subject start, so the query positions alone limit
    // the count.
    AddIgDomain(kabat ? "CDR3 (V gene only)" : "CDR3-IMGT (germline)",
                annot.m_QueryDomains[10], annot.m_QueryDomains[11] + 1, -1, -1);

    m_Cdr3Start = annot.m_Cdr3Start;
    m_Cdr3End = annot.m_Cdr3End;
    m_Cdr3Nucleotides.clear();
    m_Cdr3Translation.clear();
    const int size = int(m_QueryResidues.size());
    // Both texts were cleared before this test, and an empty nucleotide text is what makes
    // x_PrintIgGenes leave out the CDR3 section. A start of 0 counts as no CDR3, just like a
    // negative one.
    if (m_Cdr3Start <= 0  ||  m_Cdr3Start >= size) {
        return;
    }
    if (m_Cdr3Start < m_Cdr3End) {
        // The CDR3 end is inclusive, hence the 1; the length is also limited to what the query
        // still holds. From 288 to 332 it is 45 bases.
        const int length = std::min(m_Cdr3End - m_Cdr3Start + 1, size - m_Cdr3Start);
        m_Cdr3Nucleotides = m_QueryResidues.substr(size_t(m_Cdr3Start), size_t(length));
        // Moves the translation to the next codon boundary of the reading frame. With a frame
        // start of 2 and a CDR3 start of 288 the remainder is 1, so two bases are skipped and
        // translation begins at 290, which is 96 codons after the frame start.
        const int remainder = (m_Cdr3Start - frame_start) % 3;
        const int skip = remainder >= 1 ? 3 - remainder : 0;
        m_Cdr3Translation = x_Translate(m_Cdr3Start + skip, length - skip);
    }
}

// Takes 0-based, half-open ranges. A region that is absent, with a negative start, or empty is
// left out without a row. The new domain belongs to m_Domains until x_ResetIgFields deletes it,
// and its counts are made now, while the aligned texts are still those of the master.
void CIgTovinTabularInfo::AddIgDomain(const std::string& name, int start, int end,
                                      int germline_start, int germline_end)
{
    if (start < 0  ||  start >= end) {
        return;
    }
    SIgDomain* domain = new SIgDomain(name, start, end, germline_start, germline_end);
    x_ComputeIgDomain(*domain);
    m_Domains.push_back(domain);
}

// Walks the columns of the alignment, with k counting the query letters passed and j those of the
// subject. The first loop skips to the domain, the second counts inside it. Query and subject
// starts are 1-based while the domain starts are 0-based, which is why the limits are compared
// with <=.
void CIgTovinTabularInfo::x_ComputeIgDomain(SIgDomain& domain)
{
    const std::string& q = m_QuerySeq;
    const std::string& s = m_SubjectSeq;
    const size_t columns = std::min(q.size(), s.size());
    int passed_limit;
    // A domain that begins before the alignment is cut to the aligned part. With an alignment
    // start of 4 and a domain start of 0 the start becomes 3, printed as 4, and the limit of -1
    // means that no query letter has to be skipped.
    if (domain.m_QueryStart < m_QueryStart - 1) {
        domain.m_QueryStart = m_QueryStart - 1;
        passed_limit = -1;
    } else {
        passed_limit = domain.m_QueryStart - m_QueryStart;
    }
    size_t i = 0;
    int k = 0, j = 0;
    // Goes on until both sequences have reached the domain. With a query start of 1 and a domain
    // start of 75 the limit is 74, so 75 query letters are passed.
    while ((k <= passed_limit  ||  j <= domain.m_GermlineStart - m_SubjectStart)
           &&  i < columns) {
        if (q[i] != '-') ++k;
        if (s[i] != '-') ++j;
        ++i;
    }
    // Ends when both sequences are through the domain or the columns run out. Each column adds to
    // exactly one of matches, mismatches and gaps, so the three always sum to the length counted
    // here.
    while ((k <= domain.m_QueryEnd - m_QueryStart
            ||  j <= domain.m_GermlineEnd - m_SubjectStart)  &&  i < columns) {
        if (q[i] == '-') {
            ++domain.m_Gaps;
            ++j;
        } else {
            ++k;
            if (s[i] == q[i]) {
                ++domain.m_Matches;
                ++j;
            } else if (s[i] == '-') {
                ++domain.m_Gaps;
            } else {
                ++domain.m_Mismatches;
                ++j;
            }
        }
        ++domain.m_Length;
        ++i;
    }
    // No shift is needed: an exclusive 0-based end is the same number as an inclusive 1-based end.
    if (domain.m_QueryEnd > m_QueryEnd) {
        domain.m_QueryEnd = m_QueryEnd;
    }
}

// The chain type is written ahead of the base class's row and is not one of the chosen fields; the
// header line about the hit table explains it.
void CIgTovinTabularInfo::Print(void)
{
    m_Ostream << m_HitChainType << m_FieldDelimiter;
    CTovinTabularInfo::Print();
}

// Unlike the base header, this one puts the master summary between the names and the hit table,
// and it reports 0 hits when there is no alignment set. SetMasterFields and SetIgAnnotation must
// have run for the summary to have values.
void CIgTovinTabularInfo::PrintHeader(const std::string& program, const CBioseq& bioseq,
                                      const std::string& dbname,
                                      const std::string& domain_system,
                                      const std::string& rid, unsigned int iteration,
                                      const CSeq_align_set* align_set,
                                      CConstRef<CBioseq> subj_bioseq)
{
    x_PrintQueryAndDbNames(program, bioseq, dbname, rid, iteration, subj_bioseq);
    m_Ostream << "# Domain classification requested: " << domain_system << std::endl;
    if ( !align_set ) {
        m_Ostream << "# 0 hits found\n";
        return;
    }
    PrintMasterAlign("# ");
    m_Ostream << "# Hit table (the first field indicates the chain type of the hit)\n";
    const size_t num_hits = align_set->IsSet() ? align_set->Get().size() : 0;
    if (num_hits > 0) {
        x_PrintFieldNames();
    }
    m_Ostream << "# " << num_hits << " hits found\n";
}

// These chain types are the ones reported with a D gene. Headings and values both ask this method,
// which keeps the number of columns equal in the two.
bool CIgTovinTabularInfo::x_IsVdj(void) const
{
    return m_HitChainType == "VH"  ||  m_HitChainType == "VD"  ||  m_HitChainType == "VB";
}

// Adds up the domains that have aligned columns. A total length of 0 tells the callers to leave
// out the table, which also protects their division by it.
void CIgTovinTabularInfo::x_DomainTotals(int& length, int& matches, int& mismatches,
                                         int& gaps) const
{
    length = matches = mismatches = gaps = 0;
    for (const SIgDomain* domain : m_Domains) {
        if (domain->m_Length > 0) {
            length += domain->m_Length;
            matches += domain->m_Matches;
            mismatches += domain->m_Mismatches;
            gaps += domain->m_Gaps;
        }
    }
}

namespace {

// Gives N/A for a position that was not filled, as when no annotation was set. The fallback is
// static because a reference to it is returned.
const std::string& s_Flag(const std::vector<std::string>& flags, size_t i)
{
    static const std::string kNone("N/A");
    return i < flags.size() ? flags[i] : kNone;
}

} // namespace

// Writes the plain summary of the master: the rearrangement line and junction only for nucleotide
// queries, then the domain table. The prefix goes before the explaining lines and not before the
// values, so a reader can tell them apart.
void CIgTovinTabularInfo::PrintMasterAlign(const std::string& prefix) const
{
    const char delim = m_FieldDelimiter;
    m_Ostream << "\n";
    if (m_IsNucleotide) {
        if (m_MinusStrand) {
            m_Ostream << prefix << "Note that your query represents the minus strand "
                      << "of a V gene and has been converted to the plus strand. "
                      << "The sequence positions refer to the converted sequence. " << "\n\n";
        }
        m_Ostream << prefix << "V-(D)-J rearrangement summary for query sequence "
                  << "(Top V gene match, ";
        // The D gene heading and the D gene value further down depend on the same test and must
        // stay in step.
        if (x_IsVdj()) {
            m_Ostream << "Top D gene match, ";
        }
        m_Ostream << "Top J gene match, Chain type, stop codon, "
                  << "V-J frame, Productive, Strand).  "
                  << "Multiple equivalent top matches, if present, are separated by a comma."
                  << "\n";
        m_Ostream << m_VGene.m_Id << delim;
        if (x_IsVdj()) {
            m_Ostream << m_DGene.m_Id << delim;
        }
        m_Ostream << m_JGene.m_Id << delim << m_MasterChainType << delim
                  << s_Flag(m_AnnotationFlags, 3) << delim << s_FrameText(m_FrameCode, "N/A")
                  << delim << s_Flag(m_AnnotationFlags, 4) << delim
                  << (m_MinusStrand ? '-' : '+') << "\n\n";
        x_PrintIgGenes(false, prefix);
    }

    int length, matches, mismatches, gaps;
    x_DomainTotals(length, matches, mismatches, gaps);
    if (length > 0) {
        m_Ostream << prefix << "Alignment summary between query and top germline V gene hit "
                  << "(from, to, length, matches, mismatches, gaps, percent identity)" << "\n";
        for (const SIgDomain* domain : m_Domains) {
            x_PrintIgDomain(*domain);
            m_Ostream << "\n";
        }
        // In the default float format this means three significant digits, not three decimals: 68
        // matches of 71 print as 95.8. The setting stays on the stream, but Print formats its
        // values elsewhere and is not affected.
        m_Ostream.precision(3);
        m_Ostream << "Total" << delim << "N/A" << delim << "N/A" << delim << length << delim
                  << matches << delim << mismatches << delim << gaps << delim
                  << matches * 100.0 / length << "\n\n";
    }
}

// Leaves the line open; the caller ends it. The start gets 1 added to become 1-based, while the
// exclusive end already equals the last 1-based position: the range 75 to 99 prints as 76 and 99,
// which is 24 bases.
void CIgTovinTabularInfo::x_PrintIgDomain(const SIgDomain& domain) const
{
    const char delim = m_FieldDelimiter;
    m_Ostream << domain.m_Name << delim << domain.m_QueryStart + 1 << delim
              << domain.m_QueryEnd << delim;
    if (domain.m_Length > 0) {
        m_Ostream.precision(3);
        m_Ostream << domain.m_Length << delim << domain.m_Matches << delim
                  << domain.m_Mismatches << delim << domain.m_Gaps << delim
                  << domain.m_Matches * 100.0 / domain.m_Length;
    } else {
        // A domain without aligned columns keeps its five places, so the columns of the table
        // still line up and no percentage is divided by zero.
        m_Ostream << "N/A" << delim << "N/A" << delim << "N/A" << delim << "N/A" << delim
                  << "N/A";
    }
}

// The same values as in x_PrintIgDomain as a complete table row, with empty cells in place of N/A.
void CIgTovinTabularInfo::x_PrintIgDomainHtml(const SIgDomain& domain) const
{
    m_Ostream << "<tr><td> " << s_Html(domain.m_Name) << " </td>"
              << "<td> " << domain.m_QueryStart + 1 << " </td>"
              << "<td> " << domain.m_QueryEnd << " </td>";
    if (domain.m_Length > 0) {
        m_Ostream.precision(3);
        m_Ostream << "<td> " << domain.m_Length << " </td>"
                  << "<td> " << domain.m_Matches << " </td>"
                  << "<td> " << domain.m_Mismatches << " </td>"
                  << "<td> " << domain.m_Gaps << " </td>"
                  << "<td> " << domain.m_Matches * 100.0 / domain.m_Length << " </td></tr>\n";
    } else {
        m_Ostream << "<td> </td><td> </td><td> </td><td> </td><td> </td></tr>\n";
    }
}

// Prints the query between two gene borders. Borders in reverse order mean that the genes overlap,
// and the shared bases go in parentheses: from 296 to 293 prints the three bases 293 to 295 that
// way. Equal or negative borders mean there is nothing between them.
void CIgTovinTabularInfo::x_PrintPartialQuery(int start, int end, bool html) const
{
    const int size = int(m_QueryResidues.size());
    if (start == end  ||  start < 0  ||  end < 0) {
        m_Ostream << (html ? "<td></td>" : "N/A");
        return;
    }
    // positions come from the annotation: stay inside the query
    const int low = std::min(std::min(start, end), size);
    const int high = std::min(std::max(start, end), size);
    const std::string piece = m_QueryResidues.substr(size_t(low), size_t(high - low));
    if (html) {
        m_Ostream << "<td>";
    }
    if (end < start) {
        m_Ostream << "(" << piece << ")";
    } else {
        m_Ostream << piece;
    }
    if (html) {
        m_Ostream << "</td>";
    }
}

// Lays out the junction from the gene borders and then the CDR3. Without a V gene there is nothing
// to measure from, and the CDR3 section is left out as well.
void CIgTovinTabularInfo::x_PrintIgGenes(bool html, const std::string& prefix) const
{
    if (m_VGene.m_Start < 0) {
        return;
    }
    const char delim = m_FieldDelimiter;
    const bool vdj = x_IsVdj();
    const int v_start = m_VGene.m_Start;
    const int v_end = m_VGene.m_End;
    int d_start = m_DGene.m_Start;
    int d_end = m_DGene.m_End;
    int j_start = m_JGene.m_Start;
    int j_end = m_JGene.m_End;
    // An absent D gene is reduced to an empty range at the end of V, so the V-D junction and the D
    // region print as N/A. The bases between V and J then appear as the D-J junction. If a VDJ
    // chain has J starting inside V, J is moved to the end of V and that junction is empty too.
    if (d_start < 0) {
        if (j_start >= v_end  ||  j_start <= 0  ||  !vdj) {
            d_start = d_end = v_end;
        } else {
            j_start = v_end;
            d_start = d_end = v_end;
        }
    }
    // An absent J gene becomes an empty range at the end of D, which leaves the last junction and
    // the J start empty.
    if (j_start < 0) {
        j_start = j_end = d_end;
    }
    int a, b, m = 0, n = 0;
    // Overlaps are kept out of the genes on both sides. With V ending at 296, D from 293 to 305
    // and J starting at 310: a is 293, m 296, n 305 and b 310. The V-D junction is then the
    // overlap 293 to 296 in parentheses, D is 296 to 305, and D-J is 305 to 310.
    if (vdj) {
        a = std::min(d_start, v_end);
        m = std::max(d_start, v_end);
        n = std::min(j_start, d_end);
        b = std::max(j_start, d_end);
    } else {
        a = std::min(j_start, v_end);
        b = std::max(j_start, v_end);
    }

    if (html) {
        m_Ostream << "<br>V-(D)-J junction details based on top germline gene matches:\n"
                  << "<table border=1>\n"
                  << "<tr><td>V region end</td>";
        if (vdj) {
            m_Ostream << "<td>V-D junction*</td>" << "<td>D region</td>"
                      << "<td>D-J junction*</td>";
        } else {
            m_Ostream << "<td>V-J junction*</td>";
        }
        m_Ostream << "<td>J region start</td></tr>\n<tr>";
    } else {
        m_Ostream << prefix << "V-(D)-J junction details based on top germline gene matches (V end, ";
        m_Ostream << (vdj ? "V-D junction, D region, D-J junction, " : "V-J junction, ");
        m_Ostream << "J start).  Note that possible overlapping nucleotides at VDJ junction "
                     "(i.e, nucleotides that could be assigned to either rearranging gene) are "
                     "indicated in parentheses (i.e., (TACT)) but"
                  << " are not included under the V, D, or J gene itself" << "\n";
    }
    // Shows up to five bases before the junction, but none from before the V gene; the J side is
    // limited in the same way by the end of J.
    x_PrintPartialQuery(std::max(a - 5, v_start), a, html);
    m_Ostream << delim;
    if (vdj) {
        x_PrintPartialQuery(v_end, d_start, html);
        m_Ostream << delim;
        x_PrintPartialQuery(m, n, html);
        m_Ostream << delim;
        x_PrintPartialQuery(d_end, j_start, html);
        m_Ostream << delim;
    } else {
        x_PrintPartialQuery(v_end, j_start, html);
        m_Ostream << delim;
    }
    x_PrintPartialQuery(b, std::min(j_end, b + 5), html);
    m_Ostream << delim;
    if (html) {
        m_Ostream << "</tr>\n</table>" << "*: Overlapping nucleotides may exist"
                  << " at V-D-J junction (i.e, nucleotides that could be assigned \n"
                     "to either rearranging gene). "
                  << " Such nucleotides are indicated inside a parenthesis (i.e., (TACAT))\n"
                  << " but are not included under the V, D or J gene itself.\n";
    }
    m_Ostream << "\n\n";

    if (m_Cdr3Nucleotides.empty()) {
        return;
    }
    if (html) {
        m_Ostream << "Sub-region sequence details:\n" << "<table border=1>\n"
                  << "<tr><td> </td><td>Nucleotide sequence</td>" << "<td>Translation</td>"
                  << "<td>Start</td>" << "<td>End</td>" << "<tr><td>CDR3</td><td>"
                  << m_Cdr3Nucleotides << delim << "</td><td>" << m_Cdr3Translation << delim
                  << "</td><td>" << m_Cdr3Start + 1 << delim << "</td><td>" << m_Cdr3End + 1
                  << delim << "</td></tr>\n</table>" << "\n\n";
    } else {
        // Both CDR3 positions are 0-based and inclusive, so both get 1 added, unlike the ends of
        // the domains: 288 and 332 print as 289 and 333.
        m_Ostream << prefix
                  << "Sub-region sequence details (nucleotide sequence, translation, start, end)"
                  << "\n" << "CDR3" << delim << m_Cdr3Nucleotides << delim << m_Cdr3Translation
                  << delim << m_Cdr3Start + 1 << delim << m_Cdr3End + 1 << delim << "\n\n";
    }
}

// The HTML counterpart of PrintMasterAlign, from the same stored values and with the same
// conditions. Values that are N/A there become empty cells here.
void CIgTovinTabularInfo::PrintHtmlSummary(void) const
{
    if (m_IsNucleotide) {
        if (m_MinusStrand) {
            m_Ostream << "<br>Note that your query represents the minus strand "
                      << "of a V gene and has been converted to the plus strand. "
                      << "The sequence positions refer to the converted sequence.\n\n";
        }
        const bool vdj = x_IsVdj();
        m_Ostream << "<br>V-(D)-J rearrangement summary for query sequence (multiple "
                     "equivalent top matches, if present, are separated by a comma):\n"
                  << "<table border=1>\n" << "<tr><td>Top V gene match</td>";
        if (vdj) {
            m_Ostream << "<td>Top D gene match</td>";
        }
        m_Ostream << "<td>Top J gene match</td>" << "<td>Chain type</td>"
                  << "<td>stop codon</td>" << "<td>V-J frame</td>" << "<td>Productive</td>"
                  << "<td>Strand</td></tr>\n";
        // These references point into the flag list, which does not change while this const method
        // runs.
        const std::string& stop = s_Flag(m_AnnotationFlags, 3);
        const std::string& productive = s_Flag(m_AnnotationFlags, 4);
        // Ids and chain type are encoded, while the flags and frame texts are fixed words set by
        // this class and are written directly.
        m_Ostream << "<tr><td>" << s_Html(m_VGene.m_Id);
        if (vdj) {
            m_Ostream << "</td><td>" << s_Html(m_DGene.m_Id);
        }
        m_Ostream << "</td><td>" << s_Html(m_JGene.m_Id)
                  << "</td><td>" << s_Html(m_MasterChainType)
                  << "</td><td>" << (stop == "N/A" ? std::string() : stop)
                  << "</td><td>" << s_FrameText(m_FrameCode, "")
                  << "</td><td>" << (productive == "N/A" ? std::string() : productive)
                  << "</td><td>" << (m_MinusStrand ? '-' : '+') << "</td></tr></table>\n";
        x_PrintIgGenes(true, "");
    }

    int length, matches, mismatches, gaps;
    x_DomainTotals(length, matches, mismatches, gaps);
    if (length > 0) {
        m_Ostream << "<br>Alignment summary between query and top germline V gene hit:\n"
                  << "<table border=1>"
                  << "<tr><td> </td><td> from </td><td> to </td><td> length </td>"
                  << "<td> matches </td><td> mismatches </td><td> gaps </td>"
                  << "<td> identity(%) </td></tr>\n";
        for (const SIgDomain* domain : m_Domains) {
            x_PrintIgDomainHtml(*domain);
        }
        m_Ostream.precision(3);
        m_Ostream << "<tr><td> Total </td><td> </td><td> </td><td> " << length
                  << " </td><td> " << matches << " </td><td> " << mismatches
                  << " </td><td> " << gaps << " </td><td> " << matches * 100.0 / length
                  << " </td></tr>" << "</table>\n";
    }
}

} // namespace align_format
} // namespace vorn
