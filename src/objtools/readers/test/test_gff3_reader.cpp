// GFF3 reading: type remapping and ignored types, and gene models linked
// through ID and Parent, in the order their lines come.

#include <objtools/readers/gff3_reader.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Code_break.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include "feature_xrefs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Reads short GFF3 texts and checks the features, the links between them and the errors reported.
// s_Read turns a legible text into tabbed lines, reads it with a lenient listener and returns
// reader, listener and annotation together in an SRead, so a test can look features up by their
// GFF3 key afterwards. The derived reader exists to open up that key map and two helpers. Numeric
// feature ids come from a running counter, so links are compared with the ids of the features
// themselves, not with constants. Line order is part of many cases, since some records need their
// parent to be read first.
class CTestGff3Reader : public CGff3Reader
{
public:
    explicit CTestGff3Reader(unsigned int flags = 0) : CGff3Reader(flags) {}
    using CGff3Reader::m_FeaturesById;
    using CGff3Reader::xIsIgnoredFeatureType;
    using CGff3Reader::xNextGenericId;
};

// The reader has to live as long as the lookups, because its map from key to feature is what ById
// searches. The listener gathers the errors of the read.
struct SRead {
    std::unique_ptr<CTestGff3Reader> reader;
    CMessageListenerLenient listener;
    CRef<CSeq_annot> annot;

    const CSeq_annot::TData::TFtable& Features(void) const
    {
        // Needs a non-null annot, which is why the tests assert on it before they look at
        // features.
        return annot->GetData().GetFtable();
    }
    CRef<CSeq_feat> ById(const std::string& id) const
    {
        // Searches without inserting, so asking for an absent key does not change the map. A null
        // reference is returned then, which tests can check as false.
        auto it = reader->m_FeaturesById.find(id);
        return it == reader->m_FeaturesById.end() ? CRef<CSeq_feat>() : it->second;
    }
};

// Columns are written with blanks for legibility and become tabs here.
std::unique_ptr<SRead> s_Read(const std::string& text, unsigned int flags = 0)
{
    std::string tabbed;
    std::vector<std::string> lines;
    for (const auto& line : NStr::Split(text, "\n", lines)) {
        std::vector<std::string> cols;
        // Runs of blanks count as one separator. A text for s_Read therefore cannot hold an empty
        // column or a blank inside an attribute value.
        NStr::Split(line, " ", cols, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
        tabbed += NStr::Join(cols, "\t") + "\n";
    }
    std::unique_ptr<SRead> read(new SRead);
    read->reader.reset(new CTestGff3Reader(flags));
    std::istringstream in(tabbed);
    // The lenient listener lets the read go on past a bad line, so one text can yield both
    // features and errors.
    read->annot = read->reader->ReadSeqAnnot(in, &read->listener);
    return read;
}

int s_Id(const CSeq_feat& feature)
{
    return feature.GetId().GetLocal().GetId();
}

size_t s_Pieces(const CSeq_feat& feature)
{
    size_t n = 0;
    // Counts the intervals of the location: 1 for a plain interval, 2 for a mix of two.
    for (auto it = feature.GetLocation().begin(); it != feature.GetLocation().end(); ++it) {
        ++n;
    }
    return n;
}

// The exon and CDS lines carry no ID, so they can be joined up only through their parent M. The
// first CDS piece has phase 0 and the second phase 2, which tells which one set the frame.
const char* kModel =
    "chr1 src gene 100 900 . + . ID=G\n"
    "chr1 src mRNA 100 900 . + . ID=M;Parent=G\n"
    "chr1 src exon 100 300 . + . Parent=M\n"
    "chr1 src exon 500 900 . + . Parent=M\n"
    "chr1 src CDS 150 300 . + 0 Parent=M\n"
    "chr1 src CDS 500 800 . + 2 Parent=M\n";

TEST(Gff3Reader, TypeRemappingAndNames)
{
    // A type is mapped once and not again: pseudogenic_transcript becomes transcript and stops
    // there, although transcript itself becomes misc_RNA. Where pseudo is true the mapping
    // overwrites the "no" in the line. A pseudogenic exon is renamed without being marked, and the
    // capital P of the last case prevents a match.
    struct {
        const char* type;
        const char* after;
        bool pseudo;
    } cases[] = {
        {"pseudogene", "gene", true}, {"pseudogenic_transcript", "transcript", true},
        {"pseudogenic_tRNA", "tRNA", true}, {"pseudogenic_exon", "exon", false},
        {"pseudogenic_CDS", "CDS", true}, {"transcript", "misc_RNA", false},
        {"start_codon", "CDS", false}, {"stop_codon", "CDS", false},
        {"Pseudogene", "Pseudogene", false},
    };
    for (const auto& c : cases) {
        CGff3ReadRecord record;
        ASSERT_TRUE(record.AssignFromGff(std::string("c\ts\t") + c.type +
                                         "\t1\t9\t.\t+\t.\tpseudo=no;ID=a"));
        EXPECT_EQ(c.after, record.Type()) << c.type;
        std::string pseudo;
        record.GetAttribute("pseudo", pseudo);
        EXPECT_EQ(c.pseudo ? "true" : "no", pseudo) << c.type;
    }
    CGff3ReadRecord record;
    // Known keys get one fixed spelling whatever their case, and DB_XREF joins Dbxref. A key that
    // is not known, such as color, is only trimmed.
    struct {
        const char* key;
        const char* normal;
    } names[] = {{" id ", "ID"}, {"Id", "ID"}, {"dbxref", "Dbxref"}, {"DB_XREF", "Dbxref"},
                 {"Is_circular", "Is_circular"}, {" color ", "color"}, {"parent", "Parent"}};
    for (const auto& n : names) {
        EXPECT_EQ(n.normal, record.x_NormalizedAttributeKey(n.key)) << n.key;
    }
}

TEST(Gff3Reader, IgnoredTypesAndGenericIds)
{
    // The two readers differ in one flag. Proteins are ignored by both in either case of letters,
    // while contig, chromosome and intron are ignored under fVelbrinMode alone.
    CTestGff3Reader plain;
    CTestGff3Reader velbrin(CGff3Reader::fVelbrinMode);
    struct {
        const char* type;
        bool plain;
        bool velbrin;
    } cases[] = {
        {"protein", true, true}, {"PROTEIN", true, true}, {"contig", false, true},
        {"Chromosome", false, true}, {"intron", false, true}, {"snoRNA", false, false},
        {"gene", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.plain, plain.xIsIgnoredFeatureType(c.type)) << c.type;
        EXPECT_EQ(c.velbrin, velbrin.xIsIgnoredFeatureType(c.type)) << c.type;
    }
    const std::string first = CTestGff3Reader::xNextGenericId();
    const std::string second = CTestGff3Reader::xNextGenericId();
    // Fatal, because the next line skips the seven letters of "generic" and reads the rest as a
    // number.
    ASSERT_EQ(0u, first.find("generic"));
    // The counter is shared by all readers, so its value depends on what ran before. Only the step
    // of one can be relied on.
    EXPECT_EQ(std::stoul(first.substr(7)) + 1, std::stoul(second.substr(7)));

    auto read = s_Read("chr1 s protein 1 9 . + . ID=p\nchr1 s gene 1 9 . + . ID=g\n");
    // The protein line gives no feature, which leaves the gene.
    EXPECT_EQ(1u, read->Features().size());
}

TEST(Gff3Reader, GeneModel)
{
    // Both settings must build the same three features. They differ in the links set between them.
    for (unsigned int flags : {0u, unsigned(CGff3Reader::fAncestorXrefs)}) {
        SCOPED_TRACE(flags);
        auto read = s_Read(kModel, flags);
        ASSERT_TRUE(read->annot);
        EXPECT_EQ(0u, read->listener.Count());
        // Six lines make three features: the exons go into the mRNA, and the two CDS lines become
        // one.
        ASSERT_EQ(3u, read->Features().size());
        CRef<CSeq_feat> gene = read->ById("G");
        CRef<CSeq_feat> mrna = read->ById("M");
        // A CDS without an ID is filed under its parent, as "cds:" and the parent's ID. That
        // shared key is what brings the second CDS line to the same feature.
        CRef<CSeq_feat> cds = read->ById("cds:M");
        ASSERT_TRUE(gene && mrna && cds);
        EXPECT_TRUE(cds->GetData().IsCdregion());
        EXPECT_EQ("M", cds->GetNamedQual("Parent"));
        EXPECT_EQ(2u, s_Pieces(*cds));
        // Frame one comes from the piece starting at 150. The phase 2 of the later piece does not
        // replace it.
        EXPECT_EQ(CCdregion::eFrame_one, cds->GetData().GetCdregion().GetFrame());
        EXPECT_EQ(2u, s_Pieces(*mrna));   // exons replace the span, CDS pieces lie inside
        EXPECT_EQ(1u, s_Pieces(*gene));
        if (flags) {
            // With the flag, gene and CDS link to each other although the CDS line names only M.
            // The lists are compared in order, so the sequence of the links counts too.
            EXPECT_EQ((std::vector<int>{s_Id(*mrna), s_Id(*cds)}), s_XrefIds(*gene));
            EXPECT_EQ((std::vector<int>{s_Id(*mrna), s_Id(*gene)}), s_XrefIds(*cds));
        } else {
            // Read-time links to the parent, then every ancestor afterwards.
            EXPECT_EQ((std::vector<int>{s_Id(*cds), s_Id(*gene)}), s_XrefIds(*mrna));
            EXPECT_EQ((std::vector<int>{s_Id(*mrna), s_Id(*gene)}), s_XrefIds(*cds));
        }
    }
}

TEST(Gff3Reader, ExonsAndTheirParents)
{
    // An exon inside a known mRNA is absorbed and adds no feature, while an exon of a gene, or one
    // outside its mRNA, stays a feature of its own. An exon without a parent is dropped without an
    // error. An unknown parent is an error, and so is a parent that comes later in the text, so
    // parents must precede their exons. Naming a gene and an mRNA together is an error as well,
    // and no exon feature is made.
    struct {
        const char* name;
        const char* lines;
        size_t features;
        size_t errors;
    } cases[] = {
        {"exon of a gene", "chr1 s gene 1 900 . + . ID=G\nchr1 s exon 1 90 . + . Parent=G\n",
         2, 0},
        {"exon outside its mRNA",
         "chr1 s mRNA 100 200 . + . ID=M\nchr1 s exon 300 400 . + . Parent=M\n", 2, 0},
        {"exon without parent", "chr1 s gene 1 900 . + . ID=G\nchr1 s exon 1 90 . + . ID=e\n",
         1, 0},
        {"exon of an unknown parent",
         "chr1 s gene 1 900 . + . ID=G\nchr1 s exon 1 90 . + . Parent=nope\n", 1, 1},
        {"exon before its mRNA",
         "chr1 s exon 1 90 . + . Parent=M\nchr1 s mRNA 1 900 . + . ID=M\n", 1, 1},
        {"exon of two mRNAs",
         "chr1 s mRNA 1 900 . + . ID=M1\nchr1 s mRNA 1 900 . + . ID=M2\n"
         "chr1 s exon 1 90 . + . Parent=M1,M2\n",
         2, 0},
        {"exon of a gene and an mRNA",
         "chr1 s gene 1 900 . + . ID=G\nchr1 s mRNA 1 900 . + . ID=M\n"
         "chr1 s exon 1 90 . + . Parent=G,M\n",
         2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = s_Read(c.lines);
        ASSERT_TRUE(read->annot);
        EXPECT_EQ(c.features, read->Features().size());
        EXPECT_EQ(c.errors, read->listener.Count());
        if (c.errors) {
            // The failing cases share one problem kind, whether the parent is missing, late or of
            // mixed type.
            EXPECT_EQ(ILineError::eProblem_FeatureBadStartStop,
                      read->listener.GetError(0).Problem());
        }
    }
    auto both = s_Read(
        "chr1 s mRNA 1 900 . + . ID=M1\nchr1 s mRNA 1 900 . + . ID=M2\n"
        "chr1 s exon 1 90 . + . Parent=M1,M2\n");
    // Both mRNAs began as 1 to 900. One piece ending at 89, the zero-based form of 90, shows that
    // the exon replaced the span in each parent and was not added beside it.
    EXPECT_EQ(1u, s_Pieces(*both->ById("M1")));
    EXPECT_EQ(90u - 1, both->ById("M2")->GetLocation().GetStop(eExtreme_Positional));
}

TEST(Gff3Reader, CodingRegionKeysAndParents)
{
    // One parent and an ID file the CDS under the ID; without an ID the key comes from the parent.
    // With two parents the ID C is not used as a key: each parent gets its own CDS, as cds:A and
    // cds:B. A later line naming them as B,A is refused, so the order of the parents must repeat.
    // Unlike an exon, a CDS may come before its mRNA. With neither ID nor Parent, each line stays
    // a separate feature.
    struct {
        const char* name;
        const char* lines;
        unsigned int flags;
        std::vector<std::string> keys;
        size_t cds;
        const char* error;
    } cases[] = {
        {"CDS of a gene with ID",
         "chr1 s gene 1 900 . + . ID=G\nchr1 s CDS 1 90 . + 0 ID=K;Parent=G\n"
         "chr1 s CDS 200 290 . + 0 ID=K;Parent=G\n",
         0, {"K"}, 1, nullptr},
        {"CDS before its mRNA", "chr1 s CDS 1 90 . + 0 Parent=M\nchr1 s mRNA 1 900 . + . ID=M\n",
         0, {"cds:M"}, 1, nullptr},
        {"parents in another order",
         "chr1 s mRNA 1 900 . + . ID=A\nchr1 s mRNA 1 900 . + . ID=B\n"
         "chr1 s CDS 1 90 . + 0 ID=C;Parent=A,B\nchr1 s CDS 200 290 . + 0 ID=C;Parent=B,A\n",
         0, {"cds:A", "cds:B"}, 2, "Bad data line: CDS record with bad parent assignments."},
        {"two parents in Velbrin mode",
         "chr1 s mRNA 1 900 . + . ID=A\nchr1 s mRNA 1 900 . + . ID=B\n"
         "chr1 s CDS 1 90 . + 0 ID=C;Parent=A,B\n",
         CGff3Reader::fVelbrinMode, {}, 0, "Unsupported: CDS record with multiple parents."},
        {"no ID and no Parent",
         "chr1 s CDS 1 90 . + 0 Note=a\nchr1 s CDS 200 290 . - 0 Note=b\n", 0, {}, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = s_Read(c.lines, c.flags);
        ASSERT_TRUE(read->annot);
        for (const auto& key : c.keys) {
            EXPECT_TRUE(read->ById(key)) << key;
        }
        // Counted over the whole table, since a stray extra CDS would not show in the keys.
        size_t cds = 0;
        for (const auto& f : read->Features()) {
            cds += f->GetData().IsCdregion() ? 1 : 0;
        }
        EXPECT_EQ(c.cds, cds);
        if (c.error) {
            // Fatal, so that the error is read only when exactly one exists.
            ASSERT_EQ(1u, read->listener.Count());
            EXPECT_EQ(c.error, read->listener.GetError(0).Message());
            EXPECT_EQ(ILineError::eProblem_GeneralParsingError,
                      read->listener.GetError(0).Problem());
        } else {
            EXPECT_EQ(0u, read->listener.Count());
        }
    }
    // An RNA of type other becomes an mRNA once a CDS names it.
    CTestGff3Reader reader;
    // Placed in the map by hand, so the reader meets a parent of type other. Its interval, 0 to
    // 899, covers the CDS that follows.
    CRef<CSeq_feat> rna(new CSeq_feat);
    rna->SetId().SetLocal().SetId(99);
    rna->SetData().SetRna().SetType(CRNA_ref::eType_other);
    rna->SetLocation().SetInt().SetId(*CReadUtil::AsSeqId("chr1", 0, true));
    rna->SetLocation().SetInt().SetFrom(0);
    rna->SetLocation().SetInt().SetTo(899);
    // The key has to equal the Parent value in the line below. The read must find this entry, so
    // it depends on the map not being emptied at the start.
    reader.m_FeaturesById["R"] = rna;
    std::istringstream in("chr1\ts\tCDS\t1\t90\t.\t+\t0\tParent=R\n");
    CMessageListenerLenient listener;
    ASSERT_TRUE(reader.ReadSeqAnnot(in, &listener));
    // The map and this test hold the same object, so the change made by the reader is visible
    // here.
    EXPECT_EQ(CRNA_ref::eType_mRNA, rna->GetData().GetRna().GetType());
}

TEST(Gff3Reader, CodeBreaksAndRepeatedIds)
{
    // A code break finds its target by map key, which for a CDS without an ID is cds:M. One
    // without a parent and one with an unknown parent are both errors. The repeated IDs at the end
    // behave by type: the second gene line leaves G as it was, while the second region line adds a
    // piece to R.
    auto read = s_Read(
        "chr1 s mRNA 1 900 . + . ID=M\n"
        "chr1 s CDS 1 900 . + 0 Parent=M\n"
        "chr1 s selenocysteine 31 33 . + . Parent=cds:M\n"
        "chr1 s stop_codon_read_through 61 63 . + . Parent=cds:M\n"
        "chr1 s selenocysteine 91 93 . + . Note=x\n"
        "chr1 s selenocysteine 91 93 . + . Parent=nope\n"
        "chr1 s gene 1 900 . + . ID=G\n"
        "chr1 s gene 1000 2000 . + . ID=G\n"
        "chr1 s region 1 10 . + . ID=R\n"
        "chr1 s region 20 30 . + . ID=R\n");
    ASSERT_TRUE(read->annot);
    const auto& breaks = read->ById("cds:M")->GetData().GetCdregion().GetCode_break();
    ASSERT_EQ(2u, breaks.size());
    // A selenocysteine record gives U, and a stop codon read through gives X. The position 31 in
    // the text becomes 30.
    EXPECT_EQ('U', breaks.front()->GetAa().GetVorneaa());
    EXPECT_EQ(30u, breaks.front()->GetLoc().GetInt().GetFrom());
    EXPECT_EQ('X', breaks.back()->GetAa().GetVorneaa());
    // The errors come in the order of their lines, so index 0 is the break without a parent.
    ASSERT_EQ(2u, read->listener.Count());
    EXPECT_EQ("Bad data line: Unassigned code break.", read->listener.GetError(0).Message());
    EXPECT_EQ("Bad data line: Code break assigned to missing feature.",
              read->listener.GetError(1).Message());
    EXPECT_EQ(899u, read->ById("G")->GetLocation().GetStop(eExtreme_Positional));
    EXPECT_EQ(2u, s_Pieces(*read->ById("R")));

    // A code break naming an mRNA turns it into a coding region.
    auto on_mrna = s_Read("chr1 s mRNA 1 900 . + . ID=M\n"
                          "chr1 s selenocysteine 31 33 . + . Parent=M\n");
    // The feature keeps its key M and changes its data kind, so later lines naming M still find
    // it.
    EXPECT_TRUE(on_mrna->ById("M")->GetData().IsCdregion());
}

// Features a0 to a<generations>, each the parent of the next.
std::string s_Chain(size_t generations)
{
    // a0 has no parent, so a chain of n generations holds n + 1 features and the last has n
    // ancestors. For 2 that is a0, a1 under a0, and a2 under a1.
    std::string text = "chr1 s gene 1 90 . + . ID=a0\n";
    for (size_t i = 1; i <= generations; ++i) {
        text += "chr1 s gene 1 90 . + . ID=a" + std::to_string(i) + ";Parent=a" +
                std::to_string(i - 1) + "\n";
    }
    return text;
}

// Features p0 to p<count - 1>, then the line that names all of them as
// parents, with the given type and ID.
std::string s_Parents(size_t count, const std::string& type, const std::string& id)
{
    // For a count of 3 this writes p0, p1 and p2 and then a line with Parent=p0,p1,p2. The parents
    // come first, so they are known when their child is read.
    std::string text;
    std::string parents;
    for (size_t i = 0; i < count; ++i) {
        text += "chr1 s region 1 900 . + . ID=p" + std::to_string(i) + "\n";
        parents += (i ? ",p" : "p") + std::to_string(i);
    }
    return text + "chr1 s " + type + " 1 900 . + . ID=" + id + ";Parent=" + parents + "\n";
}

TEST(Gff3Reader, AncestryBounds)
{
    // The same limit is spelled out as 64 in the message check and in the IDs a64 and a65 below,
    // so a change to it has to reach those places too.
    const size_t bound = 64;
    const std::string gene_of_many = "chr1 s CDS 1 90 . + 0 ID=K;Parent=G\n";
    // The limit is inclusive: 64 ancestors pass and 65 do not. A refused feature stays in the
    // table but gets no links from the walk, and the rest of the chain is untouched, so a64 keeps
    // its 64. In the grandparent cases K links to G and to the parents of G, which makes 64 + 1 at
    // the limit. With 65 grandparents none of them is linked, and the one link left is the parent
    // G.
    struct {
        const char* name;
        std::string lines;
        unsigned int flags;
        const char* id;
        size_t xrefs;
        const char* error;
    } cases[] = {
        {"chain at the bound", s_Chain(bound), 0, "a64", bound, nullptr},
        {"chain past the bound", s_Chain(bound + 1), 0, "a65", 0, "deep"},
        {"under the last refused", s_Chain(bound + 1), 0, "a64", bound, "deep"},
        {"parents at the bound", s_Parents(bound, "gene", "c"), 0, "c", bound, nullptr},
        {"parents past the bound", s_Parents(bound + 1, "gene", "c"), 0, "c", 0, "deep"},
        {"grandparents at the bound", s_Parents(bound, "gene", "G") + gene_of_many,
         CGff3Reader::fAncestorXrefs, "K", bound + 1, nullptr},
        {"grandparents past the bound", s_Parents(bound + 1, "gene", "G") + gene_of_many,
         CGff3Reader::fAncestorXrefs, "K", 1, "grand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = s_Read(c.lines, c.flags);
        ASSERT_TRUE(read->annot);
        // A feature over the limit must still be found, since the error concerns its links and not
        // the feature itself.
        ASSERT_TRUE(read->ById(c.id));
        EXPECT_EQ(c.xrefs, s_XrefIds(*read->ById(c.id)).size());
        if (!c.error) {
            EXPECT_EQ(0u, read->listener.Count());
            // A clean case has no message to examine.
            continue;
        }
        ASSERT_EQ(1u, read->listener.Count());
        const std::string message = read->listener.GetError(0).Message();
        EXPECT_EQ(eDiag_Error, read->listener.GetError(0).Severity());
        // Parts of the message are matched, not its full wording. The second part tells the
        // ancestor limit from the grandparent limit.
        EXPECT_NE(std::string::npos, message.find("more than 64")) << message;
        EXPECT_NE(std::string::npos, message.find(c.error)) << message;
    }

    // Without a listener the error ends the read.
    std::unique_ptr<CReaderBase> reader(CReaderBase::GetReader(CFormatGuess::eGff3));
    std::string tabbed = s_Chain(bound + 1);
    // s_Read cannot be used here because it passes a listener. A plain replacement is enough,
    // since s_Chain puts single blanks between columns and nowhere else.
    NStr::ReplaceInPlace(tabbed, " ", "\t");
    std::istringstream in(tabbed);
    CReaderBase::TAnnots annots;
    EXPECT_THROW(reader->ReadSeqAnnots(annots, in), CObjReaderLineException);
}

TEST(Gff3Reader, BadAttributesAndFactory)
{
    // The lines have different IDs and so would be two features. The bad codon_start costs the
    // first line alone, and the read goes on to c2.
    auto read = s_Read("chr1 s CDS 1 90 . + 0 ID=c1;codon_start=x\n"
                       "chr1 s CDS 100 190 . + 0 ID=c2;transl_table=11\n");
    ASSERT_TRUE(read->annot);
    EXPECT_EQ(1u, read->Features().size());
    ASSERT_EQ(1u, read->listener.Count());
    // Lines are counted from 1, so the error belongs to the first line.
    EXPECT_EQ(2u - 1, read->listener.GetError(0).Line());

    // Under the ancestor flag an unknown parent is a warning instead of an error, and the mRNA is
    // kept.
    auto with_ancestors = s_Read("chr1 s mRNA 1 900 . + . ID=M;Parent=nope\n",
                                 CGff3Reader::fAncestorXrefs);
    ASSERT_EQ(1u, with_ancestors->listener.Count());
    EXPECT_EQ(eDiag_Warning, with_ancestors->listener.GetError(0).Severity());
    EXPECT_EQ(1u, with_ancestors->Features().size());

    for (auto format : {CFormatGuess::eGtf, CFormatGuess::eGff3,
                        CFormatGuess::eGffGtfPoisoned}) {
        std::unique_ptr<CReaderBase> reader(CReaderBase::GetReader(format));
        // The cast gives null for an unrelated reader and also accepts a class derived from
        // CGff3Reader, so the test does not demand the exact type.
        EXPECT_TRUE(dynamic_cast<CGff3Reader*>(reader.get())) << int(format);
    }
}

} // namespace
