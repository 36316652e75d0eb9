// The formatter's structured outputs: the alignments as data, the XML,
// XML2 and JSON reports, SAM and the search archive.

#include <algo/tovin/format/tovin_format.hpp>

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/format/build_archive.hpp>
#include <algo/tovin/format/data4xmlformat.hpp>
#include <algo/tovin/format/tovinxml2_format.hpp>
#include <algo/tovin/format/tovinxml_format.hpp>
#include "whole_write.hpp"
#include <corelib/vornfile.hpp>
#include <objects/tovinxml2/report_site.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <serial/objostr.hpp>
#include <serial/serial.hpp>

#include <cstdlib>
#include <memory>

namespace vorn {

using namespace objects;
using namespace tovin;
using align_format::CAlignFormatUtil;

namespace {

// Titles are joined with "; " in list order, so "A" and "B" give "A; B". The separator depends on
// the text gathered so far, so an empty list gives an empty string and leading empty titles add no
// separator.
std::string s_DbTitles(const std::vector<CAlignFormatUtil::SDbInfo>& dbinfo)
{
    std::string title;
    for (const CAlignFormatUtil::SDbInfo& info : dbinfo) {
        title += (title.empty() ? "" : "; ") + info.title;
    }
    return title;
}

// The first query whose id names the results' query; null when none does.
CRef<CTovinSearchQuery> s_MatchingQuery(const CSearchResults& results,
                                        const CTovinQueryVector& queries)
{
    const CSeq_id& wanted = *results.GetSeqId();
    for (size_t i = 0; i < queries.Size(); ++i) {
        const CSeq_id* id = queries.GetSeqLoc(i)->GetId();
        // A location may yield no id, so it is tested before the comparison. Anything short of a
        // definite match is passed over, and the search goes on to the next query.
        if (id  &&  id->Compare(wanted) == CSeq_id::eSeqIdMatch_Yes) {
            return queries.GetQuery(i);
        }
    }
    return CRef<CTovinSearchQuery>();
}

}  // namespace

// Packs the alignments together with the program, the database name and its titles. The set is
// dereferenced here, so it must not be null; x_PrintStructuredReport builds it just before the
// call.
CRef<CSeq_annot> CTovinFormat::x_WrapAlignmentInSeqAnnot(CConstRef<CSeq_align_set> alnset,
                                                         const std::string& db_title) const
{
    return CTovinFormatUtil::CreateSeqAnnotFromSeqAlignSet(
        *alnset, ProgramNameToEnum(m_ProgramName), m_DbName, db_title, x_IsVdbSearch());
}

// Has to run before x_PrintStructuredReport meets the SAM format, because that dereferences
// m_SamFormatter. The custom specification is parsed while the formatter is being constructed, so
// m_CustomFormatSpec must be final by then.
void CTovinFormat::x_InitSAMFormatter(void)
{
    CSAM_Formatter::SProgramInfo info;
    info.m_ProgramId = "0";
    info.m_ProgramVersion = CTovinVersion().Print();
    info.m_CommandLine = m_CmdLine;
    info.m_ProgramName = m_ProgramName;
    m_SamFormatter.reset(new CTovin_SAM_Formatter(m_Out, *m_Scope, m_CustomFormatSpec, info));
}

// Handles the results of one query. When there are no alignments, the ASN.1, JSON alignment and
// SAM cases write nothing, while the XML, XML2 and JSON report paths still run, so a query without
// hits is reported there.
void CTovinFormat::x_PrintStructuredReport(const CSearchResults& results,
                                           CConstRef<CTovinQueryVector> queries)
{
    const std::string db_title = s_DbTitles(m_DbInfo);
    const bool has_alignments = results.HasAlignments();
    switch (m_OutputFormat) {
    case CFormattingArgs::eOutfmt_AsnText:
    case CFormattingArgs::eOutfmt_AsnBinary:
    case CFormattingArgs::eOutfmt_JsonAlignments: {
        if ( !has_alignments ) {
            return;
        }
        // Pruning fills a fresh set, so the results keep their full hit list here, unlike in the
        // XML case, which trims them in place.
        CRef<CSeq_align_set> aln_set(new CSeq_align_set);
        CAlignFormatUtil::PruneSeqalign(*results.GetSeqAlign(), *aln_set, m_HitlistSize);
        const ESerialDataFormat format =
            m_OutputFormat == CFormattingArgs::eOutfmt_AsnText ? eSerial_AsnText
            : m_OutputFormat == CFormattingArgs::eOutfmt_AsnBinary ? eSerial_AsnBinary
                                                                   : eSerial_Json;
        CRef<CSeq_annot> annot = x_WrapAlignmentInSeqAnnot(aln_set, db_title);
        WriteWhole(m_Out, [&](std::ostream& text) { text << MSerial_Format(format) << *annot; });
        return;
    }
    case CFormattingArgs::eOutfmt_Xml: {
        // The hit list is applied to the results themselves, as the other
        // reports of the run see them trimmed too.
        const_cast<CSearchResults&>(results).TrimSeqAlign(m_HitlistSize);
        m_AccumulatedResults.push_back(CRef<CSearchResults>(const_cast<CSearchResults*>(&results)));
        CRef<CTovinSearchQuery> query = s_MatchingQuery(results, *queries);
        if (query.NotEmpty()) {
            m_AccumulatedQueries->AddQuery(query);
        }
        x_WriteXMLReport();
        return;
    }
    case CFormattingArgs::eOutfmt_Sam:
        // CTovin_SAM_Formatter::Print looks at the first alignment without checking that there is
        // one, so empty results must be stopped here.
        if (has_alignments) {
            m_SamFormatter->Print(*results.GetSeqAlign());
        }
        return;
    // The XML2 and JSON reports, whether in one stream or in numbered files, come here, and so
    // does any format not named above. A new format therefore needs its own case.
    default:
        x_PrintXML2Report(results, queries);
        return;
    }
}

void CTovinFormat::x_WriteXMLReport(void)
{
    CTovinOutput report;
    std::unique_ptr<CCmdLineTovinXMLReportData> data;
    // The source of the database description decides the constructor. The VDB test comes first, so
    // a remote VDB search also uses m_DbInfo; other remote searches pass just the name and type,
    // and local ones pass the details read into m_XmlDbInfo.
    if (m_IsVdbSearch) {
        data.reset(new CCmdLineTovinXMLReportData(m_AccumulatedQueries, m_AccumulatedResults,
                                                  *m_Options, m_DbInfo, m_QueryGeneticCode,
                                                  m_DbGeneticCode, m_IsRemote, -1));
    } else if (m_IsRemote) {
        data.reset(new CCmdLineTovinXMLReportData(m_AccumulatedQueries, m_AccumulatedResults,
                                                  *m_Options, m_DbName, m_DbIsProtein,
                                                  m_QueryGeneticCode, m_DbGeneticCode,
                                                  m_IsRemote, -1));
    } else {
        // A local database is read once for the run's reports, not per query.
        if ( !m_XmlDbInfoRead  &&  !m_DbName.empty() ) {
            CAlignFormatUtil::GetTovinDbInfo(m_XmlDbInfo, m_DbName, m_DbIsProtein, -1, false);
        }
        // Set even when the name is empty, in which case m_XmlDbInfo is passed on without having
        // been filled here.
        m_XmlDbInfoRead = true;
        data.reset(new CCmdLineTovinXMLReportData(m_AccumulatedQueries, m_AccumulatedResults,
                                                  *m_Options, m_DbName, m_XmlDbInfo,
                                                  m_QueryGeneticCode, m_DbGeneticCode));
    }
    // The incremental state is a member rather than a local, so what it holds survives from one
    // query's report to the next.
    TovinXML_FormatReport(report, data.get(), &m_Out, m_XmlIncremental.GetPointer());
    // The report data was built from the accumulators, so it is released before they are replaced.
    // Both are renewed together; otherwise the next query's report would repeat this one's results
    // or pair them with the wrong query.
    data.reset();
    m_AccumulatedResults = CSearchResultSet(ePerQuery);
    m_AccumulatedQueries.Reset(new CTovinQueryVector);
}

namespace {

// The base name of the numbered report files: the extension is kept unless
// it is the report's own (".xml" or ".json", any case).
std::string s_ReportFileBase(const std::string& base_file, bool is_xml, bool with_path)
{
    // For XML, "runs/out.xml" gives "runs/out" with the path and "out" without it. For JSON the
    // same name keeps its extension, so the first report file becomes "runs/out.xml_1.json".
    std::string dir, name, ext;
    CDirEntry::SplitPath(base_file, &dir, &name, &ext);
    if ( !NStr::EqualNocase(ext, is_xml ? ".xml" : ".json") ) {
        name += ext;
    }
    return with_path ? dir + name : name;
}

// A file name as the body of a JSON string: its bytes other than the
// escaped ones are kept, as the name on disk is made of them.
std::string s_JsonStringBody(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative. Without the cast they would pass
        // the control character test below and index kHex out of range.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"'  ||  c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The report namespace and the schema the XML2 master file names.
const std::string kXml2Namespace = kTovinReportSite;

}  // namespace

// Outside the iterative and two-sequence modes each call writes its report at once. In those modes
// results are held until one for another query arrives, and the last group waits for
// x_PrintXML2Epilog.
void CTovinFormat::x_PrintXML2Report(const CSearchResults& results,
                                     CConstRef<CTovinQueryVector> queries)
{
    const_cast<CSearchResults&>(results).TrimSeqAlign(m_HitlistSize);
    CRef<CSearchResults> held(const_cast<CSearchResults*>(&results));
    if (m_IsIterative  ||  m_IsTwoSequences) {
        // The pieces of one query's search are written together.
        if (m_AccumulatedResults.size() > 0  &&
            m_AccumulatedResults[0].GetSeqId()->Compare(*results.GetSeqId()) ==
                CSeq_id::eSeqIdMatch_Yes) {
            m_AccumulatedResults.push_back(held);
            return;
        }
        if (m_AccumulatedResults.size() > 0) {
            x_WriteHeldXML2();
        }
        m_AccumulatedResults.push_back(held);
        // The query is added just for the first piece of a group, so the vector holds at most one,
        // which x_WriteHeldXML2 fetches as number 0.
        CRef<CTovinSearchQuery> query = s_MatchingQuery(results, *queries);
        if (query.NotEmpty()) {
            m_AccumulatedQueries->AddQuery(query);
        }
        return;
    }
    CCmdLineTovinXML2ReportData data(
        CConstRef<CTovinSearchQuery>(s_MatchingQuery(results, *queries)), results, m_Options,
        m_Scope, m_DbInfo);
    x_WriteXML2(data);
}

void CTovinFormat::x_WriteHeldXML2(void)
{
    // The vector is empty when no query matched the results' id; the report data then gets a null
    // query.
    CConstRef<CTovinSearchQuery> query(m_AccumulatedQueries->Empty()
                                           ? CRef<CTovinSearchQuery>()
                                           : m_AccumulatedQueries->GetQuery(0));
    // Two-sequence searches describe their subjects through m_SeqInfoSrc, the others through the
    // database information.
    if (m_IsTwoSequences) {
        CCmdLineTovinXML2ReportData data(query, m_AccumulatedResults, m_Options, m_Scope,
                                         CConstRef<ITovinSeqInfoSrc>(m_SeqInfoSrc));
        x_WriteXML2(data);
    } else {
        CCmdLineTovinXML2ReportData data(query, m_AccumulatedResults, m_Options, m_Scope,
                                         m_DbInfo);
        x_WriteXML2(data);
    }
    // Emptying the accumulators marks the group as written. The size tests in x_PrintXML2Report
    // and x_PrintXML2Epilog rely on this; without it the same group would be written again.
    m_AccumulatedResults = CSearchResultSet(ePerQuery);
    m_AccumulatedQueries.Reset(new CTovinQueryVector);
}

void CTovinFormat::x_WriteXML2(const ITovinXML2ReportData& report_data)
{
    // Reports in the single XML2 document need neither a separator nor a file number, so this
    // returns before the counter moves.
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Xml2Single) {
        TovinXML2_FormatReport(&report_data, &m_Out);
        return;
    }
    // The counter serves two purposes: it tells whether a JSON separator is due, and it numbers
    // the report files from 1, which the master files later count through.
    const int n = ++m_ReportFileCount;
    switch (m_OutputFormat) {
    case CFormattingArgs::eOutfmt_JsonSingle:
        // The comma goes before each report except the first, so the array never ends in a
        // dangling comma and the total need not be known ahead.
        if (n > 1) {
            m_Out << ",\n";
        }
        TovinJSON_FormatReport(&report_data, &m_Out);
        break;
    default: {
        std::string prefix, suffix;
        // With the base file "out.xml" and XML2 files, the second report is written to
        // "out_2.xml".
        ReportFileNaming(m_BaseFile, m_OutputFormat, prefix, suffix);
        const std::string file_name = prefix + NStr::IntToString(n) + suffix;
        if (m_OutputFormat == CFormattingArgs::eOutfmt_Xml2Files) {
            TovinXML2_FormatReport(&report_data, file_name);
        } else {
            TovinJSON_FormatReport(&report_data, file_name);
        }
        break;
    }
    }
}

// The report number belongs between prefix and suffix. The master file methods build the same
// names themselves, without the directory, so a change to the "_" or the extensions has to be made
// there too.
void CTovinFormat::ReportFileNaming(const std::string& base_file,
                                    CFormattingArgs::EOutputFormat format, std::string& prefix,
                                    std::string& suffix)
{
    const bool is_xml = format == CFormattingArgs::eOutfmt_Xml2Files;
    prefix = s_ReportFileBase(base_file, is_xml, true) + "_";
    suffix = is_xml ? ".xml" : ".json";
}

// Belongs after the last query's results. The held group is written first because doing so can
// raise m_ReportFileCount, and a master file listed earlier would miss that report.
void CTovinFormat::x_PrintXML2Epilog(void)
{
    if (m_AccumulatedResults.size() > 0) {
        x_WriteHeldXML2();
    }
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Xml2Files  ||
        m_OutputFormat == CFormattingArgs::eOutfmt_Xml2Single) {
        x_GenerateXML2MasterFile();
    } else {
        x_GenerateJSONMasterFile();
    }
}

void CTovinFormat::x_GenerateXML2MasterFile(void)
{
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Xml2Single) {
        m_Out << "</TovinXML2>\n";
        return;
    }
    m_Out << "<?xml version=\"1.0\"?>\n"
          << "<TovinXML2\n"
          << "xmlns=\"" << kXml2Namespace << "\"\n"
          << "xmlns:xi=\"http://www.w3.org/2003/XInclude\"\n"
          << "xmlns:xs=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
          << "xs:schemaLocation=\"" << kXml2Namespace << " " << kXml2Namespace
          << "/data_specs/schema_alt/VORN_TovinOutput2.xsd\"\n"
          << ">\n";
    // The reference is a URI: the name is percent-encoded first (a blank
    // or a '%' would break it, a ':' would read as a scheme), then made
    // attribute text.
    std::string name = NStr::URLEncode(s_ReportFileBase(m_BaseFile, true, false),
                                       NStr::eUrlEnc_PathPart);
    // This has to follow the URL encoding: done earlier, the '%' it introduces would itself be
    // encoded, and "%3A" would turn into "%253A".
    NStr::ReplaceInPlace(name, ":", "%3A");
    const std::string base = NStr::XmlEncode(name);
    // The numbers match those given by x_WriteXML2, from 1 to the count inclusive. The names carry
    // no directory, so the references resolve relative to the master file's own location.
    for (int n = 1; n <= m_ReportFileCount; ++n) {
        m_Out << "\t<xi:include href=\"" << base << "_" << n << ".xml\"/>\n";
    }
    m_Out << "</TovinXML2>\n";
}

void CTovinFormat::x_GenerateJSONMasterFile(void)
{
    // The reports are already in the stream, separated by commas, so just the array and the
    // enclosing object remain to be closed.
    if (m_OutputFormat == CFormattingArgs::eOutfmt_JsonSingle) {
        m_Out << "]\n}\n";
        return;
    }
    m_Out << "{\n\t\"TovinJSON\": [\n";
    // The name is escaped once, outside the loop; the added number and extension need no escaping.
    // With two files the first entry is followed by a comma and the second is not.
    const std::string base = s_JsonStringBody(s_ReportFileBase(m_BaseFile, false, false));
    for (int n = 1; n <= m_ReportFileCount; ++n) {
        m_Out << "\t\t{\"File\": \"" << base << "_" << n << ".json\" }"
              << (n < m_ReportFileCount ? "," : "") << "\n";
    }
    m_Out << "\t]\n}";
}

void CTovinFormat::PrintArchive(CRef<CTovin4_archive> archive, std::ostream& out)
{
    if (archive.Empty()) {
        return;
    }
    // An unset variable and an empty one are treated alike and select ASN.1 text.
    const char* env = getenv("ARCHIVE_FORMAT");
    const std::string choice = env ? env : "";
    ESerialDataFormat format;
    if (choice.empty()) {
        format = eSerial_AsnText;
    } else if (NStr::EqualNocase(choice, "xml")) {
        // Only the first three letters count, in any case, so "bin" and "Binary" both select
        // binary output, while "bi" falls through to the exception.
        format = eSerial_Xml;
    } else if (choice.size() >= 3  &&  NStr::EqualNocase(choice.substr(0, 3), "bin")) {
        format = eSerial_AsnBinary;
    } else {
        // Writing nothing would pass an empty archive off as a search's.
        VORN_THROW(CTovinException, eInvalidOptions,
                   "Unknown value of ARCHIVE_FORMAT: \"" + choice +
                       "\" (use xml, bin or leave it unset)");
    }
    WriteWhole(out, [&](std::ostream& text) {
        // The object stream lives inside the callback, so it is destroyed before WriteWhole
        // regains control.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, text));
        os->Write(archive.GetPointer(), archive->GetThisTypeInfo());
    });
}

void CTovinFormat::x_WriteArchive(CRef<CTovin4_archive> archive,
                                  const TArchiveMessages& messages)
{
    // The messages field is touched only when there is something to store, so an archive without
    // messages does not get an empty list set here.
    if ( !messages.empty() ) {
        archive->SetMessages() = messages;
    }
    PrintArchive(archive, m_Out);
}

void CTovinFormat::WriteArchive(IQueryFactory& queries, CTovinOptionsHandle& options_handle,
                                const CSearchResultSet& results, unsigned int num_iters,
                                const TArchiveMessages& messages)
{
    CRef<CTovin4_archive> archive;
    // With no database to name, the archive is built from the subjects themselves, each wrapped as
    // a query over its whole sequence. The iteration count goes into the archive only in the
    // database branch.
    if (m_IsTwoSequences) {
        CRef<CTovinQueryVector> subjects(new CTovinQueryVector);
        for (Uint4 i = 0; i < m_SeqInfoSrc->Size(); ++i) {
            std::list<CRef<CSeq_id>> ids = m_SeqInfoSrc->GetId(i);
            // A subject can have several ids but a location takes one, so the best ranked is used.
            // The location holds no sequence data, which is why m_Scope goes along with it.
            CRef<CSeq_id> best = CAlignFormatUtil::FindBestChoice(ids, CSeq_id::BestRank);
            CRef<CSeq_loc> whole(new CSeq_loc);
            whole->SetWhole(*best);
            subjects->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*whole, *m_Scope)));
        }
        CObjMgr_QueryFactory subject_factory(*subjects);
        archive = TovinBuildArchive(queries, options_handle, results, subject_factory);
    } else {
        archive = TovinBuildArchive(queries, options_handle, results, m_DbName, num_iters);
    }
    x_WriteArchive(archive, messages);
}

// Here a PSSM takes the place of the query factory, and the subject side is described by m_DbName
// whatever the mode.
void CTovinFormat::WriteArchive(CPssmWithParameters& pssm, CTovinOptionsHandle& options_handle,
                                const CSearchResultSet& results, unsigned int num_iters,
                                const TArchiveMessages& messages)
{
    x_WriteArchive(TovinBuildArchive(pssm, options_handle, results, m_DbName, num_iters),
                   messages);
}

}  // namespace vorn
