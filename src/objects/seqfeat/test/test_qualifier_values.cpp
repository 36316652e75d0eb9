// The free-text values of qualifiers whose form is fixed: experiment,
// repeat, pseudogene, mobile element and inference values, checked and
// repaired.

#include <objects/seqfeat/Vb_qual.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

typedef CVb_qual Q;

TEST(QualifierValues, Experiment)
{
    std::string category, experiment, doi;
    // The blank after the colon is dropped, but the one before the bracket stays at the end of the
    // experiment. A caller that compares the text has to allow for it.
    Q::ParseExperiment("COORDINATES: mass spectrometry [10.1/abc]", category, experiment, doi);
    EXPECT_EQ(category, "COORDINATES");
    EXPECT_EQ(experiment, "mass spectrometry ");
    EXPECT_EQ(doi, "10.1/abc");
    // The category is recognized in capitals only. In any other case it stays part of the
    // experiment text, and the category output is emptied.
    Q::ParseExperiment("coordinates: mass spectrometry [10.1/abc]", category, experiment, doi);
    EXPECT_EQ(category, "");
    EXPECT_EQ(experiment, "coordinates: mass spectrometry ");
    // The outputs still hold the values of the earlier calls, so the empty doi below shows that it
    // is cleared when the text has no brackets.
    Q::ParseExperiment("  EXISTENCE:northern blot ", category, experiment, doi);
    EXPECT_EQ(category, "EXISTENCE");
    EXPECT_EQ(experiment, "northern blot");
    EXPECT_EQ(doi, "");
    // A closing bracket without an opening one is ordinary text.
    Q::ParseExperiment("odd]", category, experiment, doi);
    EXPECT_EQ(experiment, "odd]");
    // A blank doi adds no brackets, and an empty category, in the next call, adds no colon.
    EXPECT_EQ(Q::BuildExperiment("EXISTENCE", "northern blot", " "), "EXISTENCE:northern blot");
    EXPECT_EQ(Q::BuildExperiment("", "x", "d"), "x[d]");
}

TEST(QualifierValues, RepeatUnitsAndRanges)
{
    // U becomes t and the letters are lowered, but one letter outside the set, the N of "ACNT",
    // leaves the whole value untouched, capitals included.
    const struct { const char* before; const char* after; bool changed; } seqs[] = {
        { "ACGU", "acgt", true },
        { "acgt", "acgt", false },
        { "ACNT", "ACNT", false },
        { "  ", "  ", false },
    };
    for (const auto& c : seqs) {
        std::string v = c.before;
        EXPECT_EQ(Q::CleanupRptUnitSeq(v), c.changed) << c.before;
        EXPECT_EQ(v, c.after);
        v = c.before;
        // The value is set back first because the previous call may have edited it. Both clean-ups
        // must give the same answer.
        EXPECT_EQ(Q::CleanupReplace(v), c.changed) << c.before;
    }
    // The dash turns into two dots only between numbers. "a-b" and a single position stay as they
    // are.
    const struct { const char* before; const char* after; bool changed; } ranges[] = {
        { "100-200", "100..200", true },
        { "100..200", "100..200", false },
        { "a-b", "a-b", false },
        { "100", "100", false },
    };
    for (const auto& c : ranges) {
        std::string v = c.before;
        EXPECT_EQ(Q::CleanupRptUnitRange(v), c.changed) << c.before;
        EXPECT_EQ(v, c.after);
    }
}

TEST(QualifierValues, RepeatTypesPseudogenesAndMobileElements)
{
    // Letter case and parentheses around single items are ignored.
    EXPECT_TRUE(Q::IsValidRptTypeValue("(direct),(Inverted)"));
    EXPECT_TRUE(Q::IsValidRptTypeValue(""));
    // An empty item between commas is refused, although a wholly empty value is accepted above.
    EXPECT_FALSE(Q::IsValidRptTypeValue("direct,,inverted"));
    EXPECT_FALSE(Q::IsValidRptTypeValue("sideways"));
    std::string v = "(Direct, inverted)";
    EXPECT_TRUE(Q::FixRptTypeValue(v));
    // The outer parentheses stay; the letter case is mended and the blank after the comma dropped.
    EXPECT_EQ(v, "(direct,inverted)");
    v = "direct";
    EXPECT_FALSE(Q::FixRptTypeValue(v));
    // Repair does not judge: the unknown "odd" is trimmed but kept, while the known type gets its
    // listed spelling with a capital X.
    v = " odd ,x_element_combinatorial_repeat";
    EXPECT_TRUE(Q::FixRptTypeValue(v));
    EXPECT_EQ(v, "odd,X_element_combinatorial_repeat");

    v = "Unitary";
    // Validity ignores case, so a valid value may still need the repair that follows. The second
    // repair returns false because nothing is left to change.
    EXPECT_TRUE(Q::IsValidPseudogeneValue(v));
    EXPECT_TRUE(Q::FixPseudogeneValue(v));
    EXPECT_EQ(v, "unitary");
    EXPECT_FALSE(Q::FixPseudogeneValue(v));
    EXPECT_FALSE(Q::IsValidPseudogeneValue("partial"));

    std::string type = "x", name = "y";
    Q::GetMobileElementValueElements("transposon:Tn5 ", type, name);
    EXPECT_EQ(type, "transposon");
    // The name is handed out as written, with its trailing blank.
    EXPECT_EQ(name, "Tn5 ");
    EXPECT_TRUE(Q::IsLegalMobileElementValue("transposon:Tn5"));
    EXPECT_TRUE(Q::IsLegalMobileElementValue("line"));
    // "other" says nothing by itself and needs a name after the colon, unlike "line".
    EXPECT_FALSE(Q::IsLegalMobileElementValue("other"));
    EXPECT_TRUE(Q::IsLegalMobileElementValue("other:x"));
    // An unknown type empties both outputs, so the name "x" is lost too and nothing stays from the
    // call before.
    Q::GetMobileElementValueElements("gizmo:x", type, name);
    EXPECT_EQ(type, "");
    EXPECT_EQ(name, "");
    EXPECT_FALSE(Q::IsLegalMobileElementValue("gizmo:x"));

    // The type takes its listed spelling, which need not be lower case: "line" becomes "LINE". A
    // colon with no name after it is dropped. A value of unknown type is left alone.
    const struct {
        const char* in;
        const char* out;
        bool changed;
    } fixes[] = {
        { "Transposon:Tn5", "transposon:Tn5", true },
        { "line", "LINE", true },
        { "transposon:", "transposon", true },
        { "transposon: Tn5", "transposon: Tn5", false },
        { "foo:bar", "foo:bar", false },
    };
    for (const auto& c : fixes) {
        std::string val = c.in;
        EXPECT_EQ(Q::FixMobileElementValue(val), c.changed) << c.in;
        EXPECT_EQ(val, c.out) << c.in;
    }

    EXPECT_TRUE(Q::IsIllegalQualName("Note"));
    // The whole name has to match, so a longer one that merely starts with "note" is allowed.
    EXPECT_FALSE(Q::IsIllegalQualName("notes"));
}

TEST(QualifierValues, InferencePrefix)
{
    std::string prefix, rest;
    // A leading category is passed over and appears in neither output, so both texts give the same
    // result. The remainder starts with the colon.
    for (const char* text : { "similar to RNA sequence, mRNA:INSD:AB123",
                              "COORDINATES:similar to RNA sequence, mRNA:INSD:AB123" }) {
        CInferencePrefixList::GetPrefixAndRemainder(text, prefix, rest);
        EXPECT_EQ(prefix, "similar to RNA sequence, mRNA") << text;
        EXPECT_EQ(rest, ":INSD:AB123");
    }
    // Without a known prefix the whole text, trimmed, is the remainder.
    CInferencePrefixList::GetPrefixAndRemainder(" guesswork ", prefix, rest);
    EXPECT_EQ(prefix, "");
    EXPECT_EQ(rest, "guesswork");
}

TEST(QualifierValues, InferenceParts)
{
    struct SParts {
        std::string category, type, database, accession, program, version, acc_list;
        bool same = false;
    };
    // Each call fills a new structure, so an empty member cannot be confused with a leftover from
    // the text before.
    auto parse = [](const char* text) {
        SParts p;
        Q::ParseInferenceString(text, p.category, p.type, p.same, p.database, p.accession,
                                p.program, p.version, p.acc_list);
        return p;
    };
    SParts p = parse("similar to DNA (same species):INSD:AB123.1");
    // The short form "similar to DNA" is reported under its full name, and the note on the same
    // species goes into the flag, not the type.
    EXPECT_EQ(p.type, "similar to DNA sequence");
    EXPECT_TRUE(p.same);
    EXPECT_EQ(p.database, "INSD");
    EXPECT_EQ(p.accession, "AB123.1");
    p = parse("coordinates: similar to DNA:Insd:AB123.1");
    EXPECT_EQ(p.category, "COORDINATES");
    // The database name must match in letter case. "Insd" does not, so it stays in front of the
    // accession.
    EXPECT_EQ(p.database, "");
    EXPECT_EQ(p.accession, "Insd:AB123.1");
    // The bar before the database name is dropped.
    p = parse("similar to AA sequence:|UniProt:P12345");
    EXPECT_EQ(p.database, "UniProt");
    EXPECT_EQ(p.accession, "P12345");
    p = parse("ab initio prediction:Genie:2.1");
    EXPECT_EQ(p.program, "Genie");
    EXPECT_EQ(p.version, "2.1");
    // After the program and its version the rest is a list of accessions. Commas separate them in
    // the text, line feeds in the output.
    p = parse("alignment:Aligner:1.0:INSD:A1,INSD:B2");
    EXPECT_EQ(p.program, "Aligner");
    EXPECT_EQ(p.version, "1.0");
    EXPECT_EQ(p.acc_list, "INSD:A1\nINSD:B2");
    p = parse("alignment:Aligner:1.0");
    EXPECT_EQ(p.version, "1.0");
    EXPECT_EQ(p.acc_list, "");
    // With no known type there is nothing to split, and the text is not passed on as an accession.
    p = parse("something else");
    EXPECT_EQ(p.type, "");
    EXPECT_EQ(p.accession, "");
}

TEST(QualifierValues, InferenceRepair)
{
    // The repair adds the blank after the category, completes "similar to DNA" with "sequence" and
    // removes the blanks around the inner colons.
    EXPECT_EQ(Q::CleanupAndRepairInference("COORDINATES:similar to DNA :  INSD: AB123"),
              "COORDINATES: similar to DNA sequence:INSD:AB123");
    // A value already in good form comes back the same, so the repair can be run again.
    EXPECT_EQ(Q::CleanupAndRepairInference("EXISTENCE: similar to DNA sequence:INSD:AB123"),
              "EXISTENCE: similar to DNA sequence:INSD:AB123");
    EXPECT_EQ(Q::CleanupAndRepairInference(""), "");
    EXPECT_EQ(kNumInferenceDBChoices, 8u);
}
