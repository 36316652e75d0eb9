// Alignment text read by the parser and the reader: the layouts it
// recognises, the problems it reports, and the alignment and entry built.

#include <objtools/readers/aln_file_parser.hpp>
#include <objtools/readers/aln_reader.hpp>
#include <objtools/readers/reader_exception.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds small alignment texts, held in memory, to the C-style parser and to the reader class built
// on it, and checks what comes out. For the parser, Parse splits the text into lines, serves them
// through a callback, gathers the reported problems through another, and copies the result into
// plain vectors before freeing the C structures. The reader tests use a string stream instead and
// look at exceptions, the error list, the alignment segments and the finished entry. This struct
// is the line source: the lines and the index of the next one to serve.
struct SLines {
    std::vector<std::string> lines;
    size_t                   next = 0;
};

// Line callback for the parser. Each call hands out a separate heap copy and moves on by one; null
// tells the parser that the text has ended.
char* Next(void* data)
{
    SLines& in = *static_cast<SLines*>(data);
    if (in.next >= in.lines.size())
        return nullptr;
    return strdup(in.lines[in.next++].c_str());
}

struct SError {
    int         category, line;
    std::string id, message;
};

// Error callback. A call may bring a chain of several problems; each is copied, with null texts
// turned into empty strings, and then the whole chain is freed here, so nothing may keep pointers
// into it.
void Collect(TErrorInfoPtr chain, void* data)
{
    for (TErrorInfoPtr e = chain; e; e = e->next)
        static_cast<std::vector<SError>*>(data)->push_back(
            {e->category, e->line_num, e->id ? e->id : "", e->message ? e->message : ""});
    ErrorInfoFree(chain);
}

// Line ends are removed and a final newline adds no extra line, but blank lines within the text
// stay as empty strings, which the layouts with blocks need.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

/// The parser over `text` with protein letters and the given gap texts.
struct SParsed {
    std::vector<std::string> ids, seqs, deflines;
    std::vector<SError>      errors;
    bool                     ok = false;
    int                      segments = 0;

    // Looks for a part of the message in any of the errors, so that a test need not spell out the
    // full text or depend on the order of reports.
    bool Reported(const std::string& part) const
    {
        for (const SError& e : errors)
            if (e.message.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// An empty match text means that no character stands for "same as the first row". Errors are
// filled in even when no file comes back, so a failed parse can still be examined.
SParsed Parse(const std::string& text, const char* match = "", bool local_ids = false)
{
    SLines lines{Split(text)};
    SAlnCharInfo* info = SequenceInfoNew();
    // The settings own their strings: the old one is freed before it is replaced, and the new one
    // is a heap copy that SequenceInfoFree can release, never a literal.
    free(info->match);
    info->match = strdup(match);
    free(info->beginning_gap);
    info->beginning_gap = strdup("-");
    free(info->end_gap);
    info->end_gap = strdup("-");
    // Both cases of the letters, without J, O and U. Digits are not in it, which is what makes
    // "MK1V" a bad row in the tests below.
    info->alphabet = strdup("ABCDEFGHIKLMNPQRSTVWXYZabcdefghiklmnpqrstvwxyz");
    SParsed out;
    SAlignmentFile* file = ReadAlignmentFile2(Next, &lines, Collect, &out.errors, info, local_ids);
    SequenceInfoFree(info);
    // A null file is the parser's sign of failure; ok then keeps its initial false and the vectors
    // stay empty.
    if (file) {
        out.ok = true;
        out.segments = file->num_segments;
        for (int i = 0; i < file->num_sequences; ++i) {
            out.ids.push_back(file->ids[i]);
            out.seqs.push_back(file->sequences[i]);
        }
        // A sequence without a description has a null entry here, stored as an empty string so
        // that positions still match the ids.
        for (int i = 0; i < file->num_deflines; ++i)
            out.deflines.push_back(file->deflines[i] ? file->deflines[i] : "");
    }
    AlignmentFileFree(file);
    return out;
}

// Two blocks of three rows, each followed by a conservation line. Joined over the blocks, alpha
// reads MKV-LLAQ plus WRT.
const char* const kClustal =
    "CLUSTAL W (1.83) multiple sequence alignment\n"
    "\n"
    "alpha      MKV-LLAQ\n"
    "beta       MKVELL-Q\n"
    "gamma      -KVELLAQ\n"
    "           .** **.*\n"
    "\n"
    "alpha      WRT\n"
    "beta       WRS\n"
    "gamma      WR-\n"
    "           ** \n";

} // namespace

// Each layout has to be recognised from the text alone, as Parse gets no hint of the format. Gaps
// are expected to survive in the sequences, while headers, commands and conservation lines must
// not.
TEST(AlnFileParser, Layouts)
{
    const struct {
        const char*              name;
        std::string              text;
        std::vector<std::string> ids, seqs;
    } cases[] = {
        {"clustal blocks, conservation lines dropped", kClustal,
         {"alpha", "beta", "gamma"},
         {"MKV-LLAQWRT", "MKVELL-QWRS", "-KVELLAQWR-"}},
        {"phylip: header, glued id cut after 10 characters, blocks without ids",
         "3 12\n"
         "seqnumber1MKVLLA\n"
         "seqnumber2MKVLLS\n"
         "seqnumber3MRVLLA\n"
         "\n"
         "QWERTY\n"
         "QWERTS\n"
         "QWERTA\n",
         {"seqnumber1", "seqnumber2", "seqnumber3"},
         {"MKVLLAQWERTY", "MKVLLSQWERTS", "MRVLLAQWERTA"}},
        {"fasta with gaps", ">one first row\nMKV-LL\nAQ\n>two\nMKVELL\n-Q\n",
         {"one", "two"},
         {"MKV-LLAQ", "MKVELL-Q"}},
        {"contiguous words", "first MKVLLA QWERTY second MKVLLS QWERTS\n",
         {"first", "second"},
         {"MKVLLAQWERTY", "MKVLLSQWERTS"}},
        {"nexus: commands, matrix and the closing lines dropped",
         "#NEXUS\nbegin data;\ndimensions ntax=2 nchar=6;\nformat missing=? gap=-;\nmatrix\n"
         "one  MKV-LL\ntwo  MKVELL\n;\nend;\n",
         {"one", "two"},
         {"MKV-LL", "MKVELL"}},
        {"segments in brackets, one record each",
         "[\n>a1\nMKVL\n>a2\nAQ\n]\n[\n>b1\nMKIL\n>b2\nAE\n]\n",
         {"a1", "a2", "b1", "b2"},
         {"MKVL", "AQ", "MKIL", "AE"}},
    };
    for (const auto& c : cases) {
        const SParsed p = Parse(c.text);
        // Stops the whole test at the first layout that fails to parse, as comparing empty vectors
        // would add nothing; the name tells which one it was.
        ASSERT_TRUE(p.ok) << c.name;
        EXPECT_EQ(p.ids, c.ids) << c.name;
        EXPECT_EQ(p.seqs, c.seqs) << c.name;
    }
    // The description is what follows the id on the ">" line, and is empty when only the id is
    // there.
    EXPECT_EQ(Parse(">one first row\nMKV\n>two\nMKI\n").deflines,
              (std::vector<std::string>{"first row", ""}));
}

TEST(AlnFileParser, Problems)
{
    // The ok column separates problems that are only reported, with the alignment still returned,
    // from those that make the parser return nothing.
    const struct {
        const char* name;
        std::string text;
        const char* match;
        bool        ok;
        const char* reported;
    } cases[] = {
        {"asn.1", "Seq-entry ::= set {\n", "", false,
         "This is an ASN.1 file, which cannot be read by this function."},
        {"later block out of order",
         "a  MKV\nb  MKI\nc  MKL\n\nb  QQQ\na  WWW\nc  RRR\n", "", true, "Found unexpected ID"},
        {"duplicate id in the first block", "a  MKV\nb  MKI\na  MKL\n", "", true,
         "Duplicate ID!  Sequences will be concatenated!"},
        {"bad residue", "a  MK1V\nb  MKIV\n", "", false,
         "1 bad characters (1) found at position"},
        {"match in the first row", "a  MK.V\nb  MKIV\n", ".", false,
         "can't specify match chars in first sequence"},
        {"row of gaps only", "a  ----\nb  MKIV\n", "", false, "No data found"},
        {"phylip count differs", "3 4\na  MKIV\nb  MKIV\n", "", true,
         "Expected 3 sequences, found 2"},
        {"nexus gap other than ours", "#NEXUS\nformat gap=*;\nmatrix\na  MKIV\nb  MKIV\n;\n", "",
         true, "Specified GAP character does not match NEXUS comment in file (specified -, comment *)"},
        {"segment counts differ",
         // Then no layout holds the bracketed records: nothing is returned.
         "[\n>a1\nMKVL\n>a2\nAQ\n]\n[\n>b1\nMKIL\n]\n[\n>c1\nMKIL\n>c2\nAE\n]\n", "", false,
         "This segmented set contains a different number of segments (1) than expected (2)."},
        {"segments beside unbracketed records",
         "[\n>a1\nMKVL\n>a2\nAQ\n]\n[\n>b1\nMKIL\n>b2\nAE\n]\n>c\nMKIL\n", "", false,
         "as well as sequences not in brackets at lines 13."},
        {"bad organism comment", ">a org=human\nMKIV\n>b\nMKIV\n", "", true,
         "improperly formatted organism description"},
    };
    for (const auto& c : cases) {
        // Only some cases set a match character; for the others "." has no special meaning.
        const SParsed p = Parse(c.text, c.match);
        EXPECT_EQ(p.ok, c.ok) << c.name;
        EXPECT_TRUE(p.Reported(c.reported)) << c.name;
    }
    // Misplaced lines still join their own ids; duplicates concatenate.
    const SParsed moved = Parse("a  MKV\nb  MKI\nc  MKL\n\nb  QQQ\na  WWW\nc  RRR\n");
    // In the second block b comes before a, yet QQQ goes to b and WWW to a: rows are joined by id,
    // not by position.
    EXPECT_EQ(moved.seqs, (std::vector<std::string>{"MKVWWW", "MKIQQQ", "MKLRRR"}));
    // The third row repeats the id a, so MKL is added to MKV and only two sequences remain.
    EXPECT_EQ(Parse("a  MKV\nb  MKI\na  MKL\n").seqs,
              (std::vector<std::string>{"MKVMKL", "MKI"}));
    // A run of equal bad characters is one report.
    const SParsed bad = Parse("a  MK11V\nb  MKIIV\n");
    int runs = 0;
    // Adds 1 for each message that contains the phrase, since the comparison yields a bool.
    for (const SError& e : bad.errors)
        runs += e.message.find("bad characters") != std::string::npos;
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(bad.Reported("2 bad characters (1)"));
    // Match characters take the first row's residue.
    EXPECT_EQ(Parse("a  MKIV\nb  M..L\n", ".").seqs, (std::vector<std::string>{"MKIV", "MKIL"}));
}

// The numbering goes on from one read to the next within the process, so the test takes the first
// number as it finds it and checks only the steps from there. That way it does not depend on which
// tests ran before.
TEST(AlnFileParser, GeneratedLocalIdsContinueAcrossReads)
{
    const SParsed first = Parse(">x one\nMKV\n>y two\nMKI\n", "", true);
    // Must hold before the ids are indexed below.
    ASSERT_EQ(first.ids.size(), 2u);
    ASSERT_EQ(first.ids[0].compare(0, 4, "lcl|"), 0);
    // Skips the four characters of "lcl|" to get at the number.
    const int n = atoi(first.ids[0].c_str() + 4);
    EXPECT_EQ(first.ids[1], "lcl|" + std::to_string(n + 1));
    // The id written in the file is not lost when one is generated: it moves to the front of the
    // description.
    EXPECT_EQ(first.deflines[0], "x one");
    // The first read used n and n + 1, so a second, separate read must start at n + 2.
    EXPECT_EQ(Parse(">z\nMKV\n>w\nMKI\n", "", true).ids[0], "lcl|" + std::to_string(n + 2));
}

TEST(AlnReader, ReadFailures)
{
    // In the first two cases row a grows to 8 residues against 4 in row b. When its second half
    // repeats the first, as in MKIVMKIV, the message speaks of replication; with MKIVWWWW it
    // speaks of unequal length. In the third, both rows share one id, which leaves a single
    // sequence.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        // A repeated id joins its rows.
        {"a  MKIV\nb  MKIL\na  MKIV\n",
         "Error reading alignment: Possible sequence replication"},
        {"a  MKIV\nb  MKIL\na  WWWW\n",
         "Error reading alignment: Not all sequences have same length"},
        {"a  MKIV\na  MKIV\n", "Error reading alignment: Need more than one sequence"},
        {"Seq-entry ::= {\n", "Error reading alignment: Invalid input or alphabet"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        CAlnReader reader(in);
        reader.SetClustal(CAlnReader::eProteinAlphabet);
        try {
            reader.Read(false, true);
            // Reached only if Read returns normally, so a missing exception counts as a failure.
            ADD_FAILURE() << c.message;
        } catch (const CObjReaderParseException& e) {
            EXPECT_EQ(e.GetMsg(), c.message);
            EXPECT_EQ(e.GetErrCode(), CObjReaderParseException::eFormat);
        }
        // After a failed read there is no alignment to build from, and asking for the entry must
        // throw too instead of giving an empty one.
        EXPECT_THROW(reader.GetSeqEntry(), CObjReaderParseException);
    }
    // The parser's line problems reach the error list; bad residues as
    // their own category.
    std::istringstream in("a  MK1V\nb  MKIV\n");
    CAlnReader reader(in);
    reader.SetClustal(CAlnReader::eProteinAlphabet);
    EXPECT_THROW(reader.Read(), CObjReaderParseException);
    // The list must survive the exception, and must be known to hold something before its front is
    // read.
    ASSERT_FALSE(reader.GetErrorList().empty());
    EXPECT_EQ(reader.GetErrorList().front().GetCategory(), CAlnError::eAlnErr_BadChar);
}

TEST(AlnReader, AlignmentAndEntry)
{
    std::istringstream in(
        "CLUSTAL W\n\n"
        "sp|P69905|HBA  mk--vLA\n"
        "other          MKW-V--\n"
        "third          -KWAVLA\n");
    CAlnReader reader(in);
    reader.SetClustal(CAlnReader::eProteinAlphabet);
    reader.Read(false, true);
    EXPECT_EQ(reader.GetDim(), 3);
    EXPECT_EQ(reader.GetSeqs()[0], "mk--vLA");  // rows as read

    CRef<CSeq_align> aln = reader.GetSeqAlign();
    // A second call returns the same object, not an equal copy.
    EXPECT_EQ(aln.GetPointer(), reader.GetSeqAlign().GetPointer());
    const CDense_seg& ds = aln->GetSegs().GetDenseg();
    // A segment starts wherever a row changes between gap and residue.
    EXPECT_EQ(ds.GetNumseg(), 6);
    // Columns 1 to 5 each differ from their neighbour in which rows have gaps; columns 6 and 7
    // have the same pattern, a gap in the second row only, and so form one segment of length 2.
    EXPECT_EQ(ds.GetLens(), (CDense_seg::TLens{1, 1, 1, 1, 1, 2}));
    // Listed segment by segment, three rows at a time, with -1 for a gap. Positions count residues
    // without gaps: in the first segment rows one and two start at 0 and the third has a gap, so
    // its first residue, in the second segment, is at 0.
    EXPECT_EQ(ds.GetStarts(), (CDense_seg::TStarts{0, 0, -1, 1, 1, 0, -1, 2, 1, -1, -1, 2,
                                                   2, 3, 3, 3, -1, 4}));
    // The "sp|" tag in the first row makes a typed id, while the plain word "third" becomes a
    // local one.
    EXPECT_TRUE(ds.GetIds().front()->IsSwissprot());
    EXPECT_TRUE(ds.GetIds().back()->IsLocal());

    CRef<CSeq_entry> entry = reader.GetSeqEntry();
    const CBioseq_set& set = entry->GetSet();
    EXPECT_EQ(set.GetClass(), CBioseq_set::eClass_pop_set);
    // The entry carries the alignment object obtained above, so a change to one shows in the
    // other.
    EXPECT_EQ(set.GetAnnot().front()->GetData().GetAlign().front().GetPointer(), aln.GetPointer());
    std::vector<std::string> residues;
    for (const CRef<CSeq_entry>& e : set.GetSeq_set()) {
        const CSeq_inst& inst = e->GetSeq().GetInst();
        EXPECT_EQ(inst.GetMol(), CSeq_inst::eMol_aa);
        residues.push_back(inst.GetSeq_data().GetIupacaa().Get());
        // The length counts the residues that are stored, not the alignment columns.
        EXPECT_EQ(inst.GetLength(), residues.back().size());
    }
    // Gaps are dropped and letters put in upper case: "mk--vLA" with 7 columns becomes "MKVLA"
    // with 5 residues.
    EXPECT_EQ(residues, (std::vector<std::string>{"MKVLA", "MKWV", "KWAVLA"}));
    // The sequence and the alignment share one id object, compared here by address.
    EXPECT_EQ(set.GetSeq_set().front()->GetSeq().GetId().front().GetPointer(),
              ds.GetIds().front().GetPointer());
}

TEST(AlnReader, RowsOfUndecidedType)
{
    // Too short to tell: letters a nucleotide coding holds are packed, the
    // others kept as amino-acid text instead of failing the entry.
    std::istringstream in("a  MUV\nb  ACG\n");
    CAlnReader reader(in);
    reader.SetClustal(CAlnReader::eProteinAlphabet);
    reader.Read(false, true);
    CRef<CSeq_entry> entry;
    // The entry is declared outside the macro because it is used afterwards; an exception ends the
    // test here, before the empty reference could be read.
    ASSERT_NO_THROW(entry = reader.GetSeqEntry());
    const CSeq_inst& first = entry->GetSet().GetSeq_set().front()->GetSeq().GetInst();
    EXPECT_EQ(first.GetSeq_data().GetIupacaa().Get(), "MUV");
    const CSeq_inst& second = entry->GetSet().GetSeq_set().back()->GetSeq().GetInst();
    EXPECT_FALSE(second.GetSeq_data().IsIupacaa());
    // The length is given in residues, 3 for "ACG", however the packed data stores them.
    EXPECT_EQ(second.GetLength(), 3u);
}
