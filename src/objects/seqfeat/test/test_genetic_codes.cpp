// The built-in genetic codes, the lookups of one code, codon numbering and
// translation by the state machine of a table, with ambiguous bases.

#include <objects/seqfeat/Gen_code_table.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;
// Checks genetic codes at three levels: the shared table of built-in codes, single CGenetic_code
// objects made of a list of elements, and the CTrans_table state machines built from codes. A
// codon is fed to a machine base by base, and the state reached gives its residue, start mark and
// stop flag. The table of codes is shared by the tests, so the one that loads another table saves
// the built-in one first and loads it back at its end.
typedef CGen_code_table T;

namespace {

// Position i in both strings belongs to codon i, with the bases numbered T, C, A, G from 0. ATG is
// 2*16 + 0*4 + 3 = 35, and both strings hold M there.
const std::string kCode1 = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
const std::string kStarts1 = "---M------**--*----M---------------M----------------------------";

// Only e_Id uses the number, and the text is ignored for it. A choice outside the switch returns
// an element with nothing set.
CRef<CGenetic_code::C_E> s_Element(CGenetic_code::C_E::E_Choice which, const std::string& s,
                                   int id = 0)
{
    CRef<CGenetic_code::C_E> e(new CGenetic_code::C_E);
    switch (which) {
    case CGenetic_code::C_E::e_Name:     e->SetName(s); break;
    case CGenetic_code::C_E::e_Id:       e->SetId(id); break;
    case CGenetic_code::C_E::e_Vorneaa:  e->SetVorneaa(s); break;
    case CGenetic_code::C_E::e_Svorneaa: e->SetSvorneaa(s); break;
    default: break;
    }
    return e;
}

// Starts from state 0 and takes one step per letter. A longer text simply keeps stepping, so the
// result describes its last three bases.
int s_State(const char* codon)
{
    int state = 0;
    for (const char* p = codon;  *p;  ++p) {
        state = CTrans_table::AdvanceState(state, Uint1(*p));
    }
    return state;
}

// Returns the message of a CException so that a test can compare its exact text. Exceptions of
// other types pass through, and the fixed text marks a call that threw nothing.
std::string s_Failure(std::function<void()> f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "(no failure)";
}

} // namespace

TEST(GeneticCodes, TheBuiltInTable)
{
    const CGenetic_code_table& table = T::GetCodeTable();
    // The comparison covers order as well as content; the ids skip 7, 8 and 17 to 20.
    std::vector<int> ids;
    for (const CRef<CGenetic_code>& gc : table.Get()) {
        ids.push_back(gc->GetId());
        EXPECT_EQ(gc->GetVorneaa().size(), 64u) << gc->GetId();
        EXPECT_EQ(gc->GetSvorneaa().size(), 64u) << gc->GetId();
    }
    EXPECT_EQ(ids, (std::vector<int>{ 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 21,
                                      22, 23, 24, 25, 26, 27, 28, 29, 30, 31 }));
    EXPECT_EQ(table.Get().front()->GetName(), "Standard");
    EXPECT_EQ(T::GetVorneaa(1), kCode1);
    EXPECT_EQ(T::GetSvorneaa(1), kStarts1);
    // Asking for the string of an unknown id gives empty text, whereas GetTransTable throws for an
    // unknown number.
    for (int id : { 0, 7, 8, 100, -1 }) {
        EXPECT_EQ(T::GetVorneaa(id), "") << id;
    }
    // CTG (codon 19) is leucine in codes 27 to 30; only code 26 reads alanine
    EXPECT_EQ(T::GetVorneaa(26)[19], 'A');
    for (int id : { 27, 28, 29, 30 }) {
        EXPECT_EQ(T::GetVorneaa(id)[19], 'L') << id;
    }
}

TEST(GeneticCodes, CodonNumbering)
{
    // C is 1, T is 0 and G is 3, so the index is 1*16 + 0*4 + 3 = 19.
    EXPECT_EQ(T::CodonToIndex("CTG"), 19);
    EXPECT_EQ(T::IndexToCodon(35), "ATG");
    EXPECT_EQ(T::IndexToCodon(0), "TTT");
    EXPECT_EQ(T::IndexToCodon(63), "GGG");
    EXPECT_EQ(T::IndexToCodon(64), "");
    EXPECT_EQ(T::IndexToCodon(-1), "");
    // Case is ignored and U counts as T.
    for (const char* codon : { "ATG", "atg", "AUG", "aUg" }) {
        EXPECT_EQ(T::CodonToIndex(codon), 35) << codon;
    }
    // An ambiguous base or a length other than three has no single index, hence -1.
    for (const char* codon : { "ANG", "AT", "ATGA", "" }) {
        EXPECT_EQ(T::CodonToIndex(codon), -1) << codon;
    }
    EXPECT_EQ(T::CodonToIndex('G', 'G', 'G'), 63);
    for (int i = 0;  i < 64;  ++i) {
        EXPECT_EQ(T::CodonToIndex(T::IndexToCodon(i)), i);
    }
}

TEST(GeneticCodes, TranslationOfCode1)
{
    const CTrans_table& tt = T::GetTransTable(1);
    // An ambiguous codon gets the answer shared by the codons it covers, else X. MTG covers ATG
    // (M) and CTG (L), so its residue is X, yet both are starts and the mark is M. YTR covers four
    // leucine codons, but only TTG and CTG start, so its mark is X.
    struct SCase { const char* codon; char residue; char start; bool stop; };
    const SCase cases[] = {
        { "ATG", 'M', 'M', false }, { "AUG", 'M', 'M', false }, { "atg", 'M', 'M', false },
        { "TAA", '*', '-', true },  { "TAR", '*', '-', true },  { "TRA", '*', '-', true },
        { "GAY", 'D', '-', false }, { "GAR", 'E', '-', false }, { "RAY", 'B', '-', false },
        { "SAR", 'Z', '-', false }, { "MTY", 'J', '-', false }, { "ATH", 'I', '-', false },
        { "TTG", 'L', 'M', false }, { "CTG", 'L', 'M', false }, { "YTR", 'L', 'X', false },
        { "MTG", 'X', 'M', false }, { "HTG", 'X', 'M', false }, { "NNN", 'X', 'X', false },
        { "ATN", 'X', 'X', false }, { "ATX", 'X', 'X', false }, { "A-G", 'X', '-', false },
        { "AZG", 'X', '-', false }, { "TGA", '*', '-', true },  { "TGG", 'W', '-', false },
    };
    for (const SCase& c : cases) {
        int s = s_State(c.codon);
        EXPECT_EQ(tt.ResidueOfState(s), c.residue) << c.codon;
        EXPECT_EQ(tt.StartMarkOfState(s), c.start) << c.codon;
        EXPECT_EQ(tt.IsStopState(s), c.stop) << c.codon;
    }
    // A state is 1 plus three base-16 digits, with A as 1, C as 2, G as 4, T as 8 and an ambiguous
    // base as their sum. ATG is 1*256 + 8*16 + 4 + 1 = 389; NNN has 15 in each place, giving 4096.
    EXPECT_EQ(s_State("ATG"), 389);
    EXPECT_EQ(s_State("TAA"), 2066);
    EXPECT_EQ(s_State("NNN"), 4096);
    EXPECT_EQ(s_State("ATX"), s_State("ATN"));
    // ATG is the ordinary start, so only other starts such as TTG count as alternative.
    EXPECT_FALSE(tt.IsAlternativeStartState(389));
    EXPECT_TRUE(tt.IsAlternativeStartState(s_State("TTG")));
    // the first base from state 0, and three more bases forget the first
    EXPECT_EQ(CTrans_table::AdvanceState(0, 'G'), 4081 + 4);
    EXPECT_EQ(s_State("CCCATG"), 389);
    // The entry for a state is the state of its reverse complement, here CAT for ATG.
    EXPECT_EQ(CTrans_table::sm_RvCmpState[389], s_State("CAT"));
    // states out of range read as nothing
    EXPECT_EQ(CTrans_table::AdvanceState(4097, 'A'), 0);
    EXPECT_EQ(tt.ResidueOfState(-1), 0);
    EXPECT_FALSE(tt.IsStopState(5000));
    // code 2 reads TGA as W and AGA as a stop
    const CTrans_table& mito = T::GetTransTable(2);
    EXPECT_EQ(mito.ResidueOfState(s_State("TGA")), 'W');
    EXPECT_TRUE(mito.IsStopState(s_State("AGA")));
}

TEST(GeneticCodes, TablesById)
{
    // Comparing addresses shows that a repeated request returns the same table object.
    EXPECT_EQ(&T::GetTransTable(11), &T::GetTransTable(11));
    EXPECT_EQ(s_Failure([] { T::GetTransTable(7); }), "Unable to find genetic code number 7");
    EXPECT_EQ(s_Failure([] { T::GetTransTable(-3); }), "Unable to find genetic code number -3");
    EXPECT_EQ(s_Failure([] { T::GetTransTable(1000); }),
              "Unable to find genetic code number 1000");

    // Through a CGenetic_code, ids 7, 0 and 8 are redirected to tables 4, 1 and 1, though the bare
    // number 7 throws above.
    struct SCase { int id; int table; };
    for (SCase c : { SCase{ 7, 4 }, SCase{ 0, 1 }, SCase{ 8, 1 }, SCase{ 31, 31 } }) {
        CGenetic_code gc;
        gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Id, "", c.id));
        EXPECT_EQ(&T::GetTransTable(gc), &T::GetTransTable(c.table)) << c.id;
    }

    // Both strings are present here, but this lookup goes by id and refuses them; a CTrans_table
    // can be built from them directly.
    CGenetic_code strings;
    strings.Set().push_back(s_Element(CGenetic_code::C_E::e_Vorneaa, kCode1));
    strings.Set().push_back(s_Element(CGenetic_code::C_E::e_Svorneaa, kStarts1));
    EXPECT_EQ(s_Failure([&] { T::GetTransTable(strings); }),
              "GetTransTable without ID not yet supported");
    CGenetic_code named;
    named.Set().push_back(s_Element(CGenetic_code::C_E::e_Name, "x"));
    EXPECT_EQ(s_Failure([&] { T::GetTransTable(named); }),
              "GetTransTable does not have sufficient information");
}

TEST(GeneticCodes, TablesOfOneCode)
{
    CGenetic_code gc;
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Vorneaa, kCode1));
    EXPECT_EQ(s_Failure([&] { CTrans_table t(gc); }), "Could not find vorneaa and svorneaa");
    // a string of the wrong length is refused rather than left untranslated
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Svorneaa, kStarts1.substr(1)));
    EXPECT_EQ(s_Failure([&] { CTrans_table t(gc); }),
              "vorneaa and svorneaa must hold one letter for each of the 64 codons");
    // the last svorneaa counts
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Svorneaa, std::string(64, '-')));
    CTrans_table t(gc);
    EXPECT_EQ(t.StartMarkOfState(389), '-');
    EXPECT_EQ(t.ResidueOfState(389), 'M');
}

TEST(GeneticCodes, LookupsOfOneCode)
{
    CGenetic_code gc;
    // 255 is the answer when the list holds no id element.
    EXPECT_EQ(gc.GetId(), 255);
    EXPECT_EQ(gc.GetName(), "");
    // With no id element present, SetId adds one; later it rewrites each id element already there,
    // as the loop below checks.
    gc.SetId(5);
    EXPECT_EQ(gc.GetId(), 5);
    ASSERT_EQ(gc.Get().size(), 1u);
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Id, "", 9));
    gc.SetId(6);
    for (const auto& e : gc.Get()) {
        EXPECT_EQ(e->GetId(), 6);
    }
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Name, "first"));
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Name, "second"));
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Vorneaa, "A"));
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Vorneaa, "B"));
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Svorneaa, "C"));
    gc.Set().push_back(s_Element(CGenetic_code::C_E::e_Svorneaa, "D"));
    // With duplicates, the first name and the first vorneaa count, but the last svorneaa does.
    EXPECT_EQ(gc.GetName(), "first");
    EXPECT_EQ(gc.GetVorneaa(), "A");
    EXPECT_EQ(gc.GetSvorneaa(), "D");
    // an answer given once does not go stale when the elements change
    gc.Set().front()->SetId(12);
    EXPECT_EQ(gc.GetId(), 12);
    for (auto& e : gc.Set()) {
        if (e->IsVorneaa()) {
            e->SetVorneaa("Z");
            break;
        }
    }
    EXPECT_EQ(gc.GetVorneaa(), "Z");
}

TEST(GeneticCodes, LoadingAnotherTable)
{
    // Bound before any load, so that the text can be compared again after the table has been
    // replaced.
    const std::string& before = T::GetVorneaa(1);
    std::ostringstream saved;
    {
        // The inner scope destroys the stream, so its output is complete before saved is read.
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnText, saved));
        out->Write(&T::GetCodeTable(), T::GetCodeTable().GetThisTypeInfo());
    }
    auto load = [](const std::string& text) {
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
        T::LoadTransTable(*in);
    };
    // a text without its header fails and leaves the table in place
    EXPECT_THROW(load("{ { id 1, vorneaa \"A\", svorneaa \"-\" } }"), CException);
    EXPECT_EQ(T::GetVorneaa(1), kCode1);

    // Loading replaces the table rather than merging into it: code 1 disappears, and ATG reads as
    // K under code 40.
    load("Genetic-code-table ::= { { name \"only\", id 40, vorneaa \"" + std::string(64, 'K') +
         "\", svorneaa \"" + std::string(64, '-') + "\" } }");
    EXPECT_EQ(T::GetVorneaa(1), "");
    EXPECT_EQ(T::GetTransTable(40).ResidueOfState(389), 'K');
    // what was handed out before stays valid
    EXPECT_EQ(before, kCode1);

    // Puts the built-in codes back, which the other tests need in whatever order they run.
    load(saved.str());
    EXPECT_EQ(T::GetVorneaa(1), kCode1);
    EXPECT_EQ(T::GetTransTable(1).ResidueOfState(389), 'M');
}
