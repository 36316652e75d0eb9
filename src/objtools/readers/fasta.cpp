// The FASTA record loop, molecule types and problem reports.

#include <objtools/readers/fasta.hpp>

#include <corelib/vornstr.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <util/format_guess.hpp>

#include <memory>

namespace vorn {
namespace objects {

namespace {

// The given line reader stands in for the reader's own during one call.
class CLineReaderSwap
{
public:
    // m_Saved takes its reference before the body resets the slot, so the old reader stays alive
    // during the swap. The destructor puts it back on a normal return and also when an exception
    // unwinds. The slot must outlive this object.
    CLineReaderSwap(CRef<ILineReader>& slot, ILineReader& reader)
        : m_Slot(slot), m_Saved(slot)
    {
        m_Slot.Reset(&reader);
    }
    ~CLineReaderSwap(void) { m_Slot = m_Saved; }

private:
    CRef<ILineReader>& m_Slot;
    CRef<ILineReader>  m_Saved;
};

} // namespace


CFastaReader::CFastaReader(ILineReader& reader, TFlags flags)
    : CFastaReader(0, flags)
{
    m_LineReader.Reset(&reader);
}

CFastaReader::CFastaReader(CVornIstream& in, TFlags flags)
    : CFastaReader(0, flags)
{
    m_LineReader = ILineReader::New(in);
}

CFastaReader::CFastaReader(const std::string& path, TFlags flags)
    : CFastaReader(0, flags)
{
    m_LineReader = ILineReader::New(path);
}

// The other constructors delegate here and then set m_LineReader. Used directly, this one leaves
// it null, and a reader must then come with ReadSeqEntry or ReadObject.
CFastaReader::CFastaReader(TReaderFlags reader_flags, TFlags flags)
    : CReaderBase(reader_flags),
      m_MaskVec(nullptr), m_IDHandler(new CFastaIdHandler),
      m_CurrentPos(0), m_MaskRangeStart(kInvalidSeqPos), m_SegmentBase(0),
      m_CurrentGapLength(0), m_TotalGapLength(0), m_gapNmin(0), m_gap_Unknown_length(0),
      m_CurrentGapChar(0), m_Row(0), m_Offset(0), m_MaxIDLength(0xFFFFFFFF)
{
    m_Flags.push(flags);
}

CFastaReader::~CFastaReader(void)
{
}

std::uint32_t CFastaReader::LineNumber(void) const
{
    if (!m_LineReader) {
        g_ThrowOnNull();
    }
    return m_LineReader->GetLineNumber();
}

CRef<CSerialObject> CFastaReader::ReadObject(ILineReader& reader,
                                             ILineErrorListener* listener)
{
    // The new reference takes its count before the temporary one is destroyed at the end of the
    // expression, so the entry stays alive.
    return CRef<CSerialObject>(ReadSeqEntry(reader, listener).GetPointer());
}

CRef<CSeq_entry> CFastaReader::ReadSeqEntry(ILineReader& reader,
                                            ILineErrorListener* listener)
{
    // The swap lasts until ReadSet returns or throws. The limit is the largest 32-bit int, so in
    // effect only the input or the flags end the reading.
    CLineReaderSwap swap(m_LineReader, reader);
    return ReadSet(0x7FFFFFFF, listener);
}

// Must be called before the record is read: ReadOneSeq moves m_NextMask to m_CurrentMask and sets
// that same object to null, so the caller and the reader share one location. A second call before
// the read replaces the first location.
CRef<CSeq_loc> CFastaReader::SaveMask(void)
{
    m_NextMask.Reset(new CSeq_loc);
    return m_NextMask;
}

void CFastaReader::SetIDGenerator(CSeqIdGenerator& generator)
{
    if (&m_IDHandler->GetGenerator() != &generator) {
        m_IDHandler->SetGenerator(generator);
    }
}

// PostWarning drops reports of this problem whatever their severity, so even an eDiag_Error no
// longer throws. ReadOneSeq reports both an unexpected end of input and a stray bracket as
// eProblem_GeneralParsingError, so ignoring that silences both.
void CFastaReader::IgnoreProblem(ILineError::EProblem problem)
{
    m_ignorable.push_back(problem);
}

// Gathers lines through ParseDefLine and ParseDataLine until the next defline, a closing bracket
// or the end of input, then assembles them. need_defline stays true until a defline or data line
// is accepted, which tells a '>' that opens this record from one that opens the next.
CRef<CSeq_entry> CFastaReader::ReadOneSeq(ILineErrorListener* listener)
{
    m_CurrentSeq.Reset(new CBioseq);
    m_SeqData.clear();
    m_Gaps.clear();
    m_CurrentPos = 0;
    m_BestID.Reset();
    m_MaskRangeStart = kInvalidSeqPos;
    // Masks and offsets carry on from one member of a segmented set to the next, so they are reset
    // only outside fReadingSegments.
    if (!(GetFlags() & fReadingSegments)) {
        // Gives m_MaskVec one location per record, unless SaveMask has already prepared one.
        if (m_MaskVec && !m_NextMask) {
            m_MaskVec->push_back(SaveMask());
        }
        m_CurrentMask = m_NextMask;
        if (m_CurrentMask) {
            m_CurrentMask->SetNull();
        }
        m_NextMask.Reset();
        m_SegmentBase = 0;
        m_Offset = 0;
    }
    m_CurrentGapLength = 0;
    m_TotalGapLength = 0;
    m_CurrentGapChar = 0;
    m_CurrentSeqTitles.clear();

    bool need_defline = true;
    std::unique_ptr<CBadResiduesException::SBadResiduePositions> bad_residues;
    ILineReader& reader = *m_LineReader;
    while (!reader.AtEOF()) {
        const char c = reader.PeekChar();
        const std::uint32_t line_no = LineNumber();
        if (line_no != 0 && line_no % 10000 == 0 && listener) {
            listener->PutProgress("Processing line " + std::to_string(line_no), 0, 0);
        }
        if (reader.AtEOF()) {
            PostWarning(listener, eDiag_Error, LineNumber(),
                        "CFastaReader: Unexpected end-of-file around line "
                        + std::to_string(LineNumber()),
                        CObjReaderParseException::eEOF,
                        ILineError::eProblem_GeneralParsingError);
            break;
        }
        if (c == '>') {
            ++reader;
            const CTempString line = *reader;
            if (!(line.size() >= 2 && line[1] == '?')) {
                if (need_defline) {
                    ParseDefLine(line, listener);
                    need_defline = false;
                    continue;
                }
                // The next record's defline goes back, so that the following call starts with it.
                reader.UngetLine();
                break;
            }
            reader.UngetLine();   // a gap line is a sequence line
        } else if (c == '[') {
            return x_ReadSegSet(listener);
        } else if (c == ']') {
            if (GetFlags() & fReadingSegments) {
                break;   // the set's own reader takes the bracket
            }
            // Once a defline or data has been taken, the bracket ends this record and stays
            // unread; the next call starts with need_defline true and treats it as stray.
            if (!need_defline) {
                break;
            }
            // A stray bracket is taken, so that the records after it are
            // still read and a caller never meets the same line again.
            ++reader;
            PostWarning(listener, eDiag_Error, LineNumber(),
                        "CFastaReader: Reached unexpected end of segmented set around line "
                        + std::to_string(LineNumber()),
                        CObjReaderParseException::eBadSegSet,
                        ILineError::eProblem_GeneralParsingError);
            continue;
        }
        ++reader;
        const CTempString trimmed = NStr::TruncateSpaces_Unsafe(*reader);
        m_DataLine.assign(trimmed.data(), trimmed.size());
        const std::string& line = m_DataLine;
        // Tested before the defline check, so blank and comment lines may precede the first
        // defline without an error.
        if (line.empty() || line[0] == '!' || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (need_defline) {
            if (GetFlags() & fOptionalDefline) {
                // A bare '>' replaces the missing defline, so ParseDefLine still runs once for the
                // record.
                ParseDefLine(CTempString(">"), listener);
            } else {
                // The message names the line itself, counted before it is put back.
                const std::uint32_t bad_line = LineNumber();
                // With the line put back, the reader still stands in front of it after the
                // exception.
                reader.UngetLine();
                throw CObjReaderParseException(
                    DIAG_COMPILE_INFO, 0, CObjReaderParseException::eNoDefline,
                    "CFastaReader: Input doesn't start with a defline or comment around line "
                    + std::to_string(bad_line),
                    bad_line);
            }
        }
        if (!(GetFlags() & fDeflinesOnly)) {
            try {
                ParseDataLine(line, listener);
            } catch (const CBadResiduesException& e) {
                // Bad residues do not stop the record: the positions from each failing line are
                // merged and thrown once after the loop. By then the reader has passed the
                // record's data, so a later call does not start in the middle of it.
                if (!bad_residues) {
                    bad_residues.reset(new CBadResiduesException::SBadResiduePositions);
                }
                bad_residues->m_SeqId = e.GetBadResiduePositions().m_SeqId;
                bad_residues->AddBadIndexMap(e.GetBadResiduePositions().m_BadIndexMap);
            }
        }
        need_defline = false;
    }

    if (bad_residues) {
        throw CBadResiduesException(DIAG_COMPILE_INFO, 0, CBadResiduesException::eBadResidues,
                                    "CFastaReader: There are invalid " + x_NucOrProt()
                                    + "residue(s) in input sequence",
                                    *bad_residues);
    }
    // Reached when the input held nothing but blank, comment or stray bracket lines. If
    // PostWarning throws, ReadSet takes the eEOF code as the end of input and keeps the records it
    // already has.
    if (need_defline && reader.AtEOF()) {
        PostWarning(listener, eDiag_Error, LineNumber(),
                    "CFastaReader: Expected defline around line "
                    + std::to_string(LineNumber()),
                    CObjReaderParseException::eEOF, ILineError::eProblem_GeneralParsingError);
    }
    AssembleSeq(listener);
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSeq(*m_CurrentSeq);
    entry->Parentize();
    return entry;
}

CRef<CSeq_entry> CFastaReader::ReadSet(int max_seqs, ILineErrorListener* listener)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    if (GetFlags() & fSingleRecord) {
        max_seqs = 1;
    }
    for (int count = 0; count < max_seqs && !m_LineReader->AtEOF(); ++count) {
        // Inside a segmented set the closing bracket ends the members.
        if ((GetFlags() & fReadingSegments) && m_LineReader->PeekChar() == ']') {
            break;
        }
        CRef<CSeq_entry> next;
        try {
            next = ReadOneSeq(listener);
        } catch (const CObjReaderParseException& e) {
            if (e.GetErrCode() == CObjReaderParseException::eEOF) {
                break;
            }
            throw;
        }
        // A limit of one also changes the shape of the result: the record is returned by itself,
        // with no set around it.
        if (max_seqs == 1) {
            return next;
        }
        if (next) {
            entry->SetSet().SetSeq_set().push_back(next);
        }
    }
    entry->Parentize();
    if (entry->IsSet() && entry->GetSet().GetSeq_set().size() == 1) {
        return entry->SetSet().SetSeq_set().front();
    }
    return entry;
}

// Exactly one of the two flags gives a default. Both or neither yield eMol_not_set, which makes
// AssignMolType throw when its guess is undecided.
CSeq_inst::EMol CFastaReader::x_DefaultMol(void) const
{
    const TFlags flags = GetFlags();
    const TFlags both = fNucleotideByDefault | fProteinByDefault;
    if ((flags & both) == fNucleotideByDefault) {
        return CSeq_inst::eMol_na;
    }
    if ((flags & both) == fProteinByDefault) {
        return CSeq_inst::eMol_aa;
    }
    return CSeq_inst::eMol_not_set;
}

// The order of the tests is the precedence: fFixedMolType wins, then a type already set on the
// sequence, and only then are the residues examined. An ambiguous type is thrown directly and not
// through PostWarning, so neither a listener nor IgnoreProblem can hold it back.
void CFastaReader::AssignMolType(ILineErrorListener*)
{
    CSeq_inst& inst = m_CurrentSeq->SetInst();
    const TFlags flags = GetFlags();
    const CSeq_inst::EMol default_mol = x_DefaultMol();
    CFormatGuess::ESTStrictness strictness = CFormatGuess::eST_Default;
    const TFlags guess = flags & (fStrictTypeGuess | fLenientTypeGuess);
    if (guess == fStrictTypeGuess) {
        strictness = CFormatGuess::eST_Strict;
    } else if (guess == fLenientTypeGuess) {
        strictness = CFormatGuess::eST_Lax;
    }
    if (flags & fFixedMolType) {
        inst.SetMol(default_mol);
        return;
    }
    if (inst.IsSetMol()) {
        return;
    }
    // Without residues, as under fDeflinesOnly, there is nothing to guess from, and the type stays
    // open without an exception.
    if (m_SeqData.empty()) {
        inst.SetMol(CSeq_inst::eMol_not_set);
        return;
    }
    // Only the first 4096 residues are sampled; in a sequence of 10000 the other 5904 have no say.
    const std::uint32_t len = static_cast<std::uint32_t>(std::min<size_t>(m_SeqData.size(), 4096));
    switch (CFormatGuess::SequenceType(m_SeqData.data(), len, strictness)) {
    case CFormatGuess::eNucleotide:
        inst.SetMol(CSeq_inst::eMol_na);
        return;
    case CFormatGuess::eProtein:
        inst.SetMol(CSeq_inst::eMol_aa);
        return;
    default:
        inst.SetMol(default_mol);
        if (default_mol == CSeq_inst::eMol_not_set) {
            throw CObjReaderParseException(
                DIAG_COMPILE_INFO, 0, CObjReaderParseException::eAmbiguous,
                "CFastaReader: Unable to determine sequence type (is it nucleotide? protein?)"
                " around line " + std::to_string(LineNumber()),
                LineNumber());
        }
    }
}

// The first id whose accession tells the type decides. When none does, mol keeps the caller's
// value, so the result must be checked before mol is used.
bool CFastaReader::xSetSeqMol(const std::list<CRef<CSeq_id>>& ids, CSeq_inst::EMol& mol)
{
    const CSeq_id::TParseFlags flags = CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi
        | CSeq_id::fParse_LocalIfValid | CSeq_id::fParse_LocalAnyText;
    for (const auto& id : ids) {
        const CSeq_id::EAccessionInfo info = id->IdentifyAccession(flags);
        if (info & CSeq_id::fAccInfo_Nucleotide) {
            mol = CSeq_inst::eMol_na;
            return true;
        }
        if (info & CSeq_id::fAccInfo_Protein) {
            mol = CSeq_inst::eMol_aa;
            return true;
        }
    }
    return false;
}

// The trailing space lets the word stand directly before "residue(s)" in the message. A type that
// is set but is not eMol_aa is called nucleotide, eMol_not_set included.
std::string CFastaReader::x_NucOrProt(void) const
{
    if (!m_CurrentSeq || !m_CurrentSeq->IsSetInst() || !m_CurrentSeq->GetInst().IsSetMol()) {
        return std::string();
    }
    return m_CurrentSeq->GetInst().GetMol() == CSeq_inst::eMol_aa ? "protein " : "nucleotide ";
}

// May return or throw, so callers must cope with both. A listener's answer alone decides: true
// carries on even after an error, false throws even for a warning. Without a listener, info and
// warnings are logged and other severities throw.
void CFastaReader::PostWarning(ILineErrorListener* listener, EDiagSev severity,
                               std::uint32_t line, const std::string& message,
                               CObjReaderParseException::EErrCode err_code,
                               ILineError::EProblem problem, const std::string& feature,
                               const std::string& qualifier, const std::string& value) const
{
    for (ILineError::EProblem ignored : m_ignorable) {
        if (ignored == problem) {
            return;
        }
    }
    // ReadOneSeq resets m_BestID for each record, so a report made before an id is known carries
    // an empty one.
    std::unique_ptr<CObjReaderLineException> err(CObjReaderLineException::Create(
        severity, line, message, problem, m_BestID ? m_BestID->AsFastaString() : std::string(),
        feature, qualifier, value, err_code));
    if (listener) {
        if (!listener->PutError(*err)) {
            throw CObjReaderParseException(DIAG_COMPILE_INFO, 0, err_code, message, line,
                                           severity);
        }
        return;
    }
    if (severity != eDiag_Info && severity != eDiag_Warning) {
        throw CObjReaderParseException(DIAG_COMPILE_INFO, 0, err_code, message, line, severity);
    }
    ERR_POST_XX(1431, 1, Warning << err->Message());
}

} // namespace objects
} // namespace vorn
