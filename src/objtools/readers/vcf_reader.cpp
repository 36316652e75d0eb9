// VCF reading: meta and header lines into a shared descriptor, each data
// line into one variation feature with its normalised alleles.

#include <objtools/readers/vcf_reader.hpp>

#include <objtools/readers/read_util.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqfeat/Delta_item.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/VariantProperties.hpp>
#include <objects/seqfeat/Variation_inst.hpp>
#include <objects/seqfeat/Variation_ref.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <algorithm>
#include <limits>

namespace vorn {
namespace objects {

namespace {

// Reads VCF text into a feature table with one variation feature per accepted data line.
// ReadSeqAnnot offers a line to the browser, track, meta, header and data handlers in turn, and
// the first to accept it ends the search. Meta lines and sample names gather in members that
// outlive one call, so later tracks of the same input share them. A data line is parsed into a
// CVcfData, its alleles are trimmed and classed, and the assign and process steps then fill the
// feature from it. Those steps have a fixed order, because some remove INFO keys that earlier ones
// read.
const NStr::TSplitFlags kTokenize =
    NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty;

typedef CVariation_ref::TData::TSet TVariationSet;

// With the default flags empty pieces are kept, so "a,,b" gives three; kTokenize drops them.
std::vector<std::string> s_Split(const std::string& text, const char* delim,
                                 NStr::TSplitFlags flags = 0)
{
    std::vector<std::string> pieces;
    NStr::Split(text, delim, pieces, flags);
    return pieces;
}

// The error carries line number 0, as the helpers here do not know the line.
[[noreturn]] void s_Throw(EDiagSev severity, ILineError::EProblem problem,
                          const std::string& message)
{
    std::unique_ptr<CObjReaderLineException> error(
        CObjReaderLineException::Create(severity, 0, message, problem));
    error->Throw();
    throw; // not reached: Throw always throws
}

// The setters create what is not there yet, so the allele functions can all append to the same set
// without preparing it.
TVariationSet& s_Set(CSeq_feat& feature)
{
    return feature.SetData().SetVariation().SetData().SetSet();
}

CRef<CDelta_item> s_LiteralItem(const std::string& bases)
{
    CRef<CDelta_item> item(new CDelta_item);
    CSeq_literal& literal = item->SetSeq().SetLiteral();
    // The declared length comes from the same string as the bases, which keeps the two in step.
    literal.SetLength(static_cast<TSeqPos>(bases.size()));
    literal.SetSeq_data().SetIupacna(CIUPACna(bases));
    return item;
}

// A deletion stores no bases. Its one delta item refers to the feature's own location and marks it
// as removed.
CRef<CVariation_ref> s_Deletion(void)
{
    CRef<CVariation_ref> member(new CVariation_ref);
    member->SetDeletion();
    CVariation_inst& inst = member->SetData().SetInstance();
    inst.SetType(CVariation_inst::eType_del);
    CRef<CDelta_item> item(new CDelta_item);
    item->SetSeq().SetThis();
    item->SetAction(CDelta_item::eAction_del_at);
    inst.SetDelta().clear();
    inst.SetDelta().push_back(item);
    return member;
}

// Turns the conversion exception into false. On failure value is untouched, because the throw
// comes before the assignment.
bool s_StrictInt(const std::string& text, int& value)
{
    try {
        value = NStr::StringToInt(text);
        return true;
    } catch (const CStringException&) {
        return false;
    }
}

} // namespace


// The lookup is case-sensitive. An unknown name raises a warning-level error, which
// xProcessMetaLineSpec catches and reports.
ESpecType SpecType(const std::string& name)
{
    static const std::map<std::string, ESpecType> kTypes = {
        {"Integer", eSpecType_Integer}, {"Float", eSpecType_Float},
        {"Flag", eSpecType_Flag}, {"Character", eSpecType_Character},
        {"String", eSpecType_String}};
    auto it = kTypes.find(name);
    if (it == kTypes.end()) {
        s_Throw(eDiag_Warning, ILineError::eProblem_GeneralParsingError,
                "CVcfReader::xProcessMetaLineInfo: Unrecognized line or record type.");
    }
    return it->second;
}

// Maps the Number of a meta line to an int. Counts stand for themselves, so "1" gives 1, and the
// symbolic forms get negative codes, so "A" gives -1.
int SpecNumber(const std::string& number)
{
    if (number == "A") return -1;
    if (number == "G") return -2;
    // "R" (one value per allele, reference included) has no fixed count.
    if (number == "." || number == "R") return -3;
    int value = 0;
    if (!s_StrictInt(number, value)) {
        s_Throw(eDiag_Error, ILineError::eProblem_GeneralParsingError,
                "Unexpected --- ##: bad number specifier!");
    }
    return value;
}


CVcfReader::CVcfReader(int flags)
    : CReaderBase(static_cast<TReaderFlags>(flags), std::string(), std::string(),
                  &CReadUtil::AsSeqId),
      m_MetaStored(false)
{
}

CVcfReader::~CVcfReader(void)
{
}

CRef<CSerialObject> CVcfReader::ReadObject(ILineReader& reader,
                                           ILineErrorListener* listener)
{
    CRef<CSeq_annot> annot = ReadSeqAnnot(reader, listener);
    // Keeps a null annotation null for callers that use the generic interface.
    return annot ? CRef<CSerialObject>(annot.GetPointer()) : CRef<CSerialObject>();
}

bool CVcfReader::xIsCommentLine(const CTempString& line)
{
    // The column header starts with "#" like a comment. Without this exception it could be dropped
    // as one, and the sample names would be lost.
    if (line.size() >= 6 && line.substr(0, 6) == "#CHROM") {
        return false;
    }
    return CReaderBase::xIsCommentLine(line);
}

// The channel and the severity are chosen separately: a cancelled read goes out as an error with
// the severity Info.
void CVcfReader::xReport(bool as_error, EDiagSev severity, ILineError::EProblem problem,
                         const std::string& message, ILineErrorListener* listener)
{
    std::unique_ptr<CObjReaderLineException> error(
        CObjReaderLineException::Create(severity, 0, message, problem));
    if (as_error) {
        ProcessError(*error, listener);
    } else {
        ProcessWarning(*error, listener);
    }
}

// Returns null when the input is at its end or the read is cancelled. Otherwise an annotation is
// returned, even if no data line was accepted.
CRef<CSeq_annot> CVcfReader::ReadSeqAnnot(ILineReader& reader, ILineErrorListener* listener)
{
    xProgressInit(reader);
    if (reader.AtEOF()) {
        return CRef<CSeq_annot>();
    }
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetData().SetFtable();
    // Created once per reader. A later call finds the descriptor with the meta lines and sample
    // names of the first, which is what a second track in the same input relies on.
    if (!m_MetaDescriptor) {
        m_MetaDescriptor.Reset(new CAnnotdesc);
        m_MetaDescriptor->SetUser().SetType().SetStr("vcf-meta-info");
    }

    unsigned int features = 0;
    std::string line;
    while (xGetLine(reader, line)) {
        if (m_pCanceler && m_pCanceler->IsCanceled()) {
            xReport(true, eDiag_Info, ILineError::eProblem_ProgressInfo,
                    "Reader stopped by user.", listener);
            return CRef<CSeq_annot>();
        }
        xReportProgress(listener);
        // A track line after data belongs to the next annotation, so it is put back for the next
        // call. Before any data it describes this annotation and is handled below.
        if (features != 0 && xIsTrackLine(line)) {
            xUngetLine(reader);
            break;
        }
        // True means the line is used up. Browser and track lines must be tried before the meta
        // handler, because that handler takes any line without "##" as the end of the meta block.
        if (xParseBrowserLine(line, annot, listener) ||
            xProcessTrackLine(line, annot, listener) ||
            xProcessMetaLine(line, annot, listener) || xProcessHeaderLine(line, annot)) {
            continue;
        }
        if (xProcessDataLine(line, annot, listener)) {
            ++features;
            continue;
        }
        // A data line with a syntax error has been reported by its parser already and gets this
        // warning as well.
        xReport(false, eDiag_Warning, ILineError::eProblem_GeneralParsingError,
                "CVcfReader::ReadSeqAnnot: Unrecognized line or record type.", listener);
    }
    // Both descriptors are added after the loop, when the track, meta and header lines of this
    // annotation have been seen.
    xAssignTrackData(annot);
    xAssignVcfMeta(annot, listener);
    return annot;
}

bool CVcfReader::xProcessTrackLine(const std::string& line, CRef<CSeq_annot>&,
                                   ILineErrorListener* listener)
{
    if (!xIsTrackLine(line)) {
        return false;
    }
    std::vector<std::string> tokens;
    CReadUtil::Tokenize(line, " \t", tokens);
    auto digits = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    // Two numbers after the first word mean a data line on a sequence called "track", so "track
    // 100 200" is not claimed here.
    if (tokens.size() >= 3 && digits(tokens[1]) && digits(tokens[2])) {
        return false;
    }
    // A malformed track line is reported but still counts as handled, so it does not reach the
    // data parser.
    if (!xParseTrackLine(line, listener)) {
        xReport(false, eDiag_Warning, ILineError::eProblem_BadTrackLine,
                "Bad track line: Expected \"track key1=value1 key2=value2 ...\". Ignored.",
                listener);
    }
    return true;
}

// Takes every line that starts with "##". The text is kept without the marks, and lines that also
// match a known form fill the specification maps.
bool CVcfReader::xProcessMetaLine(const std::string& line, CRef<CSeq_annot>& annot,
                                  ILineErrorListener* listener)
{
    if (line.compare(0, 2, "##") == 0) {
        m_MetaLines.push_back(line.substr(2));
        // The handlers are tried until one claims the line. A line that none of them claims, such
        // as a file format line, is kept as text and is no error.
        if (!xProcessMetaLineInfo(line, annot, listener) &&
            !xProcessMetaLineFilter(line, annot, listener)) {
            xProcessMetaLineFormat(line, annot, listener);
        }
        return true;
    }
    // The first line without "##" closes the block and stores the collected lines as one field.
    // The flag keeps later lines, and later calls, from adding that field again.
    if (!m_MetaLines.empty() && !m_MetaStored) {
        m_MetaDescriptor->SetUser().AddField("meta-information", m_MetaLines);
    }
    m_MetaStored = true;
    return false;
}

// Shared parser for the INFO, FILTER and FORMAT lines. False means that the line is of another
// form. True means that it was claimed, even if its content was bad and has been reported, so that
// no other handler tries it.
bool CVcfReader::xProcessMetaLineSpec(const std::string& line, const std::string& prefix,
                                      ILineError::EProblem problem,
                                      ILineErrorListener* listener)
{
    // The size test demands text after the prefix, so the substring taken below cannot have a
    // negative length.
    if (line.compare(0, prefix.size(), prefix) != 0 || line.size() <= prefix.size() ||
        line[line.size() - 1] != '>') {
        return false;
    }
    const bool is_filter = prefix == "##FILTER=<";
    // Cuts "=<" from the prefix for use in messages: "##INFO=<" becomes "##INFO".
    const std::string word = prefix.substr(0, prefix.size() - 2);
    const std::vector<std::string> fields =
        s_Split(line.substr(prefix.size(), line.size() - prefix.size() - 1), ",");
    static const char* const kSpecKeys[] = {"ID", "Number", "Type", "Description"};
    static const char* const kFilterKeys[] = {"ID", "Description"};
    // Keys are matched by position, so they must appear in this order. FILTER lines have no Number
    // and no Type.
    const char* const* keys = is_filter ? kFilterKeys : kSpecKeys;
    const size_t key_count = is_filter ? 2 : 4;
    try {
        std::vector<std::string> values;
        for (size_t i = 0; i < key_count; ++i) {
            std::string key;
            std::string value;
            // A missing field leaves the key empty, so it fails the comparison below and is
            // reported like a wrong key.
            if (i < fields.size()) {
                NStr::SplitInTwo(fields[i], "=", key, value);
            }
            if (key != keys[i]) {
                s_Throw(eDiag_Error, problem,
                        "CVcfReader::xProcessMetaLineInfo: " + word +
                            " with bad or missing \"" + keys[i] + "\".");
            }
            values.push_back(value);
        }
        if (is_filter) {
            // A later line with the same ID replaces the earlier entry.
            m_FilterSpecMap[values[0]] = CVcfFilterSpec(values[0], values[1]);
            return true;
        }
        int number = 0;
        try {
            number = SpecNumber(values[1]);
        } catch (const CObjReaderLineException& e) {
            // A Number we cannot read drops the line, not the whole read.
            s_Throw(eDiag_Error, problem, e.Message());
        }
        const ESpecType type = SpecType(values[2]);
        if (prefix == "##INFO=<") {
            m_InfoSpecMap[values[0]] = CVcfInfoSpec(values[0], number, type, values[3]);
        } else {
            m_FormatSpecMap[values[0]] = CVcfFormatSpec(values[0], number, type, values[3]);
        }
    } catch (CObjReaderLineException& err) {
        // Reporting ends here: a bad line adds nothing to the maps, because the entry is made
        // after all its checks.
        ProcessError(err, listener);
    }
    return true;
}

bool CVcfReader::xProcessMetaLineInfo(const std::string& line, CRef<CSeq_annot>&,
                                      ILineErrorListener* listener)
{
    return xProcessMetaLineSpec(line, "##INFO=<", ILineError::eProblem_BrokenInfoLine,
                                listener);
}

bool CVcfReader::xProcessMetaLineFilter(const std::string& line, CRef<CSeq_annot>&,
                                        ILineErrorListener* listener)
{
    return xProcessMetaLineSpec(line, "##FILTER=<", ILineError::eProblem_BrokenFilterLine,
                                listener);
}

bool CVcfReader::xProcessMetaLineFormat(const std::string& line, CRef<CSeq_annot>&,
                                        ILineErrorListener* listener)
{
    return xProcessMetaLineSpec(line, "##FORMAT=<", ILineError::eProblem_BrokenFormatLine,
                                listener);
}

bool CVcfReader::xProcessHeaderLine(const std::string& line, CRef<CSeq_annot>&)
{
    if (line.size() <= 5 || line.compare(0, 6, "#CHROM") != 0) {
        return false;
    }
    // Splits the header into column names. For a line that ends in "INFO FORMAT S1 S2" the steps
    // below leave S1 and S2.
    NStr::Split(line, " \t", m_SampleNames, kTokenize);
    auto format = std::find(m_SampleNames.begin(), m_SampleNames.end(), "FORMAT");
    if (format == m_SampleNames.end()) {
        // Without a FORMAT column there are no samples. With the list empty, xParseData treats any
        // sample column as a syntax error.
        m_SampleNames.clear();
        return true;
    }
    // Removing everything up to and including FORMAT puts the first sample at index 0, which
    // xParseData matches with column 9.
    m_SampleNames.erase(m_SampleNames.begin(), format + 1);
    m_MetaDescriptor->SetUser().AddField("genotype-headers", m_SampleNames);
    return true;
}

bool CVcfReader::xAssignVcfMeta(CRef<CSeq_annot> annot, ILineErrorListener* listener)
{
    if (m_MetaDescriptor && m_MetaDescriptor->IsUser() &&
        m_MetaDescriptor->GetUser().IsSetData() &&
        !m_MetaDescriptor->GetUser().GetData().empty()) {
        // The annotation gets a reference to the shared descriptor, not a copy, so annotations
        // from later calls point to the same object.
        annot->SetDesc().Set().push_back(m_MetaDescriptor);
        return true;
    }
    // Missing header data is worth a warning but does not stop the read.
    xReport(false, eDiag_Warning, ILineError::eProblem_GeneralParsingError,
            "CVcfReader::xAssignVcfMeta: Missing VCF header data.", listener);
    return true;
}

// Data lines.

bool CVcfReader::xProcessDataLine(const std::string& line, CRef<CSeq_annot> annot,
                                  ILineErrorListener* listener)
{
    // A "#" line that no earlier handler took is not data either; the caller reports it.
    if (!line.empty() && line[0] == '#') {
        return false;
    }
    CVcfData data;
    if (!xParseData(line, data, listener)) {
        return false;
    }
    CRef<CSeq_feat> feature(new CSeq_feat);
    CVariation_ref& variation = feature->SetData().SetVariation();
    // The set will hold the reference allele, where there is one, together with the alternatives.
    variation.SetData().SetSet().SetType(TVariationSet::eData_set_type_package);
    variation.SetVariant_prop().SetVersion(5);
    feature->SetExt().SetType().SetStr("VcfAttributes");

    // The order matters. The identifiers are assigned while SOURCE is still in the INFO map,
    // because xProcessInfo may remove it. The first step that fails ends the chain and the feature
    // is discarded.
    if (!xAssignFeatureLocationSet(data, feature) || !xAssignVariationIds(data, feature) ||
        !xAssignVariationAlleleSet(data, feature) || !xProcessScore(data, feature) ||
        !xProcessFilter(data, feature) || !xProcessInfo(data, feature, listener) ||
        !xProcessFormat(data, feature)) {
        return false;
    }
    // With ".", "." and "." for QUAL, FILTER and INFO and no FORMAT column nothing was added, so
    // the typed but empty extension is removed.
    if (!feature->GetExt().IsSetData() || feature->GetExt().GetData().empty()) {
        feature->ResetExt();
    }
    // Reached when all steps have succeeded, so the table does not receive half-filled features.
    annot->SetData().SetFtable().push_back(feature);
    return true;
}

bool CVcfReader::xParseData(const std::string& line, CVcfData& data,
                            ILineErrorListener* listener)
{
    // Every tab separates: an empty column is a syntax error, not a shift of
    // the columns after it.
    const std::vector<std::string> columns = s_Split(line, "\t");
    // Eight columns, CHROM to INFO, are required. A shorter line is refused without a message
    // here, since the caller reports unrecognized lines.
    if (columns.size() < 8) {
        return false;
    }
    bool ok = true;
    for (const auto& column : columns) {
        ok = ok && !column.empty();
    }
    try {
        // Problems below clear ok or throw, and both ways end in the one syntax error report after
        // the block.
        data.m_SourceLine = line;
        data.m_Chrom = columns[0];
        // POS counts from 1. Zero is refused because the location step subtracts 1 and stores the
        // result unsigned.
        ok = ok && s_StrictInt(columns[1], data.m_Pos) && data.m_Pos >= 1;
        data.m_IdList = s_Split(columns[2], ";");
        // A lone "." stands for no identifier; "rs1;rs2" gives two.
        if (data.m_IdList.size() == 1 && data.m_IdList[0] == ".") {
            data.m_IdList.clear();
        }
        data.m_Ref = columns[3];
        data.m_AltList = s_Split(columns[4], ",");
        // For "." the pointer stays null, which xProcessScore takes as no score. Text that is no
        // number throws and is caught below.
        if (columns[5] != ".") {
            data.m_Qual.reset(new double(NStr::StringToDouble(columns[5])));
        }
        data.m_Filter = columns[6];
        if (columns[7] != ".") {
            for (const auto& entry : s_Split(columns[7], ";", kTokenize)) {
                std::string key;
                std::string value;
                NStr::SplitInTwo(entry, "=", key, value);
                // "AF=0.5,0.1" gives two values and a bare "DB" gives an empty list. xProcessInfo
                // uses that difference to write the key with or without "=". A repeated key keeps
                // its last values.
                data.m_InfoMap[key] = value.empty() ? std::vector<std::string>()
                                                    : s_Split(value, ",");
            }
        }
        if (columns.size() > 8) {
            data.m_FormatNames = s_Split(columns[8], ":", kTokenize);
            for (size_t i = 9; i < columns.size(); ++i) {
                // Columns 0 to 8 are fixed, so column 9 belongs to sample 0. A sample column
                // without a name from the header makes the whole line a syntax error.
                if (i - 9 >= m_SampleNames.size()) {
                    ok = false;
                    break;
                }
                data.m_SampleMap[m_SampleNames[i - 9]] = s_Split(columns[i], ":", kTokenize);
            }
        }
    } catch (const CStringException&) {
        ok = false;
    }
    if (!ok) {
        xReport(true, eDiag_Error, ILineError::eProblem_GeneralParsingError,
                "Unable to parse given VCF data (syntax error).", listener);
        return false;
    }
    // Trimming has to come before the classing below, which compares allele lengths. "AT" to "A"
    // is seen as a deletion because it has become "T" to nothing.
    if (!xNormalizeData(data, listener)) {
        return false;
    }

    // May be 0 by now: an insertion loses its whole reference in the trimming.
    const size_t ref = data.m_Ref.size();
    auto all = [&](auto test) {
        for (const auto& alt : data.m_AltList) {
            if (!test(alt)) return false;
        }
        return true;
    };
    // An ALT of "." has length 1 and counts here, so REF "A" with ALT "." is classed as a
    // single-base change; xAssignVariationAlleleSet treats it separately.
    if (ref == 1 && all([](const std::string& a) { return a.size() == 1; })) {
        data.m_AltKind = CVcfData::eAltKind_Snv;
    } else if (ref != 1 && all([&](const std::string& a) { return a.size() == ref; })) {
        // Equal lengths other than 1, such as "AT" to "GC".
        data.m_AltKind = CVcfData::eAltKind_Mnv;
    } else if (all([&](const std::string& a) {
                   return a.size() >= ref && a.compare(0, ref, data.m_Ref) == 0;
               })) {
        // An empty reference is a prefix of anything, so "A" to "ATG", trimmed to nothing against
        // "TG", ends up here.
        data.m_AltKind = CVcfData::eAltKind_Ins;
    } else if (data.m_AltList.size() == 1 && data.m_AltList[0].empty()) {
        // One alternative with nothing left. If there are several and just some are empty, the
        // line is mixed and xAssignVariantDelins sorts them out one by one.
        data.m_AltKind = CVcfData::eAltKind_Del;
    } else {
        data.m_AltKind = CVcfData::eAltKind_Mixed;
    }
    return true;
}

// Cuts the bases that the reference shares with all alternatives, first at the front and then at
// the back, and moves POS by the front cut. POS 100 "CAT" to "CG" becomes POS 101 "AT" to "G".
// False means that the line is refused, which has been reported by then.
bool CVcfReader::xNormalizeData(CVcfData& data, ILineErrorListener* listener)
{
    std::string& ref = data.m_Ref;
    auto& alts = data.m_AltList;
    for (const auto& alt : alts) {
        // An alternative equal to the reference is no change, and trimming would leave nothing of
        // either.
        if (alt == ref) {
            xReport(true, eDiag_Error, ILineError::eProblem_GeneralParsingError,
                    "CVcfReader::xNormalizeData: Invalid alternative.", listener);
            return false;
        }
    }
    if (ref.empty()) {
        return true;
    }
    size_t lead = 0;
    // Counts first and cuts later, so that all alleles lose the same number of bases. Going first,
    // this pass places an added base in a run at the right end: "AA" to "AAA" leaves "A" two
    // positions on.
    while (lead < ref.size()) {
        bool common = true;
        for (const auto& alt : alts) {
            // The length is tested before the index. An alternative that runs out ends the common
            // part, and so does ".", which matches no base.
            common = common && alt.size() > lead && alt[lead] == ref[lead];
        }
        if (!common) {
            break;
        }
        ++lead;
    }
    if (lead > 0) {
        // POS is an int: a shift past its range is refused before it is made.
        if (lead > static_cast<size_t>(std::numeric_limits<int>::max() - data.m_Pos)) {
            xReport(true, eDiag_Error, ILineError::eProblem_GeneralParsingError,
                    "CVcfReader::xNormalizeData: Position beyond 2147483647.", listener);
            return false;
        }
        ref.erase(0, lead);
        for (auto& alt : alts) {
            alt.erase(0, lead);
        }
        // The position follows the first base that is left.
        data.m_Pos += static_cast<int>(lead);
        // With the reference used up the change is a pure insertion, and there is nothing to
        // compare from the back.
        if (ref.empty()) {
            return true;
        }
    }
    // Shared bases at the end are cut without moving POS: "GCA" to "TCA" becomes "G" to "T" in
    // place. "A" to "GA" leaves an empty reference and an insertion at POS itself.
    size_t trail = 0;
    while (trail < ref.size()) {
        const char c = ref[ref.size() - 1 - trail];
        bool common = true;
        for (const auto& alt : alts) {
            common = common && alt.size() > trail && alt[alt.size() - 1 - trail] == c;
        }
        if (!common) {
            break;
        }
        ++trail;
    }
    if (trail > 0) {
        ref.erase(ref.size() - trail);
        for (auto& alt : alts) {
            // The loop above counted a base only if each alternative was longer than the count, so
            // this subtraction cannot wrap.
            alt.erase(alt.size() - trail);
        }
    }
    return true;
}

bool CVcfReader::xAssignFeatureLocationSet(const CVcfData& data, CRef<CSeq_feat> feature)
{
    CRef<CSeq_id> id = CReadUtil::AsSeqId(data.m_Chrom, m_iFlags, true);
    // From counting at 1 to counting at 0; xParseData has made sure that POS is at least 1.
    const TSeqPos start = static_cast<TSeqPos>(data.m_Pos - 1);
    const size_t ref = data.m_Ref.size();
    bool point = false;
    switch (data.m_AltKind) {
    case CVcfData::eAltKind_Snv:
    // An insertion has no reference bases, so an interval would end before it starts. It is placed
    // as a point instead.
    case CVcfData::eAltKind_Ins:
        point = true;
        break;
    case CVcfData::eAltKind_Mnv:
        point = false;
        break;
    default:
        // Deletions and mixed lines are a point for one reference base and an interval for more.
        // The reference is not empty here, since an empty one is classed as an insertion.
        point = ref == 1;
        break;
    }
    CSeq_loc& location = feature->SetLocation();
    if (point) {
        location.SetPnt().SetId(*id);
        location.SetPnt().SetPoint(start);
    } else {
        location.SetInt().SetId(*id);
        location.SetInt().SetFrom(start);
        // The end is inclusive: POS 101 with "AT" covers 100 to 101.
        location.SetInt().SetTo(static_cast<TSeqPos>(start + ref - 1));
    }
    return true;
}

bool CVcfReader::xAssignVariationAlleleSet(const CVcfData& data, CRef<CSeq_feat> feature)
{
    CRef<CVariation_ref> identity(new CVariation_ref);
    // An insertion has no reference bases left to show, so its identity member is not added to the
    // set below.
    if (data.m_AltKind == CVcfData::eAltKind_Ins) {
        identity->SetDeletion();
    } else {
        identity->SetSNV(std::vector<std::string>{data.m_Ref}, CVariation_ref::eSeqType_na);
    }
    CVariation_inst& inst = identity->SetData().SetInstance();
    inst.SetType(CVariation_inst::eType_identity);
    inst.SetObservation(CVariation_inst::eObservation_reference);
    if (data.m_AltKind != CVcfData::eAltKind_Ins) {
        s_Set(*feature).SetVariations().push_back(identity);
    }

    bool any = false;
    for (const auto& alt : data.m_AltList) {
        any = any || alt != ".";
    }
    // With nothing but "." as alternative, the reference member is the whole result and is marked
    // as both reference and variant. The change reaches the set because inst refers to the member
    // already added.
    if (!any) {
        inst.SetObservation(static_cast<CVariation_inst::TObservation>(
            CVariation_inst::eObservation_reference | CVariation_inst::eObservation_variant));
        return true;
    }
    for (unsigned int i = 0; i < data.m_AltList.size(); ++i) {
        // A "." among real alternatives adds no member.
        if (data.m_AltList[i] == ".") {
            continue;
        }
        bool ok = true;
        switch (data.m_AltKind) {
        case CVcfData::eAltKind_Del: ok = xAssignVariantDel(data, i, feature); break;
        case CVcfData::eAltKind_Snv: ok = xAssignVariantSnv(data, i, feature); break;
        case CVcfData::eAltKind_Ins: ok = xAssignVariantIns(data, i, feature); break;
        case CVcfData::eAltKind_Mnv: ok = xAssignVariantMnv(data, i, feature); break;
        // Mixed lines decide the type for each alternative on its own.
        default: ok = xAssignVariantDelins(data, i, feature); break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool CVcfReader::xAssignVariantSnv(const CVcfData& data, unsigned int index,
                                   CRef<CSeq_feat> feature)
{
    CRef<CVariation_ref> member(new CVariation_ref);
    member->SetSNV(std::vector<std::string>{data.m_AltList[index]},
                   CVariation_ref::eSeqType_na);
    s_Set(*feature).SetVariations().push_back(member);
    return true;
}

bool CVcfReader::xAssignVariantMnv(const CVcfData& data, unsigned int index,
                                   CRef<CSeq_feat> feature)
{
    CRef<CVariation_ref> member(new CVariation_ref);
    member->SetMNP(std::vector<std::string>{data.m_AltList[index]},
                   CVariation_ref::eSeqType_na);
    s_Set(*feature).SetVariations().push_back(member);
    return true;
}

// Neither the data nor the index is needed: what is deleted is given by the feature's location,
// and this kind has just one alternative.
bool CVcfReader::xAssignVariantDel(const CVcfData&, unsigned int, CRef<CSeq_feat> feature)
{
    s_Set(*feature).SetVariations().push_back(s_Deletion());
    return true;
}

bool CVcfReader::xAssignVariantIns(const CVcfData& data, unsigned int index,
                                   CRef<CSeq_feat> feature)
{
    CRef<CVariation_ref> member(new CVariation_ref);
    CVariation_inst& inst = member->SetData().SetInstance();
    inst.SetType(CVariation_inst::eType_ins);
    CRef<CDelta_item> item = s_LiteralItem(data.m_AltList[index]);
    // The bases go in front of the located point. POS 100 "A" to "ATG" was trimmed to "TG" at POS
    // 101, so they land between bases 100 and 101.
    item->SetAction(CDelta_item::eAction_ins_before);
    inst.SetDelta().push_back(item);
    s_Set(*feature).SetVariations().push_back(member);
    return true;
}

bool CVcfReader::xAssignVariantDelins(const CVcfData& data, unsigned int index,
                                      CRef<CSeq_feat> feature)
{
    const std::string& alt = data.m_AltList[index];
    // In a mixed line an alternative can be empty after trimming, which makes it a deletion beside
    // the other changes.
    if (alt.empty()) {
        s_Set(*feature).SetVariations().push_back(s_Deletion());
        return true;
    }
    CRef<CVariation_ref> member(new CVariation_ref);
    CVariation_inst& inst = member->SetData().SetInstance();
    // For "A" to "G,AT" nothing can be trimmed, so "G" becomes a single-base change and "AT" a
    // delins.
    inst.SetType(alt.size() == 1 && data.m_Ref.size() == 1 ? CVariation_inst::eType_snv
                                                           : CVariation_inst::eType_delins);
    inst.SetDelta().push_back(s_LiteralItem(alt));
    s_Set(*feature).SetVariations().push_back(member);
    return true;
}

// Identifiers, properties and attribute fields.

bool CVcfReader::xAssignmovascTag(const std::vector<std::string>& ids,
                                  CRef<CDbtag> tag) const
{
    // Takes the first identifier made of a lower-case "rs" or "ss" and a number, so "rs123" gives
    // 123. One that does not convert is passed over, and the tag is left unset when none fits.
    for (const auto& id : ids) {
        if (id.size() < 2 || (id.compare(0, 2, "rs") != 0 && id.compare(0, 2, "ss") != 0)) {
            continue;
        }
        int value = 0;
        if (s_StrictInt(id.substr(2), value)) {
            tag->SetDb("movasc");
            tag->SetTag().SetId(value);
            return true;
        }
    }
    return false;
}

bool CVcfReader::xAssignVariationIds(CVcfData& data, CRef<CSeq_feat> feature)
{
    if (data.m_IdList.empty()) {
        return true;
    }
    CVariation_ref& variation = feature->SetData().SetVariation();
    auto source = data.m_InfoMap.find("SOURCE");
    // With this source the numeric tag becomes the only identifier taken from the ID column. If no
    // identifier has the needed form, the general rules below apply.
    if (source != data.m_InfoMap.end() && !source->second.empty() &&
        source->second.front() == "movasc") {
        CRef<CDbtag> tag(new CDbtag);
        if (xAssignmovascTag(data.m_IdList, tag)) {
            variation.SetId(*tag);
            return true;
        }
    }
    const bool has_db = data.m_InfoMap.count("DB") != 0;
    const bool has_h2 = data.m_InfoMap.count("H2") != 0;
    // DB takes precedence over H2. With DB the prefix decides, in either case of letters, so
    // "RS12" goes under movasc; without DB the prefix is ignored. The identifier is stored as text
    // in its original spelling.
    auto make = [&](const std::string& id) {
        CRef<CDbtag> tag(new CDbtag);
        if (has_db) {
            std::string lower = id;
            NStr::ToLower(lower);
            const bool movasc =
                lower.compare(0, 2, "rs") == 0 || lower.compare(0, 2, "ss") == 0;
            tag->SetDb(movasc ? "movasc" : "stumpa");
        } else {
            tag->SetDb(has_h2 ? "HapMap2" : "local");
        }
        tag->SetTag().SetStr(id);
        return tag;
    };
    variation.SetId(*make(data.m_IdList.front()));
    // Further identifiers are kept beside the first, not written over it.
    for (size_t i = 1; i < data.m_IdList.size(); ++i) {
        variation.SetOther_ids().push_back(make(data.m_IdList[i]));
    }
    return true;
}

bool CVcfReader::xProcessScore(CVcfData& data, CRef<CSeq_feat> feature)
{
    if (data.m_Qual) {
        feature->SetExt().AddField("score", *data.m_Qual);
    }
    return true;
}

bool CVcfReader::xProcessFilter(CVcfData& data, CRef<CSeq_feat> feature)
{
    if (data.m_Filter != ".") {
        feature->SetExt().AddField("filter", data.m_Filter);
    }
    return true;
}

bool CVcfReader::xProcessInfo(CVcfData& data, CRef<CSeq_feat> feature,
                              ILineErrorListener* listener)
{
    // Must come first: it moves known keys into properties and erases them, so the text built
    // below repeats just what is left. "DP=14;R5" ends as the info text "DP=14".
    if (!xAssignVariantProps(data, feature, listener)) {
        return false;
    }
    // Tested after the properties step, which may have used up the last key.
    if (data.m_InfoMap.empty()) {
        return true;
    }
    std::string info;
    for (const auto& entry : data.m_InfoMap) {
        if (!info.empty()) {
            info += ";";
        }
        info += entry.first;
        // A key without values is written bare, without "=".
        if (!entry.second.empty()) {
            info += "=" + NStr::Join(entry.second, ",");
        }
    }
    feature->SetExt().AddField("info", info);
    return true;
}

void CVcfReader::xAssignVariantSource(CVcfData& data, CRef<CSeq_feat> feature,
                                      ILineErrorListener* listener)
{
    auto it = data.m_InfoMap.find("SOURCE");
    // Any other source is left in the map and so ends up in the info text.
    if (it == data.m_InfoMap.end() || it->second.empty() || it->second.front() != "movasc") {
        return;
    }
    CRef<CDbtag> tag(new CDbtag);
    if (xAssignmovascTag(data.m_IdList, tag)) {
        feature->SetDbxref().push_back(tag);
    } else {
        xReport(false, eDiag_Warning, ILineError::eProblem_GeneralParsingError,
                "CVcfReader::xAssignVariantProps: No valid movasc identifier", listener);
    }
    // Removed whether or not an identifier was found. xAssignVariationIds reads the same key and
    // has to run before this.
    data.m_InfoMap.erase("SOURCE");
}

bool CVcfReader::xAssignVariantProps(CVcfData& data, CRef<CSeq_feat> feature,
                                     ILineErrorListener* listener)
{
    CVariation_ref& variation = feature->SetData().SetVariation();
    CVariantProperties& props = variation.SetVariant_prop();
    props.SetVersion(5);
    // The bit fields start at 0 because set_bit reads a field before adding to it, and reading an
    // unset field would fail.
    props.SetResource_link(CVariantProperties::TResource_link(0));
    props.SetGene_location(CVariantProperties::TGene_location(0));
    props.SetEffect(CVariantProperties::TEffect(0));
    props.SetMapping(CVariantProperties::TMapping(0));
    props.SetFrequency_based_validation(CVariantProperties::TFrequency_based_validation(0));
    props.SetGenotype(CVariantProperties::TGenotype(0));
    props.SetQuality_check(CVariantProperties::TQuality_check(0));

    auto& info = data.m_InfoMap;
    enum EField { eResource, eGene, eMapping, eGenotype, eQuality };
    auto set_bit = [&](EField field, int bit) {
        switch (field) {
        case eResource: props.SetResource_link(CVariantProperties::TResource_link(props.GetResource_link() | bit)); break;
        case eGene: props.SetGene_location(CVariantProperties::TGene_location(props.GetGene_location() | bit)); break;
        case eMapping: props.SetMapping(CVariantProperties::TMapping(props.GetMapping() | bit)); break;
        case eGenotype: props.SetGenotype(CVariantProperties::TGenotype(props.GetGenotype() | bit)); break;
        case eQuality: props.SetQuality_check(CVariantProperties::TQuality_check(props.GetQuality_check() | bit)); break;
        }
    };
    // Just the presence of the key counts; a value given with it is ignored. Erasing the key keeps
    // it out of the info text.
    auto flag = [&](const char* key, EField field, int bit) {
        auto it = info.find(key);
        if (it != info.end()) {
            set_bit(field, bit);
            info.erase(it);
        }
    };
    // The first value of a key that must hold a number; a missing or bad one
    // is reported and the key dropped.
    auto number = [&](const char* key, std::string& value) -> bool {
        // On success the key stays in the map, so the caller decides whether to erase it.
        auto it = info.find(key);
        if (it == info.end()) {
            return false;
        }
        if (it->second.empty()) {
            xReport(false, eDiag_Warning, ILineError::eProblem_GeneralParsingError,
                    std::string("CVcfReader::xAssignVariantProps: ") + key +
                        " without a value.",
                    listener);
            info.erase(it);
            return false;
        }
        value = it->second.front();
        return true;
    };
    auto bad_number = [&](const char* key) {
        xReport(true, eDiag_Error, ILineError::eProblem_GeneralParsingError,
                std::string("CVcfReader::xAssignVariantProps: ") + key +
                    " is not a number.",
                listener);
        // A value that was reported as bad is not repeated in the info text.
        info.erase(key);
    };

    flag("SLO", eResource, 8);
    flag("S3D", eResource, 4);
    flag("TPA", eResource, 2);
    flag("LX", eResource, 1);
    flag("CLN", eResource, 16);
    // Dropped from the info text without setting a property.
    info.erase("LXC");
    auto lxid = info.find("LXID");
    if (lxid != info.end()) {
        // Each value has the form "LX:123", which gives a cross-reference with the number 123.
        // Values with another prefix are reported and skipped, and the rest are still read.
        for (const auto& value : lxid->second) {
            std::string db;
            std::string tag;
            NStr::SplitInTwo(value, ":", db, tag);
            if (db != "LX") {
                xReport(false, eDiag_Warning, ILineError::eProblem_GeneralParsingError,
                        "CVcfReader::xAssignVariantProps: Invalid LXID database ID.",
                        listener);
                continue;
            }
            int id = 0;
            if (s_StrictInt(tag, id)) {
                CRef<CDbtag> dbtag(new CDbtag);
                dbtag->SetDb("LX");
                dbtag->SetTag().SetId(id);
                feature->SetDbxref().push_back(dbtag);
            }
        }
        info.erase("LXID");
    }
    xAssignVariantSource(data, feature, listener);
    flag("R5", eGene, 2);
    flag("R3", eGene, 4);
    flag("INT", eGene, 8);
    flag("DSS", eGene, 16);
    flag("ASS", eGene, 32);
    flag("U5", eGene, 64);
    flag("U3", eGene, 128);
    flag("SYN", eGene, 1);
    flag("NSN", eGene, 128);
    flag("NSM", eGene, 4);
    flag("NSF", eGene, 8);
    std::string value;
    if (number("WGT", value)) {
        int weight = 0;
        if (!s_StrictInt(value, weight)) {
            // These four weights set the property. 1, 2 and 3 then leave the map, while 10 also
            // stays in the info text. Another number, such as 5, sets nothing and stays as text.
            bad_number("WGT");
        } else if (weight == 1 || weight == 2 || weight == 3 || weight == 10) {
            props.SetMap_weight(static_cast<CVariantProperties::TMap_weight>(weight));
            if (weight != 10) {
                info.erase("WGT");
            }
        }
    }
    flag("ASP", eMapping, 4);
    flag("CFL", eMapping, 2);
    flag("OTH", eMapping, 1);
    flag("G5A", eMapping, 4);
    flag("VLD", eMapping, 8);
    flag("MUT", eMapping, 1);
    if (number("GMAF", value)) {
        try {
            // The conversion throws before the setter is called, so a bad value leaves the
            // frequency unset.
            props.SetAllele_frequency(NStr::StringToDouble(value));
            info.erase("GMAF");
        } catch (const CStringException&) {
            bad_number("GMAF");
        }
    }
    flag("GNO", eGenotype, 2);
    flag("HD", eResource, 32);
    // The key is not erased here, so it appears in the info text as well as among the other
    // identifiers.
    auto other_id = [&](const char* key, int tag) {
        if (info.count(key)) {
            CRef<CDbtag> dbtag(new CDbtag);
            dbtag->SetDb("Ostrevan");
            dbtag->SetTag().SetId(tag);
            variation.SetOther_ids().push_back(dbtag);
        }
    };
    other_id("PH3", 60835);
    other_id("KGPhase1", 28889);
    flag("GCF", eQuality, 16);
    flag("NOV", eQuality, 4);
    flag("WTD", eQuality, 2);
    flag("NOC", eQuality, 1);
    return true;
}

bool CVcfReader::xProcessFormat(CVcfData& data, CRef<CSeq_feat> feature)
{
    // Lines without a FORMAT column have no genotype data, and the extension gets neither field.
    if (data.m_FormatNames.empty()) {
        return true;
    }
    CUser_object& ext = feature->SetExt();
    ext.AddField("format", data.m_FormatNames);
    CRef<CUser_field> genotypes(new CUser_field);
    genotypes->SetLabel().SetStr("genotype-data");
    // One field per sample, named after it, with its values in the order of the format names:
    // GT:DP with "0/1:14" gives the list "0/1", "14".
    for (const auto& sample : data.m_SampleMap) {
        genotypes->AddField(sample.first, sample.second);
    }
    ext.SetData().push_back(genotypes);
    return true;
}

} // namespace objects
} // namespace vorn
