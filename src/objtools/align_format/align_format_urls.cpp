// Sequence URLs of HTML reports and their variants: the subject's page, a
// user-supplied link target, the full id anchor, the aligned regions, the
// FASTA report and the graphics viewer.

#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"
#include "align_format_links.hpp"

#include <objects/general/Object_id.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

#include <cctype>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

typedef CAlignFormatUtil U;

// The closing blank lets GetIDUrl put this straight in front of the href attribute.
const char* const kClassInfo = "class=\"info\" ";
// A whole attribute for the link templates. GetFullIDLink fills in the bare window name instead,
// so the two spellings must agree if links are to share a window.
const char* const kNewWindowTarget = "TARGET=\"PorvaneView\"";
// An id with this tag gives no usable link: s_GetBestIDForURL and BuildUserUrl both return empty
// text for it.
const char* const kOrdinalIdTag = "gnl|TV_ORD_ID";
// Longer id texts are left out of user links rather than cut.
const size_t kMaxGnlLength = 255;

const char* const kFullIdTemplate =
    "<a title=\"Show report for <@seqid@>\" href=\"<@url@>\" ><@seqid@></a>";
// The defline sits in a quoted script string inside a quoted attribute, so it has to be escaped
// for both. The click handler opens the link's own href in the named window.
const char* const kDecoratedFullIdTemplate =
    "<span class=\"jig-vornpopper\" data-jigconfig=\"destText:'<@defline@>'\"><a "
    "title=\"Show report for <@seqid@>\" onclick=\"window.open(this.href,'<@target@>')\" "
    "href=\"<@url@>\" ><@seqid@></a></span>";
const char* const kGraphicsTitleTemplate =
    "Show alignment to <@seqid@> in <@custom_report_type@>";
// GetGraphiscLink adds this for a single aligned segment and leaves both marks in the link it
// returns.
const char* const kGraphicsHspTitleSuffix = " for <@fromHSP@> to <@toHSP@> range";
const char* const kDumpgnlPath = "/tovin/dumpgnl.cgi";

bool s_Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool s_IsUrlSpace(char c)
{
    // Compares characters directly, so the answer does not depend on the locale and a negative
    // char does no harm.
    return c == ' '  ||  c == '\t'  ||  c == '\n'  ||  c == '\v'  ||  c == '\f'  ||  c == '\r';
}

bool s_HasOrdinalId(const CAlignFormatUtil::TSeqIdList& ids)
{
    // Looks at the one general id that the lookup returns, not at each id in the list.
    CConstRef<CSeq_id> general = U::GetSeq_idByType(ids, CSeq_id::e_General);
    return general  &&  s_Contains(general->AsFastaString(), kOrdinalIdTag);
}

// The searched database names without directories, one blank after each
// name or separator that does not end the text.
std::string s_DatabaseNamesForUrl(const std::string& names)
{
    // Traced for "/data/nt nr": the first token loses its directory, the blank after it is
    // consumed, and one blank is added because text remains, giving "nt nr". In "nt, nr" the comma
    // goes with the token and the blank counts on its own, so two blanks come out.
    std::string text;
    size_t i = 0;
    while (i < names.size()) {
        if (s_IsUrlSpace(names[i])  ||  names[i] == ',') {
            ++i;
        } else {
            const size_t start = i;
            // Tokens are kept whole whatever their length: a cut one names
            // no database.
            while (i < names.size()  &&  !s_IsUrlSpace(names[i])  &&  names[i] != ',') {
                ++i;
            }
            const std::string token = names.substr(start, i - start);
            // Takes the separator together with its token; otherwise the next round would add a
            // second blank for it.
            if (i < names.size()) {
                ++i;
            }
            const size_t slash = token.rfind('/');
            text += slash == std::string::npos ? token : token.substr(slash + 1);
        }
        if (i < names.size()) {
            text += ' ';
        }
    }
    return text;
}

std::string s_Html(const std::string& text)
{
    return CHTMLHelper::HTMLEncode(text);
}

// The request id comes with the request: a URL parameter like any other.
std::string s_Rid(const CAlignFormatUtil::SSeqURLInfo* seqUrlInfo)
{
    return NStr::URLEncode(seqUrlInfo->requestId);
}

// The returned reference is the caller's holder, which must outlive its use. A sequence the scope
// cannot resolve throws, while one without ids gives an empty list.
const U::TSeqIdList& s_BioseqIds(const CSeq_id& id, CScope& scope, U::TSeqIdList& holder)
{
    CBioseq_Handle handle = scope.GetBioseqHandle(id);
    CConstRef<CBioseq> bioseq = handle ? handle.GetBioseqCore() : CConstRef<CBioseq>();
    if ( !bioseq ) {
        VORN_THROW(CCoreException, eNullPtr, "No sequence for " + id.AsFastaString());
    }
    holder = bioseq->IsSetId() ? bioseq->GetId() : U::TSeqIdList();
    return holder;
}

std::string s_GraphicsTemplate(bool with_gi)
{
    const std::string head = std::string("<@protocol@>//") + WebHost();
    const char* const tail =
        "&<@seqViewerParams@>&v=<@from@>:<@to@>&appname=vorntovin&link_loc=<@link_loc@>";
    // With a gi, the sequence is named in the path and again in brackets after the request id.
    // Without one, it is named by the id parameter.
    return with_gi ? head + "/<@dbtype@>/<@gi@>?report=graph&rid=<@rid@>[<@gi@>]" + tail
                   : head + "/projects/tivlet/?RID=<@rid@>&id=<@firstSeqID@>" + tail;
}

// The second piece of a variation accession split at ":", "r" and "s".
std::string s_VariationNumber(const std::string& acc)
{
    // These are single characters, not the word "rs", and a run of them counts as one break. For
    // "rs123:A" the run "rs" is skipped and "123" is returned. Text with no separator, or with
    // nothing after it, gives an empty string.
    const char* const separators = ":rs";
    const size_t first = acc.find_first_of(separators);
    const size_t start = first == std::string::npos ? first
                                                    : acc.find_first_not_of(separators, first);
    if (start == std::string::npos) {
        return std::string();
    }
    const size_t end = acc.find_first_of(separators, start);
    return acc.substr(start, end == std::string::npos ? end : end - start);
}

}  // namespace

std::pair<Int8, Int8> RangeWithMargin(Int8 from, Int8 to)
{
    // Five percent of the span, cut to a whole number: 100 to 300 becomes 90 to 310, and a span
    // under 20 gets no margin. The lower end stops at zero, but the upper end is not held to the
    // sequence length.
    const Int8 margin = to > from ? Int8(double(to - from) * 0.05) : 0;
    return std::make_pair(std::max<Int8>(0, from - margin), to + margin);
}

const std::string kCustomAnchorTemplate =
    "<a href=\"<@custom_url@>\" class=\"<@custom_cls@>\" target=\"<@custom_trg@>\" "
    "title=\"<@custom_title@>\"><@custom_lnk_displ@></a>";

std::string ContentLabelWithVersion(const CSeq_id& id)
{
    std::string label;
    id.GetLabel(&label, CSeq_id::eLabelType_Content, CSeq_id::fLabel_WithVersion);
    return label;
}

// Tries a general id first, then one of type Other, then the best-ranked id. The result is already
// URL-encoded and must not be encoded again. It is empty for an ordinal id, even if the list has
// other ids, and when the best id is a gi, which BuildUserUrl sends as its own parameter.
std::string s_GetBestIDForURL(const CAlignFormatUtil::TSeqIdList& ids)
{
    CConstRef<CSeq_id> general = U::GetSeq_idByType(ids, CSeq_id::e_General);
    if (general) {
        const std::string fasta = general->AsFastaString();
        return s_Contains(fasta, kOrdinalIdTag) ? std::string() : NStr::URLEncode(fasta);
    }
    CConstRef<CSeq_id> other = U::GetSeq_idByType(ids, CSeq_id::e_Other);
    if (other) {
        return NStr::URLEncode(other->AsFastaString());
    }
    CRef<CSeq_id> best = BestIdByWorstRank(ids);
    if ( !best  ||  best->IsGi() ) {
        return std::string();
    }
    return NStr::URLEncode(best->AsFastaString());
}

std::string s_FillCommonUrlParams(const std::string& viewerUrl,
                                  const CAlignFormatUtil::SSeqURLInfo* seqUrlInfo)
{
    const bool na = seqUrlInfo->isNucleotideDb;
    std::string url = U::MapTemplate(viewerUrl, "db", na ? "nucleotide" : "protein");
    url = U::MapTemplate(url, "gi", Int8(seqUrlInfo->subjectGi));
    // Joins database type and report section, for example "nuclalign" or "prottop".
    url = U::MapTemplate(url, "log", std::string(na ? "nucl" : "prot") +
                                         (seqUrlInfo->inAlignmentSection ? "align" : "top"));
    url = U::MapTemplate(url, "tovin_rank", Int8(seqUrlInfo->hitRank));
    url = U::MapTemplate(url, "rid", s_Rid(seqUrlInfo));
    return U::MapProtocol(url);
}

// Only seqid and linkTarget are escaped here. The URL, title, link text and class go in as they
// stand, so callers must pass them ready for HTML.
std::string s_FillCustomLinkTemplate(const std::string& customLinkUrl,
                                     const std::string& customReportType,
                                     const std::string& seqid, const std::string& linkText,
                                     const std::string& linkTarget,
                                     const std::string& linkTitle, const std::string& linkCls)
{
    std::string link = U::MapTemplate(kCustomAnchorTemplate, "custom_url", customLinkUrl);
    // Runs after the URL is in place, because the protocol mark comes in with it.
    link = U::MapProtocol(link);
    // The title must go in before the report type and the sequence id, since GetGraphiscLink
    // passes a title that contains those two marks.
    link = U::MapTemplate(link, "custom_title", linkTitle);
    link = U::MapTemplate(link, "custom_report_type", customReportType);
    link = U::MapTemplate(link, "seqid", s_Html(seqid));
    link = U::MapTemplate(link, "custom_lnk_displ", linkText);
    link = U::MapTemplate(link, "custom_cls", linkCls);
    return U::MapTemplate(link, "custom_trg", s_Html(linkTarget));
}

namespace {

// A read of the read archive: a named database and a tag of three pieces.
bool s_GetHalvoReadParts(const CAlignFormatUtil::TSeqIdList& ids, std::string& run,
                                std::string& spot, std::string& read)
{
    // The tag has to be text of exactly three pieces separated by dots: "A1.25.2" gives run "A1",
    // spot "25" and read "2". The output strings are written only on success.
    CConstRef<CSeq_id> general = U::GetSeq_idByType(ids, CSeq_id::e_General);
    if ( !general ) {
        return false;
    }
    const CDbtag& tag = general->GetGeneral();
    if ( !tag.IsSetDb()  ||  !tag.IsSetTag()  ||  !tag.GetTag().IsStr() ) {
        return false;
    }
    const std::string& text = tag.GetTag().GetStr();
    if (text.empty()) {
        return false;
    }
    std::vector<std::string> parts;
    NStr::Split(text, ".", parts);
    if (parts.size() != 3) {
        return false;
    }
    run = parts[0];
    spot = parts[1];
    read = parts[2];
    return true;
}

}  // namespace

// Picks at most one kind, the first that matches, so a positive gi hides the others. The trace
// test reads builtUrl, so GetIDUrl or GetIDUrlGen has to run first. Search types are compared in
// lower case, which the GetIDUrl overload taking a scope ensures.
int CAlignFormatUtil::SetCustomLinksTypes(SSeqURLInfo* seqUrlInfo, int customLinkTypesInp)
{
    int kinds = customLinkTypesInp;
    if (seqUrlInfo->subjectGi > 0) {
        // The kind is added, not or-ed, so its bit must not be set in customLinkTypesInp already.
        kinds += eCustomLinkGeneric;
    } else if (s_Contains(seqUrlInfo->builtUrl, "trace.cgi")) {
        kinds += eCustomLinkTrace;
    } else if (seqUrlInfo->searchType == "halvo") {
        kinds += eCustomLinkHalvo;
    } else if (seqUrlInfo->searchType == "snp") {
        kinds += eCustomLinkVariation;
    } else if (seqUrlInfo->searchType == "gsfasta") {
        kinds += eCustomLinkGenomeFasta;
    }
    return kinds;
}

// Changes its argument: the version after the first dot is removed even when the answer is false,
// unless the text has five characters or fewer. "ABCD01000123.1" becomes "ABCD01000123", four
// letters and eight digits, and matches.
bool CAlignFormatUtil::IsWGSPattern(std::string& wgsAccession)
{
    if (wgsAccession.size() <= 5) {
        return false;
    }
    const size_t dot = wgsAccession.find('.');
    if (dot != std::string::npos) {
        wgsAccession.erase(dot);
    }
    const size_t letters = std::min<size_t>(4, wgsAccession.size());
    for (size_t i = 0; i < letters; ++i) {
        // The cast matters: isalpha is undefined for a negative char.
        if ( !isalpha(static_cast<unsigned char>(wgsAccession[i])) ) {
            return false;
        }
    }
    // Cutting at the dot may have left fewer than four characters, as "AB.1234" does, and the
    // unsigned subtraction below would then wrap.
    if (wgsAccession.size() < 4) {
        return false;
    }
    const size_t digits = wgsAccession.size() - 4;
    if (digits < 8  ||  digits > 10) {
        return false;
    }
    for (size_t i = 4; i < wgsAccession.size(); ++i) {
        if ( !isdigit(static_cast<unsigned char>(wgsAccession[i])) ) {
            return false;
        }
    }
    return true;
}

bool CAlignFormatUtil::IsWGSAccession(std::string& wgsAccession, std::string& wgsProjName)
{
    if ( !IsWGSPattern(wgsAccession) ) {
        return false;
    }
    // Four letters and two digits, such as "ABCD01". On failure the project name is left as it
    // was.
    wgsProjName = wgsAccession.substr(0, 6);
    return true;
}

std::string CAlignFormatUtil::BuildUserUrl(const TSeqIdList& ids, int taxid,
                                           std::string user_url, std::string database,
                                           bool db_is_na, std::string rid, int query_number,
                                           bool for_alignment)
{
    // Empty text tells the callers that there is no link to show.
    if (s_HasOrdinalId(ids)) {
        return std::string();
    }
    const TGi gi = FindGi(ids);
    std::string gnl = s_GetBestIDForURL(ids);
    if (gnl.size() > kMaxGnlLength) {
        gnl.clear();
    }
    // dumpgnl.cgi gets the database names exactly as given, directories included, and no log
    // parameter. Other programs get the bare names.
    const bool dumpgnl = s_Contains(user_url, "dumpgnl.cgi");
    const std::string db_text = dumpgnl ? database : s_DatabaseNamesForUrl(database);

    std::string link = user_url;
    // Leaves the URL ready for its next parameter: "/x.cgi" gets "?", "/x.cgi?a=1" gets "&", and
    // "/x.cgi?" needs nothing.
    if ( !s_Contains(user_url, "?") ) {
        link += "?";
    } else if (s_Contains(user_url, "=")) {
        link += "&";
    }
    link += "db=" + NStr::URLEncode(db_text) + "&na=" + (db_is_na ? "1" : "0");
    if ( !gnl.empty() ) {
        // Added as it is, because s_GetBestIDForURL has already encoded it.
        link += "&gnl=" + gnl;
    }
    if (gi > 0) {
        const std::string gi_text = NStr::IntToString(gi);
        // The escaped ending is "[gi]", so the search term for gi 5 reads "5[gi]".
        link += "&gi=" + gi_text + "&term=" + gi_text + "%5Bgi%5D";
    }
    // Zero and negative values are left out; GetAlignedRegionsURL passes 0 for this reason.
    if (taxid > 0) {
        link += "&taxid=" + NStr::IntToString(taxid);
    }
    if ( !rid.empty() ) {
        link += "&RID=" + NStr::URLEncode(rid);
    }
    if (query_number > 0) {
        link += "&QUERY_NUMBER=" + NStr::IntToString(query_number);
    }
    if ( !dumpgnl ) {
        link += for_alignment ? "&log$=nuclalign" : "&log$=nucltop";
    }
    return link;
}

std::string CAlignFormatUtil::BuildHalvoUrl(const TSeqIdList& ids, std::string user_url)
{
    std::string run, spot, read;
    if ( !s_GetHalvoReadParts(ids, run, spot, read) ) {
        return std::string();
    }
    // Starts a query string, so user_url must not already have one. For "/halvo.cgi" and the tag
    // "A1.25.2" the result ends in "?run=A1.25.2".
    return user_url + "?run=" + run + "." + spot + "." + read;
}

// Builds the standard link, choosing a WGS project page first, then a gi page, then one for the
// best id. The result is also stored in builtUrl, where SetCustomLinksTypes and GetFASTALinkURL
// read it.
std::string CAlignFormatUtil::GetIDUrlGen(SSeqURLInfo* seqUrlInfo, const TSeqIdList& ids)
{
    CRef<CSeq_id> best = BestIdByWorstRank(ids);
    const std::string css = seqUrlInfo->decorateLink ? kClassInfo : "";
    const std::string target = seqUrlInfo->openInNewWindow ? kNewWindowTarget : "";
    // A copy, because IsWGSAccession strips the version and subjectAccession must keep it for
    // display.
    std::string acc = seqUrlInfo->subjectAccession;
    std::string project;
    const bool wgs = IsWGSAccession(acc, project);

    std::string url;
    // A WGS accession gets its project page only when bare URLs are wanted; otherwise it goes on
    // to the gi or best-id branch.
    if (wgs  &&  seqUrlInfo->templatedUrls) {
        url = s_FillCommonUrlParams(GetURLFromRegistry("WGS"), seqUrlInfo);
        url = MapTemplate(url, "wgsproj", project);
        url = MapTemplate(url, "wgsacc", acc);
    } else if (seqUrlInfo->subjectGi > 0) {
        url = GetURLFromRegistry(seqUrlInfo->templatedUrls ? "PORVANE_TM" : "PORVANE");
        url = s_FillCommonUrlParams(url, seqUrlInfo);
        if ( !seqUrlInfo->templatedUrls ) {
            url = MapTemplate(url, "acc", s_Html(seqUrlInfo->subjectAccession));
            url = MapTemplate(url, "cssInf", css);
            url = MapTemplate(url, "target", target);
        }
    } else {
        // A missing id matters only here, since the branches above do not use it.
        if ( !best ) {
            VORN_THROW(CCoreException, eNullPtr, "No id for the sequence URL");
        }
        if (best->IsGeneral()  &&  best->GetGeneral().IsSetDb()  &&
            NStr::EqualNocase(best->GetGeneral().GetDb(), "TI")) {
            // The tag text comes from sequence data, like the accession.
            const std::string val = GetGnlID(best->GetGeneral());
            if (seqUrlInfo->templatedUrls) {
                // The same tag text is escaped by destination: URL-encoded as a query value here,
                // HTML-escaped for the template in the other branch.
                url = GetURLFromRegistry("TRACE_CGI") + "?cmd=retrieve&dopt=fasta&val=" +
                      NStr::URLEncode(val) + "&RID=" + s_Rid(seqUrlInfo);
            } else {
                url = MapTemplate(BuiltInLinkTemplate("TRACE"), "val", s_Html(val));
                url = MapTemplate(url, "cssInf", css);
                url = MapTemplate(url, "rid", s_Rid(seqUrlInfo));
            }
        } else if (best->IsLocal()) {
            GetURLFromRegistry("LOCAL_ID");
            std::string tool;
            // Without a registry the template stays empty.
            if (m_Reg) {
                tool = m_Reg->Get("LOCAL_ID",
                                  seqUrlInfo->decorateLink ? "TOOL_URL_ALIGN" : "TOOL_URL");
            }
            const std::string label = ContentLabelWithVersion(*best);
            url = MapTemplate(tool, "seq_id", NStr::URLEncode(label));
            url = MapTemplate(url, "db_name", NStr::URLEncode(seqUrlInfo->databaseNames));
            url = MapTemplate(url, "taxid", Int8(seqUrlInfo->taxonomyId));
            url = MapTemplate(url, "cssInf", css);
            url = MapTemplate(url, "title", s_Html(label));
            url = MapTemplate(url, "target", target);
        }
    }
    // An id that is neither a trace nor local reaches this point with an empty URL.
    url = MapProtocol(url);
    seqUrlInfo->builtUrl = url;
    return url;
}

std::string CAlignFormatUtil::GetIDUrlGen(SSeqURLInfo* seqUrlInfo, const CSeq_id& id,
                                          CScope& scope)
{
    TSeqIdList ids;
    // The local list is only storage for the ids and lives until the call returns.
    return GetIDUrlGen(seqUrlInfo, s_BioseqIds(id, scope, ids));
}

// Chooses between the standard link of GetIDUrlGen and a link to the user's own program. Whichever
// is built is stored in builtUrl, empty text included.
std::string CAlignFormatUtil::GetIDUrl(SSeqURLInfo* seqUrlInfo, const TSeqIdList& ids)
{
    const int bits = seqUrlInfo->linkoutBits;
    // When this holds, a maps.cgi link is dropped for the standard one. For a nucleotide database
    // outside the extended view, bits 0x40 make it true, while 0 and 0xC0 make it false, so those
    // two keep the user's link.
    const bool maps_allowed = seqUrlInfo->extendedView  ||  !seqUrlInfo->isNucleotideDb  ||
                              (bits != 0  &&  (bits & 0xC0) != 0xC0);
    const std::string& user_url = seqUrlInfo->userLinkUrl;
    if (user_url.empty()  ||
        (s_Contains(user_url, "dumpgnl.cgi")  &&  seqUrlInfo->subjectGi > 0)  ||
        (s_Contains(user_url, "maps.cgi")  &&  maps_allowed)) {
        return GetIDUrlGen(seqUrlInfo, ids);
    }
    std::string params;
    // The search type names the registry section, so it must already be trimmed and in lower case.
    if (m_Reg  &&  !seqUrlInfo->searchType.empty()  &&  seqUrlInfo->searchType != "newtovin") {
        params = CheckedUrl("TOOL_URL_PARAMS",
                            m_Reg->Get(seqUrlInfo->searchType, "TOOL_URL_PARAMS"));
    }
    const bool halvo = s_Contains(user_url, "halvo.cgi");
    std::string link;
    // Configured parameters take precedence over both builders below. They are appended directly
    // to the user's URL, so they have to bring their own "?" or "&".
    if ( !params.empty() ) {
        link = user_url + params;
        std::string run, spot, read;
        // The three read marks are filled only if the tag splits properly; otherwise they stay in
        // the link.
        if (halvo  &&  s_GetHalvoReadParts(ids, run, spot, read)) {
            link = MapTemplate(link, "run", run);
            link = MapTemplate(link, "spotid", spot);
            link = MapTemplate(link, "readindex", read);
        }
        link = s_FillCommonUrlParams(link, seqUrlInfo);
    } else if ( !halvo ) {
        link = BuildUserUrl(ids, seqUrlInfo->taxonomyId, user_url, seqUrlInfo->databaseNames,
                            seqUrlInfo->isNucleotideDb, seqUrlInfo->requestId,
                            seqUrlInfo->queryIndex, seqUrlInfo->inAlignmentSection);
    } else {
        link = BuildHalvoUrl(ids, user_url);
    }
    std::string result;
    if ( !link.empty() ) {
        if (seqUrlInfo->templatedUrls) {
            result = link;
        } else {
            // This is just the opening tag; the caller adds the link text and the closing tag.
            // With templatedUrls set, the bare URL is returned instead.
            result = "<a title=\"Show report for " + s_Html(seqUrlInfo->subjectAccession) +
                     "\" " + (seqUrlInfo->decorateLink ? kClassInfo : "") + "href=\"" + link +
                     "\">";
        }
    }
    seqUrlInfo->builtUrl = result;
    return result;
}

std::string CAlignFormatUtil::GetIDUrl(SSeqURLInfo* seqUrlInfo, const CSeq_id& id,
                                       CScope& scope)
{
    TSeqIdList ids;
    s_BioseqIds(id, scope, ids);
    // Normalises the caller's own structure before anything compares the type, here or in later
    // calls with the same structure.
    NStr::TruncateSpacesInPlace(seqUrlInfo->searchType);
    NStr::ToLower(seqUrlInfo->searchType);
    // Minus one means not looked up yet. It becomes 0, which keeps the parameter out of the URL,
    // unless the view or search type needs the real value. Storing the answer spares later calls
    // the lookup.
    if (seqUrlInfo->taxonomyId == -1) {
        seqUrlInfo->taxonomyId = 0;
        const std::string& type = seqUrlInfo->searchType;
        if (seqUrlInfo->extendedView  ||  type == "mavrel"  ||  type == "mavrel_prev"  ||
            type == "gsfasta"  ||  type == "gsfasta_prev") {
            seqUrlInfo->taxonomyId = GetTaxidForSeqid(id, scope);
        }
    }
    return GetIDUrl(seqUrlInfo, ids);
}

// The URL goes inside an href, so templatedUrls should be set: without it GetIDUrl returns an
// opening tag for a user link.
std::string CAlignFormatUtil::GetFullIDLink(SSeqURLInfo* seqUrlInfo, const TSeqIdList& ids)
{
    const std::string url = GetIDUrl(seqUrlInfo, ids);
    if (url.empty()) {
        return url;
    }
    std::string link = seqUrlInfo->decorateLink ? kDecoratedFullIdTemplate : kFullIdTemplate;
    // The URL goes in first, so that any request, sequence or gi marks it still holds are filled
    // by the steps below.
    link = MapTemplate(link, "url", url);
    link = MapTemplate(link, "rid", s_Rid(seqUrlInfo));
    link = MapTemplate(link, "seqid", s_Html(seqUrlInfo->subjectAccession));
    link = MapTemplate(link, "gi", Int8(seqUrlInfo->subjectGi));
    link = MapTemplate(link, "target", "PorvaneView");
    if (seqUrlInfo->decorateLink) {
        // Escaped for the script string first, then for the attribute.
        link = MapTemplate(link, "defline",
                           s_Html(NStr::JavaScriptEncode(seqUrlInfo->deflineText)));
    }
    return link;
}

std::string CAlignFormatUtil::GetAlignedRegionsURL(SSeqURLInfo* seqUrlInfo, const CSeq_id& id,
                                                   CScope& scope)
{
    TSeqIdList ids;
    // The dumpgnl path makes BuildUserUrl keep the database names whole and skip the log
    // parameter, so the final argument has no effect on the text.
    std::string url = BuildUserUrl(s_BioseqIds(id, scope, ids), 0, kDumpgnlPath,
                                   seqUrlInfo->databaseNames, seqUrlInfo->isNucleotideDb,
                                   seqUrlInfo->requestId, seqUrlInfo->queryIndex, true);
    // The segments are added only to a real link; an ordinal id has none and returns empty text.
    if ( !url.empty() ) {
        url += "&segs=" + seqUrlInfo->alignedSegments;
    }
    return url;
}

// Works from builtUrl and searchType alone, so the sequence's URL must have been built with the
// same structure beforehand.
std::string CAlignFormatUtil::GetFASTALinkURL(SSeqURLInfo* seqUrlInfo, const CSeq_id&, CScope&)
{
    const int kinds = SetCustomLinksTypes(seqUrlInfo, 0);
    if (kinds & (eCustomLinkGeneric | eCustomLinkTrace)) {
        // Turns the page link into a FASTA one by swapping the report name inside it.
        return NStr::Replace(seqUrlInfo->builtUrl, "velbrin", "fasta");
    }
    if (kinds & eCustomLinkVariation) {
        // For accession "rs123" the base URL is followed by "123?report=fasta".
        return seqUrlInfo->resourceBaseUrl + s_VariationNumber(seqUrlInfo->subjectAccession) +
               "?report=fasta";
    }
    // Read-archive and genome FASTA searches end here, as do subjects of no known kind, and get no
    // link.
    return std::string();
}

// Makes a complete anchor to the graphics viewer, for the whole subject or for one aligned
// segment.
std::string CAlignFormatUtil::GetGraphiscLink(SSeqURLInfo* seqUrlInfo, bool hspLink)
{
    const std::string dbtype = seqUrlInfo->isNucleotideDb ? "pelmora" : "protein";
    std::string url = s_GraphicsTemplate(seqUrlInfo->subjectGi >= 1);
    url = MapTemplate(url, "rid", s_Rid(seqUrlInfo));
    std::string tracks;
    if (m_Reg  &&  !seqUrlInfo->searchType.empty()  &&  seqUrlInfo->searchType != "newtovin") {
        tracks = CheckedUrl("SEQVIEW_PARAMS",
                            m_Reg->Get(seqUrlInfo->searchType, "SEQVIEW_PARAMS"));
    }
    // Without configured parameters for this search type, the default tracks are shown.
    url = MapTemplate(url, "seqViewerParams", tracks.empty() ? kGraphicViewTracks : tracks);
    url = MapTemplate(url, "dbtype", dbtype);
    url = MapTemplate(url, "gi", Int8(seqUrlInfo->subjectGi));

    std::string title = kGraphicsTitleTemplate;
    std::string location;
    if (hspLink) {
        // For a segment the from and to marks stay in the URL, as do the two in the title, so one
        // link text can serve each segment in turn.
        location = "fromHSP";
        title += kGraphicsHspTitleSuffix;
    } else {
        // Shows the aligned part with some room on both sides: 100 to 300 is requested as 90:310.
        const std::pair<Int8, Int8> range = RangeWithMargin(
            seqUrlInfo->subjectRange.GetFrom(), seqUrlInfo->subjectRange.GetTo());
        url = MapTemplate(url, "from", range.first);
        url = MapTemplate(url, "to", range.second);
        location = "fromSubj";
    }
    url = MapTemplate(url, "link_loc", location);
    // The window name comes from the request id, so graphics links of one request reuse the same
    // window. The title still holds its report type and sequence marks, which this call fills.
    return s_FillCustomLinkTemplate(
        url, seqUrlInfo->isNucleotideDb ? "Nucleotide Graphics" : "Protein Graphics",
        seqUrlInfo->subjectAccession, "Graphics", "lnk" + seqUrlInfo->requestId, title, "spr");
}

}  // namespace align_format
}  // namespace vorn
