// Template placeholders, and the organism report of a query without hits.

#include "format_fixtures.hpp"

#include <objtools/align_format/tax_format.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

TEST(Templates, PlaceholdersFilledOnceLeftToRight)
{
    struct SCase {
        const char* tmpl;
        const char* name;
        const char* value;
        const char* result;
    };
    const SCase cases[] = {
        {"a<@x@>b<@x@>", "x", "1", "a1b1"},
        {"a<@x@>b<@x@>", "x", "<@x@>", "a<@x@>b<@x@>"},
        {"a<@X@>b", "x", "1", "a<@X@>b"},
        {"<@", "x", "1", "<@"},
        {"<@x@><@y@>", "y", "", "<@x@>"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(U::MapTemplate(c.tmpl, c.name, std::string(c.value)), c.result) << c.tmpl;
    }
    EXPECT_EQ(U::MapTemplate("n=<@n@>", "n", Int8(-5)), "n=-5");
    EXPECT_EQ(U::MapSpaceTemplate("[<@v@>]", "v", "ab", 4, U::fSpacesAtEnd), "[ab   ]");
    EXPECT_EQ(U::MapSpaceTemplate("[<@v@>]", "v", "abcdef", 4, U::fSpacesAtEnd), "[a... ]");
}

TEST(OrganismReport, QueryWithoutHits)
{
    CSeqScope scope;
    CSeq_align_set empty;
    CTaxFormat report(empty, *scope, CTaxFormat::eText, false, 80);
    std::ostringstream out;
    report.DisplayOrgReport(out);
    // No hit sets the widths: the header has the labels' own, as a report
    // with short hits has.
    EXPECT_EQ(out.str(), "\n" + std::string(43, ' ') + "Organism Report" + std::string(43, ' ') +
                             "\n\nAccession " + std::string(32, ' ') + "Description" +
                             std::string(32, ' ') + "Score E-value \n");
}


TEST(LinkTemplates, BuiltInAndConfiguredUrls)
{
    CLinkConfigDir dir;
    // Nothing configured: the built-in template with "https:".
    EXPECT_EQ(U::GetURLFromRegistry("TRACE_CGI"), "https://www.example.org/Traces/trace.cgi");
    EXPECT_EQ(U::GetURLDefault("NO_SUCH"), "CAlignFormatUtil::GetURLDefault:no_defualt_for"
                                           "NO_SUCH");
    // An index is part of the key looked up, and of the text naming it.
    const std::string form = "<FORM  method=\"POST\" action=\"//www.example.org/Traces";
    EXPECT_EQ(U::GetURLDefault("GETSEQ_SUB_FRM", 1).substr(0, form.size()), form);
    EXPECT_EQ(U::GetURLDefault("GETSEQ_SUB_FRM", 3),
              "CAlignFormatUtil::GetURLDefault:no_defualt_forGETSEQ_SUB_FRM_index_3");

    dir.Write(".vornrc",
              "[TOVINFMTUTIL]\n"
              "WGS_HOST_PORT = h\n"
              "WGS_FORMAT = <@protocol@>//<@WGS_HOST_PORT@>/wgs/<@wgsacc@>\n"
              "WGS_HOST_PORT_2 = h2\n"
              "TRACE_FORMAT = //elsewhere/trace\n"
              "INCLUDE_BASE_DIR = tmpl\n"
              "GENE_HOST_PORT = g\n"
              "GENE_FORMAT = gene.txt\n"
              "PROTOCOL = http:\n");
    dir.Write("tmpl/gene.txt", std::string("<@GENE_HOST_PORT@>/gene\0rest", 28));
    CLinkConfigDir::Forget();
    struct SCase {
        const char* name;
        int index;
        const char* url;
    };
    const SCase cases[] = {
        // The host fills its placeholder; the protocol stays for the caller.
        {"WGS", -1, "<@protocol@>//h/wgs/<@wgsacc@>"},
        // The indexed host names another placeholder, which the template lacks.
        {"WGS", 2, "<@protocol@>//<@WGS_HOST_PORT@>/wgs/<@wgsacc@>"},
        // A format without a host is ignored: the built-in one, its protocol
        // from the configuration.
        {"TRACE_CGI", -1, "http://www.example.org/Traces/trace.cgi"},
        // A template file under the base directory, read up to a NUL byte.
        {"GENE", -1, "g/gene"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(U::GetURLFromRegistry(c.name, c.index), c.url) << c.name << " " << c.index;
    }
}

TEST(LinkTemplates, ConfigurationFileLookup)
{
    CLinkConfigDir dir;
    const std::string config = "[TOVINFMTUTIL]\nPROTOCOL = http:\n";
    struct SCase {
        const char* fmtcfg;
        const char* vorn;    // relative to the test directory
        const char* file;    // written there
        const char* protocol;
    };
    const SCase cases[] = {
        {nullptr, nullptr, ".vornrc", "http:"},
        {"fmt.ini", nullptr, "fmt.ini", "http:"},
        {nullptr, "etc", "etc/.vornrc", "http:"},
        {nullptr, "etc/", "etc/.vornrc", "http:"},
        {"fmt.ini", "etc", "etc/fmt.ini", "http:"},
        {nullptr, nullptr, "elsewhere/.vornrc", "https:"},
    };
    for (const SCase& c : cases) {
        std::filesystem::remove_all(dir.m_Dir + "/etc");
        std::filesystem::remove(dir.m_Dir + "/.vornrc");
        std::filesystem::remove(dir.m_Dir + "/fmt.ini");
        dir.Write(c.file, config);
        if (c.fmtcfg) {
            setenv("FMTCFG", c.fmtcfg, 1);
        } else {
            unsetenv("FMTCFG");
        }
        if (c.vorn) {
            setenv("VORN", (dir.m_Dir + "/" + c.vorn).c_str(), 1);
        } else {
            unsetenv("VORN");
        }
        CLinkConfigDir::Forget();
        EXPECT_EQ(U::MapProtocol("<@protocol@>//x"), std::string(c.protocol) + "//x") << c.file;
    }

    // A file that cannot be read is named in a warning, and the built-in
    // templates serve.
    std::filesystem::remove_all(dir.m_Dir + "/etc");
    unsetenv("VORN");
    setenv("FMTCFG", "broken.ini", 1);
    dir.Write("broken.ini", "[TOVINFMTUTIL\nPROTOCOL = ftp:\n");
    CLinkConfigDir::Forget();
    vorn_test::CDiagCapture capture(eDiag_Warning);
    EXPECT_EQ(U::MapProtocol("<@protocol@>//x"), "https://x");
    ASSERT_EQ(capture.Posted().size(), 1u);
    EXPECT_NE(capture.Posted()[0].text.find("broken.ini"), std::string::npos);
}

// A configuration value that goes into a link is a protocol, a host or an
// address of the web; anything else is refused, and said once.
TEST(LinkTemplates, ConfiguredLinkPartsAreChecked)
{
    struct SCase {
        char        kind;   // p: protocol, h: host, u: address
        const char* value;
        const char* result;
    };
    const SCase cases[] = {
        {'p', "https:", "https:"}, {'p', "HTTP:", "HTTP:"}, {'p', "", ""},
        {'p', "javascript:", "https:"}, {'p', "ftp:", "https:"}, {'p', "https", "https:"},
        {'h', "www.example.org", "www.example.org"}, {'h', "h-1.example:8080", "h-1.example:8080"},
        {'h', "x\"><evil/>", ""}, {'h', "host/path", ""}, {'h', "a b", ""}, {'h', "h:", ""},
        {'h', "h:80a", ""}, {'h', ".h", ""}, {'h', "", ""},
        {'u', "https://tax.example/Browser?id=", "https://tax.example/Browser?id="},
        {'u', "<@protocol@>//tax.example/b", "<@protocol@>//tax.example/b"},
        {'u', "/tools/view?id=<@seq_id@>", "/tools/view?id=<@seq_id@>"},
        {'u', "&track=a:b", "&track=a:b"},
        {'u', "javascript:alert(1)", ""}, {'u', "JavaScript://x", ""},
        {'u', "//x\" onclick=\"y", ""}, {'u', "//x/<b>", ""}, {'u', "//x/a b", ""},
        {'u', "//x/<@a\"b@>", ""}, {'u', "<@@>javascript:x", ""},
    };
    vorn_test::CDiagCapture capture(eDiag_Warning);
    size_t refused = 0;
    for (const SCase& c : cases) {
        const std::string got = c.kind == 'p' ? U::CheckedProtocol(c.value)
                                : c.kind == 'h' ? U::CheckedHost("KEY", c.value)
                                                : U::CheckedUrl("KEY", c.value);
        EXPECT_EQ(got, c.result) << c.kind << " " << c.value;
        if (got != c.value) {
            ++refused;
        }
    }
    EXPECT_EQ(capture.Posted().size(), refused);
    // The same refusal again says nothing.
    EXPECT_EQ(U::CheckedProtocol("javascript:"), "https:");
    EXPECT_EQ(capture.Posted().size(), refused);
    ASSERT_FALSE(capture.Posted().empty());
    EXPECT_NE(capture.Posted()[0].text.find("PROTOCOL \"javascript:\" is refused"),
              std::string::npos);

    // The configured protocol and hosts of the link templates.
    CLinkConfigDir dir;
    dir.Write(".vornrc", "[TOVINFMTUTIL]\n"
                         "PROTOCOL = javascript:\n"
                         "WGS_HOST_PORT = h\"><b>\n"
                         "WGS_FORMAT = <@protocol@>//<@WGS_HOST_PORT@>/wgs\n");
    CLinkConfigDir::Forget();
    EXPECT_EQ(U::MapProtocol("<@protocol@>//x"), "https://x");
    EXPECT_EQ(U::GetURLFromRegistry("WGS"), U::GetURLDefault("WGS"));
    EXPECT_EQ(U::GetProtocol(), "https:");
}
