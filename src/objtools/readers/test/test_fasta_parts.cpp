// The pieces of the FASTA reader: definition lines, ranges, generated ids,
// bad-residue positions, gaps and assembly, segmented sets.

#include <objtools/readers/fasta.hpp>
#include <objtools/readers/message_listener.hpp>

#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Seg_ext.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Tests the reader's building blocks first and whole records after them. The early tests call the
// definition-line parser, the id generators and the bad-residue list directly, mostly from tables
// of input and expected output. The later ones go through s_Read, which runs a fresh reader over a
// text, and then look into the entry it returns; s_Delta turns a delta sequence into a short
// string for that. Where a test passes a lenient listener, problems are collected and the result
// is still checked; where it passes none, the same kind of problem is expected as an exception.
typedef CFastaReader F;
typedef CFastaDeflineReader D;

// Joins the ids with commas, so that one comparison covers their number, order and text; no ids
// give an empty string.
std::string s_Ids(const D::TIds& ids)
{
    std::string out;
    for (const auto& id : ids) {
        out += (out.empty() ? "" : ",") + id->AsFastaString();
    }
    return out;
}

TEST(Defline, Table)
{
    // Ranges are written from 1 in the input and expected from 0: "1-100" gives 0 and 99. The "c"
    // form runs backwards, so "c100-1" gives 99 and 0. "100-1" without the "c" is no range and
    // stays part of the id. A bracket ends the id when it opens a key=value pair, but "[x]"
    // belongs to the id.
    const struct {
        const char* line; std::uint32_t reader_flags, fasta_flags;
        const char* ids; bool has_range; TSeqPos start, end; const char* title;
        // When not empty, this is the message expected, and the other result columns of the row
        // are not used.
        const char* thrown;
    } cases[] = {
        {">", 0, 0, "", false, 0, 0, "", ""},
        {">   ", 0, 0, "", false, 0, 0, "", ""},
        {"abc", 0, 0, "", false, 0, 0, "", "Invalid defline. First character is not '>'"},
        {">  lcl|seq1  Some title\tmore", 0, 0, "lcl|seq1", false, 0, 0, "Some title", ""},
        {">seq1:1-100 t", 0, 0, "lcl|seq1", true, 0, 99, "t", ""},
        {">seq1:c100-1", 0, 0, "lcl|seq1", true, 99, 0, "", ""},
        {">seq1:100-1", 0, 0, "lcl|seq1:100-1", false, 0, 0, "", ""},
        {">:5-10", 0, 0, "", false, 0, 0, "", "Unable to locate sequence id in definition line"},
        {">my id", 2, 0, "lcl|my", false, 0, 0, "id", ""},
        {">a|b", 2, 0, "", false, 0, 0, "", "'a|b' is not a valid local ID"},
        {">lcl|x title", 0, F::fDeflineAsTitle, "", false, 0, 0, "lcl|x title", ""},
        {">id[key=value] title", 0, 0, "lcl|id", false, 0, 0, "[key=value] title", ""},
        {">id[x] title", 0, 0, "lcl|id[x]", false, 0, 0, "title", ""},
    };
    for (const auto& c : cases) {
        // After the two flag words come the greatest id length and the line number used in
        // messages.
        const D::SDeflineParseInfo info = { c.reader_flags, c.fasta_flags, 0xFFFFFFFF, 1 };
        D::TIds ids;
        D::TSeqTitles titles;
        // Starts as true so that a line without a range passes only if the parser clears it.
        bool has_range = true;
        TSeqPos start = 0, end = 0;
        std::string thrown;
        try {
            D::ParseDefline(c.line, info, D::TIgnoredProblems(), ids, has_range, start, end,
                            titles, nullptr);
        } catch (const CException& e) {
            thrown = e.GetMsg();
        }
        EXPECT_EQ(c.thrown, thrown) << c.line;
        // After an exception the output arguments hold nothing worth comparing.
        if (*c.thrown) {
            continue;
        }
        EXPECT_EQ(c.ids, s_Ids(ids)) << c.line;
        EXPECT_EQ(c.has_range, has_range) << c.line;
        // Start and end carry a meaning only together with a range, so they are compared only
        // then.
        if (c.has_range) {
            EXPECT_EQ(c.start, start) << c.line;
            EXPECT_EQ(c.end, end) << c.line;
        }
        // A line without a title may leave the list empty, which counts the same as an empty
        // title.
        EXPECT_EQ(c.title, titles.empty() ? std::string() : titles[0].m_Text) << c.line;
    }
}

TEST(Defline, RangeSuffix)
{
    // The length is that of the suffix with its colon: ":10-20" has 6 characters, ":c20-10" has 7.
    // A length of 0 means there is no range. That is also the answer for an order that does not
    // fit the "c", and for a number too large for a position.
    const struct { const char* token; size_t len; TSeqPos start, end; } cases[] = {
        {"x:10-20", 6, 9, 19},
        {"x:c20-10", 7, 19, 9},
        {"x:20-10", 0, 0, 0},
        {"x:10", 0, 0, 0},
        // 1-based positions: 0 would wrap to the largest position.
        {"x:0-5", 0, 0, 0},
        {"x:c5-0", 0, 0, 0},
        {"x:1-99999999999", 0, 0, 0},
    };
    for (const auto& c : cases) {
        TSeqPos start = 0, end = 0;
        EXPECT_EQ(c.len, D::ParseRange(c.token, start, end, nullptr)) << c.token;
        if (c.len) {
            EXPECT_EQ(c.start, start) << c.token;
            EXPECT_EQ(c.end, end) << c.token;
        }
    }
}

TEST(Defline, Warnings)
{
    CMessageListenerLenient listener;
    const D::SDeflineParseInfo info = { 0, 0, 0xFFFFFFFF, 3 };
    D::TIds ids;
    // The run is counted from the end of the id and stops at the "d", which gives the 21 in the
    // message.
    D::x_ProcessIDs("abcd" + std::string(21, 'A'), info, ids, &listener);
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ("Fasta Reader: sequence id ends with 21 valid nucleotide characters.  Was the "
              "sequence accidentally placed in the definition line?",
              listener.GetError(0).ErrorMessage());
    const D::SDeflineParseInfo prot = { 0, F::fProteinByDefault, 0xFFFFFFFF, 3 };
    ids.clear();
    D::x_ProcessIDs("abcd" + std::string(21, 'A'), prot, ids, &listener);
    // The count is still 1 because the listener is shared: with protein as the default type, the
    // same id adds no warning.
    EXPECT_EQ(1u, listener.Count());

    const D::SDeflineParseInfo short_ids = { 0, 0, 5, 4 };
    ids.clear();
    try {
        // The prefix counts towards the length: "lcl|abcdef" has 10 characters against a limit of
        // 5. With no listener the error is thrown.
        D::x_ProcessIDs("lcl|abcdef", short_ids, ids, nullptr);
        FAIL() << "not thrown";
    } catch (const CObjReaderParseException& e) {
        EXPECT_EQ("CFastaReader: Near line 4, the sequence ID is too long.  Its length is 10 "
                  "but the max length allowed is 5.  Please find and correct all sequence IDs "
                  "that are too long.", e.GetMsg());
        EXPECT_EQ(CObjReaderParseException::eIDTooLong, e.GetErrCode());
    }
    // Too long and ending in 60 letters: refused, but the id stays.
    ids.clear();
    const D::SDeflineParseInfo lenient = { 0, 0, 5, 4 };
    // False tells the caller that the id was refused, but ids is filled all the same, so the
    // return value has to be checked rather than the list.
    EXPECT_FALSE(D::ParseIDs("x" + std::string(60, 'K'), lenient, D::TIgnoredProblems(), ids,
                             &listener));
    EXPECT_EQ(1u, ids.size());
}

TEST(SeqIdGenerator, Numbering)
{
    CFastaIdHandler handler;
    EXPECT_EQ("lcl|1", handler.GenerateID(false)->AsFastaString());
    // Without a prefix or suffix the local id holds a number, not a string.
    EXPECT_TRUE(handler.GenerateID(false)->GetLocal().IsId());

    CSeqIdGenerator seven(7);
    EXPECT_EQ("lcl|7", seven.GenerateID()->AsFastaString());
    // Called without an argument, GenerateID shows the current id and leaves the counter alone, so
    // both calls give 7.
    EXPECT_EQ("lcl|7", seven.GenerateID()->AsFastaString());
    EXPECT_EQ(7, seven.GetCounter());

    CSeqIdGenerator query(1, "Query_");
    // Passing true moves the counter on after the id is made, so the next call gives Query_2.
    EXPECT_EQ("lcl|Query_1", query.GenerateID(true)->AsFastaString());
    EXPECT_EQ("lcl|Query_2", query.GenerateID(true)->AsFastaString());
    // A prefix turns the local id into a string, even though its last part is a number.
    EXPECT_TRUE(query.GenerateID()->GetLocal().IsStr());
    CSeqIdGenerator suffix(1, "", "_x");
    EXPECT_EQ("lcl|1_x", suffix.GenerateID(true)->AsFastaString());

    CFastaIdHandler unique;
    for (int i = 1; i <= 3; ++i) {
        // Marks lcl|1 to lcl|3 as taken, in the set that the handler looks into.
        unique.SetIds().insert(CSeq_id_Handle::GetHandle(*CSeqIdGenerator(i).GenerateID()));
    }
    // With true the handler passes over taken ids: 1, 2 and 3 are skipped, 4 is given out, and the
    // counter is left at 5.
    EXPECT_EQ("lcl|4", unique.GenerateID(true)->AsFastaString());
    EXPECT_EQ(5, unique.GetGenerator().GetCounter());
}

TEST(BadResidues, PositionText)
{
    typedef CBadResiduesException::SBadResiduePositions P;
    // Positions are stored from 0 and printed from 1, with neighbours drawn together: 4, 5, 6, 9
    // gives "5-7, 10". With a limit of 2, the third entry is replaced by "and more".
    const struct { std::vector<TSeqPos> first; std::vector<TSeqPos> joined; unsigned limit;
                   const char* text; } cases[] = {
        {{4, 5, 6, 9}, {}, 1000, "On line 3: 5-7, 10"},
        {{0, 2, 4}, {}, 2, "On line 3: 1, 3, and more"},
        {{0, 1}, {2, 7}, 1000, "On line 3: 1-3, 8"},
    };
    for (const auto& c : cases) {
        P positions(CConstRef<CSeq_id>(), c.first, 3);
        // Adding to a line that is already present extends its list. In the last case 0, 1 and 2,
        // 7 become one list, and the run 1-3 crosses the join.
        positions.AddBadIndexMap({{3, c.joined}});
        std::ostringstream out;
        positions.ConvertBadIndexesToString(out, c.limit);
        EXPECT_EQ(c.text, out.str());
    }
    P two(CConstRef<CSeq_id>(), {0, 1, 2, 7}, 12);
    two.AddBadIndexMap({{15, {3}}});
    CBadResiduesException ex(DIAG_COMPILE_INFO, 0, CBadResiduesException::eBadResidues, "m",
                             two);
    std::ostringstream extra;
    ex.ReportExtra(extra);
    // The id in these positions is a null reference, which is printed as NULL rather than
    // followed.
    EXPECT_EQ("Bad Residues = Seq-id ::= NULL, positions: On line 12: 1-3, 8, On line 15: 4",
              extra.str());
    try {
        // Throw() raises the exception under its own type, so the handler can reach the positions,
        // which have to survive the copy.
        ex.Throw();
    } catch (const CBadResiduesException& copy) {
        EXPECT_EQ(ex.GetBadResiduePositions().m_BadIndexMap,
                  copy.GetBadResiduePositions().m_BadIndexMap);
    }
    CBadResiduesException none(DIAG_COMPILE_INFO, 0, CBadResiduesException::eBadResidues, "m",
                               P());
    std::ostringstream nothing;
    none.ReportExtra(nothing);
    EXPECT_EQ("No Bad Residues", nothing.str());
}

// Reads the whole text with a new reader, so no ids or counters carry over between calls. One
// record comes back as a plain sequence entry, which is why many tests call GetSeq() on the result
// directly.
CRef<CSeq_entry> s_Read(const std::string& text, int flags,
                        ILineErrorListener* listener = nullptr, TSeqPos max_length = 0x7FFFFFFF)
{
    CMemoryLineReader lines(text.data(), text.size());
    F reader(lines, flags);
    // The bound has to be set before reading starts, since gaps are checked against it as they are
    // read.
    reader.SetMaxSequenceLength(max_length);
    return reader.ReadSet(0x7FFFFFFF, listener);
}

// The delta of a record as text: "r:ACGT" per literal of residues, "g:5" or
// "g:5?" (unknown size) per gap literal, "null" per empty location.
std::string s_Delta(const CSeq_inst& inst)
{
    if (inst.GetRepr() != CSeq_inst::eRepr_delta) {
        return "not delta";
    }
    std::string out;
    for (const auto& seg : inst.GetExt().GetDelta().Get()) {
        out += out.empty() ? "" : " ";
        // A location is written as "null" whatever its kind, and adds no length.
        if (seg->IsLoc()) {
            out += "null";
            continue;
        }
        const CSeq_literal& lit = seg->GetLiteral();
        // A gap literal comes in two forms, with no data at all or with gap data that holds a
        // type. Both have to count as gaps here.
        if (lit.IsSetSeq_data() && !lit.GetSeq_data().IsGap()) {
            // Residues are written by their number, so ACGT gives r:4; the letters themselves are
            // not compared.
            out += "r:" + std::to_string(lit.GetLength());
        } else {
            out += "g:" + std::to_string(lit.GetLength())
                + (lit.IsSetFuzz() ? "?" : "");
        }
    }
    return out;
}

TEST(Assembly, GapsAndRuns)
{
    const int delta = F::fNucleotideByDefault | F::fGapsAsDelta | F::fNoPacking;
    // Gap sizes count towards the length, even unknown ones: 2 + 7 + 2 = 11 for ">?unk7". A hyphen
    // inside a line is a gap of one. At the end of a line it becomes an empty location that adds
    // nothing, so that record has 8 residues.
    const struct { const char* input; int flags; const char* delta; TSeqPos length; } cases[] = {
        {">q\nACGTNNNNNACGT\n", delta | F::fNXRunsAsGaps, "r:4 g:5 r:4", 13},
        {">q\nACGT-\nACGT\n", delta, "r:4 null r:4", 8},
        {">q\nAC-GT\n", delta, "r:2 g:1 r:2", 5},
        {">q\n>?10\n>?5\n", delta, "g:10 g:5", 15},
        {">q\nAC\n>?unk7\nGT\n", delta, "r:2 g:7? r:2", 11},
        // A record of one gap stays a delta rather than a raw sequence
        // without residues.
        {">q\n>?10\n", delta, "g:10", 10},
    };
    for (const auto& c : cases) {
        CMessageListenerLenient listener;
        CRef<CSeq_entry> entry = s_Read(c.input, c.flags, &listener);
        const CSeq_inst& inst = entry->GetSeq().GetInst();
        EXPECT_EQ(c.delta, s_Delta(inst)) << c.input;
        EXPECT_EQ(c.length, inst.GetLength()) << c.input;
    }
    // Without the N/X flag, kept raw: one sequence of all thirteen.
    CRef<CSeq_entry> raw = s_Read(">q\nACGTNNNNNACGT\n",
                                  F::fNucleotideByDefault | F::fKeepRaw | F::fNoPacking);
    EXPECT_EQ("ACGTNNNNNACGT", raw->GetSeq().GetInst().GetSeq_data().GetIupacna().Get());
}

// Gaps are summed past 32 bits: a sequence they would take beyond the
// greatest length is refused at the gap's line, whatever the gaps' form;
// a caller's smaller bound is the greatest length, a larger one is not.
TEST(Assembly, GapsPastTheGreatestLength)
{
    const int delta = F::fNucleotideByDefault | F::fGapsAsDelta | F::fNoPacking;
    const int raw = F::fProteinByDefault | F::fKeepRaw;
    const TSeqPos kMax = 0x7FFFFFFF;
    const struct {
        // A line of 0 means the read succeeds with the given length; any other value is the line
        // of the gap that is refused.
        const char* input; int flags; TSeqPos max; std::uint32_t line; TSeqPos length;
    } cases[] = {
        {">q\n>?2147483647\n>?2147483647\nAC\n", delta, kMax, 3, 0},
        {">q\nAC\n>?2147483647\n", delta, kMax, 3, 0},
        {">q\n>?2147483000\n>?647\n", delta, kMax, 0, 2147483647},
        {">q\n>?2147483000\n>?648\n", delta, kMax, 3, 0},
        {">q\n>?2147483647\n>?2147483647\nAC\n", raw, kMax, 3, 0},
        {">q\nACGT\n>?2147483645\nACGT\n", raw, kMax, 3, 0},
        {">q\nACGTN\nNNNN\n>?2147483643\n", delta | F::fNXRunsAsGaps, kMax, 4, 0},
        {">q\nMKLV\n>?6\n", raw, 10, 0, 10},
        {">q\nMKLV\n>?7\n", raw, 10, 3, 0},
        {">q\nMKLV\n>?3\n>?3\n", raw, 10, 0, 10},
        {">q\nMKLV\n>?3\n>?4\n", raw, 10, 4, 0},
        {">q\n>?2147483000\n>?648\n", delta, 0xFFFFFFFF, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        if (c.line == 0) {
            EXPECT_EQ(c.length,
                      s_Read(c.input, c.flags, nullptr, c.max)->GetSeq().GetInst().GetLength());
            continue;
        }
        try {
            s_Read(c.input, c.flags, nullptr, c.max);
            ADD_FAILURE() << "read";
        } catch (const CObjReaderParseException& e) {
            EXPECT_EQ(CObjReaderParseException::eFormat, e.GetErrCode());
            // The message names the bound in force, the smaller of the caller's and the built-in
            // one. With 0xFFFFFFFF passed in, it still says 2147483647.
            EXPECT_EQ("CFastaReader: Gap at line " + std::to_string(c.line)
                          + " makes the sequence longer than "
                          + std::to_string(std::min(c.max, kMax)) + " residues",
                      e.GetMsg());
        }
    }
}

TEST(Assembly, UnpackableResiduesStayUnpacked)
{
    // Hyphens, and bytes copied unchecked, have no packed coding.
    const struct { const char* input; int flags; const char* residues; } cases[] = {
        {">q\nAC--GT\n", F::fNucleotideByDefault | F::fKeepRaw, "AC--GT"},
        {">q\nAC%GT\n", F::fNucleotideByDefault | F::fKeepRaw | F::fNoBodyCheck, "AC%GT"},
        {">q\nACGT\n", F::fNucleotideByDefault | F::fKeepRaw | F::fNoPacking, "ACGT"},
    };
    for (const auto& c : cases) {
        CRef<CSeq_entry> entry;
        // Residues that cannot be packed must not turn into an exception; the record falls back to
        // its text coding.
        ASSERT_NO_THROW(entry = s_Read(c.input, c.flags)) << c.input;
        EXPECT_EQ(c.residues, entry->GetSeq().GetInst().GetSeq_data().GetIupacna().Get());
    }
    CRef<CSeq_entry> packed = s_Read(">q\nACGT\n", F::fNucleotideByDefault | F::fKeepRaw);
    // The counterpart to the table: plain ACGT without fNoPacking does leave the text coding, so
    // the first two cases stay as text because of their content.
    EXPECT_FALSE(packed->GetSeq().GetInst().GetSeq_data().IsIupacna());
}

// Each raw record owns its residues, whatever the records before it held.
TEST(Assembly, RawRecordsKeepTheirOwnResidues)
{
    // The lengths 6, 9, 0, 2 and 13 go up and down, so residues left over from a longer record
    // would show in a shorter one. Record b is joined from three lines, and c is empty.
    const std::string input = ">a\nMKLVWQ\n>b\nMK\nLV\nWQRST\n>c\n>d\nPE\n>e\nMKLVWQRSTMKLV\n";
    // The same residues are expected under three flag sets, which reach the result by different
    // codings.
    const struct { int flags; const char* residues[5]; } cases[] = {
        {F::fProteinByDefault | F::fKeepRaw | F::fAllowEmpty,
         {"MKLVWQ", "MKLVWQRST", "", "PE", "MKLVWQRSTMKLV"}},
        {F::fProteinByDefault | F::fKeepRaw | F::fAllowEmpty | F::fIupacProtein,
         {"MKLVWQ", "MKLVWQRST", "", "PE", "MKLVWQRSTMKLV"}},
        {F::fProteinByDefault | F::fKeepRaw | F::fAllowEmpty | F::fNoPacking,
         {"MKLVWQ", "MKLVWQRST", "", "PE", "MKLVWQRSTMKLV"}},
    };
    for (const auto& c : cases) {
        CMemoryLineReader lines(input.data(), input.size());
        // One reader takes all five records, since the test is about what passes from one record
        // to the next.
        F reader(lines, c.flags);
        std::vector<CRef<CSeq_entry>> entries;
        while (!lines.AtEOF()) {
            // The entries are kept until the input ends and compared afterwards, so a later read
            // that touched an earlier record's residues would be noticed.
            entries.push_back(reader.ReadOneSeq(nullptr));
        }
        ASSERT_EQ(5u, entries.size()) << c.flags;
        for (size_t i = 0; i < entries.size(); ++i) {
            const CSeq_inst& inst = entries[i]->GetSeq().GetInst();
            const std::string want = c.residues[i];
            EXPECT_EQ(want.size(), inst.GetLength()) << c.flags << " " << i;
            if (want.empty()) {
                // An empty record has no residue data set at all, rather than an empty string.
                EXPECT_FALSE(inst.IsSetSeq_data()) << c.flags << " " << i;
                continue;
            }
            ASSERT_EQ(CSeq_inst::eRepr_raw, inst.GetRepr()) << c.flags << " " << i;
            const CSeq_data& data = inst.GetSeq_data();
            // The flags decide which of the two protein codings is used; either is accepted as
            // long as the letters match.
            EXPECT_EQ(want, data.IsIupacaa() ? data.GetIupacaa().Get() : data.GetVorneaa().Get())
                << c.flags << " " << i;
        }
    }
}

TEST(Assembly, MinGapsKeepShortRuns)
{
    const std::string text = ">q\nACGTNNNNNACGT\n";
    CMemoryLineReader lines(text.data(), text.size());
    F reader(lines, F::fNucleotideByDefault | F::fGapsAsDelta | F::fNXRunsAsGaps | F::fNoPacking);
    // Runs shorter than 10 are left as residues, so the five N's stay in place and the record
    // remains a single raw sequence. With the same flags and no minimum, this input becomes r:4
    // g:5 r:4 in the earlier table.
    reader.SetMinGaps(10, 0);
    CRef<CSeq_entry> entry = reader.ReadOneSeq();
    EXPECT_EQ("ACGTNNNNNACGT", entry->GetSeq().GetInst().GetSeq_data().GetIupacna().Get());
}

TEST(Assembly, GapLineModifiers)
{
    const int flags = F::fNucleotideByDefault | F::fGapsAsDelta | F::fNoPacking;
    // A type of -1 means a gap without gap data, and an evidence of -1 means a gap with no
    // evidence set. Modifier names and values match in spite of case and of "_" in place of "-".
    // When two types are given, the first is kept: centromere alone gives 5, but telomere followed
    // by centromere gives 6.
    const struct { const char* line; const char* warning; int type; int evidence; } cases[] = {
        // The rules are those of the gap-type table: a scaffold gap needs a
        // specified evidence, a contig gap takes none.
        {">?10 [gap-type=within-scaffold]",
         "CFastaReader: This gap-type should have at least one specified linkage-evidence.",
         9, 8},
        {">?10 [gap-type=within-scaffold] [linkage-evidence=map]", "", 9, 6},
        {">?10 [gap-type=between-scaffolds]", "", 8, -1},
        {">?10 [gap-type=between-scaffolds] [linkage-evidence=paired-ends]",
         "FASTA-Reader: This gap-type cannot have any linkage-evidence specified, so any will "
         "be ignored.", 8, -1},
        {">?10 [linkage-evidence=Paired Ends;strobe]",
         "FASTA-Reader: Unknown gap-type can have linkage-evidence of type 'unspecified' only.",
         0, 8},
        {">?10 [Gap_Type=Centromere]", "", 5, -1},
        {">?10 [gap-type=telomere][gap-type=centromere]",
         "There were conflicting gap-types around line 3", 6, -1},
        {">?10 [foo=bar]", "Unknown gap modifier name(s): foo", -1, -1},
        {">?10 [gap-type=telomere", "CFastaReader: Problem parsing gap mods at line 3", -1, -1},
        {">?", "CFastaReader: Bad gap size at line 3", -1, -1},
        // A size past the gap record's signed length is no size either.
        {">?99999999999", "CFastaReader: Bad gap size at line 3", -1, -1},
        {">?2147483648", "CFastaReader: Bad gap size at line 3", -1, -1},
    };
    for (const auto& c : cases) {
        CMessageListenerLenient listener;
        CRef<CSeq_entry> entry =
            s_Read(std::string(">q\nAC\n") + c.line + "\nGT\n", flags, &listener);
        // Only the first message is compared; a case with no message has to leave the listener
        // empty.
        EXPECT_EQ(c.warning, listener.Count() ? listener.GetError(0).ErrorMessage() : "")
            << c.line;
        const auto& segs = entry->GetSeq().GetInst().GetExt().GetDelta().Get();
        // Whatever is wrong with the gap line, a gap still stands between AC and GT, so the
        // residues are not joined up.
        ASSERT_EQ(3u, segs.size()) << c.line;
        const CSeq_literal& gap = (*std::next(segs.begin()))->GetLiteral();
        if (c.type < 0) {
            EXPECT_FALSE(gap.IsSetSeq_data()) << c.line;
            continue;
        }
        ASSERT_TRUE(gap.IsSetSeq_data()) << c.line;
        EXPECT_EQ(c.type, gap.GetSeq_data().GetGap().GetType()) << c.line;
        const auto& evidence = gap.GetSeq_data().GetGap();
        if (c.evidence < 0) {
            EXPECT_FALSE(evidence.IsSetLinkage_evidence()) << c.line;
        } else {
            ASSERT_EQ(1u, evidence.GetLinkage_evidence().size()) << c.line;
            EXPECT_EQ(c.evidence, evidence.GetLinkage_evidence().front()->GetType()) << c.line;
        }
    }
}

TEST(SegmentedSet, MembersAndMaster)
{
    // The brackets enclose the members of one segmented set, and no default molecule type is
    // given, so nucleotide and protein records can share the input.
    CRef<CSeq_entry> entry = s_Read("[\n>a\nACGT\n>b\nACGTAC\n]\n>c\nMKLV\n",
                                    F::fNoPacking | F::fKeepRaw);
    ASSERT_TRUE(entry->IsSet());
    const auto& top = entry->GetSet().GetSeq_set();
    ASSERT_EQ(2u, top.size());   // the segmented set, then c: reading goes on after "]"
    const CBioseq_set& segset = top.front()->GetSet();
    EXPECT_EQ(CBioseq_set::eClass_segset, segset.GetClass());
    // The master comes first in the set and the parts follow in a set of their own. The master
    // holds no residues but refers to the members, so its length is their sum, 4 + 6 = 10.
    const CBioseq& master = segset.GetSeq_set().front()->GetSeq();
    EXPECT_EQ(CSeq_inst::eRepr_seg, master.GetInst().GetRepr());
    EXPECT_EQ(10u, master.GetInst().GetLength());
    EXPECT_EQ(2u, master.GetInst().GetExt().GetSeg().Get().size());
    EXPECT_EQ(CBioseq_set::eClass_parts, segset.GetSeq_set().back()->GetSet().GetClass());
    EXPECT_EQ("lcl|c", top.back()->GetSeq().GetId().front()->AsFastaString());

    const struct { const char* input; const char* thrown; } bad[] = {
        {"[\n>a\nACGT\n", "CFastaReader: Segmented set not properly terminated around line 3"},
        {"[\n]\n", "CFastaReader: Segmented set contains no sequences around line 2"},
    };
    for (const auto& c : bad) {
        std::string thrown;
        try {
            s_Read(c.input, 0);
        } catch (const CObjReaderParseException& e) {
            thrown = e.GetMsg();
        }
        EXPECT_EQ(c.thrown, thrown) << c.input;
    }
}

TEST(DeflineHandling, RangeHistoryAndDuplicates)
{
    // The range moves seqA into the history: the record gets a generated id, and the assembly says
    // where its residues lie in seqA.
    CRef<CSeq_entry> entry = s_Read(">seqA:c20-11\nMKLVMKLVMK\n", F::fProteinByDefault);
    const CBioseq& seq = entry->GetSeq();
    EXPECT_EQ("lcl|1", seq.GetId().front()->AsFastaString());
    const CDense_seg& ds = seq.GetInst().GetHist().GetAssembly().front()->GetSegs().GetDenseg();
    EXPECT_EQ(10, ds.GetLens().front());
    // The record starts at 0 and the other row at 19, which is position 20 of "c20-11" counted
    // from 0. The range covers ten residues on the minus strand.
    EXPECT_EQ((std::vector<int>{0, 19}), std::vector<int>(ds.GetStarts().begin(),
                                                          ds.GetStarts().end()));
    EXPECT_EQ(eNa_strand_minus, ds.GetStrands().back());

    CMessageListenerLenient listener;
    // The second definition line repeats the id, and the message quotes its line, 3. The listener
    // accepts the error, so the read ends normally here and throws in the call further down.
    s_Read(">lcl|a\nMK\n>lcl|a\nMK\n", F::fProteinByDefault | F::fDistinctIds, &listener);
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ("CFastaReader: Seq-id lcl|a is a duplicate around line 3",
              listener.GetError(0).ErrorMessage());
    try {
        s_Read(">lcl|a\nMK\n>lcl|a\nMK\n", F::fProteinByDefault | F::fDistinctIds);
        FAIL() << "not thrown";
    } catch (const CObjReaderParseException& e) {
        EXPECT_EQ(CObjReaderParseException::eDuplicateID, e.GetErrCode());
    }

    CMessageListenerLenient required;
    // With the whole line taken as the title no id is left, which fIdRequired reports. Since the
    // listener accepts that, the record goes on with a generated id.
    CRef<CSeq_entry> titled = s_Read(">some title\nMK\n", F::fProteinByDefault |
                                     F::fIdRequired | F::fDeflineAsTitle, &required);
    ASSERT_EQ(1u, required.Count());
    EXPECT_EQ("CFastaReader: Defline lacks a proper ID around line 1",
              required.GetError(0).ErrorMessage());
    EXPECT_EQ("lcl|1", titled->GetSeq().GetId().front()->AsFastaString());
}

} // namespace
