/// @file microarray_reader.cpp
/// Micro-array data lines.

#include <objtools/readers/microarray_reader.hpp>

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/read_util.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <memory>
#include <stdexcept>

namespace vorn {
namespace objects {

namespace {

// Reads micro-array data lines into annotations whose feature table holds one feature per accepted
// line. Each ReadSeqAnnot call yields at most one annotation: it ends at the next track line or at
// a change in the first column, and pushes that line back for the following call. Every other line
// is split into columns, tidied by xCleanColumnValues and turned into a feature by xParseFeature.
// Settings from the track line are kept in members and affect how later data lines are stored.
// Problems are reported through ProcessError with the caller's listener.
void Report(CReaderBase& reader, EDiagSev severity, const char* message,
            ILineErrorListener* listener)
{
    std::unique_ptr<CObjReaderLineException> error(
        CObjReaderLineException::Create(severity, 0, message));
    reader.ProcessError(*error, listener);
}

// A track setting as a whole number; -1 when absent, not numeric or out
// of range.
int SettingAsInt(const std::string& text)
{
    // Examples: "3" gives 3, "2.7" is cut to 2, and "abc" or "-4" give -1. The range is tested
    // before the cast because converting a double that does not fit an int is undefined.
    if (text.empty()) {
        return -1;
    }
    try {
        const double value = NStr::StringToDouble(text, NStr::fS2N_PointOnly);
        return value >= 0 && value < 2147483647.0 ? static_cast<int>(value) : -1;
    } catch (const CException&) {
        return -1;
    }
}

} // namespace

// Scale and step start at -1, the value that SettingAsInt also uses for "not given".
CMicroArrayReader::CMicroArrayReader(int flags)
    : CReaderBase(static_cast<TReaderFlags>(flags), std::string(), std::string(),
                  &CReadUtil::AsSeqId),
      m_columncount(15), m_usescore(false), m_iExpScale(-1), m_iExpStep(-1)
{
}

CMicroArrayReader::~CMicroArrayReader(void)
{
}

// Passes on a null reference when ReadSeqAnnot found no feature, so callers can test the result
// for the end of the data.
CRef<CSerialObject> CMicroArrayReader::ReadObject(ILineReader& reader,
                                                  ILineErrorListener* listener)
{
    return CRef<CSerialObject>(ReadSeqAnnot(reader, listener).GetPointerOrNull());
}

CRef<CSeq_annot> CMicroArrayReader::ReadSeqAnnot(ILineReader& reader,
                                                 ILineErrorListener* listener)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetDesc();
    CSeq_annot::C_Data::TFtable& ftable = annot->SetData().SetFtable();
    size_t count = 0;
    std::string line;
    while (xGetLine(reader, line)) {
        // The count test lets a track line at the start through to be parsed. Without it, a call
        // that begins on a track line would push it back and return nothing, and so would each
        // call after it.
        if (count != 0 && xIsTrackLine(line)) {
            xUngetLine(reader);
            break;
        }
        if (xParseBrowserLine(line, annot, listener) || xParseTrackLine(line, listener)) {
            continue;
        }
        std::vector<std::string> columns;
        // Runs of blanks and tabs count as one separator, so an empty column cannot hold its
        // place; the columns after it move left.
        NStr::Split(NStr::TruncateSpaces(line), " \t", columns,
                    NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
        try {
            xCleanColumnValues(columns);
        } catch (CObjReaderLineException& error) {
            ProcessError(error, listener);
            continue;
        }
        // Indexing is fine here because xCleanColumnValues throws for fewer than three columns.
        // Only neighbouring lines are grouped: accepted lines for chr1, chr2 and chr1 again give
        // three annotations.
        if (count != 0 && columns[0] != m_currentId) {
            xUngetLine(reader);
            break;
        }
        if (xParseFeature(columns, annot, listener)) {
            ++count;
            m_currentId = columns[0];
        } else if (ftable.size() > 99999) {
            break;
        }
    }
    // Lines that were read but rejected do not count, so an annotation without features is never
    // returned.
    if (count == 0) {
        return CRef<CSeq_annot>();
    }
    xAddConversionInfo(annot, listener);
    xAssignTrackData(annot);
    // The column count is recorded as a user descriptor, which lets later code learn the width of
    // the source table from the annotation itself.
    if (m_columncount > 2) {
        CRef<CAnnotdesc> desc(new CAnnotdesc);
        CUser_object& columns = desc->SetUser();
        columns.SetType().SetStr("VORN_BED_COLUMN_COUNT");
        columns.AddField("VORN_BED_COLUMN_COUNT", static_cast<int>(m_columncount));
        annot->SetDesc().Set().push_back(desc);
    }
    return annot;
}

// Runs for data lines as well, since the base class decides what a track line is. Names, scale and
// step are therefore cleared on each call, while m_usescore changes only on a track line and stays
// in force for the data below it.
bool CMicroArrayReader::xParseTrackLine(const std::string& line, ILineErrorListener* listener)
{
    m_strExpNames.clear();
    m_iExpScale = -1;
    m_iExpStep = -1;
    if (!CReaderBase::xParseTrackLine(line, listener)) {
        return false;
    }
    // The settings come from the track line: the names as written, scale
    // and step when numeric, and useScore=1 switches the score column.
    m_strExpNames = m_pTrackDefaults->ValueOf("expNames");
    m_iExpScale = SettingAsInt(m_pTrackDefaults->ValueOf("expScale"));
    m_iExpStep = SettingAsInt(m_pTrackDefaults->ValueOf("expStep"));
    m_usescore = m_pTrackDefaults->ValueOf("useScore") == "1";
    // Read as BED, the experiment columns are not stored, so their settings are not required.
    if (m_iFlags & fReadAsBed) {
        return true;
    }
    if (m_strExpNames.empty()) {
        Report(*this, eDiag_Warning, "Track Line Processing: Missing \"expName\" parameter.",
               listener);
        return false;
    }
    // Only -1 means missing; a scale or step of 0 is accepted. The checks stop at the first
    // missing setting, which gives one warning per track line.
    if (m_iExpScale == -1) {
        Report(*this, eDiag_Warning, "Track Line Processing: Missing \"expScale\" parameter.",
               listener);
        return false;
    }
    if (m_iExpStep == -1) {
        Report(*this, eDiag_Warning, "Track Line Processing: Missing \"expStep\" parameter.",
               listener);
        return false;
    }
    return true;
}

void CMicroArrayReader::xCleanColumnValues(std::vector<std::string>& columns)
{
    // Rejoins a name that was split at a blank: "chr 1 100 200" becomes chr1, 100, 200. The
    // comparison ignores case but the spelling is kept. It must precede the size check, as joining
    // removes one column.
    if (columns.size() >= 2 && NStr::EqualNocase(columns[0], "chr")) {
        columns[1] = columns[0] + columns[1];
        columns.erase(columns.begin());
    }
    if (columns.size() < 3) {
        std::unique_ptr<CObjReaderLineException> error(CObjReaderLineException::Create(
            eDiag_Error, 0, "Bad data line: Insufficient column count."));
        // Throw sends a copy, so the unique_ptr can delete the original while the stack unwinds.
        error->Throw();
    }
    // Removes thousands separators before the positions are converted: "1,234" becomes "1234".
    NStr::ReplaceInPlace(columns[1], ",", "");
    NStr::ReplaceInPlace(columns[2], ",", "");
}

// Demands exactly 15 columns, also when reading as BED, so the setters can index up to columns[14]
// without checks of their own.
bool CMicroArrayReader::xParseFeature(const std::vector<std::string>& columns,
                                      CRef<CSeq_annot>& annot, ILineErrorListener* listener)
{
    if (columns.size() != 15) {
        Report(*this, eDiag_Error, "Feature Processing: Bad column count. Should be 15.",
               listener);
        return false;
    }
    CRef<CSeq_feat> feature(new CSeq_feat);
    try {
        xSetFeatureLocation(feature, columns);
        xSetFeatureDisplayData(feature, columns);
    } catch (const std::exception&) {
        Report(*this, eDiag_Error, "Feature Processing: General Parse Error.", listener);
        return false;
    }
    // The feature joins the table only after both setters succeeded, so a line with a bad number
    // or interval leaves no half-filled feature behind.
    annot->SetData().SetFtable().push_back(feature);
    return true;
}

// Throws on a bad number or range and leaves the reporting to xParseFeature.
void CMicroArrayReader::xSetFeatureLocation(CRef<CSeq_feat>& feature,
                                            const std::vector<std::string>& columns)
{
    feature->ResetLocation();
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr(columns[0]);
    const int from = NStr::StringToInt(columns[1]);
    const int end = NStr::StringToInt(columns[2]);
    // Negative positions, and an end not after the start, have no interval.
    if (from < 0 || end <= from) {
        throw std::range_error("interval out of range");
    }
    CRef<CSeq_loc> location(new CSeq_loc);
    CSeq_interval& interval = location->SetInt();
    interval.SetFrom(static_cast<TSeqPos>(from));
    // The end column is exclusive and the interval's last position inclusive: 1000 and 2000 are
    // stored as 1000 to 1999. The check above ensures that the subtraction cannot go below the
    // start.
    interval.SetTo(static_cast<TSeqPos>(end - 1));
    interval.SetStrand(columns[5] == "+" ? eNa_strand_plus : eNa_strand_minus);
    // The id is set after SetInt, when the location is already an interval that can take it.
    location->SetId(*id);
    feature->SetLocation(*location);
}

// Keeps the remaining columns as named fields of a user object. Columns converted with StringToInt
// must be numeric, since a failed conversion rejects the whole line; lists such as the block sizes
// stay text.
void CMicroArrayReader::xSetFeatureDisplayData(CRef<CSeq_feat>& feature,
                                               const std::vector<std::string>& columns)
{
    CRef<CUser_object> display(new CUser_object);
    display->SetType().SetStr("Display Data");
    display->AddField("name", columns[3]);
    // The same column is stored under one of two names, chosen by useScore in the last track line.
    display->AddField(m_usescore ? "greylevel" : "score", NStr::StringToInt(columns[4]));
    display->AddField("thickStart", NStr::StringToInt(columns[6]));
    // Made inclusive like the interval end, so 2000 is stored as 1999.
    display->AddField("thickEnd", NStr::StringToInt(columns[7]) - 1);
    display->AddField("itemRGB", NStr::StringToInt(columns[8]));
    display->AddField("blockCount", NStr::StringToInt(columns[9]));
    display->AddField("blockSizes", columns[10]);
    display->AddField("blockStarts", columns[11]);
    if (!(m_iFlags & fReadAsBed)) {
        display->AddField("expCount", NStr::StringToInt(columns[12]));
        display->AddField("expIds", columns[13]);
        // The experiment values are a list of reals, kept as written.
        display->AddField("expStep", columns[14]);
    }
    feature->SetData().SetUser(*display);
}

} // namespace objects
} // namespace vorn
