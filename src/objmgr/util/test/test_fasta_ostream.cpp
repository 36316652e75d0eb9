// FASTA output: id lines, titles, line widths, masks, gaps in each mode,
// gap annotation, duplicates and refusals.

#include "loc_test_util.hpp"

#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/Seq_gap.hpp>
#include <objects/seq/Linkage_evidence.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <sstream>

namespace vorn {
namespace objects {
namespace {

using namespace testing;

// Writes small entries, built as ASN.1 text, through the FASTA writer and compares the output
// letter by letter. Most tests assemble the text with the sequence builders, let the fixture parse
// it and register it in a scope, and then construct a writer on the fixture's stream. Table-driven
// tests take a fresh fixture and writer for each row, since a writer remembers the ids it has
// written in full and refuses them a second time. Flags are usually added to the writer's defaults
// rather than replacing them, so the expected text also depends on those defaults.
struct SFasta
{
    CRef<CScope> scope;
    CRef<CSeq_entry> entry;
    // Writers are constructed on this stream after the fixture, so they are destroyed before it.
    std::ostringstream out;

    // Callers pass the value only; the type header that the text reader needs is put in front
    // here.
    explicit SFasta(const std::string& entry_text)
        : scope(new CScope(*CObjectManager::GetInstance())),
          entry(ReadEntry("Seq-entry ::= " + entry_text))
    {
        // Without this registration the scope could not resolve the ids that Get looks up.
        scope->AddTopLevelSeqEntry(*entry);
    }

    CBioseq_Handle Get(const std::string& id) { return scope->GetBioseqHandle(*SeqId(id)); }
};

// The unit is repeated and cut off where n is reached: 6 letters of the default unit are ACGTAC.
std::string Residues(size_t n, const char* unit = "ACGT")
{
    std::string s;
    const size_t len = strlen(unit);
    for (size_t i = 0; i < n; ++i) {
        s += unit[i % len];
    }
    return s;
}

// The ids and descriptors are inserted verbatim, so a caller may pass several, separated by
// commas. The length is taken from the residues and cannot disagree with them. Any molecule other
// than "aa" is coded as nucleotide, and an empty descriptor text leaves out the whole block.
std::string RawSeq(const std::string& ids, const std::string& residues,
                   const std::string& descr = "", const std::string& mol = "dna")
{
    const std::string coding = mol == "aa" ? "iupacaa" : "iupacna";
    return "seq { id { " + ids + " }, " + (descr.empty() ? "" : "descr { " + descr + " }, ") +
        "inst { repr raw, mol " + mol + ", length " + std::to_string(residues.size()) +
        ", seq-data " + coding + " \"" + residues + "\" } }";
}

TEST(FastaOstream, LinesOfTheWidth)
{
    // At the default width of 70 this gives two full lines and a rest of 10. As 70 is no multiple
    // of the four-letter unit, the second line starts with G, not A, so a wrongly placed break
    // changes the text.
    const std::string res = Residues(150);
    SFasta f(RawSeq("local str \"q1\"", res));
    CFastaOstream w(f.out);
    w.Write(f.Get("lcl|q1"));
    EXPECT_EQ(">lcl|q1\n" + res.substr(0, 70) + "\n" + res.substr(70, 70) + "\n" + res.substr(140) + "\n",
              f.out.str());
}

TEST(FastaOstream, WidthZeroIsRefused)
{
    std::ostringstream out;
    CFastaOstream w(out);
    EXPECT_THROW(w.SetWidth(0), CObjmgrUtilException);
    // The refused call must leave the earlier width in force.
    EXPECT_EQ(70u, w.GetWidth());
    w.SetWidth(3);
    SFasta f(RawSeq("local str \"q\"", "ACGTACG"));
    w.Write(f.Get("lcl|q"));
    EXPECT_EQ(">lcl|q\nACG\nTAC\nG\n", out.str());
}

TEST(FastaOstream, Titles)
{
    // A ">" becomes "_" unless the flag keeps it, while line ends are replaced whatever the flags.
    // Each line-end character becomes one space, so "\r\n" leaves two. A title that brings its own
    // leading space gets no second one.
    const struct { const char* title; int flags; const char* expected; } cases[] = {
        { "plain", 0, ">lcl|q plain\nACGT\n" },
        { " leading space", 0, ">lcl|q leading space\nACGT\n" },
        { "a > b", 0, ">lcl|q a _ b\nACGT\n" },
        { "a > b", CFastaOstream::fKeepGreaterThan, ">lcl|q a > b\nACGT\n" },
        // a line break in a title would forge a record of its own
        { "x\n>lcl|forged\nGGGG", CFastaOstream::fKeepGreaterThan,
          ">lcl|q x >lcl|forged GGGG\nACGT\n" },
        { "x\r\n>y", 0, ">lcl|q x  _y\nACGT\n" },
    };
    for (const auto& c : cases) {
        SFasta f(RawSeq("local str \"q\"", "ACGT"));
        CFastaOstream w(f.out);
        w.SetAllFlags(w.GetAllFlags() | c.flags);
        // The null location stands for the whole sequence; the title given here is used in place
        // of a generated one.
        w.Write(f.Get("lcl|q"), nullptr, c.title);
        EXPECT_EQ(c.expected, f.out.str()) << c.title;
    }
    // the generator's title when no title is given
    SFasta f(RawSeq("local str \"q\"", "ACGT", "title \"stored title.\""));
    CFastaOstream w(f.out);
    // The generated title loses the final period of the stored one.
    w.Write(f.Get("lcl|q"));
    EXPECT_EQ(">lcl|q stored title\nACGT\n", f.out.str());
}

TEST(FastaOstream, IdForms)
{
    const struct { const char* what; std::string seq; int flags; const char* expected; } cases[] = {
        { "gi and best id", RawSeq("gi 12345, other { accession \"NP_000001\", version 1 }", "MK", "", "aa"),
          0, ">gi|12345|qrb|NP_000001.1| unnamed protein product\n" },
        { "bare accession", RawSeq("gi 12345, other { accession \"NP_000001\", version 1 }", "MK", "", "aa"),
          CFastaOstream::fHideIdPrefix, ">NP_000001.1 unnamed protein product\n" },
        { "original local id",
          RawSeq("local str \"tmp\"", "MK",
                 "user { type str \"OriginalID\", data { { label str \"LocalId\", data str \"abc\" } } }",
                 "aa"),
          0, ">lcl|abc unnamed protein product\n" },
    };
    for (const auto& c : cases) {
        SFasta f(c.seq);
        CFastaOstream w(f.out);
        if (c.flags == CFastaOstream::fHideIdPrefix) {
            // The gi-and-best-id form has to be switched off along with adding the new flag, so
            // that the accession stands alone in this row.
            w.SetAllFlags((w.GetAllFlags() & ~CFastaOstream::fGiAndBestId) | c.flags);
        }
        w.Write(*f.entry);
        // Only the definition line is compared, its line end included; the residues do not matter
        // here.
        const std::string line = f.out.str().substr(0, f.out.str().find('\n') + 1);
        EXPECT_EQ(c.expected, line) << c.what;
    }
}

// An id is data too: a line end in it must not end the definition line.
TEST(FastaOstream, LineEndsInIdsStayOnTheLine)
{
    // Each line-end character in an id becomes one underscore, so "a\r\n>b" is written as "a__>b".
    // In contrast to titles, a ">" inside an id is kept, as it cannot start a line.
    const struct { const char* what; std::string seq; const char* id; const char* expected; } cases[] = {
        { "local id", RawSeq("local str \"q\"", "ACGT"), "q\n>lcl|forged\nGGGG",
          ">lcl|q_>lcl|forged_GGGG\nACGT\n" },
        { "original local id",
          RawSeq("local str \"tmp\"", "ACGT",
                 "user { type str \"OriginalID\", data { { label str \"LocalId\", data str \"x\" } } }"),
          "a\r\n>b", ">lcl|a__>b\nACGT\n" },
    };
    for (const auto& c : cases) {
        CRef<CSeq_entry> entry = ReadEntry("Seq-entry ::= " + c.seq);
        CBioseq& seq = entry->SetSeq();
        // The hostile text is set on the parsed object, so it reaches the writer without passing
        // through the text reader. Only the row with an original id has a descriptor; there the
        // placeholder "x" is overwritten, otherwise the sequence's own id is.
        if (seq.IsSetDescr()) {
            seq.SetDescr().Set().front()->SetUser().SetData().front()->SetData().SetStr(c.id);
        } else {
            seq.SetId().front()->SetLocal().SetStr(c.id);
        }
        std::ostringstream out;
        CFastaOstream w(out);
        w.Write(*entry);
        EXPECT_EQ(c.expected, out.str()) << c.what;
    }
}

TEST(FastaOstream, RangesAndDuplicates)
{
    const std::string res = Residues(50);
    SFasta f(RawSeq("local str \"q\"", res));
    CFastaOstream w(f.out);
    // Locations count from 0 and the definition line from 1: 10 to 19 prints as 11-20. The minus
    // interval 30 to 39 prints as c40-31, higher end first.
    TLoc loc = Mix({Int("lcl|q", 10, 19, eNa_strand_plus), Int("lcl|q", 30, 39, eNa_strand_minus)});
    w.Write(f.Get("lcl|q"), loc.GetPointer());
    EXPECT_EQ(0u, f.out.str().find(">lcl|q:11-20,c40-31\n"));
    // a partial location registers nothing; the whole sequence twice fails
    w.Write(f.Get("lcl|q"));
    // The exception is caught by hand because its message is checked as well as its type.
    try {
        w.Write(f.Get("lcl|q"));
        FAIL() << "no duplicate reported";
    }
    catch (CObjmgrUtilException& e) {
        EXPECT_EQ("Duplicate Seq-id lcl|q in FASTA output", e.GetMsg());
    }
    w.SetFlag(CFastaOstream::fAllowDuplicateIds);
    EXPECT_NO_THROW(w.Write(f.Get("lcl|q")));
    // out of range
    TLoc bad = Int("lcl|q", 40, 60);
    // The last valid position is 49. Duplicates are already allowed at this point, so the throw
    // can only come from the range.
    EXPECT_THROW(w.Write(f.Get("lcl|q"), bad.GetPointer()), CObjmgrUtilException);
}

TEST(FastaOstream, Masks)
{
    const std::string res = Residues(20);
    SFasta f(RawSeq("local str \"q\"", res));
    CFastaOstream w(f.out);
    w.SetMask(CFastaOstream::eSoftMask, CConstRef<CSeq_loc>(Int("lcl|q", 0, 9)));
    // The masks overlap on purpose. Positions 0 to 4 are only soft masked and turn lower case, 5
    // to 9 carry both masks and become "n", 10 to 14 are only hard masked and become "N", and the
    // last five stay as they are.
    w.SetMask(CFastaOstream::eHardMask, CConstRef<CSeq_loc>(Int("lcl|q", 5, 14)));
    w.Write(f.Get("lcl|q"));
    std::string lower = res.substr(0, 5);
    for (char& c : lower) {
        c = char(tolower(c));
    }
    EXPECT_EQ(">lcl|q\n" + lower + "nnnnnNNNNN" + res.substr(15) + "\n", f.out.str());
}

/// A delta sequence: 10 residues, a gap of `gap`, 10 residues.
std::string DeltaSeq(const std::string& mol, const std::string& gap_literal)
{
    const std::string coding = mol == "aa" ? "iupacaa" : "iupacna";
    const std::string ten = mol == "aa" ? "MKVLAAGIRS" : "ACGTACGTAC";
    // The total of 25 is fixed, so the literal passed in must have length 5 to fit between the two
    // runs of 10.
    return "seq { id { local str \"d\" }, inst { repr delta, mol " + mol + ", length 25, ext delta { "
        "literal { length 10, seq-data " + coding + " \"" + ten + "\" }, " + gap_literal + ", "
        "literal { length 10, seq-data " + coding + " \"" + ten + "\" } } } }";
}

TEST(FastaOstream, GapModes)
{
    const std::string gap = "literal { length 5 }";
    // Letters and dashes fill the gap in place, one per position, with N or X according to the
    // molecule. The one-dash and count modes break the residue line and give the gap a line of its
    // own. A gap of unknown length is counted as 100 unless the flag asks for the stored length,
    // here 5.
    const struct { const char* what; std::string mol; std::string gap; int mode; int flags; std::string expected; } cases[] = {
        { "nucleotide, letters", "dna", gap, CFastaOstream::eGapMode_Letters, 0,
          ">lcl|d\nACGTACGTACNNNNNACGTACGTAC\n" },
        { "protein, letters", "aa", gap, CFastaOstream::eGapMode_Letters, 0,
          ">lcl|d unnamed protein product\nMKVLAAGIRSXXXXXMKVLAAGIRS\n" },
        { "nucleotide, dashes", "dna", gap, CFastaOstream::eGapMode_Dashes, 0,
          ">lcl|d\nACGTACGTAC-----ACGTACGTAC\n" },
        { "one dash", "dna", gap, CFastaOstream::eGapMode_OneDash, 0,
          ">lcl|d\nACGTACGTAC\n-\nACGTACGTAC\n" },
        { "count", "dna", gap, CFastaOstream::eGapMode_Count, 0,
          ">lcl|d\nACGTACGTAC\n>?5\nACGTACGTAC\n" },
        { "count, unknown length", "dna", "literal { length 5, fuzz lim unk }",
          CFastaOstream::eGapMode_Count, 0, ">lcl|d\nACGTACGTAC\n>?unk100\nACGTACGTAC\n" },
        { "count, unknown length given", "dna", "literal { length 5, fuzz lim unk }",
          CFastaOstream::eGapMode_Count, CFastaOstream::fUnknownGapLengths,
          ">lcl|d\nACGTACGTAC\n>?unk5\nACGTACGTAC\n" },
        { "count with modifiers", "dna",
          "literal { length 5, seq-data gap { type scaffold, linkage linked, linkage-evidence { "
          "{ type paired-ends }, { type map } } } }",
          CFastaOstream::eGapMode_Count, CFastaOstream::fGapModifiers,
          ">lcl|d\nACGTACGTAC\n>?5 [gap-type=within scaffold] [linkage-evidence=paired-ends;map]\nACGTACGTAC\n" },
    };
    for (const auto& c : cases) {
        SFasta f(DeltaSeq(c.mol, c.gap));
        CFastaOstream w(f.out);
        w.SetGapMode(CFastaOstream::EGapMode(c.mode));
        w.SetAllFlags(w.GetAllFlags() | c.flags);
        w.Write(f.Get("lcl|d"));
        EXPECT_EQ(c.expected, f.out.str()) << c.what;
    }
    // without expanded gaps every gap is one dash line
    SFasta f(DeltaSeq("dna", gap));
    CFastaOstream w(f.out);
    // No gap mode is chosen here; clearing the flag alone has to replace the five letters.
    w.ResetFlag(CFastaOstream::fExpandGaps);
    w.Write(f.Get("lcl|d"));
    EXPECT_EQ(">lcl|d\nACGTACGTAC\n-\nACGTACGTAC\n", f.out.str());
}

TEST(FastaOstream, GapAnnotation)
{
    // A clone gap is named by its linkage: linked reads "within scaffold" and, with no evidence
    // stored, adds "unspecified"; unlinked reads "between scaffolds". A centromere gap ignores its
    // linkage. An unknown type such as 42 is spelled out in the text instead of throwing.
    const struct { int type; int linkage; std::string expected; } cases[] = {
        { CSeq_gap::eType_clone, CSeq_gap::eLinkage_linked, "[gap-type=within scaffold] [linkage-evidence=unspecified]" },
        { CSeq_gap::eType_clone, CSeq_gap::eLinkage_unlinked, "[gap-type=between scaffolds]" },
        { CSeq_gap::eType_centromere, CSeq_gap::eLinkage_linked, "[gap-type=centromere]" },
        { 42, -1, "[gap-type=(ERROR: UNRECOGNIZED_GAP_TYPE:42)]" },
    };
    for (const auto& c : cases) {
        CSeq_gap gap;
        gap.SetType(CSeq_gap::EType(c.type));
        // A negative linkage in the table leaves the field unset instead of storing a value.
        if (c.linkage >= 0) {
            gap.SetLinkage(CSeq_gap::ELinkage(c.linkage));
        }
        CFastaOstream::SGapModText mods;
        CFastaOstream::GetGapModText(gap, mods);
        std::ostringstream text;
        // The text starts without a space; the one after ">?5" in the gap mode test belongs to the
        // gap line.
        mods.WriteAllModsAsFasta(text);
        EXPECT_EQ(c.expected, text.str()) << c.type;
    }
}

TEST(FastaOstream, UnresolvableSequenceIsReported)
{
    // a segmented sequence whose part is nowhere to be found
    SFasta f("seq { id { local str \"s\" }, inst { repr seg, mol dna, length 10, "
             "ext seg { whole local str \"missing\" } } }");
    CFastaOstream w(f.out);
    // With this flag cleared, the missing part must surface as an exception.
    w.ResetFlag(CFastaOstream::fAssumeResolvable);
    try {
        w.Write(f.Get("lcl|s"));
        FAIL() << "written as if it were empty";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ("CFastaOstream: the sequence cannot be resolved: lcl|s", e.GetMsg());
    }
    // The definition line is already in the stream when the exception is thrown, so a caller that
    // catches it is left with a record that has no residues.
    EXPECT_EQ(">lcl|s Unknown\n", f.out.str());
}

TEST(FastaOstream, EntriesAndNoScope)
{
    const std::string set = "set { class nuc-prot, seq-set { " + RawSeq("local str \"n\"", "ACGT") + ", " +
        RawSeq("local str \"p\"", "MKV", "", "aa") + " } }";
    const std::string expected = ">lcl|n\nACGT\n>lcl|p unnamed protein product\nMKV\n";
    // Both ways of writing must give the same text, in the order of the set.
    for (bool no_scope : {false, true}) {
        // The entry is read anew for each pass and put in no scope by the test, so nothing carries
        // over from the first pass.
        CRef<CSeq_entry> entry = ReadEntry("Seq-entry ::= " + set);
        std::ostringstream out;
        CFastaOstream w(out);
        w.Write(*entry, nullptr, no_scope);
        EXPECT_EQ(expected, out.str()) << no_scope;
    }
}

} // namespace
} // namespace objects
} // namespace vorn
