// RNA references: kind names, product names read and set for every kind,
// transfer-RNA names with their codons, and the non-coding RNA classes.

#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_qual_set.hpp>
#include <objects/seqfeat/Trna_ext.hpp>
#include <objects/seqfeat/Gen_code_table.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Keeps the order and any repeats of its arguments, so comparing against the result also checks
// the order of a codon list.
std::list<int> s_Codons(std::initializer_list<const char*> codons)
{
    // An empty argument list yields an empty list, which the transfer-RNA cases below read as
    // "codons stay as they were".
    std::list<int> indexes;
    for (const char* c : codons) {
        indexes.push_back(CGen_code_table::CodonToIndex(c));
    }
    return indexes;
}

} // namespace

// Two types share the name misc_RNA, so a name cannot be turned back into one certain type. A
// value outside the enumeration, such as 42, gives an empty name instead of an exception.
TEST(RnaRef, TypeNames)
{
    EXPECT_EQ(CRNA_ref::GetRnaTypeName(CRNA_ref::eType_premsg), "precursor_RNA");
    EXPECT_EQ(CRNA_ref::GetRnaTypeName(CRNA_ref::eType_tmRNA), "tmRNA");
    EXPECT_EQ(CRNA_ref::GetRnaTypeName(CRNA_ref::eType_miscRNA), "misc_RNA");
    EXPECT_EQ(CRNA_ref::GetRnaTypeName(CRNA_ref::eType_other), "misc_RNA");
    EXPECT_EQ(CRNA_ref::GetRnaTypeName(CRNA_ref::eType_unknown), "");
    EXPECT_EQ(CRNA_ref::GetRnaTypeName(CRNA_ref::EType(42)), "");
}

TEST(RnaRef, TransferRnaNames)
{
    // Must differ from each amino-acid value in the table, which holds letters, '*' and 64.
    const int kUnset = -2;   // the amino acid left unset
    struct SCase {
        const char* product;
        int aa;
        const char* remainder;
        std::list<int> codons;   // empty: as before
    };
    // A codon that no case expects as its result, so a list left alone can be told from one that
    // was cleared or replaced.
    const std::list<int> before = s_Codons({ "AAA" });
    // An anticodon-like suffix is read only when it touches the name: "tRNA-Gly(ucc)" gives the
    // codon TCC, while "tRNA-Gly (ucc)" sets G and hands " (ucc)" back. Three letters are enough
    // for a match, so "tRNA-Alanine" sets A and leaves "nine". If no amino acid is recognised, as
    // with fMet, the whole product returns as the remainder; if only the codon is unreadable, the
    // amino acid is still set and "(xyz)" is left over.
    const SCase cases[] = {
        { "tRNA-Gly", 'G', "", {} },
        { "Gly", 'G', "", {} },
        { "tRNA-Gly(ucc)", 'G', "", s_Codons({ "TCC" }) },
        { "tRNA-Gly (ucc)", 'G', " (ucc)", {} },
        { "tRNA-Alanine", 'A', "nine", {} },
        { "tRNA-gap", 64, "", {} },
        { "tRNA-STOP", '*', "", {} },
        { "tRNA-TERM", '*', "", {} },
        { "tRNA-term suppressor", '*', "suppressor", {} },
        { "tRNA-Xaa", kUnset, "tRNA-Xaa", {} },
        { "tRNA-W(cca)", 'W', "", s_Codons({ "CCA" }) },
        { "tRNA-fMet", kUnset, "tRNA-fMet", {} },
        { "tRNA-*", '*', "", {} },
        { "tRNA-Gly(xyz)", 'G', "(xyz)", {} },
        { "  ", kUnset, "", {} },
    };
    for (const SCase& c : cases) {
        CRNA_ref rna;
        rna.SetType(CRNA_ref::eType_tRNA);
        rna.SetExt().SetTRNA().SetCodon() = before;
        // Starts with text so that a fully understood product is shown to clear the remainder, not
        // just to leave it alone.
        std::string remainder = "old";
        rna.SetRnaProductName(c.product, remainder);
        const CTrna_ext& trna = rna.GetExt().GetTRNA();
        EXPECT_EQ(remainder, c.remainder) << c.product;
        // An unset amino acid has no value to compare, so its presence is tested instead.
        if (c.aa == kUnset) {
            EXPECT_FALSE(trna.IsSetAa()) << c.product;
        } else {
            EXPECT_EQ(trna.GetAa().GetVorneaa(), c.aa) << c.product;
        }
        // The preset codon must survive each product that brings no readable codon, the blank one
        // included.
        EXPECT_EQ(trna.GetCodon(), c.codons.empty() ? before : c.codons) << c.product;
    }
}

// One object is carried through all the steps, and each step starts from the extension the
// previous one left behind, so their order matters.
TEST(RnaRef, ProductNames)
{
    CRNA_ref rna;
    std::string remainder = "kept";
    // no type: fails and leaves the remainder alone
    EXPECT_THROW(rna.SetRnaProductName("x", remainder), CUnassignedMember);
    // The missing type is noticed before the remainder is written.
    EXPECT_EQ(remainder, "kept");
    EXPECT_EQ(rna.GetRnaProductName(), "");

    rna.SetType(CRNA_ref::eType_mRNA);
    rna.SetRnaProductName("actin", remainder);
    // A messenger RNA takes the whole text as its name, so nothing is left over.
    EXPECT_EQ(remainder, "");
    EXPECT_EQ(rna.GetExt().GetName(), "actin");
    EXPECT_EQ(rna.GetRnaProductName(), "actin");
    // A blank name removes the extension itself, which also clears the way for the change of type
    // that follows.
    rna.SetRnaProductName(" ", remainder);
    EXPECT_FALSE(rna.IsSetExt());

    rna.SetType(CRNA_ref::eType_ncRNA);
    rna.SetRnaProductName("RNase P", remainder);
    EXPECT_EQ(rna.GetExt().GetGen().GetProduct(), "RNase P");
    EXPECT_EQ(rna.GetRnaProductName(), "RNase P");
    // With a class present, clearing the product may not drop the extension, or the class would be
    // lost with it.
    rna.SetExt().SetGen().SetClass("ribozyme");
    rna.SetRnaProductName("", remainder);
    EXPECT_TRUE(rna.IsSetExt());
    EXPECT_FALSE(rna.GetExt().GetGen().IsSetProduct());
    EXPECT_EQ(rna.GetRnaProductName(), "");
    rna.SetExt().SetGen().ResetClass();
    // A qualifier set without entries still counts as content and keeps the extension alive.
    rna.SetExt().SetGen().SetQuals();
    rna.SetRnaProductName("", remainder);
    EXPECT_TRUE(rna.IsSetExt());
    // Product, class and qualifiers are now all gone, so the next empty name removes the
    // extension.
    rna.SetExt().SetGen().ResetQuals();
    rna.SetRnaProductName("", remainder);
    EXPECT_FALSE(rna.IsSetExt());

    // the transfer RNA's amino acid read back as a name
    struct SCase { bool iupac; int aa; const char* name; };
    // Reading back is not the mirror of setting: 64 is stored for "tRNA-gap" but gives no name
    // here, and '*' reads as TERM even when it was set from STOP. '[' directly follows 'Z' and
    // still has a name, while the next character, the backslash, has none.
    const SCase cases[] = {
        { false, 'A', "tRNA-Ala" }, { true, 'A', "tRNA-Ala" }, { false, '*', "tRNA-TERM" },
        { false, 64, "" }, { false, 'Z', "tRNA-Glx" }, { false, '[', "tRNA-TERM" },
        { false, '\\', "" }, { false, 'a', "" },
    };
    CRNA_ref trna;
    trna.SetType(CRNA_ref::eType_tRNA);
    trna.SetExt().SetTRNA();
    EXPECT_EQ(trna.GetRnaProductName(), "");
    for (const SCase& c : cases) {
        CTrna_ext::C_Aa& aa = trna.SetExt().SetTRNA().SetAa();
        if (c.iupac) {
            aa.SetIupacaa(c.aa);
        } else {
            aa.SetVorneaa(c.aa);
        }
        EXPECT_EQ(trna.GetRnaProductName(), c.name) << c.aa;
    }
    // An amino acid in this third coding gives no name.
    trna.SetExt().SetTRNA().SetAa().SetVornstdaa(1);
    EXPECT_EQ(trna.GetRnaProductName(), "");
}

// Parsing is all or nothing: success replaces the codon list, failure leaves it as it was.
TEST(RnaRef, DegenerateCodons)
{
    struct SCase { std::string codon; bool ok; std::list<int> codons; };
    // An ambiguity letter is expanded in the third position, in the order A, C, G, T: GCN gives
    // four codons and ACR two. The same N in first position is refused, as are lower case and
    // short input. A fourth character is ignored, and '?' is accepted with the index -1.
    const SCase cases[] = {
        { "GCN", true, s_Codons({ "GCA", "GCC", "GCG", "GCT" }) },
        { "ACR", true, s_Codons({ "ACA", "ACG" }) },
        { "TGG", true, s_Codons({ "TGG" }) },
        { "TGGX", true, s_Codons({ "TGG" }) },
        { "GC?", true, { -1 } },
        { "NCA", false, {} }, { "gca", false, {} }, { "GC", false, {} }, { "GCX", false, {} },
        { std::string("GC\0", 3), false, {} },
    };
    for (const SCase& c : cases) {
        CTrna_ext trna;
        // The 7 shows both outcomes: it must vanish on success and remain on failure.
        trna.SetCodon().push_back(7);
        EXPECT_EQ(CTrna_ext::ParseDegenerateCodon(trna, c.codon), c.ok) << c.codon;
        EXPECT_EQ(trna.GetCodon(), c.ok ? c.codons : std::list<int>{ 7 }) << c.codon;
    }
    CTrna_ext trna;
    // The explicit length keeps the zero byte as a third character; built from the bare literal,
    // the string would end after "GC".
    EXPECT_FALSE(CTrna_ext::ParseDegenerateCodon(trna, std::string("GC\0", 3)));
}

TEST(RnaRef, NonCodingClasses)
{
    EXPECT_TRUE(CRNA_gen::IsLegalClass("MIRNA"));
    EXPECT_TRUE(CRNA_gen::IsLegalClass("rnase_p_rna"));
    EXPECT_FALSE(CRNA_gen::IsLegalClass("tRNA"));
    EXPECT_FALSE(CRNA_gen::IsLegalClass(""));
    CRNA_gen gen;
    EXPECT_FALSE(gen.IsLegalClass());
    gen.SetClass("Y_rna");
    EXPECT_TRUE(gen.IsLegalClass());

    struct SCase { const char* in; const char* out; bool changed; };
    // The result tells whether the text was changed, not whether the class is known: "miRNA" and
    // "mystery" both give false.
    const SCase cases[] = {
        { "MIRNA", "miRNA", true }, { "miRNA", "miRNA", false }, { "mystery", "mystery", false },
        { "y_rna", "Y_RNA", true },
    };
    for (const SCase& c : cases) {
        std::string cls = c.in;
        EXPECT_EQ(CRNA_gen::FixncRNAClassValue(cls), c.changed) << c.in;
        EXPECT_EQ(cls, c.out);
    }
    std::vector<std::string> list = CRNA_gen::GetncRNAClassList();
    // Stops the test here on a wrong size, because the index 10 below would be out of range in a
    // shorter list.
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front(), "antisense_RNA");
    EXPECT_EQ(list[10], "RNase_MRP_RNA");
    EXPECT_EQ(list.back(), "Y_RNA");
}
