// Template placeholders, and the organism report of a query without hits.

#include "format_fixtures.hpp"

#include <objtools/align_format/tax_format.hpp>

#include <gtest/gtest.h>

#include <sstream>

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
    // No hit sets the widths: every header label is cut to nothing but "...".
    EXPECT_EQ(out.str(), "\n" + std::string(43, ' ') + "Organism Report" + std::string(43, ' ') +
                             "\n\nAccession... " + std::string(1, ' ') + "Description... " +
                             "Score... E-value... \n");
}
