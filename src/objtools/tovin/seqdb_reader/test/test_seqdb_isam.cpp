// Identifier indexes over writer-made and hand-made index files: numeric
// and text lookups, bounds, damaged headers and the writer's string index.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbisam.hpp>

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Tests that write an index file and its data file into a temporary directory, open the pair as a
// CSeqDBIsam and compare what the lookups return. The fixture holds the directory, the atlas and
// its lock: Write stores the bytes and returns the base name that Open needs, and the lookups are
// handed the fixture's lock holder. Index bytes come from writer helpers, or are put together word
// by word where a test needs a special layout. The fixture is declared before the index
// references, so these are released before the lock and the atlas.
struct SIsamFiles {
    CTempDir          dir;
    CSeqDBAtlasHolder holder{false, nullptr};
    // Member order matters: the reference needs the holder built first and the lock needs the
    // reference. Destruction runs backwards, so the lock ends before its atlas and the directory
    // goes last.
    CSeqDBAtlas&      atlas = holder.Get();
    CSeqDBLockHold    locked{atlas};
    int               written = 0;

    // Each index under a base name of its own: the atlas keeps file sizes.
    std::string Write(char letter, const std::pair<std::string, std::string>& files)
    {
        // The first call with letter 'n' makes v0.pni and v0.pnd; the 'p' matches the one Open
        // passes.
        const std::string base = dir.Path() + "/v" + std::to_string(written++);
        WriteBytes(base + ".p" + letter + "i", files.first);
        WriteBytes(base + ".p" + letter + "d", files.second);
        return base;
    }
    CRef<CSeqDBIsam> Open(const std::string& base, char letter, ESeqDBIdType type)
    {
        return CRef<CSeqDBIsam>(new CSeqDBIsam(atlas, base, 'p', letter, type));
    }
};

int s_Oid(CSeqDBIsam& isam, std::int64_t id, CSeqDBLockHold& locked)
{
    // Neither a result used here nor -1, so a lookup that leaves the OID unset shows up: a miss
    // must write -1, and a hit must replace 99 to satisfy the caller's comparison.
    int oid = 99;
    const bool found = isam.x_IdentToOid(id, oid, locked);
    EXPECT_EQ(found, oid != -1) << id;
    return oid;
}

std::vector<int> s_Oids(CSeqDBIsam& isam, const std::string& text, CSeqDBLockHold& locked,
                        bool adjusted = true, bool* version = nullptr)
{
    std::vector<int> oids;
    // The flag goes in and comes out through a local copy, so callers that don't care about
    // versions pass nothing and get a lookup with the check off.
    bool check = version ? *version : false;
    isam.StringToOids(text, oids, adjusted, check, locked);
    if (version)
        *version = check;
    return oids;
}

// Twelve GIs 10, 20, ... 120 on pages of four, OID = GI / 10.
std::vector<std::pair<std::uint32_t, int>> s_Gis(void)
{
    std::vector<std::pair<std::uint32_t, int>> terms;
    for (int i = 1; i <= 12; ++i)
        terms.emplace_back(10 * i, i);
    return terms;
}

}  // namespace

TEST(SeqDBIsam, NumericLookups)
{
    SIsamFiles f;
    CRef<CSeqDBIsam> isam = f.Open(f.Write('n', NumericIsamBytes(s_Gis(), 4)), 'n', eGiId);
    struct SCase {
        std::int64_t id;
        int          oid;
    };
    const SCase cases[] = {
        {50, 5},     // the sample of page 1
        {60, 6},     // inside page 1
        {120, 12},   // the last term of the last page
        {10, 1},     // the first term
        {5, -1},     // below every key
        {121, -1},   // above every key
        {55, -1},    // between two keys
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.oid, s_Oid(*isam, c.id, f.locked)) << c.id;

    std::int64_t low = 0, high = 0;
    int count = 0;
    isam->GetIdBounds(low, high, count, f.locked);
    EXPECT_EQ(10, low);
    EXPECT_EQ(120, high);
    EXPECT_EQ(12, count);

    // A lookup after UnLease must work again without reopening the index.
    isam->UnLease();
    EXPECT_EQ(7, s_Oid(*isam, 70, f.locked));
}

TEST(SeqDBIsam, LongKeysUseTwelveByteTerms)
{
    SIsamFiles f;
    std::string data;
    // A term is the key's high word, its low word and the OID, all big-endian. 5000000000 is
    // stored as 1 and 705032704, and the division gives it OID 5.
    for (std::uint64_t key : {5000000000ULL, 6000000000ULL, 7000000000ULL}) {
        AppendBE32(data, static_cast<std::uint32_t>(key >> 32));
        AppendBE32(data, static_cast<std::uint32_t>(key));
        AppendBE32(data, static_cast<std::uint32_t>(key / 1000000000));
    }
    std::string index;
    for (std::uint32_t w : {1u, 5u, static_cast<std::uint32_t>(data.size()), 3u, 2u, 2u, 0u, 0u,
                            0u})
        AppendBE32(index, w);
    // The nine header words take 36 bytes and the samples follow. With pages of two they are the
    // first and third terms, so 7000000000 is a sample while 6000000000 is found only in the data
    // file.
    index += data.substr(0, 12) + data.substr(24, 12);
    const std::string base = f.Write('t', {index, data});
    CRef<CSeqDBIsam> ti = f.Open(base, 't', eTiId);
    EXPECT_EQ(6, s_Oid(*ti, 6000000000LL, f.locked));
    EXPECT_EQ(7, s_Oid(*ti, 7000000000LL, f.locked));
    EXPECT_EQ(-1, s_Oid(*ti, 6500000000LL, f.locked));

    // Kind 5 is numeric only.
    WriteBytes(base + ".psi", index);
    WriteBytes(base + ".psd", data);
    CRef<CSeqDBIsam> text = f.Open(base, 's', eStringId);
    EXPECT_TRUE(s_Oids(*text, "x", f.locked).empty());
    // Starts at 1 so that the expected 0 proves the call wrote it.
    int count = 1;
    std::string low, high;
    text->GetIdBounds(low, high, count, f.locked);
    EXPECT_EQ(0, count);
}

TEST(SeqDBIsam, DamagedHeadersFindNothing)
{
    const auto good = NumericIsamBytes(s_Gis(), 4);
    struct SCase {
        const char* what;
        std::string index;
        std::string data;
    };
    std::string bad_version = good.first;
    // Words are big-endian, so byte 3 is the low byte of the first word and byte 7 that of the
    // second.
    bad_version[3] = 2;
    std::string bad_kind = good.first;
    bad_kind[7] = 2;
    const SCase cases[] = {
        {"version 2", bad_version, good.second},
        {"text kind", bad_kind, good.second},
        {"39-byte index", good.first.substr(0, 39), good.second},
        {"data shorter than the header says", good.first, good.second.substr(8)},
        {"samples past the index", good.first.substr(0, 44), good.second},
    };
    for (const SCase& c : cases) {
        // A new fixture per case gives each damaged pair its own atlas and directory.
        SIsamFiles f;
        CRef<CSeqDBIsam> isam = f.Open(f.Write('n', {c.index, c.data}), 'n', eGiId);
        // 50 is a page sample and 60 lies inside a page, so both ways of finding a key meet the
        // damage.
        EXPECT_EQ(-1, s_Oid(*isam, 50, f.locked)) << c.what;
        EXPECT_EQ(-1, s_Oid(*isam, 60, f.locked)) << c.what;
        std::int64_t low = 0, high = 0;
        int count = 1;
        isam->GetIdBounds(low, high, count, f.locked);
        // For the cut samples only the return of the bounds call is tested, not its count. The
        // std::string makes this a comparison of text rather than of pointers.
        if (std::string(c.what) != "samples past the index") {
            EXPECT_EQ(0, count) << c.what;
        }
    }
}

TEST(SeqDBIsam, ConstructionRefusals)
{
    SIsamFiles f;
    const std::string base = f.Write('n', NumericIsamBytes(s_Gis()));
    // The id type and the file letter are refused with different messages, even though the files
    // for 'n' exist.
    auto err = ReaderError([&] { f.Open(base, 'n', eOidId); });
    EXPECT_EQ(CSeqDBException::eArgErr, err.first);
    EXPECT_EQ("Error: ident type argument not valid", err.second);
    err = ReaderError([&] { f.Open(base, '1', eGiId); });
    EXPECT_EQ("Error: argument not valid", err.second);
    // Write made only the .pni and .pnd files, so the text pair can't be opened; the message names
    // both paths.
    err = ReaderError([&] { f.Open(base, 's', eStringId); });
    EXPECT_EQ(CSeqDBException::eFileErr, err.first);
    EXPECT_EQ("Error: Could not open input file (" + base + ".psi/" + base + ".psd)",
              err.second);
    // IndexExists answers the same question without an exception.
    EXPECT_TRUE(CSeqDBIsam::IndexExists(base, 'p', 'n'));
    EXPECT_FALSE(CSeqDBIsam::IndexExists(base, 'p', 's'));
}

// A text term is the key, a \x02 byte, the OID in digits and a newline. The literals are split
// after \x02 because a digit directly behind it would be read as part of the hex escape.
TEST(SeqDBIsam, TextKeysIgnoreCaseAndTrailingBlanks)
{
    SIsamFiles f;
    // One page by hand: a stored key with two trailing blanks.
    const std::string data = std::string("ABC  \x02") + "7\n" + "abcd\x02" "8\n";
    std::string index;
    for (std::uint32_t w : {1u, 2u, static_cast<std::uint32_t>(data.size()), 2u, 1u, 64u, 10u,
                            0u, 0u})
        AppendBE32(index, w);
    // Page 0 spans data bytes 0 to 15, the whole file. Its sample key starts at 48, behind the 36
    // header bytes and these three offset words.
    AppendBE32(index, 0);
    AppendBE32(index, static_cast<std::uint32_t>(data.size()));
    AppendBE32(index, 36 + 12);
    index += std::string("ABC  \x02", 6);
    CRef<CSeqDBIsam> isam = f.Open(f.Write('s', {index, data}), 's', eStringId);
    EXPECT_EQ(std::vector<int>{7}, s_Oids(*isam, "abc", f.locked));
    EXPECT_EQ(std::vector<int>{8}, s_Oids(*isam, "ABCD", f.locked));
    // Keys must match as a whole: neither a prefix of a stored key nor a longer text is a hit.
    EXPECT_TRUE(s_Oids(*isam, "ab", f.locked).empty());
    EXPECT_TRUE(s_Oids(*isam, "abcde", f.locked).empty());
}

TEST(SeqDBIsam, WriterStringIndex)
{
    SIsamFiles f;
    // "dup" repeats from the end of page 1 to the start of page 3.
    std::vector<std::pair<std::string, int>> terms = {
        {"aa", 0}, {"bb", 1}, {"CC", 2}, {"dup", 3}, {"dup", 4}, {"dup", 5}, {"dup", 6},
        {"dup", 7}, {"zz", 8}, {"4294967295", 9}, {"xy123", 10}, {"vb|q1|", 11}};
    const auto files = StringIsamBytes(terms, 3);
    CRef<CSeqDBIsam> isam = f.Open(f.Write('s', files), 's', eStringId);
    EXPECT_EQ(std::vector<int>{2}, s_Oids(*isam, "cc", f.locked));
    // Five equal terms don't fit a page of three, so the lookup has to collect OIDs across page
    // borders.
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6, 7}), s_Oids(*isam, "dup", f.locked));
    EXPECT_EQ(std::vector<int>{8}, s_Oids(*isam, "ZZ", f.locked));

    // Without adjustment the velbrin form is tried first.
    EXPECT_EQ(std::vector<int>{11}, s_Oids(*isam, "q1", f.locked, false));
    // Text passed as already adjusted is searched as it stands, and only the form with the prefix
    // is stored.
    EXPECT_TRUE(s_Oids(*isam, "q1", f.locked, true).empty());

    // The index holds xy123 without a version. With the check on, ".4" is cut off for a second try
    // and the flag stays true to report that; four digits or a letter are not taken as a version,
    // and the flag is cleared.
    struct SVersion {
        const char* text;
        bool        check_in;
        std::vector<int> oids;
        bool        check_out;
    };
    const SVersion versions[] = {
        {"XY123.4", true, {10}, true},
        {"XY123.4", false, {}, false},
        {"XY123.4444", true, {}, false},
        {"XY123.a", true, {}, false},
    };
    for (const SVersion& v : versions) {
        bool check = v.check_in;
        EXPECT_EQ(v.oids, s_Oids(*isam, v.text, f.locked, true, &check)) << v.text;
        EXPECT_EQ(v.check_out, check) << v.text;
    }

    std::vector<int> oids;
    // The hash is found as its decimal text. The largest 32-bit value would become "-1" if it were
    // handled as signed.
    isam->HashToOids(4294967295u, oids, f.locked);
    EXPECT_EQ(std::vector<int>{9}, oids);

    std::string low, high;
    int count = 0;
    // Bounds follow the sorted keys, digits before letters, and the count is of terms, so each
    // repeat of "dup" counts.
    isam->GetIdBounds(low, high, count, f.locked);
    EXPECT_EQ("4294967295", low);
    EXPECT_EQ("zz", high);
    EXPECT_EQ(12, count);
}

TEST(SeqDBIsam, SparseIndexesFailClearly)
{
    SIsamFiles f;
    CRef<CSeqDBIsam> isam =
        f.Open(f.Write('s', StringIsamBytes({{"a", 0}})), 's', eStringId);
    std::vector<int> oids;
    // The sparse lookup is called directly, as the index itself is an ordinary one; it must throw
    // rather than report a miss.
    auto err = ReaderError([&] { isam->x_SparseStringToOids("a", oids, false); });
    EXPECT_EQ(CSeqDBException::eFileErr, err.first);
    EXPECT_NE(std::string::npos, err.second.find("sparse")) << err.second;
}

TEST(SeqDBIsam, WriterVolumeIdsResolveThroughTheStringIndex)
{
    SIsamFiles f;
    const std::vector<std::vector<std::uint8_t>> consensus = {{1, 2}, {3}, {4, 5, 6}};
    const std::string base = f.dir.Path() + "/db";
    // The second sequence has no identifiers but still takes OID 1, so the third one's terms must
    // carry OID 2.
    WriteProfileVolume(base, ConsensusFixture(consensus), consensus, "t", DefaultDate(),
                       {{"a", {"qrb|WP_000001.1|"}}, {"b", {}}, {"c", {"sp|P12345.2|"}}});
    CRef<CSeqDBIsam> isam = f.Open(base, 's', eStringId);
    EXPECT_EQ(std::vector<int>{0}, s_Oids(*isam, "WP_000001.1", f.locked));
    // The query has no version to cut off, so the writer must have stored the accession without
    // its version as a term too.
    EXPECT_EQ(std::vector<int>{0}, s_Oids(*isam, "wp_000001", f.locked));
    EXPECT_EQ(std::vector<int>{2}, s_Oids(*isam, "P12345", f.locked));
    EXPECT_TRUE(s_Oids(*isam, "P99999", f.locked).empty());
}
