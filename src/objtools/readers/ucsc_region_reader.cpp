/// @file ucsc_region_reader.cpp
/// Genome region lists.

#include <objtools/readers/ucsc_region_reader.hpp>

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/read_util.hpp>

#include <corelib/vornstr.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <memory>

namespace vorn {
namespace objects {

// Reads a list of genome regions, one per line, into a feature table. ReadSeqAnnot trims and
// splits a line, xParseFeature builds the feature, and x_SetFeatureLocation checks the fields and
// raises a line error for a bad one. That error is caught in xParseFeature and handed to the
// listener, so the line is dropped and reading can go on. The line counter is shared state: it
// numbers both the errors and the features.
CUCSCRegionReader::CUCSCRegionReader(unsigned int flags)
    : CReaderBase(flags, std::string(), std::string(), &CReadUtil::AsSeqId)
{
}

CUCSCRegionReader::~CUCSCRegionReader(void)
{
}

CRef<CSerialObject> CUCSCRegionReader::ReadObject(ILineReader& reader,
                                                  ILineErrorListener* listener)
{
    // A null annotation, meaning no region was read, stays null here.
    return CRef<CSerialObject>(ReadSeqAnnot(reader, listener).GetPointerOrNull());
}

// Splits "chr1:100-200" into chr1, 100 and 200. The line must be trimmed already, because the
// strand is looked for in its last character.
void CUCSCRegionReader::xSmartFieldSplit(std::vector<std::string>& fields, CTempString line)
{
    NStr::Split(line, " \t.-:", fields, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    // "-" is also a separator, so a trailing minus strand vanishes in the split and has to be put
    // back.
    if (!line.empty() && line[line.size() - 1] == '-') {
        fields.push_back("-");
    }
    // Rejoins an accession with its version, which the split at "." took apart:
    // "NC_000001.11:100-200" gives four fields and becomes NC_000001.11, 100, 200. Four fields
    // ending in a strand are already complete and are left alone.
    while (fields.size() >= 4 &&
           !(fields.size() == 4 && (fields[3] == "+" || fields[3] == "-")) &&
           fields[0].size() < line.size() && line[fields[0].size()] == '.') {
        fields[0] += "." + fields[1];
        fields.erase(fields.begin() + 1);
    }
}

namespace {

[[noreturn]] void Fail(unsigned int line, const std::string& message)
{
    // The unique_ptr owns the created error, so it is freed while the exception leaves this
    // function.
    std::unique_ptr<CObjReaderLineException> error(
        CObjReaderLineException::Create(eDiag_Error, line, message));
    error->Throw();
    throw;  // not reached
}

// A 1-based position, commas allowed; false for anything below 1.
bool ToPosition(const std::string& text, TSeqPos& pos)
{
    try {
        // "1,000" gives 999. On failure pos keeps its old value, because it is assigned after the
        // checks.
        const int value = NStr::StringToInt(text, NStr::fS2N_Commas);
        if (value < 1) {
            return false;
        }
        pos = static_cast<TSeqPos>(value - 1);
        return true;
    } catch (const CException&) {
        return false;
    }
}

} // namespace

void CUCSCRegionReader::x_SetFeatureLocation(CRef<CSeq_feat>& feature,
                                             const std::vector<std::string>& fields)
{
    // A line of one field has no start; a start of 0 has no 0-based place.
    TSeqPos start = 0;
    if (fields.size() < 2 || !ToPosition(fields[1], start)) {
        Fail(m_uLineNumber, "Invalid data line: Bad \"SeqStart\" value.");
    }
    CRef<CSeq_loc> location(new CSeq_loc);
    if (fields.size() >= 3) {
        TSeqPos stop = 0;
        if (!ToPosition(fields[2], stop)) {
            Fail(m_uLineNumber, "Invalid data line: Bad \"SeqStop\" value.");
        }
        // Equal ends make a point, so "chr1 5 5" becomes the single position 4; the interval below
        // has an inclusive end.
        if (stop == start) {
            location->SetPnt().SetPoint(start);
        } else if (start < stop) {
            location->SetInt().SetFrom(start);
            location->SetInt().SetTo(stop);
        } else {
            Fail(m_uLineNumber, "Invalid data line: \"SeqStop\" less than \"SeqStart\".");
        }
    } else {
        location->SetPnt().SetPoint(start);
    }
    if (fields.size() >= 4) {
        if (fields[3] != "+" && fields[3] != "-") {
            Fail(m_uLineNumber, "Invalid data line: Invalid strand character.");
        }
        // Strand and id are stored inside the point or interval, so that choice has to be made
        // first.
        location->SetStrand(fields[3] == "+" ? eNa_strand_plus : eNa_strand_minus);
    }
    CRef<CSeq_id> id;
    try {
        // A malformed id is turned into a line error, the kind that xParseFeature catches.
        id = CReadUtil::AsSeqId(fields[0], m_iFlags, false);
    } catch (const CSeqIdException&) {
        Fail(m_uLineNumber, "Malformed sequence id:");
    }
    location->SetId(*id);
    // Reached after every check has passed, so a rejected line leaves the feature without a
    // location.
    feature->SetLocation(*location);
}

bool CUCSCRegionReader::xParseFeature(const std::vector<std::string>& fields,
                                      CRef<CSeq_annot>& annot, ILineErrorListener* listener)
{
    CRef<CSeq_feat> feature(new CSeq_feat);
    try {
        x_SetFeatureLocation(feature, fields);
    } catch (CObjReaderLineException& error) {
        ProcessError(error, listener);
        return false;
    }
    const std::string number = NStr::ULongToString(m_uLineNumber);
    feature->SetData().SetRegion("region: " + number);
    feature->SetTitle("Line:" + number);
    // The feature joins the table after its location has been accepted, so a failed line adds
    // nothing.
    annot->SetData().SetFtable().push_back(feature);
    return true;
}

CRef<CSeq_feat> CUCSCRegionReader::xParseFeatureUCSCFormat(const std::string&, int)
{
    return CRef<CSeq_feat>(new CSeq_feat);
}

CRef<CSeq_annot> CUCSCRegionReader::ReadSeqAnnot(ILineReader& reader,
                                                 ILineErrorListener* listener)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetDesc();
    CSeq_annot::C_Data::TFtable& ftable = annot->SetData().SetFtable();
    size_t count = 0;
    while (!reader.AtEOF()) {
        // Counted before parsing, since errors and feature titles quote this number. Blank and
        // comment lines count too.
        ++m_uLineNumber;
        ++reader;
        const std::string raw = *reader;
        const std::string line = NStr::TruncateSpaces(raw);
        if (line.empty() || xParseComment(raw, annot)) {
            continue;
        }
        std::vector<std::string> fields;
        xSmartFieldSplit(fields, line);
        if (xParseFeature(fields, annot, listener)) {
            ++count;
        } else if (ftable.size() > 99999) {
            break;
        }
    }
    // A list without a single valid region gives null, not an empty annotation.
    return count > 0 ? annot : CRef<CSeq_annot>();
}

} // namespace objects
} // namespace vorn
