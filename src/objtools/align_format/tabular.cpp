// The tabular report: field selection, the values of one line and their
// printing.

#include <objtools/align_format/tabular.hpp>
#include <objtools/align_format/defline_list.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace vorn {
namespace align_format {

using namespace objects;

// Rows print in this order in the help text, and s_FieldMap turns each name into its field for
// parsing. Names must stay unique, because the map insert keeps the first row of a name and drops
// later ones. The bound 50 is repeated in DescribeTabularOutputFormatSpecifiers, so the two change
// together. A new field also needs a label in kFieldLabels and a case in x_WriteField, or its
// column comes out empty.
const SFormatSpec sc_FormatSpecifiers[50] = {
    SFormatSpec("qseqid", "Query Seq-id", eField_qseqid),
    SFormatSpec("qgi", "Query GI", eField_qgi),
    SFormatSpec("qacc", "Query accesion", eField_qacc),
    SFormatSpec("qaccver", "Query accesion.version", eField_qaccver),
    SFormatSpec("qlen", "Query sequence length", eField_qlen),
    SFormatSpec("sseqid", "Subject Seq-id", eField_sseqid),
    SFormatSpec("sallseqid", "All subject Seq-id(s), separated by a ';'", eField_sallseqid),
    SFormatSpec("sgi", "Subject GI", eField_sgi),
    SFormatSpec("sallgi", "All subject GIs", eField_sallgi),
    SFormatSpec("sacc", "Subject accession", eField_sacc),
    SFormatSpec("saccver", "Subject accession.version", eField_saccver),
    SFormatSpec("sallacc", "All subject accessions", eField_sallacc),
    SFormatSpec("slen", "Subject sequence length", eField_slen),
    SFormatSpec("qstart", "Start of alignment in query", eField_qstart),
    SFormatSpec("qend", "End of alignment in query", eField_qend),
    SFormatSpec("sstart", "Start of alignment in subject", eField_sstart),
    SFormatSpec("send", "End of alignment in subject", eField_send),
    SFormatSpec("qseq", "Aligned part of query sequence", eField_qseq),
    SFormatSpec("sseq", "Aligned part of subject sequence", eField_sseq),
    SFormatSpec("evalue", "Expect value", eField_evalue),
    SFormatSpec("bitscore", "Bit score", eField_bitscore),
    SFormatSpec("score", "Raw score", eField_score),
    SFormatSpec("length", "Alignment length", eField_length),
    SFormatSpec("pident", "Percentage of identical matches", eField_pident),
    SFormatSpec("nident", "Number of identical matches", eField_nident),
    SFormatSpec("mismatch", "Number of mismatches", eField_mismatch),
    SFormatSpec("positive", "Number of positive-scoring matches", eField_positive),
    SFormatSpec("gapopen", "Number of gap openings", eField_gapopen),
    SFormatSpec("gaps", "Total number of gaps", eField_gaps),
    SFormatSpec("ppos", "Percentage of positive-scoring matches", eField_ppos),
    SFormatSpec("frames", "Query and subject frames separated by a '/'", eField_frames),
    SFormatSpec("qframe", "Query frame", eField_qframe),
    SFormatSpec("sframe", "Subject frame", eField_sframe),
    SFormatSpec("ttop", "Tovin traceback operations (TTOP)", eField_ttop),
    SFormatSpec("staxid", "Subject Taxonomy ID", eField_staxid),
    SFormatSpec("ssciname", "Subject Scientific Name", eField_ssciname),
    SFormatSpec("scomname", "Subject Common Name", eField_scomname),
    SFormatSpec("stovinname", "Subject Tovin Name", eField_stovinname),
    SFormatSpec("sskingdom", "Subject Super Kingdom", eField_sskingdom),
    SFormatSpec("staxids", "unique Subject Taxonomy ID(s), separated by a ';'\n\t\t\t (in numerical order)", eField_staxids),
    SFormatSpec("sscinames", "unique Subject Scientific Name(s), separated by a ';'", eField_sscinames),
    SFormatSpec("scomnames", "unique Subject Common Name(s), separated by a ';'", eField_scomnames),
    SFormatSpec("stovinnames", "unique Subject Tovin Name(s), separated by a ';'\n\t\t\t (in alphabetical order)", eField_stovinnames),
    SFormatSpec("sskingdoms", "unique Subject Super Kingdom(s), separated by a ';'\n\t\t\t (in alphabetical order) ", eField_sskingdoms),
    SFormatSpec("stitle", "Subject Title", eField_stitle),
    SFormatSpec("salltitles", "All Subject Title(s), separated by a '<>'", eField_salltitles),
    SFormatSpec("sstrand", "Subject Strand", eField_sstrand),
    SFormatSpec("qcovs", "Query Coverage Per Subject", eField_qcovs),
    SFormatSpec("qcovhsp", "Query Coverage Per HSP", eField_qcovhsp),
    SFormatSpec("qcovus", "Query Coverage Per Unique Subject (tovinn only)", eField_qcovus),
};

// Used here for the help text alone; the count 2 is repeated in DescribeSAMOutputFormatSpecifiers
// and must follow the table.
const SSAMFormatSpec sc_SAMFormatSpecifiers[2] = {
    SSAMFormatSpec("SQ", "Include Sequence Data", eSAMField_SQ),
    SSAMFormatSpec("SR", "Subject as Reference Seq", eSAMField_SR),
};

const std::string kArgOutputFormat("outfmt");
// Not const, because DescribeTabularOutputFormatSpecifiers replaces it for the igtovin program. It
// is parsed again whenever the defaults are needed, so a new value reaches the writers made after
// the change. Keywords are separated by spaces.
std::string kDfltArgTabularOutputFmt(
    "qaccver saccver pident length mismatch gapopen qstart qend sstart send evalue bitscore");
// Stands for the whole default list inside a format. It is no row of sc_FormatSpecifiers, so the
// parser must test for it before the keyword lookup. For example "std stitle" gives the twelve
// default columns and then the title.
const std::string kDfltArgTabularOutputFmtTag("std");
const std::string kArgShowGIs("show_gis");
const std::string kArgNumDescriptions("num_descriptions");
const std::string kArgNumAlignments("num_alignments");
const std::string kArgProduceHtml("html");

namespace {

// The shared text for a value that is missing, so that a column keeps its place in the row instead
// of looking empty.
const std::string kNotAvailable("N/A");

// The "# Fields:" labels, by field value.
const char* const kFieldLabels[eField_Count] = {
    "query id", "query gi", "query acc.", "query acc.ver", "query length",
    "subject id", "subject ids", "subject gi", "subject gis", "subject acc.",
    "subject acc.ver", "subject accs.", "subject length", "q. start", "q. end",
    "s. start", "s. end", "query seq", "subject seq", "evalue", "bit score", "score",
    "alignment length", "% identity", "identical", "mismatches", "positives", "gap opens",
    "gaps", "% positives", "query/sbjct frames", "query frame", "sbjct frame", "TTOP",
    "subject tax ids", "subject sci names", "subject com names", "subject tovin names",
    "subject super kingdoms", "subject title", "subject titles", "subject strand",
    "% query coverage per subject", "% query coverage per hsp",
    "% query coverage per uniq subject", "subject tax id", "subject sci name",
    "subject com names", "subject tovin name", "subject super kingdom",
};

std::string& s_TaxDbHost(void)
{
    // A function-local static is made on first use, so the host can be set or read whatever the
    // order in which source files initialize their globals. The reference returned is what
    // SetTaxDbDownloadHost assigns through.
    static std::string host("download.example.org");
    return host;
}

// A template because the tabular and SAM tables have different row types; all it needs is a name
// and a description in each row.
template <class TSpec>
void s_DescribeSpecs(std::string& text, const TSpec* specs, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        text += '\t';
        // Names are right-aligned to ten characters: "qgi" gets seven spaces. The test also guards
        // the subtraction, which is unsigned and would wrap to a huge count for a longer name such
        // as "stovinnames".
        if (specs[i].name.size() < 10) {
            text.append(10 - specs[i].name.size(), ' ');
        }
        text += specs[i].name + " means " + specs[i].description + "\n";
    }
}

// Splits at the separator only; empty tokens are dropped.
std::vector<std::string> s_SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> tokens;
    size_t pos = 0;
    // Each pass moves pos beyond the separator it found. When none is left, end becomes the text
    // size and pos ends one past it, which stops the loop. For "a  b" the passes find "a", an
    // empty piece that is dropped, and "b"; an empty text gives no tokens.
    while (pos <= text.size()) {
        size_t end = text.find(separator, pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > pos) {
            tokens.push_back(text.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return tokens;
}

// Puts the static CSeq_id::Score into the form of a plain function that can be handed to
// FindBestChoice.
int s_Score(const CRef<CSeq_id>& id)
{
    return CSeq_id::Score(id);
}

// Selects the branch of s_IdListToString: the whole id list, the best id with or without its
// version, or the GI.
enum EIdKind { eIdList = 0, eIdAccession = 1, eIdAccessionVersion = 2, eIdGi = 3 };

// Gives the text of one sequence's ids for a single column. The accession kinds pick one id by
// score and print its content label, while the list kind prints the ids together. An empty result
// becomes "Unknown", so an id column is never blank.
std::string s_IdListToString(const std::list<CRef<CSeq_id>>& ids, EIdKind kind)
{
    std::string text;
    if (kind == eIdAccession  ||  kind == eIdAccessionVersion) {
        CRef<CSeq_id> best = CAlignFormatUtil::FindBestChoice(ids, s_Score);
        // The result can be null, for which the text stays empty and the fallback at the end
        // applies.
        if (best) {
            best->GetLabel(&text, CSeq_id::eLabelType_Content,
                           kind == eIdAccessionVersion ? CSeq_id::fLabel_WithVersion : 0);
        }
    } else if (kind == eIdGi) {
        // A number converted to text is never empty, so the "Unknown" fallback cannot apply to
        // this kind.
        text = std::to_string(CAlignFormatUtil::FindGi(ids));
    } else {
        text = CShowTovinDefline::GetSeqIdListString(ids, true);
    }
    return text.empty() ? std::string("Unknown") : text;
}

// The values joined by ";", "N/A" for none.
template <class TContainer>
void s_Join(std::ostream& out, const TContainer& values)
{
    if (values.empty()) {
        out << kNotAvailable;
        return;
    }
    bool first = true;
    for (const auto& v : values) {
        if ( !first ) {
            out << ';';
        }
        out << v;
        first = false;
    }
}

void s_TextOrNA(std::ostream& out, const std::string& text)
{
    out << (text.empty() ? kNotAvailable : text);
}

// A negative percentage marks a coverage that was not set; the constructor and x_ResetFields use
// -1 for it. Zero is a real value and is printed as 0.
void s_PercentOrNA(std::ostream& out, int percent)
{
    if (percent < 0) {
        out << kNotAvailable;
    } else {
        out << percent;
    }
}

// printf's "%.Pf" or "%.Pe", as the "C" locale writes them.
void s_AppendDouble(std::string& out, double value, std::chars_format format, int precision)
{
    // Large enough for the fixed form of any double at the precisions used here: the largest has
    // 309 digits before the point, and a sign, the point and a few decimals still fit. The result
    // is not terminated by a null, so the text is taken up to end.ptr.
    char digits[400];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, format, precision);
    out.append(digits, end.ptr);
}

void s_AppendPercent(std::string& out, int part, int length, int precision)
{
    // The cast comes first so that the division is not done in integers. A length of zero gives 0
    // instead of a division by zero. With 90 of 97 and a precision of 3 the text is "92.784".
    const double value = length > 0 ? double(part) / length * 100.0 : 0.0;
    s_AppendDouble(out, value, std::chars_format::fixed, precision);
}

// The same text as s_AppendPercent, as a string for the stream route of x_WriteField, so both
// routes round alike.
std::string s_Percent(int part, int length, int precision)
{
    std::string text;
    s_AppendPercent(text, part, length, precision);
    return text;
}

// A comma-separated value that holds the delimiter, a quote or a line end is
// quoted, its quotes doubled; all other values stay as they are.
void s_AppendDelimited(std::string& out, const std::string& value, char delim)
{
    // A value such as kinase, "alpha" has both a comma and quotes, so it is written as "kinase,
    // ""alpha""" and a reader gets the original back as one column.
    const bool plain = std::none_of(value.begin(), value.end(), [delim](char c) {
        return c == delim  ||  c == '"'  ||  c == '\r'  ||  c == '\n';
    });
    if (plain) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// Decimal, as a stream in its default state writes it.
template <class TNumber>
void s_AppendNumber(std::string& out, TNumber value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are enough for
    // the integers passed here.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end.ptr);
}

// A writer is made per result set: the keyword table is made once.
const std::map<std::string, ETabularField>& s_FieldMap()
{
    // The language runs this initializer once even if several threads arrive together, and
    // afterwards the map is only read, so writers on different threads can share it.
    static const std::map<std::string, ETabularField> fields = [] {
        std::map<std::string, ETabularField> m;
        for (const auto& spec : sc_FormatSpecifiers) {
            m.insert(std::make_pair(spec.name, spec.field));
        }
        return m;
    }();
    return fields;
}

}  // namespace

// Builds the help text for the format option. For igtovin it also changes the process-wide default
// list, so the call has an effect beyond its result: writers made later with an empty format or
// with "std" get the igtovin columns, which start with qseqid and sseqid and include gaps.
std::string DescribeTabularOutputFormatSpecifiers(bool is_igtovin)
{
    if (is_igtovin) {
        // This must come before the text is built, since the default list is quoted in it. The
        // list is not put back by a later call with false.
        kDfltArgTabularOutputFmt =
            "qseqid sseqid pident length mismatch gapopen gaps qstart qend sstart send evalue "
            "bitscore";
    }
    std::string text;
    s_DescribeSpecs(text, sc_FormatSpecifiers, 50);
    text += "When not provided, the default value is:\n";
    text += "'" + kDfltArgTabularOutputFmt + "', which is equivalent " + "to the keyword '" +
            kDfltArgTabularOutputFmtTag + "'";
    return text;
}

std::string DescribeSAMOutputFormatSpecifiers(void)
{
    std::string text;
    s_DescribeSpecs(text, sc_SAMFormatSpecifiers, 2);
    return text;
}

// The host is shared by the whole process and is read when x_CheckTaxDB builds its message. That
// happens inside the constructor, so set it before making a writer that checks the taxonomy
// database.
void CTovinTabularInfo::SetTaxDbDownloadHost(const std::string& host)
{
    s_TaxDbHost() = host;
}

// Leaves a writer that knows its columns and holds blank values for one line. The setters then
// fill in the values of an alignment and Print writes them. Subject coverages start at -1, which
// prints as N/A, and both frames start at 1.
CTovinTabularInfo::CTovinTabularInfo(std::ostream& ostr, const std::string& format,
                                     EFieldDelimiter delim, bool parse_local_ids,
                                     bool check_tax_db)
    : m_Ostream(ostr),
      m_FieldDelimiter('\t'),
      m_QueryFrame(1),
      m_SubjectFrame(1),
      m_IsTovinn(false),
      m_FieldMap(s_FieldMap()),
      m_ParseLocalIds(parse_local_ids),
      m_TitleWordForLocalSubjects(false),
      m_SubjectTaxId(0),
      m_QueryCovSubject(kNotAvailable, -1),
      m_QueryCovUniqSubject(kNotAvailable, -1),
      m_QueryGenCode(1),
      m_DbGenCode(1),
      m_QueryRangeFrom(4294967295u),
      m_QueryRangeTo(4294967295u)
{
    // Needs m_FieldMap, which the initializer list has already set up, and must precede the
    // taxonomy check, which looks at the chosen fields.
    x_SetFieldsToShow(format);
    x_ResetFields();
    x_SetFieldDelimiter(delim);
    if (check_tax_db) {
        x_CheckTaxDB();
    }
}

CTovinTabularInfo::~CTovinTabularInfo()
{
    // A stream that throws on failure must not throw here: the failure
    // stays in the stream's state for the writer to report.
    try {
        m_Ostream.flush();
    } catch (const std::ios_base::failure&) {
    }
}

void CTovinTabularInfo::x_SetFieldDelimiter(EFieldDelimiter delim)
{
    // Any value other than eSpace and eComma falls back to the tab. The comma also switches Print
    // to quoting.
    m_FieldDelimiter = delim == eSpace ? ' ' : (delim == eComma ? ',' : '\t');
}

// Turns a format into an ordered field list. Tokens work from left to right: a keyword appends its
// column, "std" appends the defaults, and a leading "-" removes a column chosen so far. So "std
// -evalue evalue" moves the e-value to the end, while "-evalue std" still shows it, because the
// removal came too early.
void CTovinTabularInfo::x_SetFieldsToShow(const std::string& format)
{
    // A writer is made per query, mostly with the same format: the last
    // parse of the thread is kept, keyed by the format and the default
    // fields it may name.  The warning is posted by every writer, as parsed.
    struct SParsed {
        std::string                 format, defaults;
        std::list<ETabularField>    fields;
        std::bitset<eField_Count>   requested;
        std::string                 unknown;
        bool                        valid = false;
    };
    // One entry for each thread, so no lock is needed.
    static thread_local SParsed last;
    // The defaults are part of the key because the same format, such as "std", means other columns
    // once the default list has been replaced.
    if (last.valid && last.format == format && last.defaults == kDfltArgTabularOutputFmt) {
        m_FieldsToShow = last.fields;
        m_FieldsRequested = last.requested;
        if ( !last.unknown.empty() ) {
            ERR_POST(Warning << "Unknown output format specifier(s) ignored: " << last.unknown);
        }
        return;
    }
    const std::vector<std::string> tokens = s_SplitAt(format, ' ');
    std::vector<std::string> unknown;
    for (const auto& token : tokens) {
        // Tested before the minus sign is looked at, so "std" can be added but not taken away as a
        // group: "-std" is looked up as a keyword, is not found and is reported as unknown.
        if (token == kDfltArgTabularOutputFmtTag) {
            x_AddDefaultFieldsToShow();
            continue;
        }
        // Reading the first character is valid because s_SplitAt drops empty tokens. A lone "-"
        // leaves an empty keyword, which is not in the table and so counts as unknown.
        const bool remove = token[0] == '-';
        const auto it = m_FieldMap.find(remove ? token.substr(1) : token);
        if (it == m_FieldMap.end()) {
            unknown.push_back(token);
        } else if (remove) {
            x_DeleteFieldToShow(it->second);
        } else {
            x_AddFieldToShow(it->second);
        }
    }
    // Ignored tokens are named, so that a mistyped keyword does not vanish
    // from the report unnoticed.
    const std::string unknown_text = NStr::Join(unknown, " ");
    if ( !unknown.empty() ) {
        ERR_POST(Warning << "Unknown output format specifier(s) ignored: " << unknown_text);
    }
    // Covers an empty format, one with unknown keywords only, and one whose removals took every
    // column away. A report therefore does not end up without columns because of its format.
    if (m_FieldsToShow.empty()) {
        x_AddDefaultFieldsToShow();
    }
    last.valid = false;  // a throw below leaves no half-made entry
    last.format = format;
    last.defaults = kDfltArgTabularOutputFmt;
    last.fields = m_FieldsToShow;
    last.requested = m_FieldsRequested;
    last.unknown = unknown_text;
    last.valid = true;
}

// Appends the default columns that are not chosen yet, in the order of the default list. Keywords
// missing from the table are passed over without a warning, unlike those in the user's format.
void CTovinTabularInfo::x_AddDefaultFieldsToShow(void)
{
    for (const auto& keyword : s_SplitAt(kDfltArgTabularOutputFmt, ' ')) {
        const auto it = m_FieldMap.find(keyword);
        if (it != m_FieldMap.end()) {
            x_AddFieldToShow(it->second);
        }
    }
}

// The bit set answers whether a column is present without a search of the list, and it keeps
// duplicates out: a repeated keyword leaves the column at its first position. List and bit set
// must change together, here and in x_DeleteFieldToShow.
void CTovinTabularInfo::x_AddFieldToShow(ETabularField field)
{
    if ( !m_FieldsRequested[field] ) {
        m_FieldsToShow.push_back(field);
        m_FieldsRequested[field] = true;
    }
}

// Removing a field that is not shown changes nothing. Clearing the bit lets the same field be
// added again later, then at the end of the list.
void CTovinTabularInfo::x_DeleteFieldToShow(ETabularField field)
{
    m_FieldsToShow.remove(field);
    m_FieldsRequested[field] = false;
}

// Blanks the numbers and texts of one alignment. Ids, frames, taxonomy values and the coverages
// per subject are not touched, so they keep their values across a call.
void CTovinTabularInfo::x_ResetFields(void)
{
    m_QueryStart = m_QueryEnd = m_SubjectStart = m_SubjectEnd = 0;
    m_AlignLength = m_NumGaps = m_NumGapOpens = m_NumIdentical = m_NumPositives = 0;
    m_QueryLength = m_SubjectLength = 0;
    m_Score = 0;
    m_BitScore.clear();
    m_Evalue.clear();
    m_QuerySeq.clear();
    m_SubjectSeq.clear();
    m_TTOP.clear();
    m_SubjectStrand.clear();
    // Zero would print as a real coverage of 0 percent; -1 prints as N/A.
    m_QueryCovSeqalign = -1;
}

// Tells the user at the start why name columns would lack their names, with the places that were
// searched. It reports only when a name column was chosen and the index file cannot be found.
void CTovinTabularInfo::x_CheckTaxDB(void)
{
    bool wants_names = false;
    for (ETabularField field : m_FieldsToShow) {
        // The range test relies on the enumerators from eField_sscinames to eField_sskingdoms
        // being name fields without others in between. Reordering the enum changes which columns
        // ask for the check.
        wants_names = wants_names  ||  (field >= eField_sscinames  &&  field <= eField_sskingdoms);
    }
    if ( !wants_names  ||  !SeqDB_ResolveDbPath(kSeqDBTaxIndexFileName).empty() ) {
        return;
    }
    // The names are read from the index file and the data file beside it,
    // in the first directory of the database search path that has them.
    const std::string index = kSeqDBTaxIndexFileName;
    std::string data = index;
    // The data file's name differs from the index file's in its last letter alone.
    data.back() = 'd';
    std::string searched;
    for (const std::string& dir : s_SplitAt(CSeqDB::GenerateSearchPath(), ':')) {
        searched += (searched.empty() ? "" : ", ") + dir;
    }
    ERR_POST(Error << "Taxonomy name lookup from taxid requires installation of taxdb "
                      "database with ftp://" << s_TaxDbHost() << "/tovin/db/taxdb.tar.gz: "
                      "its files " << index << " and " << data << " belong in the working "
                      "directory or a directory named by TOVINDB (in the environment or "
                      "the [TOVIN] section of the configuration); looked for in "
             << (searched.empty() ? std::string("no directory") : searched));
}

// The names come from the sorted map, so they are in alphabetical order and not in the order of
// the help text.
std::list<std::string> CTovinTabularInfo::GetAllFieldNames(void)
{
    std::list<std::string> names;
    for (const auto& entry : m_FieldMap) {
        names.push_back(entry.first);
    }
    return names;
}

// Stores the raw score as a number and the other two as finished text, since their format depends
// on their size. GetScoreString makes both texts, and the e-value is then written anew in the
// middle range.
void CTovinTabularInfo::SetScores(int score, double bit_score, double evalue)
{
    m_Score = score;
    std::string total_bit, raw;
    CAlignFormatUtil::GetScoreString(evalue, bit_score, 0, score, m_Evalue, m_BitScore,
                                     total_bit, raw);
    // In this range the tabular report uses two decimals of the mantissa: 0.00012345 becomes
    // "1.23e-04". Outside it the text from GetScoreString stays, so zero and the larger values
    // keep the shared format.
    if (evalue >= 1e-180  &&  evalue < 0.0009) {
        m_Evalue.clear();
        s_AppendDouble(m_Evalue, evalue, std::chars_format::scientific, 2);
    }
}

// The ends are stored and printed as given, with no swap or shift, so the caller passes them in
// the numbering and order the report should show.
void CTovinTabularInfo::SetEndpoints(int q_start, int q_end, int s_start, int s_end)
{
    m_QueryStart = q_start;
    m_QueryEnd = q_end;
    m_SubjectStart = s_start;
    m_SubjectEnd = s_end;
}

// The length counts alignment columns, gaps included: x_AppendField and x_WriteField derive the
// mismatches from it by taking away identities and gaps, and both percentages divide by it.
void CTovinTabularInfo::SetCounts(int num_ident, int length, int gaps, int gap_opens,
                                  int positives, int query_frame, int subject_frame)
{
    m_NumIdentical = num_ident;
    m_AlignLength = length;
    m_NumGaps = gaps;
    m_NumGapOpens = gap_opens;
    m_NumPositives = positives;
    m_QueryFrame = query_frame;
    m_SubjectFrame = subject_frame;
}

// Builds one row from the chosen fields and the values set so far. A field first goes to
// x_AppendField, which adds plain text directly; those it declines go through the stream and
// x_WriteField. The finished text is then made fit for the delimiter and added to the row.
void CTovinTabularInfo::Print(void)
{
    bool first = true;
    // One line and one stream for every line of the thread: a stream is
    // costly to make, and most values need none.
    static thread_local std::ostringstream value;
    // These are shared by all writers on the thread, so line is emptied for each row and text for
    // each field; otherwise an earlier value would run into the next one.
    static thread_local std::string line, text;
    line.clear();
    for (ETabularField field : m_FieldsToShow) {
        if ( !first ) {
            line += m_FieldDelimiter;
        }
        first = false;
        text.clear();
        if ( !x_AppendField(text, field) ) {
            // Two resets are needed: str() replaces the text held, while clear() resets the
            // stream's error state and leaves the text alone.
            value.str(std::string());
            value.clear();
            x_WriteField(value, field);
            text = value.str();
        }
        // In the comma form a tab or line end can stay, since the quotes protect it. The other
        // delimiters have no quoting, so such characters are replaced instead.
        if (m_FieldDelimiter == ',') {
            s_AppendDelimited(line, text, m_FieldDelimiter);
        } else {
            // Titles and taxonomy names come from the database: a tab or
            // line end in one would forge a column or a row.
            std::replace_if(text.begin(), text.end(),
                            [](char c) { return c == '\t'  ||  c == '\n'  ||  c == '\r'; }, ' ');
            line += text;
        }
    }
    line += '\n';
    // The row goes out in a single write with its length, after all values were formatted, so
    // number formats set on the output stream do not affect it.
    m_Ostream.write(line.data(), std::streamsize(line.size()));
}

// Sends a single value straight to the output. Quoting and the replacement of tabs and line ends
// belong to Print and are not done here.
void CTovinTabularInfo::x_PrintField(ETabularField field)
{
    x_WriteField(m_Ostream, field);
}

// The fast route for ids, numbers and stored texts. It returns false with out untouched for a
// field it does not handle, and Print then uses x_WriteField. The fields handled here have cases
// there too, because x_PrintField calls that method directly, so a change of format has to be made
// in both.
bool CTovinTabularInfo::x_AppendField(std::string& out, ETabularField field) const
{
    switch (field) {
    case eField_qseqid:   out += s_IdListToString(m_QueryId, eIdList); break;
    case eField_qgi:      out += s_IdListToString(m_QueryId, eIdGi); break;
    case eField_qacc:     out += s_IdListToString(m_QueryId, eIdAccession); break;
    case eField_qaccver:  out += s_IdListToString(m_QueryId, eIdAccessionVersion); break;
    case eField_sseqid:   out += s_IdListToString(m_SubjectId, eIdList); break;
    case eField_sgi:      out += s_IdListToString(m_SubjectId, eIdGi); break;
    case eField_sacc:     out += s_IdListToString(m_SubjectId, eIdAccession); break;
    case eField_saccver:  out += s_IdListToString(m_SubjectId, eIdAccessionVersion); break;
    case eField_qlen:     s_AppendNumber(out, m_QueryLength); break;
    case eField_slen:     s_AppendNumber(out, m_SubjectLength); break;
    case eField_qstart:   s_AppendNumber(out, m_QueryStart); break;
    case eField_qend:     s_AppendNumber(out, m_QueryEnd); break;
    case eField_sstart:   s_AppendNumber(out, m_SubjectStart); break;
    case eField_send:     s_AppendNumber(out, m_SubjectEnd); break;
    case eField_score:    s_AppendNumber(out, m_Score); break;
    case eField_length:   s_AppendNumber(out, m_AlignLength); break;
    case eField_nident:   s_AppendNumber(out, m_NumIdentical); break;
    case eField_positive: s_AppendNumber(out, m_NumPositives); break;
    case eField_gapopen:  s_AppendNumber(out, m_NumGapOpens); break;
    case eField_gaps:     s_AppendNumber(out, m_NumGaps); break;
    case eField_qframe:   s_AppendNumber(out, m_QueryFrame); break;
    case eField_sframe:   s_AppendNumber(out, m_SubjectFrame); break;
    case eField_qseq:     out += m_QuerySeq; break;
    case eField_sseq:     out += m_SubjectSeq; break;
    case eField_evalue:   out += m_Evalue; break;
    case eField_bitscore: out += m_BitScore; break;
    case eField_ttop:     out += m_TTOP; break;
    case eField_pident:   s_AppendPercent(out, m_NumIdentical, m_AlignLength, 3); break;
    case eField_ppos:     s_AppendPercent(out, m_NumPositives, m_AlignLength, 2); break;
    // Each column is an identity, a mismatch or a gap, so the mismatches are what remains: 100
    // columns with 90 identities and 4 gaps give 6.
    case eField_mismatch: s_AppendNumber(out, m_AlignLength - m_NumIdentical - m_NumGaps); break;
    case eField_frames:
        s_AppendNumber(out, m_QueryFrame);
        out += '/';
        s_AppendNumber(out, m_SubjectFrame);
        break;
    default:
        return false;
    }
    return true;
}

// Covers the full set of fields, including the lists, titles, coverages and taxonomy values that
// x_AppendField declines. It sets no format flags on the stream, which matters because Print
// reuses one stream for many values.
void CTovinTabularInfo::x_WriteField(std::ostream& out, ETabularField field) const
{
    switch (field) {
    case eField_qseqid:  out << s_IdListToString(m_QueryId, eIdList); break;
    case eField_qgi:     out << s_IdListToString(m_QueryId, eIdGi); break;
    case eField_qacc:    out << s_IdListToString(m_QueryId, eIdAccession); break;
    case eField_qaccver: out << s_IdListToString(m_QueryId, eIdAccessionVersion); break;
    case eField_sseqid:  out << s_IdListToString(m_SubjectId, eIdList); break;
    case eField_sgi:     out << s_IdListToString(m_SubjectId, eIdGi); break;
    case eField_sacc:    out << s_IdListToString(m_SubjectId, eIdAccession); break;
    case eField_saccver: out << s_IdListToString(m_SubjectId, eIdAccessionVersion); break;
    // One entry for each id list in m_SubjectIds, in the order stored and joined by ";". The three
    // columns differ only in the kind of id taken from each list.
    case eField_sallseqid:
    case eField_sallgi:
    case eField_sallacc: {
        const EIdKind kind = field == eField_sallseqid ? eIdList
                             : (field == eField_sallgi ? eIdGi : eIdAccession);
        for (size_t i = 0; i < m_SubjectIds.size(); ++i) {
            out << (i ? ";" : "") << s_IdListToString(m_SubjectIds[i], kind);
        }
        break;
    }
    case eField_qlen:     out << m_QueryLength; break;
    case eField_slen:     out << m_SubjectLength; break;
    case eField_qstart:   out << m_QueryStart; break;
    case eField_qend:     out << m_QueryEnd; break;
    case eField_sstart:   out << m_SubjectStart; break;
    case eField_send:     out << m_SubjectEnd; break;
    case eField_score:    out << m_Score; break;
    case eField_length:   out << m_AlignLength; break;
    case eField_nident:   out << m_NumIdentical; break;
    case eField_positive: out << m_NumPositives; break;
    case eField_gapopen:  out << m_NumGapOpens; break;
    case eField_gaps:     out << m_NumGaps; break;
    case eField_qframe:   out << m_QueryFrame; break;
    case eField_sframe:   out << m_SubjectFrame; break;
    case eField_qseq:     out << m_QuerySeq; break;
    case eField_sseq:     out << m_SubjectSeq; break;
    case eField_evalue:   out << m_Evalue; break;
    case eField_bitscore: out << m_BitScore; break;
    case eField_ttop:     out << m_TTOP; break;
    case eField_pident:   out << s_Percent(m_NumIdentical, m_AlignLength, 3); break;
    case eField_ppos:     out << s_Percent(m_NumPositives, m_AlignLength, 2); break;
    case eField_mismatch: out << m_AlignLength - m_NumIdentical - m_NumGaps; break;
    case eField_frames:   out << m_QueryFrame << "/" << m_SubjectFrame; break;
    case eField_staxids:  s_Join(out, m_SubjectTaxIds); break;
    case eField_sscinames:   s_Join(out, m_SubjectSciNames); break;
    case eField_scomnames:   s_Join(out, m_SubjectCommonNames); break;
    case eField_stovinnames: s_Join(out, m_SubjectTovinNames); break;
    case eField_sskingdoms:  s_Join(out, m_SubjectSuperKingdoms); break;
    case eField_stitle: {
        // The title is that of the first definition line. A missing set, an empty set and a line
        // without a title all lead to N/A.
        const CTovin_def_line* first = m_SubjectDefline  &&  !m_SubjectDefline->Get().empty()
                                       ? m_SubjectDefline->Get().front().GetPointer() : 0;
        s_TextOrNA(out, first  &&  first->IsSetTitle() ? first->GetTitle() : std::string());
        break;
    }
    case eField_salltitles: {
        if ( !m_SubjectDefline  ||  m_SubjectDefline->Get().empty() ) {
            out << kNotAvailable;
            break;
        }
        bool first = true;
        // Each definition line gets a place between the "<>" marks, with N/A for one without a
        // title, so the titles can still be matched to their lines by position.
        for (const auto& line : m_SubjectDefline->Get()) {
            out << (first ? "" : "<>");
            s_TextOrNA(out, line->IsSetTitle() ? line->GetTitle() : std::string());
            first = false;
        }
        break;
    }
    case eField_sstrand:    s_TextOrNA(out, m_SubjectStrand); break;
    case eField_qcovs:      s_PercentOrNA(out, m_QueryCovSubject.second); break;
    case eField_qcovus:     s_PercentOrNA(out, m_QueryCovUniqSubject.second); break;
    case eField_qcovhsp:    s_PercentOrNA(out, m_QueryCovSeqalign); break;
    case eField_staxid:
        // Zero means that no taxonomy id was set, as after construction.
        if (m_SubjectTaxId == 0) {
            out << kNotAvailable;
        } else {
            out << m_SubjectTaxId;
        }
        break;
    case eField_ssciname:   s_TextOrNA(out, m_SubjectSciName); break;
    case eField_scomname:   s_TextOrNA(out, m_SubjectCommonName); break;
    case eField_stovinname: s_TextOrNA(out, m_SubjectTovinName); break;
    case eField_sskingdom:  s_TextOrNA(out, m_SubjectSuperKingdom); break;
    // A field without a case prints nothing, which leaves an empty column in the row.
    default:
        break;
    }
}

// Writes the comment lines before the rows of one query. Without an alignment set it stops after
// the names and gives no hit count; with an empty set it leaves out the field names but still
// reports 0 hits.
void CTovinTabularInfo::PrintHeader(const std::string& tovin_program, const CBioseq& bioseq,
                                    const std::string& dbname, const std::string& rid,
                                    unsigned int iteration, const CSeq_align_set* align_set,
                                    CConstRef<CBioseq> subj_bioseq)
{
    x_PrintQueryAndDbNames(tovin_program, bioseq, dbname, rid, iteration, subj_bioseq);
    if ( !align_set ) {
        return;
    }
    const int num_hits = int(align_set->Get().size());
    if (num_hits > 0) {
        x_PrintFieldNames();
    }
    m_Ostream << "# " << num_hits << " hits found\n";
}

void CTovinTabularInfo::x_PrintQueryAndDbNames(const std::string& tovin_program,
                                               const CBioseq& bioseq, const std::string& dbname,
                                               const std::string& rid, unsigned int iteration,
                                               CConstRef<CBioseq> subj_bioseq)
{
    m_Ostream << "# " << tovin_program << "\n";
    // The value 4294967295, the largest of 32 bits, leaves the line out; any other number is
    // printed, zero included.
    if (iteration != 4294967295u) {
        m_Ostream << "# Iteration: " << iteration << "\n";
    }
    CAlignFormatUtil::AcknowledgeTovinQuery(bioseq, 0, m_Ostream, m_ParseLocalIds, false, true,
                                            rid);
    // The line feed comes first in both branches, so the text of the query does not run into what
    // follows. A non-empty database name wins over the subject sequence.
    if ( !dbname.empty() ) {
        m_Ostream << "\n# Database: " << dbname;
    } else {
        m_Ostream << "\n";
        // The subject is dereferenced here, so a caller that gives an empty dbname must pass a
        // sequence.
        CAlignFormatUtil::AcknowledgeTovinSubject(*subj_bioseq, 0, m_Ostream, m_ParseLocalIds,
                                                  false, true);
    }
    m_Ostream << "\n";
}

// Uses the same list and order as Print, so the labels match the columns. They are separated by a
// comma and a space whatever the column delimiter is.
void CTovinTabularInfo::x_PrintFieldNames(void)
{
    m_Ostream << "# Fields: ";
    bool first = true;
    for (ETabularField field : m_FieldsToShow) {
        m_Ostream << (first ? "" : ", ") << kFieldLabels[field];
        first = false;
    }
    m_Ostream << "\n";
}

// A closing line for the whole report: the count is the caller's, since a writer does not count
// queries itself.
void CTovinTabularInfo::PrintNumProcessed(int num_queries)
{
    m_Ostream << "# TOVIN processed " << num_queries << " queries\n";
}

}  // namespace align_format
}  // namespace vorn
