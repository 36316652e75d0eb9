// Locations as text: labels, the feature-table text syntax, and the
// reverse complement that its complement wrapper uses.

#include "seq_loc_desc.hpp"
#include <objects/seqloc/seq_loc_from_string.hpp>
#include <objects/seqloc/seq_loc_reverse_complement.hpp>
#include <objects/seqfeat/Feat_id.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace seqloc_test;

namespace {

// GetLabel appends to the string it is given, so the label starts empty here and the result holds
// nothing but the text for loc.
std::string s_Label(const CSeq_loc& loc)
{
    std::string label;
    loc.GetLabel(&label);
    return label;
}

// Only the B end gets a strand, and a null b leaves B unset altogether. The label tests rely on
// both: an unset B prints as "=?", while position 9 on the minus strand prints as "=minus10".
CRef<CSeq_loc> s_Bond(TSeqPos a, const TSeqPos* b)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    CSeq_bond& bond = loc->SetBond();
    bond.SetA().SetId(*Id());
    bond.SetA().SetPoint(a);
    if (b) {
        bond.SetB().SetId(*Id());
        bond.SetB().SetPoint(*b);
        bond.SetB().SetStrand(eNa_strand_minus);
    }
    return loc;
}

// A feature location names no sequence and no position, so the label falls back to "(feat)" and
// GetReverseComplement refuses it.
CRef<CSeq_loc> s_Feat(void)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetFeat().SetGibb(1);
    return loc;
}

} // namespace

TEST(SeqLocLabel, EveryVariant)
{
    CRef<CSeq_loc> fuzzy = Int(0, 99);
    // Each limit shows up on its own end of the label: "lt" on from gives "<1" and "gt" on to
    // gives ">100".
    fuzzy->SetInt().SetFuzz_from(*Lim(CInt_fuzz::eLim_lt));
    fuzzy->SetInt().SetFuzz_to(*Lim(CInt_fuzz::eLim_gt));
    const TSeqPos nine = 9;
    struct SCase { CRef<CSeq_loc> loc; const char* label; };
    // Labels count from 1 and objects from 0, so Int(0, 99) reads 1-100, and c100-1 on a reverse
    // strand. CRange has an open end, so (0, 10) gives 1-10. In a list the id is printed again
    // only when it changes: after lcl|x for the whole sequence, Int(5, 6) is just 6-7. The literal
    // "(?" "?)" is split because two question marks followed by a parenthesis would form a
    // trigraph.
    const SCase cases[] = {
        { Int(0, 99), "lcl|x:1-100" },
        { Int(0, 99, eNa_strand_minus), "lcl|x:c100-1" },
        { Int(0, 99, eNa_strand_both_rev), "lcl|x:c100-1" },
        { Int(0, 99, eNa_strand_plus), "lcl|x:1-100" },
        { fuzzy, "lcl|x:<1->100" },
        { CRef<CSeq_loc>(new CSeq_loc(*Id(), CSeq_loc::TRanges{
              CRange<TSeqPos>(0, 10), CRange<TSeqPos>(19, 30) })), "(lcl|x:1-10, 20-30)" },
        { Mix({ Int(0, 9), Int(19, 29), Int(0, 4, eNa_strand_unknown, "y") }),
          "[lcl|x:1-10, 20-30, lcl|y:1-5]" },
        { Mix({ Int(0, 9, eNa_strand_unknown, "y"), Pnt(3, eNa_strand_unknown, "y"), Whole(),
                Int(5, 6) }), "[lcl|y:1-10, 4, lcl|x, 6-7]" },
        { Pnt(4, eNa_strand_plus), "lcl|x:plus5" },
        { Pnt(4), "lcl|x:5" },
        { CRef<CSeq_loc>(new CSeq_loc(*Id(), CSeq_loc::TPoints{ 0, 9 }, eNa_strand_minus)),
          "(lcl|x:1, 10)" },
        { Whole(), "lcl|x" },
        { Empty(), "{lcl|x}" },
        { Null(), "~" },
        { CRef<CSeq_loc>(new CSeq_loc), "(?" "?)" },
        { s_Feat(), "(feat)" },
        { s_Bond(0, nullptr), "lcl|x:1=?" },
        { s_Bond(0, &nine), "lcl|x:1=minus10" },
        { Mix({ Null(), Int(0, 9) }), "[~, lcl|x:1-10]" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.label, s_Label(*c.loc)) << Desc(*c.loc);
    }
    // Text already in the string must survive, since callers build longer labels piece by piece.
    // The null pointer in the last call must be accepted without a crash.
    std::string label = "before ";
    Whole()->GetLabel(&label);
    EXPECT_EQ("before lcl|x", label);
    Whole()->GetLabel(nullptr);
}

TEST(SeqLocReverseComplement, EveryVariant)
{
    CRef<CSeq_loc> fuzzy = Int(10, 20);
    // The limit belongs to the lower coordinate, not to the biological start, so it stays on from
    // when the strand flips: "<10..20-".
    fuzzy->SetInt().SetFuzz_from(*Lim(CInt_fuzz::eLim_lt));
    CRef<CSeq_loc> equiv(new CSeq_loc(CSeq_loc::e_Equiv));
    equiv->SetEquiv().Set().push_back(Int(1, 2));
    equiv->SetEquiv().Set().push_back(Pnt(5, eNa_strand_minus));
    const TSeqPos nine = 9;
    struct SCase { CRef<CSeq_loc> loc; const char* result; };
    // An unset strand counts as plus and becomes minus, both and both_rev swap, and other stays as
    // it is. Packed intervals and mixes also reverse their order, so 1..5, 10..20 turns into
    // 10..20-, 1..5-. The parts of an equiv keep their order, since they are alternatives and not
    // a sequence of steps, and packed points keep theirs under the one new strand.
    const SCase cases[] = {
        { Int(10, 20), "10..20-" },
        { fuzzy, "<10..20-" },
        { Int(10, 20, eNa_strand_plus), "10..20-" },
        { Int(10, 20, eNa_strand_minus), "10..20+" },
        { Int(10, 20, eNa_strand_both), "10..20r" },
        { Int(10, 20, eNa_strand_both_rev), "10..20b" },
        { Int(10, 20, eNa_strand_other), "10..20o" },
        { Pnt(5, eNa_strand_minus), "@5+" },
        { CRef<CSeq_loc>(new CSeq_loc(*Id(), CSeq_loc::TRanges{
              CRange<TSeqPos>(1, 6), CRange<TSeqPos>(10, 21) }, eNa_strand_plus)),
          "pint{10..20-, 1..5-}" },
        { CRef<CSeq_loc>(new CSeq_loc(*Id(), CSeq_loc::TPoints{ 1, 5 })), "ppnt-{1,5}" },
        { Mix({ Int(1, 5), Pnt(9, eNa_strand_plus) }), "{@9-, 1..5-}" },
        { equiv, "eq{1..2-, @5+}" },
        { Whole(), "whole()" },
        { Empty(), "empty()" },
        { Null(), "null" },
        // the ends of a bond trade places, as the parts of a list do
        { s_Bond(0, &nine), "bond(@9+=@0-)" },
        { s_Bond(3, nullptr), "bond(@3-=?)" },
    };
    for (const SCase& c : cases) {
        // The description is taken before the call and compared again afterwards, which shows that
        // the input location is left unchanged.
        std::string before = Desc(*c.loc);
        CRef<CSeq_loc> rc(GetReverseComplement(*c.loc, nullptr));
        EXPECT_EQ(c.result, Desc(*rc)) << before;
        EXPECT_EQ(before, Desc(*c.loc));
    }
    for (CRef<CSeq_loc> bad : { s_Feat(), CRef<CSeq_loc>(new CSeq_loc) }) {
        try {
            // The function returns a raw pointer that the caller owns. The delete keeps the object
            // from leaking should the call return instead of throwing.
            delete GetReverseComplement(*bad, nullptr);
            ADD_FAILURE() << "nothing thrown";
        } catch (const CException& e) {
            EXPECT_EQ("CSeq_loc::GetReverseComplement -- unsupported location type", e.GetMsg());
        }
    }
}

namespace {

// The temporary reference from Id() lives until the end of the full expression, so the raw pointer
// stays valid for the whole call.
CRef<CSeq_loc> s_Parse(const char* text)
{
    CGetSeqLocFromStringHelper helper;
    return GetSeqLocFromString(text, Id().GetPointer(), &helper);
}

// Counts how often the parser joins two parts, and adds fOpMergeAbutting to whatever flags the
// parser passes, so that a test can see its override decide the result.
class CCountingHelper : public CGetSeqLocFromStringHelper
{
public:
    CRef<CSeq_loc> Seq_loc_Add(const CSeq_loc& a, const CSeq_loc& b, int flags) override
    {
        ++m_Adds;
        return a.Add(b, flags | CSeq_loc::fOpMergeAbutting, nullptr);
    }
    int m_Adds = 0;
};

} // namespace

TEST(SeqLocFromString, ReadableTexts)
{
    struct SCase { const char* text; const char* result; };
    // Text positions count from 1, so 34..36 becomes 33..35. A lone number gives a point, but 5..5
    // stays an interval of length one. Blanks and the tilde are skipped even inside a number: "3
    // 4" is 34. The complement of a join reverses the parts as well as their strands.
    const SCase cases[] = {
        { "34..36", "33..35" },
        { "34-36", "33..35" },
        { "34to36", "33..35" },
        { "34", "@33" },
        { "5..5", "4..4" },
        { " 3 4 . . 3\t6 ~", "33..35" },
        { "complement(34..36)", "33..35-" },
        { "cOMPLEMENT(34..36)", "33..35-" },
        { "join(1..5,10..20)", "{0..4, 9..19}" },
        { "order(1..5;10..20)", "{0..4, 9..19}" },
        { "1..5,10..20", "{0..4, 9..19}" },
        { "(1..5)", "0..4" },
        { "complement(join(1..5,10..20))", "{9..19-, 0..4-}" },
        { "join(complement(10..20),1..5)", "{9..19-, 0..4}" },
        { "<1..5>", "<0..4>" },
        { "1..5>", "0..4>" },
        { "<1..5", "<0..4" },
        { "<1", "@0<" },
        { "2147483647", "@2147483646" },
    };
    for (const SCase& c : cases) {
        CRef<CSeq_loc> loc = s_Parse(c.text);
        ASSERT_TRUE(loc) << c.text;
        EXPECT_EQ(c.result, Desc(*loc)) << c.text;
    }

    // An accession prefix holds for its own range only. The second range, 30..40, goes back to the
    // id passed in by the caller.
    CRef<CSeq_loc> on_acc = s_Parse("AB123456.1:10..20,30..40");
    ASSERT_TRUE(on_acc && on_acc->IsMix());
    ASSERT_EQ(2u, on_acc->GetMix().Get().size());
    const CSeq_interval& acc_part = on_acc->GetMix().Get().front()->GetInt();
    EXPECT_EQ(9u, acc_part.GetFrom());
    EXPECT_EQ(19u, acc_part.GetTo());
    EXPECT_TRUE(acc_part.GetId().Equals(CSeq_id("AB123456.1")));
    EXPECT_EQ("29..39", Desc(*on_acc->GetMix().Get().back()));

    // parts share the one copy of the given id
    CRef<CSeq_id> given = Id();
    CRef<CSeq_loc> two = GetSeqLocFromString("1..2,5", given.GetPointer(), nullptr);
    ASSERT_TRUE(two);
    const CSeq_id& first = two->GetMix().Get().front()->GetInt().GetId();
    // The location must hold a copy, equal in value but at another address, so that a later change
    // to the caller's id does not reach it.
    EXPECT_NE(given.GetPointer(), &first);
    EXPECT_TRUE(first.Equals(*given));

    CCountingHelper counting;
    CRef<CSeq_loc> joined = GetSeqLocFromString("1..5,6..9,20", Id().GetPointer(), &counting);
    // Three parts need two additions. 1..5 and 6..9 abut and merge into 0..8, while 20 stays a
    // separate point.
    EXPECT_EQ(2, counting.m_Adds);
    EXPECT_EQ("{0..8, @19}", Desc(*joined));
}

TEST(SeqLocFromString, UnreadableTextsGiveNull)
{
    // Failure is reported by a null reference and not by an exception. Several entries sit right
    // beside readable ones: "cOMPLEMENT" is read but "Complement" is not, and "<1" is read but "<"
    // and ">1" are not.
    const char* const texts[] = {
        "", "   ", "AB123456.1 10..20", "AB123456.1:", "ab123456:10..20", "1.5", "1..5,,7",
        ",1..5", "1..5,", "1..5x", "()", "join(1..5", "\"a\"", "1..5\"x\"", "1..", "..5",
        "1..5..7", ">1", "1>", "<", "complement", "Complement(1..5)", "join(1..5)(2)",
        "1..5 join(2..3)",
        // once given a position past every sequence, a start past the end,
        // a thrown overflow, a crash on complement() and lenient wrappers
        "0", "0..5", "5..0", "<0..4", "9..3", "99999999999", "1..99999999999",
        "complement()", "complement(,)", "join(1..5,x)", "order(1..5,..)", "<\"a\"",
        "<(1)", "join(1..5,\"x)", "AB.:1..5",
    };
    for (const char* text : texts) {
        // Declared outside the macro so that it can be tested afterwards, and it is still null if
        // the parser throws.
        CRef<CSeq_loc> loc;
        EXPECT_NO_THROW(loc = s_Parse(text)) << text;
        EXPECT_FALSE(loc) << text << " gave " << (loc ? Desc(*loc) : "");
    }
}
