// Placeholders of the report templates and the protocol of links.

#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"

#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace vorn {
namespace align_format {

namespace {

// Hosts of the built-in links; settings of the project, neutral by default.
// A configured "<type>_HOST_PORT" and "<type>_FORMAT" replace a link whole.
const char* const kWebHost = "www.example.org";
const char* const kSearchHost = "search.example.org";

// One built-in link. Urls hold either named <@...@> placeholders, filled by MapTemplate in any
// order, or printf-style %d and %s, whose number and order the code that fills them must match.
// The url is a string because the host is joined in at program start.
struct SLinkTemplate {
    const char* key;
    std::string url;
};

// Sorted by key, searched by halves.
const SLinkTemplate kLinkTemplateMap[] = {
    {"BIOASSAY_NUC",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/porvane?db=kemassay&term=<@gi@>[RNATargetGI]&RID=<@rid@>&log$=kemassay<"
     "@log@>&tovin_rank=<@tovin_rank@>\"<@lnkTitle@><@lnkTarget@>><@lnk_displ@"
     "></a>"},
    {"BIOASSAY_PROT",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/porvane?db=kemassay&term=<@gi@>[PigGI]&RID=<@rid@>&log$=kemassay<@log@>"
     "&tovin_rank=<@tovin_rank@>\"<@lnkTitle@><@lnkTarget@>><@lnk_displ@></a>"},
    {"CTOVIN_CGI",
     std::string("<@protocol@>//") + kWebHost + "/Structure/ctovin/ctovin.cgi"},
    {"GENE",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/gene?term=<@gi@>[<@uid@>]&RID=<@rid@>&log$=gene<@log@>&tovin_rank=<@tov"
     "in_rank@>\"<@lnkTitle@><@lnkTarget@>><@lnk_displ@></a>"},
    {"GENE_INFO",
     std::string("<@protocol@>//") + kWebHost + "/sites/porvane?db=gene&cmd=search&term=%d&RID=%s&log$=geneexplicit%s&tov"
     "in_rank=%d"},
    {"GENOME_BTN",
     std::string("<table border=0 width=600 cellpadding=8><tr valign=\"top\"><td><a href="
     "\"//") + kWebHost + "/mavrel/map_search.cgi?taxid=%d&RID=%s&CLIENT=%s&QUERY_NUMBER=%d\"><img "
     "border=0 src=\"html/GenomeView.gif\"></a></td><td>Show positions of the "
     "TOVIN hits in the %s genome using the Porvane Genomes MavrelViewer</td><"
     "/tr></table><p>"},
    {"GETSEQ_SEL_FRM",
     "<FORM><input type=\"button\" value=\"Select all\" onClick=\"handleCheckA"
     "ll('select', 'getSeqAlignment%d', 'getSeqGi')\"></form></td><td><FORM><i"
     "nput type=\"button\" value=\"Deselect all\" onClick=\"handleCheckAll('de"
     "select', 'getSeqAlignment%d', 'getSeqGi')\"></form>"},
    {"GETSEQ_SUB_FRM_0",
     std::string("<FORM  method=\"post\" action=\"//") + kWebHost + ":80/porvane/query.fcgi?SUBMIT=y\" name=\"%s%d\"><input type=button value"
     "=\"Get selected sequences\" onClick=\"finalSubmit(%d, 'getSeqAlignment%d"
     "', 'getSeqGi', '%s%d', %d)\"><input type=\"hidden\" name=\"db\" value=\""
     "\"><input type=\"hidden\" name=\"term\" value=\"\"><input type=\"hidden"
     "\" name=\"doptcmdl\" value=\"docsum\"><input type=\"hidden\" name=\"cmd"
     "\" value=\"search\"></form>"},
    {"GETSEQ_SUB_FRM_1",
     std::string("<FORM  method=\"POST\" action=\"//") + kWebHost + "/Traces/trace.cgi\" name=\"%s%d\"><input type=button value=\"Get selecte"
     "d sequences\" onClick=\"finalSubmit(%d, 'getSeqAlignment%d', 'getSeqGi',"
     " '%s%d', %d)\"><input type=\"hidden\" name=\"val\" value=\"\"><input typ"
     "e=\"hidden\" name=\"cmd\" value=\"retrieve\"></form>"},
    {"MAP_SEARCH_CGI",
     std::string("<@protocol@>//") + kWebHost + "/mavrel/map_search.cgi"},
    {"MAVRELVIEWER",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/mavrel/map_search.cgi?direct=on&vbgi=<@gi@>&THE_TOVIN_RID=<@rid@>&log$="
     "map<@log@>&tovin_rank=<@tovin_rank@>\"<@lnkTitle@><@lnkTarget@>><@lnk_di"
     "spl@></a>"},
    {"OMVEX",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/omvexprofiles/?LinkName=nucleotide_omvexprofiles&from_uid=<@gi@>&RID=<@"
     "rid@>&log$=omvex<@log@>&tovin_rank=<@tovin_rank@>\"<@lnkTitle@><@lnkTarg"
     "et@>><@lnk_displ@></a>"},
    {"PORVANE",
     std::string("<a title=\"Show report for <@acc@>\" <@cssInf@>href=\"<@protocol@>//") + kWebHost + "/<@db@>/<@gi@>?report=velbrin&log$=<@log@>&tovin_rank=<@tovin_rank@>&RID"
     "=<@rid@>\" <@target@>>"},
    {"PORVANE_QUERY_CGI",
     std::string("<@protocol@>//") + kWebHost + "/porvane/query.fcgi"},
    {"PORVANE_SITES_CGI",
     std::string("<@protocol@>//") + kWebHost + "/sites/porvane"},
    {"PORVANE_SUBSEQ",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/<@db@>/<@gi@>?report=vbwithparts&from=<@from@>&to=<@to@>&RID=<@rid@>\">"},
    {"PORVANE_SUBSEQ_TM",
     std::string("<@protocol@>//") + kWebHost + "/<@db@>/<@gi@>?report=vbwithparts&from=<@from@>&to=<@to@>&RID=<@rid@>"},
    {"PORVANE_TM",
     std::string("<@protocol@>//") + kWebHost + "/<@db@>/<@gi@>?report=velbrin&log$=<@log@>&tovin_rank=<@tovin_rank@>&RID"
     "=<@rid@>"},
    {"PORVANE_VIEWER_CGI",
     std::string("<@protocol@>//") + kWebHost + "/porvane/viewer.fcgi"},
    {"REPR_MICROBIAL_GENOMES",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/genome?term=<@gi@>[gi]&RID=<@rid@>&log$=map<@log@>&tovin_rank=<@tovin_r"
     "ank@>\"<@lnkTitle@><@lnkTarget@>><@lnk_displ@></a>"},
    {"STRUCTURE_OVW",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/Structure/ctovin/ctovin.cgi?tovin_RID=%s&tovin_rep_gi=%d&hit=%d&%s&tovi"
     "n_view=%s&hsp=0&taxname=%s&client=tovin\">Related Structures</a>"},
    {"STRUCTURE_URL",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/Structure/ctovin/ctovin.cgi?tovin_RID=<@rid@>&tovin_rep_gi=<@tovin_rep_"
     "gi@>&hit=<@gi@>&<@kvx_params@>&tovin_view=<@tovin_view@>&hsp=0&taxname=<"
     "@taxname@>&client=tovin&log$=structure<@log@>&tovin_rank=<@tovin_rank@>"
     "\"<@lnkTitle@><@lnkTarget@>><@lnk_displ@></a>"},
    {"TRACE",
     std::string("<a title=\"Show report for <@val@>\" <@cssInf@>href=\"<@protocol@>//") + kWebHost + "/Traces/trace.cgi?cmd=retrieve&dopt=fasta&val=<@val@>&RID=<@rid@>\">"},
    {"TRACE_CGI",
     std::string("<@protocol@>//") + kWebHost + "/Traces/trace.cgi"},
    {"TRANVEL",
     std::string("<a href=\"<@protocol@>//") + kWebHost + "/porvane/query.fcgi?db=<@db@>&cmd=Display&dopt=<@dopt@>_tranvel&from_uid"
     "=<@gi@>&RID=<@rid@>&log$=tranvel<@log@>&tovin_rank=<@tovin_rank@>\"<@lnk"
     "Title@><@lnkTarget@>><@lnk_displ@></a>"},
    {"TREEVIEW_CGI",
     std::string("<@protocol@>//") + kWebHost + "/tovin/treeview/tovin_tree_view.cgi"},
    {"TREEVIEW_FRM",
     std::string("<FORM  method=\"post\" action=\"//") + kWebHost + "/tovin/treeview/tovin_tree_view.cgi?request=page&rid=%s&queryID=%s&distm"
     "ode=on\" name=\"tree%s%d\" target=\"trv%s\"> <input type=button value=\""
     "Distance tree of results\" onClick=\"extractCheckedSeq('getSeqAlignment%"
     "d', 'getSeqGi', 'tree%s%d')\"> <input type=\"hidden\" name=\"sequenceSet"
     "\" value=\"\"><input type=\"hidden\" name=\"screenWidth\" value=\"\"></f"
     "orm>"},
    {"TV2SEQ",
     std::string("<a href=\"") + kSearchHost + "/Tovin.cgi?QUERY=<@query@>&SUBJECTS=<@subject@>&PROGRAM=ttovinx&EXPECT=1"
     "0&CMD=request&SHOW_OVERVIEW=on&OLD_TOVIN=false&NEW_VIEW=on\">Get TTOVINX"
     " alignments</a>"},
    {"TV2SEQ_WTOVIN_CGI",
     std::string("<@protocol@>//") + kWebHost + "/tovin/tv2seq/wtovin2.cgi"},
    {"WGS",
     std::string("<@protocol@>//") + kWebHost + "/pelmora/<@wgsacc@>"},
};

// Start of the text GetURLDefault returns when no template exists; a failed lookup therefore gives
// a non-empty string, not an exception.
const char* const kNoDefault = "CAlignFormatUtil::GetURLDefault:no_defualt_for";

bool s_IsRegularFile(const std::string& path)
{
    std::error_code error;
    // The overload with an error code reports a missing or unreadable path as false, where the
    // other would throw.
    return std::filesystem::is_regular_file(path, error);
}

// The whole file, up to a NUL byte; what could be read when reading fails.
std::string s_ReadTemplateFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty text, which GetURLFromRegistry treats as no
    // template at all.
    const size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

}  // namespace

// In this group of fragments <@lnk@> takes a complete link, which must be built first; the text
// after it describes the link to the reader.
const std::string kLinkDivTranscriptClusters =
    "<div><@lnk@>-<span class=\"rlLink\">clustered expressed sequence tags</s"
    "pan></div>";
const std::string kLinkDivStructure =
    "<div><@lnk@>-<span class=\"rlLink\">3D structure displays</span></div>";
const std::string kLinkDivExpression =
    "<div><@lnk@>-<span class=\"rlLink\">microarray expression data</span></d"
    "iv>";
const std::string kLinkDivGene =
    "<div><@lnk@>-<span class=\"rlLink\">associated gene details</span></div>";
const std::string kLinkDivBioassay =
    "<div><@lnk@>-<span class=\"rlLink\">bioactivity screening</span></div>";
const std::string kLinkDivGenomicContext =
    "<div><@lnk@>-<span class=\"rlLink\">aligned genomic context</span></div>";
const std::string kLinkDivGenomicSequence =
    "<div><@lnk@>-<span class=\"rlLink\">Genomic Sequence</span></div>";
// Needs <@label@> filled as well as <@lnk@>.
const std::string kLinkDivIdenticalProteins =
    "<div><@lnk@>-<span class=\"rlLink\">Identical proteins to <@label@></spa"
    "n></div>";
// The protocol is still open here; it has to pass through MapProtocol before it can serve as an
// address.
const std::string kGenomeMapUrlTemplate =
    std::string("<@protocol@>//") + kWebHost + "/mavrel/maps.cgi?maps=tovin_set";
// The user's address must already contain a "?" and a first parameter, because the template goes
// on with "&db=".
const std::string kUserUrlLinkTemplate =
    "<a href=\"<@user_url@>&db=<@db@>&na=<@is_na@>&gnl=<@gnl@>&gi=<@gi@>&term"
    "=<@gi@>[gi]&taxid=<@taxid@>&RID=<@rid@>&QUERY_NUMBER=<@query_number@>&lo"
    "g$=nucl<@log@>\"<@lnkTitle@><@lnkTarget@>><@lnk_displ@></a>";
// Has no placeholders, so it can be added to an address as it stands.
const std::string kGraphicViewTracks =
    "tracks=[key:sequence_track,name:Sequence,display_name:Sequence,id:STD1,c"
    "ategory:Sequence,annots:Sequence,ShowLabel:true][key:gene_model_track,CD"
    "SProductFeats:false][key:alignment_track,name:other alignments,annots:NG"
    " Alignments|Quorbel Alignments|Kelvo Alignments|Unnamed,shown:false]";

const char* WebHost(void)
{
    return kWebHost;
}

// Null until InitConfig has read a configuration file, then kept for the rest of the process.
// While it is null the built-in templates apply.
std::unique_ptr<CVornRegistry> CAlignFormatUtil::m_Reg;
// Empty means not decided yet; MapProtocol fills it on first use.
std::string CAlignFormatUtil::m_Protocol;
bool CAlignFormatUtil::m_geturl_debug_flag = false;

// Replaces every occurrence in one pass from left to right. An inserted value is not searched
// again, so a value that contains the same placeholder cannot cause an endless loop. A later call
// for another name does see it, though: a value holding "<@gi@>" is changed by a following call
// for gi.
std::string CAlignFormatUtil::MapTemplate(std::string inpString, std::string tmplParamName,
                                          std::string templParamVal)
{
    const std::string key = "<@" + tmplParamName + "@>";
    std::string result;
    size_t from = 0;
    for (size_t at = inpString.find(key); at != std::string::npos;
         at = inpString.find(key, from)) {
        // Copies the text between the previous placeholder and this one; from always points just
        // behind the last one replaced. If the name does not occur, the final append copies the
        // whole input.
        result.append(inpString, from, at - from);
        result += templParamVal;
        from = at + key.size();
    }
    result.append(inpString, from, std::string::npos);
    return result;
}

std::string CAlignFormatUtil::MapTemplate(std::string inpString, std::string tmplParamName,
                                          Int8 templParamVal)
{
    return MapTemplate(inpString, tmplParamName, NStr::Int8ToString(templParamVal));
}

std::string CAlignFormatUtil::MapSpaceTemplate(std::string inpString, std::string tmplParamName,
                                               std::string templParamVal,
                                               unsigned int maxParamLength,
                                               int spacesFormatFlag)
{
    // The value is padded before it is inserted, so columns line up by the value's width and not
    // by that of the placeholder.
    return MapTemplate(inpString, tmplParamName,
                       AddSpaces(templParamVal, maxParamLength, spacesFormatFlag));
}

namespace {

// The configuration is read anew by several report parts: each refusal is
// said once.
void s_WarnOnce(const std::string& message)
{
    // Bounded: a pathological configuration cannot grow it without end.
    static std::set<std::string> s_Said;
    // Up to 256 different messages are remembered, and a repeat of one of them returns silently.
    // Once the set is full nothing is inserted any more and every message is posted, repeats
    // included.
    if (s_Said.size() < 256  &&  !s_Said.insert(message).second) {
        return;
    }
    ERR_POST(Warning << "Format configuration: " << message);
}

}  // namespace

std::string CAlignFormatUtil::CheckedProtocol(const std::string& value)
{
    // The colon is part of the value: "https:" passes, while "https" is refused. An empty value
    // passes too and turns "<@protocol@>//host" into "//host", which a browser completes with the
    // protocol of the page.
    if (value.empty()  ||  NStr::EqualNocase(value, "http:")  ||
        NStr::EqualNocase(value, "https:")) {
        return value;
    }
    s_WarnOnce("PROTOCOL \"" + value + "\" is refused (http: or https: only); https: is used");
    return "https:";
}

std::string CAlignFormatUtil::CheckedHost(const std::string& key, const std::string& value)
{
    if (value.empty()) {
        return value;
    }
    const size_t colon = value.find(':');
    const std::string host = value.substr(0, colon);
    // Splits at the first colon, so in "host:80:90" the port reads "80:90" and fails the digit
    // test. A colon with nothing behind it is refused as well.
    const std::string port = colon == std::string::npos ? std::string() : value.substr(colon + 1);
    // A port is judged by its form alone, one to five digits; its numeric range is not tested.
    bool good = !host.empty()  &&  host.front() != '.'  &&  host.front() != '-'  &&
                (colon == std::string::npos  ||
                 ( !port.empty()  &&  port.size() <= 5  &&
                   port.find_first_not_of("0123456789") == std::string::npos ));
    for (char c : host) {
        // The cast is needed because isalnum is undefined for negative char values, which bytes
        // above 0x7f can be.
        if ( !isalnum(static_cast<unsigned char>(c))  &&  c != '-'  &&  c != '_'  &&  c != '.' ) {
            good = false;
        }
    }
    if ( !good ) {
        s_WarnOnce(key + " \"" + value + "\" is not a host name; it is ignored");
        return std::string();
    }
    return value;
}

std::string CAlignFormatUtil::CheckedUrl(const std::string& key, const std::string& value)
{
    // Placeholders are filled later, each by its own encoder; one that is
    // not a plain name is text.
    std::string bare;
    // Marks the start of the text not yet copied to bare. Valid placeholders are left out of bare,
    // the rest is copied, and the tests below look at bare only.
    size_t from = 0;
    for (size_t at = value.find("<@", from); at != std::string::npos;
         at = value.find("<@", at + 1)) {
        const size_t end = value.find("@>", at + 2);
        if (end == std::string::npos) {
            break;
        }
        const std::string name = value.substr(at + 2, end - at - 2);
        if (name.empty()  ||  !std::all_of(name.begin(), name.end(), [](char c) {
                return isalnum(static_cast<unsigned char>(c))  ||  c == '_';
            })) {
            // Not a plain name, so from stays put and the text remains in bare, where its "<"
            // fails the character test. In "/x?<@gi@>&<@a b@>" the first is removed and the second
            // gets the address refused.
            continue;
        }
        bare.append(value, from, at - from);
        from = end + 2;
        // Together with the + 1 in the loop step, the search goes on right behind the closing
        // "@>".
        at = end + 1;
    }
    bare.append(value, from, std::string::npos);
    bool good = true;
    for (char c : bare) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Refuses spaces, control characters, quotes, angle brackets, backticks and backslashes,
        // which could end the attribute the address is put into or change how it is read. A NUL is
        // caught by the first test, before strchr, which would also match its own terminator.
        if (u <= ' '  ||  u == 0x7f  ||  std::strchr("\"'<>`\\", c) != nullptr) {
            good = false;
        }
    }
    // A scheme: a letter, then letters, digits, "+", "-" or ".", up to a ":".
    const size_t colon = bare.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : bare.substr(0, colon);
    if (good  &&  !scheme.empty()  &&  isalpha(static_cast<unsigned char>(scheme[0]))  &&
        std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return isalnum(static_cast<unsigned char>(c))  ||  c == '+'  ||  c == '-'  ||
                   c == '.';
        })) {
        good = NStr::EqualNocase(scheme, "http")  ||  NStr::EqualNocase(scheme, "https");
    }
    if ( !good ) {
        s_WarnOnce(key + " \"" + value + "\" is not an http or https address; it is ignored");
        return std::string();
    }
    return value;
}

// Parses .vornrc in the working directory anew on each call and uses neither m_Reg nor m_Protocol.
// It ignores the environment variables that InitConfig follows, so the two can arrive at different
// protocols.
std::string CAlignFormatUtil::GetProtocol(void)
{
    std::ifstream in(".vornrc");
    if (in) {
        try {
            CVornRegistry config(in);
            const std::string protocol = config.Get("TOVINFMTUTIL", "PROTOCOL");
            // Tells an entry that is present but empty, which is returned as empty, from a missing
            // one, which leads to "https:" below.
            if (config.HasEntry("TOVINFMTUTIL", "PROTOCOL")) {
                return CheckedProtocol(protocol);
            }
        } catch (const CException& e) {
            ERR_POST(Warning << "Format configuration .vornrc cannot be read: " << e.GetMsg());
        }
    }
    return "https:";
}

void CAlignFormatUtil::InitConfig(void)
{
    // The variable only has to exist; its value does not matter. This comes before the early
    // return, so it takes effect even when the registry is already loaded.
    if (getenv("GETURL_DEBUG")) {
        m_geturl_debug_flag = true;
    }
    // A loaded registry is not read again, so later changes to the file or the environment go
    // unnoticed. After a failed attempt m_Reg is still null and the next call tries again.
    if (m_Reg) {
        return;
    }
    const char* dir_env = getenv("VORN");
    const char* file_env = getenv("FMTCFG");
    const std::string dir = dir_env ? dir_env : "";
    std::string path = file_env  &&  *file_env ? file_env : ".vornrc";
    // The path is tried as given first, then below the VORN directory. With VORN set to "/opt/cfg"
    // and FMTCFG unset, that means ".vornrc" and then "/opt/cfg/.vornrc". If neither is a file,
    // m_Reg stays null without a message.
    if ( !s_IsRegularFile(path) ) {
        if (dir.empty()) {
            return;
        }
        path = dir + (dir.back() == '/' ? "" : "/") + path;
        if ( !s_IsRegularFile(path) ) {
            return;
        }
    }
    std::ifstream in(path);
    try {
        // If the constructor throws, reset is not reached, m_Reg stays null and the built-in links
        // remain in use.
        m_Reg.reset(new CVornRegistry(in));
    } catch (const CException& e) {
        ERR_POST(Warning << "Format configuration " << path << " cannot be read: " << e.GetMsg());
        return;
    }
    if (m_geturl_debug_flag) {
        fprintf(stderr, "REGISTRY: %s\n", path.c_str());
    }
}

// A configured link needs both a host and a format; if either is missing or the host is refused,
// the built-in template is used instead.
std::string CAlignFormatUtil::GetURLFromRegistry(const std::string url_name, int index)
{
    if ( !m_Reg ) {
        InitConfig();
    }
    if ( !m_Reg ) {
        return GetURLDefault(url_name, index);
    }
    const char* const section = "TOVINFMTUTIL";
    // Put in front of the format value when that is tried as a file name, hence the closing slash.
    // Without a setting the name is relative to the working directory.
    std::string base = m_Reg->Get(section, "INCLUDE_BASE_DIR");
    if ( !base.empty()  &&  base.back() != '/' ) {
        base += "/";
    }
    const std::string suffix = index >= 0 ? "_" + NStr::IntToString(index) : "";
    std::string host_key = url_name + "_HOST_PORT" + suffix;
    // The setting for the index is preferred: GENE with index 1 looks for GENE_HOST_PORT_1, then
    // GENE_HOST_PORT. host_key has to follow along, since it names the setting in warnings and the
    // placeholder filled further down.
    std::string host = index >= 0 ? m_Reg->Get(section, host_key) : std::string();
    if (host.empty()) {
        host_key = url_name + "_HOST_PORT";
        host = m_Reg->Get(section, host_key);
    }
    if ( !host.empty() ) {
        host = CheckedHost(host_key, host);
    }
    if (host.empty()) {
        return GetURLDefault(url_name, index);
    }
    std::string url = index >= 0 ? m_Reg->Get(section, url_name + "_FORMAT" + suffix)
                                 : std::string();
    // The format falls back separately from the host, so an indexed host may be combined with the
    // general format or the other way round.
    if (url.empty()) {
        url = m_Reg->Get(section, url_name + "_FORMAT");
    }
    if (url.empty()) {
        return GetURLDefault(url_name, index);
    }
    // A format is either the template itself or the name of a file that holds it; it counts as a
    // name only if such a file exists.
    if (s_IsRegularFile(base + url)) {
        url = s_ReadTemplateFile(base + url);
    }
    // The placeholder carries the name of the setting that supplied the host, so a template used
    // with GENE_HOST_PORT_1 must contain "<@GENE_HOST_PORT_1@>". Only this one is filled here;
    // unlike a built-in link, the result may still have an open protocol.
    url = MapTemplate(url, host_key, host);
    return url.empty() ? GetURLDefault(url_name, index) : url;
}

namespace {

const SLinkTemplate* s_FindLinkTemplate(const std::string& key)
{
    const SLinkTemplate* end =
        kLinkTemplateMap + sizeof(kLinkTemplateMap) / sizeof(kLinkTemplateMap[0]);
    // The binary search depends on the table being in byte order, where "_" comes after the
    // capital letters. A new entry in the wrong place can make itself or others impossible to
    // find.
    const SLinkTemplate* found = std::lower_bound(
        kLinkTemplateMap, end, key,
        [](const SLinkTemplate& entry, const std::string& k) { return entry.key < k; });
    // The search yields the first key not less than the one sought, which need not be equal:
    // "GENEX" lands on GENE_INFO. Hence the comparison, and the test for the end of the table.
    return found != end  &&  key == found->key ? found : nullptr;
}

}  // namespace

std::string BuiltInLinkTemplate(const std::string& key)
{
    // Unlike GetURLDefault, this leaves the protocol open and does not replace an unknown key with
    // an error text.
    const SLinkTemplate* found = s_FindLinkTemplate(key);
    return found ? found->url : std::string();
}

std::string CAlignFormatUtil::GetURLDefault(const std::string url_name, int index)
{
    // An index is part of the key and there is no fallback to the plain name. GETSEQ_SUB_FRM with
    // index 1 finds GETSEQ_SUB_FRM_1, while GENE with index 1 finds nothing, although GENE exists.
    const std::string key = index >= 0 ? url_name + "_" + NStr::IntToString(index) : url_name;
    if (const SLinkTemplate* found = s_FindLinkTemplate(key)) {
        return MapProtocol(found->url);
    }
    std::string missing = kNoDefault + url_name;
    // The index goes into the text unless it is -1: GENE with index 3 ends in "GENE_index_3".
    if (index != -1) {
        missing += "_index_" + NStr::IntToString(index);
    }
    return missing;
}

std::string CAlignFormatUtil::MapProtocol(std::string url_link)
{
    // Decided once and then reused for all links. An entry configured as empty leaves m_Protocol
    // empty, so it is looked up at each call with the same outcome, and links then start with
    // "//".
    if (m_Protocol.empty()) {
        if ( !m_Reg ) {
            InitConfig();
        }
        // A missing registry, like a missing entry, leads to "https:", so links work without any
        // configuration.
        m_Protocol = m_Reg  &&  m_Reg->HasEntry("TOVINFMTUTIL", "PROTOCOL")
                         ? CheckedProtocol(m_Reg->Get("TOVINFMTUTIL", "PROTOCOL"))
                         : "https:";
    }
    return MapTemplate(url_link, "protocol", m_Protocol);
}

}  // namespace align_format
}  // namespace vorn
