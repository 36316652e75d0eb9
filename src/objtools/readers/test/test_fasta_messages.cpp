// What the FASTA reader tells about its input: ids, titles, residues,
// masks, and every message, exactly.

#include <objtools/readers/fasta.hpp>
#include <objtools/readers/message_listener.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Runs one table of inputs through the reader twice, with and without a listener. With a lenient
// listener, the records go through s_Describe and the messages through s_Message, and both lists
// are compared with the case. Without one, the whole input is read at once, and the case names the
// exception that ends it, if there is one. A case therefore describes both outcomes of the same
// input, and a change to the reader's messages or their order has to be matched in the table.
typedef CFastaReader F;

// One record as text: "ids|title|residues|mask".
std::string s_Describe(const CBioseq& seq, const CSeq_loc* mask)
{
    // Ids are joined by commas in the record's order; a record without ids leaves the part empty.
    std::string ids;
    for (const auto& id : seq.GetId()) {
        ids += (ids.empty() ? "" : ",") + id->AsFastaString();
    }
    std::string title;
    if (seq.IsSetDescr()) {
        for (const auto& desc : seq.GetDescr().Get()) {
            if (desc->IsTitle()) {
                // A later title replaces an earlier one, so the last title descriptor is what
                // shows.
                title = desc->GetTitle();
            }
        }
    }
    std::string residues;
    const CSeq_inst& inst = seq.GetInst();
    if (inst.IsSetSeq_data()) {
        const CSeq_data& data = inst.GetSeq_data();
        // Three text codings can be printed. Any other coding, a packed one included, shows as
        // "?", which is why the flag sets below turn packing off.
        residues = data.IsIupacna() ? data.GetIupacna().Get()
                 : data.IsVorneaa() ? data.GetVorneaa().Get()
                 : data.IsIupacaa() ? data.GetIupacaa().Get() : "?";
    } else if (inst.GetRepr() == CSeq_inst::eRepr_delta) {
        // A delta shows as this word alone, without its pieces. A record with neither data nor a
        // delta leaves the residues part empty, as for ">q1" with nothing after it.
        residues = "delta";
    }
    std::string ranges;
    // A missing mask, or one with no intervals, gives an empty last part. Positions are zero-based
    // and include both ends: "acgtACGTac" gives 0-3,8-9.
    if (mask && mask->IsPacked_int()) {
        for (const auto& ival : mask->GetPacked_int().Get()) {
            ranges += (ranges.empty() ? "" : ",") + std::to_string(ival->GetFrom()) + "-"
                + std::to_string(ival->GetTo());
        }
    }
    return ids + "|" + title + "|" + residues + "|" + ranges;
}

// The last two fields describe different runs. An error that a listener accepts stands in
// messages, and the same error may stand in thrown, because without a listener it ends the read.
// When thrown is set and messages is empty, the read ends with that exception even with a
// listener.
struct SCase {
    const char* name;
    int         flags;
    // A std::string rather than a C string, so that an input can be built by repetition or given
    // an explicit length.
    std::string input;
    // Each record read, as s_Describe writes it.
    std::vector<std::string> records;
    // Each message a lenient listener received: severity letter, problem
    // code, text.
    std::vector<std::string> messages;
    // The exception that ends reading without a listener, or empty.
    std::string thrown;
};

// Without packing, the residues stay in a text coding that s_Describe can print.
const int kProt = F::fProteinByDefault | F::fNoPacking | F::fKeepRaw;
const int kNuc  = F::fNucleotideByDefault | F::fNoPacking | F::fKeepRaw;

// Columns in messages count from 1 along the input line, while mask ranges count from 0 along the
// residues kept. In "MKxxLVXX1QR*;rest" the digit is column 9 and is dropped, and the text from
// the semicolon on is ignored. That leaves 11 residues, so the "ww" opening the next line is
// masked as 11-12. In the N-run case the four N's count as positions although they become a gap,
// so "gt" is masked as 6-7.
std::vector<SCase> s_Cases(void)
{
    // Several cases sit on either side of a limit. A title of 50 letters and nothing else passes,
    // while one more letter before them brings the warning. "NNNNRYKMAC" has 8 ambiguous letters
    // out of 10, hence the 80% against the limit of 40%. The first data line is judged by its
    // first 70 bytes, so 30 bad characters after 70 good ones are reported as residues at 71-100
    // but do not make the line implausible. A gap line of size 0 is warned about and still leaves
    // one N.
    return {
        {"plain record", kProt, ">seq1 a title\nMKLV\n",
         {"lcl|seq1|a title|MKLV|"}, {}, ""},
        {"range suffix gives a generated id", kProt, ">id:11-20\nMKLV\n",
         {"lcl|1||MKLV|"}, {}, ""},
        {"zero range start is no range", kProt, ">x:0-5\nMKLV\n",
         {"lcl|x:0-5||MKLV|"}, {}, ""},
        {"comma in the id", kProt, ">a,b t\nMKLV\n",
         {"lcl|a_b|t|MKLV|"},
         {"W 40 CFastaReader: Near line 1, the sequence id string contains 'comma' symbol, "
          "which has been replaced with 'underscore' symbol. Please correct the sequence id "
          "string."}, ""},
        {"title cut at a control character", kProt, ">q first\tsecond\nMK\n",
         {"lcl|q|first|MK|"}, {}, ""},
        {"no definition line", kProt, "MKLV\n", {}, {},
         "CFastaReader: Input doesn't start with a defline or comment around line 1"},
        {"no definition line, optional", kProt | F::fOptionalDefline, "MKLV\n",
         {"lcl|1||MKLV|"}, {}, ""},
        {"residues upper-cased, lower case masked", kNuc, ">q\nacgtACGTac\n",
         {"lcl|q||ACGTACGTAC|0-3,8-9"}, {}, ""},
        {"upper-case runs beside masks, X runs, bad letters and a stop", kProt,
         ">q\nMKxxLVXX1QR*;rest\nwwAC\n",
         {"lcl|q||MKXXLVXXQR*WWAC|2-3,11-12"},
         {"W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 2: 9"}, ""},
        {"upper-case runs beside gap runs and masks", kNuc | F::fGapsAsDelta | F::fNXRunsAsGaps,
         ">q\nACNNNNgtAC\nNNAC\n", {"lcl|q||delta|6-7"}, {}, ""},
        {"hyphens skipped", kNuc | F::fSkipHyphens, ">q\nAC--GT\n",
         {"lcl|q||ACGT|"},
         {"W 32 CFastaReader: Hyphens are invalid and will be ignored around line 2"}, ""},
        {"hyphens kept as residues", kNuc, ">q\nAC--GT\n", {"lcl|q||AC--GT|"}, {}, ""},
        {"invalid residues with positions", kNuc, ">q\nACGT 1234\nAC%T\n",
         {"lcl|q||ACGTACT|"},
         {"W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 2: 6-9",
          "W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 3: 3"}, ""},
        {"invalid residues refused", kNuc | F::fStrictResidues, ">q\nACGT1\nAC%T\n", {}, {},
         "CFastaReader: There are invalid residue(s) in input sequence"},
        {"implausible first line", kProt, ">q\n12345\n",
         {"lcl|q|||"},
         {"E 40 CFastaReader: Near line 2, there's a line that doesn't look like plausible "
          "data, but it's not marked as defline or comment.",
          "W 22 FASTA-Reader: Start of first data line in seq is about 100% ambiguous "
          "nucleotides (shouldn't be over 40%)",
          "W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 2: 1-5",
          "E 40 FASTA-Reader: No residues given"},
         "CFastaReader: Near line 2, there's a line that doesn't look like plausible data, "
         "but it's not marked as defline or comment."},
        {"empty record", kProt, ">q1\n>q2\nMK\n",
         {"lcl|q1|||", "lcl|q2||MK|"},
         {"E 40 FASTA-Reader: No residues given"},
         "FASTA-Reader: No residues given"},
        {"empty record allowed", kProt | F::fAllowEmpty, ">q1\n", {"lcl|q1|||"}, {}, ""},
        {"empty input", kProt, "", {"|||"},
         {"E 40 CFastaReader: Expected defline around line 0",
          "E 40 FASTA-Reader: No residues given"}, ""},
        {"binary bytes", kProt, std::string("\x01\x02\xff\xfe\n", 5), {}, {},
         "CFastaReader: Input doesn't start with a defline or comment around line 1"},
        {"a line of 1 MB", kProt, std::string(1 << 20, 'M') + "\n", {}, {},
         "CFastaReader: Input doesn't start with a defline or comment around line 1"},
        {"title of 50 letters only", kProt, ">q " + std::string(50, 'M') + "\nMK\n",
         {"lcl|q|" + std::string(50, 'M') + "|MK|"}, {}, ""},
        {"title ending in 50 residue letters", kProt, ">q x" + std::string(50, 'M') + "\nMK\n",
         {"lcl|q|x" + std::string(50, 'M') + "|MK|"},
         {"W 21 FASTA-Reader: Title ends with at least 50 valid amino acid characters.  "
          "Was the sequence accidentally put in the title line?"}, ""},
        {"title ending in 20 nucleotides", kNuc, ">q x" + std::string(20, 'A') + "\nACGT\n",
         {"lcl|q|x" + std::string(20, 'A') + "|ACGT|"},
         {"W 20 FASTA-Reader: Title ends with at least 20 valid nucleotide characters.  "
          "Was the sequence accidentally put in the title line?"}, ""},
        {"stray closing bracket is passed over", kProt, "]\n>a\nMK\n>b\nMKL\n",
         {"lcl|a||MK|", "lcl|b||MKL|"},
         {"E 40 CFastaReader: Reached unexpected end of segmented set around line 1"},
         "CFastaReader: Reached unexpected end of segmented set around line 1"},
        {"gap line as letters", kNuc, ">q\nAC\n>?5\nGT\n", {"lcl|q||ACNNNNNGT|"}, {}, ""},
        {"bad gap size", kNuc, ">q\nAC\n>?0\nGT\n", {"lcl|q||ACNGT|"},
         {"W 28 CFastaReader: Bad gap size at line 3"}, ""},
        {"first line judged by its first 70 bytes", kProt,
         ">q\n" + std::string(70, 'M') + std::string(30, '%') + "\n",
         {"lcl|q||" + std::string(70, 'M') + "|"},
         {"W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 2: 71-100"}, ""},
        {"first line judged up to a semicolon", kProt, ">q\nMKLVMK;%%%%%%\n", {"lcl|q||MKLVMK|"},
         {}, ""},
        {"high bytes count against the first line", kProt, ">q\nMK\xe9\xe9\xe9\xe9\n",
         {"lcl|q||MK|"},
         {"E 40 CFastaReader: Near line 2, there's a line that doesn't look like plausible "
          "data, but it's not marked as defline or comment.",
          "W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 2: 3-6"},
         "CFastaReader: Near line 2, there's a line that doesn't look like plausible data, "
         "but it's not marked as defline or comment."},
        {"ambiguous nucleotides in the first line", kNuc | F::fFixedMolType, ">q\nNNNNRYKMAC\n",
         {"lcl|q||NNNNRYKMAC|"},
         {"W 22 FASTA-Reader: Start of first data line in seq is about 80% ambiguous "
          "nucleotides (shouldn't be over 40%)"}, ""},
        {"ambiguity letters in a protein's first line", kProt, ">q\nBDHKMNRSUVWY\n",
         {"lcl|q||BDHKMNRSUVWY|"}, {}, ""},
        {"hyphens in the first line", kNuc, ">q\n------%\n", {"lcl|q||------|"},
         {"W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 2: 7"}, ""},
        {"skipped hyphens in the first line", kNuc | F::fSkipHyphens, ">q\n------%\n",
         {"lcl|q|||"},
         {"E 40 CFastaReader: Near line 2, there's a line that doesn't look like plausible "
          "data, but it's not marked as defline or comment.",
          "W 22 FASTA-Reader: Start of first data line in seq is about 100% ambiguous "
          "nucleotides (shouldn't be over 40%)",
          "W 32 CFastaReader: Hyphens are invalid and will be ignored around line 2",
          "W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 2: 7",
          "E 40 FASTA-Reader: No residues given"},
         "CFastaReader: Near line 2, there's a line that doesn't look like plausible data, "
         "but it's not marked as defline or comment."},
        {"a lower-case letter after each length of upper-case run", kProt,
         ">a\nMKLa\n>b\nMKLVa\n>c\nMKLVMa\n>d\nMKLVMKLa\n>e\nMKLVMKLVa\n>f\nMKLVMKLVM1K\n",
         {"lcl|a||MKLA|3-3", "lcl|b||MKLVA|4-4", "lcl|c||MKLVMA|5-5", "lcl|d||MKLVMKLA|7-7",
          "lcl|e||MKLVMKLVA|8-8", "lcl|f||MKLVMKLVMK|"},
         {"W 23 FASTA-Reader: Ignoring invalid residues at position(s): On line 12: 10"}, ""},
    };
}

std::string s_Message(const ILineError& err)
{
    // The severity value is the index into this string, so the letters have to follow the order of
    // the severity enum: 1 gives W, 2 gives E. A message then reads like "W 23 FASTA-Reader: ...".
    static const char* kSev = "IWECFT";
    return std::string(1, kSev[err.Severity()]) + " " + std::to_string(int(err.Problem())) + " "
        + err.ErrorMessage();
}

// The fixture holds no state; it ties the two test bodies to the table, so both run once per case.
class CFastaMessages : public ::testing::TestWithParam<SCase> {};

TEST_P(CFastaMessages, WithListener)
{
    const SCase& c = GetParam();
    CMemoryLineReader lines(c.input.data(), c.input.size());
    F reader(lines, c.flags);
    // This listener accepts errors as well as warnings, so reading goes on past them and the later
    // messages of a record are collected too.
    CMessageListenerLenient listener;
    std::vector<std::string> records;
    // Records until the input ends (an empty input still gives one call).
    while (true) {
        // The mask has to be asked for before the read, which then fills the location handed out
        // here. It is asked for again in each round, so that every record gets a location of its
        // own.
        CRef<CSeq_loc> mask = reader.SaveMask();
        CRef<CSeq_entry> entry;
        try {
            entry = reader.ReadOneSeq(&listener);
        } catch (const CException& e) {
            // Reached for failures that are thrown in spite of the listener, such as a missing
            // definition line. If nothing is thrown, c.thrown is not looked at in this test, since
            // it may describe the run without a listener.
            EXPECT_EQ(c.thrown, e.GetMsg());
            // Leaving the loop rather than the test keeps the two comparisons below, so records
            // and messages from before the exception are still checked.
            break;
        }
        records.push_back(s_Describe(entry->GetSeq(), mask.GetPointer()));
        if (lines.AtEOF()) {
            break;
        }
    }
    // Comparing whole lists catches a record too many or too few as well as a wrong one.
    EXPECT_EQ(c.records, records);
    std::vector<std::string> messages;
    for (size_t i = 0; i < listener.Count(); ++i) {
        messages.push_back(s_Message(listener.GetError(i)));
    }
    // The order counts: messages are compared in the order in which the reader sent them.
    EXPECT_EQ(c.messages, messages);
}

TEST_P(CFastaMessages, WithoutListener)
{
    const SCase& c = GetParam();
    // The capture has to exist before the reader starts, as the loop at the end looks at what was
    // posted in between.
    vorn_test::CDiagCapture capture(eDiag_Warning);
    CMemoryLineReader lines(c.input.data(), c.input.size());
    F reader(lines, c.flags);
    std::string thrown;
    try {
        // The count is large enough to take in every record of these inputs. With a null listener
        // the first error is thrown, so messages that would follow it do not arise.
        reader.ReadSet(0x7FFFFFFF, nullptr);
    } catch (const CException& e) {
        thrown = e.GetMsg();
    }
    // An empty string stands for a read that ended normally. The empty input is such a case:
    // ReadOneSeq reports two errors for it above, while ReadSet throws nothing.
    EXPECT_EQ(c.thrown, thrown);
    // Warnings go to the diagnostic stream with code 1431.1.
    for (const auto& post : capture.Posted()) {
        // Only the code and severity are compared here; the wording is compared in the test with a
        // listener.
        EXPECT_EQ(1431, post.err_code) << post.text;
        EXPECT_EQ(1, post.err_subcode);
        EXPECT_EQ(eDiag_Warning, post.severity);
    }
}

// The generator turns each case name into a test name. GoogleTest wants letters, digits and
// underscores there, and no name twice, so two case names must differ in more than punctuation.
// "no definition line, optional" becomes no_definition_line__optional.
INSTANTIATE_TEST_SUITE_P(Cases, CFastaMessages, ::testing::ValuesIn(s_Cases()),
                         [](const ::testing::TestParamInfo<SCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // values other than EOF, which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

} // namespace
