// Labels and id texts, use-this-sequence lists and their matching, the
// id-list templates, display ids of sequences without definition lines,
// titles and reading frames.

#include "format_fixtures.hpp"
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <gtest/gtest.h>

namespace {

// Checks the id, title and frame helpers of U on objects written as ASN.1 text. Id and WithExt
// wrap a fragment in its type and parse it, so a case spells out just the part it varies. The list
// and alignment tests hand these objects straight to the helpers. Tests that need a sequence
// handle load an entry into a CSeqScope first, because the lookup by id has to find it there. The
// last test reads records built by Subject and depends on decoded lines being shared between
// calls.
CRef<CSeq_id> Id(const std::string& asn)
{
    return ReadAsn<CSeq_id>("Seq-id ::= " + asn);
}

// The argument goes inside the braces of ext, so several user objects can be given, separated by
// commas. The alignment around it is filler: one segment of 5 between q and s.
CRef<CSeq_align> WithExt(const std::string& ext)
{
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local str "
        "\"q\", local str \"s\" }, starts { 0, 0 }, lens { 5 } }, ext { " + ext + " } }");
}

const char* const kThreeEntries =
    "{ type str \"use_this_seqid\", data { { label str \"SEQIDS\", data strs { "
    "\"gi:555\", \"seqid:ABC.1\", \"12345\" } } } }";

}

TEST(DisplayIds, LabelsAndBareIds)
{
    // The version flag goes to GetLabel alone, so the two swissprot rows differ in label but share
    // the bare text P12345.2.
    struct SCase { const char* id; bool version; const char* label; const char* bare; };
    const SCase cases[] = {
        {"general { db \"D\", tag id 42 }", true, "42", "D:42"},
        {"general { db \"D\", tag str \"x\" }", true, "x", "D:x"},
        {"gi 12", true, "12", "gi|12"},
        {"swissprot { accession \"P12345\", version 2 }", true, "P12345.2", "P12345.2"},
        {"swissprot { accession \"P12345\", version 2 }", false, "P12345", "P12345.2"},
        {"local str \"abc\"", true, "abc", "abc"},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_id> id = Id(c.id);
        EXPECT_EQ(U::GetLabel(CConstRef<CSeq_id>(id.GetPointer()), c.version), c.label) << c.id;
        EXPECT_EQ(U::GetBareId(*id), c.bare) << c.id;
    }
    EXPECT_ANY_THROW(U::GetLabel(CConstRef<CSeq_id>(), true));
}

TEST(DisplayIds, IdTextOfALists)
{
    U::TSeqIdList local = {Id("local str \"abc\"")};
    EXPECT_EQ(U::GetSeqIdString(local, false), "");
    EXPECT_EQ(U::GetSeqIdString(local, true), "abc");
    U::TSeqIdList both = {Id("gi 12"), Id("swissprot { accession \"P12345\", version 2 }")};
    // Without an application the short form: the best id bare.
    EXPECT_EQ(U::GetSeqIdString(both, false), "P12345.2");
    EXPECT_EQ(U::GetSeqIdString(U::TSeqIdList(), true), "");
    EXPECT_EQ(U::FindGi(both), 12);
    EXPECT_EQ(U::GetGiForSeqIdList(both), 12);
    EXPECT_EQ(U::GetSeq_idByType(both, CSeq_id::e_Swissprot)->GetSeqIdString(true), "P12345.2");
    // A type that the list lacks gives a null reference; the line above may dereference its result
    // because a swissprot id is present.
    EXPECT_FALSE(U::GetSeq_idByType(both, CSeq_id::e_Local));

    // The lowest value wins, and of the two equal ones the first. The expected address is that of
    // scores[1], which a comparison of values could not tell from scores[2].
    std::vector<int> scores = {3, 1, 1};
    std::vector<const int*> items = {&scores[0], &scores[1], &scores[2]};
    EXPECT_EQ(U::FindBestChoice(items, [](const int* v) { return *v; }), &scores[1]);
    EXPECT_EQ(U::FindBestChoice(std::vector<const int*>(), [](const int* v) { return *v; }),
              nullptr);
}

TEST(UseThisSequence, EntriesReadAndMatched)
{
    CRef<CSeq_align> aln = WithExt(kThreeEntries);
    std::list<TGi> gis;
    // The TGi overload takes just the entry with the gi: prefix, so the bare 12345 is left out
    // here although StringGiToNumGiList accepts it below.
    U::GetUseThisSequence(*aln, gis);
    EXPECT_EQ(gis, (std::list<TGi>{555}));
    std::list<std::string> seqs;
    U::GetUseThisSequence(*aln, seqs);
    EXPECT_EQ(seqs, (std::list<std::string>{"gi:555", "seqid:ABC.1", "12345"}));
    EXPECT_EQ(U::StringGiToNumGiList(seqs), (std::list<TGi>{555, 12345}));
    // The accession in the middle does not stop this from counting as a gi list; a lone accession,
    // a zero, letters or an empty list do not count.
    EXPECT_TRUE(U::IsGiList(seqs));
    EXPECT_FALSE(U::IsGiList({"seqid:ABC.1"}));
    EXPECT_FALSE(U::IsGiList({"0"}));
    EXPECT_FALSE(U::IsGiList({"letters"}));
    EXPECT_FALSE(U::IsGiList({}));

    // Another type first, integers instead of strings: no list.
    CRef<CSeq_align> other = WithExt(
        "{ type str \"other\", data { { label str \"SEQIDS\", data strs { \"gi:1\" } } } }, " +
        std::string(kThreeEntries));
    CRef<CSeq_align> ints = WithExt(
        "{ type str \"use_this_seqid\", data { { label str \"SEQIDS\", data ints { 1, 2 } } } }");
    for (const CSeq_align* a : {other.GetPointer(), ints.GetPointer()}) {
        std::list<std::string> none;
        U::GetUseThisSequence(*a, none);
        EXPECT_TRUE(none.empty());
    }

    CRef<CSeq_id> not_abc = Id("swissprot { accession \"XYZ\", version 1 }");
    bool is_gi = false;
    EXPECT_TRUE(U::MatchSeqInSeqList(555, not_abc, {"seqid:ABC.1", "gi:555"}, &is_gi));
    EXPECT_TRUE(is_gi);
    CRef<CSeq_id> abc = Id("swissprot { accession \"ABC\", version 1 }");
    // is_gi is still true from the call before, so this also shows that a match by accession sets
    // it back to false.
    EXPECT_TRUE(U::MatchSeqInSeqList(777, abc, {"gi:555", "seqid:ABC.1"}, &is_gi));
    EXPECT_FALSE(is_gi);
    EXPECT_FALSE(U::MatchSeqInSeqList(777, not_abc, {"0", "letters"}, &is_gi));
}

TEST(DisplayIds, DefinitionLinesAndOwnIds)
{
    CRef<CTovin_def_line> first = ReadAsn<CTovin_def_line>(
        "Tovin-def-line ::= { seqid { gi 100, general { db \"D\", tag str \"a\" } }, taxid 9 }");
    CRef<CTovin_def_line> second = ReadAsn<CTovin_def_line>(
        "Tovin-def-line ::= { seqid { gi 200, swissprot { accession \"P1\", version 1 } } }");
    std::list<CRef<CTovin_def_line>> lines = {first, second};
    // An empty list means no restriction. The other two keep to lines with the listed gi: only200
    // leads to 200 although the id asked for is in the first line, and absent leaves no line,
    // which gives 0.
    std::list<TGi> none, only200 = {200}, absent = {300};
    // A general id of the same database matches whatever its tag.
    EXPECT_EQ(U::GetDisplayIds(lines, *Id("general { db \"D\", tag str \"zzz\" }"), none), 100);
    EXPECT_EQ(U::GetDisplayIds(lines, *Id("swissprot { accession \"P1\", version 1 }"), none),
              200);
    EXPECT_EQ(U::GetDisplayIds(lines, *Id("gi 100"), only200), 200);
    EXPECT_EQ(U::GetDisplayIds(lines, *Id("gi 100"), absent), 0);

    // A sequence without definition lines shows its own best id and gi.
    CSeqScope scope;
    const std::string entry = "Seq-entry ::= seq { id { gi 42, swissprot { accession \"Q9\", "
        "version 3 } }, descr { title \"first\", title \"second\" }, inst { repr raw, mol aa, "
        "length 4, seq-data iupacaa \"MKLV\" } }";
    (*scope).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(entry));
    CBioseq_Handle bh = (*scope).GetBioseqHandle(*Id("gi 42"));
    ASSERT_TRUE(bh);
    // Both start at -1, so the 42 and the 0 expected below must have been written by the call.
    TGi gi = -1;
    int tax_id = -1;
    CRef<CSeq_id> shown = U::GetDisplayIds(bh, *Id("gi 42"), none, gi, tax_id);
    EXPECT_EQ(shown->GetSeqIdString(true), "Q9.3");
    EXPECT_EQ(gi, 42);
    EXPECT_EQ(tax_id, 0);
    std::list<std::string> seqs;
    std::string label;
    shown = U::GetDisplayIds(bh, *Id("gi 42"), seqs, &gi, 0, &label);
    EXPECT_EQ(label, "Q9.3");

    // GetTitle puts a space after each title, the last included, while GetSeqDescrString joins
    // them with nothing between.
    EXPECT_EQ(U::GetTitle(bh), "first second ");
    EXPECT_EQ(U::GetTitle(CBioseq_Handle()), "");
    EXPECT_EQ(U::GetSeqDescrString(*bh.GetBioseqCore()), "firstsecond");
    EXPECT_EQ(U::GetSeqIdString(*bh.GetBioseqCore(), false), "Q9.3");
}

// A title stored on the enclosing set belongs to every member, after their own.
TEST(DisplayIds, TitlesOfEnclosingSets)
{
    CSeqScope scope;
    (*scope).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= set { descr { title \"family\" }, seq-set { "
        "seq { id { local str \"m1\" }, descr { title \"own\" }, inst { repr raw, mol aa, "
        "length 2, seq-data iupacaa \"MK\" } }, "
        "seq { id { local str \"m2\" }, inst { repr raw, mol aa, length 2, "
        "seq-data iupacaa \"MV\" } } } }"));
    EXPECT_EQ(U::GetTitle((*scope).GetBioseqHandle(*Id("local str \"m1\""))), "own family ");
    EXPECT_EQ(U::GetTitle((*scope).GetBioseqHandle(*Id("local str \"m2\""))), "family ");
}

TEST(ReportTexts, ReadingFrames)
{
    CSeqScope scope;
    scope.Add("n", "ACGTACGTAC", "na");
    CBioseq_Handle bh = (*scope).GetBioseqHandle(*Id("local str \"n\""));
    struct SCase { int start; ENa_strand strand; int frame; };
    // Plus frames are start % 3 + 1, so 4 gives 2. Minus frames count from the far end of the 10
    // bases: start 7 leaves 10 - 7 - 1 = 2 bases after it, and -(2 % 3 + 1) is -3. The strand
    // value for both gives 0.
    const SCase cases[] = {
        {0, eNa_strand_plus, 1}, {4, eNa_strand_plus, 2}, {8, eNa_strand_plus, 3},
        {9, eNa_strand_minus, -1}, {0, eNa_strand_minus, -1}, {7, eNa_strand_minus, -3},
        {3, eNa_strand_both, 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(U::GetFrame(c.start, c.strand, bh), c.frame) << c.start << " " << c.strand;
    }
}

// The stored lines are the database reader's, decoded once per stored text:
// two records of one text share them, and a record whose text changes in
// place reads the new lines.
TEST(DisplayIds, StoredDefinitionLines)
{
    const auto titles = [](const CConstRef<CTovin_def_line_set>& lines) {
        std::string text;
        for (const auto& line : lines->Get()) {
            text += line->GetTitle() + ";";
        }
        return text;
    };
    CRef<CSeq_entry> first = Subject(3, "ACDE", {{"cd1 one", 0}, {"cd2 two", 9606}});
    CRef<CSeq_entry> same = Subject(3, "ACDE", {{"cd1 one", 0}, {"cd2 two", 9606}});
    CRef<CSeq_entry> other = Subject(4, "ACDE", {{"cd3 three", 0}});
    const CBioseq& record = first->GetSeq();
    CConstRef<CTovin_def_line_set> lines = U::GetStoredDeflines(record);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->Equals(*CSeqDB::ExtractTovinDefline(record)));
    EXPECT_EQ(titles(lines), "cd1 one;cd2 two;");
    // The two records were built separately from equal input. Comparing pointers shows one decoded
    // object behind both, which equal content alone would not prove.
    EXPECT_EQ(U::GetStoredDeflines(same->GetSeq()).GetPointer(), lines.GetPointer());
    EXPECT_EQ(titles(U::GetStoredDeflines(other->GetSeq())), "cd3 three;");

    // The header replaced by another's, in the same record.
    first->SetSeq().SetDescr().Set().back() = other->GetSeq().GetDescr().Get().back();
    // The record is the same object asked about above, so a result remembered by its address would
    // still give the cd1 and cd2 titles.
    EXPECT_EQ(titles(U::GetStoredDeflines(first->GetSeq())), "cd3 three;");

    CRef<CSeq_entry> bare = ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 1 }, inst { repr raw, mol aa, length 2, seq-data "
        "iupacaa \"AC\" } }");
    EXPECT_FALSE(U::GetStoredDeflines(bare->GetSeq()));
}
