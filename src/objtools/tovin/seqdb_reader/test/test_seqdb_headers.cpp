// Volume headers: the writer's header file, ordinal ids inside and outside
// the whole database, filtering by lists and membership bit, the cache,
// and hostile header files.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"
#include "seqdbvolset.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

typedef std::vector<std::uint8_t> TSeq;

struct SHeaderFiles {
    CTempDir          dir;
    CSeqDBAtlasHolder holder{false, nullptr};
    CSeqDBAtlas&      atlas = holder.Get();
    CSeqDBLockHold    locked{atlas};

    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
    std::unique_ptr<CSeqDBVol> Open(const std::string& name, int start = 0,
                                    CSeqDBGiList* user = nullptr,
                                    CSeqDBNegativeList* neg = nullptr)
    {
        return std::unique_ptr<CSeqDBVol>(
            new CSeqDBVol(atlas, Path(name), 'p', user, neg, start, locked));
    }

    // A volume of one-residue sequences whose headers are the given sets
    // (null: no definition lines).
    void Volume(const std::string& name, const std::vector<CRef<CTovin_def_line_set>>& sets)
    {
        std::string phr;
        std::vector<std::uint32_t> offsets;
        for (const auto& s : sets) {
            offsets.push_back(static_cast<std::uint32_t>(phr.size()));
            if (s)
                phr += BerBytes(*s);
        }
        offsets.push_back(static_cast<std::uint32_t>(phr.size()));
        WriteBytes(Path(name) + ".pin", ProteinIndexBytes("", DefaultDate(),
                                                          std::vector<std::uint32_t>(sets.size(), 1),
                                                          offsets));
        WriteBytes(Path(name) + ".phr", phr);
        WriteBytes(Path(name) + ".psq",
                   ProteinSequenceBytes(std::vector<TSeq>(sets.size(), TSeq(1, 1))));
    }
};

// A set of one line per entry, each line with the given ids.
CRef<CTovin_def_line_set> s_Set(std::initializer_list<std::vector<const char*>> lines)
{
    CRef<CTovin_def_line_set> set(new CTovin_def_line_set);
    int n = 0;
    for (const auto& ids : lines) {
        CRef<CTovin_def_line> line(new CTovin_def_line);
        line->SetTitle("line " + std::to_string(n++));
        line->SetSeqid();
        for (const char* id : ids)
            line->SetSeqid().push_back(CRef<CSeq_id>(new CSeq_id(id)));
        set->Set().push_back(line);
    }
    return set;
}

std::vector<std::string> s_Titles(const CRef<CTovin_def_line_set>& set)
{
    std::vector<std::string> titles;
    if (set)
        for (const auto& line : set->Get())
            titles.push_back(line->GetTitle());
    return titles;
}

int s_OrdinalTag(const CTovin_def_line_set& set)
{
    return set.Get().front()->GetSeqid().front()->GetGeneral().GetTag().GetId();
}

}  // namespace

TEST(SeqDBHeaderFile, WriterEncodesOneSetPerProfile)
{
    SHeaderFiles f;
    const std::vector<TSeq> consensus = {{1, 2}, {3}};
    WriteProfileVolume(f.Path("db"), ConsensusFixture(consensus), consensus, "t", DefaultDate(),
                       {{"first", {}}, {"ab", {"gi|7"}}});
    auto vol = f.Open("db");

    // Entry 1 by hand: a set of one line (title "ab", ids gnl|TV_ORD_ID|1
    // and gi|7), every length indefinite.
    const std::string eoc(2, '\0');
    const std::string title = std::string("\xA0\x80\x1A\x02" "ab", 6) + eoc;
    const std::string ordinal = std::string("\xAA\x80\x30\x80", 4)                   // general
                                + "\xA0\x80\x1A\x09TV_ORD_ID" + eoc                   // db
                                + std::string("\xA1\x80\xA0\x80\x02\x01\x01", 7)      // tag id 1
                                + eoc + eoc + eoc + eoc;
    const std::string gi = std::string("\xAB\x80\x02\x01\x07", 5) + eoc;
    const std::string seqids = std::string("\xA1\x80\x30\x80", 4) + ordinal + gi + eoc + eoc;
    const std::string expected =
        std::string("\x30\x80\x30\x80", 4) + title + seqids + eoc + eoc;
    const CTempString stored = vol->x_GetHdrAsn1Binary(1, f.locked);
    EXPECT_EQ(expected, std::string(stored.data(), stored.size()));

    CRef<CTovin_def_line_set> first = vol->GetFilteredHeader(0, f.locked);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::vector<std::string>{"first"}, s_Titles(first));
    EXPECT_EQ(0, s_OrdinalTag(*first));
    EXPECT_EQ(2u, vol->GetSeqIDs(1, f.locked).size());
}

// A hit in a later volume must carry the OID of the whole database when
// the volume is read inside it, and its own when it is read alone.
TEST(SeqDBHeaderFile, OrdinalIdsAreDatabaseWideOnlyInsideTheDatabase)
{
    SHeaderFiles f;
    const std::vector<std::string> paths = WriteProfileDatabase(
        f.dir.Path(), "three", {{{{1, 2}, {3}}, "A"}, {{{4}, {5, 6}, {7}}, "B"}, {{{8}}, "C"}});
    CSeqDBVolSet whole(f.atlas, paths, 'p', nullptr, nullptr);
    ASSERT_EQ(3, whole.GetNumVols());
    for (int v = 0; v < whole.GetNumVols(); ++v) {
        const CSeqDBVol* vol = whole.GetVol(v);
        auto alone = f.Open(paths[v].substr(f.dir.Path().size() + 1));
        for (int k = 0; k < vol->GetNumOIDs(); ++k) {
            bool changed = false;
            CRef<CTovin_def_line_set> in_db = vol->x_GetHdrAsn1(k, true, &changed, f.locked);
            EXPECT_EQ(whole.GetVolOIDStart(v) + k, s_OrdinalTag(*in_db)) << v << " " << k;
            EXPECT_EQ(v != 0, changed) << v;
            // The filtered (and cached) header is adjusted the same way.
            EXPECT_EQ(whole.GetVolOIDStart(v) + k,
                      s_OrdinalTag(*vol->GetFilteredHeader(k, f.locked)));

            changed = false;
            EXPECT_EQ(k, s_OrdinalTag(*alone->x_GetHdrAsn1(k, true, &changed, f.locked)));
            EXPECT_FALSE(changed);
            EXPECT_EQ(k, s_OrdinalTag(*alone->GetFilteredHeader(k, f.locked)));
        }
    }
    // Without adjustment the stored local tag comes back.
    EXPECT_EQ(1, s_OrdinalTag(*whole.GetVol(1)->x_GetHdrAsn1(1, false, nullptr, f.locked)));
}

TEST(SeqDBHeaderFile, MembershipBitTestsTheFirstInteger)
{
    SHeaderFiles f;
    CRef<CTovin_def_line_set> set = s_Set({{"gi|1"}, {"gi|2"}, {"gi|3"}});
    auto line = set->Set().begin();
    (*line)->SetMemberships() = {4, 0};  // bit 2 set
    (*++line)->SetMemberships() = {3};
    f.Volume("v", {set});
    auto vol = f.Open("v");
    vol->SetMemBit(3);
    EXPECT_EQ(std::vector<std::string>{"line 0"}, s_Titles(vol->GetFilteredHeader(0, f.locked)));
    EXPECT_NO_THROW(vol->SetMemBit(3));
    auto err = ReaderError([&] { vol->SetMemBit(0); });
    EXPECT_EQ(CSeqDBException::eFileErr, err.first);
    EXPECT_EQ("MEMB_BIT error: conflicting bit found.", err.second);
    EXPECT_EQ(3, vol->GetMemBit());

    // The highest bit of the word, and a bit past it from a hostile alias.
    (*++line)->SetMemberships() = {int(0x80000000u)};
    f.Volume("w", {set});
    for (int bit : {32, 33}) {
        auto high = f.Open("w");
        high->SetMemBit(bit);
        EXPECT_EQ(bit == 32 ? std::vector<std::string>{"line 2"} : std::vector<std::string>{},
                  s_Titles(high->GetFilteredHeader(0, f.locked)))
            << bit;
    }
}

TEST(SeqDBHeaderFile, IdentifierListsFilterLines)
{
    SHeaderFiles f;
    f.Volume("v", {s_Set({{"gi|2", "gi|7"}, {"gi|2"}, {"gi|3"}, {"lcl|x"}})});

    struct SCase {
        const char* what;
        bool        user, volume, negative, negative_strings;
        std::vector<std::string> kept;
    };
    const SCase cases[] = {
        {"user list and volume list", true, true, false, false, {"line 0"}},
        {"user list alone", true, false, false, false, {"line 0", "line 1"}},
        // One id off the list is enough to keep a line.
        {"negative GI list", false, false, true, false, {"line 0", "line 2"}},
        {"negative list with strings judges text ids", false, false, true, true,
         {"line 0", "line 2", "line 3"}},
    };
    for (const SCase& c : cases) {
        CRef<CSeqDBGiList> user(new CSeqDBGiList), volume(new CSeqDBGiList);
        CRef<CSeqDBNegativeList> neg(new CSeqDBNegativeList);
        user->AddGi(2);
        volume->AddGi(7);
        neg->AppendGi(2);
        if (c.negative_strings)
            neg->AppendSi("other");
        auto vol = f.Open("v", 0, c.user ? user.GetPointer() : nullptr,
                          c.negative ? neg.GetPointer() : nullptr);
        if (c.volume)
            vol->AppendVolumeGiList(*volume);
        EXPECT_EQ(c.kept, s_Titles(vol->GetFilteredHeader(0, f.locked))) << c.what;

        // The removal is told, and the bytes handed on are re-encoded.
        std::vector<char> bytes;
        vol->x_GetFilteredBinaryHeader(0, bytes, f.locked);
        const std::string expected = BerBytes(*vol->GetFilteredHeader(0, f.locked));
        EXPECT_EQ(expected, std::string(bytes.begin(), bytes.end())) << c.what;
    }
}

TEST(SeqDBHeaderFile, CacheSlotsAndUnchangedBytes)
{
    SHeaderFiles f;
    std::vector<CRef<CTovin_def_line_set>> sets;
    for (int k = 0; k < 262; ++k)
        sets.push_back(k == 7 ? CRef<CTovin_def_line_set>() : s_Set({{"gi|1"}}));
    f.Volume("v", sets);
    auto vol = f.Open("v");

    CRef<CTovin_def_line_set> five = vol->GetFilteredHeader(5, f.locked);
    EXPECT_EQ(five.GetPointer(), vol->GetFilteredHeader(5, f.locked).GetPointer());
    // 261 takes the slot of 5, so 5 is decoded again.
    vol->GetFilteredHeader(261, f.locked);
    EXPECT_NE(five.GetPointer(), vol->GetFilteredHeader(5, f.locked).GetPointer());

    std::vector<char> bytes;
    vol->x_GetFilteredBinaryHeader(5, bytes, f.locked);
    const CTempString stored = vol->x_GetHdrAsn1Binary(5, f.locked);
    EXPECT_EQ(std::string(stored.data(), stored.size()), std::string(bytes.begin(), bytes.end()));

    // An empty entry has no definition lines.
    EXPECT_FALSE(vol->GetFilteredHeader(7, f.locked));
    EXPECT_TRUE(vol->GetSeqIDs(7, f.locked).empty());
    vol->x_GetFilteredBinaryHeader(7, bytes, f.locked);
    EXPECT_TRUE(bytes.empty());
    int value = 0;
    EXPECT_FALSE(vol->GetPig(7, value, f.locked));
}

TEST(SeqDBHeaderFile, GiNeedsTheGiIndexAndPigIgnoresTheFilter)
{
    SHeaderFiles f;
    CRef<CTovin_def_line_set> set = s_Set({{"sp|P1|", "gi|12"}});
    set->Set().front()->SetOther_info() = {-1, 55};
    set->Set().front()->SetMemberships() = {0};
    f.Volume("v", {set});

    int gi = 0, pig = 0;
    EXPECT_FALSE(f.Open("v")->GetGi(0, gi, f.locked));
    EXPECT_EQ(-1, gi);

    const auto isam = NumericIsamBytes({{12, 0}});
    WriteBytes(f.Path("v.pni"), isam.first);
    WriteBytes(f.Path("v.pnd"), isam.second);
    auto vol = f.Open("v");
    EXPECT_TRUE(vol->GetGi(0, gi, f.locked));
    EXPECT_EQ(12, gi);

    auto filtered = f.Open("v");
    filtered->SetMemBit(1);  // removes the only line
    EXPECT_TRUE(filtered->GetSeqIDs(0, f.locked).empty());
    EXPECT_FALSE(filtered->GetGi(0, gi, f.locked));
    EXPECT_TRUE(filtered->GetPig(0, pig, f.locked));
    EXPECT_EQ(55, pig);
}

TEST(SeqDBHeaderFile, HostileHeaderFiles)
{
    SHeaderFiles f;
    f.Volume("v", {s_Set({{"gi|1"}}), s_Set({{"gi|2"}})});
    const std::string phr = f.Path("v.phr");
    std::ifstream in(phr, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    // Cut short: the second entry's offsets lie past the end.
    WriteBytes(phr, bytes.substr(0, bytes.size() - 3));
    {
        auto vol = f.Open("v");
        auto err = ReaderError([&] { vol->GetFilteredHeader(1, f.locked); });
        EXPECT_EQ(CSeqDBException::eFileErr, err.first);
        EXPECT_NE(std::string::npos, err.second.find(phr)) << err.second;
        EXPECT_NO_THROW(vol->GetFilteredHeader(0, f.locked));
    }

    // Not BER: a decoding error, and nothing is cached for the OID.
    SHeaderFiles g;
    g.Volume("v", {s_Set({{"gi|1"}})});
    WriteBytes(g.Path("v.phr"), std::string(BerBytes(*s_Set({{"gi|1"}})).size(), '\x7F'));
    auto vol = g.Open("v");
    EXPECT_THROW(vol->GetFilteredHeader(0, g.locked), CSerialException);
    EXPECT_THROW(vol->GetFilteredHeader(0, g.locked), CSerialException);
}
