// The repeat query filter: queries searched against a small repeats
// database get the stretches a repeat hits as mask, merged with their own.

#include "seqdb_writer.hpp"

#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/repeats_filter.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::tovin::test;
using vorn::tovin_test::CTempDir;

namespace {

// Bases from a fixed generator: no stretch of them repeats by chance.
std::string Bases(size_t n, Uint4 seed)
{
    // The generator's whole state is the seed, so equal arguments give equal strings, and the
    // arithmetic wraps around without harm because it is unsigned. Bits 16 and 17 pick the letter,
    // since the lowest bits of such a generator repeat after a few steps. Seed 1 becomes
    // 1103527590, whose two bits give 2, so that string starts with G.
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s += "ACGT"[(seed >> 16) & 3];
    }
    return s;
}

// Gives the reverse complement: the string is turned round first, then each letter is swapped, so
// AACG becomes CGTT. Whatever is not A, C or G turns into A, so the input must hold only the four
// plain bases.
std::string Complement(const std::string& s)
{
    std::string r(s.rbegin(), s.rend());
    for (char& c : r)
        c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
    return r;
}

// Packs four bases to a byte, the first in the top bits. A closing byte is added even when no base
// is left over, and its low two bits count the bases it carries. ACGTT gives 27 and then 193 (3 *
// 64 + 1); the 80 bases of the repeat give 20 full bytes and a 0.
seqdb_test::SNucleotideSeq Packed(const std::string& bases)
{
    seqdb_test::SNucleotideSeq s;
    const std::string codes = "ACGT";
    for (size_t i = 0; i + 4 <= bases.size(); i += 4) {
        int b = 0;
        for (size_t j = 0; j < 4; ++j)
            b = b * 4 + int(codes.find(bases[i + j]));
        s.packed += char(b);
    }
    const size_t rest = bases.size() % 4;
    int last = 0;
    for (size_t j = 0; j < 4; ++j)
        last = last * 4 + (j < rest ? int(codes.find(bases[bases.size() - rest + j])) : 0);
    s.packed += char(last | int(rest));
    return s;
}

typedef std::vector<std::pair<TSeqPos, TSeqPos>> TRanges;

// Both ends of a range are inclusive. A null location gives an empty list, so a missing mask shows
// up as a failed comparison and not as a crash.
TRanges Ranges(const CSeq_loc* loc)
{
    TRanges r;
    if (loc != nullptr)
        for (const auto& itv : loc->GetPacked_int().Get())
            r.push_back({itv->GetFrom(), itv->GetTo()});
    return r;
}

struct SRepeatFixture : SScopeFixture
{
    CTempDir dir;
    // Built from dir, which therefore has to stay declared before it.
    std::string db = dir.Path() + "/repeats";
    std::string repeat = Bases(80, 7);

    SRepeatFixture(void)
    {
        CRef<objects::CTovin_def_line_set> header =
            seqdb_test::DeflineSet(0, seqdb_test::SProfileHeader{"repeat", {"lcl|rep1"}});
        seqdb_test::WriteNucleotideVolume(db, {Packed(repeat)}, {header});
        // The repeat at 100 .. 179; its reverse complement at 50 .. 129; none.
        Add(MakeNucleotide("fwd", Bases(100, 1) + repeat + Bases(100, 2)));
        Add(MakeNucleotide("rev", Bases(50, 3) + Complement(repeat) + Bases(50, 4)));
        Add(MakeNucleotide("none", Bases(200, 5)));
    }
    // Makes a location of the packed kind, even for its single interval. Ranges reads that kind,
    // and the test of refused locations relies on it being neither whole nor a plain interval.
    static CRef<CSeq_loc> Mask(const std::string& id, TSeqPos from, TSeqPos to)
    {
        CRef<CSeq_loc> m(new CSeq_loc);
        m->SetPacked_int().AddInterval(*Whole(id)->GetId(), from, to);
        return m;
    }
};

}  // namespace

TEST(RepeatFilter, LocationVectorMasksHitsAndMerges)
{
    SRepeatFixture f;
    TSeqLocVector v;
    v.push_back(SSeqLoc(*SScopeFixture::Whole("fwd"), *f.scope));
    // A lower-case stretch ending three bases before the hit: within the
    // link distance of 5, so one interval.
    v.push_back(SSeqLoc(*SScopeFixture::Whole("fwd"), *f.scope, *f.Mask("fwd", 60, 96)));
    v.push_back(SSeqLoc(*SScopeFixture::Whole("rev"), *f.scope));
    // Held in a variable for the pointer comparison at the end: a query without a hit must keep
    // the very mask object it came with, not an equal copy.
    CRef<CSeq_loc> kept = f.Mask("none", 10, 20);
    v.push_back(SSeqLoc(*SScopeFixture::Whole("none"), *f.scope, *kept));
    Tovin_FindRepeatFilterLoc(v, f.db.c_str());

    EXPECT_EQ(Ranges(v[0].mask.GetPointer()), (TRanges{{100, 179}}));
    EXPECT_EQ(Ranges(v[1].mask.GetPointer()), (TRanges{{60, 179}}));
    // The repeat lies on the other strand here, yet the mask counts along the query as given: 50
    // bases come first, then the 80 of the repeat, 50 to 129.
    EXPECT_EQ(Ranges(v[2].mask.GetPointer()), (TRanges{{50, 129}}));
    EXPECT_EQ(v[3].mask.GetPointer(), kept.GetPointer());
}

TEST(RepeatFilter, QueryVectorReplacesRegionsOfHitQueries)
{
    SRepeatFixture f;
    CTovinQueryVector qv;
    TMaskedQueryRegions user = PackedSeqLocToMaskedQueryRegions(
        CConstRef<CSeq_loc>(f.Mask("fwd", 10, 20)), eProgTovinn, false);
    qv.AddQuery(CRef<CTovinSearchQuery>(
        new CTovinSearchQuery(*SScopeFixture::Whole("fwd"), *f.scope, user)));
    TMaskedQueryRegions none = PackedSeqLocToMaskedQueryRegions(
        CConstRef<CSeq_loc>(f.Mask("none", 1, 2)), eProgTovinn, false);
    qv.AddQuery(CRef<CTovinSearchQuery>(
        new CTovinSearchQuery(*SScopeFixture::Whole("none"), *f.scope, none)));
    Tovin_FindRepeatFilterLoc(qv, f.db.c_str());

    TRanges got;
    for (const auto& info : qv.GetMaskedRegions(0))
        got.push_back({info->GetInterval().GetFrom(), info->GetInterval().GetTo()});
    // The query's own stretch stays beside the hit, too far away to be joined with it. Each
    // stretch is expected twice in a row, and only the positions are compared.
    EXPECT_EQ(got, (TRanges{{10, 20}, {10, 20}, {100, 179}, {100, 179}}));
    EXPECT_EQ(qv.GetMaskedRegions(1).size(), none.size());
}

TEST(RepeatFilter, UntouchedWithoutRepeatFilteringOrNucleotideHandle)
{
    SRepeatFixture f;
    TSeqLocVector v;
    v.push_back(SSeqLoc(*SScopeFixture::Whole("fwd"), *f.scope));
    // The cast picks the overload that takes a handle; a bare nullptr would fit the one that takes
    // a database name as well.
    Tovin_FindRepeatFilterLoc(v, static_cast<const CTovinOptionsHandle*>(nullptr));
    CTovinNucleotideOptionsHandle off;
    // Naming the database turns filtering on; turn it off afterwards.
    off.SetOptions().SetRepeatFilteringDB(f.db.c_str());
    off.SetOptions().SetRepeatFiltering(false);
    Tovin_FindRepeatFilterLoc(v, &off);
    CTovinProteinOptionsHandle protein;
    protein.SetOptions().SetRepeatFiltering(true);
    protein.SetOptions().SetRepeatFilteringDB(f.db.c_str());
    Tovin_FindRepeatFilterLoc(v, &protein);
    // The same vector went through all three calls, so a mask set by any of them would show here.
    EXPECT_TRUE(v[0].mask.Empty());

    // The counterpart: the same vector does get its mask once a nucleotide handle has filtering
    // on, so the query had a hit to find all along.
    CTovinNucleotideOptionsHandle on;
    on.SetOptions().SetRepeatFiltering(true);
    on.SetOptions().SetRepeatFilteringDB(f.db.c_str());
    Tovin_FindRepeatFilterLoc(v, &on);
    EXPECT_EQ(Ranges(v[0].mask.GetPointer()), (TRanges{{100, 179}}));
}

TEST(RepeatFilter, QueryVectorRefusesOtherLocationsBeforeSearching)
{
    SRepeatFixture f;
    CTovinQueryVector qv;
    qv.AddQuery(CRef<CTovinSearchQuery>(
        new CTovinSearchQuery(*f.Mask("fwd", 0, 50), *f.scope)));
    try {
        // No database of that name: the location is refused first.
        Tovin_FindRepeatFilterLoc(qv, "no_such_repeats");
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        EXPECT_EQ(e.GetErrCode(), CTovinException::eInvalidArgument);
        EXPECT_EQ(e.GetMsg(),
                  "Only whole or int typed seq_loc is supported for CTovinQueryVector");
    }
}

TEST(RepeatFilter, DefaultRelativeNameIsFoundBelowTheDatabaseDirectory)
{
    // The strategy builder refuses absolute names and ".." here; the
    // default relative name is looked up below the database directories.
    SRepeatFixture f;
    CTempDir root;
    std::filesystem::create_directories(root.Path() + "/repeat");
    CRef<objects::CTovin_def_line_set> header =
        seqdb_test::DeflineSet(0, seqdb_test::SProfileHeader{"repeat", {"lcl|rep1"}});
    seqdb_test::WriteNucleotideVolume(root.Path() + "/repeat/repeat_9606", {Packed(f.repeat)},
                                      {header});
    // The variable belongs to the whole process, so it is set just around the search and removed
    // before the result is checked.
    setenv("TOVINDB", root.Path().c_str(), 1);
    CTovinNucleotideOptionsHandle on;
    on.SetOptions().SetRepeatFilteringDB("repeat/repeat_9606");
    TSeqLocVector v;
    v.push_back(SSeqLoc(*SScopeFixture::Whole("fwd"), *f.scope));
    Tovin_FindRepeatFilterLoc(v, &on);
    unsetenv("TOVINDB");
    EXPECT_EQ(Ranges(v[0].mask.GetPointer()), (TRanges{{100, 179}}));
}
