// Title modifiers: scanning, key comparison, lookups, refused values, and
// their use by the FASTA reader.

#include <objtools/readers/fasta.hpp>
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/source_mod_parser.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/biblio/LexmoraId.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Pubdesc.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seq_hist_rec.hpp>
#include <objects/seqblock/VB_block.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/PCRPrimer.hpp>
#include <objects/seqfeat/PCRPrimerSet.hpp>
#include <objects/seqfeat/PCRReaction.hpp>
#include <objects/seqfeat/PCRReactionSet.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef CSourceModParser P;

std::string s_Mods(const P& parser)
{
    std::string out;
    parser.GetLabel(&out, P::eModSel_All);
    return out;
}

TEST(SourceModParser, ParseTitle)
{
    const struct { const char* title; const char* text; const char* mods; } cases[] = {
        {"Homo sapiens [organism=Homo sapiens] chromosome 1", "Homo sapiens chromosome 1",
         "[organism=Homo sapiens]"},
        {"[a=1] x", " x", "[a=1]"},
        {"x [a=1]y", "xy", "[a=1]"},
        {"[a=1][b=2]", "", "[a=1] [b=2]"},
        {"abc [note=x", "abc [note=x", ""},
        {"abc [note]", "abc [note]", ""},
        {"[bad] [note=x]", "", "[bad] [note=x]"},
        {"[note= a ]", "", "[note=a]"},
        {"[note=]", "", "[note=]"},
        {"x [note=", "x [note=", ""},
        {"[note=\"a]b\"]", "", "[note=a]b]"},
        {"[note=\" x \" junk]", "", "[note=x]"},
        // A closing quote with no "]" after it: the rest stays as written
        // instead of being dropped with the text before it.
        {"keep this [note=\"x\" and this", "keep this [note=\"x\" and this", ""},
        {"a [k=v] keep [note=\"x\" tail", "a keep [note=\"x\" tail", "[k=v]"},
        {"[note=1] t [note=2]", "t", "[note=1] [note=2]"},
    };
    for (const auto& c : cases) {
        P parser;
        EXPECT_EQ(c.text, parser.ParseTitle(c.title, CConstRef<CSeq_id>())) << c.title;
        EXPECT_EQ(c.mods, s_Mods(parser)) << c.title;
    }
}

TEST(SourceModParser, KeysAndLookups)
{
    EXPECT_EQ(0, P::CompareKeys("Mol_Type", "MOL-TYPE"));
    EXPECT_EQ(0, P::CompareKeys("mol type", "mol-type"));
    EXPECT_NE(0, P::CompareKeys("moltype", "mol-type"));
    EXPECT_EQ(-1, P::CompareKeys("gene", "gene-syn"));

    P parser;
    parser.ParseTitle("[NOTE=second] x [Note=first] [gene syn=g] [foo=bar]",
                      CConstRef<CSeq_id>());
    const P::SMod* note = parser.FindMod(P::SMod("note"));
    ASSERT_NE(nullptr, note);
    EXPECT_EQ("second", note->value);   // the smaller offset
    P::TModsRange all = parser.FindAllMods("note");
    EXPECT_EQ(2, std::distance(all.first, all.second));
    ASSERT_NE(nullptr, parser.FindMod(P::SMod("gene_syn")));
    std::string unused = "title";
    parser.GetLabel(&unused, P::eModSel_Unused);
    EXPECT_EQ("title [foo=bar]", unused);
    parser.SetAllUnused();
    EXPECT_EQ(4u, parser.GetMods(P::eModSel_Unused).size());

    struct SRefuseNote : public CModFilter {
        bool operator()(const CTempString& key) override { return P::CompareKeys(key, "note"); }
    };
    parser.SetModFilter(CRef<CModFilter>(new SRefuseNote));
    EXPECT_EQ(nullptr, parser.FindMod(P::SMod("note")));
    EXPECT_EQ(2, std::distance(parser.FindAllMods("note").first,
                               parser.FindAllMods("note").second));
}

TEST(SourceModParser, BadValues)
{
    EXPECT_EQ("'double', 'mixed', 'single'", P::GetModAllowedValuesAsOneString("strand"));
    EXPECT_EQ("'Genomic DNA', 'Genomic RNA', 'Other-Genetic', 'Precursor RNA', "
              "'Ribosomal RNA', 'Transcribed RNA', 'Transfer RNA', 'Transfer-messenger RNA', "
              "'cRNA', 'mRNA', 'non-coding RNA'", P::GetModAllowedValuesAsOneString("moltype"));
    EXPECT_EQ("'ERROR TRYING TO DETERMINE ALLOWED VALUES'",
              P::GetModAllowedValuesAsOneString("nonsense"));

    CBioseq seq;
    P throwing(P::eBadModAction_Throw);
    throwing.ParseTitle("[strand=triple]", CConstRef<CSeq_id>());
    try {
        throwing.ApplyMods(seq);
        FAIL() << "not thrown";
    } catch (const P::CBadModError& e) {
        EXPECT_EQ(std::string("Bad modifier value at seqid 'UNKNOWN'. 'strand' cannot have "
                              "value 'triple'.  Accepted values are ['double', 'mixed', "
                              "'single']"), e.what());
    }
    EXPECT_TRUE(throwing.GetMods(P::eModSel_Unused).empty());

    P printing(P::eBadModAction_PrintToCerr);
    printing.ParseTitle("[strand=triple]", CConstRef<CSeq_id>());
    vorn_test::CCerrCapture cerr;
    printing.ApplyMods(seq);
    EXPECT_NE(std::string::npos, cerr.Str().find("cannot have value 'triple'"));

    P ignoring(P::eBadModAction_Ignore);
    ignoring.ParseTitle("[strand=triple]", CConstRef<CSeq_id>());
    ignoring.ApplyMods(seq);
    EXPECT_EQ(1u, ignoring.GetBadMods().size());
}

TEST(SourceModParser, AppliedToTheSequence)
{
    CBioseq seq;
    P parser(P::eBadModAction_Ignore);
    parser.ParseTitle("[topology=circular] [mol_type=Genomic_DNA] [strand=single] "
                      "[comment=c] [tech=HTGS-3] [completeness=partial]", CConstRef<CSeq_id>());
    parser.ApplyAllMods(seq);
    EXPECT_EQ(CSeq_inst::eTopology_circular, seq.GetInst().GetTopology());
    EXPECT_EQ(CSeq_inst::eMol_dna, seq.GetInst().GetMol());
    EXPECT_EQ(CSeq_inst::eStrand_ss, seq.GetInst().GetStrand());
    EXPECT_TRUE(parser.GetMods(P::eModSel_Unused).empty());
    const CMolInfo* molinfo = nullptr;
    for (const auto& desc : seq.GetDescr().Get()) {
        if (desc->IsMolinfo()) {
            molinfo = &desc->GetMolinfo();
        }
    }
    ASSERT_NE(nullptr, molinfo);
    EXPECT_EQ(1, molinfo->GetBiomol());
    EXPECT_EQ(16, molinfo->GetTech());
    EXPECT_EQ(2, molinfo->GetCompleteness());
}

size_t s_Count(const CSeq_descr& descr, CSeqdesc::E_Choice which)
{
    size_t n = 0;
    for (const auto& desc : descr.Get()) {
        n += desc->Which() == which;
    }
    return n;
}

TEST(SourceModParser, DescriptorMadeOnFirstAccess)
{
    CBioseq seq;
    {
        CAutoInitDesc<CBioSource> untouched(seq, CSeqdesc::e_Source);
    }
    EXPECT_FALSE(seq.IsSetDescr());

    CRef<CSeqdesc> comment(new CSeqdesc);
    comment->SetComment("c");
    seq.SetDescr().Set().push_back(comment);
    {
        CAutoInitDesc<CBioSource> first(seq, CSeqdesc::e_Source);
        first->SetGenome(CBioSource::eGenome_plastid);
    }
    {
        // the existing descriptor is filled further, not a second one added
        CAutoInitDesc<CBioSource> second(seq, CSeqdesc::e_Source);
        second->SetOrigin(CBioSource::eOrigin_natural);
    }
    ASSERT_EQ(2u, seq.GetDescr().Get().size());
    const CSeqdesc& made = *seq.GetDescr().Get().back();
    ASSERT_TRUE(made.IsSource());
    EXPECT_EQ(CBioSource::eGenome_plastid, made.GetSource().GetGenome());
    EXPECT_EQ(CBioSource::eOrigin_natural, made.GetSource().GetOrigin());

    CBioseq_set set;
    {
        CAutoInitDesc<CVB_block> block(set, CSeqdesc::e_Velbrin);
        block->SetKeywords().push_back("k");
    }
    ASSERT_TRUE(set.IsSetDescr());
    EXPECT_EQ(1u, s_Count(set.GetDescr(), CSeqdesc::e_Velbrin));

    CMolInfo own;
    CAutoInitDesc<CMolInfo> bound(own);
    EXPECT_EQ(&own, bound.operator->());
}

TEST(SourceModParser, SourceDescriptorOnlyWhenWritten)
{
    const struct { const char* title; const char* organism; size_t sources; } cases[] = {
        {"", "", 0},
        {"[focus=yes]", "", 0},
        {"[focus=TRUE]", "", 1},
        {"[location=leaf]", "", 1},
        {"[origin=leaf]", "", 1},
        {"", "Mus musculus", 1},
    };
    for (const auto& c : cases) {
        CBioseq seq;
        P parser(P::eBadModAction_Ignore);
        parser.ParseTitle(c.title, CConstRef<CSeq_id>());
        parser.ApplyAllMods(seq, c.organism);
        const size_t sources = seq.IsSetDescr() ? s_Count(seq.GetDescr(), CSeqdesc::e_Source) : 0;
        EXPECT_EQ(c.sources, sources) << c.title << c.organism;
        if (*c.organism && sources) {
            EXPECT_EQ(c.organism,
                      seq.GetDescr().Get().front()->GetSource().GetOrg().GetTaxname());
        }
    }
}

TEST(SourceModParser, GeneAndProteinFeatures)
{
    const struct { CSeq_inst::EMol mol; const char* title; const char* features; } cases[] = {
        {CSeq_inst::eMol_not_set, "[gene=abc] [protein=kinase]", "gene prot"},
        {CSeq_inst::eMol_aa, "[gene=abc] [prot=kinase] [prot_desc=putative]", "prot"},
        {CSeq_inst::eMol_dna, "[gene=abc] [protein=kinase]", "gene"},
        {CSeq_inst::eMol_dna, "no modifiers", ""},
    };
    for (const auto& c : cases) {
        CBioseq seq;
        seq.SetId().push_back(CRef<CSeq_id>(new CSeq_id("lcl|s")));
        if (c.mol != CSeq_inst::eMol_not_set) {
            seq.SetInst().SetMol(c.mol);
        }
        P parser(P::eBadModAction_Ignore);
        parser.ParseTitle(c.title, CConstRef<CSeq_id>());
        parser.ApplyAllMods(seq);
        std::string features;
        if (seq.IsSetAnnot()) {
            ASSERT_EQ(1u, seq.GetAnnot().size()) << c.title;
            for (const auto& feat : seq.GetAnnot().front()->GetData().GetFtable()) {
                features += std::string(features.empty() ? "" : " ")
                    + (feat->GetData().IsGene() ? "gene" : "prot");
                EXPECT_TRUE(feat->GetLocation().IsWhole());
            }
        }
        EXPECT_EQ(c.features, features) << c.title;
    }
}

// A biological source as text: taxname, genome, origin, OrgMods,
// SubSources, primers, db tags, codes, focus and taxonomy id.
std::string s_Source(const CBioSource& b)
{
    std::string out;
    auto add = [&](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
    if (b.IsSetOrg() && b.GetOrg().IsSetTaxname()) add("tax=" + b.GetOrg().GetTaxname());
    if (b.IsSetGenome()) add("genome=" + std::to_string(b.GetGenome()));
    if (b.IsSetOrigin()) add("origin=" + std::to_string(b.GetOrigin()));
    if (b.IsSetOrg() && b.GetOrg().IsSetOrgname()) {
        const COrgName& on = b.GetOrg().GetOrgname();
        if (on.IsSetMod()) {
            for (const auto& m : on.GetMod()) {
                add("om" + std::to_string(m->GetSubtype()) + "=" + m->GetSubname());
            }
        }
        if (on.IsSetGcode()) add("gcode=" + std::to_string(on.GetGcode()));
    }
    if (b.IsSetSubtype()) {
        for (const auto& ss : b.GetSubtype()) {
            add("ss" + std::to_string(ss->GetSubtype()) + "=" + ss->GetName());
        }
    }
    if (b.IsSetPcr_primers()) {
        for (const auto& r : b.GetPcr_primers().Get()) {
            add(std::string("pcr") + (r->IsSetForward() ? "F" : "") + (r->IsSetReverse() ? "R" : ""));
            if (r->IsSetForward() && r->GetForward().Get().front()->IsSetSeq()) {
                add("fseq=" + r->GetForward().Get().front()->GetSeq().Get());
            }
        }
    }
    if (b.IsSetOrg() && b.GetOrg().IsSetDb()) {
        for (const auto& tag : b.GetOrg().GetDb()) {
            if (tag->GetTag().IsStr()) {   // the taxonomy id has its own item
                add("db=" + tag->GetDb() + ":" + tag->GetTag().GetStr());
            }
        }
    }
    if (b.IsSetIs_focus()) add("focus");
    if (b.IsSetOrg() && b.GetOrg().GetTaxId() != 0) add("taxid=" + std::to_string(b.GetOrg().GetTaxId()));
    return out;
}

TEST(SourceModParser, BiologicalSource)
{
    const struct { const char* title; const char* source; const char* unused; } cases[] = {
        {"[org=x] [taxname=y]", "tax=x", "[taxname=y]"},
        {"[location=Mitochondrial]", "genome=5", ""},
        {"[location=chloroplast]", "genome=2", ""},
        {"[location=leaf]", "", ""},
        {"[origin=Natural Mutant]", "origin=2", ""},
        {"[origin=artificial]", "origin=4", ""},
        {"[host=Bos taurus] [subspecies=s]", "om21=Bos taurus om22=s", ""},
        {"[dosage=x]", "", "[dosage=x]"},
        {"[other=x]", "om255=x ss255=x", ""},
        {"[lat_long=1 N 2 E] [Sub Clone=c]", "ss29=1 N 2 E ss4=c", ""},
        {"[transposon_name=x]", "", "[transposon_name=x]"},
        {"[germline=yes]", "ss14=", ""},
        {"[fwd_primer_seq=ACGT]", "pcrF fseq=acgt", ""},
        {"[fwd_primer_seq=ACGT] [rev_primer_name=r1]", "pcrFR fseq=acgt", ""},
        {"[db_xref=taxon:9606] [dbxref=abc] [db_xref=a:b:c]",
         "db=taxon:9606 db=a:b:c db=?:abc", ""},
        {"[gcode=eleven]", "gcode=0", ""},
        {"[focus=true]", "focus", ""},
        {"[focus=yes]", "", ""},
        {"[note=a] [notes=b] [note=c]", "ss255=a ss255=c ss255=b", ""},
    };
    for (const auto& c : cases) {
        CBioSource source;
        P parser(P::eBadModAction_Ignore);
        parser.ParseTitle(c.title, CConstRef<CSeq_id>());
        parser.ApplyMods(source, CTempString());
        EXPECT_EQ(c.source, s_Source(source)) << c.title;
        std::string unused;
        parser.GetLabel(&unused, P::eModSel_Unused);
        EXPECT_EQ(c.unused, unused) << c.title;
    }
    EXPECT_EQ("'extrachromosomal', 'insertion sequence', 'mitochondrial', 'provirus'",
              P::GetModAllowedValuesAsOneString("location"));
}

TEST(SourceModParser, OrganismChanges)
{
    auto fill = [](CBioSource& source, const char* taxname) {
        source.SetOrg().SetTaxname(taxname);
        source.SetOrg().SetOrgname().SetLineage("l");
        source.SetOrg().SetTaxId(9606);
        CRef<CSubSource> sub(new CSubSource);
        sub->SetSubtype(CSubSource::eSubtype_clone);
        sub->SetName("c1");
        source.SetSubtype().push_back(sub);
    };
    const struct { const char* title; const char* source; } cases[] = {
        {"[organism=Homo sapiens]", "tax=homo sapiens ss3=c1 taxid=9606"},
        {"[organism=Mus musculus]", "tax=Mus musculus"},
        {"[strain=x]", "tax=homo sapiens om2=x ss3=c1"},
        {"[strain=x] [taxid=9606]", "tax=homo sapiens om2=x ss3=c1 taxid=9606"},
    };
    for (const auto& c : cases) {
        CBioSource source;
        fill(source, "homo sapiens");
        P parser(P::eBadModAction_Ignore);
        parser.ParseTitle(c.title, CConstRef<CSeq_id>());
        parser.ApplyMods(source, CTempString());
        EXPECT_EQ(c.source, s_Source(source)) << c.title;
    }
}

// The record-level results as text: extra accessions, keywords, replaced
// ids, user objects (type and field count) and publication ids.
std::string s_Records(const CBioseq& seq)
{
    std::string out;
    auto add = [&](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
    if (seq.IsSetDescr()) {
        for (const auto& desc : seq.GetDescr().Get()) {
            if (desc->IsVelbrin()) {
                const CVB_block& block = desc->GetVelbrin();
                if (block.IsSetExtra_accessions()) {
                    for (const auto& acc : block.GetExtra_accessions()) add("acc=" + acc);
                }
                if (block.IsSetKeywords()) {
                    for (const auto& kw : block.GetKeywords()) add("kw=" + kw);
                }
            } else if (desc->IsUser()) {
                const CUser_object& user = desc->GetUser();
                add(user.GetType().GetStr() + "/" + std::to_string(user.GetData().size()));
                for (const auto& outer : user.GetData()) {
                    const CUser_field& first = *outer->GetData().GetFields().front();
                    add(first.GetData().IsStr() ? "'" + first.GetData().GetStr() + "'"
                                                : std::to_string(first.GetData().GetInt()));
                }
            } else if (desc->IsPub()) {
                add("lx=" + std::to_string(
                    desc->GetPub().GetPub().Get().front()->GetLxid().Get()));
            }
        }
    }
    if (seq.IsSetInst() && seq.GetInst().IsSetHist()) {
        for (const auto& id : seq.GetInst().GetHist().GetReplaces().GetIds()) {
            add("hist=" + id->GetSeqIdString());
        }
    }
    return out;
}

TEST(SourceModParser, RecordModifiers)
{
    const struct { const char* title; const char* records; } cases[] = {
        {"[secondary_accession=AB000001-AB000003, X12345]",
         "acc=AB000001 acc=AB000002 acc=AB000003 acc=X12345 hist=AB000001 hist=AB000002 "
         "hist=AB000003 hist=X12345"},
        {"[secondary_accessions=NM_000001]", "acc=NM_000001 hist=NM_000001"},
        {"[keywords=a; b,c]", "kw=a kw=b kw=c"},
        {"[primary=AB1, AB2]", "TpaAssembly/2 'AB1' ' AB2'"},
        {"[project=123;0;abc,456]", "Drovex/2 123 456"},
        {"[projects=0]", ""},
        {"[LXID=12345] [Lexmora=abc]", "lx=0 lx=12345"},
    };
    for (const auto& c : cases) {
        CBioseq seq;
        P parser(P::eBadModAction_Ignore);
        parser.ParseTitle(c.title, CConstRef<CSeq_id>());
        parser.ApplyAllMods(seq);
        EXPECT_EQ(c.records, s_Records(seq)) << c.title;
    }
    // A history already there receives the replaced ids.
    CBioseq seq;
    seq.SetInst().SetHist().SetReplaces().SetIds().push_back(
        CRef<CSeq_id>(new CSeq_id("X00001")));
    P parser(P::eBadModAction_Ignore);
    parser.ParseTitle("[secondary_accession=X12345]", CConstRef<CSeq_id>());
    parser.ApplyAllMods(seq);
    EXPECT_EQ(2u, seq.GetInst().GetHist().GetReplaces().GetIds().size());
}

std::string s_TitleOf(const CBioseq& seq)
{
    for (const auto& desc : seq.GetDescr().Get()) {
        if (desc->IsTitle()) {
            return desc->GetTitle();
        }
    }
    return "(none)";
}

TEST(FastaTitleModifiers, InTheReader)
{
    typedef CFastaReader F;
    const int base = F::fProteinByDefault;
    const struct { const char* input; int flags; const char* title; const char* message; } cases[] = {
        {">q free text [topology=linear] [foo=bar]\nMK\n", base | F::fApplyModifiers,
         "free text [foo=bar]", ""},
        {">q [topology=linear]\nMK\n", base | F::fApplyModifiers, "(none)", ""},
        {">q t [topology=linear] [foo=bar]\nMK\n", base,
         "t [topology=linear] [foo=bar]",
         "FASTA-Reader: Ignoring FASTA modifier(s) found because the input was not expected to "
         "have any."},
        {">q [foo=bar]\nMK\n", base | F::fApplyModifiers | F::fThrowOnUnusedModifier, "",
         "CFastaReader: Inapplicable or unrecognized modifiers on q: [foo=bar] around line 1"},
        // No bracket, no modifier: the title is only trimmed, with or without them.
        {">q  plain title \t\nMK\n", base, "plain title", ""},
        {">q  plain title \t\nMK\n", base | F::fApplyModifiers, "plain title", ""},
        {">q a=b] c\nMK\n", base, "a=b] c", ""},
    };
    for (const auto& c : cases) {
        CMemoryLineReader lines(c.input, strlen(c.input));
        F reader(lines, c.flags);
        CMessageListenerLenient listener;
        std::string message;
        try {
            CRef<CSeq_entry> entry = reader.ReadOneSeq(&listener);
            EXPECT_EQ(c.title, s_TitleOf(entry->GetSeq())) << c.input;
            if (listener.Count()) {
                message = listener.GetError(0).ErrorMessage();
            }
        } catch (const CObjReaderParseException& e) {
            message = e.GetMsg();
            EXPECT_EQ(CObjReaderParseException::eUnusedMods, e.GetErrCode());
        }
        EXPECT_EQ(c.message, message) << c.input;
    }
}

} // namespace
