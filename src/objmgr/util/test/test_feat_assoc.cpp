// Genes, mRNAs and coding regions found for each other: explicit links
// before the best overlap, and the pseudo test.

#include "loc_test_util.hpp"

#include <objmgr/util/feature.hpp>
#include <objmgr/feat_ci.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/Gene_ref.hpp>

#include <gtest/gtest.h>

#include <set>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

std::string Ival(const std::string& id, int from, int to)
{
    return "int { from " + std::to_string(from) + ", to " + std::to_string(to) +
           ", strand plus, id local str \"" + id + "\" }";
}

const std::string kMrnaLoc = "mix { " + Ival("chr", 150, 200) + ", " + Ival("chr", 300, 450) + " }";
const std::string kCdsLoc = "mix { " + Ival("chr", 160, 200) + ", " + Ival("chr", 300, 400) + " }";

std::string Rna(const std::string& name, const std::string& head, const std::string& tail,
                const std::string& loc = kMrnaLoc)
{
    return "{ " + head + "data rna { type mRNA }, comment \"" + name + "\", " + tail +
           (tail.empty() ? "" : ", ") + "location " + loc + " }";
}

/// A transcript or protein sequence, with a coding region for `protein`
/// when one is given.
std::string Product(const std::string& id, const std::string& mol, const std::string& protein)
{
    std::string seq = "seq { id { local str \"" + id + "\" }, inst { repr raw, mol " + mol +
                      ", length 300 }";
    if (!protein.empty()) {
        seq += ", annot { { data ftable { { data cdregion { }, product whole local str \"" +
               protein + "\", location int { from 0, to 299, id local str \"" + id +
               "\" } } } } }";
    }
    return seq + " }";
}

/// On chr: gene gG (100-499, locus tag "tagG"), the pseudo gene gP, and
/// mRNAs: n3 (transcript tr3, whose coding region makes "other"), the
/// closest fit of all; on one location n1 and n2 (transcripts tr1 and tr2, both coding "prot"), n4
/// with a link object missing its field, n5 linked to "other". n1, n3
/// name the gene gG. Coding regions c (product "prot") and cb (product
/// "other") share one location. Further coding regions test the gene
/// and mRNA links.
struct SAssocScope : SLocScope
{
    SAssocScope(void)
    {
        const std::string feats =
            "{ data gene { locus \"gG\", locus-tag \"tagG\" }, comment \"gG\", location " +
            Ival("chr", 100, 499) + " }, "
            "{ data gene { locus \"gP\", pseudo TRUE }, comment \"gP\", location " +
            Ival("chr", 600, 700) + " }, " +
            Rna("n3", "", "product whole local str \"tr3\"",
                "mix { " + Ival("chr", 155, 200) + ", " + Ival("chr", 300, 420) + " }") + ", " +
            Rna("n1", "", "product whole local str \"tr1\"") + ", " +
            Rna("n2", "id local id 5, ", "product whole local str \"tr2\"") + ", " +
            Rna("n4", "", "") + ", " + Rna("n5", "", "") + ", " +
            "{ data cdregion { }, comment \"c\", product whole local str \"prot\", location " +
            kCdsLoc + " }, "
            "{ data cdregion { }, comment \"cb\", product whole local str \"other\", location " +
            kCdsLoc + " }, "
            "{ data cdregion { }, comment \"missing\", location " + kCdsLoc +
            ", xref { { id local id 99 } } }, "
            "{ data cdregion { }, comment \"toN2\", location " + kCdsLoc +
            ", xref { { id local id 5 } } }, "
            "{ data cdregion { }, comment \"qualPseudo\", location " + Ival("chr", 160, 200) +
            ", qual { { qual \"PseudoGene\", val \"\" } } }, "
            "{ data cdregion { }, comment \"inP\", location " + Ival("chr", 610, 690) + " }, "
            "{ data cdregion { }, comment \"byTag\", location " + Ival("chr", 800, 900) +
            ", xref { { data gene { locus-tag \"tagG\" } } } }";
        std::string text =
            "Seq-entry ::= set { seq-set { "
            "seq { id { local str \"chr\" }, inst { repr raw, mol dna, length 1000 }, "
            "annot { { data ftable { " + feats + " } } } }, " +
            Product("tr1", "rna", "prot") + ", " + Product("tr2", "rna", "prot") + ", " +
            Product("tr3", "rna", "other") + ", " + Product("prot", "aa", "") + ", " +
            Product("other", "aa", "") + " } }";
        entry = ReadEntry(text);
        // the qualifiers, link objects and gene cross-references that the
        // one-line texts above would make unreadable
        for (CRef<CSeq_feat>& feat :
             entry->SetSet().SetSeq_set().front()->SetSeq().SetAnnot().front()->SetData().SetFtable()) {
            const std::string& name = feat->GetComment();
            if (name == "n1" || name == "n3") {
                CRef<CSeqFeatXref> xref(new CSeqFeatXref);
                xref->SetData().SetGene().SetLocus("gG");
                feat->SetXref().push_back(xref);
            }
            if (name == "n2" || name == "n3" || name == "c") {
                CRef<CVb_qual> qual(new CVb_qual);
                qual->SetQual("transcript_id");
                qual->SetVal("T");
                feat->SetQual().push_back(qual);
            }
            if (name == "n4" || name == "n5") {
                CUser_object& link = feat->SetExt();
                link.SetType().SetStr("MrnaProteinLink");
                if (name == "n5") {
                    link.AddField("protein seqID", std::string("lcl|other"));
                }
            }
        }
        scope->AddTopLevelSeqEntry(*entry);
    }

    CConstRef<CSeq_feat> Feat(const std::string& name)
    {
        for (CFeat_CI it(scope->GetBioseqHandle(*SeqId("lcl|chr"))); it; ++it) {
            if (it->GetOriginalFeature().GetComment() == name) {
                return it->GetOriginalSeq_feat();
            }
        }
        ADD_FAILURE() << "no feature " << name;
        return CConstRef<CSeq_feat>();
    }

    CRef<CSeq_entry> entry;
};

std::string Name(const CConstRef<CSeq_feat>& feat)
{
    return feat ? feat->GetComment() : "(none)";
}

} // namespace

TEST(FeatAssoc, MrnaForCdsNarrowsByProductThenTranscriptId)
{
    SAssocScope f;
    struct {
        const char* cds;
        sequence::TFeatAssocOpts opts;
        const char* mrna;
    } cases[] = {
        // n1 and n2 code "prot"; among them the transcript id picks n2,
        // although n3 fits closer and carries it too
        {"c", 0, "n2"},
        // without fetching products, the transcript id alone: n3
        {"c", sequence::fFeatAssoc_NoFetch, "n3"},
        // only tr3 codes "other", a single match is the answer
        {"cb", 0, "n3"},
        {"cb", sequence::fFeatAssoc_NoFetch | sequence::fFeatAssoc_ExplicitOnly, "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cds) + " opts " + std::to_string(c.opts));
        EXPECT_EQ(c.mrna, Name(sequence::GetBestMrnaForCds(*f.Feat(c.cds), *f.scope, c.opts)));
    }
}

TEST(FeatAssoc, CdsForMrnaByLinkObjectAndProduct)
{
    SAssocScope f;
    // the link names "other": cb, though c comes first
    EXPECT_EQ("cb", Name(sequence::GetBestCdsForMrna(*f.Feat("n5"), *f.scope)));
    // tr1's coding region makes "prot": c; tr3's makes "other": cb
    EXPECT_EQ("c", Name(sequence::GetBestCdsForMrna(*f.Feat("n1"), *f.scope)));
    EXPECT_EQ("cb", Name(sequence::GetBestCdsForMrna(*f.Feat("n3"), *f.scope)));
    // a link object without its field is the caller's error
    try {
        sequence::GetBestCdsForMrna(*f.Feat("n4"), *f.scope);
        ADD_FAILURE() << "no throw";
    }
    catch (CException& e) {
        EXPECT_EQ("Unable to find User-field protein seqID", e.GetMsg());
    }
}

TEST(FeatAssoc, MrnaForCdsByLocalCrossReferenceDecidesAlone)
{
    SAssocScope f;
    EXPECT_EQ("n2", Name(sequence::GetmRNAforCDS(*f.Feat("toN2"), *f.scope)));
    // an id that names no feature gives nothing, not the overlap
    EXPECT_EQ("(none)", Name(sequence::GetmRNAforCDS(*f.Feat("missing"), *f.scope)));
    EXPECT_EQ("n3", Name(sequence::GetmRNAforCDS(*f.Feat("c"), *f.scope)));

    CTSE_Handle tse = f.scope->GetBioseqHandle(*SeqId("lcl|chr")).GetTSE_Handle();
    EXPECT_EQ("n2", Name(sequence::GetBestMrnaForCds(*f.Feat("toN2"), tse)));
    EXPECT_EQ("n2", Name(sequence::GetBestMrnaForCds(*f.Feat("c"), tse)));
}

TEST(FeatAssoc, GenesAndTranscriptsOfAGene)
{
    SAssocScope f;
    std::list<CConstRef<CSeq_feat>> mrnas, cdss;
    sequence::GetMrnasForGene(*f.Feat("gG"), *f.scope, mrnas);
    std::multiset<std::string> names;
    for (const auto& m : mrnas) {
        names.insert(Name(m));
    }
    EXPECT_EQ((std::multiset<std::string>{"n1", "n3"}), names);

    // one coding region per mRNA, in mRNA order
    sequence::GetCdssForGene(*f.Feat("gG"), *f.scope, cdss);
    ASSERT_EQ(mrnas.size(), cdss.size());
    auto cds = cdss.begin();
    for (const auto& m : mrnas) {
        EXPECT_EQ(Name(m) == "n1" ? "c" : "cb", Name(*cds++));
    }

    EXPECT_EQ("gG", Name(sequence::GetBestGeneForCds(*f.Feat("c"), *f.scope)));
    EXPECT_EQ("gG", Name(sequence::GetGeneForFeature(*f.Feat("byTag"), *f.scope)));
    EXPECT_EQ("gG", Name(sequence::GetLocalGeneByLocus(
                        "tagG", true, f.scope->GetBioseqHandle(*SeqId("lcl|chr")))));
    EXPECT_EQ("(none)", Name(sequence::GetLocalGeneByLocus(
                            "tagG", false, f.scope->GetBioseqHandle(*SeqId("lcl|chr")))));
}

TEST(FeatAssoc, Pseudo)
{
    SAssocScope f;
    struct {
        const char* feat;
        bool pseudo;
    } cases[] = {
        {"qualPseudo", true},   // the qualifier in any case, gene unasked
        {"gP", true},
        {"inP", true},          // through its gene
        {"c", false},
        {"gG", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pseudo, sequence::IsPseudo(*f.Feat(c.feat), *f.scope)) << c.feat;
    }
}
