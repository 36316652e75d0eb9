// Feature labels of each kind, with the type, the content or both, and
// the order of features by label.

#include "loc_test_util.hpp"

#include <objmgr/util/feature.hpp>
#include <objects/seqfeat/Seq_feat.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

/// A feature from its fields; one on lcl|A 0-9 unless a location is given,
/// put where the field order wants it.
CRef<CSeq_feat> ReadFeat(const std::string& text)
{
    // The search covers the whole text, so the word location anywhere in it, even inside a quoted
    // value, keeps the default location from being added.
    std::string full = text;
    if (full.find("location") == std::string::npos) {
        // Starts at the end of the text and moves back to the earliest of the three later fields.
        // A field that is absent gives npos, the largest size_t, so min ignores it. In "data
        // cdregion { }, xref { ..." the match is at 17, just after the closing brace, so the
        // location goes in before the xref. With none of the three present it goes last, after any
        // comment or product.
        size_t at = full.size();
        for (const char* later : {", qual {", ", xref {", ", dbxref {"}) {
            at = std::min(at, full.find(later));
        }
        full.insert(at, ", location int { from 0, to 9, id local str \"A\" }");
    }
    full = "Seq-feat ::= { " + full + " }";
    CRef<CSeq_feat> feat(new CSeq_feat);
    // The stream is given the characters of full by pointer and length, so full must stay alive
    // and unchanged until Read has finished.
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, full.data(), full.size()));
    in->Read(feat.GetPointer(), feat->GetThisTypeInfo());
    return feat;
}

// GetLabel appends to the string it is given, so each call starts from a fresh one. The default
// null scope means that a label which depends on another sequence, such as the product of a coding
// region, cannot be looked up.
std::string Label(const CSeq_feat& feat, feature::TFeatLabelFlags flags, CScope* scope = nullptr)
{
    std::string label;
    feature::GetLabel(feat, &label, flags, scope);
    return label;
}

const char kOrfMinus[] =
    "data cdregion { orf TRUE, frame two }, "
    "location int { from 0, to 9, strand minus, id local str \"A\" }";

} // namespace

// Both expected strings are written out in full because the second is not always the first with a
// type in front. An mRNA named insulin has the content "mRNA-insulin", but with the type shown the
// label is "mRNA: insulin", without the repeated mRNA.
TEST(FeatLabel, ContentAndFullLabelsByKind)
{
    struct {
        std::string feat;
        const char* content;
        const char* both;
    } cases[] = {
        {kOrfMinus, "open reading frame: frame 2; negative strand",
         "CDS: open reading frame: frame 2; negative strand"},
        // the gene's label runs straight into the frame text
        {std::string("data cdregion { orf TRUE, frame two }, ") +
             "location int { from 0, to 9, strand minus, id local str \"A\" }, "
             "xref { { data gene { locus \"abc\" } } }",
         "abcopen reading frame: frame 2; negative strand",
         "CDS: abcopen reading frame: frame 2; negative strand"},
        {"data cdregion { }, xref { { data prot { name { \"kinase\" } } } }", "kinase",
         "CDS: kinase"},
        {"data gene { locus \"brca\" }", "brca", "Gene: brca"},
        // a source shows its subsources before the organism
        {"data biosrc { org { taxname \"Mus musculus\" } }", "Mus musculus",
         "Src: Mus musculus"},
        {"data biosrc { org { taxname \"Mus musculus\" }, subtype { "
         "{ subtype chromosome, name \"X\" }, { subtype clone, name \"B6\", attrib \"lab\" } } }",
         "/chromosome=X; /clone=B6 (lab) (Mus musculus)",
         "Src: /chromosome=X; /clone=B6 (lab) (Mus musculus)"},
        {"data rna { type mRNA, ext name \"insulin\" }", "mRNA-insulin", "mRNA: insulin"},
        {"data rna { type mRNA, ext name \"an mRNA of insulin\" }", "an mRNA of insulin",
         "mRNA: an mRNA of insulin"},
        {"data rna { type mRNA }, comment \"spliced\"", "spliced", "mRNA: mRNA-spliced"},
        {"data rna { type mRNA }", "mRNA", "mRNA: mRNA"},
        {"data rna { type ncRNA, ext name \"ncRNA\" }, qual { { qual \"product\", val \"snoX\" } }",
         "ncRNA-snoX", "ncRNA: snoX"},
        {"data rna { type tRNA, ext tRNA { aa iupacaa 65 } }", "tRNA-Ala", "tRNA: Ala"},
        {"data rna { type tRNA, ext tRNA { } }", "tRNA", "tRNA: tRNA"},
        // with the type shown the import rule stops short of the qualifier
        {"data imp { key \"repeat_region\" }, qual { { qual \"rpt_family\", val \"Alu\" } }",
         "Alu", "[repeat_region]: /rpt_family=Alu"},
        {"data imp { key \"variation\" }, dbxref { { db \"movasc\", tag id 12 }, "
         "{ db \"other\", tag id 5 }, { db \"movasc\", tag id 34 } }",
         "rs12, rs34", "Variation: rs12, rs34"},
        {"data imp { key \"STS\" }, comment \"marker; more\"", "marker", "[STS]: marker; more"},
        {"data imp { key \"misc_feature\" }, qual { { qual \"note\", val \"abc\" }, "
         "{ qual \"pseudo\", val \"\" } }",
         "/note=abc /pseudo", "[misc_feature]: /note=abc /pseudo"},
        {"data imp { key \"CDS\" }", "[CDS]", "CDS: "},
        {"data region \"Domain\", comment \"zinc finger\"", "zinc finger",
         "Domain: zinc finger"},
        {"data region \"coiled coil\"", "coiled coil", "Region: coiled coil"},
        {"data site binding", "binding", "Site: binding"},
        {"data bond disulfide", "disulfide", "Bond: disulfide"},
        // nothing to say: the type stands for the content
        {"data comment NULL", "Comment", "Comment: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feat);
        // Both labels are taken from one parsed object, so a difference between them comes from
        // the flags and not from the input.
        CRef<CSeq_feat> feat = ReadFeat(c.feat);
        EXPECT_EQ(c.content, Label(*feat, feature::fLabel_Content));
        EXPECT_EQ(c.both, Label(*feat, feature::fLabel_Both));
    }
}

TEST(FeatLabel, FlagsAndLabelTypes)
{
    // The text has a comment and a qualifier but no location, so ReadFeat puts the default one
    // between them, in front of ", qual {".
    CRef<CSeq_feat> note =
        ReadFeat("data imp { key \"misc_feature\" }, comment \"said\", "
                 "qual { { qual \"note\", val \"abc\" } }");
    // The qualifier comes first and the comment follows after "; ". The next two checks drop one
    // part each, and the separator has to go with it.
    EXPECT_EQ("/note=abc; said", Label(*note, feature::fLabel_Content));
    EXPECT_EQ("said", Label(*note, feature::fLabel_Content | feature::fLabel_NoQualifiers));
    EXPECT_EQ("/note=abc", Label(*note, feature::fLabel_Content | feature::fLabel_NoComments));
    // With qualifiers and comments both switched off no content is left, and the type label in its
    // brackets takes its place. The result equals that of fLabel_Type below.
    EXPECT_EQ("[misc_feature]", Label(*note, feature::fLabel_Content |
                                                 feature::fLabel_NoQualifiers |
                                                 feature::fLabel_NoComments));
    EXPECT_EQ("[misc_feature]", Label(*note, feature::fLabel_Type));

    // The string starts non-empty to show that GetLabel appends: "x: " must still be in front of
    // the finished label.
    std::string label = "x: ";
    feature::GetLabel(*note, &label, feature::eLabel_Both);
    EXPECT_EQ("x: [misc_feature]: /note=abc; said", label);
    // Because labels are appended, the string has to be emptied here, or the next comparison would
    // also see the text of the previous call.
    label.clear();
    // an unknown label type shows the content
    feature::GetLabel(*note, &label, feature::ELabelType(5));
    EXPECT_EQ("/note=abc; said", label);
    // A null label pointer must be tolerated. There is no result to compare, so the check is that
    // the call returns.
    feature::GetLabel(*note, nullptr, feature::fLabel_Both);
}

TEST(FeatLabel, CodingRegionNamedByItsProtein)
{
    // The name lyase is stored only on the protein sequence, as a feature covering the whole of
    // it. The label has to go from the product id through the scope to that sequence and then to
    // its protein feature.
    SLocScope f;
    f.scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"prot\" }, inst { repr raw, mol aa, length 10 }, "
        "annot { { data ftable { { data prot { name { \"lyase\" } }, "
        "location whole local str \"prot\" } } } } }"));
    CRef<CSeq_feat> cds = ReadFeat("data cdregion { }, product whole local str \"prot\"");
    EXPECT_EQ("CDS: lyase", Label(*cds, feature::fLabel_Both, f.Scope()));
    // without a scope, or with a product nowhere, there is nothing to say
    EXPECT_EQ("CDS: ", Label(*cds, feature::fLabel_Both));
    // With an unresolved product, the content label alone falls back to the type name "CDS", while
    // the combined label checked above keeps "CDS: " with nothing after the colon.
    CRef<CSeq_feat> lost = ReadFeat("data cdregion { }, product whole local str \"gone\"");
    EXPECT_EQ("CDS", Label(*lost, feature::fLabel_Content, f.Scope()));
}

// Each pair is compared in both directions: one true result gives the order, and two false results
// mean the features are equivalent. When the labels of two genes tie, the cases go on to the
// comment, the id and the locus-tag. A gene without a comment precedes one with it, and one with
// an id precedes one without.
TEST(FeatLabel, ComparatorByLabel)
{
    CRef<feature::CFeatComparatorByLabel> less(new feature::CFeatComparatorByLabel);
    struct {
        // Numeric ids compare as numbers, so 2 precedes 10, which text order would reverse. String
        // ids ignore case: "a" precedes "B", although B has the smaller character code.
        std::string f1, f2;
        bool less12, less21;
    } cases[] = {
        {"data gene { locus \"a\" }", "data gene { locus \"b\" }", true, false},
        // coding regions of equal labels are equal, comments and ids aside
        {"id local id 1, data cdregion { }", "data cdregion { }", false, false},
        {"data gene { locus \"a\" }", "data gene { locus \"a\" }, comment \"c\"", true, false},
        {"id local id 2, data gene { locus \"a\" }", "data gene { locus \"a\" }", true, false},
        {"id local id 2, data gene { locus \"a\" }", "id local id 10, data gene { locus \"a\" }",
         true, false},
        {"id local str \"B\", data gene { locus \"a\" }",
         "id local str \"a\", data gene { locus \"a\" }", false, true},
        {"data gene { locus \"a\" }", "data gene { locus \"a\", locus-tag \"t\" }", true, false},
        {"data gene { locus \"a\" }", "data gene { locus \"a\" }", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f1 + " | " + c.f2);
        CRef<CSeq_feat> f1 = ReadFeat(c.f1), f2 = ReadFeat(c.f2);
        EXPECT_EQ(c.less12, less->Less(*f1, *f2, nullptr));
        EXPECT_EQ(c.less21, less->Less(*f2, *f1, nullptr));
    }
}
