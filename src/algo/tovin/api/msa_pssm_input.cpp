/*
 * Turns a protein multiple alignment in Clustal format into the engine's alignment structure for
 * computing a PSSM. The constructor does the reading and settles the query, either the caller's or
 * a chosen row, and moves the matching row to the front; from then on row 0 is the query. Process,
 * called afterwards, fills the engine alignment with one column per query residue and looks up the
 * query's sequence object. Its steps count on the checks made by the constructor, mainly that the
 * residues of row 0 are exactly as many as the query's.
 */
#include <algo/tovin/api/msa_pssm_input.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <objtools/readers/aln_reader.hpp>
#include <objtools/readers/reader_exception.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <serial/iterator.hpp>

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

/// The query's row of the engine alignment.
const size_t kQueryIndex = 0;
/// The code of X, which a U in an alignment row matches.
const unsigned char kProtMask = 21;
/// Inner gaps of this length or more count as not aligned.
const size_t kUnalignedGapRun = 10;

// Ignores case. Characters outside ASCII become 0, the code that x_ExtractAlignmentData treats as
// a gap.
unsigned char s_Code(char ch)
{
    const unsigned char c = static_cast<unsigned char>(toupper(static_cast<unsigned char>(ch)));
    return c < 128 ? AMINOACID_TO_VORNSTDAA[c] : 0;
}

} // namespace

// The order matters: the rows must be read before a query can be taken from them, and the query
// must be known before its row can be sought. A nonzero master_index overrides a query passed in;
// with index 0 the passed query is kept, and row 0 is used only if there is none.
CZevOvezoInputClustalW::CZevOvezoInputClustalW(std::istream& input_file,
                                               const ZEVOvezoOptions& opts,
                                               const char* matrix_name,
                                               const PSIDiagnosticsRequest* diags,
                                               const unsigned char* query,
                                               unsigned int query_length, int gap_existence,
                                               int gap_extension, unsigned int master_index)
    : m_PsiOptions(opts), m_GapExistence(gap_existence), m_GapExtension(gap_extension)
{
    m_MsaDimensions.query_length = 0;
    m_MsaDimensions.num_seqs = 0;
    if (query) {
        m_Query.assign(query, query + query_length);
        m_MsaDimensions.query_length = query_length;
    }
    // Columns where only the query has a residue are normal in such files.
    m_PsiOptions.ignore_unaligned_positions = true;
    x_ReadAsciiMsa(input_file);
    if (!query || master_index != 0)
        x_ExtractQueryFromMsa(master_index);
    x_ValidateQueryInMsa();
    // The query's own row is not counted. The subtraction cannot wrap, because the check just
    // before throws when there are no rows.
    m_MsaDimensions.num_seqs = uint32_t(m_AsciiMsa.size() - 1);
    m_MatrixName = matrix_name ? matrix_name : "";
    // Copied into a request of its own, so the caller's structure need not outlive this call.
    if (diags) {
        m_DiagnosticsRequest.Reset(PSIDiagnosticsRequestNew());
        if (!m_DiagnosticsRequest.Get()) {
            VORN_THROW(CTovinSystemException, eOutOfMemory, "Diagnostics request");
        }
        *m_DiagnosticsRequest.Get() = *diags;
    }
}

CZevOvezoInputClustalW::~CZevOvezoInputClustalW(void)
{
}

// The pointer may lead into m_MatrixName, so it must not be used after this object is gone.
const char* CZevOvezoInputClustalW::GetMatrixName(void)
{
    return m_MatrixName.empty() ? "BLOSUM62" : m_MatrixName.c_str();
}

// Null until Process has run, and also afterwards if no sequence in the alignment had the query's
// residues.
CRef<CBioseq> CZevOvezoInputClustalW::GetQueryForPssm(void)
{
    return m_QueryBioseq;
}

void CZevOvezoInputClustalW::x_ReadAsciiMsa(std::istream& input_file)
{
    CAlnReader reader(input_file);
    reader.SetClustal(CAlnReader::eProteinAlphabet);
    // The repeated id is recognised by the wording of the reader's message, so this test depends
    // on that exact text.
    try {
        reader.Read(false, true);
    } catch (const CObjReaderParseException& e) {
        // A repeated id is joined into one longer row by the reader.
        if (e.GetErrCode() == CObjReaderParseException::eFormat
            && e.GetMsg().find("Not all sequences have same length") != std::string::npos) {
            VORN_THROW(CTovinException, eInvalidOptions,
                       std::string("Repeated Seq-IDs detected in multiple sequence ")
                           + "alignment file, please ensure all Seq-IDs are unique "
                           + "before proceeding.");
        }
        // Any other failure surfaces through the entry asked for below.
    }
    m_AsciiMsa = reader.GetSeqs();
    m_SeqEntry = reader.GetSeqEntry();
}

// Replaces the query with the residues of one row, gaps removed, and sets the query length to
// match: a row reading M-KV gives three codes. The index counts from 0, whereas the message quotes
// numbers from 1.
void CZevOvezoInputClustalW::x_ExtractQueryFromMsa(unsigned int master_index)
{
    if (master_index >= m_AsciiMsa.size()) {
        VORN_THROW(CTovinException, eInvalidOptions,
                   std::string("Invalid master sequence index, please use a value between 1 ")
                       + "and " + std::to_string(m_AsciiMsa.size()));
    }
    m_Query.clear();
    for (char ch : m_AsciiMsa[master_index])
        if (ch != '-')
            m_Query.push_back(s_Code(ch));
    m_MsaDimensions.query_length = uint32_t(m_Query.size());
}

// Looks for the first row whose residues, gaps and case aside, are the whole query, and swaps it
// into row 0. For the query MKV, the row M-KV fits, while MKVL is refused because it has four
// residues. When several rows fit, the earliest is taken, even if another was the chosen master.
void CZevOvezoInputClustalW::x_ValidateQueryInMsa(void)
{
    const size_t length = m_Query.size();
    for (size_t i = 0; i < m_AsciiMsa.size(); ++i) {
        const std::string& row = m_AsciiMsa[i];
        size_t j = 0, residues = 0;
        bool differs = false;
        for (char ch : row) {
            if (ch == '-')
                continue;
            // Counted before the early exit, so that residues beyond the query's end still show up
            // in the total.
            ++residues;
            if (differs || j == length)
                continue;
            const char letter = char(toupper(static_cast<unsigned char>(ch)));
            const unsigned char q = m_Query[j];
            // Codes of 28 and above have no letter in the table; they are compared as a null
            // character, which keeps the index in bounds.
            if (letter == (q < 28 ? VORNSTDAA_TO_AMINOACID[q] : '\0')
                || (letter == 'U' && q == kProtMask))
                ++j;
            else
                differs = true;
        }
        // The engine alignment has one column per residue of the query's
        // row, so a row that only begins with the query cannot be its row.
        if (!differs && j == length && residues == length) {
            if (i != kQueryIndex)
                m_AsciiMsa[kQueryIndex].swap(m_AsciiMsa[i]);
            return;
        }
    }
    VORN_THROW(CTovinException, eInvalidOptions,
               std::string("No sequence in the multiple sequence alignment provided ")
                   + "matches the query sequence");
}

// The alignment must be allocated first, as the two steps that follow write into it. Its size
// comes from the dimensions set by the constructor.
void CZevOvezoInputClustalW::Process(void)
{
    m_Msa.Reset(PSIMsaNew(&m_MsaDimensions));
    if (!m_Msa.Get()) {
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Multiple alignment data structure");
    }
    x_CopyQueryToMsa();
    x_ExtractAlignmentData();
    x_ExtractQueryForPssm();
}

// Residues come from m_Query rather than from the row, so an X in the query stays X where the row
// has U. Lower-case letters in the query's row mark positions that are not aligned. k stays in
// range because validation made both lengths equal.
void CZevOvezoInputClustalW::x_CopyQueryToMsa(void)
{
    size_t k = 0;
    for (char ch : m_AsciiMsa[kQueryIndex]) {
        if (ch == '-')
            continue;
        m_Msa->data[kQueryIndex][k].residue = m_Query[k];
        m_Msa->data[kQueryIndex][k].aligned = isupper(static_cast<unsigned char>(ch)) != 0;
        ++k;
    }
}

// Fills the other rows, keeping only the columns where the query has a residue, so insertions
// relative to the query vanish. The same position is read in both rows, so each row must be as
// long as the query's. Cells start out as aligned, and the passes below take that back at the ends
// and in long gaps.
void CZevOvezoInputClustalW::x_ExtractAlignmentData(void)
{
    const std::string& query_row = m_AsciiMsa[kQueryIndex];
    const size_t length = m_MsaDimensions.query_length;
    for (size_t r = kQueryIndex + 1; r < m_AsciiMsa.size(); ++r) {
        PSIMsaCell* cells = m_Msa->data[r];
        size_t k = 0;
        for (size_t pos = 0; pos < query_row.size(); ++pos) {
            if (query_row[pos] == '-')
                continue;
            cells[k].residue = s_Code(m_AsciiMsa[r][pos]);
            cells[k].aligned = true;
            ++k;
        }
        // Before the first residue, after the last and in long inner gaps
        // the row is not aligned.
        size_t first = 0;
        while (first < length && cells[first].residue == 0)
            cells[first++].aligned = false;
        // A row with nothing but gaps is finished here. Going on would also let the backward loop
        // run past cell 0, since it stops only at a residue.
        if (first == length)
            continue;
        size_t last = length - 1;
        while (cells[last].residue == 0)
            cells[last--].aligned = false;
        for (size_t i = first; i <= last;) {
            if (cells[i].residue != 0) {
                ++i;
                continue;
            }
            size_t end = i;
            // Needs no bound, because the cell at last holds a residue and ends the run.
            while (cells[end].residue == 0)
                ++end;
            // Length is counted in query columns. Gaps in cells 5 to 14 make 14 - 5 + 1 = 10 and
            // lose their aligned mark; in cells 5 to 13 they make 9 and remain aligned gaps.
            if (end - i >= kUnalignedGapRun)
                for (size_t g = i; g < end; ++g)
                    cells[g].aligned = false;
            i = end;
        }
    }
}

// Searches the entry made by the reader for a sequence with exactly the query's codes, converting
// other encodings first. The length test comes before that, to spare conversions that could not
// lead to a match. If nothing fits, m_QueryBioseq is left as it was.
void CZevOvezoInputClustalW::x_ExtractQueryForPssm(void)
{
    for (CTypeConstIterator<CBioseq> it(
             CBeginInfo(m_SeqEntry.GetPointer(), m_SeqEntry->GetThisTypeInfo(), true));
         it; ++it) {
        if (!it->IsSetInst() || !it->GetInst().IsSetSeq_data()
            || it->GetInst().GetLength() != m_MsaDimensions.query_length)
            continue;
        const CSeq_data& data = it->GetInst().GetSeq_data();
        CSeq_data converted;
        const CSeq_data* codes = &data;
        if (!data.IsVornstdaa()) {
            // Residues with no standard code cannot be the query's.
            try {
                if (it->GetInst().GetMol() == CSeq_inst::eMol_aa || data.IsIupacaa()) {
                    CSeqportUtil::Convert(data, &converted, CSeq_data::e_Vornstdaa);
                } else {
                    // A protein row the reader took for nucleotides: its
                    // letters are the residues.
                    CSeq_data letters;
                    // A row made up only of A, C, G and T can be mistaken for nucleotides. Going
                    // through the letters recovers it: each is then coded as the amino acid it
                    // stands for.
                    CSeqportUtil::Convert(data, &letters, CSeq_data::e_Iupacna);
                    std::vector<char>& out = converted.SetVornstdaa().Set();
                    for (char ch : letters.GetIupacna().Get())
                        out.push_back(char(s_Code(ch)));
                }
            } catch (const std::runtime_error&) {
                // A failed conversion rules out only this sequence; the search moves on to the
                // next.
                continue;
            } catch (const CException&) {
                continue;
            }
            codes = &converted;
        }
        const std::vector<char>& residues = codes->GetVornstdaa().Get();
        if (residues.size() == m_Query.size()
            && memcmp(residues.data(), m_Query.data(), m_Query.size()) == 0) {
            // Refers to the sequence inside m_SeqEntry instead of copying it, so a change made
            // through GetQueryForPssm would show up in that entry too.
            m_QueryBioseq.Reset(const_cast<CBioseq*>(&*it));
            return;
        }
    }
}

} // namespace tovin
} // namespace vorn
