// Residues through sequence maps, segment iterators and sequence vectors:
// every representation, codings, strands, gaps, errors, threads.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Seg_ext.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <util/random_gen.hpp>
#include <util/checksum.hpp>

#include <algorithm>

#include "../seq_vector_cvt.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Parses one object from its ASN.1 text form. The text must open with the type header, such as
// "Seq-inst ::= ", which the callers put in front of a bare value. A syntax error leaves as an
// exception and so fails the running test.
template<class TObject>
CRef<TObject> s_Read(const std::string& text)
{
    CRef<TObject> obj(new TObject);
    // The unique_ptr owns the stream, so it is released also when Read throws.
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

// Wraps an instance body in a Bioseq with one local id. The result carries no "Seq-entry ::="
// header, so that several can be joined inside a seq-set; a caller that wants a single entry adds
// the header itself.
std::string s_Seq(const std::string& id, const std::string& inst)
{
    return "seq { id { local str \"" + id + "\" }, inst { " + inst + " } }";
}

// na1 = ACGTACGTTT, na2 = GGGAAA; the others are built from them
const char* const kEntry[] = {
    "repr raw, mol dna, length 10, seq-data iupacna \"ACGTACGTTT\"",
    "repr raw, mol dna, length 6, seq-data iupacna \"GGGAAA\"",
    "repr raw, mol dna, length 5, seq-data vorn4na '124481'H",
    "repr raw, mol dna, length 3, seq-data vorn2na '1E'H",
    ("repr delta, mol dna, ext delta { literal { length 4, seq-data iupacna \"ACGT\" }, "
        "literal { length 3 }, literal { length 5, fuzz lim unk }, literal { length 0 }, "
        "loc int { from 1, to 4, strand minus, id local str \"na1\" }, "
        "loc whole local str \"na2\" }"),
    ("repr seg, mol dna, ext seg { int { from 0, to 3, id local str \"na1\" }, "
        "int { from 6, to 9, strand minus, id local str \"na1\" } }"),
    "repr ref, mol dna, ext ref int { from 1, to 4, id local str \"na1\" }",
    "repr virtual, mol dna, length 6",
    "repr raw, mol aa, length 3, seq-data iupacaa \"MKV\"",
    "repr delta, mol dna, length 4, ext delta { loc int { from 0, to 3, id local str \"loopB\" } }",
    "repr delta, mol dna, length 4, ext delta { loc int { from 0, to 3, id local str \"loopA\" } }",
};
// Runs parallel to kEntry: the id at an index names the body at the same index, so both arrays
// must grow and be reordered together. The last two bodies refer to each other, loopA to loopB and
// back, which makes the reference cycle. Later tests also pick kEntry bodies by number (0, 1 and
// 4).
const char* const kIds[] = {
    "na1", "na2", "na4", "na2bit", "delta", "seg", "ref", "virt", "prot", "loopA", "loopB"
};

// Holds a scope with the kEntry sequences loaded as one set, built anew for each test. The order
// of the members matters: they are initialized in declaration order, and the scope is constructed
// from om.
struct SFixture {
    CRef<CObjectManager> om;
    CRef<CScope> scope;
    CRef<CSeq_entry> entry;

    SFixture(void)
        : om(CObjectManager::GetInstance()), scope(new CScope(*om))
    {
        std::string text = "Seq-entry ::= set { seq-set { ";
        // The count comes from kIds alone, so kEntry must have at least as many bodies. The comma
        // goes before each item but the first, as the ASN.1 list needs.
        for (size_t i = 0; i < sizeof(kIds) / sizeof(kIds[0]); ++i) {
            text += (i ? ", " : "") + s_Seq(kIds[i], kEntry[i]);
        }
        entry = ReadEntry(text + " } }");
        scope->AddTopLevelSeqEntry(*entry);
    }
    // A missing sequence is reported with its id but does not stop the test, because gtest's fatal
    // assertions cannot be used in a function that returns a value. The caller then goes on with
    // the empty handle.
    CBioseq_Handle Get(const std::string& id)
    {
        CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|" + id));
        EXPECT_TRUE(bh) << id;
        return bh;
    }
    // Reads the half-open range from..to as letters. The positions count along the requested
    // strand: na1 on minus reads AAACGTACGT, so 3..6 gives CGT. kInvalidSeqPos as the end stands
    // for the vector's size.
    std::string Read(const std::string& id, ENa_strand strand,
                     TSeqPos from = 0, TSeqPos to = kInvalidSeqPos)
    {
        CSeqVector vec = Get(id).GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac, strand);
        std::string buf;
        vec.GetSeqData(from, to == kInvalidSeqPos ? vec.size() : to, buf);
        return buf;
    }
};

// Renders a map's stored segments as compact text, so that a whole map can be compared in one
// string. It reads the raw segment table and resolves nothing: a length not yet known prints as
// "?". A delta of 10 residues, an unknown-length gap of 20 and a whole reference gives "e d10 g20u
// r? e ", with an end segment at both sides.
std::string s_Segments(const CSeqMap& map)
{
    std::string ret;
    for (size_t i = 0; i < map.x_GetSegmentsCount(); ++i) {
        const CSeqMap::CSegment& seg = map.x_GetSegment(i);
        const char* kind = "gdsre";
        // The letter is picked by the numeric segment type, so the string "gdsre" must follow the
        // order of the enum values. The same string is used in the iterator walk below.
        ret += kind[seg.m_Type];
        // End segments print as a bare "e", with no length.
        if (seg.m_Type != CSeqMap::eSegEnd) {
            ret += seg.m_Len == kInvalidSeqPos ? std::string("?")
                : std::to_string(seg.m_Len);
        }
        if (seg.m_UnknownLen) {
            ret += "u";
        }
        if (seg.m_RefMinus) {
            ret += "-";
        }
        ret += " ";
    }
    return ret;
}

// Runs the call and demands a CException with exactly this message. Only CException is caught;
// another kind passes through and gtest reports it as a failure of the test.
template<class TCall>
void s_ExpectMsg(TCall call, const std::string& msg)
{
    try {
        call();
        ADD_FAILURE() << "no throw, expected " << msg;
    }
    catch (CException& e) {
        EXPECT_EQ(e.GetMsg(), msg);
    }
}

} // namespace

TEST(SeqMap, BuiltFromInstBySegments)
{
    // In the seg case the interval 5..2 runs backwards and gives length 0, the three packed points
    // give three minus references of length 1, both alternatives of the equiv become segments one
    // after the other (2 and 1), and the mix gives an empty gap for its null and an unresolved
    // reference for the whole location.
    struct { const char* inst; const char* segments; } cases[] = {
        { "repr raw, mol dna, length 4, seq-data iupacna \"ACGT\"", "e d4 e " },
        { "repr raw, mol dna, length 4, seq-data gap { type unknown }", "e g4 e " },
        { "repr virtual, mol dna", "e g0 e " },
        { "repr virtual, mol dna, length 500", "e g500 e " },
        { "repr raw, mol dna, length 10", "e g10 e " },
        { "repr not-set, mol dna, length 0", "e g0 e " },
        { "repr raw, mol dna, length 9, ext map { }", "e g9 e " },
        { "repr delta, mol dna, ext delta { literal { length 10, seq-data iupacna "
          "\"ACGTACGTAC\" }, literal { length 20, fuzz lim unk }, loc whole local str \"x\" }",
          "e d10 g20u r? e " },
        { "repr delta, mol dna, ext delta { literal { length 7, seq-data gap { type unknown } } }",
          "e g7 e " },
        { "repr seg, mol dna, ext seg { int { from 5, to 2, id local str \"x\" }, "
          "packed-pnt { strand minus, id local str \"x\", points { 1, 2, 3 } }, "
          "equiv { int { from 0, to 1, id local str \"x\" }, pnt { point 4, id local str \"x\" } }, "
          "mix { null NULL, whole local str \"x\" } }",
          "e r0 r1- r1- r1- r2 r1 g0 r? e " },
    };
    for (const auto& c : cases) {
        CRef<CSeq_inst> inst = s_Read<CSeq_inst>(std::string("Seq-inst ::= { ") + c.inst + " }");
        CSeqMap map(*inst);
        EXPECT_EQ(s_Segments(map), c.segments) << c.inst;
    }
    CRef<CSeq_inst> gap = s_Read<CSeq_inst>(
        "Seq-inst ::= { repr raw, mol dna, length 4, seq-data gap { type unknown } }");
    CSeqMap gap_map(*gap);
    // Gap data given as Seq-data makes a gap segment, yet the object kept with it is the Seq-data.
    // In a delta the kept object is the literal instead, as checked next. Code that fetches the
    // object must therefore go by m_ObjKind and not by the segment type.
    EXPECT_EQ(gap_map.x_GetSegment(1).m_ObjKind, CSeqMap::eSegData);
    CRef<CSeq_inst> lit = s_Read<CSeq_inst>(
        "Seq-inst ::= { repr delta, mol dna, ext delta { literal { length 7, "
        "seq-data gap { type unknown } } } }");
    CSeqMap lit_map(*lit);
    EXPECT_EQ(lit_map.x_GetSegment(1).m_ObjKind, CSeqMap::eSegLiteral);
    EXPECT_TRUE(lit_map.x_GetSeq_literal(lit_map.x_GetSegment(1)));
    // The null scope is enough here, since a map with no references has nothing to look up.
    EXPECT_EQ(CSeqMap(*s_Read<CSeq_inst>("Seq-inst ::= { repr virtual, mol dna }"))
              .GetLength(0), 0u);
}

TEST(SeqMap, BuildErrors)
{
    // A raw sequence with neither data nor a positive length is refused, whether the length is
    // absent or 0, while the test above accepts length 10 without data as a gap. A not-set
    // sequence is the reverse: only length 0 fits it.
    struct { const char* inst; const char* msg; } cases[] = {
        { "repr raw, mol dna", "CSeq_inst.repr of sequence without data should be not_set" },
        { "repr raw, mol dna, length 0",
          "CSeq_inst.repr of sequence without data should be not_set" },
        { "repr not-set, mol dna, length 5", "CSeq_inst.length of sequence without data should be 0" },
        { "repr map, mol dna", "CSeq_inst.repr map with unset CSeq_inst.length" },
        { "repr raw, mol dna, ext map { }", "CSeq_inst.ext.map with unset CSeq_inst.length" },
        { "repr seg, mol dna, ext seg { bond { a { point 1, id local str \"x\" } } }",
          "e_Bond is not allowed as a reference type" },
    };
    for (const auto& c : cases) {
        CRef<CSeq_inst> inst = s_Read<CSeq_inst>(std::string("Seq-inst ::= { ") + c.inst + " }");
        s_ExpectMsg([&]() { CSeqMap map(*inst); }, c.msg);
    }
    // This instance is put together by hand, because ASN.1 text cannot express a Delta-seq with no
    // variant chosen.
    CSeq_inst inst;
    inst.SetRepr(CSeq_inst::eRepr_delta);
    inst.SetExt().SetDelta().Set().push_back(CRef<CDelta_seq>(new CDelta_seq));
    s_ExpectMsg([&]() { CSeqMap map(inst); }, "Can not add empty Delta-seq");
    // Resetting and then touching the extension leaves it present but with no kind selected, which
    // the constructor reports as a case of its own.
    inst.SetExt().Reset();
    inst.SetExt();
    s_ExpectMsg([&]() { CSeqMap map(inst); }, "CSeq_ext::??? -- not implemented");
}

// Follows a map of data 0..9, a reference to na1 at 10..19 and a gap at 20..24. The length of na1
// is missing at first and is filled in by the first search that needs it. The order of the checks
// matters, since each query changes the state that the next one sees.
TEST(SeqMap, LengthsAndPositionsResolveLazily)
{
    SFixture f;
    CRef<CSeq_inst> inst = s_Read<CSeq_inst>(
        "Seq-inst ::= { repr delta, mol dna, ext delta { literal { length 10, seq-data "
        "iupacna \"ACGTACGTAC\" }, loc whole local str \"na1\", literal { length 5 } } }");
    CSeqMap map(*inst);
    CScope* scope = f.scope.GetPointer();
    // Building the map looks up no references, so the length is still the invalid marker.
    EXPECT_EQ(map.x_GetSegment(2).m_Len, kInvalidSeqPos);
    // To tell whether 10 lies in the reference the search must learn its length, so this call
    // resolves na1 to 10 residues as a side effect.
    EXPECT_EQ(map.x_FindSegment(10, scope), 2u);
    EXPECT_EQ(map.x_GetSegment(2).m_Len, 10u);
    // Position 25 equals the length and so belongs to no segment; the answer is size_t(-1).
    // Getting there has walked the whole map, hence the resolved index now stands at the last
    // segment.
    EXPECT_EQ(map.x_FindSegment(25, scope), size_t(-1));
    EXPECT_EQ(map.x_GetResolvedIndex(), map.x_GetLastIndex());
    EXPECT_EQ(map.GetLength(scope), 25u);
    // Searching before the resolved end must work as well as searching forward.
    EXPECT_EQ(map.x_FindSegment(3, scope), 1u);
    EXPECT_EQ(map.x_FindSegment(24, scope), 3u);
    EXPECT_TRUE(map.HasSegmentOfType(CSeqMap::eSegEnd));
    EXPECT_FALSE(map.HasSegmentOfType(CSeqMap::eSegSubMap));
    // The count is 2 because a map is bracketed by an end segment on each side.
    EXPECT_EQ(map.CountSegmentsOfType(CSeqMap::eSegEnd), 2u);

    // the copy shares the resolved state
    CSeqMap copy(map);
    // The null scope proves the point: had the copy lost the resolved length of na1, this call
    // would throw as it does for the lost map below.
    EXPECT_EQ(copy.GetLength(0), 25u);

    CRef<CSeq_inst> unknown = s_Read<CSeq_inst>(
        "Seq-inst ::= { repr delta, mol dna, ext delta { loc whole local str \"nowhere\" } }");
    CSeqMap lost(*unknown);
    // The same reference fails with two messages, depending on whether a scope was given but did
    // not know the id, or no scope was given at all.
    s_ExpectMsg([&]() { lost.GetLength(scope); }, "Cannot resolve lcl|nowhere: unknown");
    s_ExpectMsg([&]() { lost.GetLength(0); }, "Cannot resolve lcl|nowhere: null scope pointer");

    CRef<CSeq_inst> huge = s_Read<CSeq_inst>(
        "Seq-inst ::= { repr delta, mol dna, ext delta { literal { length 4294967000 }, "
        "literal { length 4294967000 } } }");
    // Each literal fits a 32-bit position, but their sum, 8589934000, is above 4294967295.
    // Construction succeeds, since lengths are not added up there; the overflow shows when the
    // total is asked for.
    CSeqMap overflow(*huge);
    s_ExpectMsg([&]() { overflow.GetLength(0); }, "Sequence position overflow");
}

TEST(SeqMap, ZeroGapAt)
{
    SFixture f;
    const CSeqMap& map = f.Get("delta").GetSeqMap();
    CScope* scope = f.scope.GetPointer();
    // delta: data 4, gap 3, gap 5, gap 0 at 12, minus reference of 4, whole na2
    EXPECT_TRUE(map.HasZeroGapAt(12, scope));
    EXPECT_FALSE(map.HasZeroGapAt(4, scope));
    EXPECT_FALSE(map.HasZeroGapAt(2, scope));
    EXPECT_FALSE(map.HasZeroGapAt(22, scope));
}

// A location that covers the entire sequence on plus gives back the sequence's own map, while a
// part or the minus strand needs a map of its own. Identity is judged by address, so an equal copy
// would not pass.
TEST(SeqMap, MapForLocation)
{
    SFixture f;
    CScope* scope = f.scope.GetPointer();
    const CSeqMap& own = f.Get("na1").GetSeqMap();
    struct { const char* loc; bool own; TSeqPos len; } cases[] = {
        { "int { from 0, to 9, id local str \"na1\" }", true, 10 },
        { "int { from 0, to 9, strand plus, id local str \"na1\" }", true, 10 },
        { "whole local str \"na1\"", true, 10 },
        { "int { from 0, to 8, id local str \"na1\" }", false, 9 },
        { "int { from 0, to 9, strand minus, id local str \"na1\" }", false, 10 },
    };
    for (const auto& c : cases) {
        CRef<CSeq_loc> loc = s_Read<CSeq_loc>(std::string("Seq-loc ::= ") + c.loc);
        CConstRef<CSeqMap> map = CSeqMap::GetSeqMapForSeq_loc(*loc, scope);
        EXPECT_EQ(map.GetPointer() == &own, c.own) << c.loc;
        EXPECT_EQ(map->GetLength(scope), c.len) << c.loc;
        EXPECT_EQ(map->GetMol(), CSeq_inst::eMol_dna) << c.loc;
    }
}

// The stops are written as type, position and length. At depth 0 references are not entered and
// show as "r"; deeper, the data behind them appears at positions of the outer sequence. On minus
// the walk is mirrored over the length 22: na2, which covers 16..21, comes first as d0+6, and the
// data at 0..3 comes last as d18+4.
TEST(SeqMapCI, WalksByDepthAndStrand)
{
    SFixture f;
    CBioseq_Handle delta = f.Get("delta");
    struct { size_t depth; bool minus; int flags; const char* stops; } cases[] = {
        { 0, false, SSeqMapSelector::fStopDefault, "d0+4 g4+3 g7+5 g12+0 r12+4 r16+6 " },
        { 10, false, SSeqMapSelector::fStopDefault, "d0+4 g4+3 g7+5 g12+0 d12+4 d16+6 " },
        { 10, true, SSeqMapSelector::fStopDefault, "d0+6 d6+4 g10+0 g10+5 g15+3 d18+4 " },
        { 10, false, SSeqMapSelector::fStopAtGap, "g4+3 g7+5 g12+0 " },
        { 10, false, SSeqMapSelector::fStopAtFollowedRef | SSeqMapSelector::fStopAtUnfollowedRef,
          "r12+4 r16+6 " },
        { 1, false, SSeqMapSelector::fStopDefault | SSeqMapSelector::fStopAtMaxDepthOnly,
          "d12+4 d16+6 " },
    };
    for (const auto& c : cases) {
        // The flags choose which segments are stops and the depth how many levels of references
        // are entered. With the two reference flags alone the walk still goes into the references
        // but reports just them. With fStopAtMaxDepthOnly at depth 1, the literals on level 0 drop
        // out.
        SSeqMapSelector sel(c.flags, c.depth);
        sel.SetMinusStrand(c.minus);
        std::string stops;
        for (CSeqMap_CI it(delta, sel); it; it.Next()) {
            stops += "gdsre"[it.GetType()] + std::to_string(it.GetPosition()) + "+" +
                std::to_string(it.GetLength()) + " ";
        }
        EXPECT_EQ(stops, c.stops) << c.depth << " " << c.minus << " " << c.flags;
    }

    // backwards from the end reaches the same stops in reverse
    SSeqMapSelector sel(SSeqMapSelector::fStopDefault, 10);
    // Starting at 22, the length of the sequence, puts the iterator at the end, where it tests
    // false but can still step back.
    CSeqMap_CI it(delta, sel, 22);
    EXPECT_FALSE(it);
    std::string back;
    while (it.Prev()) {
        back += std::to_string(it.GetPosition()) + " ";
    }
    // Position 12 appears twice, once for the data behind the reference and once for the empty gap
    // in front of it.
    EXPECT_EQ(back, "16 12 12 7 4 0 ");

    // the minus reference reads its target reversed, from 1 + 4 - 1 down
    CSeqMap_CI ref(delta, sel, 12);
    ASSERT_EQ(ref.GetType(), CSeqMap::eSegData);
    // The reference covers 1..4 of na1, and the position given is the low end of that range even
    // though the residues are read downwards. The strand must be asked for separately.
    EXPECT_EQ(ref.GetRefPosition(), 1u);
    EXPECT_TRUE(ref.GetRefMinusStrand());
    // GetData would hand out the stored data as if it applied directly. For a partial or minus
    // reference it refuses, so that callers must take offset and strand into account.
    s_ExpectMsg([&]() { ref.GetData(); },
                "Non standard Seq_data: use methods GetRefData/GetRefPosition/GetRefMinusStrand");
}

TEST(SeqMapCI, UnresolvedAndSelfReference)
{
    SFixture f;
    // The explicit length 14 is the sum of 4 and 10. The first reference goes to an id that the
    // scope does not have.
    CRef<CSeq_inst> inst = s_Read<CSeq_inst>(
        "Seq-inst ::= { repr delta, mol dna, length 14, ext delta { "
        "loc int { from 0, to 3, id local str \"nowhere\" }, "
        "loc whole local str \"na1\" } }");
    CConstRef<CSeqMap> map(new CSeqMap(*inst));
    SSeqMapSelector sel(SSeqMapSelector::fStopDefault, 10);
    // Even constructing the iterator throws, since the first segment must be resolved before there
    // is a stop to stand on.
    s_ExpectMsg([&]() { CSeqMap_CI it(map, f.scope.GetPointer(), sel); },
                "Cannot resolve lcl|nowhere: unknown");
    s_ExpectMsg([&]() { CSeqMap_CI it(map, 0, sel); },
                "Cannot resolve lcl|nowhere: null scope pointer");
    // With fTolerateUnresolved the unknown reference is passed over but still takes up its 4
    // positions, so the first stop is na1 at 4.
    sel.SetFlags(SSeqMapSelector::fStopDefault | SSeqMapSelector::fTolerateUnresolved);
    CSeqMap_CI it(map, f.scope.GetPointer(), sel);
    ASSERT_TRUE(it);
    EXPECT_EQ(it.GetPosition(), 4u);
    EXPECT_EQ(it.GetLength(), 10u);

    // The depth is the largest 32-bit value, so the limit cannot be what ends the walk between
    // loopA and loopB; the cycle itself has to be detected.
    SSeqMapSelector deep(SSeqMapSelector::fStopDefault, 4294967295u);
    // s_ExpectMsg compares only the message, and this check also needs the error code.
    try {
        CSeqMap_CI loop(f.Get("loopA"), deep);
        ADD_FAILURE() << "a loop must not resolve";
    }
    catch (CSeqMapException& e) {
        EXPECT_EQ(e.GetErrCode(), CSeqMapException::eSelfReference);
        EXPECT_EQ(e.GetMsg(), "Self-reference in CSeqMap");
    }
}

TEST(SeqVector, ResiduesByRepresentationStrandAndRange)
{
    SFixture f;
    // Ranges are half-open and clipped to the size, and an inverted or empty one reads as "". In
    // delta, the minus reference takes CGTA from 1..4 of na1 and gives TACG. For seg, GTTT at 6..9
    // of na1 turns into AAAC. The both_rev case reads as minus: TTTCCCCGTANN... from 8 to 13 is
    // TANNN.
    struct { const char* id; ENa_strand strand; TSeqPos from, to; const char* residues; } cases[] = {
        { "na1", eNa_strand_plus, 0, kInvalidSeqPos, "ACGTACGTTT" },
        { "na1", eNa_strand_minus, 0, kInvalidSeqPos, "AAACGTACGT" },
        { "na1", eNa_strand_plus, 3, 6, "TAC" },
        { "na1", eNa_strand_minus, 3, 6, "CGT" },
        { "na1", eNa_strand_plus, 7, 100, "TTT" },
        { "na1", eNa_strand_plus, 6, 2, "" },
        { "na1", eNa_strand_plus, 5, 5, "" },
        { "na1", eNa_strand_plus, 10, 12, "" },
        { "na4", eNa_strand_plus, 0, kInvalidSeqPos, "ACGGT" },
        { "na4", eNa_strand_minus, 0, kInvalidSeqPos, "ACCGT" },
        { "na4", eNa_strand_plus, 1, 4, "CGG" },
        { "na2bit", eNa_strand_plus, 0, kInvalidSeqPos, "ACT" },
        { "na2bit", eNa_strand_minus, 0, kInvalidSeqPos, "AGT" },
        { "delta", eNa_strand_plus, 0, kInvalidSeqPos, "ACGTNNNNNNNNTACGGGGAAA" },
        { "delta", eNa_strand_minus, 0, kInvalidSeqPos, "TTTCCCCGTANNNNNNNNACGT" },
        { "delta", eNa_strand_plus, 10, 15, "NNTAC" },
        { "delta", eNa_strand_both_rev, 8, 13, "TANNN" },
        { "seg", eNa_strand_plus, 0, kInvalidSeqPos, "ACGTAAAC" },
        { "seg", eNa_strand_minus, 0, kInvalidSeqPos, "GTTTACGT" },
        { "ref", eNa_strand_plus, 0, kInvalidSeqPos, "CGTA" },
        { "ref", eNa_strand_minus, 0, kInvalidSeqPos, "TACG" },
        { "virt", eNa_strand_plus, 0, kInvalidSeqPos, "NNNNNN" },
        { "prot", eNa_strand_plus, 0, kInvalidSeqPos, "MKV" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.Read(c.id, c.strand, c.from, c.to), c.residues)
            << c.id << " strand " << int(c.strand) << " " << c.from << ".." << c.to;
    }
    // Neither instance states a length, so it is added up from the segments: 4 + 3 + 5 + 0 + 4 + 6
    // for delta and 4 + 4 for seg.
    EXPECT_EQ(f.Get("delta").GetBioseqLength(), 22u);
    EXPECT_EQ(f.Get("seg").GetBioseqLength(), 8u);
}

TEST(SeqVector, CodingsAndGapCharacters)
{
    SFixture f;
    CSeqVector vec = f.Get("delta").GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn);
    EXPECT_EQ(vec.GetCoding(), CSeq_data::e_Vorn4na);
    std::string buf;
    // The range 2..9 holds G and T of the first literal and five gap positions. A gap reads as 0
    // in this coding and as 255 in the next one.
    vec.GetSeqData(2, 9, buf);
    // The length is passed explicitly because the expected bytes contain zeros, which would end a
    // plain C string.
    EXPECT_EQ(buf, std::string("\x04\x08\0\0\0\0\0", 7));
    // Changing the coding applies to later reads through the same vector.
    vec.SetCoding(CSeq_data::e_Vorn2na);
    vec.GetSeqData(2, 9, buf);
    EXPECT_EQ(buf, std::string("\x02\x03\xff\xff\xff\xff\xff", 7));
    // a copy has no randomizer
    vec.SetRandomizeAmbiguities(7u);
    // The copy reads the gap as 255 in the two-bit coding, while the vector that has the
    // randomizer gives a base from 0 to 3 at the same place.
    CSeqVector copy(vec);
    copy.GetSeqData(4, 5, buf);
    EXPECT_EQ(buf, "\xff");
    vec.GetSeqData(4, 12, buf);
    for (char c : buf) {
        EXPECT_LE((unsigned char) c, 3u);
    }
    CSeqVector prot = f.Get("prot").GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn);
    EXPECT_EQ(prot.GetCoding(), CSeq_data::e_Vornstdaa);
    EXPECT_EQ(prot[0], 12);  // M
    // The case setting also reaches the gap letter, so N comes out as n.
    CSeqVector_CI lower(f.Get("delta").GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac), 2,
                        CSeqVectorTypes::eCase_Lower);
    // On the iterator GetSeqData takes the buffer and a count and starts at the current position,
    // unlike the vector's from and to. Four residues from position 2 are g, t and two gap
    // positions.
    lower.GetSeqData(buf, 4);
    EXPECT_EQ(buf, "gtnn");
}

TEST(SeqVector, IndexingBoundsAndGaps)
{
    SFixture f;
    CSeqVector vec = f.Get("delta").GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac);
    EXPECT_EQ(vec.size(), 22u);
    EXPECT_EQ(vec[21], 'A');
    EXPECT_EQ(vec[12], 'T');
    // Indexing at the size itself is out of range, and the message names both the position and the
    // size.
    s_ExpectMsg([&]() { vec[22]; }, "iterator out of range: 22>=22");
    // The gap covers 4..6, so from 5 there are 2 positions left. The next gap begins at 7 and is
    // not counted in, although the two touch. On data the answer is 0.
    EXPECT_EQ(vec.GetGapSizeForward(5), 2u);
    EXPECT_EQ(vec.GetGapSizeForward(0), 0u);
    // a literal without Seq-data is a plain gap: no literal object is kept
    EXPECT_FALSE(vec.GetGapSeq_literal(4));
    EXPECT_TRUE(vec.CanGetRange(0, 22));

    CSeqVector_CI it(vec, 21);
    EXPECT_EQ(*it, 'A');
    // Stepping from the last residue to the end is allowed and leaves an invalid iterator at 22;
    // the step after that throws.
    ++it;
    EXPECT_FALSE(it);
    EXPECT_EQ(it.GetPos(), 22u);
    s_ExpectMsg([&]() { ++it; }, "Can not update cache: iterator beyond end");
    // Setting a position makes the iterator usable again after it has run off the end.
    it.SetPos(4);
    // One call skips one gap segment. The gaps at 4..6 and 7..11 touch but are taken in two steps,
    // of 3 and 5.
    EXPECT_EQ(it.SkipGap(), 3u);
    EXPECT_EQ(it.GetPos(), 7u);
    EXPECT_EQ(it.SkipGap(), 5u);
    EXPECT_EQ(it.GetPos(), 12u);
    // The empty literal at 12 has no position of its own, so skipping and reading pass it unseen;
    // this query is the way to notice it.
    EXPECT_TRUE(it.HasZeroGapBefore());
    --it;
    EXPECT_EQ(it.GetPos(), 11u);
    // Backwards the iterator ends on the position just before the gap segment, here 6, which is
    // the last one of the neighbouring gap.
    EXPECT_EQ(it.SkipGapBackward(), 5u);
    EXPECT_EQ(it.GetPos(), 6u);
    CSeqVector_CI start(vec, 0);
    s_ExpectMsg([&]() { --start; }, "Can not update cache: iterator beyond start");

    // walking back and forth over segment edges agrees with the whole read
    std::string whole, back;
    vec.GetSeqData(0, 22, whole);
    CSeqVector_CI rev(vec, 21);
    // There are 22 reads but only 21 steps back, since a decrement at position 0 throws, as shown
    // above.
    for (int i = 0; i < 22; ++i) {
        back.insert(back.begin(), char(*rev));
        if (i < 21) {
            --rev;
        }
    }
    EXPECT_EQ(back, whole);
}

TEST(SeqVector, LocationsOnBothStrands)
{
    SFixture f;
    // The location has its strand and the vector has another, and both take effect. The mix reads
    // AC and GGG on plus; on minus the order of the parts is reversed too, so the result is CCCGT
    // and not GTCCC.
    struct { const char* loc; ENa_strand strand; const char* residues; } cases[] = {
        { "int { from 2, to 6, id local str \"na1\" }", eNa_strand_plus, "GTACG" },
        { "int { from 2, to 6, strand minus, id local str \"na1\" }", eNa_strand_plus, "CGTAC" },
        { "mix { int { from 0, to 1, id local str \"na1\" }, "
          "int { from 0, to 2, id local str \"na2\" } }", eNa_strand_plus, "ACGGG" },
        { "mix { int { from 0, to 1, id local str \"na1\" }, "
          "int { from 0, to 2, id local str \"na2\" } }", eNa_strand_minus, "CCCGT" },
    };
    for (const auto& c : cases) {
        CRef<CSeq_loc> loc = s_Read<CSeq_loc>(std::string("Seq-loc ::= ") + c.loc);
        CSeqVector vec(*loc, *f.scope, CBioseq_Handle::eVectorCoding_Iupac, c.strand);
        std::string buf;
        vec.GetSeqData(0, vec.size(), buf);
        EXPECT_EQ(buf, c.residues) << c.loc;
    }
}

TEST(SeqVectorTypes, ConversionTables)
{
    typedef CSeqVectorTypes T;
    // A null table means that the bytes can be used as stored. Callers must test for it before
    // indexing.
    EXPECT_EQ(T::sx_GetConvertTable(CSeq_data::e_Iupacna, CSeq_data::e_Iupacna, false,
                                    T::eCase_Keep), nullptr);
    const T::TResidue* lower = T::sx_GetConvertTable(CSeq_data::e_Iupacna,
                                                     CSeq_data::e_Iupacna, false,
                                                     T::eCase_Lower);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower[int('A')], 'a');
    // The value 255 marks a source byte that is no residue of the source coding.
    EXPECT_EQ(lower[0], 255);
    const T::TResidue* comp = T::sx_GetConvertTable(CSeq_data::e_Vorn2na,
                                                    CSeq_data::e_Vorn2na, true, T::eCase_Keep);
    ASSERT_NE(comp, nullptr);
    // In the two-bit coding the complement of x is 3 - x, and a code above 3 has none.
    EXPECT_EQ(comp[0], 3);
    EXPECT_EQ(comp[1], 2);
    EXPECT_EQ(comp[3], 0);
    EXPECT_EQ(comp[4], 255);
    // Equal requests return the same pointer, so tables can be compared and kept by address.
    EXPECT_EQ(comp, T::sx_GetConvertTable(CSeq_data::e_Vorn2na, CSeq_data::e_Vorn2na,
                                          true, T::eCase_Keep));
    // Upper case means nothing for a coding that has no letters, so no table is needed. The next
    // check shows the same for a reverse request on a protein coding, which has no complement.
    EXPECT_EQ(T::sx_GetConvertTable(CSeq_data::e_Vorn4na, CSeq_data::e_Vorn4na, false,
                                    T::eCase_Upper), nullptr);
    EXPECT_EQ(T::sx_GetConvertTable(CSeq_data::e_Iupacaa, CSeq_data::e_Iupacaa, true,
                                    T::eCase_Keep), nullptr);

    // The protein letters' tables are the code tables' maps, with 255 for
    // what is no letter of the source.
    for (CSeq_data::E_Choice src : {CSeq_data::e_Iupacaa, CSeq_data::e_Vorneaa}) {
        const T::TResidue* got =
            T::sx_GetConvertTable(src, CSeq_data::e_Vornstdaa, false, T::eCase_Keep);
        ASSERT_NE(got, nullptr);
        const CSeqportUtil::TPair range = CSeqportUtil::GetCodeIndexFromTo(src);
        for (int i = 0; i < 256; ++i) {
            // The default holds for bytes outside the code range and also for those inside it
            // whose lookup throws below.
            int want = 255;
            if (i >= int(range.first) && i <= int(range.second)) {
                try {
                    // The result is capped at 255 because a table entry is a single byte.
                    want = std::min<int>(
                        255, int(CSeqportUtil::GetMapToIndex(src, CSeq_data::e_Vornstdaa,
                                                             CSeqportUtil::TIndex(i))));
                } catch (std::exception&) {
                }
            }
            EXPECT_EQ(int(got[i]), want) << int(src) << " " << i;
        }
    }

    // Lower case changes a letter used for gaps but not the numeric 255 of the two-bit coding.
    // Protein letters use X, and one protein coding uses a dash.
    EXPECT_EQ(T::sx_GetGapChar(CSeq_data::e_Iupacna, T::eCase_Lower), 'n');
    EXPECT_EQ(T::sx_GetGapChar(CSeq_data::e_Iupacaa, T::eCase_Keep), 'X');
    EXPECT_EQ(T::sx_GetGapChar(CSeq_data::e_Vorn2na, T::eCase_Lower), 255);
    EXPECT_EQ(T::sx_GetGapChar(CSeq_data::e_Vorneaa, T::eCase_Keep), '-');
    s_ExpectMsg([]() { T::sx_GetGapChar(CSeq_data::e_Vornpaa, T::eCase_Keep); },
                "Can not indicate gap using the selected coding: 9");

    // 27 is 00 01 10 11 in bits, which is the residues 0, 1, 2, 3 from the top down. Two residues
    // from offset 1 are 1 and 2, and the reversed copy gives 2 and 1.
    const char byte27[] = { 27 };
    char out[8];
    copy_2bit_reverse(out, 2, byte27, 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);

    CSeq_data data;
    // 3001 residues in all, with the single C at index 3000. Reading 3000 from index 1 in reverse
    // must therefore begin with that C.
    data.SetIupacna().Set(std::string(3000, 'A') + "C");
    std::string appended;
    x_AppendAnyTo8(appended, data, 1, 3000, 0, true);
    EXPECT_EQ(appended.size(), 3000u);
    EXPECT_EQ(appended[0], 'C');
    // 2000 + 1002 is 3002, one past the 3001 residues present.
    s_ExpectMsg([&]() { x_AppendAnyTo8(appended, data, 2000, 1002, 0, false); },
                "reference out of range of Seq-inst data: 3002");
}

TEST(SeqVectorTypes, Randomizer)
{
    // Three generators with one seed produce the same series. The first two feed the randomizers
    // that are compared, and the third lets the test work out the first draw by itself.
    CRandom gen(1);
    CRandom same(1);
    CRandom probe(1);
    CVorn2naRandomizer rnd(gen), twin(same);
    // the first draw fills slot 63 of the gap code 0: an index below 64 is
    // the top 6 bits of the value, and a base takes it while it is at most
    // its 16 tickets
    unsigned g = probe.GetRand() >> 26;
    // The bounds are inclusive, so a draw of 16 still goes to base 0 and 17 goes to base 1.
    char first = char(g <= 16 ? 0 : g <= 32 ? 1 : g <= 48 ? 2 : 3);
    char slot63[] = { 0 };
    // The last argument is the sequence position, which selects the slot within the row of the
    // code. Code 0 at position 63 thus reads the slot filled first.
    rnd.RandomizeData(slot63, 1, 63);
    EXPECT_EQ(slot63[0], first) << "draw " << g;
    // A code with a single bit leaves no choice, so the result is the index of that bit whatever
    // the draws were.
    char direct[] = { 1, 2, 4, 8 };
    rnd.RandomizeData(direct, 4, 0);
    EXPECT_EQ(std::string(direct, 4), std::string("\0\1\2\3", 4));
    for (int code : { 0, 15, 5, 7 }) {
        char row[64], again[64];
        for (int k = 0; k < 64; ++k) {
            row[k] = again[k] = char(code);
        }
        rnd.RandomizeData(row, 64, 0);
        // Starting at 64 instead of 0 must give the same row, which shows that the choice repeats
        // every 64 positions and depends just on code and position. It also shows that equal seeds
        // build equal tables.
        twin.RandomizeData(again, 64, 64);
        EXPECT_EQ(std::string(row, 64), std::string(again, 64));
        int count[4] = { 0, 0, 0, 0 };
        for (char c : row) {
            ++count[int(c)];
        }
        // Code 0, the gap, may become any of the four bases, just like 15.
        int bases = code == 0 ? 15 : code;
        for (int b = 0; b < 4; ++b) {
            // The 64 slots are divided evenly: 16 for each of four bases, or 32 for each of two,
            // as with code 5, whose bits are bases 0 and 2. For 7 three bases cannot share 64
            // equally, so the test only demands that base 3 stays out.
            if (!(bases & (1 << b))) {
                EXPECT_EQ(count[b], 0) << code;
            }
            else if (code == 0 || code == 15) {
                EXPECT_EQ(count[b], 16) << code;
            }
            else if (code == 5) {
                EXPECT_EQ(count[b], 32) << code;
            }
        }
    }
}

TEST(SeqVector, ThreadsShareTheLazyMap)
{
    const char* const expected[] = {
        "ACGTAAAC", "ACGTNNNNNNNNTACGGGGAAA", "TTTCCCCGTANNNNNNNNACGT"
    };
    // A fresh fixture in each round brings back the unresolved maps, so the threads can compete
    // for the first resolution five times over and not just once.
    for (int round = 0; round < 5; ++round) {
        SFixture f;
        // the delta's map is built and resolved by whichever thread comes first
        CBioseq_Handle delta = f.Get("delta");
        // This one vector is read by threads 0, 3 and 6 at the same time, while the others make
        // vectors of their own from one shared handle.
        CSeqVector shared = f.Get("seg").GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac);
        std::vector<std::thread> threads;
        // The strings exist before the first thread starts, so the vector does not reallocate and
        // each thread writes only to its own slot, without a lock.
        std::vector<std::string> got(9);
        for (size_t t = 0; t < got.size(); ++t) {
            // The index is captured by value, because the loop changes it while the threads are
            // running; the rest is shared by reference.
            threads.emplace_back([&, t]() {
                if (t % 3 == 0) {
                    shared.GetSeqData(0, shared.size(), got[t]);
                    return;
                }
                CSeqVector own = delta.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac,
                                                    t % 3 == 1 ? eNa_strand_plus
                                                    : eNa_strand_minus);
                for (CSeqVector_CI it(own); it; ++it) {
                    got[t] += char(*it);
                }
            });
        }
        // The results are compared after the joins, and a joinable std::thread must not be
        // destroyed.
        for (auto& t : threads) {
            t.join();
        }
        for (size_t t = 0; t < got.size(); ++t) {
            EXPECT_EQ(got[t], expected[t % 3]) << t;
        }
    }
}

TEST(SeqVector, SequenceHashReadsEveryRepresentation)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CTestDataLoader> loader(new CTestDataLoader("seq_vector_hash_loader"));
    // References are followed while hashing, so the blob must contain na1 and na2 along with the
    // delta that uses them.
    loader->AddBlob(1, "Seq-entry ::= set { seq-set { " +
                    s_Seq("na1", kEntry[0]) + ", " + s_Seq("na2", kEntry[1]) + ", " +
                    s_Seq("delta", kEntry[4]) + " } }");
    om->AcquireDataLoader(*loader);
    {
        // The inner block ends the life of the scope before the loader is revoked at the end, so
        // the scope no longer uses it then.
        CScope scope(*om);
        scope.AddDataLoader("seq_vector_hash_loader");
        // a delta sequence has no Seq-data of its own: the hash comes from its residues
        std::string letters = "ACGTNNNNNNNNTACGGGGAAA";
        // The expected value is computed over the letters that delta reads as, gaps included as N.
        CChecksum sum(CChecksum::eCRC32ReflectedRaw);
        sum.AddBytes(letters.data(), letters.size());
        EXPECT_EQ(scope.GetSequenceHash(Id("lcl|delta")), int(sum.GetChecksum()));
    }
    // The test gives up its own reference before it asks the manager to revoke the loader.
    loader.Reset();
    om->RevokeDataLoader("seq_vector_hash_loader");
}

TEST(SeqVector, SegmentedSetMasterAnswersForLocationsOnItsParts)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CScope> scope(new CScope(*om));
    CRef<CSeq_entry> entry = ReadEntry(
        "Seq-entry ::= set { class segset, seq-set { " +
        s_Seq("master", "repr seg, mol dna, ext seg { whole local str \"p1\", "
              "whole local str \"p2\" }") + ", set { class parts, seq-set { " +
        s_Seq("p1", "repr raw, mol dna, length 2, seq-data iupacna \"AC\"") + ", " +
        s_Seq("p2", "repr raw, mol dna, length 2, seq-data iupacna \"GT\"") + " } } } }");
    scope->AddTopLevelSeqEntry(*entry);
    // The location names the two parts in the order of the master's segments and never mentions
    // the master itself.
    CRef<CSeq_loc> loc = s_Read<CSeq_loc>(
        "Seq-loc ::= mix { whole local str \"p1\", whole local str \"p2\" }");
    CBioseq_Handle bh = scope->GetBioseqHandle(*loc);
    ASSERT_TRUE(bh);
    // The lookup answers with the master and not with either part, and the master reads as the
    // parts joined: AC and GT.
    EXPECT_EQ(bh, scope->GetBioseqHandle(Id("lcl|master")));
    CSeqVector vec = bh.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac);
    std::string buf;
    vec.GetSeqData(0, vec.size(), buf);
    EXPECT_EQ(buf, "ACGT");
}

namespace {
// Sets up a scope with one sequence to edit, "ed", next to na1 as a target for references. The map
// is edited in place, so tests reach it through Map(), get a position for each edit from At(), and
// check the outcome with Residues().
struct SEditFixture {
    CRef<CObjectManager> om;
    CRef<CScope> scope;
    CRef<CSeq_entry> entry;
    CBioseq_Handle bh;

    // data 4, gap 3, gap 5 (placeholder), whole reference to na1 of 10
    explicit SEditFixture(const std::string& inst =
                          "repr delta, mol dna, ext delta { literal { length 4, "
                          "seq-data iupacna \"ACGT\" }, literal { length 3 }, "
                          "literal { length 5, fuzz lim unk }, loc whole local str \"na1\" }")
        : om(CObjectManager::GetInstance()), scope(new CScope(*om))
    {
        entry = ReadEntry("Seq-entry ::= set { seq-set { " + s_Seq("ed", inst) + ", " +
                          s_Seq("na1", kEntry[0]) + " } }");
        // a non-const entry is the scope's own to edit
        scope->AddTopLevelSeqEntry(*entry);
        bh = scope->GetBioseqHandle(Id("lcl|ed"));
    }
    // The handle gives out a const map, and the editing calls need a mutable one. The cast changes
    // the sequence's own map, not a copy.
    CSeqMap& Map(void) { return const_cast<CSeqMap&>(bh.GetSeqMap()); }
    // Depth 0 keeps the iterator on the segments of this map. With a greater depth it could stand
    // inside na1, which is not the map being edited. A new iterator is made for each call, since
    // positions shift with the edits.
    CSeqMap_CI At(TSeqPos pos)
    {
        return CSeqMap_CI(bh, SSeqMapSelector(SSeqMapSelector::fStopDefault, 0), pos);
    }
    // Builds a new vector on each call, so nothing read before an edit can linger.
    std::string Residues(void)
    {
        std::string buf;
        CSeqVector vec(bh.GetSeqMap(), *scope, CBioseq_Handle::eVectorCoding_Iupac);
        vec.GetSeqData(0, vec.size(), buf);
        return buf;
    }
};
}

TEST(SeqMapEdit, EditsInvalidatePositionsAndRewriteTheInst)
{
    SEditFixture f;
    CSeqMap& map = f.Map();
    // Resolves the whole map first, so that the later drop of the resolved index can be seen.
    EXPECT_EQ(map.GetLength(f.scope.GetPointer()), 22u);
    ASSERT_EQ(map.x_GetResolvedIndex(), map.x_GetLastIndex());

    CSeq_data iupac;
    iupac.SetIupacna().Set("ACGT");
    // The refused edit must leave no trace, which is why the outdated flag is checked right after
    // it.
    s_ExpectMsg([&]() { map.SetSegmentGap(f.At(4), 3, iupac); },
                "SetSegmentGap: Seq-data is not gap");
    EXPECT_FALSE(map.x_IsInstOutdated());

    CRef<CSeq_data> data(new CSeq_data);
    data->SetIupacna().Set("TTT");
    // Segments by index are 0 end, 1 data, 2 gap of 3, 3 gap of 5, 4 reference, 5 end. Replacing
    // number 2 keeps its own start valid but makes the starts after it unknown, so the resolved
    // index falls back from 5 to 2.
    map.SetSegmentData(f.At(4), 3, *data);
    EXPECT_EQ(map.x_GetResolvedIndex(), 2u);
    EXPECT_EQ(map.x_GetSegment(3).m_Start, kInvalidSeqPos);
    EXPECT_TRUE(map.x_IsInstOutdated());
    EXPECT_EQ(f.Residues(), "ACGTTTTNNNNNACGTACGTTT");

    CSeq_id_Handle na1 = Id("lcl|na1");
    // The gap of 5 becomes a reference to 8..9 of na1 on minus. TT turns into AA, and the total
    // shrinks from 22 to 19.
    map.SetSegmentRef(f.At(7), 2, na1, 8, true);
    EXPECT_EQ(f.Residues(), "ACGTTTTAAACGTACGTTT");

    // The new segment goes in front of the one at 4, and the returned iterator stands on it.
    CSeqMap_CI gap = map.InsertSegmentGap(f.At(4), 2);
    EXPECT_EQ(gap.GetPosition(), 4u);
    EXPECT_EQ(gap.GetType(), CSeqMap::eSegGap);
    EXPECT_EQ(f.Residues(), "ACGTNNTTTAAACGTACGTTT");
    // After the removal the returned iterator stands on the segment that moved up to the same
    // position.
    CSeqMap_CI next = map.RemoveSegment(gap);
    EXPECT_EQ(next.GetPosition(), 4u);
    EXPECT_EQ(f.Residues(), "ACGTTTTAAACGTACGTTT");
    // Position 19 is the end of the sequence, and the end segment must stay, as it closes the map.
    s_ExpectMsg([&]() { map.RemoveSegment(CSeqMap_CI(f.bh, SSeqMapSelector(), 19)); },
                "cannot remove end segment");

    // the owner's Seq-inst shows the edits when it is next read
    const CSeq_inst& inst = f.bh.GetBioseqCore()->GetInst();
    // Fetching the core wrote the edits back, and that cleared the flag.
    EXPECT_FALSE(map.x_IsInstOutdated());
    EXPECT_EQ(inst.GetLength(), 19u);
    EXPECT_EQ(inst.GetRepr(), CSeq_inst::eRepr_delta);
    const CDelta_ext::Tdata& deltas = inst.GetExt().GetDelta().Get();
    ASSERT_EQ(deltas.size(), 4u);
    auto it = deltas.begin();
    EXPECT_EQ((*it)->GetLiteral().GetSeq_data().GetIupacna().Get(), "ACGT");
    ++it;
    EXPECT_EQ((*it)->GetLiteral().GetSeq_data().GetIupacna().Get(), "TTT");
    ++it;
    EXPECT_EQ((*it)->GetLoc().GetInt().GetFrom(), 8u);
    EXPECT_EQ((*it)->GetLoc().GetInt().GetStrand(), eNa_strand_minus);
    ++it;
    // The reference was given as a whole location but is written back as the interval 0..9, its
    // resolved extent.
    EXPECT_TRUE((*it)->GetLoc().IsInt());
    EXPECT_EQ((*it)->GetLoc().GetInt().GetTo(), 9u);
}

TEST(SeqMapEdit, EditsNeedAnEditableOwner)
{
    CRef<CSeq_loc> loc = s_Read<CSeq_loc>(
        "Seq-loc ::= int { from 0, to 3, id local str \"na1\" }");
    // A map made from a location belongs to no Bioseq, so there is no instance that could take up
    // an edit.
    CRef<CSeqMap> map(new CSeqMap(*loc));
    SFixture f;
    CSeqMap_CI seg(CConstRef<CSeqMap>(map.GetPointer()), f.scope.GetPointer(),
                   SSeqMapSelector(), 0);
    s_ExpectMsg([&]() { map->SetSegmentGap(seg, 4); }, "Cannot edit unattached sequence map");
}

TEST(SeqMapSplit, RegionsWaitForTheirChunkAndTakeItsResidues)
{
    SEditFixture f("repr delta, mol dna, length 12, ext delta { literal { length 2, "
                   "seq-data iupacna \"AC\" }, literal { length 4 }, literal { length 0 }, "
                   "literal { length 6 } }");
    CSeqMap& map = f.Map();
    CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(1));

    // a region that does not match the gaps leaves every segment as it was
    s_ExpectMsg([&]() { map.SetRegionInChunk(*chunk, 3, 9); },
                "SeqMap segment crosses split chunk boundary");
    // This region starts on the data literal, and only gaps can be handed over to a chunk.
    s_ExpectMsg([&]() { map.SetRegionInChunk(*chunk, 0, 6); },
                "split chunk covers bad SeqMap segment");
    // From 2 the region runs 8 positions and ends at 10, inside the last gap of 6..11. The one
    // tried first starts at 3, inside the first gap.
    s_ExpectMsg([&]() { map.SetRegionInChunk(*chunk, 2, 8); },
                "SeqMap segment crosses split chunk boundary");
    // The region starting at 2 begins with a valid gap, so marking segments while still checking
    // would have changed it; the text shows that it did not.
    EXPECT_EQ(s_Segments(map), "e d2 g4 g0 g6 e ");
    EXPECT_EQ(map.x_GetSegment(2).m_ObjKind, CSeqMap::eSegGap);

    // 2..11 matches the gap of 4 and the gap of 6 exactly. Both now count as data waiting for the
    // chunk, while the empty gap between them stays a gap.
    map.SetRegionInChunk(*chunk, 2, 10);
    EXPECT_EQ(s_Segments(map), "e d2 d4 g0 d6 e ");
    EXPECT_EQ(map.x_GetSegment(2).m_ObjKind, CSeqMap::eSegChunk);
    // A segment that already waits for a chunk is no longer a gap and cannot be claimed a second
    // time.
    s_ExpectMsg([&]() { map.SetRegionInChunk(*chunk, 2, 4); }, "split chunk covers bad SeqMap segment");

    // a copy never loads: the waiting parts read as gaps
    CSeqMap copy(map);
    EXPECT_EQ(s_Segments(copy), "e d2 g4 g0 g6 e ");

    // reading before the residues arrive fails, and fails again: no stale residues
    CSeqVector vec(map, *f.scope, CBioseq_Handle::eVectorCoding_Iupac);
    std::string buf;
    EXPECT_THROW(vec.GetSeqData(0, 12, buf), CObjMgrException);
    EXPECT_THROW(vec.GetSeqData(2, 4, buf), CObjMgrException);

    CRef<CSeq_data> four(new CSeq_data), six(new CSeq_data), gap(new CSeq_data);
    four->SetIupacna().Set("GGTT");
    six->SetIupacna().Set("CCCAAA");
    // Residues are accepted only for a whole segment: 3 does not match the 4 at position 2.
    s_ExpectMsg([&]() { map.LoadSeq_data(2, 3, *four); }, "Invalid segment size");
    map.LoadSeq_data(2, 4, *four);
    map.LoadSeq_data(6, 6, *six);
    // Delivery is once only, as a second load would replace residues that may already have been
    // read.
    s_ExpectMsg([&]() { map.LoadSeq_data(6, 6, *six); }, "object already set");
    EXPECT_TRUE(map.x_IsInstOutdated());
    CSeqVector loaded(map, *f.scope, CBioseq_Handle::eVectorCoding_Iupac);
    loaded.GetSeqData(0, 12, buf);
    EXPECT_EQ(buf, "ACGGTTCCCAAA");
}

TEST(SeqMapSplit, GapDataDeliveredAsResiduesStaysAGap)
{
    SEditFixture f("repr delta, mol dna, length 4, ext delta { literal { length 4 } }");
    CSeqMap& map = f.Map();
    CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(1));
    // An invalid length as the size makes the region run to the end of the map.
    map.SetRegionInChunk(*chunk, 0, kInvalidSeqPos);
    CRef<CSeq_data> gap(new CSeq_data);
    gap->SetGap();
    // The segment was marked as data while waiting, so loading gap data has to turn its type back
    // to gap.
    map.LoadSeq_data(0, 4, *gap);
    EXPECT_EQ(s_Segments(map), "e g4 e ");
    EXPECT_EQ(f.Residues(), "NNNN");
}

TEST(BioseqHandle, EmptyHandleAnswersWithoutData)
{
    CBioseq_Handle empty;
    // The state query and the "can" and "or null" calls answer on an empty handle, while a call
    // that needs the sequence itself, such as GetBioseqLength, throws.
    EXPECT_EQ(empty.GetState(), CBioseq_Handle::fState_no_data);
    EXPECT_FALSE(empty.CanGetInst());
    EXPECT_FALSE(empty.CanGetInst_Length());
    EXPECT_FALSE(empty.GetSynonyms());
    EXPECT_FALSE(empty.IsSynonym(Id("lcl|x")));
    EXPECT_FALSE(empty.GetInitialSeqIdOrNull());
    EXPECT_FALSE(empty.GetParentEntry());
    EXPECT_THROW(empty.GetBioseqLength(), CCoreException);
}

TEST(BioseqHandle, AccessIdPrefersGiThenAccession)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    // The ids are listed with the best one last, so the choice cannot come from their order.
    struct { const char* ids; const char* access; } cases[] = {
        { "local str \"x\", ddbj { accession \"DB000001\" }, gi 5", "gi|5" },
        { "local str \"x\", ddbj { accession \"DB000001\" }", "dbj|DB000001" },
        { "local str \"x\"", "lcl|x" },
    };
    for (const auto& c : cases) {
        CScope scope(*om);
        CRef<CSeq_entry> entry = ReadEntry(SeqText(c.ids, "ACGT", "dna"));
        CBioseq_Handle bh = scope.AddTopLevelSeqEntry(*entry).GetTSE_Handle()
            .GetBioseqHandle(Id("lcl|x"));
        ASSERT_TRUE(bh) << c.ids;
        // a handle got by an id answers with that id
        EXPECT_EQ(bh.GetAccessSeq_id_Handle(), Id("lcl|x"));
        // Looking up by the Bioseq object involves no id, so the handle has to choose one: the gi,
        // else the accession, else the local id.
        CBioseq_Handle bare = scope.GetBioseqHandle(*bh.GetCompleteBioseq());
        EXPECT_EQ(bare.GetAccessSeq_id_Handle(), Id(c.access)) << c.ids;
    }
}

TEST(BioseqHandle, RangeLocationsAndVectors)
{
    SFixture f;
    CBioseq_Handle bh = f.Get("na1");
    // Start and stop both 0 stand for the entire sequence. Without a strand that gives a whole
    // location, but a strand can only be stored on an interval, so it becomes 0..9. Other ranges
    // are taken as given and not cut to the length of 10.
    struct { TSeqPos start, stop; ENa_strand strand; const char* loc; } cases[] = {
        { 0, 0, eNa_strand_unknown, "whole" },
        { 0, 0, eNa_strand_minus, "int 0..9 strand 2" },
        { 10, 20, eNa_strand_unknown, "int 10..20" },
        { 0, 20, eNa_strand_plus, "int 0..20 strand 1" },
    };
    for (const auto& c : cases) {
        CRef<CSeq_loc> loc = bh.GetRangeSeq_loc(c.start, c.stop, c.strand);
        std::string text = loc->IsWhole() ? "whole"
            : "int " + std::to_string(loc->GetInt().GetFrom()) + ".." +
              std::to_string(loc->GetInt().GetTo()) +
              (loc->GetInt().IsSetStrand()
               ? " strand " + std::to_string(int(loc->GetInt().GetStrand())) : "");
        EXPECT_EQ(text, c.loc);
    }
    CSeqVector minus = bh.GetSeqVector(CBioseq_Handle::eVectorStrand_Minus);
    EXPECT_EQ(minus.GetCoding(), CSeq_data::e_Vorn4na);
    EXPECT_EQ(minus.GetStrand(), eNa_strand_minus);
    // A strand value outside the enum is read as plus.
    EXPECT_EQ(bh.GetSeqVector(CBioseq_Handle::EVectorStrand(7)).GetStrand(), eNa_strand_plus);
    EXPECT_TRUE(bh.IsNa());
    EXPECT_FALSE(f.Get("prot").IsNa());
    EXPECT_TRUE(f.Get("prot").IsAa());
    EXPECT_EQ(f.Get("delta").GetInst_Repr(), CSeq_inst::eRepr_delta);
    // The instance of delta has no length field, although GetBioseqLength computes 22 from its
    // segments.
    EXPECT_FALSE(f.Get("delta").IsSetInst_Length());
    CSeq_entry_Handle parent = bh.GetParentEntry();
    ASSERT_TRUE(parent);
    // The parent is the entry of the single sequence, and the top-level entry is the set around
    // it.
    EXPECT_FALSE(parent == bh.GetTopLevelEntry());
}

TEST(BioseqHandle, ContainsSegmentByDepth)
{
    SFixture f;
    // ref -> na1 directly; a delta over ref reaches na1 only one level down
    CRef<CSeq_entry> outer = ReadEntry("Seq-entry ::= " + s_Seq(
        "outer", "repr delta, mol dna, ext delta { loc whole local str \"ref\" }"));
    f.scope->AddTopLevelSeqEntry(*outer);
    CBioseq_Handle bh = f.Get("outer");
    // The depth counts the levels entered below the first one, so 0 already sees the references
    // written in the sequence itself.
    EXPECT_TRUE(bh.ContainsSegment(f.Get("ref"), 0));
    EXPECT_FALSE(bh.ContainsSegment(f.Get("na1"), 0));
    EXPECT_TRUE(bh.ContainsSegment(f.Get("na1"), 1));
    EXPECT_FALSE(f.Get("na1").ContainsSegment(Id("lcl|nowhere"), 3));
    CRef<CSeq_entry> lost = ReadEntry("Seq-entry ::= " + s_Seq(
        "lost", "repr delta, mol dna, length 4, ext delta { loc int { from 0, to 3, "
        "id local str \"nowhere\" } }"));
    f.scope->AddTopLevelSeqEntry(*lost);
    // The match is made by id, so a segment is found even when its target cannot be resolved.
    EXPECT_TRUE(f.Get("lost").ContainsSegment(Id("lcl|nowhere"), 0));
}

TEST(SeqMap, CanResolveRangeLevelByLevel)
{
    SFixture f;
    CBioseq_Handle seg = f.Get("seg");
    const CSeqMap& map = seg.GetSeqMap();
    CScope* scope = f.scope.GetPointer();
    SSeqMapSelector sel(SSeqMapSelector::fStopDefault, 4294967295u);
    // The top entry limits which references may be followed; na1 is in the same set as seg, so
    // both segments resolve.
    sel.SetTopTSE(seg.GetTSE_Handle());
    EXPECT_TRUE(map.CanResolveRange(scope, sel));
    // at depth 0 the references count nothing
    sel.SetResolveCount(0);
    EXPECT_FALSE(map.CanResolveRange(scope, sel));
    // without a top entry the plain walk counts every stop
    EXPECT_TRUE(map.CanResolveRange(scope, 0, 8, eNa_strand_plus, 0,
                                    SSeqMapSelector::fStopDefault));
    // ranges at or past the end, or ending beyond it
    EXPECT_FALSE(map.CanResolveRange(scope, 8, 1, eNa_strand_plus, 10,
                                     SSeqMapSelector::fStopDefault));
    EXPECT_FALSE(map.CanResolveRange(scope, 2, 7, eNa_strand_plus, 10,
                                     SSeqMapSelector::fStopDefault));

    CRef<CSeq_entry> lost = ReadEntry("Seq-entry ::= " + s_Seq(
        "half", "repr seg, mol dna, length 8, ext seg { int { from 0, to 3, id local str "
        "\"na1\" }, int { from 0, to 3, id local str \"nowhere\" } }"));
    f.scope->AddTopLevelSeqEntry(*lost);
    CBioseq_Handle half = f.Get("half");
    SSeqMapSelector deep(SSeqMapSelector::fStopDefault, 4294967295u);
    deep.SetTopTSE(half.GetTSE_Handle());
    // One unresolved reference spoils the range that contains it. Limiting the range to 0..3, as
    // done next, leaves just the reference to na1.
    EXPECT_FALSE(half.GetSeqMap().CanResolveRange(scope, deep));
    deep.SetRange(0, 4);
    EXPECT_TRUE(half.GetSeqMap().CanResolveRange(scope, deep));
}

TEST(SeqMapEdit, WriteBackForms)
{
    // The expected forms end with the length, which the write-back has to compute for the cases
    // that state none: 4 + 2 for seg and 2 + 5 + 2 for delta. A "u" marks a literal with fuzz, and
    // a "-" an interval that has a strand set.
    struct { const char* inst; const char* form; } cases[] = {
        { "repr raw, mol dna, length 4, seq-data iupacna \"ACGT\"", "raw data 4" },
        { "repr virtual, mol dna, length 6", "virtual 6" },
        { "repr seg, mol dna, ext seg { int { from 0, to 3, id local str \"na1\" }, "
          "int { from 5, to 6, strand minus, id local str \"na1\" } }", "seg 0..3 5..6- 6" },
        { "repr delta, mol dna, ext delta { literal { length 2, seq-data iupacna \"AC\" }, "
          "literal { length 5, fuzz lim unk }, loc int { from 1, to 2, id local str \"na1\" } }",
          "delta lit2 lit5u 1..2 9" },
    };
    for (const auto& c : cases) {
        CRef<CSeq_inst> inst = s_Read<CSeq_inst>(std::string("Seq-inst ::= { ") + c.inst + " }");
        CSeqMap map(*inst);
        CSeq_inst out;
        // The seg case is given an empty seg extension beforehand, so that the output has the same
        // kind of extension as the input.
        if (inst->IsSetExt() && inst->GetExt().IsSeg()) {
            out.SetExt().SetSeg();
        }
        out.SetRepr(inst->GetRepr());
        out.SetMol(inst->GetMol());
        ASSERT_TRUE(map.x_DoUpdateSeq_inst(out));
        std::string form;
        // Seq-data is tested first and the extension kind last, as the raw and virtual forms have
        // no extension to look into.
        if (out.IsSetSeq_data()) {
            form = "raw data " + std::to_string(out.GetLength());
        }
        else if (out.GetRepr() == CSeq_inst::eRepr_virtual) {
            form = "virtual " + std::to_string(out.GetLength());
        }
        else if (out.GetExt().IsSeg()) {
            form = "seg";
            for (const auto& loc : out.GetExt().GetSeg().Get()) {
                form += " " + std::to_string(loc->GetInt().GetFrom()) + ".." +
                    std::to_string(loc->GetInt().GetTo()) +
                    (loc->GetInt().IsSetStrand() ? "-" : "");
            }
            form += " " + std::to_string(out.GetLength());
        }
        else {
            form = "delta";
            for (const auto& d : out.GetExt().GetDelta().Get()) {
                if (d->IsLiteral()) {
                    form += " lit" + std::to_string(d->GetLiteral().GetLength()) +
                        (d->GetLiteral().IsSetFuzz() ? "u" : "");
                }
                else {
                    form += " " + std::to_string(d->GetLoc().GetInt().GetFrom()) + ".." +
                        std::to_string(d->GetLoc().GetInt().GetTo());
                }
            }
            form += " " + std::to_string(out.GetLength());
            EXPECT_EQ(out.GetRepr(), CSeq_inst::eRepr_delta);
        }
        EXPECT_EQ(form, c.form) << c.inst;
    }
}

namespace {

// one residue a byte into two or four a byte, first residue highest
std::string s_Pack(const std::string& residues, int per_byte)
{
    // Rounds up, so 5 residues at two a byte take 3 bytes. Unused low bits of the last byte stay
    // 0.
    std::string out((residues.size() + per_byte - 1) / per_byte, '\0');
    int bits = 8 / per_byte;
    for (size_t i = 0; i < residues.size(); ++i) {
        // With four residues a byte the shifts are 6, 4, 2, 0, and with two they are 4 and 0.
        int shift = 8 - bits * int(i % per_byte + 1);
        out[i / per_byte] = char(out[i / per_byte] | ((residues[i] & ((1 << bits) - 1)) << shift));
    }
    return out;
}

std::string s_Packed(CSeqVector& vec, TSeqPos from = 0, TSeqPos to = kInvalidSeqPos)
{
    // The leftover text shows that the call replaces the buffer instead of appending, also when
    // the range is empty.
    std::string buf = "stale";
    vec.GetPackedSeqData(buf, from, to);
    return buf;
}

std::string s_Unpacked(CSeqVector& vec, TSeqPos from, TSeqPos to)
{
    // The end is clipped here just as the packed read clips it, so both sides of a comparison
    // cover the same residues.
    std::string buf;
    vec.GetSeqData(from, std::min(to, vec.size()), buf);
    return buf;
}

} // namespace

TEST(SeqVectorPack, FixedBytes)
{
    // The data byte 1B holds A, C, G, T and the next byte the last A; the remaining bits are not
    // part of the sequence.
    SFixture f;
    // A C G T A: 4na 1 2 4 8 1, 2na 0 1 2 3 0
    CRef<CSeq_entry> e = ReadEntry("Seq-entry ::= " + s_Seq("five",
        "repr raw, mol dna, length 5, seq-data vorn2na '1B00'H"));
    f.scope->AddTopLevelSeqEntry(*e);
    CSeqVector vec = f.Get("five").GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn);
    vec.SetCoding(CSeq_data::e_Vorn4na);
    EXPECT_EQ(s_Packed(vec), std::string("\x12\x48\x10", 3));
    vec.SetCoding(CSeq_data::e_Vorn2na);
    EXPECT_EQ(s_Packed(vec), std::string("\x1b\x00", 2));
    vec.SetCoding(CSeq_data::e_Iupacna);
    EXPECT_EQ(s_Packed(vec), "ACGTA");
    // Empty ranges and ranges past the end give no bytes and no error, and an end beyond the size
    // is clipped.
    EXPECT_EQ(s_Packed(vec, 3, 3), "");
    EXPECT_EQ(s_Packed(vec, 7, 9), "");
    EXPECT_EQ(s_Packed(vec, 3, 100), "TA");

    // gaps: N in iupacna, 0 in 4na; the two pieces of odd length share a byte
    CSeqVector delta = f.Get("delta").GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac);
    EXPECT_EQ(s_Packed(delta, 2, 9), "GTNNNNN");
    delta.SetCoding(CSeq_data::e_Vorn4na);
    // One T, code 8, and four gap positions make 5 residues, so the third byte is half padding.
    EXPECT_EQ(s_Packed(delta, 3, 8), std::string("\x80\x00\x00", 3));
    // minus strand of stored 4na: reverse complement
    CSeqVector na4 = f.Get("na4").GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn,
                                               eNa_strand_minus);
    EXPECT_EQ(s_Packed(na4), std::string("\x12\x24\x80", 3));  // A C C G T
}

TEST(SeqVectorPack, Errors)
{
    SFixture f;
    CSeqVector delta = f.Get("delta").GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn);
    delta.SetCoding(CSeq_data::e_Vorn2na);
    std::string buf;
    // Two bits have no spare value for a gap, so packing must stop unless a randomizer supplies a
    // base.
    s_ExpectMsg([&] { delta.GetPackedSeqData(buf, 0, 10); },
                "Cannot fill VORN2na gap without randomizer");
    // The same vector still works for a range that ends where the gap begins, so the failure
    // belongs to the range and not to the vector.
    EXPECT_EQ(s_Packed(delta, 0, 4), std::string("\x1b", 1));  // before the gap
    delta.SetCoding(CSeq_data::e_not_set);
    s_ExpectMsg([&] { delta.GetPackedSeqData(buf, 0, 4); },
                "Can not pack data using the selected coding: 0");
    // the range check reads through the vector's iterator, which cannot
    // serve these codings
    delta.SetCoding(CSeq_data::e_Vornpna);
    s_ExpectMsg([&] { delta.GetPackedSeqData(buf, 0, 4); },
                "CSeqVector::GetPackedSeqData: cannot get seq-data in range: 0-4");
    CSeqVector prot = f.Get("prot").GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn);
    prot.SetCoding(CSeq_data::e_Vorn4na);
    // A protein cannot be read in a nucleotide coding, and this shows as an unreadable range
    // rather than as an unsupported coding.
    s_ExpectMsg([&] { prot.GetPackedSeqData(buf, 0, 3); },
                "CSeqVector::GetPackedSeqData: cannot get seq-data in range: 0-3");
}

// Every representation, strand, coding and range agrees with the residues
// read one a byte; long pieces of odd lengths cross the 1024-residue chunks
// and put stored 2na and 4na data out of phase with the output.
TEST(SeqVectorPack, AgreesWithTheResiduesRead)
{
    SFixture f;
    // The fixed seed makes the generated data the same on each run, so a failure can be repeated.
    CRandom gen(11);
    std::string hex2, hex4;
    const char* digits = "0123456789ABCDEF";
    // 700 hex digits hold two residues each, which gives the 1400 of long2.
    for (int i = 0; i < 700; ++i) hex2 += digits[gen.GetRandIndex(16)];
    // Digits run from 1 to F; 0 is left out because it is the gap code, so long4 has ambiguities
    // but no gap codes.
    for (int i = 0; i < 1500; ++i) hex4 += digits[1 + gen.GetRandIndex(15)];
    CRef<CSeq_entry> e = ReadEntry("Seq-entry ::= set { seq-set { " + s_Seq("long2",
        "repr raw, mol dna, length 1400, seq-data vorn2na '" + hex2 + "'H") + ", " +
        s_Seq("long4", "repr raw, mol dna, length 1500, seq-data vorn4na '" + hex4 + "'H") + ", " +
        s_Seq("mixed", "repr delta, mol dna, ext delta { "
              "literal { length 1, seq-data iupacna \"C\" }, "
              "loc int { from 3, to 1302, id local str \"long2\" }, "
              "literal { length 1029 }, "
              "loc int { from 1, to 1111, id local str \"long4\" }, "
              "loc int { from 2, to 1200, strand minus, id local str \"long2\" }, "
              "literal { length 3, seq-data vorn4na '124F'H } }") + " } }");
    f.scope->AddTopLevelSeqEntry(*e);

    const char* ids[] = { "na1", "na2", "na4", "na2bit", "delta", "seg", "ref", "virt",
                          "long2", "long4", "mixed" };
    const ENa_strand strands[] = { eNa_strand_plus, eNa_strand_minus };
    for (const char* id : ids) {
        for (ENa_strand strand : strands) {
            CSeqVector vec = f.Get(id).GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn, strand);
            // The packed and the plain read must see the same random bases, so both go through
            // this one vector and its one randomizer.
            vec.SetRandomizeAmbiguities(5u);
            TSeqPos n = vec.size();
            // Odd starts shift the output against the stored bytes, and 1022..2100 crosses the
            // chunk edges of the long sequences. For the short ones some starts lie at or past the
            // end and are skipped below.
            const TSeqPos ranges[][2] = { {0, n}, {1, n}, {3, n > 3 ? n - 1 : n},
                                          {n / 3, n / 2 + 1}, {1022, 2100} };
            for (const auto& r : ranges) {
                if (r[0] >= n) continue;
                SCOPED_TRACE(std::string(id) + " strand " + std::to_string(int(strand)) +
                             " " + std::to_string(r[0]) + ".." + std::to_string(r[1]));
                vec.SetCoding(CSeq_data::e_Iupacna);
                // In this coding a residue takes a whole byte, so packed and plain data are the
                // same.
                EXPECT_EQ(s_Packed(vec, r[0], r[1]), s_Unpacked(vec, r[0], r[1]));
                vec.SetCoding(CSeq_data::e_Vorn4na);
                // The plain read is packed by s_Pack, a second and simpler way to the same bytes,
                // two residues to a byte here and four below.
                EXPECT_EQ(s_Packed(vec, r[0], r[1]), s_Pack(s_Unpacked(vec, r[0], r[1]), 2));
                // the randomizer gives gaps and ambiguities the bases the
                // iterator reads there
                vec.SetCoding(CSeq_data::e_Vorn2na);
                EXPECT_EQ(s_Packed(vec, r[0], r[1]), s_Pack(s_Unpacked(vec, r[0], r[1]), 4));
            }
        }
    }
}
