// Mapping through genome-collection assemblies: every sequence onto one
// chosen alias, random chromosomes through their structure, and the
// assembly's own structure up and down.

#include "loc_text.hpp"

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_loc_mapper.hpp>
#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/genomecoll/GC_TypedSeqId.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace vorn;
using namespace vorn::objects;
using loc_text::Loc;
using loc_text::Read;
using loc_text::Text;

namespace {

// Builds small genome-collection assemblies from ASN.1 text, makes a location mapper from them and
// compares mapped locations in their text form. The string helpers nest: a stats member goes into
// a sequence, the sequences into a unit, and the unit is parsed into an object. A mapper's
// direction or alias is fixed when it is constructed, so a test makes a new one for each setting.
// Tests that pass a scope also look at which sequences the mapper leaves in it.
std::string Stats(int length)
{
    return "stats { all-scaf { { stats-category total-length, value " +
           std::to_string(length) + " } }, ordered-scaf { }, unordered-scaf { } }";
}

// The argument is the inside of the mols list: replicons in their own braces, separated by commas.
// Read takes the type from the "GC-Assembly ::=" header, so the header has to stay in front.
CRef<CGC_Assembly> Unit(const std::string& mols)
{
    return Read<CGC_Assembly>("GC-Assembly ::= unit { id { }, class haploid-unit, desc { }, "
                              "mols { " + mols + " } }");
}

// Chromosome "c" known as gnl|V|c.1 and gi 77, with a placed scaffold "s"
// that has a private and a UCSC name, and an unnamed sequence "n".
std::string Aliases(const std::string& chr_stats = "")
{
    // The stats text is spliced in as a last member of "c" with its own comma; an empty argument
    // adds neither, since a dangling comma would not parse. "n" has no synonyms on purpose, to
    // serve as the sequence that no alias can reach.
    return "{ sequence single { seq-id local str \"c\", seq-id-synonyms { "
           "velbrin { public general { db \"V\", tag str \"c.1\" }, gi gi 77, "
           "similarity identical } }, "
           "sequences { { state placed, seqs { { seq-id local str \"s\", seq-id-synonyms { "
           "private general { db \"P\", tag str \"s\" }, "
           "external { external \"UCSC\", id local str \"chrS\" } } } } } }" +
           (chr_stats.empty() ? "" : ", " + chr_stats) + " } }, "
           "{ sequence single { seq-id local str \"n\" } }";
}

// Parses the location, maps it and renders the result, so expectations can be plain strings. A
// location that maps nowhere comes back as "null". The mapper can be used again for further
// locations.
std::string MapText(CSeq_loc_Mapper& mapper, const std::string& loc)
{
    return Text(*mapper.Map(*Loc(loc)));
}

} // namespace

TEST(GCAssemblyMapper, AliasOfEverySequence)
{
    // A length of 500 keeps the mapped range 10-20 inside the chromosome.
    CRef<CGC_Assembly> assembly = Unit(Aliases(Stats(500)));
    struct {
        CSeq_loc_Mapper::EGCAssemblyAlias alias;
        const char* from;
        const char* to;
    } cases[] = {
        { CSeq_loc_Mapper::eGCA_VelbrinAcc, "int { from 10, to 20, id local str \"c\" }",
          "gnl|V|c.1:10-20" },
        { CSeq_loc_Mapper::eGCA_VelbrinGi, "int { from 10, to 20, id local str \"c\" }",
          "gi|77:10-20" },
        // the placed sequence is visited whatever its parent gave
        { CSeq_loc_Mapper::eGCA_Private, "int { from 1, to 2, id local str \"s\" }",
          "gnl|P|s:1-2" },
        { CSeq_loc_Mapper::eGCA_UCSC, "int { from 1, to 2, id local str \"s\" }", "chrS:1-2" },
        // no alias of that kind: nothing maps
        { CSeq_loc_Mapper::eGCA_QuorbelAcc, "int { from 10, to 20, id local str \"c\" }",
          "null" },
        { CSeq_loc_Mapper::eGCA_VelbrinAcc, "int { from 1, to 2, id local str \"n\" }", "null" },
    };
    // The alias is a constructor argument, so every row needs its own mapper. Positions stay the
    // same in these rows and only the id changes: 10-20 on "c" is 10-20 on gnl|V|c.1.
    for (const auto& c : cases) {
        CSeq_loc_Mapper mapper(*assembly, c.alias);
        EXPECT_EQ(c.to, MapText(mapper, c.from)) << c.from << " alias " << int(c.alias);
    }
}

TEST(GCAssemblyMapper, VirtualBioseqsGoToTheMapperScope)
{
    CRef<CGC_Assembly> assembly = Unit(Aliases());
    // The scope starts without entries, so a handle found below has to come from a mapper.
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    {
        CSeq_loc_Mapper copy(*assembly, CSeq_loc_Mapper::eGCA_VelbrinAcc, scope.GetPointer(),
                             CSeq_loc_Mapper::eScope_Copy);
        // With eScope_Copy the virtual sequences must not show up in the caller's scope. The check
        // runs while the mapper is still alive, so its destruction cannot be the reason for the
        // miss.
        EXPECT_FALSE(scope->GetBioseqHandle(CSeq_id("lcl|c")));
    }
    CSeq_loc_Mapper original(*assembly, CSeq_loc_Mapper::eGCA_VelbrinAcc, scope.GetPointer(),
                             CSeq_loc_Mapper::eScope_Original);
    CBioseq_Handle bh = scope->GetBioseqHandle(CSeq_id("lcl|c"));
    ASSERT_TRUE(bh);
    // the alias itself is the target, not a synonym of the source
    EXPECT_FALSE(scope->GetBioseqHandle(CSeq_id("gnl|V|c.1")));
    // The gi was not the chosen alias, so it stays an ordinary synonym and still resolves.
    EXPECT_TRUE(scope->GetBioseqHandle(CSeq_id("gi|77")));
}

TEST(GCAssemblyMapper, AliasHelper)
{
    CRef<CGC_TypedSeqId> ucsc = Read<CGC_TypedSeqId>(
        "GC-TypedSeqId ::= external { external \"ucsc\", id local str \"x\" }");
    // The match on the external name is case-sensitive: "ucsc" gives no alias here, while "UCSC"
    // in Aliases() gives chrS.
    EXPECT_EQ(nullptr, s_GetSeqIdAlias(*ucsc, CSeq_loc_Mapper::eGCA_UCSC));
    // Only the public id is set. The gi request falls back to it, and the comparison is by
    // address, so the helper must return the stored id and not a copy.
    CRef<CGC_TypedSeqId> velbrin = Read<CGC_TypedSeqId>(
        "GC-TypedSeqId ::= velbrin { public local str \"acc\", similarity identical }");
    // without a gi the gi alias is the public id
    EXPECT_EQ(&velbrin->GetVelbrin().GetPublic(),
              s_GetSeqIdAlias(*velbrin, CSeq_loc_Mapper::eGCA_VelbrinGi));
    // A velbrin entry never answers for a quorbel alias, not even through the public id fallback.
    EXPECT_EQ(nullptr, s_GetSeqIdAlias(*velbrin, CSeq_loc_Mapper::eGCA_QuorbelGi));
}

TEST(GCAssemblyMapper, RandomChromosomeThroughItsStructure)
{
    // The pieces lie end to end on the chromosome: p1 100-109 takes 0-9, the literal takes 10-14
    // and p2, reversed, takes 15-24.
    CRef<CGC_Assembly> assembly = Unit(
        "{ sequence single { seq-id local str \"1_random\", "
        "seq-id-synonyms { private local str \"x\" }, structure { "
        "loc int { from 100, to 109, id local str \"p1\" }, literal { length 5 }, "
        "loc int { from 0, to 9, strand minus, id local str \"p2\" } } } }");
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    // The UCSC alias is asked for, but the only synonym is a private one. The mapping therefore
    // runs from the components to the chromosome.
    CSeq_loc_Mapper mapper(*assembly, CSeq_loc_Mapper::eGCA_UCSC, scope.GetPointer(),
                           CSeq_loc_Mapper::eScope_Original);
    // the chromosome also answers to its "chr" name
    EXPECT_TRUE(scope->GetBioseqHandle(CSeq_id("lcl|chr1_random")));
    // p1 starts at 100 and lands at 0, so 102-104 becomes 2-4. On the reversed p2, position x
    // lands at 24 - x, so 2-4 becomes 20-22 on the minus strand.
    EXPECT_EQ("1_random:2-4", MapText(mapper, "int { from 102, to 104, id local str \"p1\" }"));
    // after the literal, on the component's minus strand
    EXPECT_EQ("1_random:20-22-",
              MapText(mapper, "int { from 2, to 4, strand plus, id local str \"p2\" }"));
}

TEST(GCAssemblyMapper, StructureUpAndDown)
{
    // Two components of ten residues each fill the chromosome of length 20: p1 covers 0-9 and p2
    // covers 10-19.
    CRef<CGC_Assembly> assembly = Unit(
        "{ sequence single { seq-id local str \"chr\", "
        "sequences { { state placed, seqs { { seq-id local str \"p1\" }, "
        "{ seq-id local str \"p2\" } } } }, structure { "
        "loc int { from 0, to 9, id local str \"p1\" }, "
        "loc int { from 0, to 9, id local str \"p2\" } }, " + Stats(20) + " } }");
    // Down goes from chromosome to components. The range 5-14 crosses the border at 10, so it
    // splits into p1 5-9 and p2 0-4.
    CSeq_loc_Mapper down(*assembly, CSeq_loc_Mapper::eSeqMap_Down, SSeqMapSelector());
    EXPECT_EQ("pi(p1:5-9+, p2:0-4+)",
              MapText(down, "int { from 5, to 14, id local str \"chr\" }"));
    // Up goes from component to chromosome. p2 starts at 10, so 2-3 becomes 12-13.
    CSeq_loc_Mapper up(*assembly, CSeq_loc_Mapper::eSeqMap_Up, SSeqMapSelector());
    EXPECT_EQ("chr:12-13", MapText(up, "int { from 2, to 3, id local str \"p2\" }"));
    // the top-level sequence maps onto itself as well
    EXPECT_EQ("chr:1-2", MapText(up, "int { from 1, to 2, id local str \"chr\" }"));
}
