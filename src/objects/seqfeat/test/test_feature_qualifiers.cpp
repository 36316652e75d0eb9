// Qualifier kinds and the per-subtype tables keyed by them: legal and
// mandatory qualifiers, cross-reference rules, regulatory and recombination
// classes, the feature type list and the bond and site names.

#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

// Checks the static lookups that answer questions about a qualifier, a subtype, a pair of subtypes
// or a name. The tests mix two methods: small tables of picked cases, and sweeps over numeric
// ranges whose counts must match fixed totals, so a changed rule shows up even where no case names
// it. The sweeps run past the named values because callers can cast a plain number to these
// enumerations. The tests share no objects of their own, but the tables behind the lookups are
// process-wide, which is why the last test reaches them from several threads at once.
typedef CSeqFeatData D;

// Kinds 0 to 132 have names and 133 is the first number past them, so a new qualifier moves that
// border in this test.
TEST(FeatureQualifiers, NamesAndKinds)
{
    EXPECT_EQ(D::GetQualifierAsString(D::eQual_bad), "bad");
    EXPECT_EQ(D::GetQualifierAsString(D::eQual_EC_number), "EC_number");
    EXPECT_EQ(D::GetQualifierAsString(D::eQual_whole_replicon), "whole_replicon");
    EXPECT_EQ(D::GetQualifierAsString(D::EQualifier(133)), "");
    EXPECT_EQ(D::GetQualifierAsString(D::EQualifier(255)), "");
    // every name comes back to its kind, with case
    for (int q = 0; q < 133; ++q) {
        std::string name = D::GetQualifierAsString(D::EQualifier(q));
        ASSERT_FALSE(name.empty()) << q;
        EXPECT_EQ(D::GetQualifierType(name, NStr::eCaseExact), q) << name;
    }
    const struct { const char* name; NStr::ECase mode; D::EQualifier kind; } cases[] = {
        { "Note", NStr::eCaseExact, D::eQual_bad },
        { "Note", NStr::eCaseIgnore, D::eQual_note },
        { "specific_host", NStr::eCaseExact, D::eQual_host },
        { "SPECIFIC_HOST", NStr::eCaseExact, D::eQual_bad },
        { "SPECIFIC_HOST", NStr::eCaseIgnore, D::eQual_host },
        { "bad", NStr::eCaseIgnore, D::eQual_bad },
        { "no_such_qualifier", NStr::eCaseIgnore, D::eQual_bad },
        { "pcr_conditions", NStr::eCaseIgnore, D::eQual_PCR_conditions },
    };
    // The case mode holds for specific_host too: in capitals it finds eQual_host when case is
    // ignored and gives eQual_bad when it is not. An unknown name gives the same answer as the
    // name bad, so the result can't tell them apart.
    for (const auto& c : cases) {
        EXPECT_EQ(D::GetQualifierType(c.name, c.mode), c.kind) << c.name;
    }
    std::vector<int> discouraged;
    // Running to 139 also asks about seven numbers without a name, which must not count as
    // discouraged. The expected list has to follow the order of the enumeration.
    for (int q = 0; q < 140; ++q) {
        if (D::IsDiscouragedQual(D::EQualifier(q))) discouraged.push_back(q);
    }
    EXPECT_EQ(discouraged, (std::vector<int>{ D::eQual_insertion_seq, D::eQual_mobile_element,
                                              D::eQual_rpt_unit, D::eQual_transposon }));
}

TEST(FeatureQualifiers, QualifierOrStructuredField)
{
    // The answer belongs to the pair, not to the qualifier: map is kept as a Vb-qual on a gene or
    // repeat_region but not on a cdregion, and product on an exon but not on a cdregion. The last
    // two rows try eSubtype_bad and a number that is no subtype.
    const struct { D::ESubtype subtype; D::EQualifier qual; bool vbqual; } cases[] = {
        { D::eSubtype_gene, D::eQual_map, true },
        { D::eSubtype_cdregion, D::eQual_map, false },
        { D::eSubtype_repeat_region, D::eQual_map, true },
        { D::eSubtype_operon, D::eQual_operon, true },
        { D::eSubtype_promoter, D::eQual_operon, false },
        { D::eSubtype_exon, D::eQual_product, true },
        { D::eSubtype_cdregion, D::eQual_product, false },
        { D::eSubtype_gene, D::eQual_gene_synonym, true },
        { D::eSubtype_mRNA, D::eQual_gene_synonym, false },
        { D::eSubtype_cdregion, D::eQual_transl_except, true },
        { D::eSubtype_cdregion, D::eQual_codon_start, false },
        { D::eSubtype_gene, D::eQual_pseudo, false },
        { D::eSubtype_gene, D::eQual_function, false },
        { D::eSubtype_bad, D::eQual_function, true },
        { D::ESubtype(200), D::eQual_note, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(D::ShouldRepresentAsVbqual(c.subtype, c.qual), c.vbqual)
            << c.subtype << " " << D::GetQualifierAsString(c.qual);
    }
    // This overload takes the name from the record. A record with no name yet answers false
    // instead of throwing, and Bound_Moiety shows that case is ignored.
    CVb_qual qual;
    EXPECT_FALSE(D::ShouldRepresentAsVbqual(D::eSubtype_misc_feature, qual));
    qual.SetQual("Bound_Moiety");
    EXPECT_TRUE(D::ShouldRepresentAsVbqual(D::eSubtype_misc_feature, qual));
    qual.SetQual("Note");
    EXPECT_FALSE(D::ShouldRepresentAsVbqual(D::eSubtype_misc_feature, qual));
}

TEST(FeatureQualifiers, LegalAndMandatory)
{
    EXPECT_TRUE(D::IsLegalQualifier(D::eSubtype_gene, D::eQual_gene));
    EXPECT_FALSE(D::IsLegalQualifier(D::eSubtype_operon, D::eQual_gene));
    EXPECT_FALSE(D::IsLegalQualifier(D::eSubtype_cdregion, D::eQual_label));
    EXPECT_TRUE(D::IsLegalQualifier(D::eSubtype_source, D::eQual_organism));
    EXPECT_FALSE(D::IsLegalQualifier(D::eSubtype_source, D::eQual_gene));
    EXPECT_TRUE(D::IsLegalQualifier(D::eSubtype_biosrc, D::eQual_transposon));
    EXPECT_FALSE(D::IsLegalQualifier(D::eSubtype_regulatory, D::eQual_usedin));
    EXPECT_EQ(D::GetLegalQualifiers(D::eSubtype_assembly_gap),
              (D::TQualifiers{ D::eQual_estimated_length, D::eQual_exception,
                               D::eQual_gap_type, D::eQual_linkage_evidence }));
    EXPECT_TRUE(D::GetLegalQualifiers(D::eSubtype_org).empty());
    EXPECT_TRUE(D::GetMandatoryQualifiers(D::eSubtype_gene).empty());
    EXPECT_EQ(D::GetMandatoryQualifiers(D::eSubtype_assembly_gap),
              (D::TQualifiers{ D::eQual_estimated_length, D::eQual_gap_type }));

    size_t pairs = 0, subtypes = 0, mandatory = 0;
    for (int s = 0; s < 256; ++s) {
        const D::TQualifiers& legal = D::GetLegalQualifiers(D::ESubtype(s));
        // The next check relies on this one: adjacent_find sees a duplicate only where equal
        // elements stand side by side.
        EXPECT_TRUE(std::is_sorted(legal.begin(), legal.end())) << s;
        EXPECT_TRUE(std::adjacent_find(legal.begin(), legal.end()) == legal.end()) << s;
        EXPECT_FALSE(D::IsLegalQualifier(D::ESubtype(s), D::eQual_bad));
        pairs += legal.size();
        subtypes += !legal.empty();
        // A feature could not meet a demand for a qualifier it may not carry, so the mandatory
        // list must stay inside the legal one.
        for (D::EQualifier q : D::GetMandatoryQualifiers(D::ESubtype(s))) {
            EXPECT_TRUE(D::IsLegalQualifier(D::ESubtype(s), q)) << s << " " << q;
            ++mandatory;
        }
    }
    // The totals seal the tables. Making one more qualifier legal for one subtype raises pairs
    // from 1861 to 1862, and subtypes goes up as well if that subtype had none before.
    EXPECT_EQ(pairs, 1861u);
    EXPECT_EQ(subtypes, 90u);
    EXPECT_EQ(mandatory, 13u);
}

TEST(FeatureQualifiers, CrossReferenceRules)
{
    // Two yes-or-no questions give three outcomes. gene with cdregion is allowed, gene with gene
    // is prohibited, and gene with misc_feature is neither, so a false from AllowXref alone does
    // not mean that the link is prohibited.
    const struct { D::ESubtype a, b; bool allow, prohibit; } cases[] = {
        { D::eSubtype_gene, D::eSubtype_cdregion, true, false },
        { D::eSubtype_cdregion, D::eSubtype_cdregion, false, true },
        { D::eSubtype_gene, D::eSubtype_gene, false, true },
        { D::eSubtype_cdregion, D::eSubtype_tRNA, false, true },
        { D::eSubtype_cdregion, D::eSubtype_tmRNA, true, false },
        { D::eSubtype_promoter, D::eSubtype_mRNA, false, true },
        { D::eSubtype_regulatory, D::eSubtype_mRNA, true, false },
        { D::eSubtype_gene, D::eSubtype_misc_feature, false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(D::AllowXref(c.a, c.b), c.allow) << c.a << " " << c.b;
        EXPECT_EQ(D::AllowXref(c.b, c.a), c.allow) << c.b << " " << c.a;
        EXPECT_EQ(D::ProhibitXref(c.a, c.b), c.prohibit) << c.a << " " << c.b;
        EXPECT_EQ(D::ProhibitXref(c.b, c.a), c.prohibit) << c.b << " " << c.a;
    }
    // the two relations are symmetric and split the 29 x 29 pairs between them
    size_t allowed = 0, prohibited = 0;
    // Ordered pairs are counted, so (a, b) and (b, a) add up separately and a rule for two
    // different subtypes moves a total by 2. The totals fill the grid, 220 + 621 = 841 = 29 * 29,
    // and the remaining pairs get false from both questions.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            bool al = D::AllowXref(D::ESubtype(a), D::ESubtype(b));
            bool pr = D::ProhibitXref(D::ESubtype(a), D::ESubtype(b));
            EXPECT_FALSE(al && pr);
            EXPECT_EQ(al, D::AllowXref(D::ESubtype(b), D::ESubtype(a)));
            allowed += al;
            prohibited += pr;
        }
    }
    EXPECT_EQ(allowed, 220u);
    EXPECT_EQ(prohibited, 621u);
}

TEST(FeatureQualifiers, RegulatoryClasses)
{
    EXPECT_EQ(D::GetRegulatoryClassList().size(), 24u);
    EXPECT_EQ(D::GetRegulatoryClassList().front(), "promoter");
    const struct { const char* before; const char* after; bool changed; } fixes[] = {
        { "tata_box", "TATA_box", true },
        { "TATA_box", "TATA_box", false },
        { "other", "other", false },
    };
    for (const auto& f : fixes) {
        std::string v = f.before;
        EXPECT_EQ(D::FixRegulatoryClassValue(v), f.changed) << f.before;
        EXPECT_EQ(v, f.after);
    }
    EXPECT_EQ(D::GetRegulatoryClass(D::eSubtype_RBS), "ribosome_binding_site");
    EXPECT_EQ(D::GetRegulatoryClass(D::eSubtype_10_signal), "minus_10_signal");
    EXPECT_EQ(D::GetRegulatoryClass(D::eSubtype_promoter), "promoter");
    EXPECT_EQ(D::GetRegulatoryClass(D::eSubtype_misc_signal), "");
    EXPECT_EQ(D::GetRegulatoryClass(D::eSubtype_gene), "");
    // The lookup by class name is exact. tata_box gives eSubtype_bad as it stands, but
    // FixRegulatoryClassValue turns it into TATA_box, which gives eSubtype_TATA_signal, so text in
    // doubtful case has to be corrected first. The feature key TATA_signal is not accepted as a
    // class.
    EXPECT_EQ(D::GetRegulatoryClass(std::string("TATA_box")), D::eSubtype_TATA_signal);
    for (const char* text : { "TATA_signal", "misc_signal", "tata_box", "silencer" }) {
        EXPECT_EQ(D::GetRegulatoryClass(std::string(text)), D::eSubtype_bad) << text;
    }
    EXPECT_EQ(D::GetRegulatoryClass(std::string()), D::eSubtype_misc_signal);
    EXPECT_EQ(D::GetSetOfRegulatorySubtypes().size(), 13u);
    EXPECT_EQ(D::GetTypeFromSubtype(D::ESubtype(83)), D::e_Region);
}

TEST(FeatureQualifiers, RecombinationClasses)
{
    EXPECT_EQ(D::GetRecombinationClassList(),
              (std::vector<std::string>{ "meiotic", "mitotic", "non_allelic_homologous",
                                         "chromosome_breakpoint" }));
    const struct { const char* before; const char* after; bool changed; } fixes[] = {
        { "Meiotic_Recombination", "meiotic", true },
        { "other:mitotic_recombination", "mitotic", true },
        { "other: meiotic", " meiotic", true },
        { "meiotic", "meiotic", false },
        { "Mitotic", "mitotic", true },
    };
    // The fix cuts a leading "other:" and a trailing "_recombination", whatever its case, and
    // respells the rest, so other:mitotic_recombination ends as mitotic. The cut is literal: a
    // blank after the colon stays in the value.
    for (const auto& f : fixes) {
        std::string v = f.before;
        EXPECT_EQ(CVb_qual::FixRecombinationClassValue(v), f.changed) << f.before;
        EXPECT_EQ(v, f.after);
    }
    EXPECT_EQ(CVb_qual::GetSetOfLegalRecombinationClassValues().count("MEIOTIC"), 1u);
    EXPECT_EQ(CVb_qual::GetSetOfLegalRecombinationClassValues().count("other"), 0u);
}

TEST(FeatureQualifiers, FeatureTypeList)
{
    const CFeatList& list = *D::GetFeatList();
    EXPECT_EQ(list.size(), 39u + 69u);
    // One item serves the lookups below and a hit overwrites it, hence the ASSERT_TRUE: after a
    // miss the checks would read the previous answer.
    CFeatListItem item;
    ASSERT_TRUE(list.GetItemByDescription("precursor_RNA", item));
    EXPECT_EQ(item.GetType(), 5);
    EXPECT_EQ(item.GetSubtype(), 9);
    ASSERT_TRUE(list.GetItemByDescription("variation", item));
    EXPECT_EQ(item.GetSubtype(), 71);
    ASSERT_TRUE(list.GetItemByDescription("PROTEIN", item));
    EXPECT_EQ(item.GetSubtype(), 4);
    ASSERT_TRUE(list.GetItemByKey("Prot", item));
    EXPECT_EQ(item.GetType(), 4);
    EXPECT_FALSE(list.GetItemByKey("prot", item));
    EXPECT_TRUE(list.TypeValid(4, 255));
    ASSERT_TRUE(list.GetItemBySubtype(255, item));
    EXPECT_EQ(item.GetDescription(), "All");
    EXPECT_EQ(list.GetStoragekey(200), "");
    EXPECT_EQ(list.GetDescription(1, 255), "");
    // The keys run from the general to the special: Master, then a key for the group, then the one
    // for the subtype. Subtype 5 has all three, subtype 1 has no group key, and 255 stops at
    // Master.
    EXPECT_EQ(list.GetStoragekeys(5),
              (std::vector<std::string>{ "Master", "Prot Master", "ProProtein" }));
    EXPECT_EQ(list.GetStoragekeys(1), (std::vector<std::string>{ "Master", "Gene" }));
    EXPECT_EQ(list.GetStoragekeys(255), (std::vector<std::string>{ "Master" }));
    int type = -1, subtype = -1;
    EXPECT_FALSE(list.GetTypeSubType("no such", type, subtype));
    EXPECT_EQ(type, -1);

    std::vector<std::string> flat, tree;
    list.GetDescriptions(flat, false);
    list.GetDescriptions(tree, true);
    ASSERT_EQ(flat.size(), list.size());
    EXPECT_EQ(std::vector<std::string>(tree.begin(), tree.begin() + 6),
              (std::vector<std::string>{ "All", "Gene", "Org", "CDS", "Protein, All/Protein, All",
                                         "Protein, All/Protein" }));
    EXPECT_NE(std::find(tree.begin(), tree.end(), "Import All/exon"), tree.end());
}

TEST(FeatureQualifiers, BondAndSiteNames)
{
    const CSiteList& sites = *D::GetSiteList();
    const CBondList& bonds = *D::GetBondList();
    CSeqFeatData::ESite site = CSeqFeatData::eSite_active;
    EXPECT_TRUE(sites.IsSiteName("DNA binding", site));
    EXPECT_EQ(site, CSeqFeatData::eSite_dna_binding);
    EXPECT_TRUE(sites.IsSiteName("dna-binding"));
    EXPECT_EQ(sites.GetSiteType("metal-binding"), CSeqFeatData::eSite_metal_binding);
    EXPECT_EQ(sites.GetSiteType("unclassified"), CSeqFeatData::eSite_other);
    // A name must match as a whole, so metal is refused though metal-binding is a site. Case is
    // ignored, and a blank does as well as a hyphen.
    EXPECT_FALSE(sites.IsSiteName("metal"));
    EXPECT_TRUE(bonds.IsBondName("Disulfide"));
    EXPECT_EQ(bonds.GetBondType("XLINK"), CSeqFeatData::eBond_xlink);
    // IsSiteName answers an unknown name with false, but the two Get methods throw, so unchecked
    // text should go through the first kind of question.
    EXPECT_THROW(bonds.GetBondType("binding"), CException);
    EXPECT_THROW(sites.GetSiteType("disulfide"), CException);
}

// Every process-wide table built at once by threads meeting it first.
TEST(FeatureQualifiers, ConcurrentFirstUseOfTheTables)
{
    std::vector<std::thread> threads;
    // Sized before the first thread starts, so the elements don't move and a thread can write its
    // own without a lock.
    std::vector<size_t> sums(8);
    for (size_t t = 0; t < sums.size(); ++t) {
        threads.emplace_back([t, &sums] {
            size_t sum = D::GetLegalQualifiers(D::eSubtype_cdregion).size();
            sum += D::GetMandatoryQualifiers(D::eSubtype_assembly_gap).size();
            sum += D::AllowXref(D::eSubtype_gene, D::eSubtype_mRNA);
            sum += D::ProhibitXref(D::eSubtype_mRNA, D::eSubtype_mRNA);
            sum += D::GetQualifierType("note") == D::eQual_note;
            sum += D::GetRegulatoryClass(std::string("TATA_box")) == D::eSubtype_TATA_signal;
            sum += D::GetRegulatoryClass(D::eSubtype_RBS).size();
            std::string v = "tata_box";
            sum += D::FixRegulatoryClassValue(v);
            sum += D::GetFeatList()->size();
            sum += D::GetSiteList()->IsSiteName("active");
            sum += D::SubtypeValueToName(D::eSubtype_gene).size();
            sum += D::GetSetOfRegulatorySubtypes().size();
            sum += CVb_qual::GetSetOfLegalRecombinationClassValues().size();
            sums[t] = sum;
        });
    }
    // A std::thread destroyed while still joinable ends the program, so nothing that returns
    // early, such as an ASSERT, may stand between the start and this loop. Joining also makes the
    // sums visible here.
    for (std::thread& th : threads) {
        th.join();
    }
    for (size_t s : sums) {
        EXPECT_EQ(s, sums[0]);
    }
}
