/// @file bed_reader.cpp
/// BED files: columns, track lines, the three feature forms, display
/// settings, and raw reading.

#include <objtools/readers/bed_reader.hpp>

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/read_util.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>

namespace vorn {
namespace objects {

namespace {

// Raises a line error for the column checks below. The parsing methods catch it as
// CObjReaderLineException and pass it to ProcessError, so a bad value costs its line and need not
// end the reading.
[[noreturn]] void Fail(const std::string& message)
{
    std::unique_ptr<CObjReaderLineException> error(
        CObjReaderLineException::Create(eDiag_Error, 0, message));
    error->Throw();
    throw;  // not reached
}

// The whole text as a signed 32-bit integer.
bool ToInt(const std::string& text, int& value)
{
    if (text.empty()) {
        return false;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // strtoll stops at the first character it can't use and skips leading blanks, so the end
    // pointer and the first character are both tested: "12x" and " 12" are refused, "-3" and "+5"
    // accepted. On failure value keeps what it held.
    if (*end != '\0' || errno == ERANGE || end == begin || text[0] == ' ' ||
        v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// For columns where a malformed value is tolerated. The caller can't tell a bad text from a real
// "0".
int LenientInt(const std::string& text)
{
    int value = 0;
    return ToInt(text, value) ? value : 0;
}

// The integer the text begins with; 0 when it begins with none.
int LeadingInt(const std::string& text)
{
    size_t end = 0;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    // "850.5" is cut to "850" and gives 850. A lone sign, or digits beyond the int range, gives 0
    // through LenientInt.
    return LenientInt(text.substr(0, end));
}

// The whole text as an unsigned 32-bit integer.
bool ToUInt(const std::string& text, unsigned int& value)
{
    // strtoull would accept a minus sign and wrap "-1" to a huge number, so the text has to begin
    // with a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v > 0xFFFFFFFFull) {
        return false;
    }
    value = static_cast<unsigned int>(v);
    return true;
}

bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Labels a feature with the part of the BED line it stands for: "chrom", "thick" or "block".
CRef<CUser_object> BedObject(const char* location)
{
    CRef<CUser_object> bed(new CUser_object);
    bed->SetType().SetStr("BED");
    bed->AddField("location", std::string(location));
    return bed;
}

void SetId(CSeq_feat& feature, unsigned int id)
{
    feature.SetId().SetLocal().SetId(static_cast<int>(id));
}

// The link is by number alone, so it can name a feature of the same line that is appended later.
void AddXref(CSeq_feat& feature, unsigned int id)
{
    CRef<CSeqFeatXref> xref(new CSeqFeatXref);
    xref->SetId().SetLocal().SetId(static_cast<int>(id));
    feature.SetXref().push_back(xref);
}

// A column split at ",", empty items kept, one trailing empty item dropped.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    // "10,20," gives two items, as block lists may end in a comma. "10,,20" gives three, and
    // ToUInt later refuses the empty one as malformed.
    NStr::Split(text, ",", items, 0);
    if (!items.empty() && items.back().empty()) {
        items.pop_back();
    }
    return items;
}

// A point when from equals to, an interval when it is below; false otherwise.
bool SetPointOrInterval(CSeq_loc& location, int from, int to)
{
    // Both ends are inclusive here, so callers pass the BED end minus 1: columns 10 and 11 give
    // the point 10, columns 10 and 12 the interval 10 to 11. Equal columns give from 10 and to 9,
    // and the result is false with the location untouched.
    if (from == to) {
        location.SetPnt().SetPoint(static_cast<TSeqPos>(from));
    } else if (from < to) {
        location.SetInt().SetFrom(static_cast<TSeqPos>(from));
        location.SetInt().SetTo(static_cast<TSeqPos>(to));
    } else {
        return false;
    }
    return true;
}

// Column 5 on a five-column line that holds a strand there, else column 6.
size_t StrandColumn(const CBedReader::TColumns& columns)
{
    // The index returned may lie past the last column, for instance 5 on a four-column line, so
    // callers compare it with columns.size() before using it.
    return columns.size() == 5 && (columns[4] == "-" || columns[4] == "+") ? 4 : 5;
}

bool IsRawTrackOrBrowser(const std::string& line)
{
    for (const std::string word : {"browser", "track"}) {
        // The word must stand alone or be followed by a blank or tab, so a sequence named "track1"
        // still reads as data.
        if (line.compare(0, word.size(), word) == 0 &&
            (line.size() == word.size() || line[word.size()] == ' ' ||
             line[word.size()] == '\t')) {
            return true;
        }
    }
    return false;
}

} // namespace


void CRawBedRecord::SetInterval(CSeq_id& id, unsigned int start, unsigned int end,
                                ENa_strand strand)
{
    m_Interval.Reset(new CSeq_interval);
    m_Interval->SetId().Assign(id);
    m_Interval->SetFrom(start);
    // BED ends are exclusive and interval ends inclusive: 100 to 200 is stored as 100 to 199. An
    // end of 0 would wrap round, which xReadBedRecordRaw rules out before calling.
    m_Interval->SetTo(end - 1);
    m_Interval->SetStrand(strand);
}


// A column count of 0 means not known yet; the first data line sets it. Raw reading delivers at
// most m_BatchLimit records per call, 10000 to begin with.
CBedReader::CBedReader(int flags, const std::string& annot_name,
                       const std::string& annot_title)
    : CReaderBase(static_cast<TReaderFlags>(flags), annot_name, annot_title,
                  &CReadUtil::AsSeqId),
      m_ColumnCount(0), m_FeatureCount(0), m_BatchCount(0), m_BatchLimit(10000)
{
}

CBedReader::~CBedReader(void)
{
}

CRef<CSerialObject> CBedReader::ReadObject(ILineReader& reader, ILineErrorListener* listener)
{
    return CRef<CSerialObject>(ReadSeqAnnot(reader, listener).GetPointerOrNull());
}

CRef<CSeq_annot> CBedReader::ReadSeqAnnot(std::istream& in, ILineErrorListener* listener)
{
    CStreamLineReader reader(in);
    return ReadSeqAnnot(reader, listener);
}

// Reads one annotation per call: the lines up to the next track line that follows a feature, or to
// the end of input. Null means that no feature was read or that the user cancelled, and in the
// second case the features read so far are dropped.
CRef<CSeq_annot> CBedReader::ReadSeqAnnot(ILineReader& reader, ILineErrorListener* listener)
{
    xProgressInit(reader);
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetDesc();
    m_FeatureCount = 0;
    // A bare track line clears m_LastSeqId and, if an earlier call appended features, the column
    // count, so this annotation may have a different number of columns from the one before.
    xParseTrackLine("track", listener);

    std::string line;
    while (xGetLine(reader, line)) {
        if (xIsOperationCanceled()) {
            std::unique_ptr<CObjReaderLineException> stop(CObjReaderLineException::Create(
                eDiag_Info, 0, "Reader stopped by user.", ILineError::eProblem_ProgressInfo));
            ProcessError(*stop, listener);
            return CRef<CSeq_annot>();
        }
        xReportProgress(listener);
        if (xIsTrackLine(line)) {
            if (m_FeatureCount > 0) {
                // The line opens the next annotation, so it is pushed back unparsed. Parsing it
                // now would reset m_ColumnCount, which xPostProcessAnnot still needs for the
                // annotation just finished.
                xUngetLine(reader);
                break;
            }
            // With no feature read yet, the track line belongs to this annotation, and several in
            // a row are parsed one after another.
            xParseTrackLine(line, listener);
            continue;
        }
        if (xParseBrowserLine(line, annot, listener)) {
            continue;
        }
        xParseFeature(line, annot, listener);
    }
    if (m_FeatureCount == 0) {
        return CRef<CSeq_annot>();
    }
    xPostProcessAnnot(annot, listener);
    return annot;
}

// Repairs the columns in place before anything reads them. A name split by a blank is joined, so
// "chr 7 100 200" becomes "chr7 100 200", and thousands separators go, so "1,000" becomes "1000".
void CBedReader::xCleanColumnValues(TColumns& columns)
{
    if (columns.size() >= 2 && NStr::EqualNocase(columns[0], "chr")) {
        columns[0] += columns[1];
        columns.erase(columns.begin() + 1);
    }
    // Counted after the join: "chr 7 100" has three words but just two columns, and is refused.
    // Later code may therefore use columns 0 to 2 without a test.
    if (columns.size() < 3) {
        Fail("Bad data line: Insufficient column count.");
    }
    for (size_t i = 1; i < 3; ++i) {
        NStr::ReplaceInPlace(columns[i], ",", "");
    }
}

namespace {

CBedReader::TColumns SplitLine(const std::string& line)
{
    std::vector<std::string> columns;
    // A run of blanks and tabs acts as one separator, so an empty field leaves no column behind; a
    // value that is absent needs a placeholder such as "." to keep the later columns in place.
    NStr::Split(line, " \t", columns, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    return columns;
}

} // namespace

void CBedReader::xParseFeature(const std::string& line, CRef<CSeq_annot>& annot,
                               ILineErrorListener* listener)
{
    TColumns columns = SplitLine(line);
    try {
        xCleanColumnValues(columns);
    } catch (CObjReaderLineException& error) {
        ProcessError(error, listener);
        return;
    }
    if (xParseFeature(columns, annot, listener)) {
        // Counts accepted lines, not features: a line that yields three features adds 1. The
        // three-feature and gene-model forms derive their feature ids from this number.
        ++m_FeatureCount;
    }
}

bool CBedReader::xParseFeature(const TColumns& columns, CRef<CSeq_annot>& annot,
                               ILineErrorListener* listener)
{
    // The first data line fixes the column count for those that follow, even if its own values
    // then turn out bad. A track line after at least one appended feature sets it back to 0.
    if (m_ColumnCount == 0) {
        m_ColumnCount = columns.size();
    }
    if (m_ColumnCount != columns.size()) {
        std::unique_ptr<CObjReaderLineException> error(CObjReaderLineException::Create(
            eDiag_Error, 0, "Bad data line: Inconsistent column count."));
        ProcessError(*error, listener);
        return false;
    }
    // If both flags are set, the three-feature form wins; with neither, a line becomes a single
    // feature carrying display data.
    if (m_iFlags & fThreeFeatFormat) {
        return xParseFeatureThreeFeatFormat(columns, annot, listener);
    }
    if (m_iFlags & fGeneModelFormat) {
        return xParseFeatureGeneModelFormat(columns, annot, listener);
    }
    return xParseFeatureUserFormat(columns, annot, listener);
}

bool CBedReader::xParseTrackLine(const std::string& line, ILineErrorListener* listener)
{
    if (line.size() <= 4 || line.compare(0, 5, "track") != 0) {
        return false;
    }
    std::vector<std::string> tokens;
    CReadUtil::Tokenize(line, " \t", tokens);
    // A sequence may itself be called "track". Whole numbers in the second and third place, as in
    // "track 100 200", mark such a line as data, and the result is false.
    if (tokens.size() >= 3 && IsDigits(tokens[1]) && IsDigits(tokens[2])) {
        return false;
    }
    // m_LastSeqId is filled when a feature is appended, so it tells whether data has been seen
    // since the last track line. Without data the column count is left alone.
    if (!m_LastSeqId.empty()) {
        m_ColumnCount = 0;
    }
    m_LastSeqId.clear();
    // A malformed track line gets a warning, yet the result stays true, because the line was still
    // a track line and must not be parsed as data.
    if (!CReaderBase::xParseTrackLine(line, listener)) {
        std::unique_ptr<CObjReaderLineException> warning(CObjReaderLineException::Create(
            eDiag_Warning, 0,
            "Bad track line: Expected \"track key1=value1 key2=value2 ...\". Ignored.",
            ILineError::eProblem_BadTrackLine));
        ProcessWarning(*warning, listener);
    }
    return true;
}

// Returns plus for "+", for "." and for a line without a strand column, and throws for any other
// text but "-". Callers that must tell "no strand" from plus check StrandColumn first, as
// x_SetFeatureLocation does.
ENa_strand CBedReader::xGetStrand(const TColumns& columns) const
{
    const size_t index = StrandColumn(columns);
    if (index < columns.size()) {
        const std::string& s = columns[index];
        if (s != "+" && s != "-" && s != ".") {
            Fail("Invalid data line: Invalid strand character.");
        }
        return s == "-" ? eNa_strand_minus : eNa_strand_plus;
    }
    return eNa_strand_plus;
}

void CBedReader::xPostProcessAnnot(CRef<CSeq_annot>& annot, ILineErrorListener* listener)
{
    xAddConversionInfo(annot, listener);
    xAssignTrackData(annot);
    xAssignBedColumnCount(*annot);
}

void CBedReader::xAssignBedColumnCount(CSeq_annot& annot)
{
    // The count is taken after a split "chr" name was joined, so "chr 7 1 20" counts as 3 columns.
    if (m_ColumnCount <= 2) {
        return;
    }
    CUser_object count;
    count.SetType().SetStr("VORN_BED_COLUMN_COUNT");
    count.AddField("VORN_BED_COLUMN_COUNT", static_cast<int>(m_ColumnCount));
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetUser().Assign(count);
    annot.SetDesc().Set().push_back(desc);
}

// The annotation returned is the same object the vector holds, so filling it fills the list's
// entry.
CRef<CSeq_annot> CBedReader::x_AppendAnnot(std::vector<CRef<CSeq_annot>>& annots)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetDesc();
    annots.push_back(annot);
    return annot;
}

CRef<CSeq_id> CBedReader::x_SeqId(const TColumns& columns) const
{
    return mSeqIdResolve(columns[0], m_iFlags, false);
}


// Feature forms.

bool CBedReader::xParseFeatureUserFormat(const TColumns& columns, CRef<CSeq_annot>& annot,
                                         ILineErrorListener* listener)
{
    CSeq_annot::C_Data::TFtable& ftable = annot->SetData().SetFtable();
    CRef<CSeq_feat> feature(new CSeq_feat);
    // The three setters throw on bad columns, and the feature joins the table after the last of
    // them, so a refused line leaves no half-filled feature behind.
    try {
        xSetFeatureTitle(feature, columns);
        x_SetFeatureLocation(feature, columns);
        x_SetFeatureDisplayData(feature, columns);
    } catch (CObjReaderLineException& error) {
        ProcessError(error, listener);
        return false;
    }
    ftable.push_back(feature);
    m_LastSeqId = columns[0];
    return true;
}

bool CBedReader::xParseFeatureThreeFeatFormat(const TColumns& columns,
                                              CRef<CSeq_annot>& annot,
                                              ILineErrorListener* listener)
{
    // Each line owns three ids, whether it uses them or not. With two lines accepted before,
    // base_id is 6, and the chrom, thick and block features take 7, 8 and 9.
    const unsigned int base_id = 3 * m_FeatureCount;
    if (!xAppendFeatureChrom(columns, annot, base_id, listener)) {
        return false;
    }
    // The chromosome feature's ids have passed the thick test already.
    if (xContainsThickFeature(columns) &&
        !xAppendFeatureThick(columns, annot, base_id, listener)) {
        return false;
    }
    if (xContainsBlockFeature(columns)) {
        return xAppendFeatureBlock(columns, annot, base_id, listener);
    }
    return true;
}

bool CBedReader::xParseFeatureGeneModelFormat(const TColumns& columns,
                                              CRef<CSeq_annot>& annot,
                                              ILineErrorListener* listener)
{
    // Same numbering as the three-feature form, with the gene at base_id + 1, the coding region at
    // + 2 and the RNA at + 3. Their locations come from the chrom, thick and block columns.
    const unsigned int base_id = 3 * m_FeatureCount;
    if (!xAppendFeatureGene(columns, annot, base_id, listener)) {
        return false;
    }
    // A bad thick part is the line's error, not an exception past the
    // listener.
    bool thick = false;
    try {
        // Unlike the chrom feature's id setter, the gene's does not look at the thick columns, so
        // this is the first place where a malformed thick value shows.
        thick = xContainsCdsFeature(columns);
    } catch (CObjReaderLineException& error) {
        ProcessError(error, listener);
        return false;
    }
    if (thick && !xAppendFeatureCds(columns, annot, base_id, listener)) {
        return false;
    }
    if (xContainsRnaFeature(columns)) {
        return xAppendFeatureRna(columns, annot, base_id, listener);
    }
    return true;
}

// Common path of the six feature kinds. The two member pointers supply what differs, the location
// and the ids; the display settings follow, and the feature is appended when none of the three
// steps has thrown.
bool CBedReader::x_AppendFeature(const TColumns& columns, CRef<CSeq_annot>& annot,
                                 unsigned int base_id, ILineErrorListener* listener,
                                 TLocationSetter location, TIdSetter ids)
{
    CSeq_annot::C_Data::TFtable& ftable = annot->SetData().SetFtable();
    CRef<CSeq_feat> feature(new CSeq_feat);
    try {
        (this->*location)(feature, columns);
        (this->*ids)(feature, columns, base_id);
        xSetFeatureBedData(feature, columns);
    } catch (CObjReaderLineException& error) {
        ProcessError(error, listener);
        return false;
    }
    ftable.push_back(feature);
    m_LastSeqId = columns[0];
    return true;
}

bool CBedReader::xAppendFeatureChrom(const TColumns& columns, CRef<CSeq_annot>& annot,
                                     unsigned int base_id, ILineErrorListener* listener)
{
    return x_AppendFeature(columns, annot, base_id, listener,
                           &CBedReader::xSetFeatureLocationChrom,
                           &CBedReader::xSetFeatureIdsChrom);
}

bool CBedReader::xAppendFeatureThick(const TColumns& columns, CRef<CSeq_annot>& annot,
                                     unsigned int base_id, ILineErrorListener* listener)
{
    return x_AppendFeature(columns, annot, base_id, listener,
                           &CBedReader::xSetFeatureLocationThick,
                           &CBedReader::xSetFeatureIdsThick);
}

bool CBedReader::xAppendFeatureBlock(const TColumns& columns, CRef<CSeq_annot>& annot,
                                     unsigned int base_id, ILineErrorListener* listener)
{
    return x_AppendFeature(columns, annot, base_id, listener,
                           &CBedReader::xSetFeatureLocationBlock,
                           &CBedReader::xSetFeatureIdsBlock);
}

bool CBedReader::xAppendFeatureGene(const TColumns& columns, CRef<CSeq_annot>& annot,
                                    unsigned int base_id, ILineErrorListener* listener)
{
    return x_AppendFeature(columns, annot, base_id, listener,
                           &CBedReader::xSetFeatureLocationGene,
                           &CBedReader::xSetFeatureIdsGene);
}

bool CBedReader::xAppendFeatureCds(const TColumns& columns, CRef<CSeq_annot>& annot,
                                   unsigned int base_id, ILineErrorListener* listener)
{
    return x_AppendFeature(columns, annot, base_id, listener,
                           &CBedReader::xSetFeatureLocationCds,
                           &CBedReader::xSetFeatureIdsCds);
}

bool CBedReader::xAppendFeatureRna(const TColumns& columns, CRef<CSeq_annot>& annot,
                                   unsigned int base_id, ILineErrorListener* listener)
{
    return x_AppendFeature(columns, annot, base_id, listener,
                           &CBedReader::xSetFeatureLocationRna,
                           &CBedReader::xSetFeatureIdsRna);
}


// Locations.

void CBedReader::x_SetFeatureLocation(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    int from = 0, end = 0;
    // A negative position has no place on a sequence.
    if (!ToInt(columns[1], from) || from < 0) {
        Fail("Invalid data line: Bad \"SeqStart\" value.");
    }
    if (!ToInt(columns[2], end) || end < 0) {
        Fail("Invalid data line: Bad \"SeqStop\" value.");
    }
    CRef<CSeq_loc> location(new CSeq_loc);
    // Turns the exclusive end into an inclusive one: 100 and 200 become 100 to 199, 100 and 101
    // the point 100. Equal columns, or an end of 0, leave no position and are refused.
    if (!SetPointOrInterval(*location, from, end - 1)) {
        Fail("Invalid data line: \"SeqStop\" less than \"SeqStart\".");
    }
    // Without a strand column the location has no strand.
    if (StrandColumn(columns) < columns.size()) {
        location->SetStrand(xGetStrand(columns));
    }
    location->SetId(*x_SeqId(columns));
    feature->SetLocation(*location);
}

void CBedReader::xSetFeatureLocationChrom(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    x_SetFeatureLocation(feature, columns);
    feature->SetExts().push_back(BedObject("chrom"));
}

// Reads columns 7 and 8 without a size test, so the caller must have had true from
// xContainsThickFeature, which requires eight columns.
void CBedReader::xSetFeatureLocationThick(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    int from = 0, end = 0;
    if (!ToInt(columns[6], from) || from < 0) {
        Fail("Invalid data line: Bad \"ThickStart\" value.");
    }
    if (!ToInt(columns[7], end) || end < 0) {
        Fail("Invalid data line: Bad \"ThickStop\" value.");
    }
    CRef<CSeq_loc> location(new CSeq_loc);
    if (!SetPointOrInterval(*location, from, end - 1)) {
        // An empty thick part away from the line's start, such as start 10 with thick columns 50
        // and 50, is no error here; its feature gets a null location, and strand and id are
        // skipped because there is nothing to hold them.
        location->SetNull();
    }
    if (!location->IsNull()) {
        location->SetStrand(xGetStrand(columns));
        location->SetId(*x_SeqId(columns));
    }
    feature->SetLocation(*location);
    feature->SetExts().push_back(BedObject("thick"));
}

// Builds one interval per block from columns 10 to 12: the count, the sizes, and the starts
// relative to column 2. The line must have twelve columns, which xContainsBlockFeature tests.
// Sizes and starts must both match the count.
void CBedReader::xSetFeatureLocationBlock(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    unsigned int count = 0;
    if (!ToUInt(columns[9], count)) {
        Fail("Invalid data line: Bad value count in \"blockSizes\".");
    }
    const std::vector<std::string> size_items = SplitList(columns[10]);
    if (size_items.size() != count) {
        Fail("Invalid data line: Bad value count in \"blockSizes\".");
    }
    std::vector<unsigned int> sizes;
    for (const std::string& item : size_items) {
        unsigned int size = 0;
        // A block of no length has no last position.
        if (!ToUInt(item, size) || size == 0) {
            Fail("Invalid data line: Malformed \"blockSizes\" column.");
        }
        sizes.push_back(size);
    }
    unsigned int origin = 0, extent_end = 0;
    if (!ToUInt(columns[1], origin)) {
        Fail("Invalid data line: Bad \"SeqStart\" value.");
    }
    if (!ToUInt(columns[2], extent_end)) {
        Fail("Invalid data line: Bad \"SeqStop\" value.");
    }
    const std::vector<std::string> start_items = SplitList(columns[11]);
    if (start_items.size() != count) {
        Fail("Invalid data line: Bad value count in \"blockStarts\".");
    }
    const ENa_strand strand = xGetStrand(columns);
    CRef<CSeq_id> id = x_SeqId(columns);
    CRef<CSeq_loc> location(new CSeq_loc);
    CPacked_seqint::Tdata& blocks = location->SetPacked_int().Set();
    for (size_t k = 0; k < count; ++k) {
        unsigned int offset = 0;
        if (!ToUInt(start_items[k], offset)) {
            Fail("Invalid data line: Malformed \"blockStarts\" column.");
        }
        // Blocks lie inside the line's extent; this also keeps the sums
        // below 2^32.
        const std::uint64_t start = std::uint64_t(origin) + offset;
        // Start 1000 with sizes "100,50" and starts "0,400" gives the blocks 1000 to 1099 and 1400
        // to 1449, which need a column 3 of at least 1450. Adding in 64 bits keeps the comparison
        // below from wrapping.
        const std::uint64_t stop = start + sizes[k];
        if (stop > extent_end) {
            Fail("Invalid data line: Malformed \"blockStarts\" column.");
        }
        CRef<CSeq_interval> block(new CSeq_interval);
        block->SetId().Assign(*id);
        block->SetFrom(static_cast<TSeqPos>(start));
        block->SetTo(static_cast<TSeqPos>(stop - 1));
        block->SetStrand(strand);
        // On the minus strand the blocks are stored in reverse of their order in the line, so in
        // the example above the block at 1400 comes first. With starts listed in ascending order
        // this gives the order along the strand.
        if (columns.size() > 5 && columns[5] == "-") {
            blocks.insert(blocks.begin(), block);
        } else {
            blocks.push_back(block);
        }
    }
    feature->SetLocation(*location);
    feature->SetExts().push_back(BedObject("block"));
}

void CBedReader::xSetFeatureLocationGene(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    xSetFeatureLocationChrom(feature, columns);
}

void CBedReader::xSetFeatureLocationCds(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    xSetFeatureLocationThick(feature, columns);
}

void CBedReader::xSetFeatureLocationRna(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    xSetFeatureLocationBlock(feature, columns);
}


// Ids.

void CBedReader::xSetFeatureIdsChrom(CRef<CSeq_feat>& feature, const TColumns& columns,
                                     unsigned int base_id)
{
    // The chrom feature points to the other parts the line has, and they point back. The tests
    // must match those in xParseFeatureThreeFeatFormat, or a reference would name a feature that
    // is not made.
    SetId(*feature, base_id + 1);
    if (xContainsThickFeature(columns)) {
        AddXref(*feature, base_id + 2);
    }
    if (xContainsBlockFeature(columns)) {
        AddXref(*feature, base_id + 3);
    }
}

void CBedReader::xSetFeatureIdsThick(CRef<CSeq_feat>& feature, const TColumns& columns,
                                     unsigned int base_id)
{
    // Refers to the chrom feature without a test, since that one is appended before this setter
    // runs.
    SetId(*feature, base_id + 2);
    AddXref(*feature, base_id + 1);
    if (xContainsBlockFeature(columns)) {
        AddXref(*feature, base_id + 3);
    }
}

void CBedReader::xSetFeatureIdsBlock(CRef<CSeq_feat>& feature, const TColumns& columns,
                                     unsigned int base_id)
{
    SetId(*feature, base_id + 3);
    AddXref(*feature, base_id + 1);
    if (xContainsThickFeature(columns)) {
        AddXref(*feature, base_id + 2);
    }
}

void CBedReader::xSetFeatureIdsGene(CRef<CSeq_feat>& feature, const TColumns&,
                                    unsigned int base_id)
{
    // The gene carries no references of its own; in this form the RNA points to the gene.
    SetId(*feature, base_id + 1);
}

void CBedReader::xSetFeatureIdsCds(CRef<CSeq_feat>& feature, const TColumns& columns,
                                   unsigned int base_id)
{
    // The coding region refers to the RNA when there is one, not to the gene; the RNA in turn
    // names the gene at base_id + 1.
    SetId(*feature, base_id + 2);
    if (xContainsRnaFeature(columns)) {
        AddXref(*feature, base_id + 3);
    }
}

void CBedReader::xSetFeatureIdsRna(CRef<CSeq_feat>& feature, const TColumns&,
                                   unsigned int base_id)
{
    SetId(*feature, base_id + 3);
    AddXref(*feature, base_id + 1);
}

// Tells whether the line has a thick part, and throws when the columns it compares are not
// integers, so callers need to be ready for a line error.
bool CBedReader::xContainsThickFeature(const TColumns& columns) const
{
    if (columns.size() < 8) {
        return false;
    }
    int start = 0, thick_start = 0, thick_end = 0;
    if (!ToInt(columns[1], start) || !ToInt(columns[6], thick_start) ||
        !ToInt(columns[7], thick_end)) {
        Fail("Invalid data line: Bad \"Start/ThickStart/ThickStop\" values.");
    }
    // Thick start and end both equal to the line's start mean no thick part: 100, 100, 100 gives
    // false. With 100, 150, 150 the result is true, although that range is empty too.
    return !(start == thick_start && thick_start == thick_end);
}

bool CBedReader::xContainsBlockFeature(const TColumns& columns) const
{
    return columns.size() >= 12;
}

bool CBedReader::xContainsCdsFeature(const TColumns& columns) const
{
    return xContainsThickFeature(columns);
}

bool CBedReader::xContainsRnaFeature(const TColumns& columns) const
{
    return xContainsBlockFeature(columns);
}


// Feature data.

void CBedReader::xSetFeatureTitle(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    if (columns.size() >= 4 && !columns[3].empty() && columns[3] != ".") {
        feature->SetTitle(columns[3]);
    } else {
        // A missing name or "." is replaced by the input line number, as in "line_42".
        feature->SetTitle("line_" + NStr::ULongToString(m_uLineNumber));
    }
}

void CBedReader::x_SetFeatureDisplayData(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    CRef<CUser_object> display(new CUser_object);
    display->SetType().SetStr("Display Data");
    // xParseFeature has already made sure that this equals columns.size(), so the tests below also
    // guard the indexing.
    const size_t n = m_ColumnCount;
    display->AddField("name", n >= 4 ? columns[3] : std::string());
    if (n > 4) {
        // These display fields are taken leniently, unlike the location: a score of "850.5" is
        // kept as 850 and an unreadable number becomes 0.
        display->AddField("score", LeadingInt(columns[4]));
    }
    if (n > 6) {
        display->AddField("thickStart", LenientInt(columns[6]));
    }
    if (n > 7) {
        // Made inclusive like the location's end, so 200 is stored as 199; an unreadable value
        // ends up as -1.
        display->AddField("thickEnd", LenientInt(columns[7]) - 1);
    }
    if (n > 8) {
        display->AddField("itemRGB", columns[8]);
    }
    if (n > 9) {
        display->AddField("blockCount", LenientInt(columns[9]));
    }
    if (n > 10) {
        display->AddField("blockSizes", columns[10]);
    }
    if (n > 11) {
        display->AddField("blockStarts", columns[11]);
    }
    feature->SetData().SetUser(*display);
}

void CBedReader::xSetFeatureBedData(CRef<CSeq_feat>& feature, const TColumns& columns)
{
    // The region is named by column 4, or by the sequence name when that column is missing or ".".
    feature->SetData().SetRegion(columns.size() >= 4 && columns[3] != "." ? columns[3]
                                                                           : columns[0]);
    CRef<CUser_object> display(new CUser_object);
    display->SetType().SetStr("DisplaySettings");
    CSeq_feat::TExts& exts = feature->SetExts();
    // Goes in front of the "BED" object that the location setter added. The list shares the object
    // with display, so the score and colour added after the insertion reach the feature.
    exts.insert(exts.begin(), display);
    xSetFeatureScore(display, columns);
    xSetFeatureColor(display, columns);
}


// Score and colour.

void CBedReader::xSetFeatureScore(CRef<CUser_object> display, const TColumns& columns)
{
    // With useScore set to 1 the score is left out as a field, and xSetFeatureColor may use it for
    // the colour instead.
    if (columns.size() < 5 || m_pTrackDefaults->ValueOf("useScore") == "1") {
        return;
    }
    // A result of 0 is ambiguous: it stands for "0", for a fraction such as "12.5" and for text
    // that is no number. The steps below separate these, with a plain "0" settled first.
    const int v = LenientInt(columns[4]);
    if (v > 0) {
        display->AddField("score", v);
        return;
    }
    if (v < 0) {
        Fail("Invalid data line: Bad \"score\" value.");
    }
    if (columns[4] == "0") {
        display->AddField("score", 0);
        return;
    }
    double real = 0;
    try {
        real = NStr::StringToDouble(columns[4], NStr::fS2N_PointOnly);
    } catch (const CException&) {
        Fail("Invalid data line: Bad \"score\" value.");
    }
    // Written as a negation so that a NaN, which fails any comparison, is refused along with
    // negative values such as "-0.5".
    if (!(real >= 0)) {
        Fail("Invalid data line: Bad \"score\" value.");
    }
    if (real > 0) {
        display->AddField("score", real);
    } else {
        // A zero written another way, such as "0.0", is stored as the integer 0, the same as a
        // plain "0".
        display->AddField("score", 0);
    }
}

void CBedReader::xSetFeatureColor(CRef<CUser_object> display, const TColumns& columns)
{
    const std::string item_rgb = m_pTrackDefaults->ValueOf("itemRgb");
    const std::string use_score = m_pTrackDefaults->ValueOf("useScore");
    const std::string by_strand = m_pTrackDefaults->ValueOf("colorByStrand");
    const bool has_rgb = columns.size() >= 9 && columns[8] != ".";
    // The order of the branches is the precedence: column 9 if itemRgb is "On", then the score if
    // useScore is 1, then colorByStrand, then column 9 without itemRgb, and last black. Reordering
    // them changes the colour of lines that satisfy several.
    if (item_rgb == "On" && has_rgb) {
        xSetFeatureColorFromItemRgb(display, columns[8]);
    } else if (use_score == "1" && columns.size() >= 5 && columns[4] != ".") {
        xSetFeatureColorFromScore(display, columns[4]);
    } else if (!by_strand.empty()) {
        // The strand is looked up in column 6 alone here, so a five-column line gets the default
        // colour even if its fifth column holds a strand.
        if (columns.size() >= 6) {
            xSetFeatureColorByStrand(display, by_strand,
                                     columns[5] == "-" ? eNa_strand_minus : eNa_strand_plus);
        } else {
            xSetFeatureColorDefault(display);
        }
    } else if (has_rgb) {
        xSetFeatureColorFromItemRgb(display, columns[8]);
    } else {
        xSetFeatureColorDefault(display);
    }
}

void CBedReader::xSetFeatureColorDefault(CRef<CUser_object> display)
{
    display->AddField("color", std::string("0 0 0"));
}

void CBedReader::xSetFeatureColorFromScore(CRef<CUser_object> display,
                                           const std::string& score)
{
    int v = 0;
    if (!ToInt(score, v) || v < 0 || v > 1000) {
        Fail("Invalid data line: Bad score value to be used for color.");
    }
    // Higher scores give darker greys: 0 gives 255, 500 gives 130 and 1000 gives 5. The range test
    // above keeps the result between 5 and 255.
    const std::string grey = NStr::IntToString(255 - v / 4);
    display->AddField("color", grey + " " + grey + " " + grey);
}

void CBedReader::xSetFeatureColorFromItemRgb(CRef<CUser_object> display,
                                             const std::string& rgb)
{
    std::vector<std::string> items;
    // A single "0" is short for black and is widened to three zeros, which then pass the same
    // checks as a written triple.
    if (rgb == "0") {
        items.assign(3, "0");
    } else {
        NStr::Split(rgb, ",", items, 0);
    }
    if (items.size() != 3) {
        Fail("Invalid data line: Bad color value.");
    }
    for (const std::string& item : items) {
        int v = 0;
        if (!ToInt(item, v) || v < 0 || v > 255) {
            Fail("Invalid data line: Bad color value.");
        }
    }
    // Joined with blanks, so column text "255,0,0" is stored as "255 0 0", in the form the default
    // colour and the greys use.
    display->AddField("color", items[0] + " " + items[1] + " " + items[2]);
}

void CBedReader::xSetFeatureColorByStrand(CRef<CUser_object> display,
                                          const std::string& setting, ENa_strand strand)
{
    std::string plus, minus;
    // The setting holds two colours with a blank between them, plus strand first: "255,0,0
    // 0,0,255" colours plus features red and minus features blue.
    NStr::SplitInTwo(setting, " ", plus, minus);
    try {
        // The helper's message blames the data line, but the value came from the track line, so
        // its error is caught and raised again with a message that says so.
        xSetFeatureColorFromItemRgb(display, strand == eNa_strand_minus ? minus : plus);
    } catch (const CObjReaderLineException&) {
        Fail("Invalid track line: Bad colorByStrand value.");
    }
}


// Raw reading.

bool CBedReader::ReadTrackData(ILineReader& reader, CRawBedTrack& track,
                               ILineErrorListener* listener)
{
    // The count restarts with each call, so the limit applies to one batch. Callers repeat the
    // call until it returns false.
    m_BatchCount = 0;
    return xReadBedDataRaw(reader, track, listener);
}

bool CBedReader::xReadBedDataRaw(ILineReader& reader, CRawBedTrack& track,
                                 ILineErrorListener* listener)
{
    track.m_Records.clear();
    std::string line;
    while (xGetLine(reader, line)) {
        // Track and browser lines are skipped wherever they stand, also
        // right after a batch that ended at the limit; one ends the batch it
        // interrupts.  A data line that is no record has been reported and
        // is dropped, so that no later call stops at it again: only the end
        // of the input ends raw reading.
        if (IsRawTrackOrBrowser(line)) {
            if (!track.m_Records.empty()) {
                // The next call reads this line first, finds its own batch empty and skips it.
                xUngetLine(reader);
                break;
            }
            continue;
        }
        CRawBedRecord record;
        if (!xReadBedRecordRaw(line, record, listener)) {
            continue;
        }
        track.m_Records.push_back(record);
        if (++m_BatchCount == m_BatchLimit) {
            break;
        }
    }
    // The loop breaks off just with records in hand, so an empty batch means that the input ran
    // out.
    return !track.m_Records.empty();
}

bool CBedReader::xReadBedRecordRaw(const std::string& line, CRawBedRecord& record,
                                   ILineErrorListener* listener)
{
    if (IsRawTrackOrBrowser(line)) {
        return false;
    }
    TColumns columns = SplitLine(line);
    try {
        xCleanColumnValues(columns);
    } catch (CObjReaderLineException& error) {
        ProcessError(error, listener);
        return false;
    }
    // Sets the same member as feature parsing does, and it keeps its value from one batch to the
    // next.
    if (m_ColumnCount == 0) {
        m_ColumnCount = columns.size();
    }
    // Passes the message to the listener and returns false, so a failed check can report and leave
    // in one statement.
    auto report = [&](const char* message) {
        std::unique_ptr<CObjReaderLineException> error(
            CObjReaderLineException::Create(eDiag_Error, 0, message));
        ProcessError(*error, listener);
        return false;
    };
    if (m_ColumnCount != columns.size()) {
        return report("Bad data line: Inconsistent column count.");
    }
    CRef<CSeq_id> id = x_SeqId(columns);
    int start = 0, end = 0;
    // Negative positions, and an end of 0, would wrap in the interval.
    if (!ToInt(columns[1], start) || start < 0) {
        return report("Bad data line: Invalid \"SeqStart\" (column 2) value.");
    }
    if (!ToInt(columns[2], end) || end <= 0) {
        return report("Bad data line: Invalid \"SeqStop\" (column 3) value.");
    }
    ENa_strand strand = eNa_strand_plus;
    // -1 stands for no score: it stays when column 5 is absent or ".", and the test at the end
    // then skips SetScore. A negative score in the line is left out the same way.
    int score = -1;
    if (m_ColumnCount > 4) {
        if (columns[4] != ".") {
            score = LeadingInt(columns[4]);
        }
        // Any text but "-" counts as plus here; the strand column is not checked as it is in
        // xGetStrand.
        if (m_ColumnCount > 5 && columns[5] == "-") {
            strand = eNa_strand_minus;
        }
    }
    record.SetInterval(*id, static_cast<unsigned int>(start), static_cast<unsigned int>(end),
                       strand);
    if (score >= 0) {
        record.SetScore(score);
    }
    return true;
}

} // namespace objects
} // namespace vorn
