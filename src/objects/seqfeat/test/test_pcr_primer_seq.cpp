// PCR primer sequences: spelling, end marks, inosine and validity.

#include <objects/seqfeat/PCRPrimerSeq.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

TEST(PCRPrimerSeq, CleanTrimAndInosine)
{
    // Outside angle brackets letters are lowered and blanks dropped. Inside them the blank in
    // "<GAL Q>" stays, and "<OTHER>" even keeps its capitals.
    struct { const char* in; const char* out; } cleans[] = {
        {"ACG T<GAL Q>n", "acgt<gal q>n"}, {"acg<OTHER>", "acg<OTHER>"}, {" a c ", "ac"},
    };
    for (const auto& c : cleans) {
        std::string seq = c.in;
        CPCRPrimerSeq::Clean(seq);
        EXPECT_EQ(seq, c.out) << c.in;
    }
    // End marks are cut repeatedly, so "5'-5'ACGT" loses both. A text made of nothing but marks,
    // "-" or "5'", is left as it was and reported as unchanged.
    struct { const char* in; const char* out; bool changed; } trims[] = {
        {"5'-ACGT-3'", "ACGT", true}, {"-", "-", false}, {"5'-5'ACGT", "ACGT", true},
        {"5`-ACGT-3`", "ACGT", true}, {"ACGT", "ACGT", false}, {"5'", "5'", false},
    };
    for (const auto& c : trims) {
        std::string seq = c.in;
        EXPECT_EQ(CPCRPrimerSeq::TrimJunk(seq), c.changed) << c.in;
        EXPECT_EQ(seq, c.out) << c.in;
    }
    // An i of either case is wrapped, and "<i>" is recognized as done, so a second run does not
    // wrap it again.
    struct { const char* in; const char* out; bool changed; } fixes[] = {
        {"acIg", "ac<i>g", true}, {"ac<i>g", "ac<i>g", false}, {"i", "<i>", true},
        {"iai", "<i>a<i>", true}, {"<m1i>", "<m1<i>", true},
    };
    for (const auto& c : fixes) {
        std::string seq = c.in;
        EXPECT_EQ(CPCRPrimerSeq::Fixi(seq), c.changed) << c.in;
        EXPECT_EQ(seq, c.out) << c.in;
    }
}

TEST(PCRPrimerSeq, IsValid)
{
    // Commas and parentheses need each other: "(acg,tgc)" passes, while "acg,tgc" and "(acg)" fail
    // without a character to blame. A capital U is reported as 'u'.
    struct { const char* seq; bool valid; char bad; } cases[] = {
        {"acgtn", true, 0}, {"acgu", false, 'u'}, {"ACGU", false, 'u'},
        {"acg<m1a>t", true, 0}, {"acg<gal q>t", true, 0}, {"acg<M1A>t", false, '<'},
        {"acg<i", false, '<'}, {"(acg,tgc)", true, 0}, {"acg,tgc", false, 0},
        {"(acg)", false, 0}, {"acg;t", false, 0}, {"ac gt", false, ' '}, {"", false, 0},
        {"ac1", false, '1'}, {"a:c", true, 0}, {"a\xC3" "c", false, '\xC3'},
    };
    for (const auto& c : cases) {
        // The starting 'x' shows that the output is written on every call, with 0 when no single
        // character is at fault.
        char bad = 'x';
        EXPECT_EQ(CPCRPrimerSeq::IsValid(c.seq, bad), c.valid) << c.seq;
        EXPECT_EQ(bad, c.bad) << c.seq;
    }
}
