// Lines, track and browser data, progress and error policy shared by the
// text readers.

#include <objtools/readers/reader_base.hpp>

#include <objtools/readers/bed_reader.hpp>
#include <objtools/readers/fasta.hpp>
#include <objtools/readers/gff3_reader.hpp>
#include <objtools/readers/gvf_reader.hpp>
#include <objtools/readers/vcf_reader.hpp>
#include <objtools/readers/read_util.hpp>
#include <objtools/readers/microarray_reader.hpp>
#include <objtools/readers/readfeat.hpp>
#include <objtools/readers/rm_reader.hpp>
#include <objtools/readers/ucsc_region_reader.hpp>
#include <objtools/readers/wiggle_reader.hpp>

#include "severity_name.hpp"

#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <ctime>
#include <iostream>

namespace vorn {
namespace objects {

namespace {

// Decimal with optional thousands commas ("1,000").
bool s_ParsePosition(const std::string& text, std::uint32_t& value)
{
    std::string digits;
    for (char ch : text) {
        if (ch != ',') {
            digits += ch;
        }
    }
    if (digits.empty()) {
        return false;
    }
    try {
        value = NStr::StringToUInt(digits);
    } catch (const CStringException&) {
        return false;
    }
    return true;
}

} // namespace


// Returns a new reader that the caller must delete, or null for a format without a case here, so
// the result has to be tested before use. The three GFF-like formats share one reader class.
CReaderBase* CReaderBase::GetReader(CFormatGuess::EFormat format, TReaderFlags flags)
{
    switch (format) {
    case CFormatGuess::eFasta:
        return new CFastaReader(flags, 0);
    case CFormatGuess::eFiveColFeatureTable:
        return new CFeature_table_reader(static_cast<CFeature_table_reader::TFlags>(flags));
    case CFormatGuess::eGtf:
    case CFormatGuess::eGff3:
    case CFormatGuess::eGffGtfPoisoned:
        return new CGff3Reader(flags, std::string(), std::string(), &CReadUtil::AsSeqId);
    case CFormatGuess::eGvf:
        return new CGvfReader(flags, std::string(), std::string());
    case CFormatGuess::eVcf:
        return new CVcfReader(static_cast<int>(flags));
    case CFormatGuess::eRepeatMasker:
        return new CRepeatMaskerReader(static_cast<IRmReaderFlags::TFlags>(flags),
                                       CConstRef<CRepeatLibrary>(), *new CFastaIdsResolver,
                                       *new COrdinalFeatIdGenerator);
    case CFormatGuess::eBed:
        return new CBedReader(static_cast<int>(flags));
    case CFormatGuess::eBed15:
        return new CMicroArrayReader(static_cast<int>(flags));
    case CFormatGuess::eWiggle:
        return new CWiggleReader(static_cast<int>(flags));
    case CFormatGuess::eUcscRegion:
        return new CUCSCRegionReader(flags);
    default:
        return nullptr;
    }
}

// A null resolver is replaced by CReadUtil::AsSeqId, so derived readers can call mSeqIdResolve
// without a test. An interval of 0 keeps progress reports off until SetProgressReportInterval sets
// another.
CReaderBase::CReaderBase(TReaderFlags flags, const std::string& annot_name,
                         const std::string& annot_title, IdResolverFn resolver)
    : m_uLineNumber(0), m_uProgressReportInterval(0), m_uNextProgressReport(0),
      m_iFlags(flags), m_AnnotName(annot_name), m_AnnotTitle(annot_title),
      m_pTrackDefaults(new CTrackData), m_pReader(nullptr), m_pCanceler(nullptr),
      mSeqIdResolve(resolver ? resolver : &CReadUtil::AsSeqId)
{
}

CReaderBase::~CReaderBase(void)
{
}

CRef<CSerialObject> CReaderBase::ReadObject(std::istream& in, ILineErrorListener* listener)
{
    CStreamLineReader reader(in);
    return ReadObject(reader, listener);
}

CRef<CSeq_annot> CReaderBase::ReadSeqAnnot(std::istream& in, ILineErrorListener* listener)
{
    CStreamLineReader reader(in);
    return ReadSeqAnnot(reader, listener);
}

// The base version produces no annotation. A derived reader overrides it and returns null when the
// input holds nothing more, since ReadSeqAnnots stops at the first null.
CRef<CSeq_annot> CReaderBase::ReadSeqAnnot(ILineReader& reader, ILineErrorListener*)
{
    xProgressInit(reader);
    return CRef<CSeq_annot>();
}

void CReaderBase::ReadSeqAnnots(TAnnots& annots, std::istream& in,
                                ILineErrorListener* listener)
{
    CStreamLineReader reader(in);
    ReadSeqAnnots(annots, reader, listener);
}

// Collects annotations until ReadSeqAnnot returns null. Results are appended, so whatever annots
// held before the call stays in front.
void CReaderBase::ReadSeqAnnots(TAnnots& annots, ILineReader& reader,
                                ILineErrorListener* listener)
{
    xReadInit();
    xProgressInit(reader);
    for (CRef<CSeq_annot> annot = ReadSeqAnnot(reader, listener); annot;
         annot = ReadSeqAnnot(reader, listener)) {
        annots.push_back(annot);
    }
}

CRef<CSeq_entry> CReaderBase::ReadSeqEntry(std::istream& in, ILineErrorListener* listener)
{
    CStreamLineReader reader(in);
    return ReadSeqEntry(reader, listener);
}

CRef<CSeq_entry> CReaderBase::ReadSeqEntry(ILineReader& reader, ILineErrorListener*)
{
    xProgressInit(reader);
    return CRef<CSeq_entry>();
}

// Hands out the pending line first, if there is one, and then the next trimmed line that is not a
// comment. The pending line does not advance the line count, while skipped comment and blank lines
// do, so that messages name the true input line.
bool CReaderBase::xGetLine(ILineReader& reader, std::string& line)
{
    if (!m_PendingLine.empty()) {
        line = m_PendingLine;
        m_PendingLine.clear();
        return true;
    }
    while (!reader.AtEOF()) {
        ++reader;
        ++m_uLineNumber;
        std::string text = NStr::TruncateSpaces(std::string(*reader));
        if (!xIsCommentLine(text)) {
            line = text;
            return true;
        }
    }
    return false;
}

// Undoes one read in both places: the reader steps back, and the counter must step back with it,
// or later errors would name a line too far down.
bool CReaderBase::xUngetLine(ILineReader& reader)
{
    reader.UngetLine();
    --m_uLineNumber;
    return true;
}

// Blank lines count as comments. A lone "#" or "# text" is a comment too, but "##" is not, because
// such lines carry directives, as "##sequence-region" in xIsTrackTerminator shows.
bool CReaderBase::xIsCommentLine(const CTempString& line)
{
    if (line.empty()) {
        return true;
    }
    return line[0] == '#' && (line.size() == 1 || line[1] != '#');
}

// The word must stand alone or be followed by a blank or a tab, so that data starting with a name
// such as "track1" is not taken for a track line.
bool CReaderBase::xIsTrackLine(const CTempString& line)
{
    if (line == "track") {
        return true;
    }
    return line.size() >= 6 && line.substr(0, 5) == "track"
        && (line[5] == ' ' || line[5] == '\t');
}

bool CReaderBase::xIsBrowserLine(const CTempString& line)
{
    return line.size() >= 8 && line.substr(0, 8) == "browser ";
}

// A "##sequence-region" line ends a track whatever follows the word, but "###" must be the whole
// line once spaces are trimmed.
bool CReaderBase::xIsTrackTerminator(const CTempString& line)
{
    const std::string text = NStr::TruncateSpaces(std::string(line));
    return text.compare(0, 17, "##sequence-region") == 0 || text == "###";
}

bool CReaderBase::xParseComment(const CTempString& line, CRef<CSeq_annot>&)
{
    return !line.empty() && line[0] == '#';
}

// The values land in m_pTrackDefaults and not in an annotation. xAssignTrackData writes them out
// later, so a track line has to be parsed before the annotation it describes is completed.
bool CReaderBase::xParseTrackLine(const std::string& line, ILineErrorListener*)
{
    CTrackData::LineData tokens;
    CReadUtil::Tokenize(line, " \t", tokens);
    return m_pTrackDefaults->ParseLine(tokens);
}

// The name and title given to the constructor go in first, and the collected track values are
// written after them.
bool CReaderBase::xAssignTrackData(CRef<CSeq_annot>& annot)
{
    CSeq_annot& target = *annot;   // a null annotation throws here
    if (!m_AnnotName.empty()) {
        target.SetNameDesc(m_AnnotName);
    }
    if (!m_AnnotTitle.empty()) {
        target.SetTitleDesc(m_AnnotTitle);
    }
    return m_pTrackDefaults->WriteToAnnot(target);
}

// Returns false only when the line is no browser line. A faulty position directive goes through
// ProcessError, and the result is still true if the listener accepts the error. Directives other
// than "position" are passed over.
bool CReaderBase::xParseBrowserLine(const std::string& line, CRef<CSeq_annot>& annot,
                                    ILineErrorListener* listener)
{
    // The length test comes first so that a line shorter than the word "browser" is refused
    // without a comparison.
    if (line.size() <= 6 || line.compare(0, 7, "browser") != 0) {
        return false;
    }
    CAnnot_descr& descr = annot->SetDesc();
    std::vector<std::string> tokens;
    CReadUtil::Tokenize(line, " \t", tokens);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] != "position") {
            continue;
        }
        if (i + 1 == tokens.size()) {
            CObjReaderLineException err(eDiag_Error, 0,
                                        "Bad browser line: incomplete position directive");
            ProcessError(err, listener);
            break;
        }
        xSetBrowserRegion(tokens[i + 1], descr, listener);
        // Steps over the argument, so that a region that happens to read "position" is not taken
        // for another directive.
        ++i;
    }
    return true;
}

bool CReaderBase::xParseBrowserLine(const std::string&, ILineErrorListener*)
{
    return true;
}

// Splits "chrom:from-to" into a local id and an interval. Input positions are 1-based and
// inclusive and the interval is 0-based: "chr1:1,000-2,000" becomes 999 to 1999 on chr1. The range
// "start-stop" means the whole sequence. Bad text is reported and no region is added.
bool CReaderBase::xSetBrowserRegion(const std::string& position, CAnnot_descr& descr,
                                    ILineErrorListener* listener)
{
    static const char* kBadPosition = "Bad browser line: cannot parse browser position";
    std::string chrom = position;
    std::string range;
    size_t colon = position.find(':');
    if (colon == std::string::npos) {
        CObjReaderLineException err(eDiag_Error, 0, kBadPosition);
        // If the listener accepts this error, the code runs on with an empty range. The missing
        // dash and the unreadable numbers are then reported as well, so one bad position can yield
        // several errors.
        ProcessError(err, listener);
    } else {
        chrom = position.substr(0, colon);
        range = position.substr(colon + 1);
    }
    CRef<CSeq_id> id(new CSeq_id(CSeq_id::e_Local, chrom));
    CRef<CSeq_loc> region;
    if (range == "start-stop") {
        region.Reset(new CSeq_loc);
        region->SetWhole(*id);
    } else {
        std::string start = range;
        std::string stop;
        size_t dash = range.find('-');
        if (dash == std::string::npos) {
            CObjReaderLineException err(eDiag_Error, 0, kBadPosition);
            ProcessError(err, listener);
        } else {
            start = range.substr(0, dash);
            stop = range.substr(dash + 1);
        }
        std::uint32_t from = 0, to = 0;
        if (s_ParsePosition(start, from) && s_ParsePosition(stop, to)) {
            region.Reset(new CSeq_loc);
            CSeq_interval& ival = region->SetInt();
            ival.SetFrom(from - 1);
            ival.SetTo(to - 1);
            ival.SetStrand(eNa_strand_unknown);
            ival.SetId(*id);
        } else {
            CObjReaderLineException err(eDiag_Error, 0, kBadPosition);
            ProcessError(err, listener);
        }
    }
    // The region is still null when the positions could not be read, and then the descriptor list
    // stays as it was.
    if (region) {
        CRef<CAnnotdesc> desc(new CAnnotdesc);
        desc->SetRegion(*region);
        descr.Set().push_back(desc);
    }
    return true;
}

void CReaderBase::xPostProcessAnnot(CRef<CSeq_annot>&, ILineErrorListener*)
{
}

// Dereferences the listener without a test. The callers in this class check it for null first.
CRef<CUser_object> CReaderBase::xMakeAsnConversionInfo(ILineErrorListener* listener)
{
    CRef<CUser_object> info(new CUser_object);
    info->SetType().SetStr("Conversion Info");
    info->AddField("critical errors", static_cast<int>(listener->LevelCount(eDiag_Critical)));
    info->AddField("errors", static_cast<int>(listener->LevelCount(eDiag_Error)));
    info->AddField("warnings", static_cast<int>(listener->LevelCount(eDiag_Warning)));
    info->AddField("notes", static_cast<int>(listener->LevelCount(eDiag_Info)));
    return info;
}

// An annotation gets the counts only if at least one message was logged at one of the four levels,
// so a quiet run leaves no descriptor behind.
void CReaderBase::xAddConversionInfo(CRef<CSeq_annot>& annot, ILineErrorListener* listener)
{
    if (!annot || !listener) {
        return;
    }
    if (listener->LevelCount(eDiag_Critical) == 0 && listener->LevelCount(eDiag_Error) == 0
        && listener->LevelCount(eDiag_Warning) == 0 && listener->LevelCount(eDiag_Info) == 0) {
        return;
    }
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetUser(*xMakeAsnConversionInfo(listener));
    annot->SetDesc().Set().push_back(desc);
}

// Unlike the version for annotations, this one adds the counts even when all four are zero.
void CReaderBase::xAddConversionInfo(CRef<CSeq_entry>& entry, ILineErrorListener* listener)
{
    if (!entry || !listener) {
        return;
    }
    CRef<CSeqdesc> desc(new CSeqdesc);
    desc->SetUser(*xMakeAsnConversionInfo(listener));
    entry->SetDescr().Set().push_back(desc);
}

bool CReaderBase::xReadInit(void)
{
    return true;
}

bool CReaderBase::xProgressInit(ILineReader& reader)
{
    // The reader is remembered only if an interval is already set, so SetProgressReportInterval
    // must be called before reading starts. Otherwise xIsReportingProgress stays false.
    if (m_uProgressReportInterval) {
        m_pReader = &reader;
    }
    return true;
}

void CReaderBase::SetProgressReportInterval(unsigned int seconds)
{
    m_uProgressReportInterval = seconds;
    m_uNextProgressReport = static_cast<std::uint32_t>(std::time(nullptr)) + seconds;
}

bool CReaderBase::xIsReportingProgress(void) const
{
    return m_uProgressReportInterval != 0 && m_pReader != nullptr;
}

void CReaderBase::xReportProgress(ILineErrorListener* listener)
{
    if (!xIsReportingProgress()) {
        return;
    }
    std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
    if (m_uNextProgressReport > now) {
        return;
    }
    if (listener) {
        listener->PutProgress("Progress",
                              static_cast<std::uint64_t>(m_pReader->GetPosition()), 0);
    }
    // The next time is counted from the one that was due and not from now, which keeps reports on
    // a fixed grid. With an interval of 10 and a report due at 100 but made at 103, the next is
    // due at 110.
    m_uNextProgressReport += m_uProgressReportInterval;
}

bool CReaderBase::xIsOperationCanceled(void) const
{
    return m_pCanceler && m_pCanceler->IsCanceled();
}

// Stamps the current line number on the error, then throws it if nobody listens. A listener that
// returns false has had enough, and reading ends with a critical error in place of the original
// one.
void CReaderBase::ProcessError(CObjReaderLineException& error, ILineErrorListener* listener)
{
    error.SetLineNumber(m_uLineNumber);
    if (!listener) {
        error.Throw();
    }
    if (!listener->PutError(error)) {
        CObjReaderLineException(eDiag_Critical, 0, "Error allowance exceeded").Throw();
    }
}

// This overload keeps the line number already in the error and throws that same error when the
// listener is missing or refuses it.
void CReaderBase::ProcessError(CLineError& error, ILineErrorListener* listener)
{
    if (!listener || !listener->PutError(error)) {
        error.Throw();
    }
}

void CReaderBase::ProcessWarning(CObjReaderLineException& warning,
                                 ILineErrorListener* listener)
{
    warning.SetLineNumber(m_uLineNumber);
    xProcessWarning(warning, listener);
}

void CReaderBase::ProcessWarning(CLineError& warning, ILineErrorListener* listener)
{
    xProcessWarning(warning, listener);
}

// A warning is thrown only when a listener refuses it. Without a listener it is printed to
// standard error and reading goes on, whereas ProcessError would throw.
template<class TError>
void CReaderBase::xProcessWarning(TError& warning, ILineErrorListener* listener)
{
    if (listener) {
        if (!listener->PutError(warning)) {
            warning.Throw();
        }
        return;
    }
    std::cerr << m_uLineNumber << ": " << ReaderSeverityName(warning.Severity())
              << warning.Message() << std::endl;
}

} // namespace objects
} // namespace vorn
