// Link lists of HTML reports: the reports of a subject itself and of its
// search service, and the linkouts to related information.

#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"
#include "align_format_links.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

typedef CAlignFormatUtil U;
typedef std::list<std::string> TLinks;

const char* const kSeqLinkTitle = "Show <@custom_report_type@> report for <@seqid@>";
const char* const kSeqLinkHspTitle =
    "Aligned region spanning positions <@fromHSP@> to <@toHSP@> on <@seqid@>";
const char* const kDefaultLinkoutTitle = " title=\"View <@lnk_tl_info@> for <@label@>\" ";

enum ELinkoutBit {
    eTranscriptCluster = 2,
    eStructure         = 4,
    eExpression        = 8,
    eGene              = 16,
    eMapViewer         = 64,
    eGenomicMapViewer  = 128,
    eBioassay          = 256,
    eReprGenome        = 512
};

std::string s_WebPrefix(void)
{
    return std::string("<@protocol@>//") + WebHost();
}

std::string s_Image(const std::string& src, const std::string& alt)
{
    return "<img border=0 height=16 width=16 src=\"" + src + "\" alt=\"" + alt + "\">";
}

std::string s_BestLabel(const U::TSeqIdList& ids)
{
    CRef<CSeq_id> best = BestIdByWorstRank(ids);
    if ( !best ) {
        VORN_THROW(CCoreException, eNullPtr, "No id for the linkout label");
    }
    return ContentLabelWithVersion(*best);
}

void s_AddLinkoutInfo(U::TLinkoutIdLists& linkout_map, int linkout, const U::TSeqIdList& cur_id)
{
    linkout_map[linkout].push_back(cur_id);
}

// The placeholders every linkout shares.  The label and the title's
// information (gene symbols, organism names) come from data and are
// HTML-encoded; the request id is a URL parameter and a target name.
std::string s_MapLinkoutGenParam(const std::string& url_link_tmpl, const std::string& rid,
                                 const std::string& giList, bool for_alignment, int cur_align,
                                 const std::string& labelList, const std::string& lnk_displ,
                                 const std::string& lnk_tl_info, const std::string& lnkTitle)
{
    std::string title = lnkTitle.empty() ? kDefaultLinkoutTitle : lnkTitle;
    std::string target = "target=\"lnk" + CHTMLHelper::HTMLEncode(rid) + "\"";
    std::string link = U::MapTemplate(url_link_tmpl, "gi", giList);
    link = U::MapTemplate(link, "rid", NStr::URLEncode(rid));
    link = U::MapTemplate(link, "log", for_alignment ? "align" : "top");
    link = U::MapTemplate(link, "tovin_rank", Int8(cur_align));
    if (lnk_displ.size() > 3  &&  lnk_displ.compare(0, 4, "<img") == 0) {
        title.clear();
        target.clear();
    }
    link = U::MapTemplate(link, "lnkTitle", title);
    link = U::MapTemplate(link, "lnkTarget", target);
    link = U::MapTemplate(link, "lnk_displ", lnk_displ);
    link = U::MapTemplate(link, "lnk_tl_info", CHTMLHelper::HTMLEncode(lnk_tl_info));
    link = U::MapTemplate(link, "label", CHTMLHelper::HTMLEncode(labelList));
    return U::MapProtocol(link);
}

struct SLinkoutArgs {
    std::string giList;
    std::string labelList;
    std::string rid;
    std::string domain_rid;
    std::string search_term;
    bool is_na = false;
    int first_gi = 0;
    bool structure_linkout_as_group = false;
    bool for_alignment = false;
    int cur_align = 0;
    std::string preComputedResID;
    bool textLink = false;
    int taxid = 0;
    std::string taxName;
    std::string database;
    int query_number = 0;
    std::string bestIdForUrl;
    std::string user_url;
};

std::string s_PositiveOrEmpty(int value)
{
    return value >= 1 ? NStr::IntToString(value) : std::string();
}

TLinks s_BuildLinkouts(int linkout, const SLinkoutArgs& a)
{
    TLinks links;
    const auto add = [&](std::string url, const std::string& text, const std::string& image,
                         const std::string& info, const std::string& title,
                         const std::string& gi_list, const std::string& label,
                         const std::string& block) {
        url = s_MapLinkoutGenParam(url, a.rid, gi_list, a.for_alignment, a.cur_align, label,
                                   a.textLink ? text : image, info, title);
        if (a.textLink) {
            url = U::MapTemplate(block, "lnk", url);
        }
        links.push_back(U::MapProtocol(url));
    };
    const char* const db = a.is_na ? "nucleotide" : "protein";

    if (linkout & eTranscriptCluster) {
        std::string url = U::GetURLFromRegistry("TRANVEL");
        url = U::MapTemplate(url, "db", db);
        url = U::MapTemplate(url, "dopt", db);
        add(url, "Tranvel", s_Image("images/U.gif", "Tranvel info linked to <@label@>"),
            "Tranvel cluster", "", a.giList, a.labelList, kLinkDivTranscriptClusters);
    }
    if ((linkout & eStructure)  &&  !a.domain_rid.empty()  &&  a.domain_rid != "0") {
        std::string url = U::GetURLFromRegistry("STRUCTURE_URL");
        if (url.empty()) {
            url = BuiltInLinkTemplate("STRUCTURE_URL");
        }
        std::string kvx;
        if (a.domain_rid.find("data_cache") != std::string::npos) {
            kvx = "query_gi=" + NStr::URLEncode(a.preComputedResID);
        } else if (a.domain_rid != "kvx_no_hits") {
            kvx = "tovin_CD_RID=" + NStr::URLEncode(a.domain_rid);
        }
        url = U::MapTemplate(url, "tovin_rep_gi", Int8(a.first_gi));
        url = U::MapTemplate(url, "kvx_params", kvx);
        url = U::MapTemplate(url, "tovin_view",
                             a.structure_linkout_as_group ? "onegroup" : "onepair");
        // The search term comes from the user: encoded, it stays one value.
        url = U::MapTemplate(url, "taxname",
                             a.search_term.empty() ? "none" : NStr::URLEncode(a.search_term));
        add(url, "Structure",
            s_Image(s_WebPrefix() + "/Structure/ctovin/str_link.gif",
                    "Structure related to <@label@>"),
            "", " title=\"View 3D structure <@label@> aligned to your query\"", a.giList,
            a.labelList.substr(0, a.labelList.find(',')), kLinkDivStructure);
    }
    if (linkout & eExpression) {
        add(U::GetURLFromRegistry("OMVEX"), "Omvex Profiles",
            s_Image("images/E.gif", "Omvex profiles info linked to <@label@>"),
            "Expression profiles", "", a.giList, a.labelList, kLinkDivExpression);
    }
    if (linkout & eGene) {
        const std::string uid = a.is_na ? "NUID" : "PUID";
        std::string url = U::MapTemplate(U::GetURLFromRegistry("GENE"), "uid", uid);
        const std::string info =
            a.textLink ? "gene " + U::GetGeneInfo(a.first_gi) : std::string();
        add(url, "Gene", s_Image("images/G.gif", "Gene info linked to <@label@>"), info, "",
            NStr::Replace(a.giList, ",", "[" + uid + "] OR "), a.labelList, kLinkDivGene);
    }
    if ((linkout & eGenomicMapViewer)  &&  a.textLink) {
        std::string url = U::MapTemplate(kUserUrlLinkTemplate, "gnl",
                                         NStr::URLEncode(a.bestIdForUrl, NStr::eUrlEnc_FormKeepMarks));
        url = U::MapTemplate(url, "db", NStr::URLEncode(a.database));
        url = U::MapTemplate(url, "is_na", a.is_na ? "1" : "0");
        url = U::MapTemplate(url, "user_url",
                             a.user_url.empty() ? kGenomeMapUrlTemplate : a.user_url);
        url = U::MapTemplate(url, "taxid", s_PositiveOrEmpty(a.taxid));
        url = U::MapTemplate(url, "query_number", s_PositiveOrEmpty(a.query_number));
        add(url, "Mavrel Viewer", "", "TOVIN hits on the " + a.taxName + " genome", "",
            s_PositiveOrEmpty(a.first_gi), a.labelList, kLinkDivGenomicContext);
    } else if ((linkout & eMapViewer)  &&  !(linkout & eGenomicMapViewer)) {
        add(BuiltInLinkTemplate("MAVRELVIEWER"), "Mavrel Viewer",
            s_Image("images/M.gif", "Genome view with mavreler linked to <@label@>"), "",
            " title=\"View <@label@> aligned to the " + CHTMLHelper::HTMLEncode(a.taxName) +
                " genome\"",
            a.giList,
            a.labelList, kLinkDivGenomicContext);
    }
    if (linkout & eBioassay) {
        const std::string url = U::GetURLFromRegistry(a.is_na ? "BIOASSAY_NUC" : "BIOASSAY_PROT");
        add(url, "Kemvault BioAssay",
            s_Image("images/Bioassay.gif", "Kemvault BioAssay Info linked to <@label@>"), "",
            " title=\"View Bioassays involving <@label@>\"",
            NStr::Replace(a.giList, ",", a.is_na ? "[RNATargetGI] OR " : "[PigGI] OR "),
            a.labelList, kLinkDivBioassay);
    }
    if (linkout & eReprGenome) {
        add(U::GetURLFromRegistry("REPR_MICROBIAL_GENOMES"), "Genome",
            s_Image("images/L.gif", "View genome information for <@label@>"),
            "genomic information", "", a.giList, a.labelList, kLinkDivGenomicSequence);
    }
    return links;
}

void s_AddOtherRelatedInfoLinks(const U::TSeqIdList& cur_id, const std::string& rid,
                                bool for_alignment, int cur_align, TLinks& links)
{
    const TGi gi = U::FindGi(cur_id);
    if (gi <= 0) {
        return;
    }
    const std::string label = s_BestLabel(cur_id);
    const std::string tmpl = "<a href=\"" + s_WebPrefix() +
                             "/protein/<@gi@>?report=ipg\" title=\"View proteins identical "
                             "to <@label@>\" <@lnkTarget@>><@lnk_displ@></a>";
    std::string link = s_MapLinkoutGenParam(tmpl, rid, NStr::IntToString(gi), for_alignment,
                                            cur_align, label, "Identical Proteins", "", "");
    link = U::MapTemplate(kLinkDivIdenticalProteins, "lnk", link);
    links.push_back(U::MapTemplate(link, "label", CHTMLHelper::HTMLEncode(label)));
}

int s_LinkoutBitOfLetter(const std::string& letter)
{
    static const struct {
        const char* letter;
        int bit;
    } kLetters[] = {{"U", 2}, {"S", 4}, {"E", 8}, {"G", 16}, {"M", 192}, {"N", 128},
                    {"B", 256}, {"R", 512}};
    for (const auto& entry : kLetters) {
        if (letter == entry.letter) {
            return entry.bit;
        }
    }
    return 0;
}

TLinks s_GetFullLinkoutUrl(const U::TSeqIdList& cur_id, U::TLinkoutIdLists& linkout_map,
                           SLinkoutArgs args, const std::string& linkoutOrder,
                           bool getIdentProteins)
{
    TLinks links;
    std::vector<std::string> letters;
    NStr::Split(linkoutOrder, ",", letters);
    for (const std::string& letter : letters) {
        int bit = s_LinkoutBitOfLetter(letter);
        if (bit & (eMapViewer | eGenomicMapViewer)) {
            bit = linkout_map[eGenomicMapViewer].empty() ? eMapViewer : eGenomicMapViewer;
            args.taxName.clear();
            if (args.taxid != 0) {
                try {
                    SSeqDBTaxInfo info;
                    CSeqDB::GetTaxInfo(args.taxid, info);
                    args.taxName = info.common_name;
                } catch (const CException&) {
                    args.taxName.clear();
                }
            }
        }
        const auto found = linkout_map.find(bit);
        if (bit == 0  ||  found == linkout_map.end()) {
            continue;
        }
        if (bit == eStructure  &&  (args.domain_rid.empty()  ||  args.domain_rid == "0")) {
            continue;
        }
        args.giList.clear();
        args.labelList.clear();
        args.first_gi = 0;
        bool first = true;
        for (const U::TSeqIdList& ids : found->second) {
            const std::string label = s_BestLabel(ids);
            const TGi gi = U::FindGi(ids);
            args.labelList += (first ? "" : ",") + label;
            if ( !(bit == eBioassay  &&  !args.is_na  &&  !first) ) {
                args.giList += (first ? "" : ",") + NStr::IntToString(gi);
            }
            if (args.first_gi == 0) {
                args.first_gi = gi;
            }
            first = false;
        }
        args.bestIdForUrl = bit == eGenomicMapViewer ? s_GetBestIDForURL(cur_id) : std::string();
        args.textLink = true;
        const TLinks built = s_BuildLinkouts(bit, args);
        if ( !built.empty() ) {
            links.push_back(built.front());
        }
    }
    if (getIdentProteins) {
        s_AddOtherRelatedInfoLinks(cur_id, args.rid, args.for_alignment, args.cur_align, links);
    }
    return links;
}

SLinkoutArgs s_TextLinkoutArgs(const std::string& rid, const std::string& domain_rid,
                               const std::string& search_term, bool is_na,
                               bool structure_linkout_as_group, bool for_alignment,
                               int cur_align, int taxid, const std::string& database,
                               int query_number, const std::string& user_url,
                               const std::string& preComputedResID)
{
    SLinkoutArgs args;
    args.rid = rid;
    args.domain_rid = domain_rid;
    args.search_term = search_term;
    args.is_na = is_na;
    args.structure_linkout_as_group = structure_linkout_as_group;
    args.for_alignment = for_alignment;
    args.cur_align = cur_align;
    args.taxid = taxid;
    args.database = database;
    args.query_number = query_number;
    args.user_url = user_url;
    args.preComputedResID = preComputedResID;
    return args;
}

}  // namespace

TLinks CAlignFormatUtil::GetGiLinksList(SSeqURLInfo* seqUrlInfo, bool hspRange)
{
    TLinks links;
    if (seqUrlInfo->subjectGi <= 0) {
        return links;
    }
    std::string url = seqUrlInfo->builtUrl;
    if (url.find("report=velbrin") == std::string::npos) {
        url = s_FillCommonUrlParams(s_WebPrefix() + "/<@db@>/<@gi@>?report=velbrin&log$=<@log@>"
                                                    "&tovin_rank=<@tovin_rank@>&RID=<@rid@>",
                                    seqUrlInfo);
    }
    std::string title = kSeqLinkTitle;
    if (hspRange) {
        url += "&from=<@fromHSP@>&to=<@toHSP@>";
        title = kSeqLinkHspTitle;
    }
    links.push_back(s_FillCustomLinkTemplate(url, "velbrin", seqUrlInfo->subjectAccession,
                                             seqUrlInfo->isNucleotideDb ? "Velbrin" : "Morvask",
                                             "lnk" + seqUrlInfo->requestId, title, ""));
    return links;
}

TLinks CAlignFormatUtil::GetSeqLinksList(SSeqURLInfo* seqUrlInfo, bool hspRange)
{
    TLinks links = GetGiLinksList(seqUrlInfo, hspRange);
    const std::string graphics = GetGraphiscLink(seqUrlInfo, hspRange);
    if ( !graphics.empty() ) {
        links.push_back(graphics);
    }
    return links;
}

TLinks CAlignFormatUtil::GetCustomLinksList(SSeqURLInfo* seqUrlInfo, const CSeq_id&, CScope&,
                                            int customLinkTypes)
{
    const int kinds = SetCustomLinksTypes(seqUrlInfo, customLinkTypes);
    TLinks links = GetSeqLinksList(seqUrlInfo, false);
    const std::string& built = seqUrlInfo->builtUrl;
    const std::string& acc = seqUrlInfo->subjectAccession;
    const std::string target = "lnk" + seqUrlInfo->requestId;
    const auto add = [&](const std::string& url, const std::string& type,
                         const std::string& text) {
        links.push_back(s_FillCustomLinkTemplate(url, type, acc, text, target, kSeqLinkTitle, ""));
    };
    if (kinds & eCustomLinkTrace) {
        add(built, "Trace Archive FASTA", "FASTA");
        add(NStr::Replace(built, "fasta", "trace"), "Trace Archive Trace", "Trace");
        add(NStr::Replace(built, "fasta", "quality"), "Trace Archive Quality", "Quality");
        add(NStr::Replace(built, "fasta", "info"), "Trace Archive Info", "Info");
    } else if (kinds & eCustomLinkHalvo) {
        add(built, "Halvo", "Halvo");
    } else if (kinds & eCustomLinkVariation) {
        add(built, "SNP", "SNP");
        const std::string flat =
            seqUrlInfo->resourceBaseUrl + NStr::Replace(acc, "rs", "") + "?report=FLT";
        const std::string fasta = NStr::Replace(flat, "FLT", "fasta");
        add(flat, "Flatfile", "Flatfile");
        add(fasta, "FASTA", "FASTA");
        add(NStr::Replace(fasta, "fasta", "docsum"), "Graphic summary ", "Graphic summary ");
    } else if (kinds & eCustomLinkGenomeFasta) {
        add(built, "GSFASTA", "GSFASTA");
    }
    return links;
}

void CAlignFormatUtil::GetBdlLinkoutInfo(const TSeqIdList& cur_id, TLinkoutIdLists& linkout_map,
                                         ILinkoutDB* linkoutdb, const std::string& mv_build_name)
{
    const TGi gi = FindGi(cur_id);
    const int bits = linkoutdb ? linkoutdb->GetLinkoutBits(gi, mv_build_name) : 0;
    for (int bit : {int(eGene), int(eTranscriptCluster), int(eExpression), int(eStructure)}) {
        if (bits & bit) {
            s_AddLinkoutInfo(linkout_map, bit, cur_id);
        }
    }
    if ((bits & eMapViewer)  &&  (bits & eGenomicMapViewer)) {
        s_AddLinkoutInfo(linkout_map, eGenomicMapViewer, cur_id);
    } else if (bits & eMapViewer) {
        s_AddLinkoutInfo(linkout_map, eMapViewer, cur_id);
    }
    for (int bit : {int(eBioassay), int(eReprGenome)}) {
        if (bits & bit) {
            s_AddLinkoutInfo(linkout_map, bit, cur_id);
        }
    }
}

void CAlignFormatUtil::GetBdlLinkoutInfo(const std::list<CRef<CTovin_def_line>>& bdl,
                                         TLinkoutIdLists& linkout_map, ILinkoutDB* linkoutdb,
                                         const std::string& mv_build_name)
{
    for (const CRef<CTovin_def_line>& line : bdl) {
        GetBdlLinkoutInfo(line->GetSeqid(), linkout_map, linkoutdb, mv_build_name);
    }
}

TLinks CAlignFormatUtil::GetLinkoutUrl(int linkout, const TSeqIdList& ids, const std::string& rid,
                                       const std::string& domain_rid,
                                       const std::string& search_term, bool is_na, int first_gi,
                                       bool structure_linkout_as_group, bool for_alignment,
                                       int cur_align, std::string preComputedResID)
{
    const TGi gi = FindGi(ids);
    SLinkoutArgs args = s_TextLinkoutArgs(rid, domain_rid, search_term, is_na,
                                          structure_linkout_as_group, for_alignment, cur_align,
                                          0, "", 0, "", preComputedResID);
    args.giList = NStr::IntToString(gi);
    args.labelList = s_BestLabel(ids);
    args.first_gi = first_gi == 0 ? gi : first_gi;
    args.textLink = false;
    return s_BuildLinkouts(linkout, args);
}

TLinks CAlignFormatUtil::GetFullLinkoutUrl(const std::list<CRef<CTovin_def_line>>& bdl,
                                           const std::string& rid, const std::string& domain_rid,
                                           const std::string& search_term, bool is_na,
                                           bool structure_linkout_as_group, bool for_alignment,
                                           int cur_align, std::string& linkoutOrder, int taxid,
                                           std::string& database, int query_number,
                                           std::string& user_url,
                                           std::string& preComputedResID,
                                           ILinkoutDB* linkoutdb,
                                           const std::string& mv_build_name)
{
    if (bdl.empty()) {
        return TLinks();
    }
    TLinkoutIdLists linkout_map;
    GetBdlLinkoutInfo(bdl, linkout_map, linkoutdb, mv_build_name);
    return s_GetFullLinkoutUrl(
        bdl.front()->GetSeqid(), linkout_map,
        s_TextLinkoutArgs(rid, domain_rid, search_term, is_na, structure_linkout_as_group,
                          for_alignment, cur_align, taxid, database, query_number, user_url,
                          preComputedResID),
        linkoutOrder, !is_na  &&  bdl.size() > 1);
}

TLinks CAlignFormatUtil::GetFullLinkoutUrl(const TSeqIdList& cur_id, const std::string& rid,
                                           const std::string& domain_rid,
                                           const std::string& search_term, bool is_na,
                                           bool structure_linkout_as_group, bool for_alignment,
                                           int cur_align, std::string& linkoutOrder, int taxid,
                                           std::string& database, int query_number,
                                           std::string& user_url,
                                           std::string& preComputedResID,
                                           ILinkoutDB* linkoutdb,
                                           const std::string& mv_build_name,
                                           bool getIdentProteins)
{
    TLinkoutIdLists linkout_map;
    GetBdlLinkoutInfo(cur_id, linkout_map, linkoutdb, mv_build_name);
    return s_GetFullLinkoutUrl(
        cur_id, linkout_map,
        s_TextLinkoutArgs(rid, domain_rid, search_term, is_na, structure_linkout_as_group,
                          for_alignment, cur_align, taxid, database, query_number, user_url,
                          preComputedResID),
        linkoutOrder, getIdentProteins);
}

}  // namespace align_format
}  // namespace vorn
