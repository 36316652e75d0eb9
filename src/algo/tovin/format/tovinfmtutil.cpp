// The version line, the reference blocks and the database block.

#include <algo/tovin/format/tovinfmtutil.hpp>
#include <objtools/align_format/align_format_util.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>

#include <fstream>
#include <memory>

namespace vorn {

using align_format::CAlignFormatUtil;

namespace {

const char* const kConfigFile = ".vornrc";
const char* const kConfigSection = "TOVINFMTUTIL";

// The format configuration of the working directory, empty when there is
// none; a file that cannot be parsed is named in a warning.
std::unique_ptr<CVornRegistry> s_ReadConfig(void)
{
    std::ifstream in(kConfigFile);
    if ( !in ) {
        return std::unique_ptr<CVornRegistry>(new CVornRegistry);
    }
    try {
        return std::unique_ptr<CVornRegistry>(new CVornRegistry(in));
    } catch (const CException& e) {
        ERR_POST(Warning << "Format configuration " << kConfigFile
                         << " cannot be read: " << e.GetMsg());
    }
    return std::unique_ptr<CVornRegistry>(new CVornRegistry);
}

struct SPublication {
    const char* year_title;
    const char* record;
    bool path_link;
};

// Neutral defaults of the citations; the configuration replaces them.
const SPublication kPublications[CReference::eMaxPublications] = {
    {"(1997) \"Gapped local alignment search and iterated profile search.\"", "1", false},
    {"(1998) \"Similarity search seeded by patterns.\"", "2", false},
    {"(2000) \"A greedy algorithm for aligning nucleotide sequences.\"", "3", false},
    {"(2001) \"Composition-based statistics in iterated profile search.\"", "4", false},
    {"(2005) \"Compositionally adjusted substitution matrices.\"", "5", false},
    {"(2008) \"Database indexing for nucleotide searches.\"", "6", true},
    {"(2012) \"Domain-enhanced lookup for profile searches.\"", "7", true},
};

const char* const kTitleSuffixes[CReference::eMaxPublications] = {
    "", "", "", " for composition-based statistics",
    " for compositional score matrix adjustment", " for database indexing",
    " for DELTA-TOVIN",
};

// Seam: the publication list of the search options, until it lands.  The
// citation (with its HTML entities) and the link path of a kind; texts and
// host are settings of the format configuration.
void s_Publication(CReference::EPublication kind, const IRegistry& config,
                   std::string& citation, std::string& link)
{
    citation.clear();
    link.clear();
    if (kind < 0  ||  kind >= CReference::eMaxPublications) {
        return;
    }
    const std::string n = std::to_string(int(kind));
    const SPublication& pub = kPublications[kind];
    citation = config.Get(kConfigSection, "CITATION_" + n);
    if (citation.empty()) {
        citation = std::string("Tovin project authors ") + pub.year_title +
                   " Tovin project notes " + n + ":1.";
    }
    std::string record = config.Get(kConfigSection, "CITATION_" + n + "_RECORD");
    if (record.empty()) {
        record = pub.record;
    }
    std::string host = config.Get(kConfigSection, "LITERATURE_HOST");
    if (host.empty()) {
        host = "literature.example.org";
    }
    link = "//" + host + (pub.path_link
        ? "/lexmora/" + record
        : "/porvane/query.fcgi?db=Lexmora&cmd=Retrieve&list_uids=" + record + "&dopt=Citation");
}

}  // namespace

std::string CTovinFormatUtil::TovinGetVersion(const std::string program)
{
    std::string name = program;
    return NStr::ToUpper(name) + " " + CTovinVersion().Print();
}

void CTovinFormatUtil::TovinPrintVersionInfo(const std::string program, bool html,
                                             std::ostream& out)
{
    if (html) {
        out << "<b>" << TovinGetVersion(program) << "</b>\n";
    } else {
        out << TovinGetVersion(program) << "\n";
    }
}

void CTovinFormatUtil::TovinPrintReference(bool html, size_t line_len, std::ostream& out,
                                           CReference::EPublication publication, bool iterated)
{
    std::string title = "Reference";
    if (publication >= 0  &&  publication < CReference::eMaxPublications) {
        title += kTitleSuffixes[publication];
    }
    if (publication == CReference::eCompositionBasedStats  &&  iterated) {
        title += " starting in round 2";
    }
    std::unique_ptr<CVornRegistry> config = s_ReadConfig();
    std::string citation, link;
    s_Publication(publication, *config, citation, link);

    std::string text;
    if (html) {
        std::string prefix = "https:";
        if ( !config->Empty()  &&  config->HasEntry(kConfigSection, "PROTOCOL") ) {
            prefix = config->Get(kConfigSection, "PROTOCOL");
        }
        text = "<b><a href=\"" + prefix + link + "\">" + title + "</a>:</b>\n" + citation;
    } else {
        const size_t entity = citation.find("&auml;");
        if (entity != std::string::npos) {
            citation.replace(entity, 6, "a");
        }
        text = title + ": " + citation;
    }
    CAlignFormatUtil::x_WrapOutputLine(text, line_len, out);
    out << "\n";
}

void CTovinFormatUtil::PrintDbInformation(size_t line_len, std::string definition_line,
                                          int sequence_count, Uint8 total_letters, bool html,
                                          bool with_links, std::ostream& out)
{
    if ( !(html  &&  with_links) ) {
        const std::string name = std::string(html ? "<b>Database:</b> " : "Database: ") +
                                 definition_line + "\n";
        CAlignFormatUtil::x_WrapOutputLine(name, line_len, out);
    }
    out << "           " << NStr::IntToString(sequence_count, NStr::fN2S_Commas)
        << " sequences; " << NStr::UInt8ToString(total_letters, NStr::fN2S_Commas)
        << " total letters\n";
    out.flush();
}

}  // namespace vorn
