// GFF data lines: column splitting, attribute syntaxes and value cleaning.

#include <objtools/readers/gff2_record.hpp>
#include <objtools/readers/line_error.hpp>

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds single GFF lines to CGff2Record and compares what it makes of them: columns, numbers,
// strand, phase, attribute map and cleaned values. Line supplies valid defaults for a nine-column
// line, so a case spells out only the columns it is about, and Failure turns a thrown line error
// into its text, so accepted and rejected lines fit in one table. A record has to take in a line
// with AssignFromGff before its getters are read. The splitting and cleaning helpers are also
// called on bare strings, without a line around them. The id counter belongs to the class and
// outlives a test, so it is reset before it is compared.
std::string Line(const std::string& start, const std::string& stop,
                 const std::string& score = ".", const std::string& strand = "+",
                 const std::string& phase = ".", const std::string& attrs = "ID=g1")
{
    return "chr1\tsrc\tgene\t" + start + "\t" + stop + "\t" + score + "\t" +
           strand + "\t" + phase + "\t" + attrs;
}

// The message of the line error AssignFromGff throws, or "" when it accepts.
std::string Failure(const std::string& line, int* problem = nullptr)
{
    CGff2Record record;
    try {
        record.AssignFromGff(line);
    } catch (const CObjReaderLineException& e) {
        // Written only on a throw, so a caller that starts from 0 still reads 0 after an accepted
        // line. The pointer may be null when the number is of no interest.
        if (problem) {
            *problem = e.Problem();
        }
        EXPECT_EQ(eDiag_Error, e.Severity());
        // The message proper is preferred. The general exception text stands in when it is empty,
        // because an empty result would read as acceptance.
        return e.ErrorMessage().empty() ? e.GetMsg() : e.ErrorMessage();
    }
    return "";
}

TEST(Gff2Record, Tokenize)
{
    // Eight tabs make nine columns and leave a blank inside the ninth alone. Text without tabs is
    // split at blanks, and fewer than nine pieces come back as they are, leaving the count to the
    // caller. An empty line gives one empty column, not none.
    const struct { const char* line; std::vector<std::string> columns; } cases[] = {
        {"a\tb\tc\t1\t2\t.\t+\t.\tID=x y",
         {"a", "b", "c", "1", "2", ".", "+", ".", "ID=x y"}},
        // ten tab columns: the blank split, the ninth takes the rest
        {"a\tb\tc\t1\t2\t.\t+\t.\tID=x\textra",
         {"a", "b", "c", "1", "2", ".", "+", ".", "ID=x\textra"}},
        // a source column holding one blank is joined back
        {"chr1 my source gene 100 200 . + . ID=g1;Name=x y",
         {"chr1", "my source", "gene", "100", "200", ".", "+", ".", "ID=g1;Name=x y"}},
        // an empty source column is passed over by both splits
        {"a\t\tc\t1\t2\t.\t+\t.\tID=x",
         {"a", "c", "1", "2", ".", "+", ".", "ID=x"}},
        {"a b c", {"a", "b", "c"}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        std::vector<CTempStringEx> columns;
        CGff2Record::TokenizeGFF(columns, c.line);
        // Copied into strings so that a mismatch prints the whole list of columns.
        std::vector<std::string> got(columns.begin(), columns.end());
        EXPECT_EQ(c.columns, got) << c.line;
    }
}

TEST(Gff2Record, ColumnErrors)
{
    const std::string positive =
        "Bad data line: Both \"start\" and \"stop\" must be positive integers.";
    // An empty column is passed over, so the first two lines reach the count with eight columns
    // and fail there, before a number is looked at. 4294967296 is 2^32 and is refused, while
    // 4294967295 still passes. A score must be a number to its last character: "1e" fails and
    // "0.5" passes. The order check quotes the positions as written, 20 and 10, not the zero-based
    // ones.
    const struct { std::string line; std::string message; int problem; } cases[] = {
        {"a\t\tc\t1\t2\t.\t+\t.\tID=x", "Bad data line: not enough columns", 9},
        {"a\tb\tc\t1\t2\t\t+\t.\tID=x", "Bad data line: not enough columns", 9},
        {"", "Bad data line: not enough columns", 9},
        {Line("12a", "20"), positive, 9},
        {Line("-1", "20"), positive, 9},
        {Line("1", "4294967296"), positive, 9},
        // positions are 1-based: 0 must not wrap round to the largest value
        {Line("0", "10"), positive, 9},
        {Line("0", "0"), positive, 9},
        {Line("20", "10"),
         "Bad data line: location start is greater than location stop (start=20, stop=10).",
         9},
        {Line("1", "10", "abc"), "Bad data line: Invalid score value \"abc\".", 12},
        {Line("1", "10", "1e"), "Bad data line: Invalid score value \"1e\".", 12},
        {Line("1", "10", "0.5"), "", 0},
        {Line("1", "4294967295"), "", 0},
    };
    for (const auto& c : cases) {
        // Set afresh for each case, so that a number left by an earlier failure cannot pass for
        // this one.
        int problem = 0;
        EXPECT_EQ(c.message, Failure(c.line, &problem)) << c.line;
        EXPECT_EQ(c.problem, problem) << c.line;
    }
}

TEST(Gff2Record, Columns)
{
    CGff2Record record;
    // Positions turn zero-based with both ends included: 100 becomes 99 and 200 becomes 199.
    // Phases count from 0 and frames from 1, so phase 2 is frame three.
    ASSERT_TRUE(record.AssignFromGff(Line("100", "200", "0.5", "-", "2")));
    EXPECT_EQ("chr1", record.Id());
    EXPECT_EQ("src", record.Source());
    EXPECT_EQ("gene", record.Type());
    EXPECT_EQ(99u, record.SeqStart());
    EXPECT_EQ(199u, record.SeqStop());
    ASSERT_TRUE(record.IsSetScore());
    EXPECT_DOUBLE_EQ(0.5, record.Score());
    EXPECT_EQ(eNa_strand_minus, record.Strand());
    EXPECT_EQ(CCdregion::eFrame_three, record.Phase());
    EXPECT_EQ("ID=g1", record.AttributesText());

    // A dot is a strand of its own here, both, and differs from the question mark. "+x" shows that
    // text after the sign does not stop it from counting as plus.
    const struct { const char* strand; ENa_strand expected; } strands[] = {
        {"+", eNa_strand_plus}, {"-", eNa_strand_minus}, {".", eNa_strand_both},
        {"?", eNa_strand_unknown}, {"+x", eNa_strand_plus},
    };
    for (const auto& s : strands) {
        CGff2Record r;
        r.AssignFromGff(Line("1", "2", ".", s.strand));
        // The strand counts as set even for "." and "?", while a "." score is left unset.
        ASSERT_TRUE(r.IsSetStrand());
        EXPECT_EQ(s.expected, r.Strand()) << s.strand;
        EXPECT_FALSE(r.IsSetScore());
    }

    // A frame of -1 means that the phase must stay unset. "01" has the value 1 but is not taken,
    // so the column has to match as text. Such a phase does not reject the line.
    const struct { const char* phase; int frame; } phases[] = {
        {"0", CCdregion::eFrame_one}, {"1", CCdregion::eFrame_two},
        {"2", CCdregion::eFrame_three}, {".", -1}, {"3", -1}, {"01", -1},
    };
    for (const auto& p : phases) {
        CGff2Record r;
        r.AssignFromGff(Line("1", "2", ".", "+", p.phase));
        EXPECT_EQ(p.frame >= 0, r.IsSetPhase()) << p.phase;
        if (p.frame >= 0) {
            EXPECT_EQ(p.frame, r.Phase()) << p.phase;
        }
    }
}

TEST(Gff2Record, Attributes)
{
    typedef CGff2Record::TAttributes T;
    // Quotes stay in the values at this stage and shield semicolons and equal signs from
    // splitting. The last value of a repeated key wins. A piece with an empty key ends the scan:
    // of "a=1;=2;b=3" only a is kept, and the line still counts as accepted. A key without a value
    // maps to an empty string.
    const struct { const char* text; T expected; } cases[] = {
        {"ID=gene1;Name=abc", T{{"ID", "gene1"}, {"Name", "abc"}}},
        {"gene_id \"g1\"; transcript_id \"t1\";",
         T{{"gene_id", "\"g1\""}, {"transcript_id", "\"t1\""}}},
        {"Name = abc ;", T{{"Name", "abc"}}},
        {"note \"a;b\"", T{{"note", "\"a;b\""}}},
        {"Note=\"x=y; z\"", T{{"Note", "\"x=y; z\""}}},
        {"ID=a;ID=b", T{{"ID", "b"}}},
        {"a=1;=2;b=3", T{{"a", "1"}}},
        {";;ID=a;;", T{{"ID", "a"}}},
        {".", T{{".", ""}}},
        {"flag;k=v", T{{"flag", ""}, {"k", "v"}}},
        // an unclosed quote runs to the end
        {"a=\"x;b=2", T{{"a", "\"x;b=2"}}},
    };
    for (const auto& c : cases) {
        CGff2Record record;
        ASSERT_TRUE(record.AssignFromGff(Line("1", "2", ".", "+", ".", c.text)));
        EXPECT_EQ(c.expected, record.Attributes()) << c.text;
    }
}

TEST(Gff2Record, AttributeLookup)
{
    CGff2Record record;
    // The list lookup splits at commas and keeps the empty middle piece. The empty value of e
    // separates the two lookups: the list form reports false, the string form true.
    ASSERT_TRUE(record.AssignFromGff(Line("1", "2", ".", "+", ".", "a=x,,y;e=")));
    std::list<std::string> values;
    EXPECT_TRUE(record.GetAttribute("a", values));
    EXPECT_EQ((std::list<std::string>{"x", "", "y"}), values);
    EXPECT_FALSE(record.GetAttribute("e", values));
    // The list still held three values from the lookup of a, so this shows that a failed lookup
    // clears it.
    EXPECT_TRUE(values.empty());
    std::string value = "stale";
    EXPECT_TRUE(record.GetAttribute("e", value));
    EXPECT_EQ("", value);
    // Filled again because both lookups must overwrite the old text, whether or not the key is
    // found.
    value = "stale";
    EXPECT_FALSE(record.GetAttribute("missing", value));
    EXPECT_EQ("", value);
}

TEST(Gff2Record, NormalizedValue)
{
    // Outer blanks go first, then a quote at either end, even an unpaired one, and percent codes
    // are decoded last. The order shows in "%22q%22", whose decoded quotes survive. A plus sign
    // stays a plus sign, and codes that are cut short or not hexadecimal stay as text.
    const struct { const char* raw; std::string clean; } cases[] = {
        {" \"a%3Bb+c\" ", "a;b+c"},
        {"\"%41", "A"},
        {"abc\"", "abc"},
        {"\"\"", ""},
        {"\"", ""},
        {"%22q%22", "\"q\""},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        // a NUL byte would cut the text short downstream
        {"a%00b", "a%00b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.clean, CGff2Record::xNormalizedAttributeValue(c.raw)) << c.raw;
    }
    // Keys lose white space at the ends, while the blank inside stays.
    EXPECT_EQ("k y", CGff2Record::xNormalizedAttributeKey("\t k y \r"));
}

TEST(Gff2Record, NextAttributeAndIds)
{
    // Each call takes its piece off the front of input, so the order of the calls matters. After
    // the second call "; d" is left.
    CTempStringEx input(" a=1 ; \"b;c\" ;; d");
    EXPECT_EQ("a=1", std::string(x_GetNextAttribute(input)));
    EXPECT_EQ("\"b;c\"", std::string(x_GetNextAttribute(input)));
    // an empty piece is not a result: the scan goes on from the same start
    EXPECT_EQ("; d", std::string(x_GetNextAttribute(input)));
    EXPECT_TRUE(input.empty());

    // Other tests draw from the same counter, so the first number is known only after a reset.
    CGff2Record::ResetId();
    EXPECT_EQ(1u, CGff2Record::NextId());
    EXPECT_EQ(2u, CGff2Record::NextId());
    CGff2Record::ResetId();
    EXPECT_EQ(1u, CGff2Record::NextId());
}

TEST(Gff2Record, SeqLoc)
{
    CGff2Record record;
    ASSERT_TRUE(record.AssignFromGff(Line("5", "9", ".", "-")));
    CRef<CSeq_loc> loc = record.GetSeqLoc(0);
    ASSERT_TRUE(loc->IsInt());
    EXPECT_EQ(4u, loc->GetInt().GetFrom());
    EXPECT_EQ(8u, loc->GetInt().GetTo());
    EXPECT_EQ(eNa_strand_minus, loc->GetInt().GetStrand());
    EXPECT_TRUE(loc->GetInt().GetId().IsLocal());
}

TEST(Gff2Record, SplitAttributes)
{
    // Derives from the record to reach x_SplitGffAttributes. The check inside is an EXPECT because
    // a fatal ASSERT cannot be used in a function that returns a value.
    struct CSplitter : CGff2Record {
        std::vector<std::string> Split(const std::string& text) const
        {
            std::vector<std::string> pieces;
            EXPECT_TRUE(x_SplitGffAttributes(text, pieces));
            return pieces;
        }
    } splitter;
    typedef std::vector<std::string> V;
    // Pieces are trimmed and empty ones dropped, but key and value are not yet parted. Text made
    // of separators alone is still a success, with no pieces.
    EXPECT_EQ((V{"a=1", "b \"x;y\"", "c"}), splitter.Split(" a=1 ;; b \"x;y\" ;c;"));
    EXPECT_EQ((V{"n=\"open;rest"}), splitter.Split("n=\"open;rest"));
    EXPECT_EQ(V{}, splitter.Split(" ; ;"));
}

} // namespace
