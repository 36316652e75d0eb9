// GVF reading: required attributes, pragmas, locations with fuzz, the
// attribute extension, and the variation of every variant type.

#include <objtools/readers/gvf_reader.hpp>

#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqfeat/Delta_item.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Variation_inst.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <objects/seq/Annot_id.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

class CTestGvfReader : public CGvfReader
{
public:
    CTestGvfReader(void) : CGvfReader(0, "name", "") {}
    using CGvfReader::x_GetAnnotById;
};

// The smallest attribute set the reader accepts: an ID and both allele attributes. Cases append to
// it, so additions have to begin with a semicolon.
const char* kAlleles = "ID=v;Reference_seq=A;Variant_seq=G";

// The reader and stream end with this call, so it yields the first annotation alone. Tests that
// need a second one from the same text keep their own reader.
CRef<CSeq_annot> s_Read(const std::string& text, CMessageListenerLenient* listener)
{
    CGvfReader reader(0);
    std::istringstream in(text);
    return reader.ReadSeqAnnot(in, listener);
}

// One data line: type, 1-based start and stop, attributes.
CRef<CSeq_feat> s_Feature(const std::string& type, const std::string& place,
                          const std::string& attrs)
{
    // Meant for valid lines: a message in the listener is recorded as a failure, but the helper
    // carries on. The result is null if no feature came out, hence the assertions in the callers.
    CMessageListenerLenient listener;
    CRef<CSeq_annot> annot =
        s_Read("chr1\tsrc\t" + type + "\t" + place + "\t.\t+\t.\t" + attrs + "\n", &listener);
    EXPECT_EQ(0u, listener.Count());
    if (!annot || annot->GetData().GetFtable().empty()) {
        return CRef<CSeq_feat>();
    }
    return annot->GetData().GetFtable().front();
}

// Writes the instance type as a number, then a colon part for each delta item, @ with its action
// if set, and finally the observation and allele state if set. An item without a sequence prints
// as a dash. Thus 7:T@3 obs4 state2 is type 7, literal T with action 3, observation 4 and allele
// state 2. The variation must hold an instance.
std::string s_Inst(const CVariation_ref& v)
{
    const CVariation_inst& inst = v.GetData().GetInstance();
    std::string text = std::to_string(inst.GetType());
    for (const auto& item : inst.GetDelta()) {
        text += !item->IsSetSeq() ? ":-"
                : item->GetSeq().IsThis()
                    ? ":this"
                    : item->GetSeq().IsLiteral()
                          ? ":" + item->GetSeq().GetLiteral().GetSeq_data().GetIupacna().Get()
                          : ":loc";
        if (item->IsSetAction()) {
            text += "@" + std::to_string(item->GetAction());
        }
    }
    if (inst.IsSetObservation()) {
        text += " obs" + std::to_string(inst.GetObservation());
    }
    if (v.IsSetVariant_prop() && v.GetVariant_prop().IsSetAllele_state()) {
        text += " state" + std::to_string(v.GetVariant_prop().GetAllele_state());
    }
    return text;
}

// Valid for a variation that holds a set. Members keep their stored order, which puts the
// reference before the variants in the tables.
std::vector<std::string> s_Members(const CSeq_feat& feature)
{
    std::vector<std::string> members;
    for (const auto& m : feature.GetData().GetVariation().GetData().GetSet().GetVariations()) {
        members.push_back(s_Inst(*m));
    }
    return members;
}

TEST(GvfReader, AllelesOfSetKinds)
{
    struct {
        const char* type;
        const char* attrs;
        // The reference member reads obs1 when Variant_seq does not list that allele and obs5 when
        // it does; the other alleles read obs4. One variant allele gives state1, two different
        // ones give state2 on both members. Repeats collapse: A,G,A against reference A still
        // gives two members. A dash as reference becomes this, and a dash as variant becomes
        // this@2.
        std::vector<std::string> members;
    } cases[] = {
        {"SNV", kAlleles, {"1:A obs1", "3:G obs4 state1"}},
        {"snv", "ID=v;Reference_seq=A;Variant_seq=A,G,A",
         {"1:A obs5 state2", "3:G obs4 state2"}},
        {"insertion", "ID=v;Reference_seq=-;Variant_seq=-,T",
         {"1:this obs5 state2", "7:T@3 obs4 state2"}},
        {"deletion", "ID=v;Reference_seq=ACG;Variant_seq=-",
         {"1:ACG obs1", "6:this@2 obs4 state1"}},
        {"Alu_deletion", "ID=v;Reference_seq=AC;Variant_seq=AC,-",
         {"1:AC obs5 state2", "6:this@2 obs4 state2"}},
        {"mobile_element_deletion", "ID=v;Name=nssv12;Reference_seq=A;Variant_seq=-",
         {"1:A obs1", "6:this@2 obs4 state1"}},
    };
    for (const auto& c : cases) {
        // The types snv and SNV give the same kind of set, so case does not matter for this
        // choice.
        SCOPED_TRACE(std::string(c.type) + " " + c.attrs);
        CRef<CSeq_feat> feature = s_Feature(c.type, "101\t101", c.attrs);
        ASSERT_TRUE(feature);
        const CVariation_ref& variation = feature->GetData().GetVariation();
        EXPECT_EQ(CVariation_ref::TData::TSet::eData_set_type_package,
                  variation.GetData().GetSet().GetType());
        EXPECT_EQ(c.members, s_Members(*feature));
        // The variation's id is built from the source column as database and the ID attribute as
        // tag.
        EXPECT_EQ("src", variation.GetId().GetDb());
        EXPECT_EQ("v", variation.GetId().GetTag().GetStr());
    }
}

TEST(GvfReader, InstanceKindsAndProperties)
{
    struct {
        const char* type;
        const char* extra;
        // Compared as a prefix, so the observation and state that may follow are left open. In
        // 15:-@2:loc the first delta item has no sequence and action 2, and the second is a
        // location. mobile_element_deletion appears here with Name=esv7 and gives a single
        // instance, whereas Name=nssv12 in the test above gives a set of alleles.
        const char* inst;   // null: not an instance
    } cases[] = {
        {"copy_number_variation", "", "10:this"},
        {"duplication", "", "10:this"},
        {"copy_number_loss", "", "10:this"},
        {"mobile_element_deletion", ";Name=esv7", "10:this"},
        {"indel", "", "5"},
        {"inversion", "", "13:loc"},
        {"tandem_duplication", "", "14:loc"},
        {"translocation", "", "15:-@2:loc"},
        {"complex_substitution", "", nullptr},
        {"sequence_alteration", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CRef<CSeq_feat> feature =
            s_Feature(c.type, "101\t200", std::string(kAlleles) + ";Genotype=hemizygous" + c.extra);
        ASSERT_TRUE(feature);
        const CVariation_ref& variation = feature->GetData().GetVariation();
        if (c.inst) {
            ASSERT_TRUE(variation.GetData().IsInstance());
            EXPECT_EQ(0u, s_Inst(variation).find(c.inst)) << s_Inst(variation);
        } else {
            // These types still give a feature, but its variation holds neither an instance nor a
            // set.
            EXPECT_FALSE(variation.GetData().IsInstance());
            EXPECT_FALSE(variation.GetData().IsSet());
        }
    }
    CRef<CSeq_feat> loh = s_Feature("loss_of_heterozygosity", "101\t200", kAlleles);
    ASSERT_TRUE(loh);
    // Loss of heterozygosity is recorded as a consequence of the variation.
    EXPECT_EQ(1u, loh->GetData().GetVariation().GetConsequence().size());
    CRef<CSeq_feat> cnv =
        s_Feature("cnv", "101\t200", std::string(kAlleles) + ";Genotype=homozygous;validated=1");
    // For cnv, Genotype and validated are both given and yet no variant properties are set, unlike
    // the SNV cases that follow.
    EXPECT_FALSE(cnv->GetData().GetVariation().IsSetVariant_prop());

    struct {
        const char* attrs;
        // Genotype is matched with its case: heterozygous gives 2, Heterozygous gives 255. Without
        // a Genotype the state is not set, which the test shows as -1.
        int state;
        // 1 and 0 are stored as given; another word such as yes is ignored without an error.
        int validated;   // -1: unset
    } props[] = {
        {";Genotype=heterozygous;validated=1", 2, 1},
        {";Genotype=Heterozygous;validated=0", 255, 0},
        {";validated=yes", -1, -1},
    };
    for (const auto& p : props) {
        CRef<CSeq_feat> snv = s_Feature("SNV", "101\t101", std::string(kAlleles) + p.attrs);
        const CVariation_ref& variation = snv->GetData().GetVariation();
        // Unset properties are mapped to -1 before the comparison, so that a missing value and a
        // stored 0 stay distinct.
        const bool has_props = variation.IsSetVariant_prop();
        EXPECT_EQ(p.state, has_props && variation.GetVariant_prop().IsSetAllele_state()
                               ? variation.GetVariant_prop().GetAllele_state()
                               : -1)
            << p.attrs;
        EXPECT_EQ(p.validated, has_props && variation.GetVariant_prop().IsSetOther_validation()
                                   ? int(variation.GetVariant_prop().GetOther_validation())
                                   : -1)
            << p.attrs;
    }
    CMessageListenerLenient listener;
    // An unknown type ends the whole read with an exception. The message shows the type in lower
    // case, foo_bar for Foo_Bar.
    try {
        s_Read(std::string("chr1\ts\tFoo_Bar\t1\t2\t.\t+\t.\t") + kAlleles + "\n", &listener);
        ADD_FAILURE();
    } catch (const CObjReaderLineException& e) {
        EXPECT_EQ("GVF record error: Unknown type \"foo_bar\"", e.Message());
        EXPECT_EQ(ILineError::eProblem_BadQualifierValue, e.Problem());
    }
}

TEST(GvfReader, LocationsAndFuzz)
{
    struct {
        const char* type;
        const char* place;
        const char* ranges;
        // Positions are zero-based: 101-201 becomes 100-200, and the range 95,101 becomes 94..100.
        // An insertion point moves one further, to 101, but that test is on the exact lower-case
        // type, so Insertion stays at 100. A dot in front gives the limit lt, a dot behind gives
        // gt. A point has a single fuzz, so either range may supply it, and two ranges must agree.
        const char* expected;
    } cases[] = {
        {"SNV", "101\t101", "", "pnt 100"},
        {"insertion", "101\t101", "", "pnt 101"},
        {"Insertion", "101\t101", "", "pnt 100"},
        {"deletion", "101\t201", "", "int 100-200"},
        {"deletion", "101\t201", ";Start_range=.,101", "int 100-200 from lt"},
        {"deletion", "101\t201", ";Start_range=101,.", "int 100-200 from gt"},
        {"deletion", "101\t201", ";Start_range=95,101;End_range=201,210",
         "int 100-200 from 94..100 to 200..209"},
        {"SNV", "101\t101", ";Start_range=95,101;End_range=95,101", "pnt 100 fuzz 94..100"},
        {"SNV", "101\t101", ";End_range=.,101", "pnt 100 fuzz lt"},
    };
    // Limits other than eLim_lt print as gt, and a fuzz that is not a limit must be a range.
    auto fuzz = [](const CInt_fuzz& f) {
        return f.IsLim() ? std::string(f.GetLim() == CInt_fuzz::eLim_lt ? "lt" : "gt")
                         : std::to_string(f.GetRange().GetMin()) + ".." +
                               std::to_string(f.GetRange().GetMax());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + c.ranges);
        CRef<CSeq_feat> feature = s_Feature(c.type, c.place, std::string(kAlleles) + c.ranges);
        ASSERT_TRUE(feature);
        const CSeq_loc& loc = feature->GetLocation();
        std::string text;
        // Equal start and stop make a point, anything else here is read as an interval, whose two
        // ends carry separate fuzz.
        if (loc.IsPnt()) {
            text = "pnt " + std::to_string(loc.GetPnt().GetPoint());
            if (loc.GetPnt().IsSetFuzz()) {
                text += " fuzz " + fuzz(loc.GetPnt().GetFuzz());
            }
        } else {
            const CSeq_interval& i = loc.GetInt();
            text = "int " + std::to_string(i.GetFrom()) + "-" + std::to_string(i.GetTo());
            if (i.IsSetFuzz_from()) {
                text += " from " + fuzz(i.GetFuzz_from());
            }
            if (i.IsSetFuzz_to()) {
                text += " to " + fuzz(i.GetFuzz_to());
            }
        }
        EXPECT_EQ(c.expected, text);
    }

    // A range needs exactly two fields with a number in at least one, so 95 alone, 95,,101 and .,.
    // all fail, as does the letter in a,5. On a single position two different ranges conflict, and
    // a malformed one is reported under the name XXX_range instead of its own.
    struct {
        const char* place;
        const char* ranges;
        const char* message;
    } bad[] = {
        {"101\t201", ";Start_range=95",
         "CGvfReader::x_FeatureSetLocation: Bad \"Start_range\" attribute (Start_range=95)."},
        {"101\t201", ";Start_range=95,,101",
         "CGvfReader::x_FeatureSetLocation: Bad \"Start_range\" attribute "
         "(Start_range=95,,101)."},
        {"101\t201", ";End_range=.,.",
         "CGvfReader::x_FeatureSetLocation: Bad \"End_range\" attribute (End_range=.,.)."},
        {"101\t201", ";Start_range=a,5",
         "CGvfReader::x_FeatureSetLocation: Bad \"Start_range\" attribute (Start_range=a,5)."},
        {"101\t101", ";Start_range=1,2;End_range=1,3",
         "CGvfReader::x_FeatureSetLocation: Bad range attribute: Conflicting fuzz ranges for "
         "single point location."},
        {"101\t101", ";Start_range=1",
         "CGvfReader::x_FeatureSetLocation: Bad \"XXX_range\" attribute (XXX_range=1)."},
    };
    for (const auto& b : bad) {
        CMessageListenerLenient listener;
        try {
            s_Read(std::string("chr1\ts\tdeletion\t") + b.place + "\t.\t+\t.\t" + kAlleles +
                       b.ranges + "\n",
                   &listener);
            // Reached when no exception came, so an accepted bad range is counted as a failure.
            ADD_FAILURE() << b.ranges;
        } catch (const CObjReaderLineException& e) {
            EXPECT_EQ(b.message, e.Message());
            EXPECT_EQ(ILineError::eProblem_BadQualifierValue, e.Problem());
        }
    }
}

TEST(GvfReader, RecordsPragmasAndExtension)
{
    // The first case lacks both ID and Variant_seq, and its message names ID, so that check comes
    // first.
    struct {
        const char* attrs;
        const char* message;
    } missing[] = {
        {"Reference_seq=A", "Required attribute ID missing. Import aborted."},
        {"ID=v;Reference_seq=A",
         "Required attribute Reference_seq and/or Variant_seq missing. Import aborted."},
    };
    for (const auto& m : missing) {
        CMessageListenerLenient listener;
        try {
            s_Read(std::string("chr1\ts\tSNV\t1\t1\t.\t+\t.\t") + m.attrs + "\n", &listener);
            ADD_FAILURE() << m.attrs;
        } catch (const CObjReaderLineException& e) {
            EXPECT_EQ(m.message, e.Message());
            // Severity is part of the contract here: a missing required attribute is critical and
            // stops the import.
            EXPECT_EQ(eDiag_Critical, e.Severity());
        }
    }

    CMessageListenerLenient listener;
    // The bare word in the record with ID=a costs that record its feature, while Name Foo, with a
    // blank for the equals sign, is tolerated in the next one. The data lines lie on two sequences
    // with hash lines between them, and the text is read as two annotations.
    const std::string text =
        "##gvf-version 1.06\n"
        "##sequence-region chr1 1 1000\n"
        "chr1\t.\tSNV\t101\t101\t.\t+\t.\tID=a;bare;Reference_seq=A;Variant_seq=G\n"
        "chr1\t.\tSNV\t101\t101\t.\t+\t.\tID=b;Name Foo;Name=Bar;Reference_seq=A;"
        "Variant_seq=G;Dbxref=a:1;Dbxref=b:2;validated=1;Start_range=101,.;zeta=z\n"
        "###\n"
        "##\n"
        "chr2\tdb\tSNV\t5\t5\t3.5\t+\t.\tID=c;Reference_seq=A;Variant_seq=G\n";
    CGvfReader reader(0);
    std::istringstream in(text);
    CRef<CSeq_annot> first = reader.ReadSeqAnnot(in, &listener);
    CRef<CSeq_annot> second = reader.ReadSeqAnnot(in, &listener);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(1u, first->GetData().GetFtable().size());
    const CSeq_feat& feature = *first->GetData().GetFtable().front();
    std::vector<std::string> fields;
    for (const auto& field : feature.GetExt().GetData()) {
        fields.push_back(field->GetLabel().GetStr() + "=" + field->GetData().GetStr());
    }
    // Attributes follow in the order of their names, not of the line. The later Name replaces the
    // earlier, whereas the two Dbxref values are joined with a semicolon. validated and
    // Start_range leave no field, and neither do the source and score given as dots.
    EXPECT_EQ((std::vector<std::string>{"orig-var-type=SNV", "custom-Dbxref=a:1;b:2", "id=b",
                                        "name=Bar", "custom-Reference_seq=A",
                                        "custom-Variant_seq=G", "custom-zeta=z"}),
              fields);
    const CUser_object& ext2 = second->GetData().GetFtable().front()->GetExt();
    // A real source and score do get fields, stored as text and as a real number.
    EXPECT_EQ("db", ext2.GetField("source").GetData().GetStr());
    EXPECT_DOUBLE_EQ(3.5, ext2.GetField("score").GetData().GetReal());

    // Both annotations end with the one pragma descriptor, which grew.
    const CAnnotdesc& pragmas = *first->GetDesc().Get().back();
    // Compares addresses, not contents: the descriptor is one shared object, so entries added
    // during the second read also show in the first annotation.
    EXPECT_EQ(&pragmas, second->GetDesc().Get().back().GetPointer());
    EXPECT_EQ("gvf-import-pragmas", pragmas.GetUser().GetType().GetStr());
    ASSERT_EQ(3u, pragmas.GetUser().GetData().size());
    EXPECT_EQ("1.06", pragmas.GetUser().GetField("gvf-version").GetData().GetStr());
    EXPECT_EQ("chr1 1 1000", pragmas.GetUser().GetField("sequence-region").GetData().GetStr());

    // The unique_ptr takes over the raw pointer from the factory, and the cast gives null if
    // another reader was made for the format.
    std::unique_ptr<CReaderBase> gvf(CReaderBase::GetReader(CFormatGuess::eGvf));
    EXPECT_TRUE(dynamic_cast<CGvfReader*>(gvf.get()));
}

TEST(GvfReader, AnnotationsById)
{
    CTestGvfReader reader;
    std::list<CRef<CSeq_annot>> annots;
    // With an empty list the lookup creates a feature table annotation under that id, inserts it
    // and returns it. Asking again returns the same object, not a copy.
    CRef<CSeq_annot> a = reader.x_GetAnnotById(annots, "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(1u, annots.size());
    EXPECT_EQ("a", a->GetId().front()->GetLocal().GetStr());
    EXPECT_TRUE(a->IsFtable());
    EXPECT_EQ(1u, a->GetDesc().Get().size());   // the name
    EXPECT_EQ(a.GetPointer(), reader.x_GetAnnotById(annots, "a").GetPointer());
    CRef<CSeq_annot> b = reader.x_GetAnnotById(annots, "b");
    // New annotations go to the front, so the list runs from newest to oldest.
    EXPECT_EQ(b.GetPointer(), annots.front().GetPointer());
    // An annotation without a single local id ends the search.
    annots.push_front(CRef<CSeq_annot>(new CSeq_annot));
    // The annotation for a is still in the list, but the search runs from the front and meets the
    // one without an id first, so the result is null and not a new annotation.
    EXPECT_FALSE(reader.x_GetAnnotById(annots, "a"));
}

} // namespace
