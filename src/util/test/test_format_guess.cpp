/*
 * Feeds short texts to the format guesser and checks the format it names or the yes or no it gives
 * for one format. s_Guess runs the whole guess, where the order of the tests decides between
 * formats that both fit, while s_Test asks about a single format. Other tests call the JSON string
 * helpers and the sequence classifier directly. Since the guesser reads ahead from a stream owned
 * by the caller, several tests read that stream afterwards and expect the full text back.
 */
#include <util/format_guess.hpp>
#include <util/util_exception.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;

namespace {

typedef CFormatGuess F;

// Appending byte by byte keeps zero bytes, at which a string built from a plain literal would end.
// Taking int lets values above 0x7F be listed without a narrowing error.
std::string s_Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b) s += char(c);
    return s;
}

// The result is a 16-character title line and five lines of 60 residues, 321 bytes with the line
// feeds.
std::string s_Fasta(void)
{
    std::string s = ">seq1 a protein\n";
    for (int i = 0; i < 5; ++i) {
        s += "MKVLAAGIVGLLLAQMKVLAAGIVGLLLAQMKVLAAGIVGLLLAQMKVLAAGIVGLLLAQ\n";
    }
    return s;
}

F::EFormat s_Guess(const std::string& text)
{
    std::istringstream in(text);
    return F::Format(in);
}

// Each call makes its own stream and guesser, so nothing buffered for one case can affect the
// next.
bool s_Test(const std::string& text, F::EFormat format)
{
    std::istringstream in(text);
    F guess(in);
    return guess.TestFormat(format);
}

} // namespace

TEST(FormatGuess, GuessesOfWholeInputs)
{
    struct SCase { std::string text; F::EFormat format; };
    // The star row marks the columns in which the three sequences agree. It ends in a space
    // because the last column holds T, A and C.
    const std::string clustal =
        "CLUSTAL W (1.83) multiple sequence alignment\n\n"
        "seq1 ACGTACGTACGTACGTACGT\n"
        "seq2 ACGTACGTACGTACGTACGA\n"
        "seq3 ACGTACGTACGTACGTACGC\n"
        "     ******************* \n";
    // The rows hold one input per format, and several depend on details. Leading blanks may
    // precede XML, and comment lines may precede ASN.1 text or FASTA. The distance matrix is a
    // lower triangle: its first line gives the number of rows, 3, and the rows carry 0, 1 and 2
    // distances.
    const SCase cases[] = {
        { "", F::eUnknown },
        { "   <?xml version=\"1.0\"?><a/>", F::eXml },
        { "<Tovin4-request>\n  <x/>\n", F::eXml },
        { "-- a comment\n-- another\nSeq-entry ::= set {\n  a 1\n}\n", F::eTextAsn },
        { s_Fasta(), F::eFasta },
        { ";comment line\n#another\n" + s_Fasta(), F::eFasta },
        { "[1, 2, 3, 4]", F::eJson },
        { "{\"a\": \"x\\\"y\", \"b\": [1, 2]}", F::eJson },
        { s_Bytes({0x1f, 0x8b, 8, 0}), F::eGZip },
        { "BZh91AY&SY", F::eBZip2 },
        { s_Bytes({'P', 'K', 3, 4, 0}), F::eZip },
        { s_Bytes({0x30, 0x80, 0xa0, 0x02, 0x01, 0x00}), F::eBinaryAsn },
        { "(a:0.1,(b:0.2,d:0.3):0.4);", F::eNewick },
        { clustal, F::eAlignment },
        { "3\na\nb 0.5\nc 0.1 0.2\n", F::eDistanceMatrix },
        { "rs123 45 678\n", F::eBed },         // BED is tried first
        { "alpha,beta,gamma\nalpha,beta,gamma\nalpha,beta,gamma\nalpha,beta,gamma\n", F::eTable },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        // Names are compared instead of enum values so that a failure prints readable text.
        EXPECT_EQ(F::GetFormatName(c.format), std::string(F::GetFormatName(s_Guess(c.text))));
    }
}

TEST(FormatGuess, SingleTests)
{
    struct SCase { std::string text; F::EFormat format; bool yes; };
    // Many rows sit just beside an accepted input. The bzip2 level digit may not be 0, though
    // "BZh9" passes above. The accepted eHalvo row has 16 bytes and the refused one 15. Byte 1
    // does not make a text binary, but byte 2 does. A comma inside quotes does not split a Newick
    // name. Two table lines are too few, while the four equal ones in the whole-input cases are
    // enough.
    const SCase cases[] = {
        { s_Bytes({'P', 'K', 1, 3}), F::eZip, false },
        { s_Bytes({'P', 'K', 3}), F::eZip, false },
        { s_Bytes({'L', 'Z', 'O', 0}), F::eLzo, true },
        { s_Bytes({0x89, 'L', 'Z', 'O', 0}), F::eLzo, true },
        { "LZX", F::eLzo, false },
        { "LZO", F::eLzo, true },
        { "BZh0", F::eBZip2, false },
        { "VORN.vzr" + s_Bytes({0x88, 0x19, 0x03, 0x05, 0, 0, 0, 0}), F::eHalvo, true },
        { "VORN.vzr" + s_Bytes({0x88, 0x19, 0x03, 0x05, 0, 0, 0}), F::eHalvo, false },
        { "text with \x01 in it", F::eBinaryAsn, false },
        { "text with \x02 in it", F::eBinaryAsn, true },
        { "<tovin4-request>xxxxxxxx", F::eXml, false },
        { "Seq entry ::= set", F::eTextAsn, false },
        { "[1]", F::eJson, false },
        { "{\"a\": [1, 2], \"b\": 1", F::eJson, true },
        { "{\"a\": 1", F::eJson, false },   // too little punctuation
        { "{\"a\": [1, 2], \"b\": tru", F::eJson, true },
        { "{\"a\": (1)}", F::eJson, false },
        { "{}", F::eJson, false },
        { "(a,b),d", F::eNewick, false },
        { "('a,b',c);", F::eNewick, true },
        { "3\na\nb x\nc 0.1 0.2\n", F::eDistanceMatrix, false },
        { "alpha,beta,gamma\nalpha,beta,gamma\n", F::eTable, false },
        // lines too short to be 90 per cent printable
        { "a,b,c\na,b,c\na,b,c\na,b,c\na,b,c\n", F::eTable, false },
        { ">gi|12345 definition only\n>gi|67890 another\n", F::eFasta, true },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.yes, s_Test(c.text, c.format));
    }
}

TEST(FormatGuess, JsonStringLimits)
{
    // quote positions: an escaped quote stays inside, an even run of
    // backslashes does not escape, a cut string has no closing quote
    struct SLimits { const char* text; std::vector<size_t> limits; const char* stripped; };
    const SLimits cases[] = {
        { "[\"ab\", 1]", {1, 4}, "[, 1]" },
        { "[\"a\\\"b\", 1]", {1, 6}, "[, 1]" },
        { "[\"a\\\\\", \"b\"]", {1, 5, 8, 10}, "[, ]" },
        { "[1, \"cut", {4}, "[1, " },
        { "[1, 2]", {}, "[1, 2]" },
    };
    for (const SLimits& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<size_t> limits;
        F::x_FindJsonStringLimits(c.text, limits);
        EXPECT_EQ(c.limits, limits);
        std::string text(c.text);
        F::x_StripJsonStrings(text);
        EXPECT_EQ(c.stripped, text);
    }
    // A guess may see just the start of a long input, so a string or a number broken off at the
    // very end still counts as JSON. The same break in the middle, as with "nul" below, does not.
    EXPECT_TRUE(s_Test("{\"a\": \"b\", \"c\": \"cut her", F::eJson));
    EXPECT_TRUE(s_Test("[1, 2, 3, -1.", F::eJson));
    EXPECT_FALSE(s_Test("[1, 2, x, 3]", F::eJson));
    EXPECT_FALSE(s_Test("[nul, 1, 2, 3]", F::eJson));   // cut only at the end
}

TEST(FormatGuess, Clustal)
{
    std::string line60(60, 'A');
    std::string hdr = "CLUSTAL W\n\n";
    // With the name and a blank in front, each sequence line is 63 characters wide, and so is the
    // star row.
    EXPECT_TRUE(s_Test(hdr + "s1 " + line60 + "\ns2 " + line60 + "\ns3 " + line60
                       + "\n" + std::string(63, '*') + "\n", F::eAlignment));
    // A block with a single sequence is refused, and so is one that repeats a sequence name.
    EXPECT_FALSE(s_Test(hdr + "s1 " + line60 + "\n\n", F::eAlignment));
    EXPECT_FALSE(s_Test(hdr + "s1 " + line60 + "\ns1 " + line60 + "\n\n", F::eAlignment));
    // This is one residue more than the 60 per line accepted above.
    std::string line61(61, 'A');
    EXPECT_FALSE(s_Test(hdr + "s1 " + line61 + "\ns2 " + line61 + "\n\n", F::eAlignment));
}

TEST(FormatGuess, SequenceType)
{
    for (F::ESTStrictness s : {F::eST_Lax, F::eST_Default, F::eST_Strict}) {
        // An empty sequence is classed as nucleotide, not as undefined, at each of the three
        // strictness levels.
        EXPECT_EQ(F::eNucleotide, F::SequenceType("", 0, s));
        EXPECT_EQ(F::eNucleotide, F::SequenceType("ACGTACGTNN", 0, s));
        EXPECT_EQ(F::eNucleotide, F::SequenceType("ACGT1234", 0, s));
    }
    EXPECT_EQ(F::eProtein, F::SequenceType("MKVLAAGIVGLLLAQ"));
    // The value 3 lies outside the three levels used above, and the answer is eUndefined even for
    // plain bases.
    EXPECT_EQ(F::eUndefined, F::SequenceType("ACGT", 0, F::ESTStrictness(3)));
}

TEST(FormatGuess, LeavesTheInputUntouched)
{
    std::string text = s_Fasta();
    std::istringstream in(text);
    EXPECT_EQ(F::eFasta, F::Format(in));
    // Reading the rest of the stream must give the text from its first byte, so what the guess
    // consumed has to be put back.
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, back);

    std::istringstream empty("");
    EXPECT_EQ(F::eUnknown, F::Format(empty));
    // Running into the end while looking at an empty stream must not leave it in a failed state
    // for the caller.
    EXPECT_FALSE(empty.fail());
}

TEST(FormatGuess, CommentsBeforeTheDataWidenTheBuffer)
{
    std::string text;
    while (text.size() < 9000) text += "# ACDEFGHIKLMNPQRSTVWY ACDEFGHIKLMNPQRSTVWY\n";
    // Comment lines of 44 bytes are added until 9000 is passed, so the FASTA data starts at offset
    // 9020. A guesser that kept to a small first buffer would see comments alone.
    text += s_Fasta();
    EXPECT_EQ(F::eFasta, s_Guess(text));
}

TEST(FormatGuess, BinaryDataHasNoLines)
{
    std::string text;
    for (int i = 0; i < 200; ++i) text += "a,b,c\n";
    // The 1200 bytes repeat a six-byte line, and every tenth byte is overwritten. Those offsets
    // are even, while the commas and line feeds stand at odd ones, so the column and line
    // structure survives and just letters turn into high bytes.
    for (size_t i = 0; i < text.size(); i += 10) text[i] = char(0xC3);
    EXPECT_FALSE(s_Test(text, F::eTable));
}

TEST(FormatGuess, UnreadableInput)
{
    std::istringstream bad("x");
    bad.setstate(std::ios::failbit);
    // By default a bad source gives eUnknown without an exception. The flag used below turns the
    // same condition into a throw, and the overloads that take a file name follow the same rule.
    EXPECT_EQ(F::eUnknown, F::Format(bad));
    try {
        F::Format(bad, F::eThrowOnBadSource);
        FAIL();
    } catch (CUtilException& e) {
        EXPECT_EQ(CUtilException::eNoInput, e.GetErrCode());
        EXPECT_EQ("Unreadable input stream", e.GetMsg());
    }
    EXPECT_EQ(F::eUnknown, F::Format("/nonexistent/file"));
    EXPECT_THROW(F::Format("/nonexistent/file", F::eThrowOnBadSource), CUtilException);
}

TEST(FormatGuess, NamesAndUnsupportedFormats)
{
    EXPECT_STREQ("unknown", F::GetFormatName(F::eUnknown));
    EXPECT_STREQ("JSON", F::GetFormatName(F::eJson));
    try {
        // The value 36 is out of range for the name lookup, and the message repeats the number so
        // the caller can find it.
        F::GetFormatName(F::EFormat(36));
        FAIL();
    } catch (CUtilException& e) {
        EXPECT_EQ("CFormatGuess::GetFormatName: out-of-range format value 36", e.GetMsg());
    }
    std::istringstream in("x");
    F guess(in);
    try {
        // The poisoned format has the value 3, which is in range but has no test behind it, hence
        // its own message. The value 40 below is out of range and ends in std::out_of_range
        // instead.
        guess.TestFormat(F::eGffGtfPoisoned);
        FAIL();
    } catch (CCoreException& e) {
        EXPECT_EQ("CFormatGuess::x_TestFormat(): Unsupported format ID (3).", e.GetMsg());
    }
    EXPECT_THROW(guess.TestFormat(F::EFormat(40)), std::out_of_range);
}

TEST(FormatGuess, Hints)
{
    std::string text = s_Fasta();
    std::istringstream in(text);
    F guess(in);
    // The text is plain FASTA, so without this call the guess would be eFasta.
    guess.DisableFormat(F::eFasta);
    EXPECT_NE(F::eFasta, guess.GuessFormat());

    // a distance-matrix-like text that is also a table: the hint wins
    std::string both = "alpha beta\nalpha beta\nalpha beta\nalpha beta\n";
    std::istringstream in2(both);
    F g2(in2);
    EXPECT_EQ(F::eTable, g2.GuessFormat());
    std::istringstream in3(both);
    F g3(in3);
    g3.AddHint(F::eTable);
    EXPECT_EQ(F::eTable, g3.GuessFormat());
}

TEST(FormatGuess, NexusTreeBlockFarIn)
{
    // More than 20000 bytes of bracketed comments stand between the file mark and the tree block.
    // The test has to read on well into the input to find the tree.
    std::string text = "#NEXUS\n";
    while (text.size() < 20000) text += "[ a long comment line inside the nexus file ]\n";
    text += "begin trees;\ntree t = (a,b);\nend;\n";
    std::istringstream in(text);
    // The guesser is a temporary and gone after this statement, so the bytes it scanned must be
    // back in the stream by then.
    EXPECT_TRUE(F(in).TestFormat(F::eNewick));
    // nothing scanned is lost
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, back);
}

TEST(FormatGuess, AnnotationTexts)
{
    // The texts have nine columns separated by tabs, and the ninth tells the dialects apart. GTF
    // writes a name, a blank and a quoted value; GFF3 and GVF write name=value pairs.
    const std::string gtf1 = "chr1\tsrc\texon\t100\t200\t.\t+\t0\tgene_id \"g1\"; transcript_id \"t1\";\n";
    const std::string gff3 = "chr1\tsrc\tgene\t100\t200\t0.5\t+\t.\tID=g1;Name=x\n";
    const std::string gvf = "chr1\tsrc\tSNV\t100\t100\t.\t+\t.\tID=1;Variant_seq=A\n";
    struct SCase { std::string text; F::EFormat format; bool yes; };
    // Many rows come in pairs that differ in one rule. Browser lines must stand before the GTF
    // data, not between its lines. The GFF2 row with "a b" has ten columns split at blanks, the
    // one with "attrs" nine. BED lines must keep one column count, and 13 columns are too many.
    // Wiggle steps need a chrom. A Glimmer frame of 4 is refused where -2 passes, and so is a
    // number too large for 32 bits. HGVS needs a known type letter and something after the dot.
    // RepeatMasker output passes with or without its heading lines.
    const SCase cases[] = {
        { "browser position chr1:1-100\ntrack name=x\n" + gtf1 + gtf1, F::eGtf, true },
        { gtf1 + "browser position chr1:1-100\n" + gtf1, F::eGtf, false },
        // a text of comment lines alone has no test data at all
        { "##gff-version 3\n# comment\n" + gff3, F::eGff3, true },
        { "##gff-version 3\n# comment\n" + gff3, F::eAugustus, false },
        { "chr1\tsrc\tgene\t100\t200\t.\t+\t.\t.\n", F::eGff3, true },
        { "chr1\tsrc\tgene\t100\t200\t.\t+\t.\tfoo=bar\n", F::eGff3, false },
        { gvf, F::eGvf, true },
        { "chr1\tsrc\tSNV\t100\t100\t.\t+\t.\n", F::eGvf, false },
        { "chr1 src exon 100 200 . + 0 a b\n", F::eGff2, false },
        { "chr1 src exon 100 200 . + 0 attrs\n", F::eGff2, true },
        { "chr 1 100 200\n", F::eBed, true },
        { "track name=x\n", F::eBed, true },
        { "chr1 100 200\nchr1 100 200 x\n", F::eBed, false },
        { "c 1 2 3 4 5 6 7 8 9 10 11 12\n", F::eBed, false },
        { "fixedStep chrom=chr1 start=1 step=1\n", F::eWiggle, true },
        { "fixedStep step=1\n", F::eWiggle, false },
        { "variableStep chrom=chr2\n", F::eWiggle, true },
        { "track type=bedGraph\n", F::eWiggle, true },
        { "# x\n##fileformat=VCFv4.2\nchr1\t100\t.\tA\tG\n", F::eVcf, true },
        { "rs123 45 678\n", F::eSnpMarkers, true },
        { ">seq\norf00001 577 113 -2 2.97\n", F::eGlimmer3, true },
        { ">seq\norf00001 577 113 4 2.97\n", F::eGlimmer3, false },
        { ">seq\norf00001 577 113 99999999999 2.97\n", F::eGlimmer3, false },
        { "chr1 1 100 1 W ctg1 1 100 +\nchr1 101 200 2 N 100 fragment yes\n# only a comment\n",
          F::eAgp, true },
        { "chr1 1 100 1 U 100 scaffold yes\n", F::eAgp, false },
        { "AB123.4:c.215C>G\nXY1.1:m.8993T>G\n", F::eHgvs, true },
        { "AB123.4:x.215C>G\n", F::eHgvs, false },
        { "AB1:c.\n", F::eHgvs, false },
        { "   SW   perc perc perc  query   position in query   matching  repeat\n"
          "score   div. del. ins.  sequence  begin end  (left)   repeat\n"
          "\n  463   1.3  0.6  1.7  chr1  10001  10468 (249240153) +  (CCCTAA)n\n",
          F::eRepeatMasker, true },
        { "463 1.3 0.6 1.7 chr1 10001 10468 (249240153) + (CCCTAA)n Simple 1 463 (0) 1\n",
          F::eRepeatMasker, true },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.yes, s_Test(c.text, c.format));
    }
}
