// Titles of every kind of sequence, written out by hand from the title
// rules, over small entries built in one line each.

#include "loc_test_util.hpp"
#include "../../../corelib/test/diag_test_util.hpp"

#include <objmgr/util/create_defline.hpp>
#include <objmgr/util/feature.hpp>
#include <objmgr/util/indexer.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <thread>
#include <vector>

namespace vorn {
namespace objects {
namespace {

using namespace testing;
using sequence::CDeflineGenerator;
using vorn_test::CDiagCapture;

// ---- fixture text ----

std::string Src(const std::string& taxname, const std::string& more = "",
                const std::string& orgname = "")
{
    // members in their declared order: genome, organism, subsources
    std::string genome = more;
    std::string subtypes;
    // Splits `more` at the first "subtype", since the organism has to stand between the two
    // halves. For "genome plasmid, subtype { ... }" the genome half becomes "genome plasmid" and
    // the rest is put back after the organism with a comma of its own. When the text starts with
    // "subtype", the genome half is empty.
    const size_t sub = more.find("subtype");
    if (sub != std::string::npos) {
        genome = more.substr(0, sub);
        subtypes = ", " + more.substr(sub);
        // Drops the comma and spaces left at the cut; the final string adds its own separator, and
        // a doubled comma would not parse.
        while (!genome.empty() && (genome.back() == ' ' || genome.back() == ',')) {
            genome.pop_back();
        }
    }
    std::string org = "org { taxname \"" + taxname + "\"";
    // The orgname block goes inside org, so callers pass only its contents, such as "mod { ... }".
    if (!orgname.empty()) {
        org += ", orgname { " + orgname + " }";
    }
    org += " }";
    // An empty genome half must not leave a comma behind. Src("Zea mays", "genome chloroplast")
    // gives source { genome chloroplast, org { taxname "Zea mays" } }.
    return "source { " + (genome.empty() ? "" : genome + ", ") + org + subtypes + " }";
}

// Takes the bare fields, so several can be joined with commas before the call, as in "biomol
// genomic, completeness complete".
std::string Mol(const std::string& fields)
{
    return "molinfo { " + fields + " }";
}

/// A bioseq with the local id "x" beside `ids`.
std::string Seq(const std::string& ids, const std::string& descr,
                const std::string& inst = "repr raw, mol dna, length 100")
{
    // The local id is there whatever other ids a case asks for, so STitler can find the bioseq
    // under the same name in every case.
    std::string text = "seq { id { local str \"x\"" + (ids.empty() ? "" : ", " + ids) + " }, ";
    // With no descriptors the whole block is left out, which lets a case test a bioseq that has
    // neither source nor molinfo.
    if (!descr.empty()) {
        text += "descr { " + descr + " }, ";
    }
    return text + "inst { " + inst + " } }";
}

// One entry loaded into a scope of its own. The entries reuse the local ids "x", "n" and "p", so
// separate scopes keep a lookup in one case from reaching a bioseq of another.
struct STitler
{
    CRef<CScope> scope;
    CRef<CSeq_entry> entry;

    explicit STitler(const std::string& entry_text)
        : scope(new CScope(*CObjectManager::GetInstance())),
          entry(ReadEntry("Seq-entry ::= " + entry_text))
    {
        scope->AddTopLevelSeqEntry(*entry);
    }

    // Adds the "lcl|" prefix, so callers pass the bare local name; the other ids of an entry
    // cannot be looked up this way.
    CBioseq_Handle Get(const std::string& id = "x")
    {
        return scope->GetBioseqHandle(*SeqId("lcl|" + id));
    }

    // Uses a new generator for each call, so a title obtained here cannot depend on an earlier
    // one. Tests about reusing a generator create it themselves and call only Get.
    std::string Title(int flags = 0, const std::string& id = "x")
    {
        CDeflineGenerator gen;
        return gen.GenerateDefline(Get(id), flags);
    }
};

// The temporary STitler lives until the full expression ends, and the title is returned by value,
// so nothing refers to the scope afterwards.
std::string Title(const std::string& entry_text, int flags = 0)
{
    return STitler(entry_text).Title(flags);
}

// Filled by position in the tables, so the member order matters: swapping entry and expected would
// still compile, since both are strings.
struct SCase
{
    const char* what;
    std::string entry;
    std::string expected;
    int flags;
};

// EXPECT_EQ does not stop the test, so one run reports every failing row, each labelled with its
// `what` text.
void RunCases(const std::vector<SCase>& cases)
{
    for (const SCase& c : cases) {
        EXPECT_EQ(c.expected, Title(c.entry, c.flags)) << c.what;
    }
}

// These are id texts to paste into Seq. The accession is an input of the title rules, not just a
// name: NC_ leads to the chromosome titles, NM_ to the mRNA titles and NR_ to the ncRNA titles in
// the tests below.
const std::string kNC = "other { accession \"NC_000001\" }";
const std::string kNM = "other { accession \"NM_000001\" }";
const std::string kNR = "other { accession \"NR_000001\" }";
const std::string kWGS = "velbrin { accession \"AAAA01000001\" }";
// Differs from kWGS only in its digits, which are all zero after the four letters. That alone
// turns the ending "whole genome shotgun sequence" into "whole genome shotgun sequencing project".
const std::string kWGSMaster = "velbrin { accession \"AAAA00000000\" }";
const std::string kTSA = "velbrin { accession \"GAAA01000001\" }";
// A field for Mol, not a finished descriptor; tests append further fields to it before wrapping
// it.
const std::string kGenomic = "biomol genomic";

// ---- nucleotides ----

TEST(Defline, ChromosomeRecords)
{
    // Completeness changes the ending in two ways. A named chromosome goes from "complete
    // sequence" to "partial sequence", whereas an organelle goes from "complete genome" to plain
    // "genome".
    const std::string complete = Mol(kGenomic + ", completeness complete");
    const std::string partial = Mol(kGenomic + ", completeness partial");
    // Rows without a completeness field still expect the "complete" endings, so a missing value
    // counts as complete here. A name ends the title with "sequence", and so does a plasmid
    // without one, while an organism or organelle alone ends it with "genome". The plasmid in the
    // taxname suppresses the chromosome "1" that the same source carries. The segment row uses
    // biomol other-genetic to show that this is accepted beside genomic, while mRNA falls back to
    // the organism's title.
    RunCases({
        { "named chromosome",
          Seq(kNC, complete + ", " + Src("Homo sapiens", "subtype { { subtype chromosome, name \"1\" } }")),
          "Homo sapiens chromosome 1, complete sequence", 0 },
        { "incomplete named chromosome",
          Seq(kNC, partial + ", " + Src("Homo sapiens", "subtype { { subtype chromosome, name \"1\" } }")),
          "Homo sapiens chromosome 1, partial sequence", 0 },
        { "organelle genome without chromosome name",
          Seq(kNC, complete + ", " + Src("Homo sapiens", "genome mitochondrion")),
          "Homo sapiens mitochondrion, complete genome", 0 },
        { "incomplete organelle genome",
          Seq(kNC, partial + ", " + Src("Homo sapiens", "genome mitochondrion")),
          "Homo sapiens mitochondrion, genome", 0 },
        { "a taxname naming a plasmid says it all",
          Seq(kNC, Mol(kGenomic) + ", " +
                   Src("Escherichia coli plasmid F", "subtype { { subtype chromosome, name \"1\" } }")),
          "Escherichia coli plasmid F, complete sequence", 0 },
        { "plasmid name gets its label",
          Seq(kNC, Mol(kGenomic) + ", " +
                   Src("Bacillus anthracis", "genome plasmid, subtype { { subtype plasmid-name, name \"pXO1\" } }")),
          "Bacillus anthracis plasmid pXO1, complete sequence", 0 },
        { "plasmid name with the word, which is lower-cased",
          Seq(kNC, Mol(kGenomic) + ", " +
                   Src("Bacillus anthracis", "genome plasmid, subtype { { subtype plasmid-name, name \"Plasmid pBig\" } }")),
          "Bacillus anthracis plasmid pBig, complete sequence", 0 },
        { "unnamed plasmid",
          Seq(kNC, Mol(kGenomic) + ", " + Src("Bacillus anthracis", "genome plasmid")),
          "Bacillus anthracis unnamed plasmid, complete sequence", 0 },
        { "nothing but the organism",
          Seq(kNC, Mol(kGenomic) + ", " + Src("Homo sapiens")),
          "Homo sapiens, complete genome", 0 },
        { "segment with and without its label",
          Seq(kNC, Mol("biomol other-genetic") + ", " +
                   Src("Foo virus", "subtype { { subtype segment, name \"4\" } }")),
          "Foo virus segment 4, complete sequence", 0 },
        { "segment that names itself",
          Seq(kNC, Mol(kGenomic) + ", " +
                   Src("Foo virus", "subtype { { subtype segment, name \"RNA 4\" } }")),
          "Foo virus RNA 4, complete sequence", 0 },
        { "not genomic: the organism's title",
          Seq(kNC, Mol("biomol mRNA") + ", " + Src("Homo sapiens")),
          "Homo sapiens", 0 },
    });
}

// None of these entries has features, so the first two rows must agree with lookups on or off.
// ReferenceTranscripts covers the same accessions with genes and coding regions present.
TEST(Defline, ReferenceTranscriptsWithoutFeatures)
{
    // exactly one gene and one coding region name an mRNA record, a gene an
    // ncRNA record; without them both take the organism's title
    RunCases({
        { "mRNA record", Seq(kNM, Mol("biomol mRNA") + ", " + Src("Homo sapiens"),
                             "repr raw, mol rna, length 100"), "Homo sapiens", 0 },
        { "mRNA record, no lookups", Seq(kNM, Mol("biomol mRNA") + ", " + Src("Homo sapiens"),
                                         "repr raw, mol rna, length 100"),
          "Homo sapiens", CDeflineGenerator::fNoFeatureLookups },
        { "ncRNA record", Seq(kNR, Mol("biomol ncRNA") + ", " + Src("Homo sapiens"),
                              "repr raw, mol rna, length 100"), "Homo sapiens", 0 },
    });
}

TEST(Defline, ShotgunAndTargetedRecords)
{
    // The strain is there to show where the qualifiers end: a general id's tag has to come after
    // "strain C57BL" and before the comma.
    const std::string mouse = Src("Mus musculus", "", "mod { { subtype strain, subname \"C57BL\" } }");
    // The locus name is read from this user object, and the titles place it between the organism
    // and the ending.
    const std::string tls_user =
        "user { type str \"AutodefOptions\", data { { label str \"targeted locus name\", "
        "data str \"16S ribosomal RNA\" } } }";
    // The general id's tag joins the title unless it repeats the chromosome name, as "X" does, or
    // its database is skipped, as VORNFILE is. TSA titles take both a prefix and an ending; the
    // ending follows the biomol, so mRNA and rRNA are named while snoRNA becomes "transcribed
    // RNA". The stored "tsa:" is removed whatever its case, otherwise the prefix would show twice.
    // The TLS rows have no accession, so the tech value alone selects them, and a virtual repr
    // turns "sequence" into "targeted locus study".
    RunCases({
        { "WGS contig", Seq(kWGS, Mol("biomol genomic, tech wgs") + ", " + mouse),
          "Mus musculus strain C57BL, whole genome shotgun sequence", 0 },
        { "WGS mitochondrial contig",
          Seq(kWGS, Mol("biomol genomic, tech wgs") + ", " + Src("Mus musculus", "genome mitochondrion")),
          "Mus musculus mitochondrial, whole genome shotgun sequence", 0 },
        { "WGS master takes the organism's title",
          Seq(kWGSMaster, Mol("biomol genomic, tech wgs") + ", " + mouse),
          "Mus musculus strain C57BL, whole genome shotgun sequencing project", 0 },
        { "WGS general id",
          Seq(kWGS + ", general { db \"BCM\", tag str \"Contig12\" }",
              Mol("biomol genomic, tech wgs") + ", " + mouse),
          "Mus musculus strain C57BL Contig12, whole genome shotgun sequence", 0 },
        { "WGS general id equal to the chromosome shows once",
          Seq(kWGS + ", general { db \"BCM\", tag str \"X\" }",
              Mol("biomol genomic, tech wgs") + ", " +
              Src("Mus musculus", "subtype { { subtype chromosome, name \"X\" } }")),
          "Mus musculus chromosome X, whole genome shotgun sequence", 0 },
        { "WGS general id of a skipped database",
          Seq(kWGS + ", general { db \"VORNFILE\", tag str \"Contig12\" }",
              Mol("biomol genomic, tech wgs") + ", " + Src("Mus musculus")),
          "Mus musculus, whole genome shotgun sequence", 0 },
        { "TSA mRNA", Seq(kTSA, Mol("biomol mRNA, tech tsa") + ", " + Src("Mus musculus"),
                          "repr raw, mol rna, length 100"),
          "TSA: Mus musculus, mRNA sequence", 0 },
        { "TSA rRNA", Seq(kTSA, Mol("biomol rRNA, tech tsa") + ", " + Src("Mus musculus"),
                          "repr raw, mol rna, length 100"),
          "TSA: Mus musculus, rRNA sequence", 0 },
        { "TSA stored title loses its own prefix",
          Seq(kTSA, "title \"tsa:foo transcript\", " + Mol("biomol snoRNA, tech tsa"),
              "repr raw, mol rna, length 100"),
          "TSA: foo transcript, transcribed RNA sequence", 0 },
        { "TLS", Seq("", Mol("biomol genomic, tech targeted") + ", " + tls_user + ", " +
                         Src("Bacillus subtilis")),
          "TLS: Bacillus subtilis 16S ribosomal RNA, sequence", 0 },
        { "TLS master (virtual)",
          Seq("", Mol("biomol genomic, tech targeted") + ", " + tls_user + ", " +
                  Src("Bacillus subtilis"), "repr virtual, mol dna, length 100"),
          "TLS: Bacillus subtilis 16S ribosomal RNA, targeted locus study", 0 },
    });
}

TEST(Defline, PdbAndPatent)
{
    // Only the compound is expected in the titles; the class, the source and the deposition date
    // are there to show that they stay out.
    const std::string block =
        "pdb { deposition std { year 2000 }, class \"hydrolase\", "
        "compound { \"\", \"lysozyme\" }, source { \"hen\" } }";
    // The chain is stored as a character code: 65 prints as "A", while 7 is a control character,
    // so its title carries no chain, just as when none is set. The patent titles are built from
    // the seqid, country and number alone. The first row has an organism that must not show, the
    // second has no descriptors at all, and a number and an application number read the same.
    RunCases({
        { "chain A", Seq("pdb { mol \"1ABC\", chain 65 }", block, "repr raw, mol aa, length 100"),
          "Chain A, lysozyme", 0 },
        { "chain not set", Seq("pdb { mol \"1ABC\" }", block, "repr raw, mol aa, length 100"),
          "lysozyme", 0 },
        { "chain not printable", Seq("pdb { mol \"1ABC\", chain 7 }", block, "repr raw, mol aa, length 100"),
          "lysozyme", 0 },
        { "patent number",
          Seq("patent { seqid 7, cit { country \"US\", id number \"1234567\" } }", Src("Homo sapiens")),
          "Sequence 7 from Patent US 1234567", 0 },
        { "patent application number",
          Seq("patent { seqid 3, cit { country \"EP\", id app-number \"99123\" } }", ""),
          "Sequence 3 from Patent EP 99123", 0 },
    });
}

TEST(Defline, SegmentedAndMapBioseqs)
{
    // The parts p1 and p2 are only referred to and do not exist in these entries, so no coding
    // region can be found through them and the title has to come from the source.
    const std::string seg = "repr seg, mol dna, length 20, ext seg { whole local str \"p1\", whole local str \"p2\" }";
    // A segmented title keeps "uncultured" in lower case, while OrganismTitles expects a raw
    // bioseq with the same taxname to be capitalised. A missing organism gives "Unknown" instead
    // of an empty title. For maps, the ending "NotI whole genome map" needs a restriction site in
    // the map data; the row without map data stops after the qualifiers.
    RunCases({
        { "segmented without organism", Seq("", "", seg), "Unknown", 0 },
        { "segmented keeps its lower case",
          Seq("", Src("uncultured bacterium", "", "mod { { subtype strain, subname \"B73\" } }"), seg),
          "uncultured bacterium strain B73", 0 },
        { "segmented with clone",
          Seq("", Src("Zea mays", "subtype { { subtype clone, name \"c1\" } }"), seg),
          "Zea mays clone c1", 0 },
        { "map with restriction site",
          Seq("", Src("Escherichia coli", "genome chromosome"),
              "repr map, mol dna, length 100, ext map { { data rsite str \"NotI\", "
              "location whole local str \"x\" } }"),
          "Escherichia coli chromosome, NotI whole genome map", 0 },
        { "map with plasmid and isolate",
          Seq("", Src("Escherichia coli", "subtype { { subtype plasmid-name, name \"F\" } }",
                      "mod { { subtype isolate, subname \"I9\" } }"),
              "repr map, mol dna, length 100"),
          "Escherichia coli plasmid F isolate I9", 0 },
    });
}

/// A segmented bioseq "x" of "p1" and "p2", with `feats` on the parts.
std::string Segmented(const std::string& src, const std::string& feats)
{
    // The segments name p1 and p2 in full, and their lengths of 10 each add up to the declared 20.
    std::string x = "seq { id { local str \"x\" }, " + (src.empty() ? "" : "descr { " + src + " }, ") +
        "inst { repr seg, mol dna, length 20, ext seg { whole local str \"p1\", whole local str \"p2\" } } }";
    // The annotation hangs on the set and its features lie on the parts. A title for "x" therefore
    // has to map through the segments to reach them.
    return "set { seq-set { " + x + ", "
        "seq { id { local str \"p1\" }, inst { repr raw, mol dna, length 10 } }, "
        "seq { id { local str \"p2\" }, inst { repr raw, mol dna, length 10 } } }" +
        (feats.empty() ? "" : ", annot { { data ftable { " + feats + " } } }") + " }";
}

TEST(Defline, SegmentedBioseqsByTheirCodingRegion)
{
    // Nine bases, 0 to 8, which is three whole codons and lies within the ten bases of p1.
    const std::string on_p1 = "location int { from 0, to 8, id local str \"p1\" }";
    // The product name travels on the coding region as a protein cross-reference, so no protein
    // bioseq is needed.
    const std::string kinase = "{ data prot { name { \"kinase\" } } }";
    // `partial` is pasted as it is and must start with a comma, while `gene_xref` comes without
    // one. Both cross-references share one xref block, because the field may appear only once in a
    // feature.
    const auto cds = [&](const std::string& partial, const std::string& gene_xref) {
        return "{ data cdregion { frame one }" + partial + ", " + on_p1 + ", xref { " +
            (gene_xref.empty() ? "" : gene_xref + ", ") + kinase + " } }";
    };
    // Covers all of p1, 0 to 9, and so contains the coding region at 0 to 8. It has another locus
    // than the cross-references, so the title shows which gene was used.
    const std::string gene_feat = "{ data gene { locus \"geneB\" }, location int { from 0, to 9, id local str \"p1\" } }";
    // The strain tells the two kinds of title apart: it is missing when the coding region names
    // the sequence and present when the title falls back to the qualifiers.
    const std::string maize = Src("Zea mays", "", "mod { { subtype strain, subname \"B73\" } }");
    // The gene in parentheses comes from the cross-reference, by locus or else by synonym, or from
    // the gene feature around the coding region. The last two rows take away one condition each:
    // the first forbids feature lookups although the coding region is there, the second allows
    // them but has only a gene.
    RunCases({
        { "product and the gene it names",
          Segmented(maize, cds("", "{ data gene { locus \"abcD\" } }")),
          "Zea mays kinase (abcD) gene, complete cds", 0 },
        { "a gene named by its synonym; partial whatever the flag says",
          Segmented(maize, cds(", partial FALSE", "{ data gene { syn { \"syn1\" } } }")),
          "Zea mays kinase (syn1) gene, partial cds", 0 },
        { "the gene feature containing it",
          Segmented(maize, cds("", "") + ", " + gene_feat),
          "Zea mays kinase (geneB) gene, complete cds", 0 },
        { "without organism", Segmented("", cds("", "{ data gene { locus \"abcD\" } }")),
          "Unknown kinase (abcD) gene, complete cds", 0 },
        { "no lookups: the qualifiers instead",
          Segmented(maize, cds("", "{ data gene { locus \"abcD\" } }")),
          "Zea mays strain B73", CDeflineGenerator::fNoFeatureLookups },
        { "no coding region: the qualifiers", Segmented(maize, gene_feat), "Zea mays strain B73", 0 },
    });
}

TEST(Defline, OrganismTitles)
{
    // Completeness is set here because these rows have no accession that would select the
    // chromosome rules. The ending "complete sequence" or "complete genome" then depends on the
    // source and this field.
    const std::string complete = Mol(kGenomic + ", completeness complete");
    // The qualifiers are stored as isolate, cultivar, breed, strain but expected as strain, breed,
    // cultivar, isolate, so the order is the generator's and not the entry's. A value is cut at
    // its first semicolon: "B73;x" gives B73 and "S1;S2" gives S1. Clones are treated differently:
    // three are shown as stored, four are replaced by their count. A strain that already closes
    // the taxname is not repeated. The last row has no molinfo, so its completeness is unset, and
    // the flag's rules read that as complete.
    RunCases({
        { "capitalised when built", Seq("", Src("uncultured bacterium")), "Uncultured bacterium", 0 },
        { "qualifiers in order",
          Seq("", Src("Zea mays", "", "mod { { subtype isolate, subname \"I1\" }, "
                                      "{ subtype cultivar, subname \"B73;x\" }, "
                                      "{ subtype breed, subname \"br\" }, "
                                      "{ subtype strain, subname \"S1;S2\" } }")),
          "Zea mays strain S1 breed br cultivar B73 isolate I1", 0 },
        { "strain closing a three-word taxname",
          Seq("", Src("Bacillus sp. K1", "", "mod { { subtype strain, subname \"K1\" } }")),
          "Bacillus sp. K1", 0 },
        { "complete chromosome with name",
          Seq("", complete + ", " + Src("Homo sapiens", "genome chromosome, subtype { { subtype chromosome, name \"1\" } }")),
          "Homo sapiens chromosome 1, complete sequence", 0 },
        { "complete chromosome without name",
          Seq("", complete + ", " + Src("Homo sapiens", "genome chromosome")),
          "Homo sapiens chromosome, complete genome", 0 },
        { "complete organelle", Seq("", complete + ", " + Src("Zea mays", "genome chloroplast")),
          "Zea mays chloroplast, complete genome", 0 },
        { "proviral: no word for a virus name",
          Seq("", Src("Some Virus", "genome proviral")), "Some Virus", 0 },
        { "proviral", Seq("", Src("Homo sapiens", "genome proviral")), "Homo sapiens provirus", 0 },
        { "three clones",
          Seq("", Src("Homo sapiens", "subtype { { subtype clone, name \"a;b;c\" } }")),
          "Homo sapiens clone a;b;c", 0 },
        { "four clones",
          Seq("", Src("Homo sapiens", "subtype { { subtype clone, name \"a;b;c;d\" } }")),
          "Homo sapiens, 4 clones", 0 },
        { "map", Seq("", Src("Homo sapiens", "subtype { { subtype map, name \"1p36\" } }")),
          "Homo sapiens map 1p36", 0 },
        { "genome pipeline title: completeness 0 counts as complete",
          Seq("", Src("Homo sapiens", "subtype { { subtype chromosome, name \"2\" } }")),
          "Homo sapiens chromosome 2, complete sequence", CDeflineGenerator::fZorphTitle },
    });
}

TEST(Defline, StoredTitlesPrefixesAndSuffixes)
{
    // This id alone brings the "TPA: " prefix; the keywords only refine it to TPA_inf or TPA_asm.
    const std::string tpa = "tpg { accession \"BK000001\" }";
    // A prefix or ending is added only when the title does not have it yet: "sequence tagged site"
    // and a leading "UNVERIFIED" are not doubled, and the latter also keeps the TSA prefix away.
    // An existing prefix is recognised only at the very start, so " TPA: some title" loses its
    // space but ends up with two prefixes. A keyword may sit inside a semicolon list, as in
    // "x;TPA:reassembly". The trailing period goes, except from a title made of nothing but
    // periods and spaces.
    RunCases({
        { "stored title keeps its text, loses the period",
          Seq("", "title \"foo bar, complete sequence.\", " + Mol(kGenomic + ", tech htgs-3")),
          "foo bar, complete sequence", 0 },
        { "only periods and spaces stay", Seq("", "title \". .\""), ". .", 0 },
        { "entities decoded", Seq("", "title \"a &amp; b\""), "a & b", 0 },
        { "rebuilt on request",
          Seq("", "title \"stored\", " + Src("uncultured bacterium")),
          "Uncultured bacterium", CDeflineGenerator::fRebuildTitle },
        { "TPA inferential replaces a lower-case prefix",
          Seq(tpa, "title \"tpa:some title\", velbrin { keywords { \"TPA:inferential\" } }"),
          "TPA_inf: some title", 0 },
        { "a prefix behind a space stays",
          Seq(tpa, "title \" TPA: some title\""), "TPA: TPA: some title", 0 },
        { "TPA assembly", Seq(tpa, "title \"t\", velbrin { keywords { \"x;TPA:reassembly\" } }"),
          "TPA_asm: t", 0 },
        { "unverified", Seq("", "title \"t\", user { type str \"Unverified\", data { } }"),
          "UNVERIFIED: t", 0 },
        { "unverified title already saying so, even for TSA",
          Seq(kTSA, "title \"UNVERIFIED t\", user { type str \"Unverified\", data { } }, " + Mol("tech tsa")),
          "UNVERIFIED t", 0 },
        { "pseudogene caution",
          Seq("", "title \"t\", comment \"[CAUTION] Could be the product of a pseudogene\""),
          "PUTATIVE PSEUDOGENE: t", 0 },
        { "EST", Seq("", "title \"t\", " + Mol("tech est")), "t, mRNA sequence", 0 },
        { "STS said already", Seq("", "title \"t sequence tagged site\", " + Mol("tech sts")),
          "t sequence tagged site", 0 },
        { "survey", Seq("", "title \"t\", " + Mol("tech survey")), "t, genomic survey sequence", 0 },
        { "low-pass", Seq("", Src("Homo sapiens") + ", " + Mol("tech htgs-0")),
          "Homo sapiens, LOW-PASS SEQUENCE SAMPLING", 0 },
    });
}

// A literal without seq-data is a gap, and the number of pieces is the number of gaps plus one.
// The phrase about pieces appears only when there is at least one gap.
TEST(Defline, HtgsPieces)
{
    // three gaps: four pieces
    const std::string delta3 =
        "repr delta, mol dna, length 40, ext delta { "
        "literal { length 10, seq-data iupacna \"ACGTACGTAC\" }, literal { length 5 }, "
        "literal { length 10, seq-data iupacna \"ACGTACGTAC\" }, literal { length 5 }, "
        "literal { length 5, seq-data iupacna \"ACGTA\" }, literal { length 5 }, "
        "literal { length 5, seq-data iupacna \"ACGTA\" } }";
    // One gap between two runs of bases, hence two pieces; 10 + 5 + 10 gives the length of 25.
    const std::string delta1 =
        "repr delta, mol dna, length 25, ext delta { "
        "literal { length 10, seq-data iupacna \"ACGTACGTAC\" }, literal { length 5 }, "
        "literal { length 10, seq-data iupacna \"ACGTACGTAC\" } }";
    // No gap at all, so no row using this expects a count of pieces.
    const std::string delta0 =
        "repr delta, mol dna, length 10, ext delta { "
        "literal { length 10, seq-data iupacna \"ACGTACGTAC\" } }";
    const std::string human = Src("Homo sapiens");
    // htgs-1 calls its pieces unordered and htgs-2 calls them ordered. The keywords change the
    // status in front: HTGS_DRAFT replaces "SEQUENCING IN PROGRESS" with "WORKING DRAFT SEQUENCE",
    // and HTGS_CANCELLED removes it without touching the count. UNORDERED works without an htgs
    // tech and keeps the stored title, which the htgs-1 row drops. In the pooled row the clone
    // name "c" gives way to the phrase about multiple clones.
    RunCases({
        { "htgs-1 draft, the stored title dropped",
          Seq("", "title \"stored\", velbrin { keywords { \"HTGS_DRAFT\" } }, " + human + ", " +
                  Mol("tech htgs-1"), delta3),
          "Homo sapiens, WORKING DRAFT SEQUENCE, 4 unordered pieces", 0 },
        { "htgs-2 in progress",
          Seq("", human + ", " + Mol("tech htgs-2"), delta1),
          "Homo sapiens, *** SEQUENCING IN PROGRESS ***, 2 ordered pieces", 0 },
        { "htgs-2 cancelled",
          Seq("", "velbrin { keywords { \"HTGS_CANCELLED\" } }, " + human + ", " + Mol("tech htgs-2"), delta1),
          "Homo sapiens, 2 ordered pieces", 0 },
        { "unordered keyword, two gaps... here three",
          Seq("", "title \"t\", velbrin { keywords { \"UNORDERED\" } }", delta3),
          "t, 4 unordered pieces", 0 },
        { "unordered keyword without gaps", Seq("", "title \"t\", velbrin { keywords { \"UNORDERED\" } }", delta0),
          "t", 0 },
        { "pooled clones",
          Seq("", "velbrin { keywords { \"HTGS_POOLED_MULTICLONE\" } }, " +
                  Src("Homo sapiens", "subtype { { subtype clone, name \"c\" } }") + ", " + Mol("tech htgs-1"), delta0),
          "Homo sapiens, pooled multiple clones, *** SEQUENCING IN PROGRESS ***", 0 },
    });
}

TEST(Defline, TitleOnTheEnclosingSet)
{
    // The title and the source both sit on the set, so both bioseqs could inherit them. The
    // nucleotide takes the title as its own; the protein must not, since the title does not
    // describe it.
    STitler t("set { class nuc-prot, descr { title \"set title\", " + Src("Homo sapiens") + " }, "
              "seq-set { seq { id { local str \"n\" }, inst { repr raw, mol dna, length 30 } }, "
              "seq { id { local str \"p\" }, inst { repr raw, mol aa, length 10 } } } }");
    EXPECT_EQ("set title", t.Title(0, "n"));
    // There is no protein feature and no coding region, so no name can be found; the organism
    // still comes from the set's source.
    EXPECT_EQ("unnamed protein product [Homo sapiens]", t.Title(0, "p"));
}

TEST(Defline, ModifierLine)
{
    // Has to exist before the title is made, because the diagnostic expected at the end is posted
    // during that call.
    CDiagCapture capture(eDiag_Info);
    // The two strains make one key occur twice. The stored title has a space at both ends to show
    // that this form does not trim it.
    const std::string entry = Seq("",
        "title \" stored \", " + Mol("completeness complete") + ", " +
        Src("Escherichia coli", "genome plasmid, subtype { { subtype plasmid-name, name \"pX\" } }",
            "mod { { subtype strain, subname \"K12\" }, { subtype strain, subname \"B\" } }, gcode 11"),
        "repr raw, mol dna, length 100, topology circular");
    // The order of the brackets is the generator's: the stored molinfo comes before the source,
    // yet completeness follows the plasmid name and precedes the organism. Each bracket is
    // preceded by a space, and the two spaces before "stored" are a separator and the title's own
    // leading space.
    EXPECT_EQ(" [location=plasmid] [plasmid-name=pX] [completeness=complete] [topology=circular]"
              " [organism=Escherichia coli] [strain=K12] [gcode=11]  stored ",
              Title(entry, CDeflineGenerator::fModifierTitle));
    // The second strain, "B", is missing from the line, and this message is what tells the user
    // that it was dropped.
    capture.ExpectOne(eDiag_Error, 1210, 9,
                      "x_GetModifiers: key 'strain' would appear multiple times, but only using the first.");
}

// ---- proteins ----

/// A protein "p" from a coding region on "n", in a nucleotide-protein set
/// whose source is `src`; `prot` and `cds` are the features' extra fields.
std::string NucProt(const std::string& prot_feats, const std::string& cds_extra = "",
                    const std::string& p_descr = "", const std::string& src = Src("Homo sapiens"),
                    const std::string& cds_except = "", const std::string& nuc_feats = "",
                    const std::string& cds_loc = "int { from 0, to 299, id local str \"n\" }")
{
    // The protein has no source of its own and relies on the one on the set. Its 100 residues
    // match the default coding region, 0 to 299, which is 300 bases or 100 codons.
    std::string p = "seq { id { local str \"p\" }, ";
    if (!p_descr.empty()) {
        p += "descr { " + p_descr + " }, ";
    }
    p += "inst { repr raw, mol aa, length 100 }";
    // Protein features are annotated on the protein itself; the coding region and the nucleotide's
    // features go on the set.
    if (!prot_feats.empty()) {
        p += ", annot { { data ftable { " + prot_feats + " } } }";
    }
    p += " }";
    // The text has to give a feature's fields in their declared order. That is why `cds_except`
    // goes in ahead of product and `cds_extra` after the location, and why a case with an
    // exception passes the flag and its text as two arguments.
    return "set { class nuc-prot, descr { " + src + " }, seq-set { "
        "seq { id { local str \"n\" }, inst { repr raw, mol dna, length 300 } }, " + p + " }, "
        "annot { { data ftable { { data cdregion { frame one }, " +
        (cds_except.empty() ? "" : cds_except + ", ") + "product whole local str \"p\", "
        "location " + cds_loc + (cds_extra.empty() ? "" : ", " + cds_extra) + " }" +
        (nuc_feats.empty() ? "" : ", " + nuc_feats) + " } } } }";
}

// The end comes before the start in the arguments, because most callers set only the end. The
// default covers all 100 residues of "p", Prot(fields, 49) covers the first 50, and Prot(fields,
// 19, 10) means residues 10 to 19.
std::string Prot(const std::string& fields, TSeqPos to = 99, TSeqPos from = 0)
{
    return "{ data prot { " + fields + " }, location int { from " + std::to_string(from) + ", to " +
        std::to_string(to) + ", id local str \"p\" } }";
}

std::string ProtTitle(const std::string& entry, int flags = 0)
{
    return STitler(entry).Title(flags, "p");
}

/// A gene on "n" over the bases `from` to `to`, for genes found by overlap.
std::string GeneOnNuc(const std::string& fields, TSeqPos to = 299, TSeqPos from = 0)
{
    // The argument order is the one of Prot: GeneOnNuc(fields, 260, 5) covers bases 5 to 260. The
    // default covers the whole of "n", and with it any coding region there.
    return "{ data gene { " + fields + " }, location int { from " + std::to_string(from) + ", to " +
        std::to_string(to) + ", id local str \"n\" } }";
}

TEST(Defline, ProteinTitles)
{
    const std::string kinase = Prot("name { \"kinase A\" }");
    // This gene is written on the coding region itself, so it is found without any gene feature on
    // the nucleotide.
    const std::string gene_xref = "xref { { data gene { locus \"abcD\", locus-tag \"LT_01\" } } }";
    const std::string src = Src("Homo sapiens");
    // Has the same locus and locus tag as gene_xref, but as a feature that only overlap can
    // connect to the coding region.
    const std::string gene_feat = GeneOnNuc("locus \"abcD\", locus-tag \"LT_01\"");
    // The rows run from a name on the protein through its description and activity to the gene,
    // and end at "unnamed protein product". A locus tag is added to unnamed, hypothetical and
    // uncharacterized proteins, and goes in front of an isoform: "hypothetical protein, isoform 2"
    // becomes "hypothetical protein LT_01, isoform 2". A gene has to hold the whole coding region:
    // 0 to 149 covers only half of 0 to 299 and is refused. Of several that do, the smallest wins:
    // 5 to 260 beats 0 to 299 around 10 to 249.
    const struct { const char* what; std::string entry; std::string expected; int flags; } cases[] = {
        { "named", NucProt(kinase), "kinase A [Homo sapiens]", 0 },
        { "no organism asked", NucProt(kinase), "kinase A", CDeflineGenerator::fNoProteinOrganism },
        { "first name only", NucProt(Prot("name { \"a\", \"b\" }")), "a [Homo sapiens]", 0 },
        { "all names", NucProt(Prot("name { \"a\", \"b\" }")), "a; b [Homo sapiens]",
          CDeflineGenerator::fJoinAllProteinNames },
        { "name closing with the organism",
          NucProt(Prot("name { \"kinase A [Homo sapiens]\" }")), "kinase A [Homo sapiens]", 0 },
        { "description", NucProt(Prot("desc \"a desc\"")), "a desc [Homo sapiens]", 0 },
        { "activity after an empty description",
          NucProt(Prot("desc \"\", activity { \"binds\" }")), "binds [Homo sapiens]", 0 },
        { "gene locus", NucProt("", gene_xref), "abcD gene product [Homo sapiens]", 0 },
        { "gene synonym", NucProt("", "xref { { data gene { syn { \"syn1\" } } } }"),
          "syn1 gene product [Homo sapiens]", 0 },
        { "nothing: unnamed", NucProt(""), "unnamed protein product [Homo sapiens]", 0 },
        { "nothing, with a locus tag",
          NucProt("", "xref { { data gene { locus-tag \"LT_01\" } } }"),
          "unnamed protein product LT_01 [Homo sapiens]", 0 },
        { "nothing, no lookups: the tail alone", NucProt(""), "[Homo sapiens]",
          CDeflineGenerator::fNoFeatureLookups },
        { "hypothetical with isoform and locus tag",
          NucProt(Prot("name { \"hypothetical protein, isoform 2\" }"), gene_xref),
          "hypothetical protein LT_01, isoform 2 [Homo sapiens]", 0 },
        { "hypothetical with isoform, no locus tag",
          NucProt(Prot("name { \"hypothetical protein isoform 2\" }"),
                  "xref { { data gene { locus \"abcD\" } } }"),
          "hypothetical protein [Homo sapiens]", 0 },
        { "uncharacterized with locus tag",
          NucProt(Prot("name { \"uncharacterized protein\" }"), gene_xref),
          "uncharacterized protein LT_01 [Homo sapiens]", 0 },
        { "longest protein wins", NucProt(Prot("name { \"short\" }", 49) + ", " + kinase),
          "kinase A [Homo sapiens]", 0 },
        { "equal length: the unprocessed one wins over a mature peptide",
          NucProt(Prot("name { \"mature\" }, processed mature") + ", " + Prot("name { \"whole\" }")),
          "whole [Homo sapiens]", 0 },
        { "partial", NucProt(kinase, "", Mol("completeness no-right")),
          "kinase A, partial [Homo sapiens]", 0 },
        { "organelle", NucProt(kinase, "", "", Src("Zea mays", "genome chloroplast")),
          "kinase A (chloroplast) [Zea mays]", 0 },
        { "proplastid is shown as protoplast",
          NucProt(kinase, "", "", Src("Zea mays", "genome proplastid")),
          "kinase A (protoplast) [Zea mays]", 0 },
        { "organelle without taxname", NucProt(kinase, "", "", Src("", "genome mitochondrion")),
          "kinase A", 0 },
        { "low quality",
          NucProt(kinase, "except-text \"Low-Quality Sequence Region\"", "", Src("Homo sapiens"),
                  "except TRUE"),
          "LOW QUALITY PROTEIN: kinase A [Homo sapiens]", 0 },
        { "exception flag false",
          NucProt(kinase, "except-text \"low-quality sequence region\"", "", Src("Homo sapiens"),
                  "except FALSE"),
          "kinase A [Homo sapiens]", 0 },
        { "low quality said already",
          NucProt(Prot("name { \"low quality protein: kinase A\" }"),
                  "except-text \"unextendable partial coding region\"", "", Src("Homo sapiens"),
                  "except TRUE"),
          "low quality protein: kinase A [Homo sapiens]", 0 },
        // genes that only the coding region's overlap names
        { "gene by overlap", NucProt("", "", "", src, "", gene_feat),
          "abcD gene product [Homo sapiens]", 0 },
        { "gene by overlap, its description",
          NucProt("", "", "", src, "", GeneOnNuc("desc \"a kinase gene\"")),
          "a kinase gene gene product [Homo sapiens]", 0 },
        { "hypothetical with the overlapping gene's locus tag",
          NucProt(Prot("name { \"hypothetical protein, isoform 3\" }"), "", "", src, "", gene_feat),
          "hypothetical protein LT_01, isoform 3 [Homo sapiens]", 0 },
        { "unnamed with the overlapping gene's locus tag",
          NucProt("", "", "", src, "", GeneOnNuc("locus-tag \"LT_02\"")),
          "unnamed protein product LT_02 [Homo sapiens]", 0 },
        { "a cross-reference wins over the overlapping gene",
          NucProt("", "xref { { data gene { locus \"xyzW\" } } }", "", src, "", gene_feat),
          "xyzW gene product [Homo sapiens]", 0 },
        { "a gene covering half the coding region is not its gene",
          NucProt("", "", "", src, "", GeneOnNuc("locus \"abcD\"", 149)),
          "unnamed protein product [Homo sapiens]", 0 },
        { "the smallest gene holding the coding region",
          NucProt("", "", "", src, "",
                  GeneOnNuc("locus \"big\"") + ", " + GeneOnNuc("locus \"abcD\"", 260, 5),
                  "int { from 10, to 249, id local str \"n\" }"),
          "abcD gene product [Homo sapiens]", 0 },
        { "no lookups: no overlapping gene either", NucProt("", "", "", src, "", gene_feat),
          "[Homo sapiens]", CDeflineGenerator::fNoFeatureLookups },
    };
    // Each row is checked twice, first through the plain form with its own lookups and then
    // through an entry index, so the two ways of finding features cannot drift apart unnoticed.
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ProtTitle(c.entry, c.flags)) << c.what;
        // The entry index finds the same features, so the same title; its
        // genes are gene features only, never a coding region's gene xref.
        if (c.entry.find("xref { { data gene") != std::string::npos) {
            // Leaves the loop body before the index is built; such rows are checked by the plain
            // form alone.
            continue;
        }
        // Loads the entry again, so the second check starts from a scope in which no title has
        // been made yet.
        STitler t(c.entry);
        // Indexes the top-level entry and not just the protein, because the coding region and its
        // genes lie on the set.
        CSeqEntryIndex idx(t.Get("p").GetTopLevelEntry());
        CDeflineGenerator gen;
        EXPECT_EQ(c.expected, gen.GenerateDefline(t.Get("p"), idx, c.flags)) << c.what;
    }
}

TEST(Defline, ProteinGenesThroughOneTree)
{
    const std::string src = Src("Homo sapiens");
    // Has only a gene feature and no cross-reference, so its locus can show only if a tree relates
    // the gene to the coding region.
    STitler t(NucProt("", "", "", src, "", GeneOnNuc("locus \"abcD\", locus-tag \"LT_01\"")));
    // Built like the first entry but with another locus. A tree kept from one entry and used on
    // the other would show as a wrong gene or as none.
    STitler other(NucProt("", "", "", src, "", GeneOnNuc("locus \"efgH\"")));
    const std::string abcd = "abcD gene product [Homo sapiens]";
    const std::string efgh = "efgH gene product [Homo sapiens]";

    // the entry's tree is built on the first lookup, and again on every
    // later call, since each call drops it
    CDeflineGenerator on_entry(t.Get("p").GetTopLevelEntry());
    // Three calls on one generator, the last through the bioseq form: dropping the tree after a
    // call must not lose the entry it is rebuilt from.
    EXPECT_EQ(abcd, on_entry.GenerateDefline(t.Get("p")));
    EXPECT_EQ(abcd, on_entry.GenerateDefline(t.Get("p")));
    EXPECT_EQ(abcd, on_entry.GenerateDefline(*t.Get("p").GetCompleteBioseq(), *t.scope));

    // a gene the coding region names by feature id, away from it, is
    // found only in a tree of the whole entry
    STitler by_id(NucProt("", "xref { { id local id 7 } }", "", src, "",
                          "{ id local id 7, data gene { locus \"farG\" }, "
                          "location int { from 0, to 49, id local str \"n\" } }",
                          "int { from 100, to 299, id local str \"n\" }"));
    // The gene lies at 0 to 49 and the coding region at 100 to 299, so overlap cannot connect
    // them; only the feature id 7 does.
    CDeflineGenerator on_by_id(by_id.Get("p").GetTopLevelEntry());
    EXPECT_EQ("farG gene product [Homo sapiens]", on_by_id.GenerateDefline(by_id.Get("p")));
    EXPECT_EQ("farG gene product [Homo sapiens]", on_by_id.GenerateDefline(by_id.Get("p")));
    // The same protein through a generator that was given no entry: the gene is not found and the
    // title stays unnamed.
    EXPECT_EQ("unnamed protein product [Homo sapiens]", by_id.Title(0, "p"));

    // the caller's tree is asked as it is
    CRef<feature::CFeatTree> whole(new feature::CFeatTree(t.Get("p").GetTopLevelEntry()));
    // Made without an entry, so the tree passed in the call is the only source of features that
    // was handed to it.
    CDeflineGenerator gen;
    EXPECT_EQ(abcd, gen.GenerateDefline(t.Get("p"), *whole));
    // A tree that holds the coding region and nothing else. The gene still exists in the scope, so
    // an unnamed title proves that the generator asks this tree and does not search beyond it.
    CRef<feature::CFeatTree> no_genes(new feature::CFeatTree);
    no_genes->AddFeature(sequence::GetMappedCDSForProduct(t.Get("p")));
    EXPECT_EQ("unnamed protein product [Homo sapiens]", gen.GenerateDefline(t.Get("p"), *no_genes));
    EXPECT_EQ("unnamed protein product [Homo sapiens]",
              gen.GenerateDefline(*t.Get("p").GetCompleteBioseq(), *t.scope, *no_genes));
    // it was lent for that call only: later calls grow their own tree
    EXPECT_EQ(efgh, gen.GenerateDefline(other.Get("p")));
    // Goes back to the first protein, which was last titled as unnamed with the lent tree; getting
    // its gene again shows that this tree is no longer in use.
    EXPECT_EQ(abcd, gen.GenerateDefline(t.Get("p")));
}

TEST(Defline, StoredProteinTitles)
{
    // A closing bracket that matches the organism is taken off together with "partial" and the
    // organelle, and all three are rebuilt from what the entry says now. "(mitochondrion)"
    // therefore disappears, as the source has no genome field, and "partial" stays only when the
    // molinfo is incomplete. A bracket with another organism, or none, stops the rebuilding and
    // keeps the text.
    const struct { const char* what; std::string title; std::string molinfo; std::string expected; } cases[] = {
        { "bracket rebuilt from the source", "kinase A [Homo sapiens].", "", "kinase A [Homo sapiens]" },
        { "partial dropped when complete", "kinase A, partial [Homo sapiens]", "",
          "kinase A [Homo sapiens]" },
        { "partial kept when incomplete", "kinase A, partial [Homo sapiens]",
          Mol("completeness partial"), "kinase A, partial [Homo sapiens]" },
        { "organelle dropped and rebuilt", "kinase A (mitochondrion) [Homo sapiens]", "",
          "kinase A [Homo sapiens]" },
        { "another organism is left alone", "kinase [Mus musculus]", "", "kinase [Mus musculus]" },
        { "no bracket is left alone", "kinase A", "", "kinase A" },
    };
    for (const auto& c : cases) {
        // The protein gets no feature in these rows, so its name can only have come from the
        // stored title.
        const std::string descr = "title \"" + c.title + "\"" + (c.molinfo.empty() ? "" : ", " + c.molinfo);
        EXPECT_EQ(c.expected, ProtTitle(NucProt("", "", descr))) << c.what;
    }
    // binomial name of the organism
    const std::string src = Src("Homo sapiens neanderthalensis", "",
                                "name binomial { genus \"Homo\", species \"sapiens\" }");
    // The bracket holds genus and species, not the full taxname of 29 characters, and is still
    // recognised and replaced by the full one. This title has 41 characters, so the taxname is
    // more than 5 shorter. The title in the next check has 23, so its bracket is left as it is.
    EXPECT_EQ("protein kinase A catalytic [Homo sapiens neanderthalensis]",
              ProtTitle(NucProt("", "", "title \"protein kinase A catalytic [Homo sapiens]\"", src)));
    // a taxname not 5 shorter than the title: no bracket is looked for
    EXPECT_EQ("kinase A [Homo sapiens]",
              ProtTitle(NucProt("", "", "title \"kinase A [Homo sapiens]\"", src)));
    // without a source nothing changes but the trailing period
    EXPECT_EQ("kinase A [Homo sapiens]",
              ProtTitle(NucProt("", "", "title \"kinase A [Homo sapiens].\"", "title \"nuc\"")));
}

// ---- reference transcripts ----

std::string Gene(const std::string& fields)
{
    // Covers all 300 bases of the transcript "x", and so contains the coding regions made by Cds.
    return "{ data gene { " + fields + " }, location int { from 0, to 299, id local str \"x\" } }";
}

// `extra` follows the location and must start with its own comma, whereas `product` goes in ahead
// of the location as a bare value. The default end of 296 makes 297 bases, or 99 codons, to match
// the 99 residues of the protein in Transcript.
std::string Cds(const std::string& extra, TSeqPos to = 296, const std::string& product = "")
{
    return "{ data cdregion { frame one }, " + (product.empty() ? "" : "product " + product + ", ") +
        "location int { from 0, to " + std::to_string(to) + ", id local str \"x\" }" + extra + " }";
}

// Names the product by cross-reference, so the transcript needs no protein beside it.
std::string CdsNamed(const std::string& name)
{
    return Cds(", xref { { data prot { name { \"" + name + "\" } } } }");
}

/// A transcript "x" with `ids` and its features; with `prot_name`, in a
/// set with the protein "p" its coding region makes.
std::string Transcript(const std::string& ids, const std::string& taxname, const std::string& biomol,
                       const std::string& feats, const std::string& prot_name = "")
{
    // The ids follow the local one, so callers must pass at least one; an empty text would leave a
    // dangling comma.
    std::string x = "seq { id { local str \"x\", " + ids + " }, descr { " + Mol("biomol " + biomol) +
        ", " + Src(taxname) + " }, inst { repr raw, mol rna, length 300 }";
    if (!feats.empty()) {
        x += ", annot { { data ftable { " + feats + " } } }";
    }
    x += " }";
    // Without a protein the transcript is the whole entry. The set is needed only when the coding
    // region points to "p" as its product.
    if (prot_name.empty()) {
        return x;
    }
    return "set { class nuc-prot, seq-set { " + x + ", seq { id { local str \"p\" }, "
        "inst { repr raw, mol aa, length 99 }, annot { { data ftable { { data prot { name { \"" +
        prot_name + "\" } }, location int { from 0, to 98, id local str \"p\" } } } } } } } }";
}

TEST(Defline, ReferenceTranscripts)
{
    // Predicted records. XM_ is titled like NM_, but XR_ is not treated like NR_: it gets only the
    // organism's title, although its gene is there.
    const std::string kXM = "other { accession \"XM_000001\" }";
    const std::string kXR = "other { accession \"XR_000001\" }";
    const std::string gene = Gene("locus \"ABC1\"");
    // This organism switches on the renaming of protein names to transcript names; the row after
    // the fly's repeats such a name under a human source, where it stays.
    const std::string fly = "Drosophila melanogaster";
    // An mRNA title reads organism, product, gene in parentheses, then ", mRNA", and needs exactly
    // one gene and one coding region. The two-region row has 0 to 296 and 0 to 200 and gives up
    // instead of choosing. The fly row tests word limits: CG1234-PA becomes CG1234-RA, but
    // xCG77-PB starts with another letter and CG5-PBB has one too many, so both stay, while a
    // comma does end a word. An ncRNA title takes its ending from the biomol, and transcribed-RNA
    // reads as miscRNA.
    RunCases({
        { "mRNA: coding region named by its protein cross-reference",
          Transcript(kNM, "Homo sapiens", "mRNA", gene + ", " + CdsNamed("ABC1 kinase")),
          "Homo sapiens ABC1 kinase (ABC1), mRNA", 0 },
        { "mRNA: coding region named by its product's protein",
          Transcript(kNM, "Homo sapiens", "mRNA", gene + ", " + Cds("", 296, "whole local str \"p\""),
                     "ABC1 kinase"),
          "Homo sapiens ABC1 kinase (ABC1), mRNA", 0 },
        { "mRNA: the transcript's own mRNA feature does not count",
          Transcript(kNM, "Homo sapiens", "mRNA",
                     gene + ", { data rna { type mRNA }, location int { from 0, to 299, id local str \"x\" } }, " +
                     CdsNamed("ABC1 kinase")),
          "Homo sapiens ABC1 kinase (ABC1), mRNA", 0 },
        { "mRNA: isoforms are transcript variants",
          Transcript(kNM, "Homo sapiens", "mRNA", gene + ", " + CdsNamed("ABC1 kinase isoform 2")),
          "Homo sapiens ABC1 kinase transcript variant 2 (ABC1), mRNA", 0 },
        { "predicted mRNA",
          Transcript(kXM, "Homo sapiens", "mRNA", gene + ", " + CdsNamed("ABC1 kinase")),
          "Homo sapiens ABC1 kinase (ABC1), mRNA", 0 },
        { "fly protein names become transcript names, whole words only",
          Transcript(kNM, fly, "mRNA",
                     gene + ", " + CdsNamed("CG1234-PA xCG77-PB CG5-PBB CG3-PD, CG9-PC")),
          "Drosophila melanogaster CG1234-RA xCG77-PB CG5-PBB CG3-RD, CG9-RC (ABC1), mRNA", 0 },
        { "other organisms keep them",
          Transcript(kNM, "Homo sapiens", "mRNA", gene + ", " + CdsNamed("CG1234-PA")),
          "Homo sapiens CG1234-PA (ABC1), mRNA", 0 },
        { "two coding regions: the organism's title",
          Transcript(kNM, "Homo sapiens", "mRNA",
                     gene + ", " + CdsNamed("a") + ", " + Cds(", xref { { data prot { name { \"b\" } } } }", 200)),
          "Homo sapiens", 0 },
        { "no gene: the organism's title",
          Transcript(kNM, "Homo sapiens", "mRNA", CdsNamed("ABC1 kinase")), "Homo sapiens", 0 },
        { "no lookups: the organism's title",
          Transcript(kNM, "Homo sapiens", "mRNA", gene + ", " + CdsNamed("ABC1 kinase")),
          "Homo sapiens", CDeflineGenerator::fNoFeatureLookups },
        { "ncRNA", Transcript(kNR, "Homo sapiens", "ncRNA", Gene("locus \"MIR21\"")),
          "Homo sapiens MIR21, ncRNA", 0 },
        { "snoRNA", Transcript(kNR, "Homo sapiens", "snoRNA", Gene("locus \"SNORD3\"")),
          "Homo sapiens SNORD3, snoRNA", 0 },
        { "transcribed RNA", Transcript(kNR, "Homo sapiens", "transcribed-RNA", Gene("locus \"LINC1\"")),
          "Homo sapiens LINC1, miscRNA", 0 },
        { "ncRNA of no RNA type: the comma goes",
          Transcript(kNR, "Homo sapiens", "other-genetic", Gene("locus \"MIR21\"")),
          "Homo sapiens MIR21", 0 },
        { "ncRNA without gene", Transcript(kNR, "Homo sapiens", "ncRNA", ""), "Homo sapiens", 0 },
        { "predicted ncRNA is no reference ncRNA",
          Transcript(kXR, "Homo sapiens", "ncRNA", Gene("locus \"MIR21\"")), "Homo sapiens", 0 },
    });
}

TEST(Defline, ProteinOrganismFromTheCodingRegionsSource)
{
    const std::string kinase = Prot("name { \"kinase A\" }");
    // The feature's organism differs from the descriptor's, so the bracket shows which one was
    // used. It covers all 300 bases and so the whole coding region.
    const std::string mouse_feat =
        "{ data biosrc { org { taxname \"Mus musculus\" } }, location int { from 0, to 299, id local str \"n\" } }";
    // The same bases on the minus strand, while the source feature states no strand. The search
    // must not depend on the two strands agreeing.
    const std::string minus_cds = "int { from 0, to 299, strand minus, id local str \"n\" }";
    // The source feature over the coding region replaces the organism of the descriptor. It does
    // not when lookups are off, when it has no taxname, or when the descriptor names something
    // artificial, such as a synthetic construct or a cloning vector. The last row shows that a
    // stored title goes the same way: its bracket is matched against the descriptor's Homo sapiens
    // and then rewritten with the feature's Mus musculus.
    const struct { const char* what; std::string entry; std::string expected; int flags; } cases[] = {
        { "the source feature's organism",
          NucProt(kinase, "", "", Src("Homo sapiens"), "", mouse_feat), "kinase A [Mus musculus]", 0 },
        { "found on the other strand for a minus-strand coding region",
          NucProt(kinase, "", "", Src("Homo sapiens"), "", mouse_feat, minus_cds),
          "kinase A [Mus musculus]", 0 },
        { "no lookups: the descriptor's organism",
          NucProt(kinase, "", "", Src("Homo sapiens"), "", mouse_feat), "kinase A [Homo sapiens]",
          CDeflineGenerator::fNoFeatureLookups },
        { "a synthetic name stays",
          NucProt(kinase, "", "", Src("synthetic construct"), "", mouse_feat),
          "kinase A [synthetic construct]", 0 },
        { "a vector stays", NucProt(kinase, "", "", Src("Cloning vector pX"), "", mouse_feat),
          "kinase A [Cloning vector pX]", 0 },
        { "a source feature without taxname changes nothing",
          NucProt(kinase, "", "", Src("Homo sapiens"), "",
                  "{ data biosrc { genome mitochondrion, org { } }, location int { from 0, to 299, id local str \"n\" } }"),
          "kinase A [Homo sapiens]", 0 },
        { "a stored title's bracket is rebuilt from it",
          NucProt("", "", "title \"kinase A [Homo sapiens]\"", Src("Homo sapiens"), "", mouse_feat),
          "kinase A [Mus musculus]", 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ProtTitle(c.entry, c.flags)) << c.what;
    }
}

TEST(Defline, ProteinTitlesThroughTheEntryIndex)
{
    const std::string kinase = Prot("name { \"kinase A\" }");
    // A plain feature without any cross-reference, because the index takes genes from gene
    // features only.
    const std::string gene_feat =
        "{ data gene { locus \"abcD\", locus-tag \"LT_01\" }, location int { from 0, to 299, id local str \"n\" } }";
    const std::string src = Src("Homo sapiens");
    // These titles must match those made without an index. The row with three proteins has lengths
    // 100, 10 and 50: a search that compared each one with its predecessor instead of the longest
    // so far would end on "middle". The gene named by feature id is found here although it lies at
    // 0 to 49, away from the coding region at 100 to 299, because the index covers the whole
    // entry.
    const struct { const char* what; std::string entry; std::string expected; } cases[] = {
        { "named", NucProt(kinase), "kinase A [Homo sapiens]" },
        { "longest protein", NucProt(Prot("name { \"short\" }", 49) + ", " + kinase),
          "kinase A [Homo sapiens]" },
        { "equal length: the unprocessed one",
          NucProt(Prot("name { \"mature\" }, processed mature") + ", " + Prot("name { \"whole\" }")),
          "whole [Homo sapiens]" },
        { "a shorter one between does not hand the lead to a middling one",
          NucProt(kinase + ", " + Prot("name { \"short\" }", 19, 10) + ", " +
                  Prot("name { \"middle\" }", 69, 20)),
          "kinase A [Homo sapiens]" },
        { "the coding region's gene feature", NucProt("", "", "", src, "", gene_feat),
          "abcD gene product [Homo sapiens]" },
        { "its locus tag for a hypothetical protein",
          NucProt(Prot("name { \"hypothetical protein\" }"), "", "", src, "", gene_feat),
          "hypothetical protein LT_01 [Homo sapiens]" },
        { "no gene", NucProt(""), "unnamed protein product [Homo sapiens]" },
        { "the smallest gene holding the coding region",
          NucProt("", "", "", src, "",
                  GeneOnNuc("locus \"big\"") + ", " + GeneOnNuc("locus \"abcD\"", 260, 5),
                  "int { from 10, to 249, id local str \"n\" }"),
          "abcD gene product [Homo sapiens]" },
        { "a gene named by feature id, away from the coding region",
          NucProt("", "xref { { id local id 7 } }", "", src, "",
                  "{ id local id 7, data gene { locus \"farG\" }, "
                  "location int { from 0, to 49, id local str \"n\" } }",
                  "int { from 100, to 299, id local str \"n\" }"),
          "farG gene product [Homo sapiens]" },
        { "low quality",
          NucProt(kinase, "except-text \"low-quality sequence region\"", "", src, "except TRUE"),
          "LOW QUALITY PROTEIN: kinase A [Homo sapiens]" },
    };
    for (const auto& c : cases) {
        STitler t(c.entry);
        CRef<CSeqEntryIndex> idx(new CSeqEntryIndex(t.Get("p").GetTopLevelEntry()));
        CDeflineGenerator gen;
        EXPECT_EQ(c.expected, gen.GenerateDefline(t.Get("p"), *idx)) << c.what;
    }

    // From here on, one generator is used with and without an index to show that nothing of the
    // index stays behind.
    STitler t(NucProt("", "", "", src, "", gene_feat));
    CRef<CSeqEntryIndex> idx(new CSeqEntryIndex(t.Get("p").GetTopLevelEntry()));
    // Lies in another scope and is not part of the index. Its protein has a name, so a missing
    // name in its title means that the index was asked, and a present one means that it was not.
    STitler other(NucProt(kinase));
    CDeflineGenerator gen;
    EXPECT_EQ("abcD gene product [Homo sapiens]", gen.GenerateDefline(t.Get("p"), *idx));
    // a protein the index does not hold gets the organism's title
    EXPECT_EQ("Homo sapiens", gen.GenerateDefline(other.Get("p"), *idx));
    // the index was lent for one call only
    EXPECT_EQ("kinase A [Homo sapiens]", gen.GenerateDefline(other.Get("p")));
    // the bioseq form keeps it for its call too
    EXPECT_EQ("abcD gene product [Homo sapiens]",
              gen.GenerateDefline(*t.Get("p").GetCompleteBioseq(), *t.scope, *idx));
    // Repeats the check after the bioseq form, which has to let go of the index just as the handle
    // form does.
    EXPECT_EQ("kinase A [Homo sapiens]", gen.GenerateDefline(other.Get("p")));
}

// ---- the other forms, and threads ----

TEST(Defline, BioseqForm)
{
    // The entry is read but not added to a scope, unlike in STitler, so the first call starts from
    // a bioseq that the scope does not know yet.
    CRef<CSeq_entry> entry = ReadEntry("Seq-entry ::= " + Seq("", Src("uncultured bacterium")));
    CScope scope(*CObjectManager::GetInstance());
    CDeflineGenerator gen;
    // Also shows that this form capitalises a built title as the handle form does.
    EXPECT_EQ("Uncultured bacterium", gen.GenerateDefline(entry->GetSeq(), scope));
    // the bioseq is in the scope now: its handle is used again
    EXPECT_EQ("Uncultured bacterium", gen.GenerateDefline(entry->GetSeq(), scope));
}

TEST(Defline, OneGeneratorManyCalls)
{
    // facts of one call must not leak into the next
    STitler a(Seq(kTSA, Mol("biomol mRNA, tech tsa") + ", " + Src("Mus musculus"),
                  "repr raw, mol rna, length 100"));
    // Shares nothing with the first entry: no accession, no molinfo, another organism. Anything
    // left over, such as the "TSA: " prefix or ", mRNA sequence", would be visible in its title.
    STitler b(Seq("", Src("uncultured bacterium")));
    CDeflineGenerator gen;
    // The order a, b, a tests both directions: b must not inherit from a, and a must come back
    // unchanged after b.
    EXPECT_EQ("TSA: Mus musculus, mRNA sequence", gen.GenerateDefline(a.Get()));
    EXPECT_EQ("Uncultured bacterium", gen.GenerateDefline(b.Get()));
    EXPECT_EQ("TSA: Mus musculus, mRNA sequence", gen.GenerateDefline(a.Get()));
    // A generator tied to an entry must give the same title for a bioseq that needs no features.
    CDeflineGenerator on_entry(b.Get().GetTopLevelEntry());
    EXPECT_EQ("Uncultured bacterium", on_entry.GenerateDefline(b.Get()));
}

TEST(Defline, GeneratorsOnManyThreads)
{
    // the gene comes through a tree: each generator's own, or one of the
    // whole entry built by each generator made on it
    STitler t(NucProt(Prot("name { \"hypothetical protein\" }"),
                      "except-text \"low-quality sequence region\"", "", Src("Homo sapiens"),
                      "except TRUE", GeneOnNuc("locus-tag \"LT_01\"")));
    // The handles are taken once, before any thread starts, and all threads then read through the
    // same scope.
    const CBioseq_Handle p = t.Get("p");
    const CBioseq_Handle n = t.Get("n");
    const CSeq_entry_Handle top = p.GetTopLevelEntry();
    // Sized before the threads start, so the vector never reallocates, and each thread writes only
    // its own element. That is why no lock is needed.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i]() {
            for (int round = 0; round < 20; ++round) {
                // Both generators are new in each round and belong to one thread, so what the
                // threads share is the entry and its scope, not a generator.
                CDeflineGenerator plain;
                CDeflineGenerator on_entry(top);
                // Even rounds, including the first, use the generator made on the entry, odd
                // rounds the plain one. The first title is thus compared with those of both kinds.
                CDeflineGenerator& gen = round % 2 ? plain : on_entry;
                // Odd threads title the protein and even ones the nucleotide, four of each, so
                // different kinds of lookups run side by side.
                const std::string title = gen.GenerateDefline(i % 2 ? p : n);
                // The first round records the title and later ones compare with it. Once a
                // difference is marked, the text with "changed: " no longer equals a plain title,
                // so the following rounds mark it again and the failure is still visible at the
                // end.
                if (round == 0 || title != seen[i]) {
                    seen[i] = round == 0 ? title : "changed: " + title;
                }
            }
        });
    }
    // All threads must be joined before their results are read, and a std::thread that is still
    // joinable ends the program when it is destroyed.
    for (std::thread& th : threads) {
        th.join();
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        // Checked here and not in the threads, so a failure is reported by index from the main
        // thread. The protein's title needs the coding region's exception and the overlapping
        // gene's locus tag, while the nucleotide's needs only the source on the set.
        EXPECT_EQ(i % 2 ? "LOW QUALITY PROTEIN: hypothetical protein LT_01 [Homo sapiens]"
                        : "Homo sapiens",
                  seen[i]);
    }
}

} // namespace
} // namespace objects
} // namespace vorn
