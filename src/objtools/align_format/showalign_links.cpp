// Links and extras of the HTML alignment view: per-subject link parameters,
// sort links of a subject's HSPs, the two-sequence link, the map-viewer
// anchor and the gene-information lines.

#include <objtools/align_format/showalign.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

#include <algorithm>
#include <cstdlib>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// Bit tested in the mask from GetLinkoutBitsById; x_IsGeneInfoAvailable looks for it on the
// subject's deflines.
const int kGeneLinkout = 16;

// The conversions of a printf-style template, "d" or "s" each; false when
// it holds any other conversion.
bool s_Conversions(const std::string& format, std::string& kinds)
{
    // The output is cleared first, so it describes this template alone. When the result is false
    // it may hold the kinds found before the bad conversion.
    kinds.clear();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        // Steps onto the character after the percent sign; a percent sign that ends the template
        // has none and is rejected. Flags and widths fail further down, so "%5d" is refused at the
        // '5'.
        if (++i == format.size()) {
            return false;
        }
        const char c = format[i];
        if (c == '%') {
            continue;
        }
        // Both integer spellings are recorded as 'd', so callers compare against one form.
        if (c == 'd'  ||  c == 'i') {
            kinds += 'd';
        } else if (c == 's') {
            kinds += 's';
        } else {
            return false;
        }
    }
    return true;
}

// The template with its conversions replaced in order; the caller has
// checked that they match the values.
std::string s_Fill(const std::string& format, const std::vector<std::string>& values)
{
    // Neither format[++i] nor values[next++] is bounds-checked here, so s_Conversions must have
    // accepted the template and its kinds must be as many as the values. For example, "a%%b%d"
    // with the value "7" gives "a%b7".
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
        } else if (format[++i] == '%') {
            out += '%';
        } else {
            out += values[next++];
        }
    }
    return out;
}

}  // namespace

// Fills m_LinksParams, one entry per subject id, before alignments are shown. x_GetSegs and
// x_InitSeqUrl read it later and fall back to defaults when a subject has no entry.
void CDisplaySeqalign::x_PreProcessSeqAlign(CSeq_align_set& flat)
{
    const std::string tool_url = x_ToolUrl();
    if (m_ViewOptions & eQueryAnchored) {
        return;
    }
    // The pass builds an alignment vector for each alignment, so it is skipped unless the tool URL
    // needs segments, linkouts are on, or the HTML view shows alignment information.
    if (tool_url.find("dumpgnl.cgi") == std::string::npos  &&  !(m_ViewOptions & eLinkouts)  &&
        !((m_ViewOptions & eHtmlView)  &&  (m_ViewOptions & eAlignInfo))) {
        return;
    }
    int count = 0;
    for (const CRef<CSeq_align>& align : flat.Get()) {
        // The limit counts alignments, not subjects: three HSPs of one subject use up three. A
        // limit of zero processes nothing.
        if (count++ >= m_MaxAlignments) {
            break;
        }
        // The map key is this exact string form of the row 1 id. The lookups in x_InitSeqUrl and
        // x_GetSegs build it the same way, so all three must change together.
        x_CalcUrlLinksParams(*align, align->GetSeq_id(1).GetSeqIdString(false), tool_url);
    }
}

// Gathers what the link builders need to know about a subject. The object is allocated with new
// and the caller must free it; x_HTMLSeqIDLink does so through a unique_ptr. The range and flip
// come from the row 1 entry of m_LinksParams.
CAlignFormatUtil::SSeqURLInfo* CDisplaySeqalign::x_InitSeqUrl(TGi giToUse,
                                                              std::string accession,
                                                              int linkout, int taxid,
                                                              const std::list<CRef<CSeq_id>>& ids)
{
    const auto found = m_LinksParams.find(m_AlnVec->GetSeqId(1).GetSeqIdString(false));
    // Positions 0 to 0 without an entry; one-based from the entry.
    CRange<TSeqPos> range(0, 1);
    bool flip = false;
    if (found != m_LinksParams.end()) {
        flip = found->second.flipped;
        if (found->second.subjectRange) {
            // Both ends move up by one to turn zero-based into one-based positions: a stored start
            // of 9 and open end of 20 become 10 and 21, which covers positions 10 to 20.
            range.Set(found->second.subjectRange->GetFrom() + 1,
                      found->second.subjectRange->GetToOpen() + 1);
        }
    }
    // Without a service type or a configuration, both the tool URL and the resource URL stay
    // empty.
    const bool configured = !m_ServiceType.empty()  &&  m_Config;
    const std::string user_url = configured ? m_Config->Get(m_ServiceType, "TOOL_URL") : "";
    // Zero means the caller has no GI at hand, so it is looked up among the sequence's ids.
    if (giToUse == 0) {
        giToUse = CAlignFormatUtil::GetGiForSeqIdList(ids);
    }
    CAlignFormatUtil::SSeqURLInfo* info = new CAlignFormatUtil::SSeqURLInfo(
        user_url, m_ServiceType, m_DbIsNucleotide, m_DbName, m_RequestId, m_QueryNumber,
        giToUse, accession, linkout, m_CurrentAlign, true,
        (m_ViewOptions & eNewWindowLinks) != 0, range, flip, taxid,
        (m_ViewOptions & eIdMouseOverInfo) != 0);
    info->resourceBaseUrl = configured ? m_Config->Get(m_ServiceType, "RESOURCE_URL") : "";
    info->templatedUrls = m_Templates != nullptr;
    info->extendedView = m_Templates != nullptr;
    return info;
}

std::string CDisplaySeqalign::x_HTMLSeqIDLink(SAlnRowInfo* alnRoInfo, int row, TGi giToUse)
{
    const CSeq_id& id = m_AlnVec->GetSeqId(row);
    // Without a linkout database the mask is 0, so no linkout bit is set.
    const int linkout = m_LinkoutDb ? m_LinkoutDb->GetLinkoutBitsById(id, m_MavrelBuildName) : 0;
    const std::list<CRef<CSeq_id>> ids = SequenceIds(m_AlnVec->GetBioseqHandle(row));
    std::unique_ptr<CAlignFormatUtil::SSeqURLInfo> info(
        x_InitSeqUrl(giToUse, alnRoInfo->rowIds[size_t(row)], linkout,
                     alnRoInfo->rowTaxIds[size_t(row)], ids));
    if (m_ViewOptions & eIdMouseOverInfo) {
        info->deflineText = GenerateTitle(m_AlnVec->GetBioseqHandle(row));
    }
    // Overrides the value x_InitSeqUrl derived from m_Templates: this link is built in templated
    // form even when no templates are set.
    info->templatedUrls = true;
    return CAlignFormatUtil::GetFullIDLink(info.get(), ids);
}

// Builds the download image link for the subject's aligned segments. The segment text comes from
// x_GetSegs, so outside the query-anchored view x_PreProcessSeqAlign must have run first.
std::string CDisplaySeqalign::x_GetDumpgnlLink(const std::list<CRef<CSeq_id>>& ids)
{
    const std::string segs = x_GetSegs(1);
    CRef<CSeq_id> best = BestIdByWorstRank(ids);
    const std::string label = CAlignFormatUtil::GetLabel(CConstRef<CSeq_id>(best), false);
    const std::string url =
        CAlignFormatUtil::BuildUserUrl(ids, 0, "/tovin/dumpgnl.cgi", m_DbName, m_DbIsNucleotide,
                                       m_RequestId, m_QueryNumber, true);
    if (url.empty()) {
        return url;
    }
    std::string link = "<a href=\"<@download_url@>&segs=<@segs@>\"><@lnk_displ@></a>";
    link = CAlignFormatUtil::MapTemplate(link, "download_url", url);
    link = CAlignFormatUtil::MapTemplate(link, "segs", segs);
    // This replacement text itself contains the label placeholder, so it has to be mapped in
    // before the label is. In the opposite order the placeholder would remain in the output.
    link = CAlignFormatUtil::MapTemplate(
        link, "lnk_displ",
        "<img border=0 height=16 width=16 src=\"images/D.gif\" alt=\"Download subject "
        "sequence <@label@> spanning the HSP\">");
    // The label ends up inside a quoted alt attribute, so it is HTML-encoded.
    return CAlignFormatUtil::MapTemplate(link, "label", CHTMLHelper::HTMLEncode(label));
}

// Fills the link members for the current subject. In lnkDispParams bit 1 turns the links on and
// bit 2 adds segments: 1 gives links without segments, 3 gives links with them, and 2 alone does
// nothing.
void CDisplaySeqalign::x_InitAlignLinks(CAlignFormatUtil::SSeqURLInfo* urlInfo,
                                        const std::list<CRef<CTovin_def_line>>& bdl_list,
                                        const CSeq_id& seqId, int lnkDispParams)
{
    if ( !(lnkDispParams & 1) ) {
        return;
    }
    const bool segments = (lnkDispParams & 2) != 0;
    // Set before the calls below, since they all receive urlInfo.
    urlInfo->alignedSegments = segments ? x_GetSegs(1) : std::string();
    m_CustomLinks =
        CAlignFormatUtil::GetCustomLinksList(urlInfo, seqId, m_Scope, segments ? 4 : 0);
    m_SeqLinks = CAlignFormatUtil::GetSeqLinksList(urlInfo, true);
    m_FastaLinkUrl = CAlignFormatUtil::GetFASTALinkURL(urlInfo, seqId, m_Scope);
    m_AlignedRegionsUrl = CAlignFormatUtil::GetAlignedRegionsURL(urlInfo, seqId, m_Scope);
    if ((m_ViewOptions & eLinkouts)  &&  urlInfo->subjectGi > 0) {
        std::string database = m_DbName;
        m_LinkoutLinks = CAlignFormatUtil::GetFullLinkoutUrl(
            bdl_list, m_RequestId, m_DomainRequestId, m_SearchTerm, urlInfo->isNucleotideDb,
            false, true, m_CurrentAlign, m_LinkoutOrder, urlInfo->taxonomyId, database,
            m_QueryNumber, urlInfo->userLinkUrl, m_PrecomputedResId, m_LinkoutDb,
            m_MavrelBuildName);
    }
}

std::string CDisplaySeqalign::x_ToolUrl(void) const
{
    // The conditional binds more loosely than &&, so the configuration is read only when the view
    // is HTML and m_Config is set; otherwise the result is empty.
    return (m_ViewOptions & eHtmlView)  &&  m_Config ? m_Config->Get(m_ServiceType, "TOOL_URL")
                                                    : std::string();
}

// Adds one alignment to its subject's entry. The first alignment creates the entry; later ones
// append their segment and widen the range. With subject positions 100-199 and then 250-300,
// segments becomes "100-199,250-300" and the range runs from 100 to the open end 301.
void CDisplaySeqalign::x_CalcUrlLinksParams(const CSeq_align& align, const std::string& idText,
                                            const std::string& toolUrl)
{
    CRef<CAlnVec> vec = x_GetAlnVecForSeqalign(align);
    const TSeqPos start = TSeqPos(vec->GetSeqStart(1));
    const TSeqPos stop = TSeqPos(vec->GetSeqStop(1));
    const bool segments = toolUrl.find("dumpgnl.cgi") != std::string::npos  ||
                          (m_ViewOptions & eLinkouts);
    const std::string pair = NStr::UIntToString(start) + "-" + NStr::UIntToString(stop);
    // The range needs its lower end first, whereas the segment text keeps start and stop as the
    // alignment gives them.
    const TSeqPos from = std::min(start, stop);
    const TSeqPos to = std::max(start, stop);
    auto found = m_LinksParams.find(idText);
    if (found != m_LinksParams.end()) {
        SAlnLinksParams& params = found->second;
        if (segments) {
            params.segments += "," + pair;
        }
        if (params.subjectRange) {
            *params.subjectRange =
                CRange<TSeqPos>(std::min(params.subjectRange->GetFrom(), from),
                                std::max(params.subjectRange->GetTo(), to) + 1);
        } else {
            params.subjectRange.reset(new CRange<TSeqPos>(from, to + 1));
        }
        if ((m_ViewOptions & eHtmlView)  &&  (m_ViewOptions & eAlignInfo)) {
            ++params.hspCount;
        }
        return;
    }
    SAlnLinksParams& params = m_LinksParams[idText];
    if (segments) {
        params.segments = pair;
    }
    params.subjectRange.reset(new CRange<TSeqPos>(from, to + 1));
    // True when query and subject lie on opposite strands. It is set from the subject's first
    // alignment only; merging later ones leaves it alone.
    params.flipped = vec->IsRowPlusStrand(0) != vec->IsRowPlusStrand(1);
}

std::string CDisplaySeqalign::x_GetSegs(int row) const
{
    // x_PreProcessSeqAlign records nothing for the query-anchored view, so the positions come
    // straight from the current alignment. Only this branch uses the row argument; the lookup
    // below is always for row 1.
    if (m_ViewOptions & eQueryAnchored) {
        return NStr::IntToString(m_AlnVec->GetSeqStart(row)) + "-" +
               NStr::IntToString(m_AlnVec->GetSeqStop(row));
    }
    const auto found = m_LinksParams.find(m_AlnVec->GetSeqId(1).GetSeqIdString(false));
    return found == m_LinksParams.end() ? std::string() : found->second.segments;
}

void CDisplaySeqalign::x_DisplayAlignSortInfo(std::ostream& out, const std::string& idLabel)
{
    // The index of each text is the HSP_SORT value sent in its link, so reordering the array
    // changes what the links request.
    static const char* const kSortKeys[] = {"E value", "Score", "Query start position",
                                            "Percent identity", "Subject start position"};
    std::string query_text;
    if (m_CgiContext) {
        // HSP_SORT is passed with an empty value because each link below appends its own.
        std::map<std::string, std::string> changes = {{"HSP_SORT", ""}};
        CAlignFormatUtil::BuildFormatQueryString(*m_CgiContext, changes, query_text);
    }
    // Stays 0 without a sort number in the request, which shows "E value" as the current key. A
    // number outside 0 to 4 matches no key, so all five become links.
    int current = 0;
    RequestNumber(m_CgiContext, "HSP_SORT", current);
    // Gives plain text for the key in use and a link for any other. The query text and the label
    // are encoded because they sit inside the href attribute.
    const auto key = [&](int k) {
        if (k == current) {
            return std::string(kSortKeys[k]);
        }
        return "<a href=\"Tovin.cgi?CMD=Get&" + CHTMLHelper::HTMLEncode(query_text) +
               "&HSP_SORT=" + NStr::IntToString(k) + "#" +
               CHTMLHelper::HTMLEncode(idLabel) + "\">" + kSortKeys[k] +
               "</a>";
    };
    out << "\n" << std::string(57, ' ') << "Sort alignments for this subject sequence by:\n"
        << std::string(59, ' ') << key(0) << "  " << key(1) << "  " << key(3) << "\n"
        << std::string(59, ' ') << key(2) << "  " << key(4) << "\n";
}

// Fills the query and subject placeholders of the registry's TV2SEQ template with the GIs of rows
// 0 and 1.
void CDisplaySeqalign::x_DisplayTv2SeqLink(std::ostream& out)
{
    const auto gi_of = [this](int row) {
        return CAlignFormatUtil::GetGiForSeqIdList(SequenceIds(m_AlnVec->GetBioseqHandle(row)));
    };
    std::string link = CAlignFormatUtil::GetURLFromRegistry("TV2SEQ");
    link = CAlignFormatUtil::MapTemplate(link, "query", Int8(gi_of(0)));
    link = CAlignFormatUtil::MapTemplate(link, "subject", Int8(gi_of(1)));
    out << link << "\n";
}

void CDisplaySeqalign::x_DisplayMpvAnchor(std::ostream& out, SAlnInfo* aln_vec_info)
{
    if ( !(m_ViewOptions & eHtmlView) ) {
        return;
    }
    std::string service = NStr::TruncateSpaces(m_ServiceType);
    NStr::ToLower(service);
    // Trimming and lowercasing come first, so case and outer spaces do not matter. "genome" may
    // appear anywhere in the service name, while the other four names must match in full.
    if (service.find("genome") == std::string::npos  &&  service != "mavrel"  &&
        service != "mavrel_prev"  &&  service != "gsfasta"  &&  service != "gsfasta_prev") {
        return;
    }
    // One-based ends of a row, lower first: a start of 49 and a stop of 9 give 10 and 50.
    const auto ends = [this](int row) {
        const TSignedSeqPos a = m_AlnVec->GetSeqStart(row) + 1;
        const TSignedSeqPos b = m_AlnVec->GetSeqStop(row) + 1;
        return std::make_pair(std::min(a, b), std::max(a, b));
    };
    const auto query = ends(0);
    const auto subject = ends(1);
    std::string label;
    m_AlnVec->GetSeqId(1).GetLabel(&label, CSeq_id::eLabelType_Content,
                                   CSeq_id::fLabel_WithVersion);
    // The anchor name joins label, score, query ends and subject ends. Score 85, query 1 to 50 and
    // subject 101 to 150 end it with "_85_1_50_101_150".
    out << "<a name = " << CAlignFormatUtil::AnchorName(label) << "_" << aln_vec_info->score << "_"
        << query.first << "_"
        << query.second << "_" << subject.first << "_" << subject.second << "></a>" << "\n";
}

bool CDisplaySeqalign::x_IsGeneInfoAvailable(SAlnInfo*) const
{
    const CBioseq_Handle handle = m_AlnVec->GetBioseqHandle(1);
    const int needed = eHtmlView | eLinkouts | eGeneInfo;
    const char* path = std::getenv("GENE_INFO_PATH");
    // All three view options must be set, hence the comparison with the whole mask. The path is
    // tested for null before its first character is read.
    if ( !handle  ||  (m_ViewOptions & needed) != needed  ||  !path  ||  !*path  ||
         !m_LinkoutDb ) {
        return false;
    }
    CConstRef<CBioseq> bioseq = handle.GetBioseqCore();
    CRef<CTovin_def_line_set> deflines =
        bioseq ? CSeqDB::ExtractTovinDefline(*bioseq) : CRef<CTovin_def_line_set>();
    if ( !deflines ) {
        return false;
    }
    for (const CRef<CTovin_def_line>& line : deflines->Get()) {
        // Only the first id of each defline is checked, and one id with the gene bit is enough.
        // The empty test must precede front().
        if ( !line->GetSeqid().empty()  &&
             (m_LinkoutDb->GetLinkoutBitsById(*line->GetSeqid().front(), m_MavrelBuildName) &
              kGeneLinkout) ) {
            return true;
        }
    }
    return false;
}

// Returns the gene lines of a sequence, or an empty string when there are none. Exceptions become
// a line of text instead of leaving the method, and records already collected stay ahead of that
// line.
std::string CDisplaySeqalign::x_DisplayGeneInfo(const CBioseq_Handle& bsp_handle,
                                                SAlnInfo* aln_vec_info)
{
    std::string text;
    try {
        if ( !x_IsGeneInfoAvailable(aln_vec_info) ) {
            return text;
        }
        // The reader is created on first need and kept for later calls.
        if ( !m_GeneInfoReader ) {
            m_GeneInfoReader.reset(new CGeneInfoFileReader(false));
        }
        const TGi gi = CAlignFormatUtil::GetGiForSeqIdList(SequenceIds(bsp_handle));
        IGeneInfoInput::TGeneInfoList infos;
        m_GeneInfoReader->GetGeneInfoForGi(gi, infos);
        if ( !infos.empty() ) {
            text += "\n";
            for (const CRef<CGeneInfo>& info : infos) {
                std::string record;
                info->ToString(record, true, x_GetGeneLinkUrl(info->GetGeneId()), 0);
                text += record + "\n";
            }
        }
    } catch (const CException& e) {
        text += "(Gene info extraction error: " + e.GetMsg() + ")\n";
    } catch (...) {
        text += "(Gene info extraction error)\n";
    }
    return text;
}

std::string CDisplaySeqalign::x_GetGeneLinkUrl(int gene_id)
{
    // The template comes from configuration: it is used only when its
    // conversions are exactly those of the four values.
    const std::string format = CAlignFormatUtil::GetURLFromRegistry("GENE_INFO");
    std::string kinds;
    // Guards s_Fill, which takes one value per conversion without checking. An empty template
    // yields no kinds, so it also returns an empty link.
    if ( !s_Conversions(format, kinds)  ||  kinds != "dssd" ) {
        return std::string();
    }
    // The order must follow "dssd": gene id, request id, database kind, alignment number. The
    // request id is URL-encoded because it is free text placed in a URL.
    return s_Fill(format, {NStr::IntToString(gene_id), NStr::URLEncode(m_RequestId),
                           m_DbIsNucleotide ? "nucl" : "prot",
                           NStr::IntToString(m_CurrentAlign)});
}

}  // namespace align_format
}  // namespace vorn
