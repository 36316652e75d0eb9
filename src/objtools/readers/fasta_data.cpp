// FASTA sequence lines: residues, lower-case masks, gap runs, and the
// assembly of the record's instance.

#include <objtools/readers/fasta.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <cctype>
#include <cstring>
#include <sstream>

namespace vorn {
namespace objects {

namespace {

enum ECharAction : unsigned char {
    eChar_Invalid = 0,
    eChar_Store,
    eChar_Skip,
    eChar_Stop,     // ";" and the rest of the line
    eChar_NXRun,    // N in a nucleotide, X in a protein record
    eChar_Hyphen
};

// Sorts bytes by molecule type alone. What N, X and hyphens finally mean depends on the reader's
// flags and is settled in ParseDataLine, so two tables serve all flag settings.
struct SCharTable
{
    explicit SCharTable(bool nuc)
    {
        // Bytes not named below, digits among them, stay invalid.
        std::memset(action, eChar_Invalid, sizeof(action));
        for (const char* p = " \t\n\v\f\r"; *p; ++p) {
            action[static_cast<unsigned char>(*p)] = eChar_Skip;
        }
        action[static_cast<unsigned char>(';')] = eChar_Stop;
        action[static_cast<unsigned char>('-')] = eChar_Hyphen;
        // N is missing from the nucleotide letters and X from the protein ones, because each is
        // entered below as a possible gap run.
        const char* letters = nuc ? "ABCDGHKMRSTUVWY" : "ABCDEFGHIJKLMNOPQRSTUVWYZ*";
        for (const char* p = letters; *p; ++p) {
            action[static_cast<unsigned char>(*p)] = eChar_Store;
            action[static_cast<unsigned char>(std::tolower(*p))] = eChar_Store;
        }
        const char run = nuc ? 'N' : 'X';
        action[static_cast<unsigned char>(run)] = eChar_NXRun;
        action[static_cast<unsigned char>(std::tolower(run))] = eChar_NXRun;
        for (int nx_gaps = 0; nx_gaps < 2; ++nx_gaps) {
            for (int c = 0; c < 256; ++c) {
                const unsigned char a = action[c];
                // Lower-case letters are left out because they need upper-casing and may open a
                // mask; N or X is left out when its runs count as gaps.
                plain[nx_gaps][c] = c >= 'A' && c <= 'Z'
                                    && (a == eChar_Store || (a == eChar_NXRun && !nx_gaps));
            }
        }
    }
    unsigned char action[256];
    // Upper-case residues stored as they stand, without and with runs of
    // N or X as gaps.
    bool plain[2][256];
};

const SCharTable& s_Table(bool nuc)
{
    // Each table is built once, on first use, and only read after that.
    static const SCharTable s_Nuc(true);
    static const SCharTable s_Prot(false);
    return nuc ? s_Nuc : s_Prot;
}

bool s_IsNaMol(CSeq_inst::EMol mol)
{
    return mol == CSeq_inst::eMol_dna || mol == CSeq_inst::eMol_rna
        || mol == CSeq_inst::eMol_na;
}

// The text of the given one-letter coding, made the data's choice.
std::string& s_TextOf(CSeq_data& data, CSeq_data::E_Choice coding)
{
    // Choosing the coding through the setter gives the caller a string inside the data object
    // itself, so AssembleSeq can swap its buffer in without copying.
    switch (coding) {
    case CSeq_data::e_Iupacna: return data.SetIupacna().Set();
    case CSeq_data::e_Iupacaa: return data.SetIupacaa().Set();
    default:                   return data.SetVorneaa().Set();
    }
}

} // namespace


// Adds one line to the record. A gap run or a mask may go on over line ends: m_CurrentGapLength
// and m_MaskRangeStart hold the open one between calls, until a later character or AssembleSeq
// closes it.
void CFastaReader::ParseDataLine(const CTempString& line, ILineErrorListener* listener)
{
    if (line.size() >= 2 && line[0] == '>' && line[1] == '?') {
        ParseGapLine(line, listener);
        return;
    }
    // Has to run before anything is stored, because it recognises a record's first data by the
    // empty m_SeqData.
    CheckDataLine(line, listener);
    const TFlags flags = GetFlags();
    if (m_SeqData.capacity() < m_SeqData.size() + line.size()) {
        // A record's first line is often its only one, and its buffer may
        // become the record's own.
        m_SeqData.reserve(m_SeqData.empty() ? line.size()
                                            : 2 * std::max(m_SeqData.capacity(), line.size()));
    }
    // With no checks, gaps or masks to handle, the text up to a semicolon is copied as it stands,
    // including spaces, hyphens and lower-case letters. If there is no semicolon, find returns
    // npos and min falls back to the line's length.
    if ((flags & fNoBodyCheck) && !(flags & (fGapsAsDelta | fStrictResidues))
        && !m_CurrentMask) {
        size_t stop = std::min(line.find(';'), line.size());
        m_SeqData.resize(m_CurrentPos);
        m_SeqData.append(line.data(), stop);
        m_CurrentPos += TSeqPos(stop);
        return;
    }

    bool nuc;
    // A fixed type overrides the record's own molecule type, and the default counts only when the
    // record has none yet.
    if (flags & fFixedMolType) {
        nuc = (flags & fNucleotideByDefault) != 0;
    } else if (m_CurrentSeq->IsSetInst() && m_CurrentSeq->GetInst().IsSetMol()) {
        nuc = s_IsNaMol(m_CurrentSeq->GetInst().GetMol());
    } else {
        nuc = (flags & fNucleotideByDefault) != 0;
    }
    const bool hyphen_gaps = (flags & fGapsAsDelta) && !(flags & fSkipHyphens);
    const bool nx_gaps = (flags & fGapsAsDelta) && (flags & fNXRunsAsGaps);
    const unsigned char* action = s_Table(nuc).action;
    const bool* plain = s_Table(nuc).plain[nx_gaps ? 1 : 0];

    m_SeqData.resize(m_CurrentPos + line.size());
    CBadResiduesException::SBadResiduePositions::TBadIndexes bad_indexes;
    std::uint32_t bad_line = 0;
    bool dropped_hyphens = false;
    const size_t len = line.size();
    for (size_t i = 0; i < len; ) {
        // A run of upper-case residues outside gaps and masks, the common
        // case, is stored as it stands: each would take the steps below
        // unchanged.
        if (m_CurrentGapLength == 0 && m_MaskRangeStart == kInvalidSeqPos) {
            size_t j = i;
            while (j < len && plain[static_cast<unsigned char>(line[j])]) {
                ++j;
            }
            if (j > i) {
                std::memcpy(&m_SeqData[m_CurrentPos], line.data() + i, j - i);
                m_CurrentPos += TSeqPos(j - i);
                i = j;
                continue;
            }
        }
        const char ch = line[i];
        unsigned char what = action[static_cast<unsigned char>(ch)];
        // Here the flags settle the open cases: N or X is an ordinary residue unless its runs are
        // gaps, and a hyphen is a gap, is dropped, or is stored like a residue.
        if (what == eChar_NXRun) {
            what = nx_gaps ? eChar_NXRun : eChar_Store;
        } else if (what == eChar_Hyphen) {
            if (hyphen_gaps) {
                what = eChar_NXRun;
            } else if (flags & fSkipHyphens) {
                dropped_hyphens = true;
                ++i;
                continue;
            } else {
                what = eChar_Store;
            }
        }
        switch (what) {
        case eChar_Skip:
            ++i;
            continue;
        case eChar_Stop:
            i = len;
            continue;
        case eChar_Invalid:
            // The indexes are offsets within this line, not positions in the sequence, so the line
            // number is kept with them. A bad character is left out of the residues but ends
            // neither an open gap nor an open mask.
            if (bad_indexes.empty()) {
                bad_line = LineNumber();
            }
            bad_indexes.push_back(TSeqPos(i));
            ++i;
            continue;
        case eChar_NXRun: {
            // Gaps are never masked. Closing the mask now, while m_CurrentPos still points just
            // past the last masked residue, ends it before the gap.
            if (m_MaskRangeStart != kInvalidSeqPos) {
                x_CloseMask();
            }
            size_t run_end = i + 1;
            while (run_end < len && line[run_end] == ch) {
                ++run_end;
            }
            // Adds to the length instead of setting it, so a run broken by white space or a line
            // end counts as one gap: NN at the end of one line and NNN at the start of the next
            // make 5.
            m_CurrentGapLength += TSeqPos(run_end - i);
            m_CurrentGapChar = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            i = run_end;
            continue;
        }
        default:
            break;
        }
        // A residue ends the gap. It must be closed before the residue is stored, since the gap is
        // placed at m_CurrentPos, and before a mask opens, since the mask's start includes the
        // total gap length.
        if (m_CurrentGapLength) {
            x_CloseGap(m_CurrentGapLength, i == 0, nullptr);
            // Needed here because x_CloseGap returns early, without clearing the length, for short
            // gaps and in alignment mode.
            m_CurrentGapLength = 0;
        }
        if (m_SeqData.size() <= m_CurrentPos) {
            m_SeqData.resize(m_CurrentPos + 1);
        }
        m_SeqData[m_CurrentPos] = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // The case is read from the input character, as the stored one is already upper-case. A
        // mask opens only if m_CurrentMask exists, so x_CloseMask can rely on it. In ACgtTA the
        // mask opens at 2, and the T at 4 closes it as 2 to 3.
        if (ch >= 'a' && ch <= 'z') {
            if (m_MaskRangeStart == kInvalidSeqPos && m_CurrentMask) {
                x_OpenMask();
            }
        } else if (m_MaskRangeStart != kInvalidSeqPos) {
            x_CloseMask();
        }
        ++m_CurrentPos;
        ++i;
    }
    // Cuts off the room that skipped characters and gaps did not use. Between lines the buffer's
    // size thus equals m_CurrentPos, which x_CloseGap uses to recognise a gap at a line's end.
    m_SeqData.resize(m_CurrentPos);

    if (dropped_hyphens) {
        PostWarning(listener, eDiag_Warning, LineNumber(),
                    "CFastaReader: Hyphens are invalid and will be ignored around line "
                    + std::to_string(LineNumber()),
                    CObjReaderParseException::eFormat,
                    ILineError::eProblem_InvalidResidueIgnored, std::string(), std::string(),
                    "-");
    }
    // Reported only after the whole line has been scanned, so one message covers all its bad
    // characters. Strict reading stops with an exception; otherwise the record goes on without
    // them.
    if (!bad_indexes.empty()) {
        CBadResiduesException::SBadResiduePositions positions(
            CConstRef<CSeq_id>(m_BestID.GetPointerOrNull()), bad_indexes, int(bad_line));
        if (flags & fStrictResidues) {
            throw CBadResiduesException(DIAG_COMPILE_INFO, 0,
                                        CBadResiduesException::eBadResidues,
                                        "CFastaReader: There are invalid " + x_NucOrProt()
                                        + "residue(s) in input sequence",
                                        positions);
        }
        std::ostringstream text;
        positions.ConvertBadIndexesToString(text, 1000);
        PostWarning(listener, eDiag_Warning, 0,
                    "FASTA-Reader: Ignoring invalid " + x_NucOrProt()
                    + "residues at position(s): " + text.str(),
                    CObjReaderParseException::eFormat, ILineError::eProblem_InvalidResidue);
    }
}

// Judges whether the start of a record looks like sequence, and only posts messages: the line is
// parsed whatever the result. Lines made up of gaps alone store nothing, so the line after them is
// examined as well.
void CFastaReader::CheckDataLine(const CTempString& line, ILineErrorListener* listener)
{
    const TFlags flags = GetFlags();
    if ((flags & fNoBodyCheck) || !m_SeqData.empty()) {
        return;
    }
    bool nuc_context;
    // Narrower than the choice in ParseDataLine: a nucleotide default that is not fixed does not
    // count, so ambiguity is not measured until the record has a nucleic acid type.
    if ((flags & fFixedMolType) && (flags & fNucleotideByDefault)) {
        nuc_context = true;
    } else {
        nuc_context = m_CurrentSeq->IsSetInst() && m_CurrentSeq->GetInst().IsSetMol()
            && s_IsNaMol(m_CurrentSeq->GetInst().GetMol());
    }
    size_t good = 0, bad = 0, ambig = 0;
    const size_t check_len = std::min<size_t>(line.size(), 70);
    for (size_t i = 0; i < check_len; ++i) {
        const char ch = line[i];
        const unsigned char uch = static_cast<unsigned char>(ch);
        if (ch == ';') {
            break;
        }
        if (std::isalpha(uch) && uch < 0x80) {
            ++good;
            if (nuc_context && std::strchr("BDHKMNRSUVWY", std::toupper(uch))) {
                ++ambig;
            }
        } else if (ch == '*') {
            ++good;
        } else if (ch == '-') {
            if (!(flags & fSkipHyphens)) {
                ++good;
            }
        } else if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f'
                   || ch == '\r' || (ch >= '0' && ch <= '9')) {
            // neither good nor bad
        } else {
            ++bad;
        }
    }
    // With 30 good characters, 10 bad ones trigger the message and 9 do not. Below 3 good
    // characters the division gives 0, so the second condition spares lines of up to three
    // characters, unless they have no good ones or more bad than good.
    if (bad >= good / 3 && (line.size() > 3 || good == 0 || bad > good)) {
        PostWarning(listener, eDiag_Error, LineNumber(),
                    "CFastaReader: Near line " + std::to_string(LineNumber())
                    + ", there's a line that doesn't look like plausible data, but it's not "
                      "marked as defline or comment.",
                    CObjReaderParseException::eFormat,
                    ILineError::eProblem_GeneralParsingError);
    }
    // A line without good characters counts as 100%, which also avoids dividing by zero. The
    // division rounds down: 21 of 50 gives 42 and a warning, 20 of 50 gives exactly 40 and none.
    const size_t percent = good ? ambig * 100 / good : 100;
    if (line.size() > 3 && percent > 40) {
        PostWarning(listener, eDiag_Warning, LineNumber(),
                    "FASTA-Reader: Start of first data line in seq is about "
                    + std::to_string(percent) + "% ambiguous nucleotides (shouldn't be over "
                    + std::to_string(40) + "%)",
                    CObjReaderParseException::eFormat,
                    ILineError::eProblem_TooManyAmbiguousResidues, "first data line");
    }
}

void CFastaReader::x_OpenMask(void)
{
    // Masks are in coordinates of the finished sequence, so earlier segments and gaps are added to
    // the residue count: after 10 residues and a gap of 5, a mask in the first segment starts at
    // 15.
    m_MaskRangeStart = m_SegmentBase + m_CurrentPos + m_TotalGapLength;
}

void CFastaReader::x_CloseMask(void)
{
    // The interval includes its last position, and m_CurrentPos is already one past the masked
    // residues, hence the -1. Call this only while a mask is open.
    m_CurrentMask->SetPacked_int().AddInterval(
        *m_BestID, m_MaskRangeStart, m_SegmentBase + m_CurrentPos + m_TotalGapLength - 1,
        eNa_strand_plus);
    m_MaskRangeStart = kInvalidSeqPos;
}

// With a minimum of 10 and an unknown size of 100, a run of 9 stays as letters, 99 becomes a gap
// of known size, and 100 becomes a gap of unknown size that still counts 100 positions.
void CFastaReader::SetMinGaps(TSeqPos min_gap, TSeqPos unknown_gap_size)
{
    m_gapNmin = min_gap;
    m_gap_Unknown_length = unknown_gap_size;
}

// Settles a finished gap run in one of three ways: a run below the minimum goes back into the
// residues, in alignment mode it becomes two breakpoints, and otherwise it is kept as an SGap for
// AssembleSeq.
void CFastaReader::x_CloseGap(TSeqPos len, bool at_start_of_line, ILineErrorListener*)
{
    if (m_CurrentGapLength < m_gapNmin) {
        // AssembleSeq calls with a buffer already trimmed to m_CurrentPos, so the room may have to
        // be made here.
        if (m_SeqData.size() < m_CurrentPos + m_CurrentGapLength) {
            m_SeqData.resize(m_CurrentPos + m_CurrentGapLength);
        }
        std::fill_n(m_SeqData.begin() + m_CurrentPos, m_CurrentGapLength, m_CurrentGapChar);
        m_CurrentPos += m_CurrentGapLength;
        return;
    }
    if (GetFlags() & fReadingAlignment) {
        // The gap's first column gets -1, and the first column after it gets the position where
        // residues resume. After 2 residues, a gap of 2 writes column 2 as -1 and column 4 as 2.
        // Only m_Offset grows, so sequence positions stay free of gap columns.
        const TSeqPos pos = m_CurrentPos + m_SegmentBase + m_TotalGapLength;
        m_Starts[m_Offset + pos][m_Row] = -1;
        m_Offset += len;
        m_Starts[m_Offset + pos][m_Row] = int(pos);
        return;
    }
    x_CheckGapFits(len, LineNumber());
    SGap::EKnownSize known = SGap::eKnownSize_Yes;
    int gap_len = int(len);
    if (len == m_gap_Unknown_length) {
        known = SGap::eKnownSize_No;
    } else if (len == 1 && m_CurrentGapChar == '-') {
        bool at_line_end = false;
        if (at_start_of_line) {
            // When the next line's first character closes the gap, the buffer has been extended by
            // exactly that line's length and m_CurrentPos has not moved yet. The first test covers
            // the call from AssembleSeq, where the buffer is trimmed.
            at_line_end = m_SeqData.size() == m_CurrentPos
                || (**m_LineReader).size() == m_SeqData.size() - m_CurrentPos;
        }
        if (at_line_end) {
            known = SGap::eKnownSize_No;
            gap_len = 0;
        }
    }
    // The position counts stored residues only, without earlier gaps, so AssembleSeq can use it
    // directly as an offset into m_SeqData.
    m_Gaps.push_back(CRef<SGap>(new SGap(m_CurrentPos, gap_len, known, LineNumber(),
                                         m_gap_type, m_DefaultLinkageEvidence)));
    m_TotalGapLength += TSeqPos(gap_len);
    m_CurrentGapLength = 0;
}

// Completes the record once its lines are read: closes what is still open, fixes the molecule
// type, then writes the instance as virtual, raw or delta. The coding depends on the type, so
// AssignMolType has to come before it is chosen.
void CFastaReader::AssembleSeq(ILineErrorListener* listener)
{
    CSeq_inst& inst = m_CurrentSeq->SetInst();
    if (m_CurrentGapLength) {
        x_CloseGap(m_CurrentGapLength, true, nullptr);
        m_CurrentGapLength = 0;
    }
    if (m_MaskRangeStart != kInvalidSeqPos) {
        x_CloseMask();
    }
    const TFlags flags = GetFlags();
    if (flags & fReadingSegments) {
        // Moves the base past this segment, gaps included, so that masks in the next one are
        // placed correctly. It must follow x_CloseMask, which still needs the old base.
        m_SegmentBase += m_TotalGapLength + m_CurrentPos;
    }
    AssignMolType(listener);
    for (const auto& title : m_CurrentSeqTitles) {
        ParseTitle(title, listener);
    }
    m_CurrentSeqTitles.clear();

    const bool is_aa = inst.GetMol() == CSeq_inst::eMol_aa;
    CSeq_data::E_Choice coding = CSeq_data::e_Iupacna;
    if (is_aa) {
        coding = (flags & fIupacProtein) ? CSeq_data::e_Iupacaa : CSeq_data::e_Vorneaa;
    }
    if (flags & fStrictResidues) {
        CSeq_data data(m_SeqData, coding);
        // These positions index the stored residues with gaps left out, unlike the offsets within
        // a line that ParseDataLine reports.
        std::vector<TSeqPos> bad;
        CSeqportUtil::Validate(data, &bad);
        if (!bad.empty()) {
            throw CBadResiduesException(
                DIAG_COMPILE_INFO, 0, CBadResiduesException::eBadResidues,
                "CFastaReader: Invalid " + x_NucOrProt() + "residue(s) in input sequence",
                CBadResiduesException::SBadResiduePositions(
                    CConstRef<CSeq_id>(m_BestID.GetPointerOrNull()), bad, int(LineNumber())));
        }
    }
    // Gaps are not wanted as delta pieces, so they are written out as letters. Residues ACGTAC
    // with a gap of 3 at position 4 become ACGTNNNAC, and m_CurrentPos goes from 6 to 9.
    if (!(flags & fGapsAsDelta) && m_TotalGapLength != 0) {
        // Grown as the gaps are written, never from their announced sizes.
        std::string letters;
        TSeqPos done = 0;
        for (const auto& gap : m_Gaps) {
            // An unknown gap type, or unspecified evidence alone, says nothing that letters would
            // lose, so neither causes a warning.
            const bool plain_evidence = gap->m_setOfLinkageEvidence.size() == 1
                && *gap->m_setOfLinkageEvidence.begin() == CLinkage_evidence::eType_unspecified;
            if ((gap->m_pGapType && *gap->m_pGapType != CSeq_gap::eType_unknown)
                || (!gap->m_setOfLinkageEvidence.empty() && !plain_evidence)) {
                PostWarning(listener, eDiag_Warning, gap->m_uLineNumber,
                            "CFastaReader: Gap mods are ignored because gaps are becoming N's "
                            "or X's in this case.",
                            CObjReaderParseException::eFormat,
                            ILineError::eProblem_UnexpectedModifiers, "gapline");
            }
            letters.append(m_SeqData, done, gap->m_uPos - done);
            letters.append(size_t(gap->m_uLen), is_aa ? 'X' : 'N');
            done = gap->m_uPos;
        }
        letters.append(m_SeqData, done, m_CurrentPos - done);
        m_SeqData.swap(letters);
        // The gaps are now part of the residues. Left in place, they would be written again as
        // delta pieces and counted twice in the length.
        m_Gaps.clear();
        m_CurrentPos += m_TotalGapLength;
        m_TotalGapLength = 0;
        m_CurrentGapChar = 0;
    }
    // Stored hyphens, and lines copied without checks, may hold bytes that
    // no packed coding can take: such residues stay one byte each.
    bool pack = !(flags & fNoPacking);
    const bool raw = m_Gaps.empty() && !m_SeqData.empty() && (flags & fKeepRaw);
    // The residues as one block, checked here and kept for a raw record.
    // Packing leaves protein residues as they are, so a raw protein record
    // needs no check.
    CRef<CSeq_data> whole;
    if (pack && !m_SeqData.empty() && !(raw && is_aa)) {
        whole.Reset(new CSeq_data(m_SeqData, coding));
        // A failed check only turns packing off; the block is still used, one byte per residue.
        pack = CSeqportUtil::FastValidate(*whole);
    }
    if (m_Gaps.empty()) {
        // Neither residues nor gaps: the record becomes a virtual sequence of length 0, with an
        // error posted unless the flags allow for it. A record of gaps alone does not come here
        // and is written as a delta.
        if (m_SeqData.empty()) {
            inst.SetRepr(CSeq_inst::eRepr_virtual);
            inst.SetLength(0);
            if (!(flags & (fDeflinesOnly | fAllowEmpty))) {
                PostWarning(listener, eDiag_Error, LineNumber(),
                            "FASTA-Reader: No residues given",
                            CObjReaderParseException::eNoResidues,
                            ILineError::eProblem_GeneralParsingError);
            }
            return;
        }
        if (flags & fKeepRaw) {
            inst.SetRepr(CSeq_inst::eRepr_raw);
            inst.SetLength(m_CurrentPos);
            CRef<CSeq_data> data = whole;
            // No block was made if packing is off or the residues are protein, so the text can be
            // moved instead of copied. The swap empties m_SeqData, which is why lengths here come
            // from m_CurrentPos.
            if (!data) {
                // The residues move into the record: the next one starts
                // its own buffer.
                data.Reset(new CSeq_data);
                s_TextOf(*data, coding).swap(m_SeqData);
            }
            if (pack && !is_aa) {
                CSeqportUtil::Pack(data.GetPointer(), m_CurrentPos);
            }
            inst.SetSeq_data(*data);
            return;
        }
    }

    inst.SetRepr(CSeq_inst::eRepr_delta);
    inst.SetLength(m_CurrentPos + m_TotalGapLength);
    CDelta_ext& delta = inst.SetExt().SetDelta();
    // An empty range adds nothing, so two gaps at the same position, or one at the very end, leave
    // no empty literal.
    auto add_residues = [&](TSeqPos from, TSeqPos to) {
        to = std::min<TSeqPos>(to, TSeqPos(m_SeqData.size()));
        if (from < to) {
            delta.AddAndSplit(CTempString(m_SeqData.data() + from, to - from), coding,
                              to - from, false, pack);
        }
    };
    if (m_Gaps.empty() || m_Gaps.front()->m_uPos != 0) {
        add_residues(0, m_Gaps.empty() ? m_CurrentPos : m_Gaps.front()->m_uPos);
    }
    // Each gap is followed by the residues up to the next one. Ten residues with gaps of 5 at
    // position 4 and of 0 at position 7 give a literal of 4, the gap, a literal of 3, a null
    // location and a literal of 3, with a total length of 15.
    for (size_t i = 0; i < m_Gaps.size(); ++i) {
        const SGap& gap = *m_Gaps[i];
        CRef<CDelta_seq> element(new CDelta_seq);
        // The zero length that x_CloseGap gives a lone hyphen at a line's end becomes a null
        // location, which takes up no positions.
        if (gap.m_uLen == 0) {
            element->SetLoc().SetNull();
        } else {
            CSeq_literal& literal = element->SetLiteral();
            literal.SetLength(TSeqPos(gap.m_uLen));
            if (gap.m_eKnownSize == SGap::eKnownSize_No) {
                literal.SetFuzz().SetLim(CInt_fuzz::eLim_unk);
            }
            // Gap details are written only if a type or some evidence was given. Evidence without
            // a type gets the unknown type, and any evidence marks the gap as linked.
            if (gap.m_pGapType || !gap.m_setOfLinkageEvidence.empty()) {
                CSeq_gap& seq_gap = literal.SetSeq_data().SetGap();
                seq_gap.SetType(gap.m_pGapType ? *gap.m_pGapType : CSeq_gap::eType_unknown);
                if (!gap.m_setOfLinkageEvidence.empty()) {
                    seq_gap.SetLinkage(CSeq_gap::eLinkage_linked);
                    for (CLinkage_evidence::EType type : gap.m_setOfLinkageEvidence) {
                        CRef<CLinkage_evidence> evidence(new CLinkage_evidence);
                        evidence->SetType(type);
                        seq_gap.SetLinkage_evidence().push_back(evidence);
                    }
                }
            }
        }
        delta.Set().push_back(element);
        add_residues(gap.m_uPos, i + 1 < m_Gaps.size() ? m_Gaps[i + 1]->m_uPos : m_CurrentPos);
    }
    // A single literal of residues is a plain sequence after all; a single
    // gap stays a delta, since a raw instance cannot say it holds no residues.
    if (delta.Get().size() == 1 && delta.Get().front()->IsLiteral()
        && delta.Get().front()->GetLiteral().IsSetSeq_data()
        && !delta.Get().front()->GetLiteral().GetSeq_data().IsGap()) {
        // This reference keeps the element alive after ResetExt has dropped the delta that held
        // it.
        CRef<CDelta_seq> only = delta.Set().front();
        inst.SetRepr(CSeq_inst::eRepr_raw);
        inst.SetSeq_data(only->SetLiteral().SetSeq_data());
        inst.ResetExt();
    }
}

} // namespace objects
} // namespace vorn
