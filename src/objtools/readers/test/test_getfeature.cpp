// Feature look-up over a feature file and its index written by the tests.

#include <objtools/readers/getfeature.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

struct SFeat {
    std::string id;
    std::uint32_t from;
    std::uint32_t end;
    std::string text;
};

std::string s_Record(const SFeat& f)
{
    std::string rec(100, '\0');
    memcpy(&rec[0], f.id.data(), std::min<size_t>(f.id.size(), 24));
    memcpy(&rec[24], &f.from, 4);
    memcpy(&rec[28], &f.end, 4);
    memcpy(&rec[32], f.text.data(), std::min<size_t>(f.text.size(), 68));
    return rec;
}

std::string s_IndexRecord(const std::string& id, std::uint32_t offset)
{
    std::string rec(28, '\0');
    memcpy(&rec[0], id.data(), std::min<size_t>(id.size(), 24));
    memcpy(&rec[24], &offset, 4);
    return rec;
}

void s_Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

class CGetFeatureTest : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        const std::string stem = "/tmp/getfeature_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_Feat = stem + ".feat";
        m_Index = stem + ".idx";
    }
    void TearDown(void) override
    {
        std::remove(m_Feat.c_str());
        std::remove(m_Index.c_str());
    }

    /// Writes the features in order and indexes each id's first record.
    void Write(const std::vector<SFeat>& feats)
    {
        std::string data, index;
        for (const SFeat& f : feats) {
            if (index.empty()  ||  f.id != m_LastId) {
                index += s_IndexRecord(f.id, std::uint32_t(data.size()));
                m_LastId = f.id;
            }
            data += s_Record(f);
        }
        s_Write(m_Feat, data);
        s_Write(m_Index, index);
    }

    static std::vector<std::string> Texts(const std::vector<SFeatInfo*>& feats)
    {
        std::vector<std::string> out;
        for (const SFeatInfo* f : feats) {
            out.push_back(f->featureText);
        }
        return out;
    }

    std::string m_Feat;
    std::string m_Index;
    std::string m_LastId;
};

const std::vector<SFeat> kTwoIds = {
    {"gi|1", 0, 10, "one"},
    {"gi|9", 0, 100, "first"},
    {"gi|9", 100, 200, "second"},
    {"gi|9", 250, 300, "third"},
    {"gi|9", 400, 500, "fourth"},
    {"gi|9", 600, 700, "fifth"},
};

TEST_F(CGetFeatureTest, OverlapsAndNeighbours)
{
    Write(kTwoIds);
    struct SCase {
        TSeqPos from, to_open;
        int max_count;
        std::vector<std::string> found;
        const char* before;
        const char* after;
    } cases[] = {
        // Between two features: nothing inside, both neighbours.
        {310, 390, 2, {}, "third", "fourth"},
        // A feature ending at the range's start is before it, one starting
        // at its end is after it.
        {300, 400, 2, {}, "third", "fourth"},
        // Three overlap; the maximum keeps the first two, no neighbour after.
        {50, 260, 2, {"first", "second"}, nullptr, nullptr},
        {50, 260, 5, {"first", "second", "third"}, nullptr, "fourth"},
        // The last feature wholly before wins.
        {450, 460, 2, {"fourth"}, "third", "fifth"},
        // Past every feature of the id: the next id's record ends the scan.
        {800, 900, 2, {}, "fifth", nullptr},
        {0, 1, 2, {"first"}, nullptr, "second"},
    };
    CGetFeature lookup(m_Feat, m_Index);
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to_open));
        SFeatInfo* before = nullptr;
        SFeatInfo* after = nullptr;
        const std::vector<SFeatInfo*>& found =
            lookup.GetFeatInfo("gi|9", CRange<TSeqPos>(c.from, c.to_open), before, after,
                               c.max_count);
        EXPECT_EQ(c.found, Texts(found));
        EXPECT_EQ(c.before ? std::string(c.before) : "<none>",
                  before ? before->featureText : "<none>");
        EXPECT_EQ(c.after ? std::string(c.after) : "<none>",
                  after ? after->featureText : "<none>");
    }
}

TEST_F(CGetFeatureTest, RangesAreHalfOpen)
{
    Write(kTwoIds);
    CGetFeature lookup(m_Feat, m_Index);
    SFeatInfo* before = nullptr;
    SFeatInfo* after = nullptr;
    const std::vector<SFeatInfo*>& found =
        lookup.GetFeatInfo("gi|9", CRange<TSeqPos>(120, 130), before, after, 2);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(100u, found[0]->range.GetFrom());
    EXPECT_EQ(200u, found[0]->range.GetToOpen());
    ASSERT_TRUE(before);
    EXPECT_EQ(100u, before->range.GetToOpen());
}

TEST_F(CGetFeatureTest, AbsentIdsAndUnreadableFiles)
{
    Write(kTwoIds);
    SFeatInfo* before = nullptr;
    SFeatInfo* after = nullptr;
    {
        // Not in the index: the scan starts at offset 0, whose record is
        // another id's.
        CGetFeature lookup(m_Feat, m_Index);
        EXPECT_TRUE(lookup.GetFeatInfo("gi|7", CRange<TSeqPos>(0, 1000), before, after, 2)
                        .empty());
        // An id that is a prefix of an indexed one is not that id.
        EXPECT_TRUE(lookup.GetFeatInfo("gi|", CRange<TSeqPos>(0, 1000), before, after, 2)
                        .empty());
        // The first id, indexed at offset 0.
        EXPECT_EQ(std::vector<std::string>{"one"},
                  Texts(lookup.GetFeatInfo("gi|1", CRange<TSeqPos>(0, 5), before, after, 2)));
    }
    for (const std::string& missing : {std::string("feat"), std::string("index")}) {
        SCOPED_TRACE(missing);
        CGetFeature lookup(missing == "feat" ? m_Feat + ".none" : m_Feat,
                           missing == "index" ? m_Index + ".none" : m_Index);
        EXPECT_TRUE(lookup.GetFeatInfo("gi|9", CRange<TSeqPos>(0, 1000), before, after, 2)
                        .empty());
    }
    EXPECT_EQ(nullptr, before);
    EXPECT_EQ(nullptr, after);
}

TEST_F(CGetFeatureTest, TruncatedAndCorruptFiles)
{
    Write(kTwoIds);
    std::string data;
    for (const SFeat& f : kTwoIds) {
        data += s_Record(f);
    }
    SFeatInfo* before = nullptr;
    SFeatInfo* after = nullptr;

    // The last record is cut short: it is dropped, the earlier ones stay.
    s_Write(m_Feat, data.substr(0, data.size() - 1));
    {
        CGetFeature lookup(m_Feat, m_Index);
        EXPECT_EQ(std::vector<std::string>{"fourth"},
                  Texts(lookup.GetFeatInfo("gi|9", CRange<TSeqPos>(450, 900), before, after,
                                           5)));
        EXPECT_EQ(nullptr, after);
    }

    // An index offset past the end of the feature file finds nothing, and
    // a short index record is not read.
    s_Write(m_Feat, data);
    s_Write(m_Index, s_IndexRecord("gi|9", 100000) + s_IndexRecord("gi|1", 0).substr(0, 27));
    {
        CGetFeature lookup(m_Feat, m_Index);
        EXPECT_TRUE(lookup.GetFeatInfo("gi|9", CRange<TSeqPos>(0, 1000), before, after, 2)
                        .empty());
        // The cut record of gi|1 is no entry: the scan starts at 0 anyway.
        EXPECT_EQ(1u, lookup.GetFeatInfo("gi|1", CRange<TSeqPos>(0, 5), before, after, 2)
                          .size());
    }

    // Ids and texts that fill their fields without a zero byte stay within
    // their fields.
    const std::string long_id(24, 'x');
    const std::string long_text(68, 't');
    s_Write(m_Feat, s_Record({long_id, 0, 10, long_text}) + s_Record({"gi|1", 0, 5, "z"}));
    s_Write(m_Index, s_IndexRecord(long_id, 0));
    {
        CGetFeature lookup(m_Feat, m_Index);
        const std::vector<SFeatInfo*>& found =
            lookup.GetFeatInfo(long_id, CRange<TSeqPos>(0, 5), before, after, 2);
        ASSERT_EQ(1u, found.size());
        EXPECT_EQ(long_text, found[0]->featureText);
    }
}

TEST_F(CGetFeatureTest, IndexReadOncePerId)
{
    Write(kTwoIds);
    CGetFeature lookup(m_Feat, m_Index);
    SFeatInfo* before = nullptr;
    SFeatInfo* after = nullptr;
    EXPECT_EQ(1u, lookup.GetFeatInfo("gi|9", CRange<TSeqPos>(0, 10), before, after, 2).size());
    // The open index now points gi|9 at gi|1's record; the cached offset
    // still finds gi|9's features.
    s_Write(m_Index, s_IndexRecord("gi|9", 0));
    EXPECT_EQ(std::vector<std::string>{"second"},
              Texts(lookup.GetFeatInfo("gi|9", CRange<TSeqPos>(150, 160), before, after, 2)));
}

}  // namespace
