// VCF reading: meta and header lines, data lines normalised into variation
// members, identifiers, properties and the attribute fields.

#include <objtools/readers/vcf_reader.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqfeat/Delta_item.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/VariantProperties.hpp>
#include <objects/seqfeat/Variation_inst.hpp>
#include <objects/seqfeat/Variation_ref.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <util/line_reader.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Runs small VCF texts through the reader and checks what the annotation, the reader's own tables
// and the listener hold afterwards. The subclass makes the spec maps, meta lines and sample names
// public so that tests can look at them directly. s_Read() does one read and returns reader,
// listener and annotation together; the text helpers then flatten locations and members into
// strings that the case tables can state. The lenient listener lets a read go on past bad lines,
// so messages are compared as whole ordered lists. One call gives one annotation, and a second
// track needs another call on the same line reader.
class CTestVcfReader : public CVcfReader
{
public:
    using CVcfReader::m_FilterSpecMap;
    using CVcfReader::m_FormatSpecMap;
    using CVcfReader::m_InfoSpecMap;
    using CVcfReader::m_MetaLines;
    using CVcfReader::m_SampleNames;
};

// The header names the eight fixed columns and no samples, so a data line under it that carries
// genotype columns is refused; BadDataLines relies on this.
const char* kHeader = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n";

// Keeps the reader and listener alive beside the annotation, as tests look into all three after
// the read. The feature accessors dereference annot, so they need a read that gave one.
struct SRead {
    CTestVcfReader reader;
    CMessageListenerLenient listener;
    CRef<CSeq_annot> annot;

    // The index is not checked: it must be below Features().
    const CSeq_feat& Feature(size_t i = 0) const
    {
        auto it = annot->GetData().GetFtable().begin();
        std::advance(it, i);
        return **it;
    }
    size_t Features(void) const { return annot->GetData().GetFtable().size(); }
    std::vector<std::string> Messages(void) const
    {
        std::vector<std::string> messages;
        for (size_t i = 0; i < listener.Count(); ++i) {
            messages.push_back(listener.GetError(i).Message());
        }
        return messages;
    }
};

std::unique_ptr<SRead> s_Read(const std::string& text)
{
    // The stream ends with this function, so the reader kept in the result is there for
    // inspection, not for reading on.
    std::unique_ptr<SRead> read(new SRead);
    std::istringstream in(text);
    read->annot = read->reader.ReadSeqAnnot(in, &read->listener);
    return read;
}

// The reader's own descriptor among the annotation's (track data comes too).
const CAnnotdesc* s_MetaDesc(const CSeq_annot& annot)
{
    if (annot.IsSetDesc()) {
        for (const auto& desc : annot.GetDesc().Get()) {
            // The kind is tested before GetUser(), since a description can hold other kinds of
            // entry, such as track data. The pointer returned is owned by the annotation and must
            // not outlive it.
            if (desc->IsUser() && desc->GetUser().GetType().GetStr() == "vcf-meta-info") {
                return desc.GetPointer();
            }
        }
    }
    return nullptr;
}

std::string s_Literal(const CDelta_item& item)
{
    // Works just for an item that holds a literal in IUPAC letters; s_Member() asks IsThis() first
    // for that reason.
    return item.GetSeq().GetLiteral().GetSeq_data().GetIupacna().Get();
}

// One member as text: instance type, then each delta item's literal (or
// "this") and action.
std::string s_Member(const CVariation_ref& member)
{
    // For example, the insertion of T in A to AT prints as "7:T@3": instance type 7, literal T,
    // action 3. A deletion's item refers to the sequence itself and prints as "6:this@2".
    const CVariation_inst& inst = member.GetData().GetInstance();
    std::string text = std::to_string(inst.GetType());
    for (const auto& item : inst.GetDelta()) {
        text += ":";
        text += item->GetSeq().IsThis() ? "this" : s_Literal(*item);
        // An unset action and an explicit morph both print nothing, so the case tables cannot tell
        // them apart.
        if (item->IsSetAction() && item->GetAction() != CDelta_item::eAction_morph) {
            text += "@" + std::to_string(item->GetAction());
        }
    }
    return text;
}

std::string s_Location(const CSeq_loc& loc)
{
    // Positions print as stored, counted from 0: POS 100 shows as "pnt 99". Whatever is not a
    // point is read as an interval.
    if (loc.IsPnt()) {
        return "pnt " + std::to_string(loc.GetPnt().GetPoint());
    }
    return "int " + std::to_string(loc.GetInt().GetFrom()) + "-" +
           std::to_string(loc.GetInt().GetTo());
}

TEST(VcfReader, MetaAndHeaderLines)
{
    {
        CTestVcfReader reader;
        // Empty input gives a null annotation and, even without a listener, no exception.
        std::istringstream in("");
        EXPECT_FALSE(reader.ReadSeqAnnot(in));
    }
    {
        // Meta lines without a #CHROM line still give an annotation, but one with no features and
        // no descriptor. The lines themselves stay in the reader.
        auto read = s_Read("##fileformat=VCFv4.2\n##source=x\n");
        ASSERT_TRUE(read->annot);
        EXPECT_EQ(0u, read->Features());
        EXPECT_EQ(2u, read->reader.m_MetaLines.size());
        EXPECT_FALSE(s_MetaDesc(*read->annot));
        EXPECT_EQ((std::vector<std::string>{"CVcfReader::xAssignVcfMeta: Missing VCF header "
                                            "data."}),
                  read->Messages());
    }
    // Good and bad specifications are mixed. Among the bad ones, YY has its ID after Number, and a
    // specification must begin with the ID; XX lacks a Type and GQ a Number.
    auto read = s_Read(
        "##fileformat=VCFv4.3\n"
        "##INFO=<ID=DP,Number=1,Type=Integer,Description=\"Total depth\">\n"
        "##INFO=<ID=AF,Number=A,Type=Float,Description=\"Allele, frequency\">\n"
        "##INFO=<ID=AD,Number=R,Type=Integer,Description=\"Depth per allele\">\n"
        "##INFO=<ID=AF,Number=G,Type=Float,Description=\"again\">\n"
        "##INFO=<ID=XX,Number=1>\n"
        "##INFO=<Number=1,ID=YY,Type=Flag,Description=\"y\">\n"
        "##INFO=<>\n"
        "##INFO=<ID=BAD,Number=Q,Type=Flag,Description=\"b\">\n"
        "##INFO=<ID=T,Number=0,Type=Bool,Description=\"b\">\n"
        "##INFO=<ID=OPEN,Number=1,Type=Flag,Description=\"no close\"\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "##FORMAT=<ID=GQ,Type=Integer>\n"
        "##FILTER=<ID=q10,Description=\"Quality below 10\">\n"
        "##FILTER=<Description=\"x\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tNA1\tNA2\n"
        "##late=meta\n");
    ASSERT_TRUE(read->annot);
    const auto& infos = read->reader.m_InfoSpecMap;
    // DP, AF and AD remain. AF is given twice and counts once.
    ASSERT_EQ(3u, infos.size());
    EXPECT_EQ(1, infos.at("DP").m_Number);
    EXPECT_EQ(eSpecType_Integer, infos.at("DP").m_Type);
    EXPECT_EQ("\"Total depth\"", infos.at("DP").m_Description);
    // Letter codes are held as negative numbers, here G as -2 and R as -3. The second AF line,
    // with Number=G, has replaced the first, as its description also shows.
    EXPECT_EQ(-2, infos.at("AF").m_Number);
    EXPECT_EQ("\"again\"", infos.at("AF").m_Description);
    EXPECT_EQ(-3, infos.at("AD").m_Number);
    EXPECT_EQ(1u, read->reader.m_FormatSpecMap.size());
    EXPECT_EQ("\"Quality below 10\"", read->reader.m_FilterSpecMap.at("q10").m_Description);
    EXPECT_EQ((std::vector<std::string>{"NA1", "NA2"}), read->reader.m_SampleNames);
    // Refused specifications are kept as raw lines too: fifteen before the header and the late one
    // after it make 16.
    EXPECT_EQ(16u, read->reader.m_MetaLines.size());

    struct {
        const char* message;
        ILineError::EProblem problem;
    } expected[] = {
        {"CVcfReader::xProcessMetaLineInfo: ##INFO with bad or missing \"Type\".",
         ILineError::eProblem_BrokenInfoLine},
        {"CVcfReader::xProcessMetaLineInfo: ##INFO with bad or missing \"ID\".",
         ILineError::eProblem_BrokenInfoLine},
        {"CVcfReader::xProcessMetaLineInfo: ##INFO with bad or missing \"ID\".",
         ILineError::eProblem_BrokenInfoLine},
        {"Unexpected --- ##: bad number specifier!", ILineError::eProblem_BrokenInfoLine},
        {"CVcfReader::xProcessMetaLineInfo: Unrecognized line or record type.",
         ILineError::eProblem_GeneralParsingError},
        {"CVcfReader::xProcessMetaLineInfo: ##FORMAT with bad or missing \"Number\".",
         ILineError::eProblem_BrokenFormatLine},
        {"CVcfReader::xProcessMetaLineInfo: ##FILTER with bad or missing \"ID\".",
         ILineError::eProblem_BrokenFilterLine},
    };
    // An assertion rather than an expectation, because the loop indexes the listener by the
    // table's size. Eight specification lines are refused above but seven messages come, so the
    // two counts need not match.
    ASSERT_EQ(std::size(expected), read->listener.Count());
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].message, read->listener.GetError(i).Message()) << i;
        EXPECT_EQ(expected[i].problem, read->listener.GetError(i).Problem()) << i;
    }

    // The descriptor: the meta lines up to the header, then the samples.
    ASSERT_TRUE(s_MetaDesc(*read->annot));
    const CUser_object& meta = s_MetaDesc(*read->annot)->GetUser();
    EXPECT_EQ("vcf-meta-info", meta.GetType().GetStr());
    // One fewer than m_MetaLines holds, as "##late=meta" comes after the header.
    EXPECT_EQ(15u, meta.GetField("meta-information").GetData().GetStrs().size());
    EXPECT_EQ(2u, meta.GetField("genotype-headers").GetData().GetStrs().size());
}

TEST(VcfReader, AllelesAndLocations)
{
    // The first member, type 1, holds the reference allele and the others the alternatives. With a
    // single alternative a shared base is cut off: A to AT at 100 becomes an insertion of T at
    // stored position 100, with no reference left to list, while TA to A loses its last base and
    // stays at 99. With G and AT together nothing is cut, so AT is given whole as type 5. A
    // single-base g comes out as G, but "at" keeps its case.
    struct {
        const char* pos_ref_alt;
        const char* location;
        std::vector<std::string> members;
    } cases[] = {
        {"100\tA\tG", "pnt 99", {"1:A", "3:G"}},
        {"100\tA\tAT", "pnt 100", {"7:T@3"}},
        {"100\tAT\tA", "pnt 100", {"1:T", "6:this@2"}},
        {"100\tATG\tA", "int 100-101", {"1:TG", "6:this@2"}},
        {"100\tTA\tA", "pnt 99", {"1:T", "6:this@2"}},
        {"100\tAC\tGT", "int 99-100", {"1:AC", "4:GT"}},
        {"100\tAC\tT", "int 99-100", {"1:AC", "5:T"}},
        {"100\tA\tG,AT", "pnt 99", {"1:A", "3:G", "5:AT"}},
        {"100\tA\t.", "pnt 99", {"1:A"}},
        {"100\tA\tg", "pnt 99", {"1:A", "3:G"}},
        {"100\tA\tat", "pnt 99", {"1:A", "5:at"}},
        {"2147483647\tA\tG", "pnt 2147483646", {"1:A", "3:G"}},
        {"2147483646\tAT\tA", "pnt 2147483646", {"1:T", "6:this@2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos_ref_alt);
        std::string columns = c.pos_ref_alt;
        // Puts the ID column in after POS: "100\tA\tG" becomes "100\t.\tA\tG".
        columns.replace(columns.find('\t'), 1, "\t.\t");
        auto read = s_Read(std::string(kHeader) + "chr1\t" + columns + "\t.\t.\t.\n");
        ASSERT_TRUE(read->annot);
        ASSERT_EQ(1u, read->Features());
        const CSeq_feat& feature = read->Feature();
        EXPECT_EQ(c.location, s_Location(feature.GetLocation()));
        const auto& set = feature.GetData().GetVariation().GetData().GetSet();
        EXPECT_EQ(CVariation_ref::TData::TSet::eData_set_type_package, set.GetType());
        std::vector<std::string> members;
        for (const auto& member : set.GetVariations()) {
            members.push_back(s_Member(*member));
        }
        EXPECT_EQ(c.members, members);
    }
    // s_Member() does not print the observation, so it is checked apart, on the reference member
    // that stands alone when ALT is ".".
    auto none = s_Read(std::string(kHeader) + "chr1\t100\t.\tA\t.\t.\t.\t.\n");
    const auto& identity =
        none->Feature().GetData().GetVariation().GetData().GetSet().GetVariations().front();
    EXPECT_EQ(6, identity->GetData().GetInstance().GetObservation());
}

TEST(VcfReader, BadDataLines)
{
    // A refused line usually gives two messages, the specific reason and then the general one, in
    // that order. The line with too few columns gives the general one alone.
    const char* syntax = "Unable to parse given VCF data (syntax error).";
    const char* unknown = "CVcfReader::ReadSeqAnnot: Unrecognized line or record type.";
    const char* beyond = "CVcfReader::xNormalizeData: Position beyond 2147483647.";
    // POS must lie between 1 and 2147483647. The largest value is accepted for A to G in the test
    // above, but AT to A there would cut the shared A and move the variant one base on, past the
    // limit.
    struct {
        const char* line;
        std::vector<std::string> messages;
    } cases[] = {
        {"chr1\t100\t.\tA\tA\t.\t.\t.",
         {"CVcfReader::xNormalizeData: Invalid alternative.", unknown}},
        {"chr1\t1x\t.\tA\tG\t.\t.\t.", {syntax, unknown}},
        {"chr1\t0\t.\tA\tG\t.\t.\t.", {syntax, unknown}},
        {"chr1\t-5\t.\tA\tG\t.\t.\t.", {syntax, unknown}},
        {"chr1\t99999999999\t.\tA\tG\t.\t.\t.", {syntax, unknown}},
        {"chr1\t100\t.\tA\tG\tgood\t.\t.", {syntax, unknown}},
        {"chr1\t100\t\tA\tG\t.\t.\t.", {syntax, unknown}},
        {"chr1\t100\t.\tA\tG\t.\t.\t.\tGT\t0|1", {syntax, unknown}},
        {"chr1\t100\t.\tA\tG", {unknown}},
        // The shared leading base would move the variant past the largest POS.
        {"chr1\t2147483647\t.\tAT\tA\t.\t.\t.", {beyond, unknown}},
        {"chr1\t2147483647\t.\tA\tAT\t.\t.\t.", {beyond, unknown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Refused lines leave the annotation in place, with an empty feature table.
        auto read = s_Read(std::string(kHeader) + c.line + "\n");
        ASSERT_TRUE(read->annot);
        EXPECT_EQ(0u, read->Features());
        EXPECT_EQ(c.messages, read->Messages());
    }
    // Without a listener the syntax error ends the read.
    CVcfReader reader;
    std::istringstream in(std::string(kHeader) + "chr1\tx\t.\tA\tG\t.\t.\t.\n");
    EXPECT_THROW(reader.ReadSeqAnnot(in), CObjReaderLineException);
}

TEST(VcfReader, IdentifiersAndProperties)
{
    // The database depends on both the ID and the INFO flags: x1 gives HapMap2 under H2 and local
    // under PH3. With several IDs the first becomes the main one and the rest go to the other ids,
    // where even "." is kept; the PH3 row has one more entry after them.
    struct {
        const char* id;
        const char* info;
        const char* db;
        const char* tag;
        std::vector<std::string> others;
    } cases[] = {
        {"rs123", "SOURCE=movasc", "movasc", "123", {}},
        {"esv1", "SOURCE=movasc;DB", "stumpa", "esv1", {}},
        {"RS5", "DB", "movasc", "RS5", {}},
        {"x1", "H2", "HapMap2", "x1", {}},
        {"x1;x2;.", "PH3", "local", "x1", {"local:x2", "local:.", "Ostrevan:60835"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.info);
        auto read = s_Read(std::string(kHeader) + "chr1\t100\t" + c.id + "\tA\tG\t.\t.\t" +
                           c.info + "\n");
        ASSERT_EQ(1u, read->Features());
        const CVariation_ref& variation = read->Feature().GetData().GetVariation();
        EXPECT_EQ(c.db, variation.GetId().GetDb());
        const CObject_id& tag = variation.GetId().GetTag();
        // A tag may be a number or a string. Both are turned into text, so "123" here does not say
        // which of them was stored.
        EXPECT_EQ(c.tag, tag.IsId() ? std::to_string(tag.GetId()) : tag.GetStr());
        std::vector<std::string> others;
        if (variation.IsSetOther_ids()) {
            for (const auto& other : variation.GetOther_ids()) {
                others.push_back(other->GetDb() + ":" +
                                 (other->GetTag().IsId()
                                      ? std::to_string(other->GetTag().GetId())
                                      : other->GetTag().GetStr()));
            }
        }
        EXPECT_EQ(c.others, others);
    }

    // Four lines in one read: a full set of attributes, a weight of 10, a weight of 4 with an
    // unreadable frequency, and two keys without values.
    auto read = s_Read(std::string(kHeader) +
                       "chr1\t100\trs7\tA\tG\t30.5\tq10\tSLO;LX;WGT=2;GMAF=0.25;Z=1;A=x,y;"
                       "LXID=LX:9,XX:1;SOURCE=movasc;GNO;NOC\n"
                       "chr1\t100\t.\tA\tG\t.\t.\tWGT=10\n"
                       "chr1\t100\t.\tA\tG\t.\t.\tWGT=4;GMAF=abc\n"
                       "chr1\t100\t.\tA\tG\t.\t.\tWGT;GMAF\n");
    ASSERT_EQ(4u, read->Features());
    const CSeq_feat& first = read->Feature(0);
    const CVariantProperties& props = first.GetData().GetVariation().GetVariant_prop();
    EXPECT_EQ(5, props.GetVersion());
    EXPECT_EQ(9, props.GetResource_link());
    EXPECT_EQ(2, props.GetMap_weight());
    EXPECT_DOUBLE_EQ(0.25, props.GetAllele_frequency());
    EXPECT_EQ(2, props.GetGenotype());
    EXPECT_EQ(1, props.GetQuality_check());
    EXPECT_EQ(0, props.GetGene_location());
    // LXID lists two references, but XX is reported as an invalid database and dropped, which
    // leaves LX first and movasc last.
    ASSERT_EQ(2u, first.GetDbxref().size());
    EXPECT_EQ("LX", first.GetDbxref().front()->GetDb());
    EXPECT_EQ("movasc", first.GetDbxref().back()->GetDb());
    const CUser_object& ext = first.GetExt();
    EXPECT_EQ("VcfAttributes", ext.GetType().GetStr());
    EXPECT_DOUBLE_EQ(30.5, ext.GetField("score").GetData().GetReal());
    EXPECT_EQ("q10", ext.GetField("filter").GetData().GetStr());
    // Keys that were turned into properties or references are gone from the info text. What is
    // left comes sorted by key, so A precedes Z although Z was read first, and the values of A are
    // joined by a comma again.
    EXPECT_EQ("A=x,y;Z=1", ext.GetField("info").GetData().GetStr());

    // A weight of 10 is stored as a property and also stays in the info text, unlike the weight of
    // 2 in the first line.
    EXPECT_EQ("WGT=10", read->Feature(1).GetExt().GetField("info").GetData().GetStr());
    EXPECT_EQ(10, read->Feature(1).GetData().GetVariation().GetVariant_prop().GetMap_weight());
    const auto& third = read->Feature(2).GetData().GetVariation().GetVariant_prop();
    // A weight of 4 sets no property and gives no message; it survives as info text. The
    // unreadable GMAF is reported and does not appear there.
    EXPECT_FALSE(third.IsSetMap_weight());
    EXPECT_FALSE(third.IsSetAllele_frequency());
    EXPECT_EQ("WGT=4", read->Feature(2).GetExt().GetField("info").GetData().GetStr());
    // Both keys lack a value and are dropped with a message, and score and filter are ".", so
    // nothing remains to put in an extension.
    EXPECT_FALSE(read->Feature(3).IsSetExt());

    // One message from the first line, none from the second, one from the third and two from the
    // fourth, in reading order.
    const std::vector<std::string> expected = {
        "CVcfReader::xAssignVariantProps: Invalid LXID database ID.",
        "CVcfReader::xAssignVariantProps: GMAF is not a number.",
        "CVcfReader::xAssignVariantProps: WGT without a value.",
        "CVcfReader::xAssignVariantProps: GMAF without a value.",
    };
    EXPECT_EQ(expected, read->Messages());
}

TEST(VcfReader, GenotypesAndTracks)
{
    // The header names S2 before S1, and the first sample has an empty part between two colons.
    auto read = s_Read(
        "##fileformat=VCFv4.2\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS2\tS1\n"
        "chr1\t100\t.\tA\tG\t.\t.\t.\tGT:GQ\t0|1::30\t1|1:20\n"
        "track name=second\n"
        "chr1\t200\t.\tA\tG\t.\t.\t.\n");
    // The track line ends the annotation, so the variant at 200 is not in it.
    ASSERT_EQ(1u, read->Features());
    const CUser_object& ext = read->Feature().GetExt();
    EXPECT_EQ(2u, ext.GetField("format").GetData().GetStrs().size());
    const CUser_field& genotypes = ext.GetField("genotype-data");
    ASSERT_EQ(2u, genotypes.GetData().GetFields().size());
    // Samples are ordered by name and not by column, so S1 is in front.
    const CUser_field& s1 = *genotypes.GetData().GetFields().front();
    EXPECT_EQ("S1", s1.GetLabel().GetStr());
    const CUser_field& s2 = *genotypes.GetData().GetFields().back();
    // The empty part of "0|1::30" leaves no string, so two values stand against the two format
    // keys.
    EXPECT_EQ((std::vector<std::string>{"0|1", "30"}), s2.GetData().GetStrs());

    std::istringstream in("##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\t"
                          "INFO\nchr1\t1\t.\tA\tG\t.\t.\t.\ntrack name=second\n"
                          "chr1\t2\t.\tA\tG\t.\t.\t.\n");
    // Both calls must share this line reader, which keeps the place in the input where the first
    // annotation ended.
    CStreamLineReader lines(in);
    CVcfReader reader;
    CMessageListenerLenient listener;
    CRef<CSeq_annot> one = reader.ReadSeqAnnot(lines, &listener);
    // The second track has no meta or header lines of its own; the same reader object has to carry
    // them over from the first call.
    CRef<CSeq_annot> two = reader.ReadSeqAnnot(lines, &listener);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(1u, one->GetData().GetFtable().size());
    EXPECT_EQ(1u, two->GetData().GetFtable().size());
    ASSERT_TRUE(s_MetaDesc(*one));
    // Compares pointers, not contents: both annotations hold the very same descriptor object, so a
    // change made through one would show in the other.
    EXPECT_EQ(s_MetaDesc(*one), s_MetaDesc(*two));
    // With the input used up, a further call returns null.
    EXPECT_FALSE(reader.ReadSeqAnnot(lines, &listener));
}

} // namespace
