// The editable segment iterator over a delta bioseq's map.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/Seq_data.hpp>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// data ACGT, a gap of 5, data GG
const char* kDelta =
    "Seq-entry ::= seq { id { local str \"d\" }, inst { repr delta, mol dna, length 11,"
    " ext delta { literal { length 4, seq-data iupacna \"ACGT\" }, literal { length 5 },"
    " literal { length 2, seq-data iupacna \"GG\" } } } }";

// Each object parses the entry anew into its own scope, so edits made in one test or case do not
// show in another.
struct SDelta {
    CRef<CScope> scope;
    CBioseq_EditHandle seq;
    SDelta(void) : scope(new CScope(*CObjectManager::GetInstance()))
    {
        CSeq_entry_Handle entry = scope->AddTopLevelSeqEntry(*ReadEntry(kDelta));
        // The editable iterator is built from an edit handle. The plain handle from the entry
        // would only serve for reading.
        seq = scope->GetEditHandle(entry.GetSeq());
    }
    CSeqMap_I Begin(void) { return CSeqMap_I(seq, SSeqMapSelector()); }
    // type, position and length of each segment
    std::string Layout(void)
    {
        std::string ret;
        // The loop stops before the end segment, so the text lists real segments alone: for the
        // entry as read, positions 0, 4 and 9 with lengths 4, 5 and 2. Comparing two such texts
        // shows whether an edit left the map as it was.
        for (CSeqMap_CI it(seq, SSeqMapSelector()); it; ++it) {
            ret += std::to_string(int(it.GetType())) + "@" + std::to_string(it.GetPosition()) +
                "+" + std::to_string(it.GetLength()) + " ";
        }
        return ret;
    }
};

void ExpectSeqMapError(const std::function<void()>& call, int code, const std::string& text)
{
    try {
        // Both the code and the exact message are checked. An exception of another type is not
        // caught here and fails the test by itself.
        call();
        ADD_FAILURE() << text;
    }
    catch (const CSeqMapException& e) {
        EXPECT_EQ(e.GetErrCode(), code) << text;
        EXPECT_EQ(e.GetMsg(), text);
    }
}

} // namespace

TEST(SeqMapEdit, SequenceRoundTripsThroughCodings)
{
    SDelta d;
    CSeqMap_I it = d.Begin();
    std::string residues;
    it.GetSequence(residues, CSeqUtil::e_Iupacna);
    EXPECT_EQ(residues, "ACGT");
    // The coding of the given residues and the coding to store them in are separate arguments.
    // Five residues replace four, so the segment grows and its data change to the two-bit form.
    it.SetSequence("TTGCA", CSeqUtil::e_Iupacna, CSeq_data::e_Vorn2na);
    EXPECT_EQ(it.GetLength(), 5u);
    EXPECT_EQ(it.GetData().Which(), CSeq_data::e_Vorn2na);
    it.GetSequence(residues, CSeqUtil::e_Iupacna);
    EXPECT_EQ(residues, "TTGCA");
    ++it;
    // The gap was at 4 and moves to 5, since the step forward uses the new length of the edited
    // segment.
    EXPECT_EQ(it.GetPosition(), 5u);
    EXPECT_EQ(it.GetType(), CSeqMap::eSegGap);
    // an empty buffer makes an empty segment, and reading it leaves the
    // caller's buffer alone
    CSeqMap_I first = d.Begin();
    first.SetSequence("", CSeqUtil::e_Iupacna, CSeq_data::e_Iupacna);
    EXPECT_EQ(first.GetLength(), 0u);
    std::string kept("keep");
    first.GetSequence(kept, CSeqUtil::e_Iupacna);
    EXPECT_EQ(kept, "keep");
}

TEST(SeqMapEdit, UnsupportedCodingsAndSegmentsAreRefused)
{
    SDelta d;
    std::string before = d.Layout();
    CSeqMap_I it = d.Begin();
    // The input coding is fine; it is the storage coding that is refused. The insertion below must
    // fail in the same way before a segment is added, which the comparison of layouts confirms.
    ExpectSeqMapError([&] { it.SetSequence("AC", CSeqUtil::e_Iupacna, CSeq_data::e_Vornpna); },
                      CSeqMapException::eUnimplemented, "Unsupported seq-data type: vornpna");
    ExpectSeqMapError(
        [&] { it.InsertData("AC", CSeqUtil::e_Iupacna, CSeq_data::e_Gap); },
        CSeqMapException::eUnimplemented, "Unsupported seq-data type: gap");
    EXPECT_EQ(d.Layout(), before);
    ++it;
    std::string residues;
    // The iterator now stands on the gap, which has no residues to read.
    ExpectSeqMapError([&] { it.GetSequence(residues, CSeqUtil::e_Iupacna); },
                      CSeqMapException::eSegmentTypeError, "Invalid segment type");
    CSeqMap_I none;
    // A default-constructed iterator belongs to no map, and editing through it throws another
    // exception class than the segment errors above.
    EXPECT_THROW(none.Remove(), CCoreException);
}

TEST(SeqMapEdit, InPlaceChangesRefreshTheLength)
{
    // `next` is both the new length of the first segment and the expected position of the gap
    // after it. An iterator that kept the old length of 4 would step to the wrong position.
    struct SCase {
        const char* name;
        std::function<void(CSeqMap_I&)> edit;
        TSeqPos next;
    } cases[] = {
        {"SetGap", [](CSeqMap_I& it) { it.SetGap(10); }, 10},
        {"SetRef", [](CSeqMap_I& it) { it.SetRef(Id("lcl|other"), 0, 7); }, 7},
        {"SetSeq_data",
         [](CSeqMap_I& it) {
             CRef<CSeq_data> data(new CSeq_data);
             data->SetIupacna().Set("AAAAAA");
             it.SetSeq_data(6, *data);
         },
         6},
    };
    for (const auto& c : cases) {
        SDelta d;
        CSeqMap_I it = d.Begin();
        c.edit(it);
        EXPECT_EQ(it.GetLength(), c.next) << c.name;
        ++it;
        EXPECT_EQ(it.GetPosition(), c.next) << c.name;
        EXPECT_EQ(it.GetType(), CSeqMap::eSegGap) << c.name;
    }
}

TEST(SeqMapEdit, InsertAndRemove)
{
    SDelta d;
    std::string before = d.Layout();
    CSeqMap_I it = d.Begin();
    ++it;
    // Inserting puts a new segment before the current one and leaves the iterator on the new one.
    // With length 0 the position stays at 4.
    it.InsertGap(0, 0);
    EXPECT_EQ(it.GetPosition(), 4u);
    // After removal the iterator stands on the segment that followed, which is the original gap of
    // 5, so insertion and removal cancel out.
    it.Remove();
    EXPECT_EQ(d.Layout(), before);
    EXPECT_EQ(it.GetPosition(), 4u);
    EXPECT_EQ(it.GetType(), CSeqMap::eSegGap);

    CSeqMap_I first = d.Begin();
    first.InsertRef(Id("lcl|other"), 2, 3);
    EXPECT_EQ(first.GetType(), CSeqMap::eSegRef);
    EXPECT_EQ(first.GetPosition(), 0u);
    EXPECT_EQ(first.GetLength(), 3u);
    // Goes in front of the reference just inserted, so the order is CC at 0, the reference of 3 at
    // 2, and the original ACGT at 5. Two steps forward therefore reach position 5.
    first.InsertData("CC", CSeqUtil::e_Iupacna, CSeq_data::e_Iupacna);
    EXPECT_EQ(first.GetLength(), 2u);
    ++first;
    ++first;
    EXPECT_EQ(first.GetPosition(), 5u);
    std::string residues;
    first.GetSequence(residues, CSeqUtil::e_Iupacna);
    EXPECT_EQ(residues, "ACGT");
    // the end cannot go
    CSeqMap_I end = d.Begin();
    // The iterator turns false on the end segment, so the loop leaves it standing exactly there.
    while (end) {
        ++end;
    }
    ExpectSeqMapError([&] { end.Remove(); }, CSeqMapException::eSegmentTypeError,
                      "cannot remove end segment");
}
