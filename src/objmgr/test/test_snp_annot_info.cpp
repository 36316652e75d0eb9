// Packed variation features: which features pack, what a record holds,
// and the feature re-created from it.

#include <objmgr/impl/snp_annot_info.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Turns ASN.1 text into variation features, packs them, and checks the status, the packed fields
// and the feature made back from the record. FeatText composes the text, ReadFeat reads it into an
// object, and Parse packs that object. A packed record finds its strings through indices into the
// pools of a CSeq_annot_SNP_Info table, so its label and its re-created feature need the table it
// was parsed with. The table also carries its sequence and pools from one parse to the next, so
// independent results need a fresh table.
CRef<CSeq_feat> ReadFeat(const std::string& text)
{
    CRef<CSeq_feat> feat(new CSeq_feat);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    // Reading by type info expects the type header, so the text must open with "Seq-feat ::=".
    // Malformed text throws here and ends the test with an exception instead of a parse status.
    in->Read(feat.GetPointer(), feat->GetThisTypeInfo());
    return feat;
}

// A variation feature; the parts are substituted into one text.
std::string FeatText(const std::string& loc = "pnt { point 10, id gi 5 }",
                     const std::string& quals = "{ qual \"allele\", val \"A\" }, "
                                                "{ qual \"allele\", val \"G\" }",
                     const std::string& dbxref = "{ db \"movasc\", tag id 123 }",
                     const std::string& extra = "")
{
    // members are written in their declared order: ext follows the qualifiers
    bool is_ext = extra.compare(0, 5, ", ext") == 0;
    // The extra part brings its own leading comma. A comment lands between data and location,
    // while a text that starts with ", ext" lands between qual and dbxref. An empty extra fails
    // the prefix check and adds nothing.
    return "Seq-feat ::= { data imp { key \"variation\" }" + (is_ext ? "" : extra) +
        ", location " + loc + ", qual { " + quals + " }" + (is_ext ? extra : "") +
        ", dbxref { " + dbxref + " } }";
}

// Packs one feature into a fresh record and returns the status. The record is copied to out
// whatever the status is, so a caller has to check for eSnpParse_Simple before using the fields.
// Strings added to the table's pools stay there for later calls.
SSNP_Info::ESnpParseStatus Parse(const std::string& text, CSeq_annot_SNP_Info& table,
                           SSNP_Info* out = 0)
{
    SSNP_Info info;
    SSNP_Info::ESnpParseStatus type = info.ParseSeq_feat(*ReadFeat(text), table);
    if (out) {
        *out = info;
    }
    return type;
}

// Repeats one qualifier with the same value: Alleles(2) gives two qualifiers with val "A", joined
// by a comma. Because the values are equal, the limit cases built on it show that repeats count
// toward the number of alleles.
std::string Alleles(int count, const char* name = "allele")
{
    std::string quals;
    for (int i = 0; i < count; ++i) {
        quals += std::string(i ? ", " : "") + "{ qual \"" + name + "\", val \"A\" }";
    }
    return quals;
}

} // namespace

TEST(SNPInfo, SimpleFeaturePacks)
{
    CSeq_annot_SNP_Info table;
    SSNP_Info info;
    ASSERT_EQ(SSNP_Info::eSnpParse_Simple, Parse(FeatText(), table, &info));
    EXPECT_EQ(10u, info.GetTo());
    EXPECT_EQ(10u, info.GetFrom());
    EXPECT_EQ(123, info.m_FeatId);
    EXPECT_EQ(0, info.m_PositionDelta);
    EXPECT_EQ(2u, info.GetAllelesCount());
    // A and G get 2 and 4 in a fresh table because its allele pool is filled beforehand; in an
    // empty pool they would get 0 and 1. Changing the seed order breaks these two lines.
    EXPECT_EQ(2, info.m_AllelesIndices[0]);
    EXPECT_EQ(4, info.m_AllelesIndices[1]);
    EXPECT_EQ("/allele=A allele=G", info.GetLabel(table));
    EXPECT_EQ(0, info.GetQualityCodesWhich());
    EXPECT_STREQ("simple", SSNP_Info::s_SNP_Type_Label[0]);
    EXPECT_STREQ("complex - movascQAdata index overflow", SSNP_Info::s_SNP_Type_Label[18]);
}

TEST(SNPInfo, ParseStatuses)
{
    const std::string long_allele(33, 'A');
    // Several rows sit on both sides of a limit. An interval from 10 to 265 has a delta of 255 and
    // packs, while 10 to 266 has 256 and is refused. From 10 to 10 the delta is 0, which is what a
    // point records, so such an interval could not be told from a point afterwards. A weight of 63
    // packs; 64 and -1 do not. A weight after four alleles gives the same status as a fifth
    // allele.
    struct SCase {
        const char* what;
        std::string text;
        SSNP_Info::ESnpParseStatus expected;
    } cases[] = {
        { "one-position interval", FeatText("int { from 10, to 10, id gi 5 }"),
          SSNP_Info::eSnpParse_LocationIsNotPoint },
        { "interval of 256", FeatText("int { from 10, to 266, id gi 5 }"),
          SSNP_Info::eSnpParse_LocationIsNotPoint },
        { "interval of 255", FeatText("int { from 10, to 265, id gi 5 }"),
          SSNP_Info::eSnpParse_Simple },
        { "whole location", FeatText("whole gi 5"), SSNP_Info::eSnpParse_LocationIsNotPoint },
        { "both strands", FeatText("pnt { point 10, strand both, id gi 5 }"),
          SSNP_Info::eSnpParse_LocationStrandIsBad },
        { "fuzz other than lim tr", FeatText("pnt { point 10, id gi 5, fuzz lim gt }"),
          SSNP_Info::eSnpParse_WrongMemberSet },
        { "allele and replace", FeatText("pnt { point 10, id gi 5 }",
                                         "{ qual \"allele\", val \"A\" }, "
                                         "{ qual \"replace\", val \"G\" }"),
          SSNP_Info::eSnpParse_WrongTextId },
        { "unknown qualifier", FeatText("pnt { point 10, id gi 5 }",
                                        "{ qual \"note\", val \"x\" }"),
          SSNP_Info::eSnpParse_WrongTextId },
        { "fifth allele", FeatText("pnt { point 10, id gi 5 }", Alleles(5)),
          SSNP_Info::eSnpParse_AlleleCountTooLarge },
        { "weight after four alleles",
          FeatText("pnt { point 10, id gi 5 }", Alleles(4) + ", { qual \"weight\", val \"1\" }"),
          SSNP_Info::eSnpParse_AlleleCountTooLarge },
        { "allele of 33", FeatText("pnt { point 10, id gi 5 }",
                                   "{ qual \"allele\", val \"" + long_allele + "\" }"),
          SSNP_Info::eSnpParse_AlleleTooBig },
        { "weight 63", FeatText("pnt { point 10, id gi 5 }", "{ qual \"weight\", val \"63\" }"),
          SSNP_Info::eSnpParse_Simple },
        { "weight 64", FeatText("pnt { point 10, id gi 5 }", "{ qual \"weight\", val \"64\" }"),
          SSNP_Info::eSnpParse_WeightBadValue },
        { "weight -1", FeatText("pnt { point 10, id gi 5 }", "{ qual \"weight\", val \"-1\" }"),
          SSNP_Info::eSnpParse_WeightBadValue },
        { "weight not a number",
          FeatText("pnt { point 10, id gi 5 }", "{ qual \"weight\", val \"x\" }"),
          SSNP_Info::eSnpParse_WeightBadValue },
        { "second weight", FeatText("pnt { point 10, id gi 5 }",
                                    "{ qual \"weight\", val \"1\" }, "
                                    "{ qual \"weight\", val \"2\" }"),
          SSNP_Info::eSnpParse_WeightCountIsNotOne },
        { "two cross-references",
          FeatText("pnt { point 10, id gi 5 }", Alleles(1),
                   "{ db \"movasc\", tag id 1 }, { db \"movasc\", tag id 2 }"),
          SSNP_Info::eSnpParse_IdCountTooLarge },
        { "no cross-reference", FeatText("pnt { point 10, id gi 5 }", Alleles(1), ""),
          SSNP_Info::eSnpParse_IdCountIsNotOne },
        { "other database", FeatText("pnt { point 10, id gi 5 }", Alleles(1),
                                     "{ db \"other\", tag id 1 }"),
          SSNP_Info::eSnpParse_WrongTextId },
        { "string tag not a number", FeatText("pnt { point 10, id gi 5 }", Alleles(1),
                                              "{ db \"movasc\", tag str \"rs\" }"),
          SSNP_Info::eSnpParse_WrongMemberSet },
        { "partial", FeatText("pnt { point 10, id gi 5 }", Alleles(1),
                              "{ db \"movasc\", tag id 1 }", ", partial TRUE"),
          SSNP_Info::eSnpParse_WrongMemberSet },
        { "comment too big",
          FeatText("pnt { point 10, id gi 5 }", Alleles(1), "{ db \"movasc\", tag id 1 }",
                   ", comment \"" + std::string(65531, 'c') + "\""),
          SSNP_Info::eSnpParse_CommentTooBig },
        { "QA data with Extra twice",
          FeatText("pnt { point 10, id gi 5 }", Alleles(1), "{ db \"movasc\", tag id 1 }",
                   ", ext { type str \"movascQAdata\", data { "
                   "{ label str \"Extra\", data str \"e1\" }, "
                   "{ label str \"Extra\", data str \"e2\" } } }"),
          SSNP_Info::eSnpParse_NoPlaceForQAdata },
        { "quality codes as an integer",
          FeatText("pnt { point 10, id gi 5 }", Alleles(1), "{ db \"movasc\", tag id 1 }",
                   ", ext { type str \"movascQAdata\", data { "
                   "{ label str \"QualityCodes\", data int 3 } } }"),
          SSNP_Info::eSnpParse_BadQAdata },
        { "empty QA data",
          FeatText("pnt { point 10, id gi 5 }", Alleles(1), "{ db \"movasc\", tag id 1 }",
                   ", ext { type str \"movascQAdata\", data { } }"),
          SSNP_Info::eSnpParse_BadQAdata },
        { "empty octet quality codes",
          FeatText("pnt { point 10, id gi 5 }", Alleles(1), "{ db \"movasc\", tag id 1 }",
                   ", ext { type str \"movascQAdata\", data { "
                   "{ label str \"QualityCodes\", data os ''H } } }"),
          SSNP_Info::eSnpParse_QAdataIndexOverflow },
        { "weight qualifier and synonymy weight",
          FeatText("pnt { point 10, id gi 5 }", "{ qual \"weight\", val \"1\" }",
                   "{ db \"movasc\", tag id 1 }",
                   ", ext { type str \"movascSynonymyData\", data { "
                   "{ label str \"weight\", data int 3 } } }"),
          SSNP_Info::eSnpParse_WeightCountIsNotOne },
    };
    for (const auto& c : cases) {
        // A table keeps its sequence and pools between parses. A new one for each row stops an
        // earlier row from changing the status of a later one.
        CSeq_annot_SNP_Info table;
        EXPECT_EQ(c.expected, Parse(c.text, table)) << c.what;
    }
}

TEST(SNPInfo, TableSequenceAndPools)
{
    CSeq_annot_SNP_Info table;
    EXPECT_EQ(SSNP_Info::eSnpParse_Simple, Parse(FeatText(), table));
    // The first packed feature gives the table its sequence, here gi 5. The next feature differs
    // from it in the gi alone, and that is enough to refuse it.
    EXPECT_TRUE(table.GetSeq_id().IsGi());
    EXPECT_EQ(SSNP_Info::eSnpParse_LocationGiIsBad,
              Parse(FeatText("pnt { point 10, id gi 6 }"), table));

    // seeded alleles keep their indices; a new one follows them
    EXPECT_EQ(0u, table.x_GetAlleleIndex("-"));
    EXPECT_EQ(21u, table.x_GetAlleleIndex("TT"));
    EXPECT_EQ(22u, table.x_GetAlleleIndex("ACGTA"));

    // 255 distinct comments fill the pool; a known one still packs
    for (int i = 0; i < 255; ++i) {
        ASSERT_EQ(size_t(i), table.x_GetCommentIndex("c" + std::to_string(i)));
    }
    auto with_comment = [](const std::string& comment) {
        return FeatText("pnt { point 10, id gi 5 }", Alleles(1),
                        "{ db \"movasc\", tag id 1 }", ", comment \"" + comment + "\"");
    };
    // The pool holds indices 0 to 254, so "new" would be string number 256 and is refused. "c7" is
    // found at index 7, and a lookup needs no free place.
    EXPECT_EQ(SSNP_Info::eSnpParse_CommentIndexOverflow, Parse(with_comment("new"), table));
    EXPECT_EQ(SSNP_Info::eSnpParse_Simple, Parse(with_comment("c7"), table));
}

// Octet strings in one table share an element size, fixed by the first one packed. A string of
// another length then gets the overflow status, although the pool holds a single element and is
// far from full.
TEST(SNPInfo, OctetQualityCodesOfAnotherSize)
{
    // Two hex digits make one octet, so 16 digits give 8 octets and 8 digits give 4.
    auto with_codes = [](const std::string& hex) {
        return FeatText("pnt { point 10, id gi 5 }", Alleles(1), "{ db \"movasc\", tag id 1 }",
                        ", ext { type str \"movascQAdata\", data { "
                        "{ label str \"QualityCodes\", data os '" + hex + "'H } } }");
    };
    CSeq_annot_SNP_Info table;
    SSNP_Info info;
    ASSERT_EQ(SSNP_Info::eSnpParse_Simple, Parse(with_codes("0102030405060708"), table, &info));
    EXPECT_EQ(5, info.GetQualityCodesWhich());
    EXPECT_EQ(SSNP_Info::eSnpParse_QAdataIndexOverflow, Parse(with_codes("01020304"), table));
}

TEST(SNPInfo, RecreatedFeature)
{
    struct SCase {
        const char* what;
        std::string text;
    } cases[] = {
        { "point with alleles", FeatText() },
        { "interval on minus with replace and weight",
          FeatText("int { from 10, to 20, strand minus, id gi 5 }",
                   "{ qual \"replace\", val \"A\" }, { qual \"weight\", val \"7\" }") },
        { "point with fuzz and comment",
          FeatText("pnt { point 3, strand plus, id gi 5, fuzz lim tr }", Alleles(1),
                   "{ db \"movasc\", tag id 9 }", ", comment \"note\"") },
        { "QA data",
          FeatText("pnt { point 3, id gi 5 }", Alleles(1), "{ db \"movasc\", tag id 9 }",
                   ", ext { type str \"movascQAdata\", data { "
                   "{ label str \"Extra\", data str \"e\" }, "
                   "{ label str \"QualityCodes\", data os '0102'H } } }") },
        { "synonymy weight",
          FeatText("pnt { point 3, id gi 5 }", Alleles(1), "{ db \"movasc\", tag id 9 }",
                   ", ext { type str \"movascSynonymyData\", data { "
                   "{ label str \"weight\", data int 12 } } }") },
    };
    for (const auto& c : cases) {
        CSeq_annot_SNP_Info table;
        SSNP_Info info;
        CRef<CSeq_feat> orig = ReadFeat(c.text);
        ASSERT_EQ(SSNP_Info::eSnpParse_Simple, info.ParseSeq_feat(*orig, table)) << c.what;
        CRef<CSeq_feat> made = info.CreateSeq_feat(table);
        // Equals compares contents, so a strand, fuzz, comment or extension that was dropped while
        // packing fails here even though the status was simple.
        EXPECT_TRUE(made->Equals(*orig)) << c.what;

        // a feature held elsewhere is replaced, never changed
        CRef<CSeq_feat> shared = made;
        CRef<CSeq_feat> target = made;
        // Here made, shared and target all refer to one feature, and writing into it would change
        // what the other holders see. The reference in shared keeps the old object alive, so its
        // address cannot be reused and the comparison below is meaningful.
        info.UpdateSeq_feat(target, table);
        EXPECT_NE(target.GetPointer(), shared.GetPointer()) << c.what;
        EXPECT_TRUE(target->Equals(*orig)) << c.what;
    }
}

TEST(SNPInfo, UpdateReusesUnsharedObjects)
{
    CSeq_annot_SNP_Info table;
    SSNP_Info first, second;
    ASSERT_EQ(SSNP_Info::eSnpParse_Simple, first.ParseSeq_feat(*ReadFeat(FeatText()), table));
    ASSERT_EQ(SSNP_Info::eSnpParse_Simple,
              second.ParseSeq_feat(*ReadFeat(FeatText("pnt { point 40, id gi 5 }",
                                                      Alleles(1))), table));
    CRef<CSeq_feat> feat;
    CRef<CSeq_point> point;
    CRef<CSeq_interval> interval;
    first.UpdateSeq_feat(feat, point, interval, table);
    // This has to be a plain pointer. A CRef would add a reference, the feature would count as
    // shared, and the second update would replace it instead of reusing it.
    CSeq_feat* kept = feat.GetPointer();
    second.UpdateSeq_feat(feat, point, interval, table);
    EXPECT_EQ(kept, feat.GetPointer());
    EXPECT_EQ(40u, feat->GetLocation().GetPnt().GetPoint());
    // The first record left two qualifiers in the feature, and the second has one allele. A size
    // of 1 shows that the leftover qualifier is removed.
    EXPECT_EQ(1u, feat->GetQual().size());
}

TEST(SNPInfo, FinishParsingSortsAndLabelWithoutAlleles)
{
    CSeq_annot_SNP_Info table;
    for (int pos : { 50, 10, 30 }) {
        SSNP_Info info;
        ASSERT_EQ(SSNP_Info::eSnpParse_Simple, info.ParseSeq_feat(*ReadFeat(FeatText(
            "pnt { point " + std::to_string(pos) + ", id gi 5 }")), table));
        // Parsing fills the record and the pools but does not store the record in the table. This
        // call does, so three parses and three adds give a size of 3.
        table.x_AddSNP(info);
    }
    // Records went in at 50, 10 and 30. They stand in position order after this call, so code that
    // relies on that order must run later.
    table.x_FinishParsing();
    ASSERT_EQ(3u, table.size());
    EXPECT_EQ(10u, table.begin()[0].GetTo());
    EXPECT_EQ(30u, table.begin()[1].GetTo());
    EXPECT_EQ(50u, table.begin()[2].GetTo());

    SSNP_Info bare;
    ASSERT_EQ(SSNP_Info::eSnpParse_Simple,
              bare.ParseSeq_feat(*ReadFeat(FeatText("pnt { point 1, id gi 5 }", "")), table));
    EXPECT_EQ(0u, bare.GetAllelesCount());
    // Without alleles the label is empty, and the "/allele=" lead is left out as well.
    EXPECT_EQ("", bare.GetLabel(table));
}
