// Sequencing reads in FASTA, FASTQ and FASTC text, single and paired.

#include <algo/tovin/tovininput/tovin_input.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;

namespace {

typedef CShortReadFastaInputSource S;

// "id:title:residues[:mate]" per read.
std::string s_Describe(const CBioseq_set& set)
{
    std::string out;
    for (const auto& entry : set.GetSeq_set()) {
        const CBioseq& seq = entry->GetSeq();
        out += out.empty() ? "" : " ";
        // The ids are numeric local ids. They count the reads handed out over the whole input, not
        // within one call.
        out += std::to_string(seq.GetId().front()->GetLocal().GetId());
        std::string mate;
        for (const auto& desc : seq.GetDescr().Get()) {
            if (desc->IsTitle()) {
                out += ":" + desc->GetTitle();
            } else if (desc->IsUser()) {
                EXPECT_EQ("Mapping", desc->GetUser().GetType().GetStr());
                // The mate number is the first field of the "Mapping" object: 1 for the first read
                // of a pair, 2 for the second. It is kept aside and added after the residues, so
                // the text does not depend on the order of the descriptors.
                mate = ":" + std::to_string(
                    desc->GetUser().GetData().front()->GetData().GetInt());
            }
        }
        EXPECT_EQ(CSeq_inst::eRepr_raw, seq.GetInst().GetRepr());
        EXPECT_EQ(CSeq_inst::eMol_na, seq.GetInst().GetMol());
        const std::string& residues = seq.GetInst().GetSeq_data().GetIupacna().Get();
        EXPECT_EQ(residues.size(), seq.GetInst().GetLength());
        out += ":" + residues + mate;
    }
    return out;
}

// Each call's reads and residue count, as "reads|count", until End.
std::vector<std::string> s_Calls(S& source)
{
    std::vector<std::string> calls;
    // The limit of 20 calls turns a source that never reports its end into a failed comparison
    // instead of a hanging test.
    while (!source.End() && calls.size() < 20) {
        CBioseq_set set;
        const int added = source.GetNextSequence(set);
        calls.push_back(s_Describe(set) + "|" + std::to_string(added));
    }
    return calls;
}

// Returns the message of the input error that the function raises. Other exception types pass
// through and fail the test, and the text for no exception matches none of the expected messages.
std::string s_Thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CInputException& e) {
        EXPECT_EQ(CInputException::eInvalidInput, e.GetErrCode());
        return e.GetMsg();
    }
    return "nothing thrown";
}

typedef std::vector<std::string> V;

TEST(ShortReads, OneStream)
{
    // A call that adds nothing appears as "|0", so a caller must go on until End and not stop at a
    // zero count. In paired mode one call takes two reads and a last odd one comes alone, still
    // marked as mate 1. A FASTC record is split at "><" into two reads named with ".1" and ".2":
    // ACGT><TTGA gives 4 + 4 = 8 residues.
    const struct {
        const char* text; S::EInputFormat format; bool paired; V calls;
    } cases[] = {
        {">r1 extra words\nACGT\nTT\n>r2\nGG\n", S::eFasta, false,
         V{"1:r1:ACGTTT|6", "2:r2:GG|2"}},
        // A record without residues is skipped and spends no id.
        {">e\n>r2\nGG\n", S::eFasta, false, V{"|0", "1:r2:GG|2"}},
        {"\n\n>a\nAC\n\n>b\nG\n>c\nT", S::eFasta, true,
         V{"1:a:AC:1 2:b:G:2|3", "3:c:T|1"}},
        {">\nAC\n> x\nG\n", S::eFasta, false, V{"1::AC|2", "2::G|1"}},
        {"@q1 x\nACGT\n+\nIIII\n\n@q2\n\nGG\n\n+q2\n\nII\n", S::eFastq, false,
         V{"1:q1:ACGT|4", "2:q2:GG|2"}},
        // Empty lines after the last record end the input.
        {"@q1\nAC\n+\nII\n\n\n", S::eFastq, false, V{"1:q1:AC|2", "|0"}},
        {"@a\nAC\n+\nII\n@b\nG\n+\nI\n@c\nT\n+\nI\n", S::eFastq, true,
         V{"1:a:AC:1 2:b:G:2|3", "3:c:T|1"}},
        {">p7 x\nACGT><TTGA\n>p8\nA><\n", S::eFastc, true,
         V{"1:p7.1:ACGT:1 2:p7.2:TTGA:2|8", "3:p8.1:A:1 4:p8.2::2|1"}},
        // A definition line at the very end is no record.
        {">p7\nAC><G\n>last\n", S::eFastc, true, V{"1:p7.1:AC:1 2:p7.2:G:2|3", "|0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        S source(in, c.format, c.paired);
        EXPECT_EQ(c.calls, s_Calls(source));
    }
}

TEST(ShortReads, TwoStreams)
{
    // The first file decides how many calls there are. Its surplus records come out singly and
    // without a mate number, while surplus records of the second file are not returned at all.
    const struct { const char* first; const char* second; S::EInputFormat format; V calls; }
    cases[] = {
        {">a\nAC\n>b\nGG\n>c\nT\n", ">a2\nTT\n", S::eFasta,
         V{"1:a:AC:1 2:a2:TT:2|4", "3:b:GG|2", "4:c:T|1"}},
        {">a\nAC\n", ">a2\nTT\n>b2\nC\n", S::eFasta, V{"1:a:AC:1 2:a2:TT:2|4"}},
        {"@a\nAC\n+\nII\n", "@a2\nG\n+\nI\n", S::eFastq, V{"1:a:AC:1 2:a2:G:2|3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::istringstream in1(c.first), in2(c.second);
        S source(in1, in2, c.format);
        EXPECT_EQ(c.calls, s_Calls(source));
    }
}

TEST(ShortReads, Errors)
{
    // Some of these errors may come from the constructor and others from a later read. The lambda
    // below covers both, so the table fixes the message and not the moment it is raised.
    const struct { const char* text; S::EInputFormat format; bool paired; const char* msg; }
    cases[] = {
        {"", S::eFasta, false, "FASTA parse error: defline expected"},
        {"\n\n", S::eFasta, false, "FASTA parse error: defline expected"},
        {"ACGT\n>a\nAC\n", S::eFasta, false, "FASTA parse error: defline expected"},
        {"ACGT\n", S::eFastq, false, "FASTQ parse error: defline expected at line: 1"},
        {"@a\nAC\nGT\n+\nII\n", S::eFastq, false,
         "FASTQ parse error: defline expected at line: 3"},
        {"@a\nAC\n", S::eFastq, false, "FASTQ parse error: defline expected at line: 2"},
        {"ACGT><A\n>p\nA><C\n", S::eFastc, true, "Missing defline before line: 1"},
        {">p\n>q\nA><C\n", S::eFastc, true, "No sequence data for defline: >q"},
        {">p\n\n\n", S::eFastc, true, "No sequence data for defline: "},
        {">p\nACGT>TT<GA\n", S::eFastc, true,
         "FASTC parse error: Sequence separator '><' was not found in line: 2"},
        {">p\nACGTTTGA\n", S::eFastc, true,
         "FASTC parse error: Sequence separator '><' was not found in line: 2"},
        {">p\nACGT>\n", S::eFastc, true,
         "FASTC parse error: Sequence separator '><' was not found in line: 2"},
        {">a\nA\n", S::EInputFormat(7), false, "Unexpected input format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.msg, s_Thrown([&] {
            std::istringstream in(c.text);
            S source(in, c.format, c.paired);
            s_Calls(source);
        }));
    }
    // Both checks only construct the source, so the errors must come before the first read is
    // asked for.
    std::istringstream a(">a\nA\n"), b(">b\nC\n"), empty("");
    EXPECT_EQ("FASTC format cannot be used with two input files",
              s_Thrown([&] { S source(a, b, S::eFastc); }));
    EXPECT_EQ("FASTA parse error: defline expected",
              s_Thrown([&] { S source(a, empty, S::eFasta); }));
}

TEST(ShortReads, LongRecordGrowsTheBuffer)
{
    std::string text = ">long\n";
    std::string residues;
    // Forty lines of 60 residues make 2400, each line filled with a single letter that changes
    // from one line to the next. A line lost, repeated or moved while the buffer grows would
    // therefore show in the comparison.
    for (int i = 0; i < 40; ++i) {
        residues += std::string(60, "ACGT"[i % 4]);
    }
    for (size_t i = 0; i < residues.size(); i += 60) {
        text += residues.substr(i, 60) + "\n";
    }
    std::istringstream in(text + ">s\nA\n");
    S source(in, S::eFasta, false);
    CBioseq_set set;
    EXPECT_EQ(2400, source.GetNextSequence(set));
    EXPECT_EQ(residues, set.GetSeq_set().front()->GetSeq().GetInst().GetSeq_data()
                            .GetIupacna().Get());
    // The short record after the long one must arrive whole, which shows that growing the buffer
    // did not disturb the text read ahead.
    EXPECT_EQ(1, source.GetNextSequence(set));
}

} // namespace
