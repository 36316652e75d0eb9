// The scope-bound location mapper (sequence facts from the scope, mappings
// through sequence maps up and down) and the alignment mapper through a
// set of location conversions.

#include <objmgr/seq_loc_mapper.hpp>
#include <objmgr/seq_align_mapper.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>

#include "loc_text.hpp"
#include "test_data_loader.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using namespace loc_text;

namespace {

CSeq_id_Handle H(const std::string& name)
{
    return CSeq_id_Handle::GetHandle(CSeq_id("lcl|" + name));
}

std::string Int(const std::string& id, TSeqPos from, TSeqPos to,
                const std::string& strand = "")
{
    return "int { from " + std::to_string(from) + ", to " + std::to_string(to) +
           (strand.empty() ? "" : ", strand " + strand) + ", id local str \"" + id + "\" }";
}

/// "m" of 250: [0, 100) "a" [0, 99], [100, 150) a gap, [150, 250) "b"
/// [0, 99] on the minus strand; "a" and "b" of 100 raw residues.
struct SMapFixture
{
    CRef<CScope> scope;
    CBioseq_Handle master;

    SMapFixture(void) : scope(new CScope(*CObjectManager::GetInstance()))
    {
        std::string raw_a = "seq { id { local str \"a\" }, inst { repr raw, mol dna, length 100 } }";
        std::string raw_b = "seq { id { local str \"b\" }, inst { repr raw, mol dna, length 100 } }";
        std::string raw_p = "seq { id { local str \"p\" }, inst { repr raw, mol aa, length 30 } }";
        std::string m = "seq { id { local str \"m\" }, inst { repr delta, mol dna, length 250, "
                        "ext delta { loc " + Int("a", 0, 99) + ", literal { length 50 }, loc " +
                        Int("b", 0, 99, "minus") + " } } }";
        // The master and the sequences it refers to go in as one entry, so the references in the
        // delta resolve within this scope.
        scope->AddTopLevelSeqEntry(*ReadEntry(
            "Seq-entry ::= set { class segset, seq-set { " + m + ", " + raw_a + ", " + raw_b +
            ", " + raw_p + " } }"));
        // Can only be fetched after the entry is added. The fixture keeps the scope next to the
        // handle, so both last as long as the test's fixture object.
        master = scope->GetBioseqHandle(CSeq_id("lcl|m"));
    }
};

std::string Map(CSeq_loc_Mapper_Base& mapper, const std::string& loc)
{
    // A null result shows as "-". A result object with no choice set is not filtered here, so
    // tests that expect nothing to map look at the location themselves.
    CRef<CSeq_loc> dst = mapper.Map(*Loc(loc));
    return dst ? Text(*dst) : "-";
}

} // namespace

TEST(ScopeMapperInfo, SequenceFacts)
{
    // With a null scope, type and length are unknown, yet the id still counts as its own synonym,
    // hence the size of 1.
    CRef<CScope_Mapper_Sequence_Info> none(new CScope_Mapper_Sequence_Info(0));
    EXPECT_EQ(IMapper_Sequence_Info::eSeq_Unknown, none->GetSequenceType(H("a")));
    EXPECT_EQ(kInvalidSeqPos, none->GetSequenceLength(H("a")));
    IMapper_Sequence_Info::TSynonyms syns;
    none->CollectSynonyms(H("a"), syns);
    EXPECT_EQ(1u, syns.size());

    SMapFixture f;
    CRef<CScope_Mapper_Sequence_Info> info(new CScope_Mapper_Sequence_Info(f.scope.GetPointer()));
    EXPECT_EQ(IMapper_Sequence_Info::eSeq_Nuc, info->GetSequenceType(H("a")));
    EXPECT_EQ(IMapper_Sequence_Info::eSeq_Prot, info->GetSequenceType(H("p")));
    EXPECT_EQ(250u, info->GetSequenceLength(H("m")));
    EXPECT_EQ(IMapper_Sequence_Info::eSeq_Unknown, info->GetSequenceType(H("nowhere")));
    EXPECT_EQ(kInvalidSeqPos, info->GetSequenceLength(H("nowhere")));
    // The set still holds the synonym from the scopeless call, so it has to be emptied before the
    // check below can speak for this call.
    syns.clear();
    info->CollectSynonyms(H("nowhere"), syns);
    // With a scope that cannot find the sequence, not even the id itself is added. This differs
    // from the scopeless case above.
    EXPECT_TRUE(syns.empty());
}

TEST(ScopeMapper, ThroughSequenceMaps)
{
    SMapFixture f;
    struct SCase {
        CSeq_loc_Mapper::ESeqMapDirection dir;
        std::string loc;
        std::string result;
    };
    // "a" starts at master position 0, so its numbers stay the same. "b" lies reversed on 150 to
    // 249, so position p of "b" is master 249 - p: 10 to 19 becomes 230 to 239 with the strand
    // turned to minus. The down direction undoes the same sum.
    const SCase cases[] = {
        { CSeq_loc_Mapper::eSeqMap_Up, Int("a", 5, 14, "plus"), "m:5-14+" },
        { CSeq_loc_Mapper::eSeqMap_Up, Int("b", 10, 19, "plus"), "m:230-239-" },
        // already on the master: kept where it is
        { CSeq_loc_Mapper::eSeqMap_Up, Int("m", 120, 130), "m:120-130" },
        { CSeq_loc_Mapper::eSeqMap_Down, Int("m", 5, 14, "plus"), "a:5-14+" },
        { CSeq_loc_Mapper::eSeqMap_Down, Int("m", 230, 239, "plus"), "b:10-19-" },
    };
    for (const SCase& c : cases) {
        // The direction is fixed when the mapper is built, so each case has its own mapper over
        // the shared master.
        CSeq_loc_Mapper mapper(f.master, c.dir);
        EXPECT_EQ(c.result, Map(mapper, c.loc)) << c.loc;
    }
    // MapLocation on the handle must agree with the upward mapper for the same interval of "b".
    EXPECT_EQ("m:230-239-", Text(*f.master.MapLocation(*Loc(Int("b", 10, 19, "plus")))));
    // inside the gap the down mapper has nothing
    CSeq_loc_Mapper down(f.master, CSeq_loc_Mapper::eSeqMap_Down);
    CRef<CSeq_loc> in_gap = down.Map(*Loc(Int("m", 120, 130)));
    // Master 120 to 130 lies in the literal at 100 to 149, which refers to no sequence. A null
    // reference, a null location and an unset one are all accepted as having nothing mapped.
    EXPECT_TRUE(!in_gap || in_gap->IsNull() || in_gap->Which() == CSeq_loc::e_not_set);
    // depth 0 down: no ranges at all
    CSeq_loc_Mapper none(0, f.master, CSeq_loc_Mapper::eSeqMap_Down);
    // The same kind of interval maps to "a" in the table above, so the lack of a result here comes
    // from the depth of 0.
    CRef<CSeq_loc> unmapped = none.Map(*Loc(Int("m", 5, 14)));
    EXPECT_TRUE(!unmapped || unmapped->IsNull() || unmapped->Which() == CSeq_loc::e_not_set);
}

TEST(ScopeMapper, NoScopeNoRanges)
{
    // without ranges and scope a mapper only serves as an alignment
    // mapper's context (the alignment case below)
    CSeq_loc_Mapper by_locs(*Loc(Int("a", 0, 9)), *Loc(Int("z", 100, 109)), 0);
    // Source 0 to 9 onto 100 to 109 shifts by 100, so 3 to 5 becomes 103 to 105. The two given
    // locations are enough for this, with no scope to ask.
    EXPECT_EQ("z:103-105", Map(by_locs, Int("a", 3, 5)));
}

TEST(AlignMapperCvt, RowPieces)
{
    CRef<CSeq_align> align = Read<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, "
        "ids { local str \"s\", local str \"q\" }, "
        "starts { 100, 1000 }, lens { 100 }, strands { plus, plus } } }");
    struct SCase {
        bool minus_row;
        std::string result;
    };
    // one conversion of "s" [150, 400] onto "d" from 2000
    const SCase cases[] = {
        { false, "d q | -1 1000 50 | 2000 1050 50" },
        { true, "d q | 2000 1000 50 | -1 1050 50" },
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align> src(new CSeq_align);
        // A deep copy, because the next step may change a strand. Without it the minus case would
        // alter the alignment that the loop reads for its other cases.
        src->Assign(*align);
        if (c.minus_row) {
            src->SetSegs().SetDenseg().SetStrands()[0] = eNa_strand_minus;
        }
        CRef<CSeq_loc> empty(new CSeq_loc);
        empty->SetEmpty().Assign(CSeq_id("lcl|d"));
        CRef<CSeq_loc_Conversion> cvt(new CSeq_loc_Conversion(
            *empty, H("d"), CRange<TSeqPos>(2000, 2251), H("s"), 150, false, 0));
        CRef<CSeq_loc_Conversion_Set> set(new CSeq_loc_Conversion_Set(CHeapScope()));
        // Added for every index, so the conversion applies whichever index the alignment is
        // converted with.
        set->Add(*cvt, CSeq_loc_Conversion_Set::kAllIndexes);
        CRef<CSeq_align> dst;
        set->Convert(*src, &dst);
        ASSERT_TRUE(dst);
        const CDense_seg& ds = dst->GetSegs().GetDenseg();
        std::ostringstream out;
        for (const auto& id : ds.GetIds()) {
            out << IdText(*id) << " ";
        }
        for (size_t seg = 0; seg < size_t(ds.GetNumseg()); ++seg) {
            out << "|";
            for (size_t row = 0; row < 2; ++row) {
                // Starts are stored segment by segment with one value for each row, so the place
                // is segment times the row count of 2, plus the row. A start of -1 means that the
                // row has a gap in that segment.
                out << " " << ds.GetStarts()[seg * 2 + row];
            }
            // The space is written only between segments, because the whole text is compared
            // exactly.
            out << " " << ds.GetLens()[seg] << (seg + 1 < size_t(ds.GetNumseg()) ? " " : "");
        }
        EXPECT_EQ(c.result, out.str()) << c.minus_row;
    }
}
