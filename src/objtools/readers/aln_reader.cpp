/*
 * Parses a multiple sequence alignment from a stream and turns it into a Seq-align and a
 * population set of its sequences. Read gives ReadAlignmentFile2 the stream, the gap and alphabet
 * settings and two callbacks, then checks and stores the rows that come back. GetSeqAlign strips
 * the gaps while it builds Dense-seg segments, and GetSeqEntry wraps that alignment with one
 * Bioseq per row, using the residues GetSeqAlign left in m_SeqVec. Settings have to be made before
 * Read, and Read has to succeed before either getter, which throws otherwise. Both getters keep
 * their result and return it again on later calls.
 */
#include <objtools/readers/aln_reader.hpp>
#include <objtools/readers/aln_file_parser.hpp>
#include <objtools/readers/reader_exception.hpp>

#include <corelib/vorndiag.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <util/format_guess.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <list>
#include <stdexcept>


namespace vorn {
namespace objects {

namespace {

const char* const kProteinLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char* const kNucleotideLetters = "ABCDGHKMNRSTUVWXYabcdghkmnrstuvwxy";

// Hands the parser one line per call as a malloc'd C string that the receiver has to free, or null
// at the end of input.
char* s_ReadLine(void* userdata)
{
    std::istream& is = *static_cast<std::istream*>(userdata);
    if (!is.good())
        return nullptr;
    std::string line;
    std::getline(is, line);
    // At the end of input getline fails with an empty line, which ends reading. A last line
    // without a newline sets just the end-of-file flag, so it is still returned, and the good()
    // test stops the next call.
    if (is.bad() || (is.fail() && line.empty()))
        return nullptr;
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    char* copy = static_cast<char*>(malloc(line.size() + 1));
    if (copy)
        memcpy(copy, line.c_str(), line.size() + 1);
    return copy;
}

struct SErrorSink {
    CAlnReader::TErrorList*   errors;
    CAlnReader::TErrorCounts* counts;
};

// Stores each entry of the parser's chain in the sink, if there is one, posts it to the
// diagnostics and frees it. The chain is gone afterwards.
void s_ReportError(TErrorInfoPtr chain, void* userdata)
{
    while (chain) {
        TErrorInfoPtr next = chain->next;
        const std::string id = chain->id ? chain->id : "";
        const std::string message = chain->message ? chain->message : "";
        if (userdata) {
            SErrorSink& sink = *static_cast<SErrorSink*>(userdata);
            int category = chain->category;
            // The severity chosen further down still follows chain->category, so this retagging
            // changes the stored error and its count, not how the message is posted.
            if (category == CAlnError::eAlnErr_BadData && message.find("bad char") != std::string::npos)
                category = CAlnError::eAlnErr_BadChar;
            sink.errors->emplace_back(category, chain->line_num, id, message);
            // Counting by the stored error's category keeps list and counts in step: the
            // constructor turns a category of 9 into eAlnErr_Unknown, and that is the count
            // raised.
            ++(*sink.counts)[sink.errors->back().GetCategory()];
        }
        std::string text = "Error reading alignment file";
        if (chain->line_num >= 0)
            text += " at line " + std::to_string(chain->line_num);
        if (chain->message)
            text += ":  " + message;
        if (chain->category == CAlnError::eAlnErr_Fatal)
            ERR_POST_XX(1430, 1, Error << text);
        else
            ERR_POST_XX(1430, 1, Info << text);
        // Cutting the link hands ErrorInfoFree a single node, while next, saved at the top of the
        // loop, still holds the rest.
        chain->next = nullptr;
        ErrorInfoFree(chain);
        chain = next;
    }
}

char* s_Copy(const std::string& s)
{
    char* p = static_cast<char*>(malloc(s.size() + 1));
    if (p)
        memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

/// The shortest and the longest row; the longest is the first to reach
/// the maximum.
void s_GetSequenceLengthInfo(const SAlignmentFile& file, size_t& shortest, size_t& longest,
                             size_t& longest_row)
{
    shortest = longest = longest_row = 0;
    for (int i = 0; i < file.num_sequences; ++i) {
        // A null row counts as length 0. With no rows the three results stay 0 too, so Read
        // reports both cases as missing sequence data.
        const size_t n = file.sequences[i] ? strlen(file.sequences[i]) : 0;
        if (i == 0 || n < shortest)
            shortest = n;
        if (i == 0 || n > longest) {
            longest = n;
            longest_row = size_t(i);
        }
    }
}

[[noreturn]] void s_Throw(const std::string& message)
{
    throw CObjReaderParseException(DIAG_COMPILE_INFO, 0, CObjReaderParseException::eFormat,
                                   message, 0);
}

} // namespace

// Categories 0 to 4 are taken as they are; a number outside that range becomes eAlnErr_Unknown.
CAlnError::CAlnError(int category, int line_num, const std::string& id,
                     const std::string& message)
    : m_Category(category >= 0 && category <= 4 ? EAlnErr(category) : eAlnErr_Unknown),
      m_LineNum(line_num),
      m_ID(id),
      m_Message(message)
{
}

CAlnReader::CAlnReader(std::istream& is)
    : m_Alphabet(kProteinLetters),
      m_BeginningGap(".-"),
      m_MiddleGap(".-"),
      m_EndGap(".-"),
      m_IS(is),
      m_ReadDone(false),
      m_Dim(0),
      m_MiddleSectionsDone(false)
{
}

CAlnReader::~CAlnReader(void)
{
}

// After this call "." is no longer a gap, just "-". An alphabet value other than the two tested
// leaves m_Alphabet as it was. The Clustal, Paup and Phylip setters come down to this same
// setting.
void CAlnReader::SetFastaGap(EAlphabet alpha)
{
    if (alpha == eNucleotideAlphabet)
        m_Alphabet = kNucleotideLetters;
    else if (alpha == eProteinAlphabet)
        m_Alphabet = kProteinLetters;
    m_EndGap = m_MiddleGap = m_BeginningGap = "-";
}

void CAlnReader::SetClustal(EAlphabet alpha)
{
    SetFastaGap(alpha);
}

void CAlnReader::SetPaup(EAlphabet alpha)
{
    SetFastaGap(alpha);
}

void CAlnReader::SetPhylip(EAlphabet alpha)
{
    SetFastaGap(alpha);
}

void CAlnReader::Read(bool guess, bool generate_local_ids)
{
    if (m_ReadDone)
        return;
    m_Errors.clear();
    m_ErrorCounts.clear();

    SAlnCharInfo info;
    info.missing = s_Copy(m_Missing);
    info.match = s_Copy(m_Match);
    info.beginning_gap = s_Copy(m_BeginningGap);
    info.middle_gap = s_Copy(m_MiddleGap);
    info.end_gap = s_Copy(m_EndGap);
    info.alphabet = s_Copy(m_Alphabet);
    SErrorSink sink{&m_Errors, &m_ErrorCounts};
    SAlignmentFile* file = ReadAlignmentFile2(s_ReadLine, &m_IS, s_ReportError, &sink, &info,
                                              generate_local_ids);
    free(info.missing);
    free(info.match);
    free(info.beginning_gap);
    free(info.middle_gap);
    free(info.end_gap);
    free(info.alphabet);

    // The destructor frees the parsed file on the normal return and on the throws below, so
    // whatever is needed later must be copied into members first.
    struct SRelease {
        SAlignmentFile* file;
        ~SRelease() { AlignmentFileFree(file); }
    } release{file};
    if (!file)
        s_Throw("Error reading alignment: Invalid input or alphabet");
    // Zero sequences pass this test and are caught by the shortest == 0 check instead. Past that
    // check no row pointer is null, which the strchr call and the copying loop rely on.
    if (file->num_sequences == 1)
        s_Throw("Error reading alignment: Need more than one sequence");
    size_t shortest = 0, longest = 0, longest_row = 0;
    s_GetSequenceLengthInfo(*file, shortest, longest, longest_row);
    if (shortest == 0)
        s_Throw("Error reading alignment: Missing sequence data");
    if (shortest != longest) {
        // Rows of 60 and 40 letters have 20 as greatest common divisor. If the longer row is its
        // first 20 letters three times over, the message points to replication instead of plain
        // unequal lengths.
        if (x_IsReplicatedSequence(file->sequences[longest_row], x_GetGCD(longest, shortest)))
            s_Throw("Error reading alignment: Possible sequence replication");
        s_Throw("Error reading alignment: Not all sequences have same length");
    }
    // With guess set and no format recognised, at least one "-" in some row is required as
    // evidence of an alignment. A "." does not count.
    if (guess && !file->align_format_found) {
        bool any_gap = false;
        for (int i = 0; i < file->num_sequences && !any_gap; ++i)
            any_gap = strchr(file->sequences[i], '-') != nullptr;
        if (!any_gap)
            s_Throw("Error reading alignment");
    }
    for (int i = 0; i < file->num_sequences; ++i) {
        m_Ids.push_back(file->ids[i] ? file->ids[i] : "");
        m_Seqs.push_back(file->sequences[i]);
    }
    for (int i = 0; i < file->num_organisms; ++i)
        m_Organisms.push_back(file->organisms[i] ? file->organisms[i] : "");
    for (int i = 0; i < file->num_deflines; ++i)
        m_Deflines.push_back(file->deflines[i] ? file->deflines[i] : "");
    m_ReadDone = true;
    m_Dim = int(m_Ids.size());
}

size_t CAlnReader::x_GetGCD(size_t a, size_t b)
{
    while (b != 0) {
        const size_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

bool CAlnReader::x_IsReplicatedSequence(const std::string& seq, size_t piece) const
{
    if (piece == 0 || seq.size() % piece != 0)
        return false;
    // Compares the later pieces with the first. A piece as long as the row would pass without a
    // comparison, but Read asks about unequal lengths, where the divisor is below the longest
    // length.
    for (size_t at = piece; at < seq.size(); at += piece)
        if (seq.compare(at, piece, seq, 0, piece) != 0)
            return false;
    return true;
}

// Stores the inclusive first and last position of each row's middle. For "--AC-G-" with "-" as
// gap, first is 2, trailing is 1 and last is 7 - 1 - 1 = 5, so the gap at 4 is an inner one.
void CAlnReader::x_CalculateMiddleSections(void)
{
    m_MiddleSections.clear();
    for (const std::string& row : m_Seqs) {
        size_t first = 0;
        while (first < row.size() && m_BeginningGap.find(row[first]) != std::string::npos)
            ++first;
        size_t trailing = 0;
        if (first < row.size())
            while (trailing < row.size()
                   && m_EndGap.find(row[row.size() - 1 - trailing]) != std::string::npos)
                ++trailing;
        // An all-gap row has no middle: last falls before first.
        const size_t last = row.size() - trailing - 1;
        m_MiddleSections.emplace_back(first, last);
    }
    m_MiddleSectionsDone = true;
}

bool CAlnReader::x_IsGap(size_t row, size_t pos, const std::string& residue)
{
    if (!m_MiddleSectionsDone)
        x_CalculateMiddleSections();
    if (row >= m_MiddleSections.size())
        return false;
    const std::pair<size_t, size_t>& section = m_MiddleSections[row];
    const std::string* gaps = &m_MiddleGap;
    // The position decides which gap letters apply. A last of size_t(-1) means nothing stands
    // before the trailing gaps; no position exceeds that value, so it is tested separately.
    if (pos < section.first)
        gaps = &m_BeginningGap;
    else if (pos > section.second || section.second == size_t(-1))
        gaps = &m_EndGap;
    return gaps->find(residue) != std::string::npos;
}

// The id comes from m_Ids[index], so index must be below the row count. Text that ParseFastaIds
// rejects or finds no id in becomes a local id, and of several ids the first is taken.
CRef<CSeq_id> CAlnReader::GenerateID(const std::string& /*fasta_defline*/, const size_t& index,
                                     TFastaFlags /*fasta_flags*/)
{
    const std::string& text = m_Ids[index];
    std::list<CRef<CSeq_id>> ids;
    try {
        CSeq_id::ParseFastaIds(ids, text, true);
    } catch (const CException&) {
        ids.clear();
    }
    if (!ids.empty())
        return ids.front();
    return CRef<CSeq_id>(new CSeq_id(CSeq_id::e_Local, text));
}

void CAlnReader::ParseDefline(const std::string& defline,
                              const CFastaDeflineReader::SDeflineParseInfo& info,
                              const CFastaDeflineReader::TIgnoredProblems& ignored,
                              CFastaDeflineReader::TIds& ids, bool& has_range,
                              TSeqPos& range_start, TSeqPos& range_end,
                              CFastaDeflineReader::TSeqTitles& titles,
                              ILineErrorListener* listener)
{
    CFastaDeflineReader::ParseDefline(defline, info, ignored, ids, has_range, range_start,
                                      range_end, titles, listener);
}

CRef<CSeq_align> CAlnReader::GetSeqAlign(TFastaFlags fasta_flags)
{
    if (m_Aln)
        return m_Aln;
    if (!m_ReadDone)
        s_Throw("CAlnReader::GetSeqAlign(): Seq_align is not available until after Read()");
    const size_t rows = m_Seqs.size();
    CRef<CSeq_align> aln(new CSeq_align);
    aln->SetType(CSeq_align::eType_not_set);
    aln->SetDim(m_Dim);
    CDense_seg& ds = aln->SetSegs().SetDenseg();
    ds.SetDim(m_Dim);
    for (size_t i = 0; i < rows; ++i) {
        std::string text = ">" + m_Ids[i];
        if (i < m_Deflines.size() && !m_Deflines[i].empty())
            text += " " + m_Deflines[i];
        ds.SetIds().push_back(GenerateID(text, i, fasta_flags));
    }

    size_t width = 0;
    for (const std::string& row : m_Seqs)
        width = std::max(width, row.size());
    m_SeqVec.assign(rows, std::string());
    for (size_t i = 0; i < rows; ++i)
        m_SeqVec[i].reserve(m_Seqs[i].size());
    m_SeqLen.assign(rows, 0);
    // in_gap is the state at the current column, prev_gap that of the open segment. Both start as
    // gaps, so leading columns without a residue in any row open no segment.
    std::vector<bool> in_gap(rows, true), prev_gap(rows, true);
    std::vector<int> counter(rows, 0);
    int segments = 0;
    size_t seg_start = 0;
    CDense_seg::TStarts& starts = ds.SetStarts();
    CDense_seg::TLens& lens = ds.SetLens();
    // A new segment starts where any row switches between gap and residue. Rows AC-G and A-TG give
    // four segments of length 1 with starts 0 0, 1 -1, -1 1 and 2 2.
    for (size_t p = 0; p < width; ++p) {
        bool new_seg = false;
        for (size_t r = 0; r < rows; ++r) {
            if (p < m_Seqs[r].size()) {
                const char c = char(toupper(static_cast<unsigned char>(m_Seqs[r][p])));
                if (x_IsGap(r, p, std::string(1, c))) {
                    if (!in_gap[r]) {
                        in_gap[r] = true;
                        new_seg = true;
                    }
                } else {
                    if (in_gap[r]) {
                        in_gap[r] = false;
                        new_seg = true;
                    }
                    m_SeqVec[r] += c;
                }
            } else if (!in_gap[r]) {
                in_gap[r] = true;
                new_seg = true;
            }
        }
        if (!new_seg)
            continue;
        // Closes the open segment: rows that had residues in it move on by its length, rows in a
        // gap stay. This has to precede the new starts, which are read from counter.
        if (segments > 0) {
            const int len = int(p - seg_start);
            lens.push_back(TSeqPos(len));
            for (size_t r = 0; r < rows; ++r)
                if (!prev_gap[r])
                    counter[r] += len;
        }
        for (size_t r = 0; r < rows; ++r) {
            starts.push_back(in_gap[r] ? -1 : counter[r]);
            prev_gap[r] = in_gap[r];
        }
        ++segments;
        seg_start = p;
    }
    for (size_t r = 0; r < rows; ++r) {
        m_SeqLen[r] = int(m_SeqVec[r].size());
    }
    // Lengths lag one behind starts in the loop, so the last segment, which runs to the full
    // width, gets its length here.
    if (segments > 0)
        lens.push_back(TSeqPos(width - seg_start));
    ds.SetNumseg(segments);
    m_Aln = aln;
    return m_Aln;
}

CRef<CSeq_entry> CAlnReader::GetSeqEntry(TFastaFlags fasta_flags)
{
    if (m_Entry)
        return m_Entry;
    if (!m_ReadDone)
        s_Throw("CAlnReader::GetSeqEntry(): Seq_entry is not available until after Read()");
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq_set& set = entry->SetSet();
    set.SetClass(CBioseq_set::eClass_pop_set);
    // Must come before the loop below, because this call fills m_SeqVec. The ids and m_SeqVec are
    // both in row order, so i keeps pace with the iterator.
    CRef<CSeq_align> aln = GetSeqAlign(fasta_flags);
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetData().SetAlign().push_back(aln);
    set.SetAnnot().push_back(annot);
    const CDense_seg::TIds& ids = aln->GetSegs().GetDenseg().GetIds();
    size_t i = 0;
    for (CDense_seg::TIds::const_iterator it = ids.begin(); it != ids.end(); ++it, ++i) {
        CRef<CBioseq> seq(new CBioseq);
        seq->SetId().push_back(*it);
        CSeq_inst& inst = seq->SetInst();
        inst.SetRepr(CSeq_inst::eRepr_raw);
        const std::string& residues = m_SeqVec[i];
        inst.SetLength(TSeqPos(residues.size()));
        // What the accession says about the molecule comes first; the residues are judged when it
        // says neither nucleotide nor protein. If that is undecided too, mol stays not_set and the
        // row takes the nucleotide branch below.
        const CSeq_id::EAccessionInfo info = (*it)->IdentifyAccession(0x1e);
        CSeq_inst::EMol mol = CSeq_inst::eMol_not_set;
        if (info & CSeq_id::fAccInfo_Nucleotide) {
            mol = CSeq_inst::eMol_na;
        } else if (info & CSeq_id::fAccInfo_Protein) {
            mol = CSeq_inst::eMol_aa;
        } else {
            switch (CFormatGuess::SequenceType(residues.data(), std::uint32_t(residues.size()),
                                               CFormatGuess::eST_Default)) {
            case CFormatGuess::eNucleotide: mol = CSeq_inst::eMol_na; break;
            case CFormatGuess::eProtein:    mol = CSeq_inst::eMol_aa; break;
            default:                        break;
            }
        }
        inst.SetMol(mol);
        if (mol == CSeq_inst::eMol_aa) {
            inst.SetSeq_data().SetIupacaa().Set(residues);
        } else {
            inst.SetSeq_data().SetIupacna().Set(residues);
            try {
                CSeqportUtil::Pack(&inst.SetSeq_data(), TSeqPos(residues.size()));
            } catch (const std::runtime_error&) {
                // Letters no nucleotide coding holds (a short protein row
                // of undecided type) are kept as amino-acid text.
                inst.SetSeq_data().SetIupacaa().Set(residues);
            }
        }
        CRef<CSeq_entry> member(new CSeq_entry);
        member->SetSeq(*seq);
        set.SetSeq_set().push_back(member);
    }
    m_Entry = entry;
    return m_Entry;
}

} // namespace objects
} // namespace vorn
