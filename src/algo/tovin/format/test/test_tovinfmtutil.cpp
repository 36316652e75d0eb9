// The version line, reference blocks and database block, with the
// citations set in the test's own format configuration.

#include <algo/tovin/format/tovinfmtutil.hpp>
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace vorn;
using vorn::tovin::CReference;

namespace {

// Runs the test in a fresh directory holding the given ".vornrc" (none for
// an empty text) and goes back afterwards.
class CInConfigDir
{
public:
    // The working directory belongs to the whole process, so one object is held at a time, for the
    // length of a test or of one loop pass. The code under test then finds its configuration
    // through the relative name alone.
    explicit CInConfigDir(const std::string& config)
    {
        char tmpl[] = "/tmp/fmtutil_XXXXXX";
        // mkdtemp writes the chosen name over the six X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        m_Dir = mkdtemp(tmpl);
        // The old directory is read before chdir, because the destructor needs the place to return
        // to.
        m_Back = getcwd(m_Buf, sizeof m_Buf);
        EXPECT_EQ(chdir(m_Dir.c_str()), 0);
        if ( !config.empty() ) {
            // The temporary stream is destroyed at the end of this statement, which closes the
            // file, so the text is on disk before anything reads it.
            std::ofstream(".vornrc") << config;
        }
    }
    // The order matters: the file is removed by its relative name while the directory is still
    // current, and rmdir succeeds only on an empty directory.
    ~CInConfigDir()
    {
        std::remove(".vornrc");
        EXPECT_EQ(chdir(m_Back.c_str()), 0);
        rmdir(m_Dir.c_str());
    }

private:
    std::string m_Dir;
    std::string m_Back;
    char m_Buf[4096];
};

// The C++ escapes leave a backslash before each inner quote in the file, and the expected blocks
// show the plain quote. CITATION_3 carries two entities, so a test can tell a single replacement
// from a full one.
const char* const kCitations =
    "[TOVINFMTUTIL]\n"
    "LITERATURE_HOST = lit.test\n"
    "CITATION_0 = Ann A, Bo B (1997) \\\"Gapped search.\\\" J Test 1:2-3.\n"
    "CITATION_0_RECORD = 11\n"
    "CITATION_3 = K&auml;hler C, M&auml;ki D (2001) \\\"Composition.\\\" J Test 4:5.\n"
    "CITATION_5 = Eve E (2008) \\\"Indexing.\\\" J Test 6:7.\n"
    "CITATION_5_RECORD = 55\n";

// Returns the printed block as a string, line breaks included, so that a test can compare the
// wrapping as well as the words.
std::string Reference(bool html, CReference::EPublication kind, bool iterated = false,
                      size_t width = 68)
{
    std::ostringstream out;
    CTovinFormatUtil::TovinPrintReference(html, width, out, kind, iterated);
    return out.str();
}

}  // namespace

TEST(TovinFormatUtil, VersionLine)
{
    EXPECT_EQ(CTovinVersion().Print(), "2.7.1+");
    // Both spellings give the same upper-case name, so the caller's case does not reach the
    // report.
    EXPECT_EQ(CTovinFormatUtil::TovinGetVersion("rpstovin"), "RPSTOVIN 2.7.1+");
    EXPECT_EQ(CTovinFormatUtil::TovinGetVersion("RpsTovin"), "RPSTOVIN 2.7.1+");
    std::ostringstream plain, html;
    CTovinFormatUtil::TovinPrintVersionInfo("rpstovin", false, plain);
    CTovinFormatUtil::TovinPrintVersionInfo("rpstovin", true, html);
    EXPECT_EQ(plain.str(), "RPSTOVIN 2.7.1+\n");
    EXPECT_EQ(html.str(), "<b>RPSTOVIN 2.7.1+</b>\n");
}

TEST(TovinFormatUtil, ReferenceBlocks)
{
    CInConfigDir dir(kCitations);
    struct SCase {
        bool html;
        CReference::EPublication kind;
        bool iterated;
        const char* text;
    };
    // The expected breaks follow from the width of 68. The iterated heading takes 63 characters
    // and "Kahler" with its blank would make 70, so the citation starts a new line. The plain
    // heading with the names up to "D" takes 65, and "(2001)" would pass the limit. The last row
    // passes the count of kinds as a kind and gets an empty citation.
    const SCase cases[] = {
        {false, CReference::eGappedSearch, false,
         "Reference: Ann A, Bo B (1997) \"Gapped search.\" J Test 1:2-3.\n\n"},
        // Only the first entity gives way to its letter.
        {false, CReference::eCompositionStatistics, true,
         "Reference for composition-based statistics starting in round 2:\n"
         "Kahler C, M&auml;ki D (2001) \"Composition.\" J Test 4:5.\n\n"},
        {false, CReference::eCompositionStatistics, false,
         "Reference for composition-based statistics: Kahler C, M&auml;ki D\n"
         "(2001) \"Composition.\" J Test 4:5.\n\n"},
        {true, CReference::eGappedSearch, false,
         "<b><a href=\"https://lit.test/porvane/query.fcgi?db=Lexmora&cmd=Retrieve&"
         "list_uids=11&dopt=Citation\">Reference</a>:</b>\n"
         "Ann A, Bo B (1997) \"Gapped search.\" J Test 1:2-3.\n\n"},
        {true, CReference::eDatabaseIndexing, false,
         "<b><a href=\"https://lit.test/lexmora/55\">Reference for database "
         "indexing</a>:</b>\nEve E (2008) \"Indexing.\" J Test 6:7.\n\n"},
        {false, CReference::ePublicationCount, false, "Reference: \n\n"},
    };
    for (const SCase& c : cases) {
        // The HTML links are longer than a line: wide lines keep them whole.
        EXPECT_EQ(Reference(c.html, c.kind, c.iterated, c.html ? 200 : 68),
                  c.text) << c.kind << c.html;
    }
}

TEST(TovinFormatUtil, LinkProtocolFromTheConfiguration)
{
    struct SCase {
        const char* config;
        const char* start;
    };
    // The second row puts PROTOCOL in a foreign section, where it has no effect and https stays.
    // The third has no configuration at all, so just the protocol is compared.
    const SCase cases[] = {
        {"[TOVINFMTUTIL]\nPROTOCOL = http:\nLITERATURE_HOST = lit.test\n",
         "<b><a href=\"http://lit.test/lexmora/"},
        {"[OTHER]\nPROTOCOL = http:\n[TOVINFMTUTIL]\nLITERATURE_HOST = lit.test\n",
         "<b><a href=\"https://lit.test/lexmora/"},
        {"", "<b><a href=\"https://"},
        // A protocol or host that could carry script or markup is refused.
        {"[TOVINFMTUTIL]\nPROTOCOL = javascript:\nLITERATURE_HOST = x><b>\n",
         "<b><a href=\"https://literature.example.org/lexmora/"},
    };
    for (const SCase& c : cases) {
        CInConfigDir dir(c.config);
        const std::string block = Reference(true, CReference::eDomainEnhancedLookup, false, 200);
        // Only as many characters as the expected start has are compared, because the record that
        // follows in the link is not the subject here.
        EXPECT_EQ(block.substr(0, std::string(c.start).size()), c.start) << c.config;
        EXPECT_NE(block.find(">Reference for DELTA-TOVIN</a>:</b>\n"), std::string::npos);
    }
}

TEST(TovinFormatUtil, ConfiguredRecordsKeepTheDefaultHost)
{
    struct SCase {
        const char* config;
        CReference::EPublication kind;
        const char* link;
    };
    // The gapped search links through a query address with list_uids, while the other kinds here
    // put the record straight into the path.
    const SCase cases[] = {
        {"[TOVINFMTUTIL]\nCITATION_0_RECORD = 42\n", CReference::eGappedSearch,
         "//literature.example.org/porvane/query.fcgi?db=Lexmora&cmd=Retrieve&list_uids=42"
         "&dopt=Citation"},
        {"[TOVINFMTUTIL]\nCITATION_6_RECORD = 4242\n", CReference::eDomainEnhancedLookup,
         "//literature.example.org/lexmora/4242"},
        // A record for one kind leaves the others alone.
        {"[TOVINFMTUTIL]\nCITATION_6_RECORD = 4242\n", CReference::eDatabaseIndexing,
         "//literature.example.org/lexmora/6"},
        {"", CReference::eDatabaseIndexing, "//literature.example.org/lexmora/6"},
        // A record that would end the link's attribute is refused.
        {"[TOVINFMTUTIL]\nCITATION_5_RECORD = 1><script>\n", CReference::eDatabaseIndexing,
         "//literature.example.org/lexmora/6"},
    };
    for (const SCase& c : cases) {
        CInConfigDir dir(c.config);
        // A width of 300 keeps the long link on one line, so the prefix can be compared without a
        // break in it.
        const std::string block = Reference(true, c.kind, false, 300);
        const std::string start = std::string("<b><a href=\"https:") + c.link + "\">";
        EXPECT_EQ(block.substr(0, start.size()), start) << c.config << c.kind;
        // The citation must close the block: its text is looked for together with the blank line
        // that follows it.
        EXPECT_NE(block.find(CReference::GetString(c.kind) + "\n\n"), std::string::npos);
    }
}

TEST(TovinFormatUtil, MalformedConfigurationIsNamed)
{
    // The inner quotes lack the backslashes that kCitations has, which makes the file unreadable
    // as a configuration.
    CInConfigDir dir("[TOVINFMTUTIL]\nCITATION_0 = a \"b\" c\n");
    vorn_test::CDiagCapture capture(eDiag_Warning);
    const std::string block = Reference(false, CReference::eGappedSearch);
    capture.ExpectOne(eDiag_Warning, 0, 0, "Format configuration .vornrc cannot be read: ");
    // The eleven characters are the plain heading with its blank. The block is still printed after
    // the warning.
    EXPECT_EQ(block.substr(0, 11), "Reference: ");
}

TEST(TovinFormatUtil, DatabaseBlock)
{
    struct SCase {
        bool html, links;
        int count;
        Uint8 total;
        const char* text;
    };
    // Digits are grouped in threes and a minus sign stays in front of the first group. With links
    // set, the line naming the database is left out and the count line stands alone.
    const SCase cases[] = {
        {false, false, 1234, 5678901,
         "Database: profiles\n           1,234 sequences; 5,678,901 total letters\n"},
        {true, false, 12, 345, "<b>Database:</b> profiles\n           12 sequences; 345 total letters\n"},
        {true, true, 1234567, 0, "           1,234,567 sequences; 0 total letters\n"},
        {false, false, -1234, 1, "Database: profiles\n           -1,234 sequences; 1 total letters\n"},
    };
    for (const SCase& c : cases) {
        std::ostringstream out;
        CTovinFormatUtil::PrintDbInformation(68, "profiles", c.count, c.total, c.html, c.links,
                                             out);
        EXPECT_EQ(out.str(), c.text);
    }
}
