/*
 * Checks the text keys and binary records that SCacheInfo produces for the id and blob caches. The
 * key tests compare fixed strings, so a changed key format, which would no longer match stored
 * entries, fails here. The value tests store numbers, strings and blob id lists, compare exact
 * bytes where the layout matters, and read values back through CStringSource, whose Done tells
 * whether the parser used up the whole value. The last test also feeds altered records to
 * ParseBlob_ids, which either returns false or lets the source's exception through.
 */
#include <objtools/data_loaders/velbrin/cache/reader_cache.hpp>
#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>

#include "memory_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using vorn::objects::testing::Bytes;

namespace {

// A stored value read from the front, failing as the cache reader does.
class CStringSource : public SCacheInfo::IValueSource
{
public:
    explicit CStringSource(const std::string& bytes) : m_Bytes(bytes), m_Pos(0) {}
    const char* x_NextBytes(size_t count) override
    {
        // The remaining length is compared, not m_Pos + count, so a huge count cannot wrap around.
        // With 36 bytes and m_Pos at 28, a request for 4 returns the address of byte 28 and moves
        // m_Pos to 32.
        if (m_Bytes.size() - m_Pos < count) {
            VORN_THROW(CLoaderException, eLoaderFailed, "parse buffer overflow");
        }
        m_Pos += count;
        return m_Bytes.data() + m_Pos - count;
    }
    bool Done(void) override { return m_Pos == m_Bytes.size(); }
private:
    std::string m_Bytes;
    size_t m_Pos;
};

CFixedBlob_ids OneBlob(int sat, int sat_key, int sub_sat, int contents)
{
    CFixedBlob_ids::TList list;
    list.push_back(CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(sat, sat_key, sub_sat)), contents));
    return CFixedBlob_ids(list, 0);
}

} // namespace

TEST(CacheKeys, IdAndBlobKeys)
{
    EXPECT_EQ(SCacheInfo::GetIdKey(0), "0");
    EXPECT_EQ(SCacheInfo::GetIdKey(-5), "-5");
    EXPECT_EQ(SCacheInfo::GetIdKey(CSeq_id("gi|12345")), "12345");
    EXPECT_EQ(SCacheInfo::GetIdKey(CSeq_id("lcl|x1")), CSeq_id("lcl|x1").AsFastaString());
    EXPECT_EQ(SCacheInfo::GetIdKey(CSeq_id_Handle::GetHandle(CSeq_id("gi|77"))), "77");
    CSeq_id_Handle text = CSeq_id_Handle::GetHandle(CSeq_id("lcl|x1"));
    EXPECT_EQ(SCacheInfo::GetIdKey(text), text.AsString());

    // The sub_sat part appears only when it is not zero: sub_sat 0 gives 4-123, sub_sat 2 gives
    // 4.2-123. Negative numbers keep their sign next to the separator, hence the double dash in
    // -1--2.
    struct { int sat, sat_key, sub_sat; const char* key; } blobs[] = {
        {4, 123, 0, "4-123"}, {4, 123, 2, "4.2-123"}, {4, 7, 0, "4-7"}, {26, 1, 8, "26.8-1"},
        {-1, -2, 0, "-1--2"},
    };
    for (const auto& b : blobs) {
        EXPECT_EQ(SCacheInfo::GetBlobKey(CBlob_id(b.sat, b.sat_key, b.sub_sat)), b.key);
    }
}

TEST(CacheKeys, ChunkSubkeys)
{
    // Two chunk ids give subkeys without numbers: -1 an empty one and 2147483647 the word ext. The
    // others join chunk id and version, so 3 and 12 give 3-12. GetBlobSubkey takes the version
    // first, unlike the order of these fields.
    struct { int chunk_id, split_version; const char* subkey; } cases[] = {
        {-1, 12, ""}, {2147483647, 12, "ext"}, {3, 7, "3-7"}, {3, 12, "3-12"}, {0, -1, "0--1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SCacheInfo::GetBlobSubkey(c.split_version, c.chunk_id), c.subkey);
    }
}

TEST(CacheKeys, BlobIdsSubkeyHashesLongNameLists)
{
    std::string d24(24, 'D');
    // Each name adds itself and a semicolon: four names of 24 make 4 * 25 = 100 characters and
    // stay as they are, while one more character makes 101 and brings in the hash. The expected
    // subkey is then 7 + 18 + 3 * 25 = 100 long, and the last name survives only in the true
    // subkey.
    std::string cut100 = "Blobs8;#7895e5ba7f54ef3a;" + std::string(24, 'A') + ";" +
        std::string(24, 'B') + ";" + std::string(24, 'C') + ";";
    struct {
        const char* what;
        std::vector<std::string> names;
        std::string subkey;
        std::string true_subkey;
    } cases[] = {
        {"no names", {}, "Blobs8", ""},
        {"one accession", {"NA000001.1"}, "Blobs8;NA000001.1", ""},
        {"names in byte order", {"b", "B", "a"}, "Blobs8;B;a;b", ""},
        {"exactly 100", {std::string(24, 'A'), std::string(24, 'B'), std::string(24, 'C'), d24},
         "Blobs8;" + std::string(24, 'A') + ";" + std::string(24, 'B') + ";" +
         std::string(24, 'C') + ";" + d24, ""},
        {"101", {std::string(24, 'A'), std::string(24, 'B'), std::string(24, 'C'), d24 + "D"},
         cut100, cut100 + d24 + "D"},
    };
    // Index 4 is the 101 case, so a case inserted before it has to move this index too.
    ASSERT_EQ(cases[4].subkey.size(), 100u);
    for (const auto& c : cases) {
        SAnnotSelector sel;
        for (const auto& name : c.names) {
            sel.IncludeNamedAnnotAccession(name);
        }
        std::string subkey, true_subkey;
        SCacheInfo::GetBlob_idsSubkey(&sel, subkey, true_subkey);
        EXPECT_EQ(subkey, c.subkey) << c.what;
        EXPECT_EQ(true_subkey, c.true_subkey) << c.what;
    }
    std::string subkey, true_subkey;
    SCacheInfo::GetBlob_idsSubkey(nullptr, subkey, true_subkey);
    EXPECT_EQ(subkey, "Blobs8");
    EXPECT_EQ(true_subkey, "");
}

TEST(CacheValues, NumbersAndHashRecordAreBigEndian)
{
    std::string hash;
    SCacheInfo::StoreInt4(hash, 0);
    SCacheInfo::StoreBool(hash, true);
    SCacheInfo::StoreBool(hash, false);
    EXPECT_EQ(hash, Bytes({0, 0, 0, 0, 1, 0}));

    std::string gi;
    SCacheInfo::StoreInt8(gi, -1);
    SCacheInfo::StoreInt8(gi, 12345);
    // The bytes 0x30 0x39 are 12345, as 48 * 256 + 57. The value -1 fills eight bytes with 0xFF
    // and has to keep its sign on the way back.
    EXPECT_EQ(gi, std::string(8, '\xFF') + Bytes({0, 0, 0, 0, 0, 0, 0x30, 0x39}));
    CStringSource in(gi);
    EXPECT_EQ(SCacheInfo::ParseInt8(in), -1);
    EXPECT_EQ(SCacheInfo::ParseInt8(in), 12345);
    EXPECT_TRUE(in.Done());

    std::string s;
    SCacheInfo::StoreString(s, std::string(5000, 'x'));
    CStringSource str(s);
    EXPECT_EQ(SCacheInfo::ParseString(str), std::string(5000, 'x'));
    EXPECT_TRUE(str.Done());
}

TEST(CacheValues, BlobIdListRoundTripsAndRefusesForeignValues)
{
    std::string stored = SCacheInfo::StoreBlob_ids(OneBlob(4, 123, 2, 0x49F), "");
    // Nine big-endian words of four bytes make 36: magic, state 0, count 1, sat 4, sub_sat 2,
    // sat_key 123, mask 0x49F, no names, and an annotation string of length 0. In the record
    // sub_sat comes before sat_key.
    EXPECT_EQ(stored, Bytes({0x32, 0xFD, 0x01, 0x08, 0, 0, 0, 0, 0, 0, 0, 1,
                             0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 123, 0, 0, 0x04, 0x9F,
                             0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(stored.size(), 36u);

    CFixedBlob_ids back;
    CStringSource in(stored);
    ASSERT_TRUE(SCacheInfo::ParseBlob_ids(in, "", back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(*back.begin()->GetBlob_id(), CBlob_id(4, 123, 2));
    EXPECT_EQ(back.begin()->GetContentsMask(), 0x49F);
    EXPECT_EQ(back.GetState(), 0);

    // names and annotation info, and the true subkey after the entries
    CRef<CBlob_Annot_Info> annot(new CBlob_Annot_Info);
    annot->AddNamedAnnotName("NA2");
    annot->AddNamedAnnotName("NA1");
    CRef<CID2S_Seq_annot_Info> annot_info(new CID2S_Seq_annot_Info);
    annot_info->SetName("NA1");
    annot->AddAnnotInfo(*annot_info);
    CFixedBlob_ids::TList list;
    list.push_back(CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(26, 1, 8)), 0x2000));
    list.back().SetAnnotInfo(annot);
    std::string named = SCacheInfo::StoreBlob_ids(CFixedBlob_ids(list, 0), "Blobs8;#full");
    CStringSource named_in(named);
    // The list from the first parse is still in back, so the checks below also need ParseBlob_ids
    // to replace its content.
    ASSERT_TRUE(SCacheInfo::ParseBlob_ids(named_in, "Blobs8;#full", back));
    const CBlob_Annot_Info& got = *back.begin()->GetAnnotInfo();
    EXPECT_EQ(got.GetNamedAnnotNames().size(), 2u);
    ASSERT_EQ(got.GetAnnotInfo().size(), 1u);
    EXPECT_TRUE(got.GetAnnotInfo().front()->Equals(*annot_info));

    std::string bad_magic = stored;
    bad_magic[3] = 9;
    // Bytes 8 to 11 hold the entry count. The record claims 0xFFFFFFFF entries with only 24 bytes
    // left, so parsing has to stop at the source's exception.
    std::string huge_count = stored.substr(0, 8) + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) +
        stored.substr(12);
    // A cut at 30 bytes falls inside the name count, which occupies bytes 28 to 31. A missing true
    // subkey also runs off the end, because the parser expects one more string there.
    struct {
        const char* what;
        std::string bytes;
        std::string true_subkey;
        bool overflow;          // cut short: the reader's failure, else refused
    } refused[] = {
        {"other magic", bad_magic, "", false},
        {"trailing byte", stored + "x", "", false},
        {"other true subkey", named, "Blobs8;#other", false},
        {"true subkey missing", stored, "Blobs8;#full", true},
        {"cut short", stored.substr(0, 30), "", true},
        {"huge count on a short value", huge_count, "", true},
    };
    for (const auto& c : refused) {
        CStringSource src(c.bytes);
        CFixedBlob_ids ids;
        if (c.overflow) {
            EXPECT_THROW(SCacheInfo::ParseBlob_ids(src, c.true_subkey, ids), CLoaderException)
                << c.what;
        }
        else {
            EXPECT_FALSE(SCacheInfo::ParseBlob_ids(src, c.true_subkey, ids)) << c.what;
        }
    }
}
