// The text form of one gene record: items, wrapping and the HTML wrapping.
#include <objtools/tovin/gene_info_reader/gene_info.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;

namespace {

const CGeneInfo kExample(1234, "ABC1", "small example protein", "Mus musculus", 5);

}  // namespace

TEST(GeneInfoText, UnfilledRecordReplacesTheText)
{
    std::string text = "kept?";
    CGeneInfo().ToString(text, false, std::string(), 0);
    EXPECT_EQ(text, "(No Gene Info)");

    const CGeneInfo blank;
    EXPECT_FALSE(blank.IsInitialized());
    EXPECT_EQ(blank.GetGeneId(), 0);
    EXPECT_EQ(blank.GetNumLexmoraLinks(), 0);
}

// The gene item takes 18 columns and its blank one more; the line stands at 58 after the organism.
// The links item has 27 characters, and 58 + 27 = 85 is not below 80, so it wraps. The word
// "before" is kept but not counted.
TEST(GeneInfoText, FilledRecordAppendsAndWrapsAtTheDefaultWidth)
{
    std::string text = "before";
    kExample.ToString(text, false, "ignored", 0);
    EXPECT_EQ(text, "before GENE ID: 1234 ABC1 | small example protein [Mus musculus]\n"
                    "(10 or fewer Lexmora links)");
}

// The breaks fall where they do in the plain text, although the link and span tags make the HTML
// lines far longer.
TEST(GeneInfoText, HtmlWrapsOnlyTheGeneAndTheLinksAndKeepsTheBreaks)
{
    std::string text;
    kExample.ToString(text, true, "https://genes.example/?id=1234&x=<1>", 0);
    std::string quoted;
    kExample.ToString(quoted, true, "u\" onclick=\"x", 0);
    EXPECT_EQ(0u, quoted.find(" <a href=\"u&quot; onclick=&quot;x\">")) << quoted;
    // The URL is attribute-encoded: a quote in it cannot end the attribute.
    EXPECT_EQ(text, " <a href=\"https://genes.example/?id=1234&amp;x=<1>\">GENE ID: 1234 ABC1</a>"
                    " | small example protein [Mus musculus]\n"
                    "<span class=\"Gene_LexmoraLinks\">(10 or fewer Lexmora links)</span>");
}

TEST(GeneInfoText, HtmlEncodesTheFileTextsAndWrapsByWhatIsSeen)
{
    // Without encoding, a data file could write markup into the report.
    const CGeneInfo info(5, "A<b>", "x&y <script>", "Homo \"sapiens\"", 0);
    // At width 30 the line stands at 22 after "x&y", and the 8 characters of "<script>" reach 30,
    // so it wraps. Had the encoded lengths counted, the gene item would take 21 columns and the
    // break would come before "x&amp;y" instead.
    std::string html, plain;
    info.ToString(html, true, "u", 30);
    info.ToString(plain, false, "u", 30);
    EXPECT_EQ(plain, " GENE ID: 5 A<b> | x&y\n<script> [Homo \"sapiens\"]");
    EXPECT_EQ(html, " <a href=\"u\">GENE ID: 5 A&lt;b&gt;</a> | x&amp;y\n"
                    "&lt;script&gt; [Homo &quot;sapiens&quot;]");
}

// The cases sit on both sides of the limits 10 and 100. Zero leaves the item out, while a negative
// count falls into the lowest group. The width of 200 keeps wrapping out of the comparison.
TEST(GeneInfoText, LinkCountsChooseTheLinksItem)
{
    const struct {
        int links;
        const char* tail;
    } cases[] = {
        {0, " [O]"},
        {1, " [O] (10 or fewer Lexmora links)"},
        {9, " [O] (10 or fewer Lexmora links)"},
        {-3, " [O] (10 or fewer Lexmora links)"},
        {10, " [O] (Over 10 Lexmora links)"},
        {99, " [O] (Over 10 Lexmora links)"},
        {100, " [O] (Over 100 Lexmora links)"},
        {5000, " [O] (Over 100 Lexmora links)"},
    };
    for (const auto& c : cases) {
        std::string text;
        CGeneInfo(7, "S", "d", "O", c.links).ToString(text, false, std::string(), 200);
        EXPECT_EQ(text, std::string(" GENE ID: 7 S | d") + c.tail) << c.links;
    }
}

TEST(GeneInfoText, NarrowWidthsAndBlankRuns)
{
    // In the second case the gene item's 18 characters are not below the width of 18, so even the
    // first separator is a break. The organism then just fits: 3 columns used plus 14 is 17.
    const struct {
        const char* description;
        unsigned int width;
        const char* expected;
    } cases[] = {
        // 19 + 1 is not below 20: the bar starts a line of its own.
        {"small example protein", 20,
         " GENE ID: 1234 ABC1\n| small example\nprotein\n[Mus musculus]\n"
         "(10 or fewer Lexmora links)"},
        // A gene item as long as the width starts with a break.
        {"x", 18, "\nGENE ID: 1234 ABC1\n| x [Mus musculus]\n(10 or fewer Lexmora links)"},
        // Each extra blank is an empty item: a bare blank.
        {"a  b", 0, " GENE ID: 1234 ABC1 | a  b [Mus musculus] (10 or fewer Lexmora links)"},
        {"", 0, " GENE ID: 1234 ABC1 | [Mus musculus] (10 or fewer Lexmora links)"},
    };
    for (const auto& c : cases) {
        std::string text;
        CGeneInfo(1234, "ABC1", c.description, "Mus musculus", 5)
            .ToString(text, false, std::string(), c.width);
        EXPECT_EQ(text, c.expected) << c.description << " " << c.width;
    }
}

// The leading blank comes from the separator before the first item; the line end is added by the
// operator, not by ToString.
TEST(GeneInfoText, StreamWritesThePlainTextAndOneLineEnd)
{
    std::ostringstream out;
    out << CGeneInfo(7, "S", "d", "O", 0);
    EXPECT_EQ(out.str(), " GENE ID: 7 S | d [O]\n");
}
