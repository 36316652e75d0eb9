// The format configuration as a user leaves it in the working directory
// (".vornrc", or the file FMTCFG names), and a template file beside it: the
// same text serves as both. Every link type the text names is looked up,
// with and without an index; the protocol and hosts that reach a link are
// only the checked ones, and the templates fill without a second scan.
#include <objtools/align_format/align_format_util.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>

#include "../fuzz_files.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace vorn;
using namespace vorn::align_format;

typedef CAlignFormatUtil U;

namespace {

const char* const kLinkTypes[] = {
    "BIOASSAY_NUC", "BIOASSAY_PROT", "CTOVIN_CGI", "OMVEX", "GENE", "GENE_INFO",
    "GENOME_BTN", "GETSEQ_SEL_FRM", "GETSEQ_SUB_FRM", "LOCAL_ID", "REPR_MICROBIAL_GENOMES",
    "STRUCTURE", "TRACE", "TRACE_CGI", "TREEVIEW_CGI", "TRANVEL", "WGS", "NO_SUCH",
};

std::string s_Dir;

bool s_Setup(void)
{
    SetDiagPostLevel(eDiag_Fatal);
    s_Dir = fuzz_files::TempDir("fuzz_format_config");
    // The template file is a link to the configuration: one write an input
    // serves both.
    return !s_Dir.empty()  &&  chdir(s_Dir.c_str()) == 0  &&
           symlink(".vornrc", "tmpl") == 0;
}

bool s_IsLinkProtocol(const std::string& text)
{
    return text.empty()  ||  NStr::EqualNocase(text, "http:")  ||
           NStr::EqualNocase(text, "https:");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const bool ready = s_Setup();
    if ( !ready ) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if ( !fuzz_files::WriteFile(".vornrc", data, size) ) {
        return 0;
    }
    unsetenv("FMTCFG");
    unsetenv("VORN");
    U::m_Reg.reset();
    U::m_Protocol.clear();

    if ( !s_IsLinkProtocol(U::GetProtocol())  ||
         !s_IsLinkProtocol(U::MapProtocol("<@protocol@>")) ) {
        std::abort();
    }
    // Only a type the text names can have keys of its own in it, and a text
    // that does not read as a configuration would be read again by every
    // lookup: the rest get the built-in template, looked up once a type.
    bool readable = true;
    for (const char* type : kLinkTypes) {
        if (readable  &&  NStr::FindNoCase(text, type) != NStr::npos) {
            for (int index = -1; index < 3  &&  readable; ++index) {
                U::GetURLFromRegistry(type, index);
                readable = bool(U::m_Reg);
            }
        }
        U::GetURLDefault(type, int(size % 4) - 1);
    }
    // The text as a template: each placeholder filled once, left to right.
    const std::string filled = U::MapTemplate(text, "protocol", std::string("<@protocol@>"));
    if (U::MapTemplate(text, "protocol", std::string()).size() > text.size()  ||
        filled.size() < text.size()) {
        std::abort();
    }
    U::MapSpaceTemplate(text, "acc", text, unsigned(size % 64), int(size % 16));
    U::AddSpaces(text, unsigned(size % 200), int(size % 16));

    // A checked host or address holds no markup.
    const std::string host = U::CheckedHost("KEY", text);
    const std::string url = U::CheckedUrl("KEY", text);
    if (host.find_first_of("\"'<> \t\r\n/") != std::string::npos  ||
        (url.find_first_of("\"'\r\n\t ") != std::string::npos)) {
        std::abort();
    }
    return 0;
}
