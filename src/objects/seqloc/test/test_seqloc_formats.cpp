// Object-ids, Dbtags, every Seq-id variant and every Seq-loc variant in
// ASN.1 text and binary, XML and JSON: written as the goldens say and
// read back equal.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqloc/Giimport_id.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seqloc/Patent_seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/Date_std.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <objects/seqloc/seqloc__.hpp>
#include <serial/impl/classinfob.hpp>
#include "seqloc_test_util.hpp"

#include <cstdlib>
#include <fstream>
#include <set>

using namespace vorn;
using namespace vorn::objects;
using seqloc_test::Hex;
using seqloc_test::Write;

namespace {

#include "seqloc_goldens.inc"

// The name doubles as the key that is checked against the first column of the goldens, so renaming
// an object means changing its golden too.
struct SObject
{
    std::string        name;
    CRef<CSerialObject> obj;
    CRef<CSerialObject> (*make)(void);
};

CRef<CSeq_id> s_Id(const char* text)
{
    return CRef<CSeq_id>(new CSeq_id(text, 0x06));
}

/// One of each: both Object-id variants, a Dbtag, the 20 Seq-id variants
/// and the 11 Seq-loc variants.
std::vector<SObject> s_Objects(void)
{
    // The order of the list is part of the contract: the goldens are matched by index, so a new
    // object has to be inserted at the same place in both.
    std::vector<SObject> v;
    // Takes over the raw pointer by wrapping it in a CRef at once. Ids made by s_Id therefore go
    // through Release(), which gives up their reference without deleting the object.
    auto add = [&](const std::string& name, CSerialObject* obj) {
        v.push_back({ name, CRef<CSerialObject>(obj), nullptr });
    };
    CObject_id* oid = new CObject_id;
    oid->SetId(-42);
    add("Object-id id", oid);
    oid = new CObject_id;
    // The quotes, angle brackets and ampersand force escaping: ASN.1 text doubles the quotes, XML
    // replaces the markup characters and JSON puts a backslash before the quotes.
    oid->SetStr("abc \"q\" <&>");
    add("Object-id str", oid);
    CDbtag* tag = new CDbtag;
    tag->SetDb("taxon");
    tag->SetTag().SetId(9606);
    add("Dbtag", tag);

    // Nineteen variants can be written as text. The twentieth, giim, is put together field by
    // field below.
    const char* const texts[] = {
        "lcl|abc", "bbs|12", "bbm|13", "vb|AC000001.2|ABC", "emb|AJ000001.1|",
        "pir|A12345|", "tr|P12345|NAME", "pgp|US|1234567|5", "qrb|NC_000001.11|",
        "gnl|DB|x1", "gi|5", "dbj|AB000001.1|", "prf||1234567A", "pdb|1ABC|a", "tpg|QQ000001.1|",
        "tpe|QQ000002|", "tpd|QQ000003|", "zph|ZZ000001.2|", "nat|NA000001.1|",
    };
    for (const char* text : texts) {
        add(std::string("Seq-id ") + text, s_Id(text).Release());
    }
    CSeq_id* giim = new CSeq_id;
    giim->SetGiim().SetId(7);
    giim->SetGiim().SetDb("idb");
    giim->SetGiim().SetRelease("r1");
    add("Seq-id giim", giim);
    // A second pdb id, because the parsed one above carries no release date. The date here has
    // just a year, which also covers a nested object with its optional parts left out.
    CSeq_id* pdb = s_Id("pdb|2XYZ|B").Release();
    pdb->SetPdb().SetRel().SetStd().SetYear(2001);
    pdb->SetPdb().SetChain_id("B");
    add("Seq-id pdb with release", pdb);

    CSeq_loc* loc = new CSeq_loc;
    loc->SetNull();
    add("Seq-loc null", loc);
    loc = new CSeq_loc;
    loc->SetEmpty(*s_Id("gi|5"));
    add("Seq-loc empty", loc);
    loc = new CSeq_loc;
    loc->SetWhole(*s_Id("lcl|chr1"));
    add("Seq-loc whole", loc);
    loc = new CSeq_loc(*s_Id("gi|5"), 9, 19, eNa_strand_minus);
    add("Seq-loc int", loc);
    loc = new CSeq_loc(*s_Id("lcl|q"), 10, 20, eNa_strand_plus);
    // The two ends use different kinds of fuzz, a limit and a range. The point and the packed
    // points further down add the plus-or-minus and the alternatives forms.
    loc->SetInt().SetFuzz_from().SetLim(CInt_fuzz::eLim_lt);
    loc->SetInt().SetFuzz_to().SetRange().SetMax(25);
    loc->SetInt().SetFuzz_to().SetRange().SetMin(20);
    add("Seq-loc int with fuzz", loc);
    loc = new CSeq_loc;
    loc->SetPacked_int().AddInterval(*s_Id("gi|5"), 0, 9, eNa_strand_plus);
    // The two intervals differ in strand, so the strand has to be written for each interval and
    // not once for the whole list.
    loc->SetPacked_int().AddInterval(*s_Id("gi|5"), 20, 29, eNa_strand_other);
    add("Seq-loc packed-int", loc);
    loc = new CSeq_loc(*s_Id("gi|5"), 7, eNa_strand_both);
    loc->SetPnt().SetFuzz().SetP_m(2);
    add("Seq-loc pnt", loc);
    loc = new CSeq_loc(*s_Id("gi|5"), CSeq_loc::TPoints{ 50, 40, 30 }, eNa_strand_minus);
    loc->SetPacked_pnt().SetFuzz().SetAlt().assign({ 1, 2 });
    add("Seq-loc packed-pnt", loc);
    loc = new CSeq_loc;
    loc->SetMix().Set().push_back(CRef<CSeq_loc>(new CSeq_loc(*s_Id("gi|5"), 1, 2)));
    // A null between two real parts checks that a variant without content keeps its place in a
    // list.
    loc->SetMix().Set().push_back(CRef<CSeq_loc>(new CSeq_loc(CSeq_loc::e_Null)));
    loc->SetMix().Set().push_back(CRef<CSeq_loc>(new CSeq_loc(*s_Id("gi|5"), 8)));
    add("Seq-loc mix", loc);
    loc = new CSeq_loc;
    loc->SetEquiv().Set().push_back(CRef<CSeq_loc>(new CSeq_loc(*s_Id("gi|5"), 1, 2)));
    loc->SetEquiv().Set().push_back(CRef<CSeq_loc>(new CSeq_loc(*s_Id("gi|6"), 3, 4)));
    add("Seq-loc equiv", loc);
    loc = new CSeq_loc;
    loc->SetBond().SetA().SetPoint(3);
    loc->SetBond().SetA().SetId(*s_Id("gi|5"));
    loc->SetBond().SetB().SetPoint(9);
    loc->SetBond().SetB().SetId(*s_Id("gi|5"));
    // Only the B end has a strand. The A end shows that an unset optional field is left out of the
    // output and is still unset after reading.
    loc->SetBond().SetB().SetStrand(eNa_strand_both_rev);
    add("Seq-loc bond", loc);
    loc = new CSeq_loc;
    loc->SetFeat().SetLocal().SetStr("f1");
    add("Seq-loc feat", loc);
    return v;
}

// The order must match the columns of kGoldens, where the form for kFormats[f] stands in column f
// + 1 after the name.
const ESerialDataFormat kFormats[] = { eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml,
                                       eSerial_Json };

// Binary output is turned into hex digits so that it can stand in a source file and be compared as
// text. The other three formats are used as written.
std::string s_Form(const CSerialObject& obj, ESerialDataFormat format)
{
    std::string text = Write(obj, format);
    return format == eSerial_AsnBinary ? Hex(text) : text;
}

// The empty copy is created from the object's own type information, so one function serves ids,
// tags and locations alike. The buffer is declared before the stream and so outlives it, which
// matters because the stream is built on the buffer's pointer.
CRef<CSerialObject> s_ReadBack(const CSerialObject& obj, ESerialDataFormat format)
{
    std::string text = Write(obj, format);
    CRef<CSerialObject> copy(static_cast<CSerialObject*>(
        obj.GetThisTypeInfo()->Create()));
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(format, text.data(), text.size()));
    is->Read(copy.GetPointer(), copy->GetThisTypeInfo());
    return copy;
}

} // namespace

// SEQLOC_WRITE_GOLDENS=file writes the goldens afresh, to be checked by
// hand before they replace seqloc_goldens.inc.
TEST(SeqlocFormats, Goldens)
{
    std::vector<SObject> objects = s_Objects();
    // With the variable set, the run writes the file and returns before any comparison, so a pass
    // in this mode says nothing about the formats.
    if (const char* out = std::getenv("SEQLOC_WRITE_GOLDENS")) {
        std::ofstream f(out);
        f << "// Written by the tests' own writers and checked by hand.\n"
             "const char* const kGoldens[][5] = {\n";
        for (const SObject& o : objects) {
            f << "{ \"" << o.name << "\",\n";
            for (ESerialDataFormat format : kFormats) {
                // A raw string with its own delimiter lets quotes, backslashes and line breaks of
                // the forms stand unescaped.
                f << "R\"golden(" << s_Form(*o.obj, format) << ")golden\",\n";
            }
            f << "},\n";
        }
        f << "};\n";
        return;
    }
    const size_t count = sizeof(kGoldens) / sizeof(kGoldens[0]);
    // This has to be an ASSERT: the loop indexes both lists up to count, and would run past the
    // end of objects if that list were the shorter one.
    ASSERT_EQ(objects.size(), count);
    for (size_t i = 0; i < count; ++i) {
        const SObject& o = objects[i];
        EXPECT_EQ(o.name, kGoldens[i][0]);
        for (size_t f = 0; f < 4; ++f) {
            EXPECT_EQ(kGoldens[i][f + 1], s_Form(*o.obj, kFormats[f]))
                << o.name << " format " << kFormats[f];
            // The round trip is checked apart from the golden, since output can look right and
            // still not be readable.
            EXPECT_TRUE(s_ReadBack(*o.obj, kFormats[f])->Equals(*o.obj))
                << o.name << " format " << kFormats[f];
        }
    }
}

TEST(SeqlocFormats, TheExamples)
{
    CRef<CSeq_id> id = s_Id("vb|AC000001.2|ABC");
    EXPECT_EQ("Seq-id ::= velbrin {\n  name \"ABC\",\n  accession \"AC000001\",\n"
              "  version 2\n}\n", Write(*id, eSerial_AsnText));
    EXPECT_EQ("A4 80 30 80 A0 80 1A 03 41 42 43 00 00 A1 80 1A 08 41 43 30 30 30 30 30 31 "
              "00 00 A3 80 02 01 02 00 00 00 00 00 00", Hex(Write(*id, eSerial_AsnBinary)));
    CSeq_loc loc(*s_Id("gi|5"), 9, 19, eNa_strand_minus);
    EXPECT_EQ("Seq-loc ::= int {\n  from 9,\n  to 19,\n  strand minus,\n  id gi 5\n}\n",
              Write(loc, eSerial_AsnText));
    EXPECT_EQ("A3 80 30 80 A0 80 02 01 09 00 00 A1 80 02 01 13 00 00 A2 80 0A 01 02 00 00 "
              "A3 80 AB 80 02 01 05 00 00 00 00 00 00 00 00", Hex(Write(loc, eSerial_AsnBinary)));
    // On the minus strand the biological start is the upper end, 19, while the positional start
    // stays the lower one, 9. Both checks come before SetStrand below changes the strand.
    EXPECT_EQ(19u, loc.GetStart(eExtreme_Biological));
    EXPECT_EQ(9u, loc.GetStart(eExtreme_Positional));
    loc.SetStrand(eNa_strand_other);
    EXPECT_NE(std::string::npos, Hex(Write(loc, eSerial_AsnBinary)).find("0A 02 00 FF"));
    // The strand must take a single byte in memory, so widening the underlying type of the
    // enumeration fails here.
    EXPECT_EQ(1u, sizeof(ENa_strand));
}

TEST(SeqlocFormats, ReadLocationsHaveFreshCaches)
{
    CSeq_loc loc(*s_Id("gi|5"), 9, 19);
    std::string text = Write(loc, eSerial_AsnText);
    CRef<CSeq_loc> mix(new CSeq_loc);
    mix->SetMix().Set().push_back(CRef<CSeq_loc>(new CSeq_loc(*s_Id("gi|5"), 1, 2)));
    // This call is what fills the cache: the interval 1..2 has the open end 3. Without it, the
    // read below would have no stale range to replace.
    EXPECT_EQ(3u, mix->GetTotalRange().GetToOpen());
    // reading into a location whose range was cached
    std::string other = Write(*CRef<CSeq_loc>(new CSeq_loc(*s_Id("gi|5"), 40, 50)), eSerial_AsnText);
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, other.data(), other.size()));
    is->Read(mix.GetPointer(), mix->GetThisTypeInfo());
    // The mix has been read over with the interval 40..50. If reading did not drop the cached
    // range, the old start, 1, would come back here.
    EXPECT_EQ(40u, mix->GetTotalRange().GetFrom());
}

TEST(SeqlocFormats, ModuleRegistration)
{
    // Registration has to come first, as the names are looked up in the registry right after it.
    VORN_Seqloc_RegisterModuleClasses();
    std::set<std::string> names;
    CClassTypeInfoBase::GetRegisteredClassNames("VORN-Seqloc", names);
    const std::set<std::string> expected = {
        "Giimport-id", "PDB-seq-id", "Packed-seqint", "Packed-seqpnt", "Patent-seq-id",
        "Seq-bond", "Seq-id", "Seq-id-set", "Seq-interval", "Seq-loc", "Seq-loc-equiv",
        "Seq-loc-mix", "Seq-point", "Textseq-id" };
    // Whole sets are compared, so a class registered by mistake fails the test just as a missing
    // one does.
    EXPECT_EQ(expected, names);
    // Seq-loc uses Feat-id, but the class belongs to another module and must not appear in the
    // list above. In turn Feat-id uses Giimport-id from this module.
    EXPECT_EQ("VORN-Seqfeat", CFeat_id::GetTypeInfo()->GetModuleName());
    EXPECT_EQ(21700, CSeq_loc::GetTypeInfo()->GetCodeVersion());
    // the two modules refer to each other
    CFeat_id feat;
    feat.SetGiim().SetId(3);
    EXPECT_EQ("Feat-id ::= giim {\n  id 3\n}\n", Write(feat, eSerial_AsnText));
}
