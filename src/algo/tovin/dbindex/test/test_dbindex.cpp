// Index volume headers, super headers and loading, on volumes written by
// the test writer from the on-disk layout.

#include <algo/tovin/dbindex/dbindex_sp.hpp>

#include "dbindex_writer.hpp"

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovindbindex;
using namespace dbindex_test;

namespace {

std::string s_Path(const std::string& name)
{
    return ::testing::TempDir() + "dbindex_" + name;
}

// Runs f and gives back the message of the E it throws. An exception of another type passes
// through and fails the test. The code is written only when E is caught, so callers preset it to a
// value that no case expects.
template <class E>
std::string s_Thrown(const std::function<void()>& f, int* code = nullptr)
{
    try {
        f();
    } catch (const E& e) {
        if (code)
            *code = int(e.GetErrCode());
        return e.GetMsg();
    }
    return "nothing thrown";
}

SVolumeSpec s_Spec(void)
{
    SVolumeSpec spec;
    // Starting at 10 keeps sequence numbers apart from the subject indexes 0 to 2, so mixing them
    // up shows. The lengths 12, 10 and 9 cover both a full and a partly filled last byte.
    spec.first_seq = 10;
    spec.subjects = {"ACGTACGTTTGA", "GGGGACGTAC", "TTTTTTTTT"};
    return spec;
}

TEST(IndexHeader, KeyWidthAndByteOrder)
{
    std::string bytes(44, '\0');
    // Rewrites the width in the one shared buffer, so each call replaces the width set before it.
    auto with_width = [&](std::uint32_t w) {
        std::memcpy(&bytes[16], &w, 4);
        return bytes.data();
    };
    EXPECT_EQ(12u, ReadIndexHeader<false>(with_width(12)).hash_width);
    EXPECT_EQ("index header validation failed",
              s_Thrown<CDbIndex_Exception>([&] { ReadIndexHeader<false>(with_width(16)); }));
    // 201326592 is 0x0C000000, the bytes of 12 in reverse. A width that makes sense only when
    // swapped gets the endianness message, while 16 gets the plain one.
    EXPECT_EQ("possible index endianness mismatch: check if the index was created for the "
              "architecture with different endianness",
              s_Thrown<CDbIndex_Exception>([&] { ReadIndexHeader<true>(with_width(201326592)); }));
    // The stride and word hint bytes in the buffer are zero, so the values expected here can't
    // come from them; the legacy layout supplies its own.
    const SIndexHeader legacy = ReadIndexHeader<true>(with_width(12));
    EXPECT_EQ(5u, legacy.stride_length);
    EXPECT_EQ(28u, legacy.word_hint);
    EXPECT_EQ(5000000u, legacy.chunk_length);
    EXPECT_EQ(100u, legacy.chunk_overlap_length);
}

TEST(IndexHeader, DerivedValuesAndNames)
{
    const std::pair<std::uint64_t, std::uint64_t> bits[] = {{0, 1}, {1, 1}, {2, 2}, {5, 3},
                                                            {7, 3}, {8, 4}};
    for (const auto& b : bits)
        EXPECT_EQ(b.second, GetCodeBits(b.first)) << b.first;
    // Stride 5 takes 3 bits, so the bound is 1 << 6 = 64; stride 1 takes 1 bit and gives 1 << 2 =
    // 4.
    EXPECT_EQ(64u, GetMinOffset(5));
    EXPECT_EQ(4u, GetMinOffset(1));
    // The volume number is padded to two digits but not cut to them, and it is added even when the
    // name already ends in a number.
    EXPECT_EQ("x.07.idx", CIndexSuperHeader_Base::GenerateIndexVolumeName("x", 7));
    EXPECT_EQ("x.100.idx", CIndexSuperHeader_Base::GenerateIndexVolumeName("x", 100));
    EXPECT_EQ("db.00.00.idx", CIndexSuperHeader_Base::GenerateIndexVolumeName("db.00", 0));
    const CDbIndex::SOptions o = CDbIndex::DefaultSOptions();
    EXPECT_EQ(5u, o.stride);
    EXPECT_EQ(28u, o.ws_hint);
    EXPECT_EQ(12u, o.hkey_width);
}

TEST(IndexSuperHeader, ReadAndWrite)
{
    const std::string path = s_Path("sh.shd");
    CIndexSuperHeader<1>(500, 2).Save(path);
    CRef<CIndexSuperHeader_Base> read = GetIndexSuperHeader(path);
    EXPECT_EQ(500u, read->GetNumSeq());
    EXPECT_EQ(2u, read->GetNumVol());
    EXPECT_EQ(16u, read->GetSize());

    // The first two cases are both 20 bytes long, yet the second is refused for its version, so
    // the version counts before the size. The six-byte file ends inside its second word, and it is
    // reported at the version just as the empty file is.
    const struct { std::string bytes; int code; std::string msg; } cases[] = {
        {SuperHeaderBytes(0, 1, 1, 1) + "xxxx", 5, ": expected 16; got 20"},
        {SuperHeaderBytes(0, 2, 1, 1) + "xxxx", 4, ": 2"},
        {"", 1, "[" + path + "] at version"},
        {std::string(6, '\0'), 1, "[" + path + "] at version"},
        {SuperHeaderBytes(1, 1, 1, 1), 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        WriteFile(path, c.bytes);
        // Reset for each case, so that a code left by the case before can't satisfy the check.
        int code = -1;
        EXPECT_EQ(c.msg, s_Thrown<CIndexSuperHeader_Exception>(
                             [&] { GetIndexSuperHeader(path); }, &code));
        EXPECT_EQ(c.code, code);
    }
    int code = -1;
    const std::string dir = ::testing::TempDir();
    // A directory is reported in the same way as a missing file.
    EXPECT_EQ("file " + dir + " does not exist",
              s_Thrown<CIndexSuperHeader_Exception>([&] { GetIndexSuperHeader(dir); }, &code));
    EXPECT_EQ(0, code);
    const std::string nowhere = dir + "no/such/dir/x.shd";
    EXPECT_EQ("[" + nowhere + "] can not be created",
              s_Thrown<CIndexSuperHeader_Exception>(
                  [&] { CIndexSuperHeader<1>(1, 1).Save(nowhere); }, &code));
    EXPECT_EQ(2, code);
}

TEST(IndexVolume, NumberOfSequences)
{
    std::string bytes(44, '\0');
    const std::uint32_t first = 1000, stop = 1500;
    std::memcpy(&bytes[28], &first, 4);
    std::memcpy(&bytes[36], &stop, 4);
    const std::string path = s_Path("oids.idx");
    WriteFile(path, bytes);
    EXPECT_EQ(500u, GetIdxVolNumOIDs(path));
    // Twenty bytes end before the first sequence number at byte 28, so that is the field named in
    // the message.
    WriteFile(path, bytes.substr(0, 20));
    int code = -1;
    EXPECT_EQ("[" + path + "] at start oid",
              s_Thrown<CIndexSuperHeader_Exception>([&] { GetIdxVolNumOIDs(path); }, &code));
    EXPECT_EQ(1, code);
}

// Every key's list, read with the index, against a plain scan.
void s_CheckLists(const CDbIndex& index, const SVolumeSpec& spec)
{
    // The lists are reachable only through the implementation class. The assertion below leaves
    // this helper alone, not the test that called it.
    const auto* impl = dynamic_cast<const CDbIndex_Impl<false>*>(&index);
    ASSERT_NE(nullptr, impl);
    const COffsetData<CPreOrderedOffsetIterator>& od = *impl->GetOffsetData();
    const TKeyHits plain = ScanKeys(spec);
    const CSubjectMap& sm = index.GetSubjectMap();
    // The last table entry belongs to no key, hence the - 1.
    for (std::uint32_t key = 0; key < od.hash_table.size() - 1; ++key) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
        // Passing the key width as the word size asks for the whole list, with no entries held
        // back for being too short a match.
        CPreOrderedOffsetIterator it(od, od.offsets, key, spec.hkey_width);
        Uint4 value = 0, marker = 0;
        while (it.Next(value, marker)) {
            // Undoes the writer's packing. With stride 1, 65547 - 4 = 65543, whose high part is
            // subject 1 and low part position 7. The group number equals the subject only because
            // the writer makes one group per subject.
            const Uint4 rel = Uint4(value - od.min_offset);
            found.emplace_back(rel >> sm.group_bits, Uint4(od.stride * (rel & sm.group_mask)));
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
        const auto hit = plain.find(key);
        if (hit != plain.end()) {
            for (const SKeyHit& h : hit->second)
                expected.emplace_back(h.subject, h.pos);
        }
        // Vectors are compared, so the order within a list and any repeated entry count as well.
        EXPECT_EQ(expected, found) << "key " << key;
    }
}

TEST(IndexVolume, LoadsMappedAndInMemory)
{
    const SVolumeSpec spec = s_Spec();
    const std::string path = s_Path("vol.00.idx");
    WriteFile(path, VolumeBytes(spec));
    // The ids are parted by spaces as well as line breaks, and all three have to come out as
    // single entries.
    WriteFile(path + ".map", "lcl|a  lcl|b\nlcl|c\n");
    for (bool nomap : {false, true}) {
        SCOPED_TRACE(nomap);
        CRef<CDbIndex> index = CDbIndex::Load(path, nomap);
        ASSERT_TRUE(index.NotEmpty());
        EXPECT_EQ(10u, index->StartSeq());
        // The stop is exclusive: 10 plus three subjects.
        EXPECT_EQ(13u, index->StopSeq());
        EXPECT_EQ((std::vector<std::string>{"lcl|a", "lcl|b", "lcl|c"}), index->GetIdMap());
        // Lengths and data are asked for by sequence number, so 10 is the first subject and 12 the
        // third.
        EXPECT_EQ(12u, index->GetSeqLen(10));
        EXPECT_EQ(9u, index->GetSeqLen(12));
        // ACGT packed: 00 01 10 11.
        EXPECT_EQ(0x1B, index->GetSeqData(10)[0]);
        // GGGG packs to 10 10 10 10.
        EXPECT_EQ(0xAA, index->GetSeqData(11)[0]);
        EXPECT_EQ(5u, dynamic_cast<CDbIndex_Impl<false>&>(*index).Version());
        s_CheckLists(*index, spec);
        const auto& cs = index->GetSubjectMap().chunk_subjects;
        ASSERT_EQ(3u, cs.size());
        EXPECT_EQ(2u, cs.back().first);
    }
    // The same volume must still load without its id file, and then has no ids.
    CFile(path + ".map").Remove();
    EXPECT_TRUE(CDbIndex::Load(path)->GetIdMap().empty());
}

TEST(IndexVolume, LegacyVolumeIgnoresItsStrideWords)
{
    SVolumeSpec spec = s_Spec();
    spec.version = 5;
    // The lists have to be written at stride 5, since that is the stride the loader assumes for
    // this version whatever the header says.
    spec.stride = 5;
    spec.hkey_width = 4;
    spec.ws_hint = 28;
    std::string bytes = VolumeBytes(spec);
    // Overwrites the stride and word hint words after the volume is built, so the lists stay valid
    // and only the header disagrees.
    const std::uint32_t junk = 77;
    std::memcpy(&bytes[20], &junk, 4);
    std::memcpy(&bytes[24], &junk, 4);
    const std::string path = s_Path("legacy.idx");
    WriteFile(path, bytes);
    CRef<CDbIndex> index = CDbIndex::Load(path);
    ASSERT_TRUE(index.NotEmpty());
    EXPECT_EQ(5u, index->GetSubjectMap().stride);
    EXPECT_TRUE(index->GetHeader().legacy_layout);
}

TEST(IndexVolume, ListLevels)
{
    // ws_hint 28, key width 12, stride 5, word size 16: the level starts
    // at 3 and may drop to 1.
    const Uint4* no_image = nullptr;
    COffsetData_Base base(no_image, SImage(), 12, 5, 28);
    const Uint4 table[] = {1, 0};   // key 0's list starts at entry 1
    base.hash_table.data = table;
    base.hash_table.count = 2;
    // 198 is a multiple of 3 and 130 of 2, while 129 and 131 are odd and belong to level 1. 43
    // lies below the minimum offset of 64, so it is a marker and not a value. 70 follows it and is
    // returned although 3 does not divide it.
    const Uint4 list[] = {0, 66 * 3 - 66 % 3, 43, 70, 65 * 2, 129, 131, 0};
    SView<Uint4> offsets;
    offsets.data = list;
    offsets.count = 8;
    // At word size 16 the walk goes down through levels 3, 2 and 1 and returns every value. At 28
    // it may not leave level 3, so it stops at 130.
    const struct { std::uint64_t word_size; std::vector<Uint4> values; } cases[] = {
        {16, {list[1], 70, 130, 129, 131}},
        {28, {list[1], 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word_size);
        CPreOrderedOffsetIterator it(base, offsets, 0, c.word_size);
        std::vector<Uint4> got;
        Uint4 value = 0, marker = 0;
        while (it.Next(value, marker)) {
            got.push_back(value);
            if (marker) {
                EXPECT_EQ(43u, marker);
            }
        }
        EXPECT_EQ(c.values, got);
    }
    // Marker 43: left bound 5, right bound 3.
    EXPECT_EQ(5u, 43u >> GetCodeBits(5));
    EXPECT_EQ(3u, 43u & ((1u << GetCodeBits(5)) - 1));
}

TEST(IndexVolume, RemapKeepsTheSubjects)
{
    const std::string path = s_Path("remap.idx");
    WriteFile(path, VolumeBytes(s_Spec()));
    CRef<CDbIndex> index = CDbIndex::Load(path);
    index->Remap();
    // Remapping gives up the offset lists, but lengths and bases stay readable.
    EXPECT_EQ(nullptr, dynamic_cast<CDbIndex_Impl<false>&>(*index).GetOffsetData());
    EXPECT_EQ(10u, index->GetSeqLen(11));
    EXPECT_EQ(0xAA, index->GetSeqData(11)[0]);
}

TEST(IndexVolume, BadFiles)
{
    const std::string path = s_Path("bad.idx");
    int code = -1;
    EXPECT_EQ("can not open index",
              s_Thrown<CDbIndex_Exception>([&] { CDbIndex::Load(s_Path("none.idx")); }, &code));
    EXPECT_EQ(4, code);
    // An empty file has no version byte, and it is refused with the same error as an unknown
    // version.
    for (const std::string& bytes : {std::string(), std::string(1, '\x07')}) {
        WriteFile(path, bytes);
        EXPECT_EQ("wrong index version",
                  s_Thrown<CDbIndex_Exception>([&] { CDbIndex::Load(path); }, &code));
        EXPECT_EQ(2, code);
    }
    EXPECT_EQ(nullptr, MapFile(s_Path("none.idx")).get());
}

// A volume cut short anywhere, or with a value pointing outside its
// table, is refused as corrupt: never read outside the image.
TEST(IndexVolume, CorruptVolumesAreRefused)
{
    const std::string good = VolumeBytes(s_Spec());
    const std::string path = s_Path("corrupt.idx");
    // Starts at 1 because an empty file fails earlier, on its version. Every cut up to byte 100 is
    // tried; after that the step of 97, being one more than a multiple of 4, moves the cut through
    // all four places within a word.
    for (size_t cut = 1; cut < good.size(); cut += (cut < 100 ? 1 : 97)) {
        WriteFile(path, good.substr(0, cut));
        for (bool nomap : {false, true}) {
            int code = -1;
            EXPECT_EQ("corrupt index data",
                      s_Thrown<CDbIndex_Exception>([&] { CDbIndex::Load(path, nomap); }, &code))
                << cut;
            EXPECT_EQ(3, code);
        }
    }
    // The table follows the 44-byte header and the word at 44, which counts the list entries with
    // the placeholder included. The subject map starts right after that many words, and its second
    // word is the group bits.
    const size_t table = 48, lists = table + 4 * ((1u << 8) + 1);
    Uint4 t = 0;
    std::memcpy(&t, &good[44], 4);
    const size_t map = lists + 4 * t;
    // Changes one word in a copy, so each case differs from the good volume in a single place.
    auto patched = [&](size_t at, std::uint32_t value) {
        std::string b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    // Offsets here are built on the minimum of 4. 4 + (9 << 16) names group 9 where only 0 to 2
    // exist, and 4 + 500 names position 500 in a subject of 12 bases.
    const struct { const char* what; std::string bytes; } cases[] = {
        {"hash entry past the lists", patched(table + 4 * 5, t + 3)},
        {"list without its end", patched(lists + 4 * (t - 1), 7)},
        {"group bits of 32", patched(map + 4, 32)},
        {"end below first", patched(36, 3)},
        {"offset in no group", patched(lists + 4, 4 + (9u << 16))},
        {"offset past its group", patched(lists + 4, 4 + 500)},
        // the store holds 9 bytes, 36 bases
        {"word hint longer than the bases", patched(24, 37)},
        {"word hint near 2^32", patched(24, 0xdc000004)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.bytes);
        EXPECT_EQ("corrupt index data",
                  s_Thrown<CDbIndex_Exception>([&] { CDbIndex::Load(path); }));
    }
    // 36 is exactly the number of bases in the store, so the limit itself is still accepted.
    WriteFile(path, patched(24, 36));
    EXPECT_TRUE(CDbIndex::Load(path).NotEmpty());
}

} // namespace
