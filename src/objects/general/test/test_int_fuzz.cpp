// Fuzzy positions mirrored, carried to other positions, added together and
// written as labels.

#include <objects/general/Int_fuzz.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Builds fuzzy values of different kinds, runs them through negating, translating, adding and
// labelling, and compares the outcome with expected texts. The s_ makers give a fresh object to a
// table row, since the operations under test change their object in place. s_Text turns whatever
// kind results into one short string, so a single table can mix kinds and also catches an unwanted
// change of kind.
typedef CInt_fuzz F;

CRef<F> s_Pm(Uint4 d) { CRef<F> f(new F); f->SetP_m(d); return f; }
CRef<F> s_Pct(int c) { CRef<F> f(new F); f->SetPct(c); return f; }
CRef<F> s_Lim(F::ELim l) { CRef<F> f(new F); f->SetLim(l); return f; }
CRef<F> s_Range(Uint4 min, Uint4 max)
{
    CRef<F> f(new F);
    f->SetRange().SetMin(min);
    // Asking for the range again has to give the one already selected, or the min just set would
    // be lost.
    f->SetRange().SetMax(max);
    return f;
}
CRef<F> s_Alt(std::initializer_list<Uint4> v)
{
    CRef<F> f(new F);
    f->SetAlt().assign(v);
    return f;
}

// Limits print as their enum number, so "lim 2" in the tables is eLim_lt and "lim 4" is eLim_tl.
std::string s_Text(const F& f)
{
    switch (f.Which()) {
    case F::e_P_m:   return "pm " + std::to_string(f.GetP_m());
    case F::e_Pct:   return "pct " + std::to_string(f.GetPct());
    case F::e_Lim:   return "lim " + std::to_string(int(f.GetLim()));
    case F::e_Range:
        return "range " + std::to_string(f.GetRange().GetMin()) + ".." +
            std::to_string(f.GetRange().GetMax());
    case F::e_Alt: {
        std::string s = "alt";
        for (Uint4 v : f.GetAlt()) s += " " + std::to_string(v);
        return s;
    }
    default:         return "unset";
    }
}

} // namespace

// Mirroring about n sends p to 2n - p. With n = 100 the range 98..103 gives 200 - 103 = 97 and 200
// - 98 = 102, so the ends trade places and min stays the smaller. The list keeps its order, 99 and
// 104 becoming 101 and 96.
TEST(IntFuzz, Negate)
{
    struct SCase { CRef<F> f; const char* after; };
    const SCase cases[] = {
        { s_Range(98, 103), "range 97..102" },
        { s_Lim(F::eLim_gt), "lim 2" },
        { s_Lim(F::eLim_tl), "lim 3" },
        { s_Lim(F::eLim_circle), "lim 5" },
        { s_Alt({ 99, 104 }), "alt 101 96" },
        { s_Pm(4), "pm 4" },
    };
    for (const SCase& c : cases) {
        c.f->Negate(100);
        EXPECT_EQ(c.after, s_Text(*c.f));
    }
}

// Positions shift by to_pos - from_pos, so 98 moves by 900 to 998. A percentage scales by to_pos /
// from_pos instead: 7 * 100 / 300 is 2.33, kept as 2.
TEST(IntFuzz, AssignTranslated)
{
    struct SCase { CRef<F> from; Uint4 to_pos; Uint4 from_pos; const char* after; };
    const SCase cases[] = {
        { s_Pct(100), 200, 100, "pct 200" },
        { s_Pct(7), 100, 300, "pct 2" },
        { s_Range(98, 103), 1000, 100, "range 998..1003" },
        { s_Lim(F::eLim_tl), 5, 1, "lim 4" },
        { s_Alt({ 10, 20 }), 105, 5, "alt 110 120" },
    };
    for (const SCase& c : cases) {
        F f;
        f.AssignTranslated(*c.from, c.to_pos, c.from_pos);
        EXPECT_EQ(c.after, s_Text(f));
    }
    // the positions a list already held stay, an empty list changes nothing
    CRef<F> f = s_Alt({ 1 });
    f->AssignTranslated(*s_Alt({ 10 }), 20, 10);
    EXPECT_EQ("alt 1 20", s_Text(*f));
    f->AssignTranslated(*s_Alt({}), 20, 10);
    EXPECT_EQ("alt 1 20", s_Text(*f));
}

// Two plus-minus values give 2 + 3 = 5 when widening and their difference, 1, when narrowing. A
// limit keeps its kind and the position moves outward by the plus-minus instead: 97 for gt, 103
// for lt.
TEST(IntFuzz, Add)
{
    struct SCase {
        CRef<F> a; CRef<F> b; F::ECombine mode; Uint4 n; const char* after; Uint4 n_after;
    };
    const SCase cases[] = {
        { s_Pm(2), s_Pm(3), F::eCombine_Widen, 100, "pm 5", 100 },
        { s_Pm(2), s_Pm(3), F::eCombine_Narrow, 100, "pm 1", 100 },
        { s_Lim(F::eLim_gt), s_Pm(3), F::eCombine_Widen, 100, "lim 1", 97 },
        { s_Lim(F::eLim_lt), s_Pm(3), F::eCombine_Widen, 100, "lim 2", 103 },
        { s_Lim(F::eLim_tr), s_Lim(F::eLim_tl), F::eCombine_Widen, 100, "pm 0", 100 },
        // right of 100 is left of 101
        { s_Lim(F::eLim_tr), CRef<F>(new F), F::eCombine_Widen, 100, "lim 4", 101 },
        { s_Lim(F::eLim_unk), s_Lim(F::eLim_unk), F::eCombine_Widen, 100, "lim 0", 100 },
        { s_Lim(F::eLim_unk), s_Lim(F::eLim_unk), F::eCombine_Narrow, 100, "pm 0", 100 },
        { s_Pct(10), CRef<F>(new F), F::eCombine_Widen, 1000, "pct 10", 1000 },
        { s_Range(95, 110), CRef<F>(new F), F::eCombine_Widen, 100, "range 95..110", 100 },
        { s_Alt({ 99, 101 }), CRef<F>(new F), F::eCombine_Widen, 100, "alt 99 101", 100 },
        { s_Lim(F::eLim_circle), CRef<F>(new F), F::eCombine_Widen, 100, "lim 5", 100 },
    };
    for (const SCase& c : cases) {
        // Add may move the position it is given, and the row is const, so it works on a copy.
        Uint4 n = c.n;
        c.a->Add(*c.b, n, 50, c.mode);
        EXPECT_EQ(c.after, s_Text(*c.a));
        EXPECT_EQ(c.n_after, n);
    }
}

// Positions count from 0 and labels from 1, so 9 prints as 10, but range bounds print as stored: 3
// and 7 at position 4 give "<3.7>5".
TEST(IntFuzz, Labels)
{
    struct SCase { CRef<F> f; Uint4 pos; bool right; const char* label; };
    const SCase cases[] = {
        { s_Pm(5), 9, true, "<+-5>10" },
        { s_Range(3, 7), 4, true, "<3.7>5" },
        { s_Pct(20), 0, true, "<20%>1" },
        { s_Lim(F::eLim_tr), 9, true, "10^" },
        { s_Lim(F::eLim_tr), 9, false, "^10" },
        { s_Lim(F::eLim_tl), 9, true, "^10" },
        { s_Lim(F::eLim_gt), 9, true, ">10" },
        { s_Lim(F::eLim_lt), 9, true, "<10" },
        { s_Lim(F::eLim_unk), 9, true, "<?>10" },
        { s_Lim(F::eLim_other), 9, true, "<?>10" },
        { s_Lim(F::eLim_circle), 9, true, "10" },
        { s_Alt({ 1 }), 9, true, "10" },
        { CRef<F>(new F), 9, true, "10" },
    };
    for (const SCase& c : cases) {
        // Text already in the string shows that GetLabel appends and does not overwrite.
        std::string label = "x";
        c.f->GetLabel(&label, c.pos, c.right);
        EXPECT_EQ(std::string("x") + c.label, label);
    }
}
