// The features overlapping a location: which are found, how they are
// ordered, and the best of them, on linear and circular sequences.

#include "loc_test_util.hpp"

#include <objmgr/util/feature.hpp>
#include <objmgr/feat_ci.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Both ends are inclusive, so 100 to 499 is 400 bases. The id is the bare local string, without
// the lcl| prefix that queries use.
std::string Ival(const std::string& id, int from, int to, const std::string& strand = "plus")
{
    return "int { from " + std::to_string(from) + ", to " + std::to_string(to) + ", strand " +
           strand + ", id local str \"" + id + "\" }";
}

// The locus is also stored as the comment, because Feat, Name and Names identify features by
// comment. Text passed in more has to begin with a comma and hold fields that come after the
// location in the record.
std::string Gene(const std::string& locus, const std::string& loc,
                 const std::string& more = "")
{
    return "{ data gene { locus \"" + locus + "\" }, comment \"" + locus + "\", location " +
           loc + more + " }";
}

std::string Rna(const std::string& name, const std::string& loc, const std::string& more = "")
{
    return "{ data rna { type mRNA }, comment \"" + name + "\", location " + loc + more + " }";
}

// The features are passed as one string already joined by commas, and they end up in a single
// feature table attached to this sequence.
std::string Seq(const std::string& id, int length, const std::string& topology,
                const std::string& feats)
{
    return "seq { id { local str \"" + id + "\" }, inst { repr raw, mol dna, length " +
           std::to_string(length) + ", topology " + topology + " }, annot { { data ftable { " +
           feats + " } } } }";
}

/// chr: genes A (100-499) inside B (50-599), the two-piece J whose gap
/// skips the middle, the lone S, and the join K; mRNAs that differ only in
/// their links to the genes. chr2: two genes on one location, two mRNAs on
/// another, a minus-strand gene. circ: genes on both sides of the origin.
struct SOverlapScope : SLocScope
{
    SOverlapScope(void)
    {
        // Five mRNAs share this location, so where a test expects different genes for them, the
        // cause is their links and not their position. The two pieces, 150-200 and 300-450, fit
        // inside both geneA and geneB, with geneA the closer fit.
        const std::string mrna_loc =
            "mix { " + Ival("chr", 150, 200) + ", " + Ival("chr", 300, 450) + " }";
        // Several gaps in the layout matter to the tests. 610-690 lies between the end of geneB at
        // 599 and the start of geneK at 700, so it touches no gene. geneJ leaves out 201-399,
        // which the query 150-450 needs. geneS stands alone around cdsS, so that coding region has
        // a single candidate gene.
        const std::string chr = Seq(
            "chr", 1000, "linear",
            Gene("geneA", Ival("chr", 100, 499)) + ", " +
                Gene("geneB", Ival("chr", 50, 599),
                     ", dbxref { { db \"Marbolt\", tag id 7 } }") + ", " +
                Gene("geneJ", "mix { " + Ival("chr", 100, 200) + ", " +
                                  Ival("chr", 400, 500) + " }") + ", " +
                Gene("geneS", Ival("chr", 900, 990)) + ", " +
                Gene("geneK", "mix { " + Ival("chr", 700, 750) + ", " +
                                  Ival("chr", 800, 850) + " }") + ", " +
                Rna("plain", mrna_loc) + ", " +
                Rna("toB", mrna_loc, ", xref { { data gene { locus \"geneB\" } } }") + ", " +
                Rna("suppressed", mrna_loc, ", xref { { data gene { } } }") + ", " +
                Rna("byDb", mrna_loc, ", dbxref { { db \"Corvale\", tag id 7 } }") + ", " +
                Rna("textDb", mrna_loc, ", dbxref { { db \"Marbolt\", tag str \"x\" } }") +
                ", "
                "{ data cdregion { }, comment \"cds\", location mix { " +
                Ival("chr", 160, 200) + ", " + Ival("chr", 300, 400) + " } }, "
                "{ data cdregion { }, comment \"cdsS\", location " + Ival("chr", 910, 980) +
                ", xref { { data gene { } } } }");
        // zeta is stored before alpha and zz before aa, each pair on one location, so storage
        // order and name order disagree. The gene called minus and the variation at 250 lie on
        // opposite strands.
        const std::string chr2 = Seq(
            "chr2", 1000, "linear",
            Gene("zeta", Ival("chr2", 20, 40)) + ", " + Gene("alpha", Ival("chr2", 20, 40)) +
                ", " + Rna("zz", Ival("chr2", 500, 600)) + ", " +
                Rna("aa", Ival("chr2", 500, 600)) + ", " +
                Gene("minus", Ival("chr2", 200, 300, "minus")) + ", " +
                "{ data imp { key \"variation\" }, comment \"snp\", location " +
                Ival("chr2", 250, 250) + " }");
        // On this circular sequence of 1000 bases, position 999 is followed by 0. The gene called
        // across is therefore continuous over the origin although it is written as two pieces,
        // while far lies on the opposite side and should stay out of searches around the origin.
        const std::string circ = Seq(
            "circ", 1000, "circular",
            Gene("left", Ival("circ", 950, 990)) + ", " + Gene("right", Ival("circ", 10, 40)) +
                ", " + Gene("far", Ival("circ", 500, 600)) + ", " +
                Gene("across", "mix { " + Ival("circ", 880, 999) + ", " +
                                   Ival("circ", 0, 60) + " }"));
        scope->AddTopLevelSeqEntry(*ReadEntry("Seq-entry ::= set { seq-set { " + chr + ", " +
                                              chr2 + ", " + circ + " } }"));
    }

    /// The stored feature with that comment.
    CConstRef<CSeq_feat> Feat(const std::string& name)
    {
        // Searches the three sequences in turn and returns the first match, so comments have to be
        // unique across all of them. A sequence that a test adds later, such as slip, is not
        // searched.
        for (const char* id : {"lcl|chr", "lcl|chr2", "lcl|circ"}) {
            for (CFeat_CI it(scope->GetBioseqHandle(*SeqId(id))); it; ++it) {
                if (it->GetOriginalFeature().GetComment() == name) {
                    return it->GetOriginalSeq_feat();
                }
            }
        }
        // ADD_FAILURE marks the test as failed but does not stop it, so a null reference still
        // goes back to the caller.
        ADD_FAILURE() << "no feature " << name;
        return CConstRef<CSeq_feat>();
    }
};

// A null result becomes the text "(none)", so the tables can list a missing feature as an ordinary
// expected value.
std::string Name(const CConstRef<CSeq_feat>& feat)
{
    return feat ? feat->GetComment() : "(none)";
}

// Each entry is a pair of score and feature. The names are joined in list order, so comparing the
// string checks the order as well as the members.
std::string Names(const sequence::TFeatScoreList& feats)
{
    std::string out;
    for (const auto& f : feats) {
        out += (out.empty() ? "" : " ") + Name(f.second);
    }
    return out;
}

// Always begins with an empty list, because GetOverlappingFeatures leaves the earlier contents of
// a list in place when it finds nothing. The subtype is left open, and the type alone restricts
// the search to genes.
sequence::TFeatScoreList Genes(SOverlapScope& f, const CSeq_loc& loc,
                               sequence::EOverlapType type, sequence::TFeatAssocOpts opts = 0)
{
    sequence::TFeatScoreList feats;
    sequence::GetOverlappingFeatures(loc, CSeqFeatData::e_Gene, CSeqFeatData::eSubtype_any,
                                     type, feats, *f.scope, opts);
    return feats;
}

} // namespace

// The expected order puts the closest fit first. The query 150-450 is 301 bases long, so geneA
// with 400 exceeds it by 99 and geneB with 550 by 249. For 40-610, which is 571 long, geneB falls
// short by 21, geneJ by 170 and geneA by 171. That last order needs geneJ measured by its full
// extent, 100-500, and not by its two pieces.
TEST(FeatOverlap, CandidatesByOverlapKind)
{
    SOverlapScope f;
    struct {
        TLoc loc;
        sequence::EOverlapType type;
        // Asking for the largest score leaves the list itself in the same order, as the second
        // case shows. It affects the choice of the best feature, which is tested separately.
        sequence::TFeatAssocOpts opts;
        const char* found;
    } cases[] = {
        // J's extremes hold the query but its gap skips part of it
        {Int("lcl|chr", 150, 450, eNa_strand_plus), sequence::eOverlapSecondWithin, 0,
         "geneA geneB"},
        {Int("lcl|chr", 150, 450, eNa_strand_plus), sequence::eOverlapSecondWithin,
         sequence::fFeatAssoc_LargestScore, "geneA geneB"},
        {Int("lcl|chr", 120, 180, eNa_strand_plus), sequence::eOverlapFirstWithin, 0, ""},
        {Int("lcl|chr", 40, 610, eNa_strand_plus), sequence::eOverlapFirstWithin, 0,
         "geneB geneJ geneA"},
        // J's first piece covers the query: it fits closer than B
        {Int("lcl|chr", 150, 160, eNa_strand_plus), sequence::eOverlapAnyPair, 0,
         "geneA geneJ geneB"},
        {Int("lcl|chr", 610, 690), sequence::eOverlapAnyExtremes, 0, ""},
        // nothing on the opposite strand, unless strands are ignored
        {Int("lcl|chr2", 220, 250, eNa_strand_plus), sequence::eOverlapSecondWithin, 0, ""},
        {Int("lcl|chr2", 220, 250, eNa_strand_plus), sequence::eOverlapSecondWithin,
         sequence::fFeatAssoc_IgnoreStrand, "minus"},
        // equal scores on one location: genes by label
        {Int("lcl|chr2", 25, 30), sequence::eOverlapSecondWithin, 0, "alpha zeta"},
        // across the origin of a circular sequence, both sides are searched
        {Mix({Int("lcl|circ", 900, 999, eNa_strand_plus), Int("lcl|circ", 0, 50,
                                                              eNa_strand_plus)}),
         sequence::eOverlapAnyPair, 0, "across left right"},
        {Mix({Int("lcl|circ", 900, 999, eNa_strand_plus), Int("lcl|circ", 0, 50,
                                                              eNa_strand_plus)}),
         sequence::eOverlapSecondWithin, 0, "across"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Label(*c.loc) + " kind " + std::to_string(int(c.type)));
        sequence::TFeatScoreList feats = Genes(f, *c.loc, c.type, c.opts);
        std::string names = Names(feats);
        if (std::string(c.found).find("across") != std::string::npos) {
            // the order among the circular hits follows their scores;
            // only membership is the point here
            std::sort(feats.begin(), feats.end(),
                      [](const auto& x, const auto& y) { return Name(x.second) < Name(y.second); });
            names = Names(feats);
        }
        // For the circular cases names was rebuilt from the sorted list, so the expected text
        // there is in alphabetical order and says nothing about scores.
        EXPECT_EQ(c.found, names);
        // Neighbouring scores must not decrease. The loop runs only if the names matched, so one
        // wrong result is not reported many times over.
        for (size_t i = 1; i < feats.size() && names == c.found; ++i) {
            // The circular results have just been sorted by name, so their scores need no longer
            // ascend and are left out.
            if (std::string(c.found).find("across") == std::string::npos) {
                EXPECT_LE(feats[i - 1].first, feats[i].first);
            }
        }
    }
}

// The list is in ascending order of score, so the best feature is normally its first entry and
// with fFeatAssoc_LargestScore its last. For this query these are geneA and geneB. The two calls
// also cover both overloads, one taking a feature type and the other a subtype.
TEST(FeatOverlap, BestIsTheFirstOrWithLargestScoreTheLast)
{
    SOverlapScope f;
    TLoc query = Int("lcl|chr", 150, 450, eNa_strand_plus);
    EXPECT_EQ("geneA", Name(sequence::GetBestOverlappingFeat(
                           *query, CSeqFeatData::e_Gene, sequence::eOverlapSecondWithin,
                           *f.scope)));
    EXPECT_EQ("geneB", Name(sequence::GetBestOverlappingFeat(
                           *query, CSeqFeatData::eSubtype_gene,
                           sequence::eOverlapSecondWithin, *f.scope,
                           sequence::fFeatAssoc_LargestScore)));

    // nothing found: the list is left as it was, every form gives null
    sequence::TFeatScoreList feats;
    // The list gets an entry beforehand, with a score of 5, so that a search which cleared its
    // output without finding anything would be noticed.
    feats.emplace_back(5, f.Feat("geneS"));
    TLoc empty = Int("lcl|chr", 610, 690, eNa_strand_plus);
    sequence::GetOverlappingFeatures(*empty, CSeqFeatData::e_Gene, CSeqFeatData::eSubtype_any,
                                     sequence::eOverlapSecondWithin, feats, *f.scope);
    ASSERT_EQ(1u, feats.size());
    EXPECT_EQ("geneS", Name(feats[0].second));
    EXPECT_FALSE(sequence::GetBestOverlappingFeat(*empty, CSeqFeatData::e_Gene,
                                                  sequence::eOverlapSecondWithin, *f.scope));
    // These three forms fix the kind of feature sought. No mRNA or coding region reaches 610-690,
    // and the entry has no operon at all.
    EXPECT_FALSE(sequence::GetOverlappingmRNA(*empty, *f.scope));
    EXPECT_FALSE(sequence::GetOverlappingCDS(*empty, *f.scope));
    EXPECT_FALSE(sequence::GetOverlappingOperon(*empty, *f.scope));

    // Five mRNAs cover this range with the same location and the same fit, so the test checks the
    // subtype and does not depend on which of them is returned.
    CConstRef<CSeq_feat> mrna = sequence::GetOverlappingmRNA(*Int("lcl|chr", 160, 190), *f.scope);
    ASSERT_TRUE(mrna);
    EXPECT_EQ(CSeqFeatData::eSubtype_mRNA, mrna->GetData().GetSubtype());
    EXPECT_EQ("cds", Name(sequence::GetOverlappingCDS(*Int("lcl|chr", 310, 390), *f.scope)));
}

// Two mRNAs on one location score the same. Genes in that position are sorted by label, which is
// why alpha precedes zeta in the test of candidates, but other features have to keep the order in
// which the iterator delivers them.
TEST(FeatOverlap, EqualScoresKeepIteratorOrderExceptGenesOnOneLocation)
{
    SOverlapScope f;
    sequence::TFeatScoreList feats;
    sequence::GetOverlappingFeatures(*Int("lcl|chr2", 510, 590), CSeqFeatData::e_Rna,
                                     CSeqFeatData::eSubtype_mRNA,
                                     sequence::eOverlapSecondWithin, feats, *f.scope);
    // An assertion that ends the test, because the lines below index the first two entries.
    ASSERT_EQ(2u, feats.size());
    EXPECT_EQ(feats[0].first, feats[1].first);
    // not genes: what the iterator gave stays, whatever the names
    std::vector<std::string> iterated;
    // The expected order is read from a separate iteration over the same sequence and not written
    // down as names, so the test does not assume how the iterator orders equal locations.
    for (CFeat_CI it(f.scope->GetBioseqHandle(*SeqId("lcl|chr2")),
                     SAnnotSelector(CSeqFeatData::eSubtype_mRNA));
         it; ++it) {
        iterated.push_back(it->GetOriginalFeature().GetComment());
    }
    EXPECT_EQ(iterated, (std::vector<std::string>{Name(feats[0].second),
                                                  Name(feats[1].second)}));
}

// The two pieces of the coding region, 160-300 and 300-400, share base 300, as when a ribosome
// slips back and reads a base twice. Compared interval by interval with the mRNA 150-450 the
// region is not found, but the same search through CCdsForMrnaPlugin finds it.
TEST(FeatOverlap, RibosomalSlippageIsTestedAsASubsetThroughThePlugin)
{
    SOverlapScope f;
    f.scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= " +
        Seq("slip", 1000, "linear",
            Rna("m", Ival("slip", 150, 450)) +
                ", { data cdregion { }, except TRUE, comment \"slipping\", location mix { " +
                Ival("slip", 160, 300) + ", " + Ival("slip", 300, 400) +
                " }, except-text \"ribosomal slippage\" }")));
    TLoc mrna = Int("lcl|slip", 150, 450, eNa_strand_plus);
    sequence::TFeatScoreList plain, through;
    sequence::GetOverlappingFeatures(*mrna, CSeqFeatData::e_Cdregion,
                                     CSeqFeatData::eSubtype_cdregion,
                                     sequence::eOverlapSecondIntervals, plain, *f.scope);
    sequence::CCdsForMrnaPlugin plugin;
    sequence::GetOverlappingFeatures(*mrna, CSeqFeatData::e_Cdregion,
                                     CSeqFeatData::eSubtype_cdregion,
                                     sequence::eOverlapSecondIntervals, through, *f.scope, 0,
                                     &plugin);
    EXPECT_EQ("", Names(plain));
    EXPECT_EQ("slipping", Names(through));
    // Ties the constant to the wording stored in the except-text above, so that changing one
    // without the other fails here.
    EXPECT_EQ(std::string("ribosomal slippage"), sequence::kRibosomalSlippageText);
}

namespace {

/// Counts the hooks and drops every candidate named "geneB".
class CCountingPlugin : public sequence::CGetOverlappingFeaturesPlugin
{
public:
    // The counters show how far candidates get: the first two count set-up work, loops counts
    // candidates offered, and scores counts those that reach scoring.
    int selectors = 0, locs = 0, loops = 0, scores = 0;

    void processSAnnotSelector(SAnnotSelector&) override { ++selectors; }
    void setUpFeatureIterator(CBioseq_Handle& bioseq, std::unique_ptr<CFeat_CI>& feat_it,
                              TSeqPos, CRange<TSeqPos>& range, const CSeq_loc&,
                              SAnnotSelector& sel, CScope&, ENa_strand strand) override
    {
        // This hook has to create the iterator itself. It uses the range, strand and selector
        // prepared by the caller, so the candidates are limited by the search and not by the
        // plug-in.
        feat_it.reset(new CFeat_CI(bioseq, range, strand, sel));
    }
    void processLoc(CBioseq_Handle&, CRef<CSeq_loc>&, TSeqPos) override { ++locs; }
    void processMainLoop(bool& skip, CRef<CSeq_loc>&, CRef<CSeq_loc>&,
                         sequence::EOverlapType&, bool&, CBioseq_Handle&,
                         const CMappedFeat& feat, TSeqPos, SAnnotSelector::EOverlapType) override
    {
        // Counted before the decision to skip, so a dropped candidate still shows up in loops.
        ++loops;
        // skip is assigned for each candidate, to false as well as true, so no value is carried
        // over from the one before.
        skip = feat.GetOriginalFeature().GetComment() == "geneB";
    }
    void postProcessDiffAmount(Int8&, CRef<CSeq_loc>&, CRef<CSeq_loc>&, CScope&,
                               SAnnotSelector&, TSeqPos) override
    {
        ++scores;
    }
};

} // namespace

TEST(FeatOverlap, PluginHooksRunAndMaySkipCandidates)
{
    SOverlapScope f;
    // The wrapper receives the address of this local object, so counting has to be declared first
    // and outlive it.
    CCountingPlugin counting;
    // the wrapping plug-in hands every hook on
    sequence::CCdsForMrnaPlugin wrapper(&counting);
    sequence::TFeatScoreList feats;
    sequence::GetOverlappingFeatures(*Int("lcl|chr", 150, 450, eNa_strand_plus),
                                     CSeqFeatData::e_Gene, CSeqFeatData::eSubtype_any,
                                     sequence::eOverlapSecondWithin, feats, *f.scope, 0,
                                     &wrapper);
    EXPECT_EQ("geneA", Names(feats));
    EXPECT_EQ(1, counting.selectors);
    EXPECT_EQ(1, counting.locs);
    EXPECT_EQ(3, counting.loops);    // A, B and J
    // geneJ is scored too and still does not appear in the result, because its gap leaves out part
    // of the query. Three candidates are offered, two are scored and one is listed.
    EXPECT_EQ(2, counting.scores);   // B skipped before its score
}

// The feature forms look at what kind of feature is asking. For an mRNA the links to genes count:
// suppressed has an empty gene reference and gets nothing, and toB gets the gene it names although
// geneA fits its location more closely.
TEST(FeatOverlap, FeatureFormsTakeTheAssociationRoutes)
{
    SOverlapScope f;
    // an mRNA asked for its gene gets the association's answer, even null
    EXPECT_FALSE(sequence::GetBestOverlappingFeat(*f.Feat("suppressed"),
                                                  CSeqFeatData::eSubtype_gene,
                                                  sequence::eOverlapSecondWithin, *f.scope));
    EXPECT_EQ("geneB", Name(sequence::GetBestOverlappingFeat(
                           *f.Feat("toB"), CSeqFeatData::e_Gene,
                           sequence::eOverlapSecondWithin, *f.scope)));
    // any other feature goes by its location, where it finds itself first
    EXPECT_EQ("geneJ", Name(sequence::GetBestOverlappingFeat(
                           *f.Feat("geneJ"), CSeqFeatData::e_Gene,
                           sequence::eOverlapSecondWithin, *f.scope)));
}

// The variation is the single plus-strand base 250, inside a gene that covers 200-300 on the minus
// strand. The last argument decides whether the other strand is searched too, so the answer
// changes from minus to none.
TEST(FeatOverlap, SnpOnTheOtherStrandOnlyWhenBothStrandsAreAsked)
{
    SOverlapScope f;
    CConstRef<CSeq_feat> snp = f.Feat("snp");
    EXPECT_EQ("minus", Name(sequence::GetBestOverlapForSNP(*snp, CSeqFeatData::e_Gene,
                                                           *f.scope, true)));
    EXPECT_FALSE(sequence::GetBestOverlapForSNP(*snp, CSeqFeatData::eSubtype_gene, *f.scope,
                                                false));
    // a variation asked through the feature form takes the same route
    EXPECT_EQ("minus", Name(sequence::GetBestOverlappingFeat(
                           *snp, CSeqFeatData::eSubtype_gene,
                           sequence::eOverlapSecondWithin, *f.scope)));
}

// ---- genes of mRNAs and coding regions ----

TEST(FeatOverlap, GeneForMrnaAndCds)
{
    SOverlapScope f;
    struct {
        // Selects which of the two functions is called for the row, GetBestGeneForCds or
        // GetBestGeneForMrna, since both take the same arguments.
        bool is_cds;
        const char* feat;
        // With fFeatAssoc_ExplicitOnly a plain overlap no longer counts, so plain, which carries
        // no reference, has no gene. The fetch and score options on cds leave its answer at geneA,
        // although the largest score would point to geneB.
        sequence::TFeatAssocOpts opts;
        const char* gene;
    } cases[] = {
        {false, "plain", 0, "geneA"},
        {false, "plain", sequence::fFeatAssoc_LargestScore, "geneB"},
        {false, "plain", sequence::fFeatAssoc_ExplicitOnly, "(none)"},
        {false, "toB", 0, "geneB"},
        // two candidates: suppression gives nothing, no fallback
        {false, "suppressed", 0, "(none)"},
        {false, "byDb", 0, "geneB"},
        // the coding-region fallback is the closest gene, whatever asked
        {true, "cds", sequence::fFeatAssoc_NoFetch | sequence::fFeatAssoc_LargestScore,
         "geneA"},
        // a single candidate is the answer, whatever the cross-reference
        {true, "cdsS", 0, "geneS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feat) + " opts " + std::to_string(c.opts));
        CConstRef<CSeq_feat> feat = f.Feat(c.feat);
        EXPECT_EQ(c.gene, Name(c.is_cds ? sequence::GetBestGeneForCds(*feat, *f.scope, c.opts)
                                        : sequence::GetBestGeneForMrna(*feat, *f.scope, c.opts)));
    }
    // the linking database's tag must be a number
    EXPECT_THROW(sequence::GetBestGeneForMrna(*f.Feat("textDb"), *f.scope), CException);
}

// The mode selects genes by their number of pieces: Off takes genes of one interval, On those of
// several, and Both either kind. For 150-450 the mode On finds nothing, because geneJ is the only
// gene in several pieces nearby and its gap interrupts the query. A value outside the enumeration,
// 7 here, gives no gene.
TEST(FeatOverlap, OverlappingGeneByTransSplicingMode)
{
    SOverlapScope f;
    TLoc in_k = Int("lcl|chr", 710, 740, eNa_strand_plus);
    TLoc in_a = Int("lcl|chr", 150, 450, eNa_strand_plus);
    struct {
        TLoc loc;
        sequence::ETransSplicing mode;
        const char* gene;
    } cases[] = {
        {in_k, sequence::eTransSplicing_Off, "(none)"},   // K is two pieces
        {in_k, sequence::eTransSplicing_On, "geneK"},
        {in_k, sequence::eTransSplicing_Both, "geneK"},
        {in_a, sequence::eTransSplicing_Off, "geneA"},
        {in_a, sequence::eTransSplicing_On, "(none)"},
        {in_a, sequence::eTransSplicing_Both, "geneA"},
        {in_a, sequence::ETransSplicing(7), "(none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.gene, Name(sequence::GetOverlappingGene(*c.loc, *f.scope, c.mode)))
            << Label(*c.loc) << " mode " << int(c.mode);
    }
}
