/// @file wiggle_reader.cpp
/// Wiggle and bedGraph files: line scanning, blocks, and the graphs and
/// tables made of the values.

#include <objtools/readers/wiggle_reader.hpp>

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/read_util.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqres/Byte_graph.hpp>
#include <objects/seqres/Seq_graph.hpp>
#include <objects/seqtable/SeqTable_column.hpp>
#include <objects/seqtable/SeqTable_column_info.hpp>
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/SeqTable_single_data.hpp>
#include <objects/seqtable/Seq_table.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace vorn {
namespace objects {

namespace {

// Space and tab are the separators; any other character, control characters included, counts as
// part of a word.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The two range tests come first because casting a double outside the range of int is undefined. A
// NaN fails the first comparison, so it never reaches the cast either.
bool IsInt32(double v)
{
    return v >= -2147483648.0 && v <= 2147483647.0 && v == static_cast<int>(v);
}

// The graphs of one read together hold at most this many slots; a graph
// past what is left is refused: a few lines far apart, on one chromosome or
// on many, must not allocate gigabytes.
const std::uint64_t kMaxGraphSlots = std::uint64_t(1) << 30;
// The largest 32-bit position. It bounds the end of a stored value, and xGetPos also uses it as
// the ceiling for a number that is too long.
const std::uint64_t kMaxPos = 0xFFFFFFFFull;

} // namespace


// Both ends of the interval are 0-based and inclusive, so callers must have converted already:
// start 10 with span 5 arrives as from 9, to 13.
CRawWiggleRecord::CRawWiggleRecord(CSeq_id& id, unsigned int from, unsigned int to,
                                   double value)
    : m_Interval(new CSeq_interval), m_Value(value)
{
    m_Interval->SetId(id);
    m_Interval->SetFrom(from);
    m_Interval->SetTo(to);
}


// m_TrackType holds 0 while no usable type is known, 1 for wiggle_0 and 2 for bedGraph. The checks
// before each kind of data compare against these numbers.
CWiggleReader::CWiggleReader(int flags, const std::string& name, const std::string& title)
    : CReaderBase(static_cast<TReaderFlags>(flags), name, title, &CReadUtil::AsSeqId),
      m_GapValue(0.0), m_TrackType(0), m_pListener(nullptr), m_GraphSlots(0)
{
}

CWiggleReader::~CWiggleReader(void)
{
}

bool CWiggleReader::xReadInit(void)
{
    // The slot budget starts over here, so graphs built after this call count against a full
    // kMaxGraphSlots again.
    m_GraphSlots = 0;
    return CReaderBase::xReadInit();
}

void CWiggleReader::x_Message(EDiagSev severity, const char* message,
                              ILineErrorListener* listener)
{
    // The unique_ptr frees the message object even when ProcessError leaves by an exception, so
    // callers must not count on code after a message being reached.
    std::unique_ptr<CObjReaderLineException> error(
        CObjReaderLineException::Create(severity, 0, message));
    ProcessError(*error, listener);
}


// Scanners.

bool CWiggleReader::xSkipWS(void)
{
    // The result tells whether text is left, which is what ends the parameter loops of the
    // fixedStep and variableStep headers.
    size_t i = 0;
    while (i < m_CurLine.size() && IsBlank(m_CurLine[i])) {
        ++i;
    }
    m_CurLine = m_CurLine.substr(i);
    return !m_CurLine.empty();
}

// Takes the text up to the next blank and leaves that blank in m_CurLine, so callers need xSkipWS
// before the next field. From "fixedStep chrom=chr1" it returns "fixedStep" and leaves "
// chrom=chr1". An empty line or a leading blank gives a warning and an empty word.
CTempString CWiggleReader::xGetWord(ILineErrorListener* listener)
{
    size_t i = 0;
    while (i < m_CurLine.size() && !IsBlank(m_CurLine[i])) {
        ++i;
    }
    if (i == 0) {
        x_Message(eDiag_Warning, "Identifier expected", listener);
        return CTempString();
    }
    CTempString word = m_CurLine.substr(0, i);
    m_CurLine = m_CurLine.substr(i);
    return word;
}

// Takes the text before "=" and drops the "=" itself. If a blank or the end of the line comes
// first, m_CurLine stays as it was: for "foo start=5" the name is empty, xGetParamValue then takes
// "foo" as the value, and the header loop moves on to "start".
CTempString CWiggleReader::xGetParamName(ILineErrorListener* listener)
{
    for (size_t i = 0; i < m_CurLine.size(); ++i) {
        if (m_CurLine[i] == '=') {
            CTempString name = m_CurLine.substr(0, i);
            m_CurLine = m_CurLine.substr(i + 1);
            return name;
        }
        if (IsBlank(m_CurLine[i])) {
            break;
        }
    }
    std::unique_ptr<CObjReaderLineException> warning(
        CObjReaderLineException::Create(eDiag_Warning, 0, "\"=\" expected"));
    ProcessWarning(*warning, listener);
    return CTempString();
}

// A quoted value may hold blanks and is returned without its quotes. If the closing quote is
// missing, a warning is given and the value is read as a plain word with the opening quote kept:
// "\"a b" gives "\"a" and leaves " b".
CTempString CWiggleReader::xGetParamValue(ILineErrorListener* listener)
{
    if (!m_CurLine.empty() && m_CurLine[0] == '"') {
        const size_t close = m_CurLine.find('"', 1);
        if (close != CTempString::npos) {
            CTempString value = m_CurLine.substr(1, close - 1);
            m_CurLine = m_CurLine.substr(close + 1);
            return value;
        }
        x_Message(eDiag_Warning, "Open quotes", listener);
    }
    return xGetWord(listener);
}

bool CWiggleReader::xGetPos(std::uint32_t& pos, ILineErrorListener* listener)
{
    // Accumulated wide so that a number beyond 32 bits is refused, not
    // wrapped.
    std::uint64_t value = 0;
    bool overflow = false;
    size_t i = 0;
    for (;; ++i) {
        if (i == m_CurLine.size() || IsBlank(m_CurLine[i])) {
            if (i != 0 || i == m_CurLine.size()) {
                if (i == 0) {
                    x_Message(eDiag_Error, "Integer value expected", listener);
                }
                break;
            }
        }
        const char c = m_CurLine[i];
        if (IsDigit(c)) {
            value = value * 10 + std::uint64_t(c - '0');
            // Holding the value at the ceiling keeps the next multiplication by ten well inside 64
            // bits however many digits follow, while the flag remembers the failure. 4294967295 is
            // still accepted, 4294967296 is not.
            if (value > kMaxPos) {
                overflow = true;
                value = kMaxPos;
            }
        } else {
            x_Message(eDiag_Error, "Integer value expected", listener);
        }
    }
    // The number is cut off before the overflow test, so a caller can go on to the next field
    // after a refused position. In that case pos is left unchanged.
    m_CurLine = m_CurLine.substr(i);
    if (overflow) {
        x_Message(eDiag_Error, "Integer value expected", listener);
        return false;
    }
    pos = static_cast<std::uint32_t>(value);
    return true;
}

// Fast path for plain decimals such as "12", "-2.25", "5." or ".5". Other forms, such as an
// exponent, return false with v and m_CurLine untouched, so that xTryGetDouble can hand the same
// text to strtod.
bool CWiggleReader::xTryGetDoubleSimple(double& v)
{
    const CTempString& s = m_CurLine;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    double value = 0;
    bool digits = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        value = value * 10 + (s[i] - '0');
        digits = true;
    }
    if (i == s.size()) {
        if (!digits) {
            return false;
        }
    } else if (s[i] == '.') {
        ++i;
        double factor = 0.1;
        bool fraction = false;
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            // Each digit after the point weighs a tenth of the one before: "2.25" adds 0.1 * 2 and
            // then 0.01 * 5 to 2.
            value += factor * (s[i] - '0');
            factor *= 0.1;
            fraction = true;
        }
        if (i < s.size() && !IsBlank(s[i])) {
            return false;
        }
        // A lone "." or a sign followed by "." has no digit on either side and is not a number.
        if (!digits && !fraction) {
            return false;
        }
    } else {
        return false;
    }
    v = negative ? -value : value;
    m_CurLine = CTempString();
    return true;
}

// Tries the fast path, then strtod. A line with no number gives false without a message, because
// xReadFixedStepData and xReadFixedStepDataRaw take that as the normal end of a block.
bool CWiggleReader::xTryGetDouble(double& v, ILineErrorListener* listener)
{
    if (xTryGetDoubleSimple(v)) {
        return true;
    }
    // strtod needs a terminated string, so the rest of the line is copied first.
    const std::string text(m_CurLine);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) {
        v = 0;
        return false;
    }
    v = value;
    // Text after the number draws a warning, but the number is kept and the rest of the line is
    // dropped.
    if (*end != '\0') {
        x_Message(eDiag_Warning, "Extra text on line", listener);
    }
    m_CurLine = CTempString();
    return true;
}

// For fields where a number is required: unlike xTryGetDouble, it reports an error when none is
// found, and v is then 0.
bool CWiggleReader::xGetDouble(double& v, ILineErrorListener* listener)
{
    if (xTryGetDouble(v, listener)) {
        return true;
    }
    x_Message(eDiag_Error, "Floating point value expected", listener);
    v = 0;
    return false;
}


// Lines.

bool CWiggleReader::xParseTrackLine(const std::string& line, ILineErrorListener* listener)
{
    if (!xIsTrackLine(line)) {
        return false;
    }
    // The base class parses the line before the type is looked up in m_pTrackDefaults. The result
    // doubles as the test for a track line: false means the caller must treat the line as
    // something else.
    CReaderBase::xParseTrackLine(line, listener);
    // An unknown type leaves 0 behind, which step data and bedGraph lines both accept, so a type
    // from an earlier track line does not carry over.
    m_TrackType = 0;
    const std::string type = m_pTrackDefaults->ValueOf("type");
    if (type == "wiggle_0") {
        m_TrackType = 1;
    } else if (type == "bedGraph") {
        m_TrackType = 2;
    } else {
        x_Message(eDiag_Warning, "Invalid track type", listener);
    }
    return true;
}

bool CWiggleReader::xProcessBrowserLine(ILineErrorListener*)
{
    // The length is tested before the prefix is cut. Browser lines are recognised here so that
    // x_ReadLines can pass over them; nothing in them is used.
    return m_CurLine.size() >= 7 && m_CurLine.substr(0, 7) == "browser";
}

// Step data on a track of unknown type settles the type as wiggle_0, so a later bedGraph line in
// the same track draws a warning. On a bedGraph track the mismatch is reported and reading goes
// on.
void CWiggleReader::x_RequireWiggleTrack(ILineErrorListener* listener)
{
    if (m_TrackType == 0) {
        m_TrackType = 1;
    } else if (m_TrackType != 1) {
        x_Message(eDiag_Warning, "Track \"type=wiggle_0\" is required", listener);
    }
}

void CWiggleReader::xGetFixedStepInfo(SFixedStepInfo& info, ILineErrorListener* listener)
{
    x_RequireWiggleTrack(listener);
    // The struct is reset first, so nothing from an earlier header stands in for a parameter this
    // one leaves out.
    info = SFixedStepInfo();
    while (xSkipWS()) {
        const CTempString name = xGetParamName(listener);
        const CTempString value = xGetParamValue(listener);
        if (name == "chrom") {
            info.m_Chrom = value;
        } else if (name == "start") {
            info.m_Start = NStr::StringToUInt(value);
            if (info.m_Start == 0) {
                x_Message(eDiag_Warning,
                          "Bad start value: must be positive. Assuming \"start=1\".",
                          listener);
                info.m_Start = 1;
            }
        } else if (name == "step") {
            info.m_Step = NStr::StringToUInt(value);
        } else if (name == "span") {
            info.m_Span = NStr::StringToUInt(value);
        } else {
            x_Message(eDiag_Warning, "Bad parameter name", listener);
        }
    }
    if (info.m_Chrom.empty()) {
        x_Message(eDiag_Error, "Missing chrom parameter", listener);
    }
    // An explicit start=0 was raised to 1 in the loop, so a 0 here means that no start was given.
    if (info.m_Start == 0) {
        x_Message(eDiag_Error, "Missing start value", listener);
    }
    // A step=0 written in the header is reported as missing too, since it would put all values of
    // the block on one position.
    if (info.m_Step == 0) {
        x_Message(eDiag_Error, "Missing step value", listener);
    }
}

void CWiggleReader::xGetVarStepInfo(SVarStepInfo& info, ILineErrorListener* listener)
{
    x_RequireWiggleTrack(listener);
    info = SVarStepInfo();
    while (xSkipWS()) {
        const CTempString name = xGetParamName(listener);
        const CTempString value = xGetParamValue(listener);
        if (name == "chrom") {
            info.m_Chrom = value;
        } else if (name == "span") {
            info.m_Span = NStr::StringToUInt(value);
        } else {
            x_Message(eDiag_Warning, "Bad parameter name", listener);
        }
    }
    if (info.m_Chrom.empty()) {
        x_Message(eDiag_Error, "Missing chrom parameter", listener);
    }
}

void CWiggleReader::x_AddValue(const SValueInfo& value, ILineErrorListener* listener)
{
    // A value must end within 32-bit positions, or every length built on
    // it wraps.
    if (std::uint64_t(value.m_Pos) + value.m_Span > kMaxPos) {
        x_Message(eDiag_Error, "Invalid data line: value beyond the position range",
                  listener);
        return;
    }
    m_Values.push_back(value);
}

void CWiggleReader::xReadFixedStepData(const SFixedStepInfo& info, ILineReader& reader,
                                       ILineErrorListener* listener)
{
    // The chromosome must be set before values are added: for graph output a change builds the
    // previous graph from m_Values and then clears them.
    xSetChrom(info.m_Chrom);
    SValueInfo value;
    value.m_Chrom = info.m_Chrom;
    value.m_Span = info.m_Span;
    // The header's start is 1-based and stored positions are 0-based: start=101 with step=10 puts
    // the values at 100, 110, 120. The 64-bit type lets the sum pass the 32-bit limit without
    // wrapping back to low positions.
    std::uint64_t pos = info.m_Start == 0 ? 0 : info.m_Start - 1;
    while (xGetLine(reader, m_LineBuf)) {
        m_CurLine = m_LineBuf;
        if (!xTryGetDouble(value.m_Value, listener)) {
            // The line that ended the block is usually the next header or track line, so it is put
            // back for the outer loop to read.
            xUngetLine(reader);
            break;
        }
        // Once past the limit pos no longer moves, so each remaining number of the block is
        // reported and dropped until a line without a number ends it.
        if (pos > kMaxPos) {
            x_Message(eDiag_Error, "Invalid data line: value beyond the position range",
                      listener);
            continue;
        }
        value.m_Pos = static_cast<std::uint32_t>(pos);
        x_AddValue(value, listener);
        // The step is taken even when x_AddValue refused the value, which keeps the following
        // values at their own positions.
        pos += info.m_Step;
    }
}

void CWiggleReader::xReadVariableStepData(const SVarStepInfo& info, ILineReader& reader,
                                          ILineErrorListener* listener)
{
    xSetChrom(info.m_Chrom);
    SValueInfo value;
    value.m_Chrom = info.m_Chrom;
    value.m_Span = info.m_Span;
    while (xGetLine(reader, m_LineBuf)) {
        m_CurLine = m_LineBuf;
        // Data lines here begin with a digit, the position. An empty line or one starting with
        // anything else ends the block and goes back to the reader.
        if (m_CurLine.empty() || !IsDigit(m_CurLine[0])) {
            xUngetLine(reader);
            break;
        }
        std::uint32_t pos = 0;
        // The result is held back until the value has been read too, so faults in both fields of a
        // line are reported together.
        const bool pos_ok = xGetPos(pos, listener);
        xSkipWS();
        xGetDouble(value.m_Value, listener);
        if (!pos_ok) {
            continue;
        }
        // Positions are 1-based: 0 would wrap.
        if (pos == 0) {
            x_Message(eDiag_Error, "Invalid data line: position 0", listener);
            continue;
        }
        value.m_Pos = pos - 1;
        x_AddValue(value, listener);
    }
}

// Reads one line of chromosome, start, end and value; the chromosome word was already taken off by
// x_ReadLines. Start is 0-based and end is exclusive, so nothing is subtracted from start: "chr1
// 100 150 2.5" is stored as position 100 with span 50.
void CWiggleReader::xReadBedLine(CTempString chrom, ILineErrorListener* listener)
{
    if (m_TrackType != 0 && m_TrackType != 2) {
        x_Message(eDiag_Warning, "Track \"type=bedGraph\" is required", listener);
    }
    const std::string chrom_text(chrom);
    xSetChrom(chrom_text);
    SValueInfo value;
    value.m_Chrom = chrom_text;
    std::uint32_t start = 0, end = 0;
    xSkipWS();
    const bool start_ok = xGetPos(start, listener);
    xSkipWS();
    const bool end_ok = xGetPos(end, listener);
    xSkipWS();
    xGetDouble(value.m_Value, listener);
    if (!start_ok || !end_ok) {
        return;
    }
    // The difference below is unsigned and would wrap to a huge span. Equal ends are allowed and
    // give a span of 0.
    if (end < start) {
        x_Message(eDiag_Error, "Invalid data line: end below start", listener);
        return;
    }
    value.m_Pos = start;
    value.m_Span = end - start;
    x_AddValue(value, listener);
}


// Reading loops.

CRef<CSerialObject> CWiggleReader::ReadObject(ILineReader& reader,
                                              ILineErrorListener* listener)
{
    return CRef<CSerialObject>(ReadSeqAnnot(reader, listener).GetPointerOrNull());
}

CRef<CSeq_annot> CWiggleReader::ReadSeqAnnot(ILineReader& reader, ILineErrorListener* listener)
{
    xProgressInit(reader);
    // xMakeGraph takes no listener argument, so it reports through this member, which is borrowed
    // from the caller for the length of the read.
    m_pListener = listener;
    CRef<CSeq_annot> annot = (m_iFlags & fGraphOutput) ? xReadSeqAnnotGraph(reader, listener)
                                                       : xReadSeqAnnotTable(reader, listener);
    // The annotation is null when the input was at its end, when nothing was found or when the
    // read was cancelled, and then there is nothing to attach track data to.
    if (annot) {
        xAssignTrackData(annot);
    }
    m_pListener = nullptr;
    return annot;
}

// The loop shared by table and graph output. It sorts lines by their first word and passes whole
// blocks to the step readers, which take lines from the same reader. The result says why it
// stopped, and the two callers decide from that what to build.
CWiggleReader::EReadStop CWiggleReader::x_ReadLines(ILineReader& reader,
                                                   ILineErrorListener* listener)
{
    bool have_data = false;
    while (xGetLine(reader, m_LineBuf)) {
        m_CurLine = m_LineBuf;
        if (xIsOperationCanceled()) {
            std::unique_ptr<CObjReaderLineException> stop(CObjReaderLineException::Create(
                eDiag_Info, 0, "Reader stopped by user.", ILineError::eProblem_ProgressInfo));
            ProcessError(*stop, listener);
            return eStop_Cancelled;
        }
        xReportProgress(listener);
        // Track lines before the first data describe this annotation; one after data belongs to
        // the next, so it is put back for the following read to start with.
        if (have_data && xIsTrackLine(m_LineBuf)) {
            xUngetLine(reader);
            return eStop_Track;
        }
        if (xProcessBrowserLine(listener) || xParseTrackLine(m_LineBuf, listener)) {
            continue;
        }
        const CTempString word = xGetWord(listener);
        if (word == "fixedStep") {
            SFixedStepInfo info;
            xGetFixedStepInfo(info, listener);
            // A step header for another chromosome ends the read and is put back, to be parsed
            // afresh by the next one. bedGraph lines do not stop here: xReadBedLine changes the
            // chromosome through xSetChrom and the loop goes on.
            if (!m_ChromId.empty() && m_ChromId != info.m_Chrom) {
                xUngetLine(reader);
                return eStop_Chrom;
            }
            xReadFixedStepData(info, reader, listener);
        } else if (word == "variableStep") {
            SVarStepInfo info;
            xGetVarStepInfo(info, listener);
            if (!m_ChromId.empty() && m_ChromId != info.m_Chrom) {
                xUngetLine(reader);
                return eStop_Chrom;
            }
            xReadVariableStepData(info, reader, listener);
        } else {
            xReadBedLine(word, listener);
        }
        have_data = true;
    }
    return eStop_End;
}

// Collects the values of one track or chromosome run and turns them into a single table. A null
// result means the end of the input, no data or a cancelled read.
CRef<CSeq_annot> CWiggleReader::xReadSeqAnnotTable(ILineReader& reader,
                                                   ILineErrorListener* listener)
{
    m_ChromId.clear();
    m_Values.clear();
    if (reader.AtEOF()) {
        return CRef<CSeq_annot>();
    }
    xResetChromValues();
    // This built-in line makes wiggle_0 the starting type, so the type left by an earlier read
    // does not linger. A track line in the input replaces it.
    xParseTrackLine("track type=wiggle_0", listener);
    if (x_ReadLines(reader, listener) == eStop_Cancelled) {
        return CRef<CSeq_annot>();
    }
    return xGetAnnot();
}

// Unlike the table variant, this one can gather several graphs: each change of chromosome inside
// x_ReadLines adds one to m_Annot through xSetChrom.
CRef<CSeq_annot> CWiggleReader::xReadSeqAnnotGraph(ILineReader& reader,
                                                   ILineErrorListener* listener)
{
    m_ChromId.clear();
    m_Values.clear();
    if (reader.AtEOF()) {
        return CRef<CSeq_annot>();
    }
    xResetChromValues();
    switch (x_ReadLines(reader, listener)) {
    case eStop_Cancelled:
        return CRef<CSeq_annot>();
    case eStop_Chrom:
        return xGetAnnot();
    default:
        break;
    }
    // The last chromosome's graph joins the annotation, which is handed
    // over whole.
    xSetChrom("");
    CRef<CSeq_annot> annot = m_Annot;
    // xDumpChromValues creates an annotation when this is null, so letting go of it here makes the
    // next read start a new one.
    m_Annot.Reset();
    return annot;
}

// Reads one step block per call into track, without going through m_Values. Lines before a
// fixedStep or variableStep header are passed over, and the line that ends a block is put back, so
// repeated calls walk through the blocks. False means the input ran out or the block gave no
// record.
bool CWiggleReader::ReadTrackData(ILineReader& reader, CRawWiggleTrack& track,
                                  ILineErrorListener* listener)
{
    while (xGetLine(reader, m_LineBuf)) {
        m_CurLine = m_LineBuf;
        const CTempString word = xGetWord(listener);
        if (word == "fixedStep") {
            return xReadFixedStepDataRaw(reader, track, listener);
        }
        if (word == "variableStep") {
            return xReadVariableStepDataRaw(reader, track, listener);
        }
    }
    return false;
}

bool CWiggleReader::xReadFixedStepDataRaw(ILineReader& reader, CRawWiggleTrack& track,
                                          ILineErrorListener* listener)
{
    track.Reset();
    SFixedStepInfo info;
    xGetFixedStepInfo(info, listener);
    CRef<CSeq_id> id = CReadUtil::AsSeqId(info.m_Chrom, m_iFlags, true);
    // The position stays 1-based here, unlike in xReadFixedStepData; the conversion happens when
    // the record is made.
    std::uint64_t pos = info.m_Start;
    while (xGetLine(reader, m_LineBuf)) {
        m_CurLine = m_LineBuf;
        double value = 0;
        if (!xTryGetDouble(value, listener)) {
            xUngetLine(reader);
            break;
        }
        // Records that would wrap below 0 or past 32 bits are dropped.
        if (pos >= 1 && info.m_Span >= 1 && pos + info.m_Span - 2 <= kMaxPos) {
            track.m_Records.emplace_back(*id, static_cast<unsigned int>(pos - 1),
                                         static_cast<unsigned int>(pos + info.m_Span - 2),
                                         value);
        }
        // Dropped records still use up their step, so the records after them stay in place.
        pos += info.m_Step;
    }
    return track.HasData();
}

bool CWiggleReader::xReadVariableStepDataRaw(ILineReader& reader, CRawWiggleTrack& track,
                                             ILineErrorListener* listener)
{
    track.Reset();
    SVarStepInfo info;
    xGetVarStepInfo(info, listener);
    CRef<CSeq_id> id = CReadUtil::AsSeqId(info.m_Chrom, m_iFlags, true);
    while (xGetLine(reader, m_LineBuf)) {
        m_CurLine = m_LineBuf;
        if (m_CurLine.empty() || !IsDigit(m_CurLine[0])) {
            xUngetLine(reader);
            break;
        }
        std::uint32_t pos = 0;
        const bool pos_ok = xGetPos(pos, listener);
        xSkipWS();
        double value = 0;
        xGetDouble(value, listener);
        // Widened so that a position near the 32-bit limit does not wrap. Position 100 with span 5
        // gives 105, and the record runs from 99 to 103. The tests on pos and span must stay ahead
        // of the subtraction of 2.
        const std::uint64_t last = std::uint64_t(pos) + info.m_Span;
        if (pos_ok && pos >= 1 && info.m_Span >= 1 && last - 2 <= kMaxPos) {
            track.m_Records.emplace_back(*id, pos - 1, static_cast<unsigned int>(last - 2),
                                         value);
        }
    }
    return track.HasData();
}


// Graphs and tables.

void CWiggleReader::xSetChrom(CTempString chrom)
{
    // The same chromosome again keeps adding to m_Values, so several blocks in a row end up in one
    // graph.
    if (chrom == m_ChromId) {
        return;
    }
    // The dump names its graph after m_ChromId, so it has to run before the new name is stored.
    xDumpChromValues();
    // A table keeps the values of earlier chromosomes, since each value carries its own m_Chrom; a
    // graph covers one chromosome and starts empty.
    if (m_iFlags & fGraphOutput) {
        m_Values.clear();
    }
    m_ChromId = chrom;
}

// Forgets the chromosome and values without making a graph of them, as a read needs at its start.
void CWiggleReader::xResetChromValues(void)
{
    m_ChromId.clear();
    m_Values.clear();
}

void CWiggleReader::xDumpChromValues(void)
{
    // A table of the values so far would never be returned: making one at
    // every change of chromosome only costs time quadratic in the lines.
    if (m_ChromId.empty() || !(m_iFlags & fGraphOutput)) {
        return;
    }
    if (!m_Annot) {
        m_Annot = xMakeAnnot();
    }
    CRef<CSeq_graph> graph = xMakeGraph();
    if (graph) {
        m_Annot->SetData().SetGraph().push_back(graph);
    } else if (!m_Annot->IsSetData() || !m_Annot->GetData().IsGraph()) {
        m_Annot->SetData().SetGraph();
    }
}

CRef<CSeq_annot> CWiggleReader::xGetAnnot(void)
{
    if (m_ChromId.empty()) {
        return CRef<CSeq_annot>();
    }
    CRef<CSeq_annot> annot =
        (m_iFlags & fGraphOutput) ? xMakeGraphAnnot() : xMakeTableAnnot();
    // Cleared last because the graph and the table both take their id from m_ChromId.
    m_ChromId.clear();
    return annot;
}

CRef<CSeq_annot> CWiggleReader::xMakeAnnot(void)
{
    return CRef<CSeq_annot>(new CSeq_annot);
}

// A refused graph leaves the list empty, so the caller still gets an annotation.
CRef<CSeq_annot> CWiggleReader::xMakeGraphAnnot(void)
{
    CRef<CSeq_annot> annot = xMakeAnnot();
    CSeq_annot::C_Data::TGraph& graphs = annot->SetData().SetGraph();
    CRef<CSeq_graph> graph = xMakeGraph();
    if (graph) {
        graphs.push_back(graph);
    }
    return annot;
}

CRef<CSeq_annot> CWiggleReader::xMakeTableAnnot(void)
{
    CRef<CSeq_annot> annot = xMakeAnnot();
    annot->SetData().SetSeq_table(*xMakeTable());
    return annot;
}

// Rough bytes for a table: 4 per row for the position, 4 more when spans differ, and 1 or 8 for
// the value. 100 rows of one span with real values come to 1200. It serves to compare tables
// before and after joining.
double CWiggleReader::xEstimateSize(size_t rows, bool fixed_span) const
{
    double size = 4.0 * rows;
    if (!fixed_span) {
        size += 4.0 * rows;
    }
    size += (m_iFlags & fByteValues) ? 1.0 * rows : 8.0 * rows;
    return size;
}

// Sorts m_Values if needed, gathers the range, span and gap facts into stat and may replace
// m_Values by a shorter joined list. It has to run before anything takes the first or last value
// or the row count.
void CWiggleReader::xPreprocessValues(SWiggleStat& stat)
{
    const size_t n = m_Values.size();
    if (n >= 1) {
        const SValueInfo& first = m_Values[0];
        stat.m_FixedSpan = true;
        stat.m_Span = first.m_Span;
        stat.m_Min = stat.m_Max = first.m_Value;
        stat.m_IntValues = IsInt32(first.m_Value);
    }
    bool sorted = true;
    if (n >= 2) {
        for (size_t i = 1; i < n; ++i) {
            const SValueInfo& v = m_Values[i];
            if (v.m_Span != stat.m_Span) {
                stat.m_FixedSpan = false;
            }
            if (v.m_Value < stat.m_Min) {
                stat.m_Min = v.m_Value;
            }
            if (v.m_Value > stat.m_Max) {
                stat.m_Max = v.m_Value;
            }
            if (stat.m_IntValues && !IsInt32(v.m_Value)) {
                stat.m_IntValues = false;
            }
            // Once two values are out of order, comparing neighbours says nothing about gaps, so
            // the check is left to the pass after the sort.
            if (sorted) {
                const SValueInfo& prev = m_Values[i - 1];
                if (v.m_Pos < prev.m_Pos) {
                    sorted = false;
                }
                // A gap here is any place where a value does not start exactly at the end of the
                // one before, so overlaps set the flag too.
                if (v.m_Pos != prev.m_Pos + prev.m_Span) {
                    stat.m_HaveGaps = true;
                }
            }
        }
    }
    if (!sorted) {
        std::sort(m_Values.begin(), m_Values.end());
        // The neighbours have changed with the sort, so the earlier finding is thrown away.
        stat.m_HaveGaps = false;
        for (size_t i = 1; i < n; ++i) {
            if (m_Values[i].m_Pos != m_Values[i - 1].m_Pos + m_Values[i - 1].m_Span) {
                stat.m_HaveGaps = true;
            }
        }
    }
    // A graph fills its holes with the gap value, so that value must lie within the range that is
    // scaled to bytes. A table keeps it in a column of its own and needs no such widening.
    if ((m_iFlags & fGraphOutput) && stat.m_HaveGaps) {
        stat.m_Min = std::min(stat.m_Min, m_GapValue);
        stat.m_Max = std::max(stat.m_Max, m_GapValue);
        if (!IsInt32(m_GapValue)) {
            stat.m_IntValues = false;
        }
    }
    // Whole numbers spanning at most 255 fit a byte unscaled and keep the initial step, as do
    // values that are all equal, which also avoids dividing by zero. Otherwise the range is split
    // into 255 steps: 0 to 510 gives a step of 2 and a multiplier of 0.5.
    if (stat.m_Max > stat.m_Min) {
        const double range = stat.m_Max - stat.m_Min;
        if (!(stat.m_IntValues && range <= 255)) {
            stat.m_Step = range / 255;
            stat.m_StepMul = 1 / stat.m_Step;
        }
    }
    if ((m_iFlags & fJoinRuns) && !(m_iFlags & fGraphOutput) && n >= 1) {
        std::vector<SValueInfo> joined;
        joined.reserve(n);
        joined.push_back(m_Values[0]);
        for (size_t i = 1; i < n; ++i) {
            SValueInfo& last = joined.back();
            const SValueInfo& v = m_Values[i];
            // Abutting values that are equal become one: position 10 span 5 and position 15 span
            // 5, both with value 2, turn into position 10 span 10.
            if (v.m_Pos == last.m_Pos + last.m_Span && v.m_Value == last.m_Value) {
                last.m_Span += v.m_Span;
            } else {
                joined.push_back(v);
            }
        }
        // Joining makes spans differ, which costs a span per row, so it must save over a quarter.
        // For 100 real rows of one span the bar is 900 bytes: 50 joined rows need 800 and are
        // taken, 60 need 960 and are not.
        if (joined.size() < n &&
            xEstimateSize(joined.size(), false) < 0.75 * xEstimateSize(n, stat.m_FixedSpan)) {
            LOG_POST("Joined size: " << joined.size());
            m_Values.swap(joined);
            stat.m_FixedSpan = false;
        }
    }
    // A graph has one slot width, so values of differing spans are laid out at one position per
    // slot.
    if ((m_iFlags & fGraphOutput) && !stat.m_FixedSpan) {
        stat.m_Span = 1;
        stat.m_FixedSpan = true;
    }
}

// With no values the answer is false, so a true result also tells the caller that m_Values.front()
// exists.
bool CWiggleReader::xValuesAreFromSingleSequence(void) const
{
    if (m_Values.empty()) {
        return false;
    }
    for (const SValueInfo& v : m_Values) {
        if (v.m_Chrom != m_Values.front().m_Chrom) {
            return false;
        }
    }
    return true;
}

CRef<CSeq_id> CWiggleReader::xMakeChromId(void)
{
    return CReadUtil::AsSeqId(m_ChromId, m_iFlags, true);
}

// Relies on the order left by xPreprocessValues, taking the start from the first value and the end
// from the last. The end is inclusive: position 100 with span 50 ends at 149. A span of 0 is given
// one position, as subtracting 1 would put the end before the start.
void CWiggleReader::xSetTotalLoc(CSeq_loc& loc, CSeq_id& chrom_id)
{
    if (m_Values.empty()) {
        loc.SetEmpty(chrom_id);
        return;
    }
    CSeq_interval& interval = loc.SetInt();
    interval.SetId(chrom_id);
    interval.SetFrom(m_Values.front().m_Pos);
    const SValueInfo& last = m_Values.back();
    interval.SetTo(last.m_Span == 0 ? last.m_Pos : last.m_Pos + last.m_Span - 1);
}

CRef<CSeq_loc> CWiggleReader::xGetContainingLoc(void)
{
    if (m_Values.empty()) {
        return CRef<CSeq_loc>();
    }
    // On one sequence the parts collapse into a single range from the lowest to the highest
    // position. With several sequences that is not possible, so touching, overlapping and
    // contained ranges are merged instead.
    const int flags = xValuesAreFromSingleSequence() ? CSeq_loc::fOpSingleRange
                                                     : CSeq_loc::fOpMergeContained |
                                                           CSeq_loc::fOpMergeAbutting |
                                                           CSeq_loc::fOpMergeOverlapping;
    CRef<CSeq_loc> total;
    for (const SValueInfo& v : m_Values) {
        CRef<CSeq_loc> part(new CSeq_loc);
        part->SetInt().SetId(*CReadUtil::AsSeqId(v.m_Chrom, m_iFlags, true));
        part->SetInt().SetFrom(v.m_Pos);
        part->SetInt().SetTo(v.m_Span == 0 ? v.m_Pos : v.m_Pos + v.m_Span - 1);
        total = total ? total->Add(*part, flags, nullptr) : part;
    }
    return total;
}

CRef<CSeq_graph> CWiggleReader::xMakeGraph(void)
{
    CRef<CSeq_graph> graph(new CSeq_graph);
    CRef<CSeq_id> id = xMakeChromId();
    CRef<CSeq_loc> loc(new CSeq_loc);
    graph->SetLoc(*loc);
    SWiggleStat stat;
    // Must come before the location and the scale are set: it orders the values and fills stat,
    // which both depend on.
    xPreprocessValues(stat);
    xSetTotalLoc(*loc, *id);

    const std::string name = m_pTrackDefaults->ValueOf("name");
    if (!name.empty()) {
        graph->SetTitle(name);
    }
    graph->SetComp(stat.m_Span);
    // A and B let a consumer turn a byte back into a value as A * byte + B. With a minimum of 0
    // and a step of 2, byte 100 stands for 200.
    graph->SetA(stat.m_Step);
    graph->SetB(stat.m_Min);
    CByte_graph& bytes = graph->SetGraph().SetByte();
    bytes.SetAxis(0);
    bytes.SetMin(stat.AsByte(stat.m_Min));
    bytes.SetMax(stat.AsByte(stat.m_Max));
    CByte_graph::TValues& values = bytes.SetValues();

    std::uint64_t numval = 0;
    // With no values or a slot width of 0 the graph gets no slots, and the divisions by m_Span
    // below are not reached.
    if (!m_Values.empty() && stat.m_Span != 0) {
        // Sorted by position, the furthest end need not be the last value's
        // when values overlap; the array covers them all.
        const std::uint64_t first = m_Values.front().m_Pos;
        std::uint64_t end = 0;
        for (const SValueInfo& v : m_Values) {
            end = std::max(end, std::uint64_t(v.m_Pos) + v.m_Span);
        }
        // Slots are m_Span positions wide: values from 100 up to an end of 150 with span 10 make 5
        // slots.
        numval = (end - first) / stat.m_Span;
        // This cannot wrap below zero, because a count is added to m_GraphSlots only after it has
        // been found to fit. A refused graph uses up nothing.
        const std::uint64_t left = kMaxGraphSlots - m_GraphSlots;
        if (numval > left) {
            x_Message(eDiag_Error,
                      ("Graph of " + m_ChromId + " too long: " +
                       NStr::UInt8ToString(numval) +
                       " positions; the graphs of one read hold at most " +
                       NStr::UInt8ToString(kMaxGraphSlots) + " positions together, " +
                       NStr::UInt8ToString(left) + " of them left")
                          .c_str(),
                      m_pListener);
            return CRef<CSeq_graph>();
        }
        m_GraphSlots += numval;
        // Slots start out with the gap value, so the loop below writes just the covered ones.
        values.assign(static_cast<size_t>(numval), static_cast<char>(stat.AsByte(m_GapValue)));
        // Overlapping values are clipped: a slot keeps the first value (in
        // position order) that covers it, so every slot is written once.
        std::uint64_t written = 0;
        for (const SValueInfo& v : m_Values) {
            if (v.m_Span == 0) {
                continue;
            }
            const std::uint64_t slot = (v.m_Pos - first) / stat.m_Span;
            const std::uint64_t stop = std::min(slot + v.m_Span / stat.m_Span, numval);
            const char b = static_cast<char>(stat.AsByte(v.m_Value));
            // With slots one position wide, a value at 100 with span 10 fills slots 0 to 9. One at
            // 105 with span 20 covers 5 to 24, but starts at written and so fills 10 to 24.
            for (std::uint64_t k = std::max(slot, written); k < stop; ++k) {
                values[static_cast<size_t>(k)] = b;
            }
            written = std::max(written, stop);
        }
    }
    graph->SetNumval(static_cast<CSeq_graph::TNumval>(numval));
    // SetValues above has already created the array, so it is taken out again for a graph without
    // values.
    if (m_Values.empty()) {
        bytes.ResetValues();
    }
    return graph;
}

CRef<CSeq_table> CWiggleReader::xMakeTable(void)
{
    CRef<CSeq_table> table(new CSeq_table);
    table->SetFeat_type(0);
    CRef<CSeq_id> id = xMakeChromId();
    CRef<CSeq_loc> location(new CSeq_loc);
    SWiggleStat stat;
    // Joining can shorten m_Values, so the row count and the location are taken after this call.
    xPreprocessValues(stat);
    xSetTotalLoc(*location, *id);

    const size_t rows = m_Values.size();
    table->SetNum_rows(static_cast<CSeq_table::TNum_rows>(rows));
    CSeq_table::TColumns& columns = table->SetColumns();
    // The list and the caller hold references to the same column object, so a column can be filled
    // after it has been added.
    auto add_column = [&columns]() {
        CRef<CSeqTable_column> column(new CSeqTable_column);
        columns.push_back(column);
        return column;
    };

    CRef<CSeqTable_column> col_loc = add_column();
    col_loc->SetHeader().SetField_name("Seq-table location");
    col_loc->SetDefault().SetLoc(*location);

    CRef<CSeqTable_column> col_id = add_column();
    col_id->SetHeader().SetField_id(CSeqTable_column_info::eField_id_location_id);
    // A column that is the same for all rows is stored as one default instead of a value per row;
    // the span column below does the same.
    if (xValuesAreFromSingleSequence()) {
        col_id->SetDefault().SetId(*CReadUtil::AsSeqId(m_Values.front().m_Chrom, m_iFlags, true));
    } else {
        CSeqTable_multi_data::TId& ids = col_id->SetData().SetId();
        ids.reserve(rows);
        CRef<CSeq_id> last_id;
        const std::string* last_chrom = nullptr;
        for (const SValueInfo& v : m_Values) {
            // Ids are made when the name changes, so a run of rows on one chromosome shares a
            // single id object. last_chrom points into m_Values, which must not be altered during
            // this loop.
            if (!last_chrom || *last_chrom != v.m_Chrom) {
                last_id = CReadUtil::AsSeqId(v.m_Chrom, m_iFlags, true);
                last_chrom = &v.m_Chrom;
            }
            ids.push_back(last_id);
        }
    }

    CRef<CSeqTable_column> col_from = add_column();
    col_from->SetHeader().SetField_id(CSeqTable_column_info::eField_id_location_from);
    CSeqTable_multi_data::TInt& from = col_from->SetData().SetInt();
    from.reserve(rows);
    for (const SValueInfo& v : m_Values) {
        from.push_back(static_cast<Int4>(v.m_Pos));
    }

    CRef<CSeqTable_column> col_span = add_column();
    col_span->SetHeader().SetField_name("span");
    if (stat.m_FixedSpan) {
        col_span->SetDefault().SetInt(static_cast<Int4>(stat.m_Span));
    } else {
        CSeqTable_multi_data::TInt& spans = col_span->SetData().SetInt();
        spans.reserve(rows);
        for (const SValueInfo& v : m_Values) {
            spans.push_back(static_cast<Int4>(v.m_Span));
        }
    }

    // Rows cover just the stated spans, so this column tells which value holds between them.
    if (stat.m_HaveGaps) {
        CRef<CSeqTable_column> col_gap = add_column();
        col_gap->SetHeader().SetField_name("value_gap");
        col_gap->SetDefault().SetReal(m_GapValue);
    }

    const bool as_bytes = (m_iFlags & fByteValues) != 0;
    // Bytes mean nothing without their scale, so the minimum and the step go along: a value is
    // about value_min + value_step * byte.
    if (as_bytes) {
        CRef<CSeqTable_column> col_min = add_column();
        col_min->SetHeader().SetField_name("value_min");
        col_min->SetDefault().SetReal(stat.m_Min);
        CRef<CSeqTable_column> col_step = add_column();
        col_step->SetHeader().SetField_name("value_step");
        col_step->SetDefault().SetReal(stat.m_Step);
    }

    CRef<CSeqTable_column> col_values = add_column();
    col_values->SetHeader().SetField_name("values");
    if (as_bytes) {
        // The unique_ptr owns the vector while it is being filled, so a failure there leaks
        // nothing; release() then hands the raw pointer to the column.
        std::unique_ptr<std::vector<char>> bytes(new std::vector<char>);
        bytes->reserve(rows);
        for (const SValueInfo& v : m_Values) {
            bytes->push_back(static_cast<char>(stat.AsByte(v.m_Value)));
        }
        col_values->SetData().SetBytes().push_back(bytes.release());
    } else {
        CSeqTable_multi_data::TReal& reals = col_values->SetData().SetReal();
        reals.reserve(rows);
        for (const SValueInfo& v : m_Values) {
            reals.push_back(v.m_Value);
        }
    }
    return table;
}

} // namespace objects
} // namespace vorn
