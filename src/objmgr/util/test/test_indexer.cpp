// The entry index: lookups of bioseq indexes, location indexes on
// temporary delta bioseqs, descriptors, gaps, residues and the features a
// bioseq index collects.

#include <objmgr/util/indexer.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// The type header "Seq-entry ::= " goes in front of the text, so callers write just the value. The
// string `asn` is declared before the reader because the reader is given a pointer into it, and
// locals are destroyed in reverse order.
CRef<CSeq_entry> Entry(const std::string& text)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    std::string asn = "Seq-entry ::= " + text;
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, asn.data(), asn.size()));
    in->Read(entry.GetPointer(), entry->GetThisTypeInfo());
    return entry;
}

// The base at position i is "ACGT"[i % 4], so Residues(5) is "ACGTA" and Residues(0) is empty. The
// fixed pattern lets a test work out the expected residues at any offset.
std::string Residues(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += "ACGT"[i % 4];
    }
    return s;
}

/// A nucleotide "N1" of 300 bases coding for protein "P1" of 100 residues,
/// in a nucleotide-protein set; `nuc_feats` are more features on N1.
std::string NucProt(const std::string& nuc_feats = "", const std::string& prot_feats = "")
{
    // The feature table hangs on the set, and the features reach N1 through the id in their
    // locations. The coding region is present in each entry, 0 to 299 for 300 bases, which is 100
    // codons and so the 100 residues of P1. Extra N1 features follow it after a comma that is
    // added here, so `nuc_feats` must not begin or end with one. Features for P1 get an annot of
    // their own, which is left out when there are none.
    return "set { class nuc-prot, descr { title \"set title\" }, seq-set { "
           "seq { id { velbrin { accession \"N1\" } }, inst { repr raw, mol dna, length 300, "
           "seq-data iupacna \"" + Residues(300) + "\" } }, "
           "seq { id { velbrin { accession \"P1\" } }, inst { repr raw, mol aa, length 100 }" +
           (prot_feats.empty() ? "" : ", annot { { data ftable { " + prot_feats + " } } }") +
           " } }, annot { { data ftable { "
           "{ data cdregion { frame one }, product whole velbrin { accession \"P1\" }, "
           "location int { from 0, to 299, id velbrin { accession \"N1\" } } }" +
           (nuc_feats.empty() ? "" : ", " + nuc_feats) + " } } } }";
}

// `data` is ASN.1 text for the feature's data choice. Both positions count from 0 and are
// inclusive, so 0 to 299 covers all of N1. No strand is written, and no trailing comma, so callers
// join several features with ", " themselves.
std::string NucFeat(const std::string& data, TSeqPos from, TSeqPos to)
{
    return "{ data " + data + ", location int { from " + std::to_string(from) + ", to " +
           std::to_string(to) + ", id velbrin { accession \"N1\" } } }";
}

} // namespace

TEST(EntryIndex, Lookups)
{
    CRef<CSeq_entry> entry = Entry(NucProt());
    CSeqEntryIndex idx(*entry);
    // The set itself is not counted among the bioseqs; it gets a seqset index of its own, checked
    // further down.
    ASSERT_EQ(2u, idx.GetBioseqIndices().size());
    CRef<CBioseqIndex> first = idx.GetBioseqIndex();
    ASSERT_TRUE(first);
    EXPECT_EQ("N1", first->GetAccession());
    // Bioseq numbers start at 1, and anything below that answers with the first index instead of
    // none. Above the range there is no such clamping: with two bioseqs, number 3 finds nothing.
    for (int n : { 1, 0, -5 }) {
        EXPECT_EQ(first, idx.GetBioseqIndex(n)) << n;
    }
    EXPECT_EQ("P1", idx.GetBioseqIndex(2)->GetAccession());
    EXPECT_FALSE(idx.GetBioseqIndex(3));
    // The two lookups must return the same object, not merely an equal one, because comparing the
    // references compares the pointers.
    EXPECT_EQ(idx.GetBioseqIndex(2), idx.GetBioseqIndex(std::string("P1")));
    EXPECT_FALSE(idx.GetBioseqIndex(std::string("nope")));
    EXPECT_EQ(first, idx.GetBioseqIndex(first->GetBioseqHandle()));
    ASSERT_EQ(1u, idx.GetSeqsetIndices().size());
    CRef<CSeqsetIndex> set = idx.GetSeqsetIndices().front();
    EXPECT_EQ(CBioseq_set::eClass_nuc_prot, set->GetClass());
    EXPECT_EQ(set, first->GetParent());
    EXPECT_EQ(set, idx.GetBioseqIndex(2)->GetParent());
    EXPECT_TRUE(first->IsNA());
    EXPECT_EQ(300u, first->GetLength());
    EXPECT_FALSE(idx.IsFetchFailure());
}

// Both bioseqs have nothing but a local id, so neither has an accession to be told apart by. A
// lookup by handle that compared accession text would find the two equal and return the first for
// either, which the second handle check would catch.
TEST(EntryIndex, LocalIdsAnswerOnlyForThemselves)
{
    CRef<CSeq_entry> entry = Entry(
        "set { class pop-set, seq-set { "
        "seq { id { local str \"a\" }, inst { repr raw, mol aa, length 10 } }, "
        "seq { id { local str \"b\" }, inst { repr raw, mol aa, length 20 } } } }");
    CSeqEntryIndex idx(*entry);
    CRef<CBioseqIndex> a = idx.GetBioseqIndex(1);
    EXPECT_EQ(a, idx.GetBioseqIndex(a->GetBioseqHandle()));
    EXPECT_EQ(idx.GetBioseqIndex(2), idx.GetBioseqIndex(idx.GetBioseqIndex(2)->GetBioseqHandle()));
    // a bioseq the index does not hold gets none, though its text is empty too
    CScope other(*CObjectManager::GetInstance());
    CRef<CSeq_entry> outside = Entry("seq { id { local str \"c\" }, inst { repr raw, mol aa, length 5 } }");
    EXPECT_FALSE(idx.GetBioseqIndex(other.AddTopLevelSeqEntry(*outside).GetSeq()));
    // no location index can be made without an accession
    EXPECT_FALSE(idx.GetBioseqIndex(0, 9, false));
}

TEST(EntryIndex, LocationIndexes)
{
    CRef<CSeq_entry> entry = Entry(NucProt());
    CSeqEntryIndex idx(*entry);
    // Positions 0 to 99 are inclusive, hence the length of 100, and the last argument asks for the
    // minus strand. What comes back is an index on a made-up delta bioseq that refers to N1, not
    // the index of N1 itself.
    CRef<CBioseqIndex> sub = idx.GetBioseqIndex(0, 99, true);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->IsSurrogate());
    EXPECT_TRUE(sub->IsDelta());
    EXPECT_EQ(100u, sub->GetLength());
    const CSeq_id& tmp = *sub->GetBioseq().GetId().front();
    EXPECT_EQ("tmp_delta_subset_1", tmp.GetLocal().GetStr());
    // The delta holds a reference to N1 in place of copied residues. The reverse strand is
    // expressed by the strand of that interval alone; its ends stay in N1's own coordinates, with
    // 99 as the upper one.
    const CSeq_loc& loc = sub->GetBioseq().GetInst().GetExt().GetDelta().Get().front()->GetLoc();
    EXPECT_EQ(eNa_strand_minus, loc.GetInt().GetStrand());
    EXPECT_EQ(99u, loc.GetInt().GetTo());
    // This reference is still used after `sub` is released, so the scope has to outlive the
    // temporary index.
    CScope& scope = sub->GetScope();
    // `tmp` refers into the bioseq held by `sub`, so the id is copied while that bioseq still
    // exists. The lookup after the reset could not use `tmp` itself.
    CSeq_id tmp_id;
    tmp_id.Assign(tmp);
    EXPECT_TRUE(scope.GetBioseqHandle(tmp_id));
    sub.Reset();
    // the temporary bioseq leaves with its index
    EXPECT_FALSE(scope.GetBioseqHandle(tmp_id));
    // a taken id is passed over
    CRef<CSeq_entry> taken = Entry("seq { id { local str \"tmp_delta_subset_2\" }, "
                                   "inst { repr raw, mol aa, length 5 } }");
    scope.AddTopLevelSeqEntry(*taken);
    // The next id has number 3: number 2 is occupied by the entry just added, and number 1 is not
    // used again although its bioseq has left the scope.
    CRef<CBioseqIndex> next = idx.GetBioseqIndex(std::string("P1"), 0, 9, false);
    ASSERT_TRUE(next);
    EXPECT_EQ("tmp_delta_subset_3", next->GetBioseq().GetId().front()->GetLocal().GetStr());
}

// R1 is a raw sequence without a title of its own, and D1 is a delta of three literals of 10
// bases, the middle one without residues. The pair shows which descriptors come from the enclosing
// set, which stay with one bioseq, and how a gap is placed.
TEST(EntryIndex, ResiduesDescriptorsAndGaps)
{
    CRef<CSeq_entry> entry = Entry(
        "set { class pop-set, descr { title \"from the set\" }, seq-set { "
        "seq { id { velbrin { accession \"R1\" } }, descr { user { type str \"featurefetchpolicy\", "
        "data { { label str \"POLICY\", data str \"onlynearfeatures\" } } } }, "
        "inst { repr raw, mol dna, length 50, seq-data iupacna \"" + Residues(50) + "\" } }, "
        "seq { id { velbrin { accession \"D1\" } }, descr { title \"own\" }, inst { repr delta, "
        "mol dna, length 30, ext delta { literal { length 10, seq-data iupacna \"" +
        Residues(10) + "\" }, literal { length 10, fuzz lim unk }, "
        "literal { length 10, seq-data iupacna \"" + Residues(10) + "\" } } } } } }");
    CSeqEntryIndex idx(*entry);
    CRef<CBioseqIndex> raw = idx.GetBioseqIndex(std::string("R1"));
    ASSERT_TRUE(raw);
    // Ends outside the sequence are cut back to it: -7 becomes the start and 100000 the end, which
    // leaves all 50 bases.
    EXPECT_EQ(50u, raw->GetSequence(-7, 100000).size());
    // An end of -1 means up to the last base, so 40 bases are returned, from position 10 on.
    EXPECT_EQ(Residues(50).substr(10), raw->GetSequence(10, -1));
    // R1 inherits this title from the set. D1 sits in the same set but has a title descriptor
    // itself, and that one wins.
    EXPECT_EQ("from the set", raw->GetTitle());
    // The policy is a user descriptor on R1, so it holds for R1 and not for its neighbour D1.
    EXPECT_TRUE(raw->IsOnlyNearFeatures());
    EXPECT_TRUE(raw->GetGapIndices().empty());
    CRef<CBioseqIndex> delta = idx.GetBioseqIndex(std::string("D1"));
    ASSERT_TRUE(delta);
    EXPECT_EQ("own", delta->GetTitle());
    EXPECT_FALSE(delta->IsOnlyNearFeatures());
    ASSERT_EQ(1u, delta->GetGapIndices().size());
    const CGapIndex& gap = *delta->GetGapIndices().front();
    // The first literal fills positions 0 to 9, so the gap of 10 runs from 10 to 19 with both ends
    // included. The fuzz "lim unk" marks its length as unknown, although 10 still counts towards
    // the coordinates.
    EXPECT_EQ(10u, gap.GetStart());
    EXPECT_EQ(19u, gap.GetEnd());
    EXPECT_TRUE(gap.IsUnknownLength());
    EXPECT_FALSE(gap.IsAssemblyGap());
}

TEST(EntryIndex, FeaturesAndProducts)
{
    // The gene spans the same 0 to 299 as the coding region, which makes it the gene to be found
    // for that region. The misc_feature and the restriction site lie inside it and are there to be
    // filtered out.
    const std::string feats = NucFeat("gene { locus \"g\" }", 0, 299) + ", " +
                              NucFeat("imp { key \"misc_feature\" }", 10, 20) + ", " +
                              NucFeat("rsite str \"EcoRI\"", 30, 35);
    // The first pass asks N1 for its features before P1 is queried; the second goes to P1 straight
    // away. Both must lead to the same coding region. Entry and index are built anew each time, so
    // features collected in the first pass cannot help the second.
    for (bool protein_first : { false, true }) {
        CRef<CSeq_entry> entry = Entry(NucProt(feats));
        CSeqEntryIndex idx(*entry, CSeqEntryIndex::eFetchDefault,
                           CSeqEntryIndex::fSkipMiscFeatures);
        CRef<CBioseqIndex> nuc = idx.GetBioseqIndex(1);
        CRef<CBioseqIndex> prot = idx.GetBioseqIndex(2);
        if (!protein_first) {
            // coding region and gene; the misc_feature and the Rsite are left out
            EXPECT_EQ(2u, nuc->GetFeatureIndices().size());
        }
        // The search starts at the protein but the feature lies on the nucleotide: the coding
        // region names P1 as its product and has its location on N1.
        CRef<CFeatureIndex> cds = prot->GetFeatureForProduct();
        ASSERT_TRUE(cds) << protein_first;
        EXPECT_EQ(CSeqFeatData::e_Cdregion, cds->GetType());
        // The link from protein to nucleotide has to be locked to get a reference that can be
        // compared with `nuc`.
        EXPECT_EQ(nuc, prot->GetBioseqForProduct().Lock());
        CRef<CFeatureIndex> gene = cds->GetBestGene();
        ASSERT_TRUE(gene);
        EXPECT_EQ("g", gene->GetMappedFeat().GetOriginalFeature().GetData().GetGene().GetLocus());
        EXPECT_EQ(0u, gene->GetStart());
        EXPECT_EQ(299u, gene->GetEnd());
        // a feature of another bioseq has no index here
        EXPECT_FALSE(prot->GetFeatIndex(cds->GetMappedFeat()));
        EXPECT_EQ(cds, nuc->GetFeatIndex(cds->GetMappedFeat()));
        EXPECT_FALSE(nuc->HasSourceFeats());
        // The call returns "ACGTA", five bases, so the second argument is not an inclusive last
        // position.
        EXPECT_EQ(Residues(300).substr(0, 5), cds->GetSequence(0, 5));
    }
}
