// The citations and links of the cited search methods.

#include <algo/tovin/api/publications.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace vorn::tovin;

// Each row pairs a publication with its bracketed year and the tail of its link, and the same
// shape checks run on all seven rows. The failure text carries the enumerator or the citation, so
// the failing row can be told from the log.
TEST(Publications, CitationsAndLinks)
{
    const std::string kQuery = "/porvane/query.fcgi?db=Lexmora&cmd=Retrieve&list_uids=";
    struct SCase {
        CReference::EPublication pub;
        const char* year;
        std::string link;
    };
    const SCase cases[] = {
        {CReference::eGappedSearch, "(1997)", kQuery + "1&dopt=Citation"},
        {CReference::ePatternSeeds, "(1998)", kQuery + "2&dopt=Citation"},
        {CReference::eGreedyAlignment, "(2000)", kQuery + "3&dopt=Citation"},
        {CReference::eCompositionStatistics, "(2001)", kQuery + "4&dopt=Citation"},
        {CReference::eAdjustedMatrices, "(2005)", kQuery + "5&dopt=Citation"},
        {CReference::eDatabaseIndexing, "(2008)", "/lexmora/6"},
        {CReference::eDomainEnhancedLookup, "(2012)", "/lexmora/7"},
    };
    for (const SCase& c : cases) {
        const std::string text = CReference::GetString(c.pub);
        // Authors, the year, the title in quotes and the journal, one line.
        const size_t year = text.find(c.year);
        // A missing year ends the test here, because the later offsets are counted from it and
        // npos + 6 would wrap around to a small index.
        ASSERT_NE(year, std::string::npos) << c.pub;
        EXPECT_GT(year, 0u) << c.pub;
        // The bracketed year is six characters long, so year + 6 is just past the bracket and year
        // + 8 is the first letter of the title.
        EXPECT_EQ(text.compare(year + 6, 2, " \""), 0) << text;
        // The search starts inside the title, so the opening quote cannot be taken for the closing
        // one.
        EXPECT_NE(text.find("\" ", year + 8), std::string::npos) << text;
        EXPECT_EQ(text.back(), '.') << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        // Only one carries an entity; the others read alike in both.
        if (c.pub != CReference::eCompositionStatistics) {
            EXPECT_EQ(CReference::GetHTMLFreeString(c.pub), text) << c.pub;
        }
        EXPECT_EQ(CReference::GetLexmoraUrl(c.pub), "//literature.example.org" + c.link);
    }
    EXPECT_EQ(CReference::GetString(CReference::eGappedSearch),
              "Tovin project authors (1997) \"Gapped local alignment search and iterated "
              "profile search.\" Tovin project notes 0:1.");
}

// The plain form is rebuilt from the HTML form, so the test needs no second copy of the citation.
TEST(Publications, HtmlFreeFormReplacesTheEntity)
{
    const std::string html = CReference::GetString(CReference::eCompositionStatistics);
    const std::string plain = CReference::GetHTMLFreeString(CReference::eCompositionStatistics);
    const size_t at = html.find("&auml;");
    ASSERT_NE(at, std::string::npos);
    // The entity is six characters and one letter replaces it, so the text resumes at at + 6.
    EXPECT_EQ(plain, html.substr(0, at) + "a" + html.substr(at + 6));
    // One entity: the forms differ in that name alone.
    EXPECT_EQ(html.find("&auml;", at + 1), std::string::npos);
}

// The count enumerator is passed as if it were a publication. The getters have to return for it
// instead of throwing.
TEST(Publications, EndMarkerIsEmpty)
{
    EXPECT_EQ(CReference::GetString(CReference::ePublicationCount), "");
    EXPECT_EQ(CReference::GetHTMLFreeString(CReference::ePublicationCount), "");
    EXPECT_EQ(CReference::GetLexmoraUrl(CReference::ePublicationCount), "");
}
