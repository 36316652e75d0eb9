// The assembly objects: what new objects hold, the tree's links after a
// read, and the accessors over them.

#include <objects/genomecoll/genomecoll__.hpp>
#include <objects/genomecoll/GC_Assemblies.hpp>
#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/genomecoll/GC_DbTagAlias.hpp>
#include <objects/genomecoll/GC_External_Seqid.hpp>
#include <objects/genomecoll/GC_Genome.hpp>
#include <objects/genomecoll/GC_GenomicPart.hpp>
#include <objects/genomecoll/GC_Scaf_stats.hpp>
#include <objects/genomecoll/GC_SequenceStats.hpp>
#include <objects/genomecoll/GC_TaggedSequences.hpp>
#include <objects/genomecoll/GC_TypedSeqId.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include "objects_test_util.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <atomic>
#include <set>
#include <thread>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Reads a fresh copy of the sample assembly on each call, so a test may relink or regroup its tree
// without touching another's. The links are already set on return, since reading sets them.
CRef<CGC_Assembly> s_Tiny(void)
{
    std::ifstream in(std::string(VORN_OBJECTS_SRC) + "/genomecoll/test/data/assembly.asn");
    std::ostringstream all;
    all << in.rdbuf();
    CRef<CGC_Assembly> gc(new CGC_Assembly);
    objects_test::Read(all.str(), *gc);
    return gc;
}

// The sequence of the tree with this local id.
const CGC_Sequence* s_Find(const CGC_Assembly& gc, const std::string& name)
{
    const CGC_Sequence* found = 0;
    // A std::function, because the lambda has to call itself by name to go down the tree.
    std::function<void(const CGC_Sequence&)> visit = [&](const CGC_Sequence& s) {
        // The id kind is tested first, as the sample may hold ids that are not local. The search
        // does not stop at a match, so with a repeated name the last one visited is returned.
        if (s.GetSeq_id().IsLocal() && s.GetSeq_id().GetLocal().GetStr() == name) {
            found = &s;
        }
        if (s.IsSetSequences()) {
            for (const auto& g : s.GetSequences()) {
                for (const auto& k : g->GetSeqs()) {
                    visit(*k);
                }
            }
        }
    };
    // Starts from the flattened unit list, so it works on a lone unit, a full assembly or a set of
    // assemblies alike.
    for (const CConstRef<CGC_AssemblyUnit>& unit : gc.GetAssemblyUnits()) {
        if (unit->IsSetMols()) {
            for (const auto& mol : unit->GetMols()) {
                if (mol->GetSequence().IsSingle()) {
                    visit(mol->GetSequence().GetSingle());
                } else {
                    for (const auto& s : mol->GetSequence().GetSet()) {
                        visit(*s);
                    }
                }
            }
        }
        if (unit->IsSetOther_sequences()) {
            for (const auto& g : unit->GetOther_sequences()) {
                for (const auto& s : g->GetSeqs()) {
                    visit(*s);
                }
            }
        }
    }
    return found;
}

} // namespace

TEST(GenomeCollObjects, NewObjectsHoldTheirInitialState)
{
    CGC_AssemblySet set;
    // These two have no default, so reading them before they are set throws.
    EXPECT_THROW(set.GetSet_type(), CUnassignedMember);
    EXPECT_THROW(set.GetClass(), CUnassignedMember);
    // The primary assembly exists from the start as an object with no choice selected, so its
    // getter is usable on a new set.
    EXPECT_EQ(CGC_Assembly::e_not_set, set.GetPrimary_assembly().Which());
    EXPECT_FALSE(set.GetDesc().IsSetName());
    EXPECT_FALSE(set.IsSetMore_assemblies());
    EXPECT_FALSE(set.IsSetStats());

    CGC_AssemblyDesc desc;
    // A default can be read without the member counting as set.
    EXPECT_EQ(CGC_AssemblyDesc::eRelease_level_major, desc.GetRelease_level());
    EXPECT_FALSE(desc.IsSetRelease_level());
    // The first call creates the descriptor and the second must return the same object, or
    // references already handed out would go stale.
    CSeq_descr& held = desc.SetDescr();
    EXPECT_EQ(&held, &desc.SetDescr());
    EXPECT_EQ(255, int(CGC_AssemblyDesc::eRelease_level_other));
    EXPECT_EQ(105, int(CGC_AssemblyDesc::eRelease_status_withdrawn));

    CGC_Scaf_stats stats;
    EXPECT_FALSE(stats.IsSetStats_category());
    // The largest unsigned 64-bit value, 2^64 - 1, must come through the text reader whole; a
    // signed type could not hold it. The category name must also map to its number, 32.
    objects_test::Read("GC-Scaf-stats ::= { stats-category contig-L50, value 18446744073709551615 }", stats);
    EXPECT_EQ(32, int(stats.GetStats_category()));
    EXPECT_EQ(18446744073709551615ull, stats.GetValue());

    CGC_Sequence seq;
    // The reference is taken before Reset and compared afterwards, which shows whether the id
    // object survived.
    CSeq_id& id = seq.SetSeq_id();
    seq.SetPatch_type(CGC_Sequence::ePatch_type_other);
    seq.SetRoles().push_back(eGC_SequenceRole_chromosome);
    seq.Reset();
    EXPECT_EQ(&id, &seq.GetSeq_id());   // reset in place
    EXPECT_FALSE(seq.IsSetRoles());

    CGC_SeqIdAlias alias;
    EXPECT_EQ(CSeq_id::e_not_set, alias.GetPublic().Which());
    CGC_TypedSeqId typed;
    // Selecting one variant makes the getters of the others throw.
    typed.SetVelbrin();
    EXPECT_THROW(typed.GetQuorbel(), CInvalidChoiceSelection);
    EXPECT_EQ("external", CGC_TypedSeqId::SelectionName(CGC_TypedSeqId::e_External));

    CGC_GenomicPart part;
    part.SetAssembly();
    // Selecting a second variant drops the first, so the molecule is what remains.
    part.SetMol();
    EXPECT_EQ(CGC_GenomicPart::e_Mol, part.Which());
    EXPECT_THROW(part.GetSeqs(), CInvalidChoiceSelection);
    CGC_Assemblies list;
    EXPECT_TRUE(list.GetAssemblies().empty());
    EXPECT_FALSE(list.IsSetQuery());

    CGC_DbTagAlias tags;
    // Velbrin is filled in first on purpose: the text must still list quorbel first, which shows
    // that the output order does not follow the order of the setter calls.
    tags.SetVelbrin().SetDb("v");
    tags.SetVelbrin().SetTag().SetId(1);
    tags.SetQuorbel().SetDb("q");
    tags.SetQuorbel().SetTag().SetId(2);
    tags.SetSimilarity(CGC_DbTagAlias::eSimilarity_different);
    std::string text = objects_test::Write(tags);
    EXPECT_LT(text.find("quorbel"), text.find("velbrin"));
}

// Checks the links one by one against the sample tree: chr1 holds scaf1 and scaf2, scaf1 holds
// ctg1, un1 lies outside the molecules, and mt belongs to another molecule. It then checks that
// the links survive no format's output and are made anew on reading.
TEST(GenomeCollObjects, ReadingLinksTheWholeTree)
{
    CRef<CGC_Assembly> gc = s_Tiny();
    const CGC_AssemblySet& set = gc->GetAssembly_set();
    const CGC_Assembly& primary = set.GetPrimary_assembly();
    const CGC_Assembly& alt = *set.GetMore_assemblies().front();

    // The cast gives the three list elements one common pointer type. The alternate assembly is a
    // reference here too: as a unit it asks its full assembly, which is the target set itself.
    for (const CGC_Assembly* a : {static_cast<const CGC_Assembly*>(gc.GetPointer()), &primary, &alt}) {
        EXPECT_EQ(gc.GetPointer(), a->GetTargetSet().GetPointer());
        EXPECT_TRUE(a->IsTargetSetReference());
    }
    CGC_Assembly::TAssemblyUnits units = gc->GetAssemblyUnits();
    ASSERT_EQ(2u, units.size());
    // The order matters: GetAssemblyUnits puts the primary assembly's unit first.
    EXPECT_EQ(&primary.GetUnit(), units.front().GetPointer());
    EXPECT_TRUE(units.front()->IsPrimaryUnit());
    EXPECT_FALSE(units.back()->IsPrimaryUnit());
    // The set counts as one full assembly and not as its two members. The alternate unit also
    // gives one, reached through its link.
    EXPECT_EQ(1u, gc->GetFullAssemblies().size());
    EXPECT_EQ(1u, alt.GetFullAssemblies().size());

    const CGC_Sequence* chr = s_Find(*gc, "chr1");
    const CGC_Sequence* scaf1 = s_Find(*gc, "scaf1");
    const CGC_Sequence* ctg1 = s_Find(*gc, "ctg1");
    const CGC_Sequence* scaf2 = s_Find(*gc, "scaf2");
    const CGC_Sequence* un1 = s_Find(*gc, "un1");
    const CGC_Sequence* mt = s_Find(*gc, "mt");
    // The pointers are dereferenced from here on, so a missing sequence has to end the test.
    ASSERT_TRUE(chr && scaf1 && ctg1 && scaf2 && un1 && mt);
    for (const CGC_Sequence* s : {chr, scaf1, ctg1, scaf2, un1, mt}) {
        // The full assembly is the outer set, not the member assembly that directly wraps the
        // unit.
        EXPECT_EQ(gc.GetPointer(), s->GetFullAssembly().GetPointer());
        EXPECT_EQ(&primary.GetUnit(), s->GetAssemblyUnit().GetPointer());
    }
    // A molecule's own sequence has no parent, yet its relation is 1, the placed state that
    // linking gives it.
    EXPECT_FALSE(chr->GetParent());
    EXPECT_EQ(1, chr->GetParentRelation());
    EXPECT_FALSE(chr->GetTopLevelParent());
    EXPECT_EQ(chr, scaf2->GetParent().GetPointer());
    EXPECT_EQ(2, scaf2->GetParentRelation());
    EXPECT_EQ(scaf1, ctg1->GetParent().GetPointer());
    // Two steps up, from ctg1 to scaf1 to chr1, while GetParent gave the nearest one.
    EXPECT_EQ(chr, ctg1->GetTopLevelParent().GetPointer());
    EXPECT_EQ(chr->GetReplicon().GetPointer(), ctg1->GetReplicon().GetPointer());
    // The mt molecule holds a set of sequences, and those are marked as placed in the same way as
    // a single one.
    EXPECT_EQ(1, mt->GetParentRelation());
    EXPECT_FALSE(un1->GetParent());
    // The relation comes from the group in the unit's other sequences, and with no molecule around
    // it there is no replicon.
    EXPECT_EQ(3, un1->GetParentRelation());
    EXPECT_FALSE(un1->GetReplicon());

    // writing gives back only what was read
    CRef<CGC_Assembly> again(new CGC_Assembly);
    objects_test::Read(objects_test::Write(*gc), *again);
    EXPECT_EQ(objects_test::Write(*gc), objects_test::Write(*again));
    for (ESerialDataFormat f : {eSerial_AsnBinary, eSerial_Xml, eSerial_Json}) {
        CGC_Assembly back;
        std::string data = objects_test::Write(*gc, f);
        objects_test::Read(data, back, f);
        EXPECT_EQ(data, objects_test::Write(back, f)) << f;
        // The target must be the new object. A pointer to `gc` or a null would mean that reading
        // this format had not linked the tree.
        EXPECT_EQ(&back, back.GetAssembly_set().GetPrimary_assembly().GetTargetSet().GetPointer());
    }
}

TEST(GenomeCollObjects, AccessorsReadIdsDescriptionsAndStatistics)
{
    CRef<CGC_Assembly> gc = s_Tiny();
    EXPECT_EQ("GCF_000001.1", gc->GetAccession());   // the lower-case db counts not
    // The accession and the release id share one database name; the string tag gives the first and
    // the integer tag the second.
    EXPECT_EQ(7, gc->GetReleaseId());
    EXPECT_EQ("Tiny1", gc->GetName());
    EXPECT_TRUE(gc->IsQuorbel());
    EXPECT_FALSE(gc->IsVelbrin());
    EXPECT_EQ(9606, gc->GetTaxId());
    const CGC_Assembly& alt = *gc->GetAssembly_set().GetMore_assemblies().front();
    // Its id list has no matching string tag, so the accession is empty and the best identifier
    // falls back to the submitter's.
    EXPECT_EQ("", alt.GetAccession());
    EXPECT_EQ("alt-sub", alt.GetBestIdentifier());
    EXPECT_FALSE(alt.IsQuorbel() || alt.IsVelbrin());
    EXPECT_EQ("ALT1", alt.GetUnit().GetName());

    // With no choice selected, the accessors that go through the description return empty values,
    // while those that must return a reference or need the id list throw.
    CGC_Assembly empty;
    EXPECT_EQ("", empty.GetName());
    EXPECT_EQ(0, empty.GetTaxId());
    EXPECT_THROW(empty.GetDesc(), CException);
    EXPECT_THROW(empty.GetAccession(), CException);

    const CGC_Sequence* chr = s_Find(*gc, "chr1");
    EXPECT_EQ(400u, chr->GetLength());   // a chromosome takes the ordered scaffolds
    EXPECT_EQ(5u, s_Find(*gc, "un1")->GetLength());   // low 32 bits
    const CGC_Sequence* scaf2 = s_Find(*gc, "scaf2");
    EXPECT_FALSE(scaf2->CanGetLength());
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        scaf2->GetLength();
        ADD_FAILURE();
    } catch (const CUnassignedMember& e) {
        EXPECT_EQ("CGC_Sequence::GetLength(): Sequence length not set.", e.GetMsg());
    }
    EXPECT_TRUE(chr->HasRole(eGC_SequenceRole_top_level));
    EXPECT_FALSE(scaf2->HasRole(eGC_SequenceRole_chromosome));

    // the first velbrin synonym answers, even without the member asked for
    EXPECT_FALSE(chr->GetSynonymSeq_id(CGC_TypedSeqId::e_Velbrin, CGC_SeqIdAlias::e_Zorph));
    EXPECT_EQ("NC_1.1", chr->GetSynonymSeq_id(CGC_TypedSeqId::e_Velbrin,
                                              CGC_SeqIdAlias::e_Public)->GetLocal().GetStr());
    EXPECT_FALSE(chr->GetSynonymSeq_id(CGC_TypedSeqId::e_Velbrin, CGC_SeqIdAlias::e_None));
    EXPECT_FALSE(chr->GetSynonymSeq_id(CGC_TypedSeqId::e_Quorbel, CGC_SeqIdAlias::e_Public));
    // The value 7 matches no alias type. It gets as far as the throw because chr1 does have a
    // velbrin synonym.
    EXPECT_THROW(chr->GetSynonymSeq_id(CGC_TypedSeqId::e_Velbrin, CGC_SeqIdAlias::E_AliasTypes(7)),
                 CException);
    EXPECT_EQ("sub-chr1", chr->GetSubmitterName()->GetLocal().GetStr());

    const CGC_Replicon& mol = *gc->GetAssembly_set().GetPrimary_assembly().GetUnit().GetMols().front();
    EXPECT_EQ("nuclear", mol.GetMoleculeLocation());
    EXPECT_EQ("chromosome", mol.GetMoleculeType());
    EXPECT_EQ("chr1", mol.GetMoleculeLabel());
    const CGC_Replicon& mt = *gc->GetAssembly_set().GetPrimary_assembly().GetUnit().GetMols().back();
    // This molecule holds a set of sequences, and the molecule fields are read from a single one,
    // so the choice getter throws.
    EXPECT_THROW(mt.GetMoleculeType(), CInvalidChoiceSelection);
}

// Builds trees by hand instead of reading them, so the links depend on explicit calls to
// CreateHierarchy.
TEST(GenomeCollObjects, HierarchyOfSetsAndTreesWithoutLinks)
{
    // a set of full assemblies: each full assembly owns its units
    CRef<CGC_Assembly> outer(new CGC_Assembly);
    CGC_AssemblySet& set = outer->SetAssembly_set();
    set.SetSet_type(CGC_AssemblySet::eSet_type_assembly_set);
    // Both copies were linked by their own reading, each as its own target set; the call on the
    // outer set has to replace those targets.
    CRef<CGC_Assembly> first = s_Tiny();
    CRef<CGC_Assembly> second = s_Tiny();
    set.SetPrimary_assembly(*first);
    set.SetMore_assemblies().push_back(second);
    outer->CreateHierarchy();
    EXPECT_EQ(2u, outer->GetFullAssemblies().size());
    // Regrouping changes the target set but not the full assembly, which stays the inner one and
    // does not become `outer`.
    EXPECT_EQ(first.GetPointer(), s_Find(*first, "chr1")->GetFullAssembly().GetPointer());
    EXPECT_EQ(outer.GetPointer(), second->GetTargetSet().GetPointer());
    // The same question has two answers now: the primary member is the reference, the additional
    // one is not.
    EXPECT_TRUE(first->IsTargetSetReference());
    EXPECT_FALSE(second->IsTargetSetReference());
    // A set of assemblies is what references are chosen in, so asking it is an error and not a
    // plain false.
    EXPECT_THROW(outer->IsTargetSetReference(), CException);

    set.SetSet_type(CGC_AssemblySet::eSet_type_other);
    // CreateHierarchy knows two set types and throws for the rest.
    EXPECT_THROW(outer->CreateHierarchy(), CException);

    // built in memory, never linked: a clear failure, not a guess
    CGC_Assembly loose;
    loose.SetUnit().SetMols().push_back(CRef<CGC_Replicon>(new CGC_Replicon));
    // Both calls need the unit's link to its full assembly, which is still null.
    EXPECT_THROW(loose.GetUnit().IsPrimaryUnit(), CException);
    EXPECT_THROW(loose.IsTargetSetReference(), CException);
    loose.CreateHierarchy();
    // After linking, the lone unit is its own full assembly and its own target set, so both
    // questions have the answer true.
    EXPECT_TRUE(loose.GetUnit().IsPrimaryUnit());
    EXPECT_TRUE(loose.IsTargetSetReference());
    // The replicon was added with no variant selected; linking selected the set variant and left
    // it empty.
    EXPECT_TRUE(loose.GetUnit().GetMols().front()->GetSequence().IsSet());
}

// Checks the count, both ends and the sort order, so a class that is added must be registered at
// its place by name and the number here raised.
TEST(GenomeCollObjects, RegistersEveryClassInClassNameOrder)
{
    VORN_GenomeCollection_RegisterModuleClasses();
    std::vector<std::string> order = objects_test::RegisteredClasses("genomecoll/genomecoll__.cpp");
    ASSERT_EQ(18u, order.size());
    EXPECT_EQ("CGC_Assemblies", order.front());
    EXPECT_EQ("CGC_TypedSeqId", order.back());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

namespace {

CSeq_id_Handle s_Local(const std::string& name)
{
    CSeq_id id(CSeq_id::e_Local, name);
    return CSeq_id_Handle::GetHandle(id);
}

// Puts a space after each name, the last one included, which is why the expected strings end in
// one. It works for local string ids.
std::string s_Names(const CGC_Assembly::TSequenceList& seqs)
{
    std::string names;
    for (const CConstRef<CGC_Sequence>& s : seqs) {
        names += s->GetSeq_id().GetLocal().GetStr() + " ";
    }
    return names;
}

} // namespace

TEST(GenomeCollIndex, FindsSequencesByIdAndSynonym)
{
    CRef<CGC_Assembly> gc = s_Tiny();
    EXPECT_EQ(s_Find(*gc, "ctg1"), gc->Find(s_Local("ctg1")).GetPointer());
    const CGC_Sequence* chr = s_Find(*gc, "chr1");
    // The list overload is used so that the count can be checked: each name must lead to chr1
    // exactly once. The lookup by "chr1" covers the primary id.
    for (const char* synonym : {"chr1", "NC_1.1", "NC_1.2", "CM1", "sub-chr1"}) {
        CGC_Assembly::TSequenceList all;
        gc->Find(s_Local(synonym), all);
        ASSERT_EQ(1u, all.size()) << synonym;
        EXPECT_EQ(chr, all.front().GetPointer());
    }
    EXPECT_FALSE(gc->Find(s_Local("nowhere")));

    // a molecule with one placed child of its own id is found as the molecule
    CRef<CGC_Assembly> twin(new CGC_Assembly);
    objects_test::Read("GC-Assembly ::= unit { id { }, class haploid-unit, desc { },"
           " mols { { sequence single { seq-id local str \"A\", sequences {"
           " { state placed, seqs { { seq-id local str \"A\" } } } } } } },"
           " other-sequences { { state unplaced, seqs { { seq-id local str \"dup\" },"
           " { seq-id local str \"dup\" } } } } }", *twin);
    const CGC_Sequence& molecule = twin->GetUnit().GetMols().front()->GetSequence().GetSingle();
    // If the child were indexed too, this lookup would throw for multiple sequences.
    EXPECT_EQ(&molecule, twin->Find(s_Local("A")).GetPointer());
    try {
        twin->Find(s_Local("dup"));
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ("multiple sequences found in assembly: lcl|dup", e.GetMsg());
    }
    // The list starts with the molecule in it, so the result shows that Find replaces the
    // contents: "A" is gone and both duplicates are there.
    CGC_Assembly::TSequenceList both{CConstRef<CGC_Sequence>(&molecule)};
    twin->Find(s_Local("dup"), both);
    EXPECT_EQ("dup dup ", s_Names(both));

    // Nothing was read or linked, and the lookup still gives null instead of throwing.
    CGC_Assembly empty;
    EXPECT_FALSE(empty.Find(s_Local("A")));
}

// Four threads make the first lookup on the same assembly at about the same time. Each must find
// both sequences, whichever thread builds the index.
TEST(GenomeCollIndex, ConcurrentFirstLookupsSeeACompleteIndex)
{
    for (int round = 0; round < 20; ++round) {
        // A new assembly for each round, because the index is built once per object and later
        // lookups would not race.
        CRef<CGC_Assembly> gc = s_Tiny();
        std::vector<std::thread> threads;
        std::atomic<int> found(0);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&gc, &found] {
                // chr1 comes first in the walk and un1 close to its end, so a thread that saw a
                // half-built index would be likely to miss un1.
                if (gc->Find(s_Local("un1")) && gc->Find(s_Local("chr1"))) {
                    ++found;
                }
            });
        }
        // The threads use `gc` and `found` by reference, so they must end before the count is read
        // and the round's objects go away.
        for (std::thread& t : threads) {
            t.join();
        }
        EXPECT_EQ(4, found.load());
    }
}

TEST(GenomeCollIndex, MoleculesByRole)
{
    CRef<CGC_Assembly> gc = s_Tiny();
    // The list already holds mt, which then appears twice in the result: once from here and once
    // from the walk. That shows that GetMolecules appends.
    CGC_Assembly::TSequenceList out{CConstRef<CGC_Sequence>(s_Find(*gc, "mt"))};
    gc->GetMolecules(out, CGC_Assembly::eSubset_all);
    // After the leading mt, this is the walk order: a sequence before its children, molecules
    // before other sequences, and the alternate assembly last.
    EXPECT_EQ("mt chr1 scaf1 ctg1 scaf2 mt un1 alt1 ", s_Names(out));
    out.clear();
    gc->GetMolecules(out, CGC_Assembly::eSubset_scaffold);
    EXPECT_EQ("scaf1 ", s_Names(out));
    // The list is not cleared before this call, so chr1 lands behind the scaffold found earlier.
    gc->GetMolecules(out, CGC_Assembly::eSubset_chromosome);
    EXPECT_EQ("scaf1 chr1 ", s_Names(out));
    // a failed walk leaves the caller's list as it was
    EXPECT_THROW(gc->GetMolecules(out, CGC_Assembly::ESubset(6)), CException);
    EXPECT_EQ("scaf1 chr1 ", s_Names(out));

    CGC_Assembly gis;
    // The sequence "ok" has a role and is picked before the gi sequence without roles is met, so
    // something has been collected by the time the failure comes.
    objects_test::Read("GC-Assembly ::= unit { id { }, class haploid-unit, desc { },"
           " other-sequences { { state unplaced, seqs { { seq-id local str \"ok\", roles { chromosome } },"
           " { seq-id gi 5 } } } } }", gis);
    // The missing roles must be reported for both subsets, even for eSubset_all, which would not
    // need them to choose.
    for (CGC_Assembly::ESubset subset : {CGC_Assembly::eSubset_all, CGC_Assembly::eSubset_chromosome}) {
        CGC_Assembly::TSequenceList none;
        try {
            gis.GetMolecules(none, subset);
            ADD_FAILURE();
        } catch (const CException& e) {
            EXPECT_EQ("GC-Sequence.roles is not set in the current assembly; please re-extract GC-Assembly",
                      e.GetMsg());
        }
        // The sequence picked before the failure must not reach the caller's list.
        EXPECT_TRUE(none.empty());
    }

    // The type is filled in and the location is not, which is enough for both to be replaced. The
    // 99 in the set must stay, since roles are added to it.
    std::string type = "given", location;
    std::set<int> roles{99};
    gc->GetRepliconTypeLocRole(s_Local("scaf1"), type, location, roles);
    EXPECT_EQ("chromosome", type);
    EXPECT_EQ("nuclear", location);
    // The 3 is the scaffold role of scaf1.
    EXPECT_EQ((std::set<int>{3, 99}), roles);
}
