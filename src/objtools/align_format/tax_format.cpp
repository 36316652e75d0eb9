// The organism report: hit lines per database sequence, grouped by the
// organism of each definition line, written through templates; and the
// lineage and taxonomy reports over the organisms' part of the taxonomy.

#include <objtools/align_format/tax_format.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

#include <algorithm>
#include <iostream>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// Hosts of the links; settings of the project, neutral by default.
const char* const kTaxonomyHost = "taxonomy.example.org";
const char* const kSequenceHost = "sequence.example.org";

// Fallback for the browser link when the configuration gives no usable TAX_BROWSER. The protocol
// value has to bring its own colon, because the template adds only the two slashes.
const std::string kTaxBrowserURL =
    std::string("<@protocol@>//") + kTaxonomyHost + "/Taxonomy/Browser/brestol.cgi";

// Nested template: x_MapTaxInfoTemplate puts it in place of tovin_name_link, and its own
// placeholders are filled by the replacements that follow there. A new placeholder here needs a
// replacement after that step.
const char* const kNameLinkTmpl =
    "<a href=\"<@taxBrowserURL@>?id=<@tv_taxid@>\" target=\"lnktx<@rid@>\" title=\"Show "
    "taxonomy info for <@tovin_name@> (taxid <@tv_taxid@>)\"><@tovin_name@></a>";
const char* const kOrgTableHtml =
    "<table><caption><h2>Organism Report</h2></caption><tr><th>Accession</th><th>Descr</th>"
    "<th>Score</th><th>E-value</th></tr><@table_rows@></table><@taxidToSeqsMap@>";
const char* const kOrgTableText =
    "<@org_report_caption@>\n<@acc_hd@><@descr_hd@><@score_hd@><@evalue_hd@>\n<@table_rows@>";
// The name attribute holds the taxid and is the target of the "#taxid" links in kLineageRowTmpl,
// so the two have to change together.
const char* const kOrgHeaderHtml =
    "<tr><th colspan=\"4\"><a href=\"<@taxBrowserURL@>?id=<@taxid@>\" name=\"<@taxid@>\" "
    "title=\"Show taxonomy info for <@scientific_name@> (taxid <@taxid@>)\" "
    "target=\"lnktx<@rid@>\"><@scientific_name@> <@common_name@> [<@tovin_name_link@>] taxid "
    "<@taxid@></th></tr>";
const char* const kOrgHeaderText =
    "<@scientific_name@> <@common_name@> [<@tovin_name_link@>] taxid <@taxid@>";
// Used when the caller asked for no taxonomy service. The group name is plain text here, since the
// taxid its link would need is found only through the service.
const char* const kOrgHeaderNoServiceHtml =
    "<tr><th colspan=\"4\"><a href=\"<@taxBrowserURL@>?id=<@taxid@>\" name=\"<@taxid@>\" "
    "title=\"Show taxonomy info for <@scientific_name@> (taxid <@taxid@>)\" "
    "target=\"lnktx<@rid@>\"><@scientific_name@> <@common_name@> [<@tovin_name@>]</th></tr>";
const char* const kOrgHeaderNoServiceText =
    "<@scientific_name@> <@common_name@> [<@tovin_name@>]";
const char* const kOrgTableHeaderHtml =
    "<tr><th>Accession</th><th>Description</th><th>Score</th><th>E-value</th></tr>";
const char* const kOrgTableHeaderText = " <@acc_hd@><@descr_hd@><@score_hd@><@evalue_hd@>\n";
const std::string kOrgRowHtml =
    std::string("<tr><td><a title=\"Show report for <@acc@>\" target=\"lnktx<@rid@>\" "
                "href=\"<@protocol@>//") +
    kSequenceHost +
    "/protein/<@gi@>?report=fbrestol&amp;log$=taxrep&amp;RID=<@rid@>\"><@acc@></a></td><td>"
    "<@descr_abbr@></td><td><@score@></td><td><@evalue@></td></tr>";
const char* const kOrgRowText = " <@acc@><@descr_text@><@score@><@evalue@>\n";
// One hidden field per organism, with the taxid in its id and the comma-separated gi list as its
// value. DisplayOrgReport collects these and puts them after the table.
const char* const kSeqListInputTmpl =
    "<input type=\"hidden\" id=\"txForSeq_<@taxid@>\" value=\"<@giList@>\" />";
const char* const kLineageTableTmpl =
    "<table><caption><h2>Linage Report</h2><caption><@table_rows@></table>";
const char* const kLineageHeaderTmpl =
    "<tr><td><@depth@><a href=\"//<@taxBrowserURL@>?id=<@taxid@>\" title=\"Show taxonomy info "
    "for <@scientific_name@> (taxid <@taxid@>)\" target=\"lnktx<@rid@>\"><@scientific_name@>"
    "</a><td><@tovin_name_link@></td><td colspan =\"3\"></td></tr>";
const char* const kLineageTableHeaderTmpl =
    "<tr><th>Organism</th><th>Tovin Name</th><th>Score</th><th>Number of Hits</th>"
    "<th>Description</th></tr>";
const std::string kLineageRowTmpl =
    std::string("<tr><td><@depth@><a href=\"//<@taxBrowserURL@>?id=<@taxid@>\" title=\"Show "
                "taxonomy info for <@scientific_name@> (taxid <@taxid@>)\" "
                "target=\"lnktx<@rid@>\"><@scientific_name@></a></td><td><@tovin_name_link@>"
                "</td><td><@score@></td><td><a href=\"#<@taxid@>\" title=\"Show organism "
                "report for <@scientific_name@>\"><@numhits@></a></td><td><a title=\"Show "
                "report for <@acc@> <@descr_abbr@>\" target=\"lnktx<@rid@>\" "
                "href=\"<@protocol@>//") +
    kSequenceHost +
    "/protein/<@gi@>?report=velbrin&amp;log$=taxrep&amp;RID=<@rid@>\"><@descr_abbr@></a>"
    "</td></tr>";
const char* const kTaxTableTmpl =
    "<table><caption><h2>Taxonomy Report</h2><caption><@table_rows@></table>";
const char* const kTaxTableHeaderTmpl =
    "<tr><th>Taxonomy</th><th>Number of hits</th><th>Number of organisms</th>"
    "<th>Description</th></tr>";
// Serves both the nodes with hit lines and the inner nodes without them: the constructor assigns
// it to taxHeaderTmpl and to taxRowTmpl.
const char* const kTaxRowTmpl =
    "<tr><td><@depth@><a href=\"//<@taxBrowserURL@>?id=<@taxid@>\" title=\"Show taxonomy info "
    "for <@scientific_name@> (taxid <@taxid@>)\" target=\"lnktx<@rid@>\"><@scientific_name@>"
    "</a></td><td><@numhits@></td><td><@numOrgs@></td><td><@descr_abbr@></td></tr>";

// Fills the disable_* placeholders of an organism header at either end of the list, where there is
// no previous or next organism to go to.
const char* const kDisabled = "disabled=\"disabled\"";

}  // namespace

// Collects the organisms and their hit lines at once, while the taxonomy tree waits until a
// lineage or taxonomy report asks for it. The line length is raised to at least 100, so a request
// for 60 gives 100. Throws when a service connection is asked for and cannot be made.
CTaxFormat::CTaxFormat(const CSeq_align_set& seqalign, CScope& scope, unsigned int displayOption,
                       bool connectToTaxServer, unsigned int lineLength)
    : m_SeqAlignSet(&seqalign),
      m_Scope(scope),
      m_Rid("0"),
      m_DisplayOption(displayOption),
      m_ConnectToTaxServer(connectToTaxServer),
      m_LineLength(std::max(lineLength, 100u))
{
    m_Protocol = CAlignFormatUtil::GetProtocol();
    // Has to come before x_InitTaxInfoMap, which looks up the group names through this client as
    // it meets each new organism. With no client yet, the names from the database would stay.
    if (m_ConnectToTaxServer) {
        x_InitTaxClient();
    }
    x_InitTaxInfoMap();

    m_ConfigFile.reset(new std::ifstream(".vornrc"));
    // An empty registry is put in place first, so the lookup of TAX_BROWSER below has an object to
    // ask when the file is absent or reading it throws.
    m_ConfigRegistry.reset(new CVornRegistry);
    if (*m_ConfigFile) {
        try {
            m_ConfigRegistry.reset(new CVornRegistry(*m_ConfigFile));
        } catch (const CException& e) {
            ERR_POST(Warning << "Format configuration .vornrc cannot be read: " << e.GetMsg());
        }
    }
    m_TaxBrowserURL = m_ConfigRegistry->Get("TOVINFMTUTIL", "TAX_BROWSER");
    if ( !m_TaxBrowserURL.empty() ) {
        m_TaxBrowserURL = CAlignFormatUtil::CheckedUrl("TAX_BROWSER", m_TaxBrowserURL);
    }
    // Tested again after the check, because CheckedUrl may hand back an empty string; a missing
    // and a refused setting thus end in the same default.
    if (m_TaxBrowserURL.empty()) {
        m_TaxBrowserURL = kTaxBrowserURL;
    }
    // The protocol is settled here once, so the methods that insert m_TaxBrowserURL later need not
    // replace it themselves.
    m_TaxBrowserURL = CAlignFormatUtil::MapTemplate(m_TaxBrowserURL, "protocol", m_Protocol);

    // Every display option other than eHtml gets the text templates of the organism report. The
    // lineage and taxonomy templates below have one form for all options.
    const bool text = m_DisplayOption != eHtml;
    m_Templates.reset(new SReportTemplates);
    m_Templates->nameLinkTmpl = kNameLinkTmpl;
    m_Templates->orgTableTmpl = text ? kOrgTableText : kOrgTableHtml;
    m_Templates->orgHeaderTmpl = text ? kOrgHeaderText : kOrgHeaderHtml;
    m_Templates->orgTableHeaderTmpl = text ? kOrgTableHeaderText : kOrgTableHeaderHtml;
    m_Templates->orgRowTmpl = text ? std::string(kOrgRowText) : kOrgRowHtml;
    m_Templates->seqListInputTmpl = kSeqListInputTmpl;
    m_Templates->lineageTableTmpl = kLineageTableTmpl;
    m_Templates->lineageHeaderTmpl = kLineageHeaderTmpl;
    m_Templates->lineageTableHeaderTmpl = kLineageTableHeaderTmpl;
    m_Templates->lineageRowTmpl = kLineageRowTmpl;
    m_Templates->taxTableTmpl = kTaxTableTmpl;
    m_Templates->taxHeaderTmpl = kTaxRowTmpl;
    m_Templates->taxTableHeaderTmpl = kTaxTableHeaderTmpl;
    m_Templates->taxRowTmpl = kTaxRowTmpl;
}

CTaxFormat::~CTaxFormat(void)
{
    // The iterator stands in the client's tree: it goes first.
    m_TreeIterator.Reset();
    if (m_TaxClient) {
        m_TaxClient->Fini();
    }
    // m_ResTaxInfo owns the hit lines. The records in m_TreeTaxInfo and m_LineageList hold copies
    // of the same pointers and must not delete them. A line stands in one organism's list only,
    // also after x_LoadTaxTree has merged two taxids, so it is deleted once.
    if (m_ResTaxInfo) {
        for (auto& entry : m_ResTaxInfo->seqTaxInfoMap) {
            for (SSeqInfo* line : entry.second.seqInfoList) {
                delete line;
            }
        }
    }
}

// Connects on the first call and returns at once on later ones. The constructor calls it only on
// request, but x_LoadTaxTree calls it in any case, so the lineage and taxonomy reports connect
// even when the caller asked for no service.
void CTaxFormat::x_InitTaxClient(void)
{
    if (m_TaxClient) {
        return;
    }
    m_TaxClient.reset(new CTaxon1);
    m_TaxClient->Init();
    if ( !m_TaxClient->IsAlive() ) {
        VORN_THROW(CException, eUnknown,
                   "Cannot connect to tax server. " + m_TaxClient->GetLastError());
    }
}

// Turns the alignments into hit lines and groups them by organism through x_InitTovinDBTaxInfo. A
// sequence with several definition lines gives one hit line for each that passes the filter, so it
// can appear under several organisms. A sequence with no definition lines gives a single line
// under taxid 0.
void CTaxFormat::x_InitTaxInfoMap(void)
{
    m_ResTaxInfo.reset(new SResultTaxInfo);
    CConstRef<CSeq_id> previous;
    for (const CRef<CSeq_align>& align : m_SeqAlignSet->Get()) {
        const CSeq_id& subject = align->GetSeq_id(1);
        // Consecutive alignments to the same subject give hit lines once, with the scores of the
        // first of them. This counts on the alignments of a subject standing together: in the
        // order A, A, B, A the subject A is taken twice.
        if (previous  &&  subject.Compare(*previous) == CSeq_id::eSeqIdMatch_Yes) {
            continue;
        }
        int score = 0, sum_n = 0, num_ident = 0;
        double bits = 0, evalue = 0;
        std::list<std::string> use_this_seq;
        CAlignFormatUtil::GetAlnScores(*align, score, bits, evalue, sum_n, num_ident,
                                       use_this_seq);
        try {
            CBioseq_Handle handle = m_Scope.GetBioseqHandle(subject);
            if ( !handle ) {
                VORN_THROW(CException, eUnknown, "the sequence cannot be found");
            }
            CConstRef<CBioseq> bioseq = handle.GetBioseqCore();
            CRef<CTovin_def_line_set> lines =
                bioseq ? CSeqDB::ExtractTovinDefline(*bioseq) : CRef<CTovin_def_line_set>();
            // The set of definition lines may be missing or empty; both cases go to the other
            // branch, which builds the line from the sequence's own ids.
            if (lines  &&  !lines->Get().empty()) {
                int display_gi = 0;
                for (const CRef<CTovin_def_line>& line : lines->Get()) {
                    SSeqInfo* info = x_FillTaxDispParams(*line, handle, bits, evalue, use_this_seq);
                    // A null result means that the definition line does not match use_this_seq. It
                    // is passed over without being counted as left out.
                    if ( !info ) {
                        continue;
                    }
                    // Holds the line until it is in an organism's list. If a lookup throws before
                    // that, the line is freed here; once x_InitTovinDBTaxInfo returns, the list
                    // has it and the destructor of CTaxFormat will delete it.
                    std::unique_ptr<SSeqInfo> owned(info);
                    // The lines of one sequence share one display gi, looked up for the first line
                    // that passes the filter. While the lookup yields 0, it is repeated for the
                    // next line.
                    if (display_gi == 0) {
                        TGi gi = 0;
                        CAlignFormatUtil::GetDisplayIds(handle, *info->seqId, use_this_seq, &gi);
                        display_gi = gi;
                    }
                    info->displayGi = display_gi;
                    x_InitTovinDBTaxInfo(owned.get());
                    owned.release();
                }
            } else {
                std::unique_ptr<SSeqInfo> owned(x_FillTaxDispParams(handle, bits, evalue));
                x_InitTovinDBTaxInfo(owned.get());
                owned.release();
            }
        } catch (const CException& e) {
            // The rest of the subject is left out; the owner tells the
            // reader which, once a reason.
            SLeftOut& left_out = m_LeftOut[e.GetMsg()];
            // The message text is the key, so failures with the same reason share one entry, which
            // names the first subject and counts the rest.
            if (left_out.count++ == 0) {
                left_out.first = subject.AsFastaString();
            }
            continue;
        }
        previous.Reset(&subject);
    }
}

// Adds the counts of one result to a running total, reason by reason. The first subject already in
// the total stays: a total of 2 starting with A, joined by 3 starting with B, becomes 5 and still
// names A.
void CTaxFormat::AddLeftOut(TLeftOut& total, const TLeftOut& more)
{
    for (const auto& entry : more) {
        SLeftOut& sum = total[entry.first];
        if (sum.count == 0) {
            sum.first = entry.second.first;
        }
        sum.count += entry.second.count;
    }
}

// Posts one warning per reason and empties the map, so a second call does not repeat them. With a
// count of 3 the text names the first subject and adds "(and 2 more subjects for the same
// reason)"; with a count of 1 it adds nothing.
void CTaxFormat::PostLeftOut(TLeftOut& left_out)
{
    for (const auto& entry : left_out) {
        const SLeftOut& subjects = entry.second;
        std::string text = "Organism report: " + subjects.first + " is left out: " + entry.first;
        if (subjects.count > 1) {
            text += " (and " + NStr::SizetToString(subjects.count - 1) +
                    (subjects.count == 2 ? " more subject" : " more subjects") +
                    " for the same reason)";
        }
        ERR_POST(Warning << text);
    }
    left_out.clear();
}

// Builds the hit line of one definition line, or returns null when a list of wanted sequences is
// given and this one is not in it. The caller owns the result and still has to set displayGi,
// which is shared by all lines of the sequence.
CTaxFormat::SSeqInfo* CTaxFormat::x_FillTaxDispParams(const CTovin_def_line& bdl,
                                                      const CBioseq_Handle& bsp_handle,
                                                      double bits, double evalue,
                                                      std::list<std::string>& use_this_seq)
{
    const std::list<CRef<CSeq_id>>& ids = bdl.GetSeqid();
    const TGi gi = CAlignFormatUtil::GetGiForSeqIdList(ids);
    CRef<CSeq_id> best = BestIdByWorstRank(ids);
    if ( !use_this_seq.empty()  &&
         !CAlignFormatUtil::MatchSeqInSeqList(gi, best, use_this_seq) ) {
        return nullptr;
    }
    SSeqInfo* info = new SSeqInfo;
    info->gi = gi;
    info->seqId = best;
    info->label = CAlignFormatUtil::GetLabel(info->seqId, false);
    std::string total, raw;
    CAlignFormatUtil::GetScoreString(evalue, bits, 0, 0, info->evalue, info->bitScore, total,
                                     raw);
    // A definition line without a taxid goes under 0, the same group as sequences without
    // definition lines.
    info->taxid = bdl.IsSetTaxid() ? bdl.GetTaxid() : 0;
    info->title = bdl.IsSetTitle() ? bdl.GetTitle() : std::string();
    if (info->title.empty()) {
        info->title = GenerateTitle(bsp_handle);
    }
    // The column widths must have seen all lines before the first row is written, so they are
    // gathered here and not while printing.
    if (m_DisplayOption == eText) {
        x_InitTextFormatInfo(info);
    }
    return info;
}

// Variant for a sequence without definition lines: the ids come from the sequence itself, no
// filter is applied, and the result is not null. Here displayGi is set at once, since there are no
// sibling lines to share it with.
CTaxFormat::SSeqInfo* CTaxFormat::x_FillTaxDispParams(const CBioseq_Handle& bsp_handle,
                                                      double bits, double evalue)
{
    const std::list<CRef<CSeq_id>> ids = SequenceIds(bsp_handle);
    SSeqInfo* info = new SSeqInfo;
    info->gi = CAlignFormatUtil::FindGi(ids);
    info->seqId = BestIdByWorstRank(ids);
    info->label = CAlignFormatUtil::GetLabel(info->seqId, false);
    std::string total, raw;
    CAlignFormatUtil::GetScoreString(evalue, bits, 0, 0, info->evalue, info->bitScore, total,
                                     raw);
    info->taxid = 0;
    info->displayGi = info->gi;
    info->title = GenerateTitle(bsp_handle);
    if (m_DisplayOption == eText) {
        x_InitTextFormatInfo(info);
    }
    return info;
}

// Puts a hit line under its organism, creating the organism's record at the first line with that
// taxid. The list then holds the pointer for good. Names are looked up only on creation, so later
// lines of the organism cost no database or service call.
void CTaxFormat::x_InitTovinDBTaxInfo(SSeqInfo* seqInfo)
{
    const int taxid = seqInfo->taxid;
    auto found = m_ResTaxInfo->seqTaxInfoMap.find(taxid);
    if (found != m_ResTaxInfo->seqTaxInfoMap.end()) {
        STaxInfo& org = found->second;
        // Both lists grow in step with seqInfoList. Lines with gi 11 and 12 and labels A and B
        // give "11,12" and "A, B"; the different separators are part of the two formats.
        org.giList += "," + NStr::IntToString(seqInfo->gi);
        org.accList += ", " + seqInfo->label;
        org.seqInfoList.push_back(seqInfo);
        return;
    }
    SSeqDBTaxInfo record;
    CSeqDB::GetTaxInfo(taxid, record);
    STaxInfo org;
    org.taxid = taxid;
    org.commonName = record.common_name;
    org.scientificName = record.scientific_name;
    org.tovinName = record.tovin_name;
    org.giList = NStr::IntToString(seqInfo->gi);
    org.accList = seqInfo->label;
    // Comes before the line is put into the list: if the service lookup throws, neither the map
    // nor orderedTaxids has been touched and the caller still owns the line.
    x_InitTovinNameTaxInfo(org);
    org.seqInfoList.push_back(seqInfo);
    m_ResTaxInfo->seqTaxInfoMap[taxid] = org;
    // Keeps the order in which organisms are first met, which the map, sorted by taxid, would
    // lose. The organism report follows this order, and its first entry becomes the reference of
    // the lineage report.
    m_ResTaxInfo->orderedTaxids.push_back(taxid);
}

// Group names come from the taxonomy service only; without it the
// database's names stay.
void CTaxFormat::x_InitTovinNameTaxInfo(STaxInfo& taxInfo)
{
    if ( !m_TaxClient  ||  !m_TaxClient->IsAlive() ) {
        return;
    }
    m_TaxClient->GetTovinName(taxInfo.taxid, taxInfo.tovinName);
    CTaxon1::TNameList names;
    taxInfo.tovinNameTaxid =
        m_TaxClient->SearchTaxIdByName(taxInfo.tovinName, CTaxon1::eSearch_Default, &names);
    // With -1 the search gave no single taxid, so the returned candidates are searched for one
    // whose name is of the "tovin name" class. If several qualify the last one counts; if none
    // does, -1 stays.
    if (taxInfo.tovinNameTaxid == -1) {
        const short tovin_class = m_TaxClient->GetNameClassId("tovin name");
        for (const CRef<CTaxon1_name>& name : names) {
            if (name->IsSetTaxid()  &&  name->IsSetCde()  &&  name->GetCde() == tovin_class) {
                taxInfo.tovinNameTaxid = name->GetTaxid();
            }
        }
    }
}

// Widens the shared columns to fit this line and recomputes what is left for the description. The
// floors 9, 5 and 7 are the lengths of the headings "Accession", "Score" and "E-value". With a
// line length of 100, a 12-character label and short scores, the description gets 100 - 12 - 5 - 7
// - 4 = 72.
void CTaxFormat::x_InitTextFormatInfo(SSeqInfo* seqInfo)
{
    m_MaxAccLength = std::max({m_MaxAccLength, 9u, unsigned(seqInfo->label.size())});
    m_MaxScoreLength = std::max({m_MaxScoreLength, 5u, unsigned(seqInfo->bitScore.size())});
    m_MaxEvalueLength = std::max({m_MaxEvalueLength, 7u, unsigned(seqInfo->evalue.size())});
    m_MaxDescrLength = m_LineLength - m_MaxAccLength - m_MaxScoreLength - m_MaxEvalueLength - 4;
}

// Titles, accessions and organism names come from the database: in HTML
// they are text, never markup.
std::string CTaxFormat::x_Encoded(const std::string& text) const
{
    return m_DisplayOption == eHtml ? CHTMLHelper::HTMLEncode(text) : text;
}

// Fills the placeholders that belong to one hit line. Those of the organism are left for
// x_MapTaxInfoTemplate, so a row that needs both passes through both methods.
std::string CTaxFormat::x_MapSeqTemplate(std::string seqTemplate, SSeqInfo* seqInfo)
{
    typedef CAlignFormatUtil U;
    std::string text = U::MapTemplate(seqTemplate, "gi", Int8(seqInfo->gi));
    text = U::MapTemplate(text, "disp_gi", Int8(seqInfo->displayGi));
    // The title is cut to 60 characters before it is encoded. Cutting afterwards could split an
    // entity such as &amp; and leave broken markup.
    text = U::MapTemplate(text, "descr_abbr", x_Encoded(seqInfo->title.substr(0, 60)));
    text = U::MapTemplate(text, "rid", m_Rid);
    if (m_DisplayOption == eText) {
        // In text mode the values are padded to the common widths, which makes the rows line up
        // under the headings that DisplayOrgReport pads with the same numbers.
        text = U::MapSpaceTemplate(text, "acc", seqInfo->label, m_MaxAccLength,
                                   U::fSpacesAtEnd);
        text = U::MapSpaceTemplate(text, "descr_text", seqInfo->title, m_MaxDescrLength,
                                   U::fSpacesAtEnd);
        text = U::MapSpaceTemplate(text, "score", seqInfo->bitScore, m_MaxScoreLength,
                                   U::fSpacesAtEnd);
        text = U::MapSpaceTemplate(text, "evalue", seqInfo->evalue, m_MaxEvalueLength,
                                   U::fSpacesAtEnd);
    } else {
        text = U::MapTemplate(text, "acc", x_Encoded(seqInfo->label));
        text = U::MapTemplate(text, "descr", x_Encoded(seqInfo->title));
        text = U::MapTemplate(text, "score", seqInfo->bitScore);
        text = U::MapTemplate(text, "evalue", seqInfo->evalue);
        text = U::MapTemplate(text, "protocol", m_Protocol);
    }
    return text;
}

// Fills the placeholders that belong to an organism or tree node. The order matters: the link
// template goes in first, because it brings in tovin_name, tv_taxid, taxBrowserURL and rid, which
// the later steps replace.
std::string CTaxFormat::x_MapTaxInfoTemplate(std::string tableRowTemplate,
                                             STaxInfo seqsForTaxID, unsigned int depth)
{
    typedef CAlignFormatUtil U;
    std::string text = U::MapTemplate(tableRowTemplate, "tovin_name_link",
                                      m_Templates->nameLinkTmpl);
    text = U::MapTemplate(text, "scientific_name", x_Encoded(seqsForTaxID.scientificName));
    // The common name is shown in parentheses, and only when it differs from the scientific name;
    // otherwise the header would say the same name twice.
    text = U::MapTemplate(text, "common_name",
                          seqsForTaxID.commonName != seqsForTaxID.scientificName
                              ? "(" + x_Encoded(seqsForTaxID.commonName) + ")"
                              : std::string());
    text = U::MapTemplate(text, "tovin_name", x_Encoded(seqsForTaxID.tovinName));
    if (m_DisplayOption == eText) {
        text = U::AddSpaces(text, m_LineLength, 25);
    }
    text = U::MapTemplate(text, "tv_taxid", Int8(seqsForTaxID.tovinNameTaxid));
    text = U::MapTemplate(text, "taxid", Int8(seqsForTaxID.taxid));
    text = U::MapTemplate(text, "taxBrowserURL", m_TaxBrowserURL);
    text = U::MapTemplate(text, "rid", m_Rid);
    // A record with hit lines of its own shows their number; one without shows numHits, the total
    // that CUpwardTreeFiller gathered from the nodes below it.
    text = U::MapTemplate(text, "numhits",
                          Int8(seqsForTaxID.seqInfoList.empty() ? seqsForTaxID.numHits
                                                                : seqsForTaxID.seqInfoList.size()));
    // Indentation is one dot per level, so a depth of 3 gives "..." and a depth of 0 gives
    // nothing.
    text = U::MapTemplate(text, "depth", std::string(depth, '.'));
    return text;
}

// Writes the organisms in the order they were first met, each as a header followed by its hit
// lines. The report is put together as one string and sent to the stream at the end, so an
// exception on the way leaves the stream untouched.
void CTaxFormat::DisplayOrgReport(std::ostream& out)
{
    typedef CAlignFormatUtil U;
    if (m_MaxAccLength == 0) {
        // No hit line set the column widths: the labels' own.
        SSeqInfo none;
        x_InitTextFormatInfo(&none);
    }
    const std::vector<int>& taxids = m_ResTaxInfo->orderedTaxids;
    std::string rows;
    std::string inputs;
    for (size_t i = 0; i < taxids.size(); ++i) {
        const int taxid = taxids[i];
        STaxInfo org = m_ResTaxInfo->seqTaxInfoMap[taxid];
        // Decided by what the caller asked for, not by whether a client exists: a lineage report
        // may have connected one since, but the group names in these records were collected
        // without it.
        const std::string header_template =
            m_ConnectToTaxServer ? m_Templates->orgHeaderTmpl
                                 : (m_DisplayOption != eHtml ? kOrgHeaderNoServiceText
                                                             : kOrgHeaderNoServiceHtml);
        std::string header = x_MapTaxInfoTemplate(header_template, org, 0);
        // The neighbours come from the ordered list. For organisms 7, 9 and 4, the header of 9
        // gets 7 as previous and 4 as next; 7 has an empty previous and 4 an empty next, each with
        // the disabled attribute.
        const bool last = i + 1 == taxids.size();
        header = U::MapTemplate(header, "next_taxid",
                                last ? std::string() : NStr::IntToString(taxids[i + 1]));
        header = U::MapTemplate(header, "disable_nexttaxid", last ? kDisabled : "");
        header = U::MapTemplate(header, "prev_taxid",
                                i == 0 ? std::string() : NStr::IntToString(taxids[i - 1]));
        header = U::MapTemplate(header, "disable_prevtaxid", i == 0 ? kDisabled : "");
        header = U::MapTemplate(header, "disable_top", i == 0 ? kDisabled : "");
        std::string org_rows;
        for (SSeqInfo* line : org.seqInfoList) {
            org_rows += x_MapSeqTemplate(m_Templates->orgRowTmpl, line);
        }
        rows += header + org_rows;
        std::string input = U::MapTemplate(m_Templates->seqListInputTmpl, "giList", org.giList);
        inputs += U::MapTemplate(input, "taxid", Int8(taxid));
    }
    std::string report = U::MapTemplate(m_Templates->orgTableTmpl, "table_rows", rows);
    // The headings are padded here, after all rows are known, with the widths that the rows used.
    // The hidden gi lists go into the HTML form only.
    if (m_DisplayOption == eText) {
        report = U::MapTemplate(report, "org_report_caption",
                                U::AddSpaces("Organism Report", m_LineLength, 9));
        report = U::MapSpaceTemplate(report, "acc_hd", "Accession", m_MaxAccLength,
                                     U::fSpacesAtEnd);
        report = U::MapSpaceTemplate(report, "descr_hd", "Description", m_MaxDescrLength,
                                     U::fSpacesCentered);
        report = U::MapSpaceTemplate(report, "score_hd", "Score", m_MaxScoreLength,
                                     U::fSpacesAtEnd);
        report = U::MapSpaceTemplate(report, "evalue_hd", "E-value", m_MaxEvalueLength,
                                     U::fSpacesAtEnd);
    } else {
        report = U::MapTemplate(report, "taxidToSeqsMap", inputs);
    }
    out << report;
}


namespace {

typedef ITreeIterator::EAction TAction;

// Joins ids into one string, with the prefix before each id: 1 and 5 with a space and "partx_"
// give "partx_1 partx_5". No ids give an empty string.
std::string s_JoinIds(const std::vector<int>& ids, const char* separator,
                      const char* prefix = "")
{
    std::string text;
    for (int id : ids) {
        if ( !text.empty() ) {
            text += separator;
        }
        text += prefix + NStr::IntToString(id);
    }
    return text;
}

// The second argument may be a single id or a whole list. Adding "8,9" to "7" gives "7,8,9", and
// an empty list takes the addition without a leading comma.
void s_AppendTaxid(std::string& list, const std::string& more)
{
    if ( !list.empty() ) {
        list += ",";
    }
    list += more;
}

std::string s_GetLineageString(const std::vector<int>& lineage)
{
    return s_JoinIds(lineage, " ");
}

// Descending by text, not by number.
bool s_CompareLineages(const CTaxFormat::STaxInfo& a, const CTaxFormat::STaxInfo& b)
{
    // In the lineage report the lineages compared are the parts shared with one reference. When
    // one is the beginning of another, the longer compares greater: "1 5 9" comes before "1 5",
    // which comes before "1". So the organism sharing most stands first, and DisplayLineageReport
    // relies on that.
    return s_GetLineageString(a.lineage) > s_GetLineageString(b.lineage);
}

void s_Fail(const std::string& message)
{
    VORN_THROW(CException, eUnknown, message);
}

}  // namespace

// Normally there is nothing left to free, since Execute deletes each record when done. This covers
// a traversal that stops or throws while branches are still open.
CUpwardTreeFiller::~CUpwardTreeFiller(void)
{
    for (CTaxFormat::STaxInfo* open : m_Nodes) {
        delete open;
    }
    delete m_Curr;
}

// Makes a fresh record for a tree node and leaves it in m_Curr as well as returning it. Hit lines
// are copied as pointers if the node's taxid occurs in the alignments; their ownership does not
// move.
CTaxFormat::STaxInfo* CUpwardTreeFiller::x_InitTaxInfo(const ITaxon1Node* node)
{
    CTaxFormat::STaxInfo* info = new CTaxFormat::STaxInfo;
    info->taxid = node->GetTaxId();
    info->scientificName = node->GetName();
    info->tovinName = node->GetTovinName();
    auto found = m_SeqTaxInfoMap.find(info->taxid);
    if (found != m_SeqTaxInfoMap.end()) {
        info->seqInfoList = found->second.seqInfoList;
    }
    m_Curr = info;
    return info;
}

void CUpwardTreeFiller::x_Trace(const char* event) const
{
    if (m_Debug  &&  m_Curr) {
        std::cerr << event << " for taxid: " << m_Curr->taxid << " " << m_Curr->scientificName
                  << "\n";
    }
}

// Opens a node that has children. Its record waits on the m_Nodes stack while the children are
// visited, and Execute adds their totals to the record on top. m_Curr is cleared so that the first
// child is not mistaken for this node.
TAction CUpwardTreeFiller::LevelBegin(const ITaxon1Node* node)
{
    CTaxFormat::STaxInfo* info = x_InitTaxInfo(node);
    x_Trace("Begin branch");
    if ( !m_Nodes.empty() ) {
        ++m_Nodes.back()->numChildren;
    }
    m_Nodes.push_back(info);
    m_Curr = nullptr;
    return ITreeIterator::eAction_Continue;
}

// Closes the branch: the record leaves the stack and becomes m_Curr, where the Execute call for
// the same node finds it by taxid. The record below it on the stack is then the parent that
// receives its totals.
TAction CUpwardTreeFiller::LevelEnd(const ITaxon1Node*)
{
    m_Curr = m_Nodes.back();
    x_Trace("End branch");
    m_Nodes.pop_back();
    return ITreeIterator::eAction_Continue;
}

// Completes one node, adds its totals to the parent and records it in the result unless it is
// pruned. For leaves 8 with 3 hit lines and 9 with 2 under a parent 7 with 1 of its own, the
// parent ends with numHits 6, numOrgs 3 and taxidList "8,9,7".
TAction CUpwardTreeFiller::Execute(const ITaxon1Node* node)
{
    bool dropped = false;
    if (m_Curr  &&  m_Curr->taxid == node->GetTaxId()) {
        // A node with children, back from its LevelEnd.
        m_Curr->numHits += unsigned(m_Curr->seqInfoList.size());
        // A node with no hit lines of its own and fewer than two counted children only passes a
        // single branch on, so it is left out of the reports. Its totals still go up to the parent
        // below, and no hits are lost by the pruning.
        if (m_Curr->seqInfoList.empty()  &&  m_Curr->numChildren < 2) {
            dropped = true;
            x_Trace("Removed branch");
        }
        if ( !m_Curr->seqInfoList.empty() ) {
            ++m_Curr->numOrgs;
            s_AppendTaxid(m_Curr->taxidList, NStr::IntToString(m_Curr->taxid));
        }
    } else {
        delete m_Curr;
        x_InitTaxInfo(node);
        x_Trace("Terminal node");
        // A terminal node counts as one organism and is always kept, since the pruning above
        // concerns only nodes with children.
        m_Curr->numOrgs = 1;
        m_Curr->numChildren = 0;
        m_Curr->numHits = unsigned(m_Curr->seqInfoList.size());
        m_Curr->taxidList = NStr::IntToString(m_Curr->taxid);
    }
    if ( !m_Nodes.empty() ) {
        CTaxFormat::STaxInfo* parent = m_Nodes.back();
        parent->numHits += m_Curr->numHits;
        parent->numOrgs += m_Curr->numOrgs;
        s_AppendTaxid(parent->taxidList, m_Curr->taxidList);
        if ( !m_Curr->seqInfoList.empty() ) {
            ++parent->numChildren;
        }
    }
    if ( !dropped ) {
        x_InitTreeTaxInfo();
    }
    // Nothing refers to the record once its totals are passed on.
    delete m_Curr;
    m_Curr = nullptr;
    return ITreeIterator::eAction_Continue;
}

// Copies the finished node into the result and notes its place in the order. Children are
// completed before their parent, so orderedTaxids is bottom-up here and x_InitOrgTaxMetaData turns
// it round. Depth and lineage are left for CDownwardTreeFiller.
void CUpwardTreeFiller::x_InitTreeTaxInfo(void)
{
    if (m_TreeTaxInfo->seqTaxInfoMap.count(m_Curr->taxid)) {
        return;
    }
    CTaxFormat::STaxInfo& copy = m_TreeTaxInfo->seqTaxInfoMap[m_Curr->taxid];
    copy.taxid = m_Curr->taxid;
    copy.commonName = m_Curr->commonName;
    copy.scientificName = m_Curr->scientificName;
    copy.tovinName = m_Curr->tovinName;
    copy.seqInfoList = m_Curr->seqInfoList;
    copy.taxidList = m_Curr->taxidList;
    copy.numHits = m_Curr->numHits;
    copy.numOrgs = m_Curr->numOrgs;
    copy.numChildren = m_Curr->numChildren;
    m_TreeTaxInfo->orderedTaxids.push_back(m_Curr->taxid);
}

// Asks with count and not with the index operator, which would add an empty record for a pruned
// node and so bring it back into the map.
bool CDownwardTreeFiller::x_IsKept(const ITaxon1Node* node) const
{
    return m_TreeTaxInfoMap->count(node->GetTaxId()) != 0;
}

void CDownwardTreeFiller::x_Trace(const char* event, const ITaxon1Node* node) const
{
    if (m_Debug) {
        std::cerr << event << " for taxid: " << node->GetTaxId() << " " << node->GetName()
                  << " depth: " << m_Depth << " lineage: " << s_JoinIds(m_Lineage, ",")
                  << "\n";
    }
}

// Stores the number and the ids of the kept ancestors. The node's own id joins m_Lineage only in
// its LevelBegin, so a lineage does not include the node itself.
TAction CDownwardTreeFiller::Execute(const ITaxon1Node* node)
{
    if (x_IsKept(node)) {
        CTaxFormat::STaxInfo& info = (*m_TreeTaxInfoMap)[node->GetTaxId()];
        info.depth = unsigned(m_Depth);
        info.lineage = m_Lineage;
        x_Trace("Execute branch", node);
    }
    return ITreeIterator::eAction_Continue;
}

// Pruned nodes add neither a level nor an id. With 1 kept, its child 5 pruned and 7 below that, 7
// gets depth 1 and lineage 1, as if it hung directly under 1. LevelEnd has to apply the same test,
// or the depth and the lineage would run apart.
TAction CDownwardTreeFiller::LevelBegin(const ITaxon1Node* node)
{
    if (x_IsKept(node)) {
        ++m_Depth;
        m_Lineage.push_back(node->GetTaxId());
        x_Trace("Begin branch", node);
    }
    return ITreeIterator::eAction_Continue;
}

TAction CDownwardTreeFiller::LevelEnd(const ITaxon1Node* node)
{
    if (x_IsKept(node)) {
        --m_Depth;
        m_Lineage.pop_back();
        x_Trace("End branch", node);
    }
    return ITreeIterator::eAction_Continue;
}

// True only for a taxid with hit lines. A record with an empty list counts as absent, and the
// lookup uses find so that asking about an inner node adds no record.
bool CTaxFormat::isTaxidInAlign(int taxid)
{
    auto found = m_ResTaxInfo->seqTaxInfoMap.find(taxid);
    return found != m_ResTaxInfo->seqTaxInfoMap.end()  &&
           !found->second.seqInfoList.empty();
}

// Loads the part of the taxonomy that holds the report's organisms and brings their taxids up to
// date with the service. Both the map and the order in m_ResTaxInfo can change here, so this runs
// before the tree is traversed.
void CTaxFormat::x_LoadTaxTree(void)
{
    static const char* const kLoadFailed = "Taxonomic load was not successfull.";
    x_InitTaxClient();
    if (m_TaxTreeLoaded) {
        return;
    }
    // A copy, because the loop below rewrites orderedTaxids while walking over the ids as they
    // were.
    std::vector<int> ids = m_ResTaxInfo->orderedTaxids;
    std::vector<int> join;
    if ( !m_TaxClient->IsAlive() ) {
        s_Fail(kLoadFailed);
    }
    m_TaxClient->GetPopsetJoin(ids, join);
    if (ids.empty()) {
        s_Fail(kLoadFailed);
    }
    bool loaded = false;
    std::vector<int>& ordered = m_ResTaxInfo->orderedTaxids;
    std::map<int, STaxInfo>& orgs = m_ResTaxInfo->seqTaxInfoMap;
    std::vector<size_t> repeated;
    for (size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        if ( !m_TaxClient->IsAlive() ) {
            break;
        }
        const ITaxon1Node* node = nullptr;
        // Stays true once one load has succeeded. A failure on the first id therefore ends the
        // whole report, while a failure on a later one is tolerated.
        loaded = m_TaxClient->LoadSubtreeEx(id, 0, &node) || loaded;
        if ( !loaded ) {
            s_Fail(kLoadFailed);
        }
        if ( !node  ||  node->GetTaxId() == id ) {
            continue;
        }
        // The service answered with a different taxid, so the record is moved to that key. Without
        // this the tree's nodes would not find their hit lines, as CUpwardTreeFiller looks them up
        // by the taxid of the node.
        const int current = node->GetTaxId();
        if (m_Debug) {
            std::cerr << "*******TAXID MISMATCH: changing " << id << " to " << current
                      << "-\n";
        }
        STaxInfo& old = orgs[id];
        old.taxid = current;
        for (SSeqInfo* line : old.seqInfoList) {
            line->taxid = current;
        }
        auto present = orgs.find(current);
        if (present == orgs.end()) {
            orgs[current] = old;
        } else {
            // Two ids merged into one: the organism takes both sets of hit
            // lines, so none is lost, and is listed once.
            STaxInfo& into = present->second;
            into.seqInfoList.insert(into.seqInfoList.end(), old.seqInfoList.begin(),
                                    old.seqInfoList.end());
            into.giList += "," + old.giList;
            into.accList += ", " + old.accList;
            // The position is only noted, because removing it now would shift the entries that the
            // index i still has to match.
            repeated.push_back(i);
        }
        ordered[i] = current;
        // Has to come last, since old refers to the record being erased. The hit lines live on
        // through the pointers already copied to the other record.
        orgs.erase(id);
    }
    // Goes from the back so that the positions noted earlier stay valid. With order 10, 20, 30 and
    // 20 merged into 10, the loop leaves 10, 10, 30 and position 1 is removed here, giving 10, 30.
    for (auto r = repeated.rbegin(); r != repeated.rend(); ++r) {
        ordered.erase(ordered.begin() + std::ptrdiff_t(*r));
    }
    if (m_TaxClient->IsAlive()) {
        if ( !loaded ) {
            s_Fail(kLoadFailed);
        }
        // Loads the ids that GetPopsetJoin returned besides the organisms' own. The results are
        // not checked, and the loop just stops if the connection goes.
        for (int id : join) {
            if ( !m_TaxClient->IsAlive() ) {
                break;
            }
            m_TaxClient->LoadSubtreeEx(id, 0, nullptr);
        }
    } else if ( !loaded ) {
        s_Fail(kLoadFailed);
    }
    m_TaxTreeLoaded = true;
    if ( !m_TaxClient->IsAlive() ) {
        s_Fail("Cannot connect to tax server. " + m_TaxClient->GetLastError());
    }
    m_TreeIterator = m_TaxClient->GetTreeIterator(CTaxon1::eTreeMode_Full);
}

// Builds m_TreeTaxInfo in two passes. The upward pass gathers totals and prunes; the downward pass
// adds depth and lineage and needs the pruned map, so the order is fixed. Without an iterator
// m_TreeTaxInfo stays null, which the reports have to allow for.
void CTaxFormat::x_InitOrgTaxMetaData(void)
{
    if ( !m_TreeIterator ) {
        return;
    }
    CUpwardTreeFiller upward(m_ResTaxInfo->seqTaxInfoMap, m_Debug);
    m_TreeIterator->TraverseUpward(upward, ~0u);
    // The member takes over the map made by the upward pass, and the downward pass then fills in
    // the same records.
    m_TreeTaxInfo.reset(upward.GetTreeTaxInfo());
    // Bottom-up becomes top-down, so that in the taxonomy report a parent's row stands above the
    // rows of its children.
    std::reverse(m_TreeTaxInfo->orderedTaxids.begin(), m_TreeTaxInfo->orderedTaxids.end());
    CDownwardTreeFiller downward(&m_TreeTaxInfo->seqTaxInfoMap, m_Debug);
    m_TreeIterator->TraverseDownward(downward, ~0u);
    x_PrintTaxInfo(m_TreeTaxInfo->orderedTaxids, "Taxonomy tree");
}

// Does the costly steps on the first report only; later lineage and taxonomy reports reuse the
// loaded tree and the finished records.
void CTaxFormat::x_InitTaxReport(void)
{
    if ( !m_TaxTreeLoaded ) {
        x_LoadTaxTree();
    }
    if ( !m_TreeTaxInfo ) {
        x_InitOrgTaxMetaData();
    }
}

void CTaxFormat::x_InitLineageReport(void)
{
    x_InitTaxReport();
    if (m_LineageList.empty()) {
        x_InitLineageMetaData();
    }
}

// Reduces each organism's lineage to what it shares with the first organism in report order, then
// sorts the organisms by it. The full lineages stay in m_TreeTaxInfo, since the list works on
// copies.
void CTaxFormat::x_InitLineageMetaData(void)
{
    const std::vector<int>& ordered = m_ResTaxInfo->orderedTaxids;
    if ( !m_TreeTaxInfo  ||  ordered.empty() ) {
        return;
    }
    std::map<int, STaxInfo>& tree = m_TreeTaxInfo->seqTaxInfoMap;
    auto first = tree.find(ordered.front());
    m_RefLineage = first != tree.end() ? first->second.lineage : std::vector<int>();
    for (int taxid : ordered) {
        auto node = tree.find(taxid);
        // An organism the tree did not take keeps its hit lines and shares
        // no lineage.
        STaxInfo org = node != tree.end() ? node->second : m_ResTaxInfo->seqTaxInfoMap[taxid];
        std::vector<int> shared;
        // Compares position by position. With the reference 1, 5, 9 and an organism at 1, 5, 12,
        // 20 the shared part is 1, 5.
        for (size_t j = 0; j < org.lineage.size()  &&  j < m_RefLineage.size(); ++j) {
            if (org.lineage[j] == m_RefLineage[j]) {
                shared.push_back(m_RefLineage[j]);
            }
        }
        org.lineage = shared;
        // The tree's records carry the names from the tree nodes but no group taxid, which the
        // link in each row needs, so it is looked up for the copy here and for the shared
        // ancestors further down.
        x_InitTovinNameTaxInfo(org);
        m_LineageList.push_back(org);
    }
    // The list sort is stable: organisms with equal shared lineages keep the order of the organism
    // report.
    m_LineageList.sort(s_CompareLineages);
    for (const STaxInfo& org : m_LineageList) {
        for (int id : org.lineage) {
            x_InitTovinNameTaxInfo(tree[id]);
        }
    }
    x_PrintLineage();
}

void CTaxFormat::x_PrintTaxInfo(const std::vector<int>& taxids, const std::string& heading)
{
    if ( !m_Debug ) {
        return;
    }
    std::cerr << "******" << heading << "**********\n";
    for (int taxid : taxids) {
        const STaxInfo& info = m_TreeTaxInfo->seqTaxInfoMap[taxid];
        std::cerr << "taxid=" << taxid << " " << info.scientificName << " " << info.tovinName
                  << " depth: " << info.depth << " numHits: " << info.numHits
                  << " numOrgs: " << info.numOrgs << " numChildren: " << info.numChildren
                  << " lineage: " << s_JoinIds(info.lineage, ",") << "\n";
    }
}

void CTaxFormat::x_PrintLineage(void)
{
    if ( !m_Debug ) {
        return;
    }
    std::cerr << "*********Lineage*********\n";
    for (const STaxInfo& org : m_LineageList) {
        std::cerr << "taxid" << org.taxid << " " << org.scientificName << ": ";
        for (int id : org.lineage) {
            std::cerr << " " << id << " " << m_TreeTaxInfo->seqTaxInfoMap[id].scientificName
                      << ",";
        }
        std::cerr << "\n";
    }
}

// Fills a row for a whole organism from its first hit line, but with the accessions of all its
// lines. The full list goes in first; once "acc" is replaced, the other overload finds no place
// left for the single label. A record without hit lines gives the template back unchanged.
std::string CTaxFormat::x_MapSeqTemplate(std::string seqTemplate, STaxInfo& taxInfo)
{
    if (taxInfo.seqInfoList.empty()) {
        return seqTemplate;
    }
    SSeqInfo* first = taxInfo.seqInfoList.front();
    std::string text = CAlignFormatUtil::MapTemplate(
        seqTemplate, "acc", x_Encoded(m_ResTaxInfo->seqTaxInfoMap[taxInfo.taxid].accList));
    text = CAlignFormatUtil::MapTemplate(text, "descr", x_Encoded(first->title));
    return x_MapSeqTemplate(text, first);
}

// Writes the kept nodes top-down. If no tree could be set up, the table has just its heading row.
void CTaxFormat::DisplayTaxonomyReport(std::ostream& out)
{
    typedef CAlignFormatUtil U;
    x_InitTaxReport();
    std::string rows = m_Templates->taxTableHeaderTmpl;
    if (m_TreeTaxInfo) {
        for (int taxid : m_TreeTaxInfo->orderedTaxids) {
            STaxInfo node = m_TreeTaxInfo->seqTaxInfoMap[taxid];
            std::string row;
            // A node with hit lines is described by the title of its first line. An inner node has
            // none to show and is described as its scientific name followed by "sequences".
            if (isTaxidInAlign(taxid)) {
                row = x_MapSeqTemplate(m_Templates->taxRowTmpl, node);
            } else {
                const std::string descr = x_Encoded(node.scientificName + " sequences");
                row = U::MapTemplate(m_Templates->taxHeaderTmpl, "taxidList", node.taxidList);
                row = U::MapTemplate(row, "descr", descr);
                row = U::MapTemplate(row, "descr_abbr", descr);
            }
            row = x_MapTaxInfoTemplate(row, node, node.depth);
            row = U::MapTemplate(row, "numhits", Int8(node.numHits));
            row = U::MapTemplate(row, "numOrgs", Int8(node.numOrgs));
            row = U::MapTemplate(row, "lineage", s_JoinIds(node.lineage, " ", "partx_"));
            // The last id of the lineage is the nearest kept ancestor, which may be further up
            // than the direct parent if nodes between them were pruned. A top node has an empty
            // lineage and gets an empty value.
            row = U::MapTemplate(row, "parTaxid",
                                 node.lineage.empty() ? std::string()
                                                      : NStr::IntToString(node.lineage.back()));
            row = U::MapTemplate(row, "showChildren",
                                 node.numChildren != 0 ? "showing" : "hidden");
            rows += row;
        }
    }
    out << U::MapTemplate(m_Templates->taxTableTmpl, "table_rows", rows);
}

// Writes the shared ancestors once, then one row per organism, indented by the number of ancestors
// it shares.
void CTaxFormat::DisplayLineageReport(std::ostream& out)
{
    typedef CAlignFormatUtil U;
    x_InitLineageReport();
    std::string rows = m_Templates->lineageTableHeaderTmpl;
    bool first = true;
    for (STaxInfo& org : m_LineageList) {
        // The sorting put the organism with the longest shared lineage first, so its ancestors
        // cover those of the rows after it. For a lineage 1, 5 this gives 1 without a dot and 5
        // with one; the organism's own row then has two.
        if (first) {
            for (size_t i = 0; i < org.lineage.size(); ++i) {
                STaxInfo ancestor = m_TreeTaxInfo->seqTaxInfoMap[org.lineage[i]];
                const std::string descr = x_Encoded(ancestor.scientificName + " sequences");
                std::string row = x_MapTaxInfoTemplate(m_Templates->lineageHeaderTmpl, ancestor,
                                                       unsigned(i));
                row = U::MapTemplate(row, "taxidList", ancestor.taxidList);
                row = U::MapTemplate(row, "descr", descr);
                row = U::MapTemplate(row, "descr_abbr", descr);
                rows += row;
            }
            first = false;
        }
        std::string row = x_MapTaxInfoTemplate(m_Templates->lineageRowTmpl, org,
                                               unsigned(org.lineage.size()));
        rows += x_MapSeqTemplate(row, org);
    }
    out << U::MapTemplate(m_Templates->lineageTableTmpl, "table_rows", rows);
}

}  // namespace align_format
}  // namespace vorn
