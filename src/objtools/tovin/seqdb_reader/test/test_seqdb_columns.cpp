// Column files, a volume's columns and the database's masks and columns,
// on writer-made files.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/column_reader.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Builds column files, profile volumes and alias files in temporary directories, reads them back
// through CSeqDB_ColumnReader or CSeqDB, and compares blobs, metadata and mask ranges with what
// was written. SDir supplies the directory, and SColumnDb and SGiMaskDb build a database in it. A
// test adds its columns or damages a file before the code under test first opens that file.
// Failure cases start from good bytes, change a field or leave a file out, and look for the
// message that names the failed check.
typedef std::vector<std::pair<std::string, std::string>> TMeta;
typedef std::vector<std::pair<std::uint32_t, std::uint32_t>> TRanges;

// The order of the members matters: root is computed from tmp, so tmp has to be constructed first.
struct SDir {
    CTempDir    tmp;
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    std::string Path(const std::string& name) const { return root + "/" + name; }
};

// Overwrites four bytes in place, so the rest of the file keeps its offsets. At least four bytes
// must follow `at`; with fewer, replace would lengthen the string.
void s_SetBE32(std::string& bytes, size_t at, std::uint32_t v)
{
    std::string w;
    AppendBE32(w, v);
    bytes.replace(at, 4, w);
}

std::string s_Str(const CTovinDbBlob& blob)
{
    return std::string(blob.Str().data(), blob.Str().size());
}

TRanges s_Ranges(const CSeqDB::TSequenceRanges& r)
{
    return TRanges(r.begin(), r.end());
}

}  // namespace

TEST(SeqDBColumn, ReaderBlobsAndMetadata)
{
    SDir d;
    // ColumnBytes yields the index bytes first and the data bytes second. They go to the names
    // that the reader forms from the base path and the letter q: db.xqa and db.xqb.
    const auto files = ColumnBytes("T", {{"k", "v"}, {"a", "b"}}, {"12345", "", "abcdefg"});
    WriteBytes(d.Path("db.xqa"), files.first);
    WriteBytes(d.Path("db.xqb"), files.second);
    CSeqDB_ColumnReader reader(d.Path("db"), 'q');
    EXPECT_EQ("T", reader.GetTitle());
    EXPECT_EQ(3, reader.GetNumOIDs());
    EXPECT_EQ(2u, reader.GetMetaData().size());
    EXPECT_EQ("v", reader.GetValue("k"));
    // An absent key gives an empty string instead of an error, so the result alone does not tell
    // it from a key with an empty value.
    EXPECT_EQ("", reader.GetValue("absent"));
    CTovinDbBlob blob;
    const char* expected[] = {"12345", "", "abcdefg"};
    // OID 1 has an empty blob between two filled ones. Since the same blob object is used
    // throughout, it must also lose the bytes of OID 0.
    for (int oid = 0; oid < 3; ++oid) {
        reader.GetBlob(oid, blob);
        EXPECT_EQ(expected[oid], s_Str(blob)) << oid;
    }
    // A kept blob outlives the next read.
    CTovinDbBlob kept;
    reader.GetBlob(0, kept);
    reader.GetBlob(2, blob);
    EXPECT_EQ("12345", s_Str(kept));
}

// The cases share one loop: write a changed index, construct the reader, expect eFileErr and a
// given piece of the message. The checks run in the constructor, so a reader that exists has
// passed them.
TEST(SeqDBColumn, DamagedFiles)
{
    const auto good = ColumnBytes("T", {{"k", "v"}}, {"x"});
    std::string dup = ColumnBytes("T", {{"k", "v"}, {"j", "w"}}, {"x"}).first;
    // Strings in the metadata carry a length byte. Renaming j to k keeps each length, so the
    // repeated key is the only thing wrong with the file.
    dup.replace(dup.find("\x01j\x01w"), 4, "\x01k\x01w");
    std::string slack = good.first;
    s_SetBE32(slack, 24, 32 + 2 + 21 + 1);  // metadata start one byte late
    std::string no_oids = ColumnBytes("T", {}, {}).first;
    s_SetBE32(no_oids, 20, 10);  // a data length without OIDs
    // `data` tells whether the data file is written at all. The short case cuts the index to 20
    // bytes, inside the eight words of its header, and the last case points the offset array at
    // byte 4000, far past the end.
    const struct {
        const char* what;
        std::string index;
        bool        data;
        std::string error;
    } cases[] = {
        {"version", [&] { std::string b = good.first; s_SetBE32(b, 0, 2); return b; }(), true,
         "Column file uses unknown format_version."},
        {"data type", [&] { std::string b = good.first; s_SetBE32(b, 4, 2); return b; }(), true,
         "Column file uses unknown data type."},
        {"offset size", [&] { std::string b = good.first; s_SetBE32(b, 8, 8); return b; }(), true,
         "Column file uses unsupported offset size."},
        {"data without oids", no_oids, true, "m_NumOIDs || (! m_DataLength)"},
        {"slack", slack, true, "CSeqDBColumn: File format error."},
        {"duplicate key", dup, true, "CSeqDBColumn: Error; duplicate metadata key."},
        {"no data file", good.first, false, "Could not open database column files."},
        {"short", good.first.substr(0, 20), true, "m_Length >= end"},
        {"offsets past the file",
         [&] { std::string b = good.first; s_SetBE32(b, 28, 4000); return b; }(), true,
         "m_IndexFile.GetFileLength() >= m_OffsetArrayStart"},
    };
    for (const auto& c : cases) {
        SDir d;
        WriteBytes(d.Path("db.xqa"), c.index);
        if (c.data)
            WriteBytes(d.Path("db.xqb"), good.second);
        const auto err = ReaderError([&] { CSeqDB_ColumnReader reader(d.Path("db"), 'q'); });
        EXPECT_EQ(CSeqDBException::eFileErr, err.first) << c.what;
        // A part of the message is enough here, because the validation errors wrap the failed
        // condition in further text.
        EXPECT_NE(std::string::npos, err.second.find(c.error)) << c.what << ": " << err.second;
    }
    // No OIDs and no data: opens, with an empty metadata map.
    SDir d;
    const auto empty = ColumnBytes("T", {}, {});
    WriteBytes(d.Path("db.xqa"), empty.first);
    WriteBytes(d.Path("db.xqb"), empty.second);
    CSeqDB_ColumnReader reader(d.Path("db"), 'q');
    EXPECT_EQ(0, reader.GetNumOIDs());
    EXPECT_TRUE(reader.GetMetaData().empty());
}

namespace {

// Database "cols" of two volumes: OIDs 0 and 1, then 2 to 4.
struct SColumnDb : SDir {
    std::vector<std::string> vols;
    // The base class is complete before this body runs, so root is ready. Volume i gets 2 + i
    // sequences, and a column written for it must have as many values: two for the first volume,
    // three for the second.
    SColumnDb()
    {
        std::vector<SProfileVolume> v(2);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2 + i; ++k)
                v[i].consensus.push_back(std::vector<std::uint8_t>(5, 1));
        vols = WriteProfileDatabase(root, "cols", v, "cols");
    }
    std::string Db(void) const { return Path("cols"); }
};

}  // namespace

TEST(SeqDBColumn, VolumeColumnsAndTheirErrors)
{
    {
        SColumnDb d;
        // Column T exists in the first volume alone, which is what the empty blobs further down
        // depend on.
        WriteColumn(d.vols[0], 'p', 'a', "T", {}, {"a", "b"});
        // pba, pbb and pbc: the data comes from pbc.
        WriteColumn(d.vols[0], 'p', 'b', "U", {}, {"old", "old"});
        // The .pbb file still holds oldold. Both contents have values of three bytes, so the
        // offsets fit either file, and only the text read back shows which one was used.
        WriteBytes(d.vols[0] + ".pbc", "newNEW");
        std::string index = ColumnBytes("U", {}, {"new", "NEW"}).first;
        WriteBytes(d.vols[0] + ".pba", index);
        // An index without data file, a data file without index: ignored.
        WriteBytes(d.vols[0] + ".pca", index);
        // The stray .pca above repeats the title U. Were it not ignored, listing the columns would
        // end in the duplicate title error tested below.
        WriteBytes(d.vols[0] + ".pdb", "zz");
        CSeqDB db(d.Db(), CSeqDB::eProtein);
        std::vector<std::string> titles;
        db.ListColumns(titles);
        EXPECT_EQ((std::vector<std::string>{"T", "U"}), titles);
        const int t = db.GetColumnId("T"), u = db.GetColumnId("U");
        EXPECT_EQ(0, t);
        EXPECT_EQ(1, u);
        EXPECT_EQ(t, db.GetColumnId("T"));
        // Titles are compared with regard to case, and -2 is the answer for a title that no volume
        // has.
        EXPECT_EQ(-2, db.GetColumnId("t"));
        CTovinDbBlob blob;
        db.GetColumnBlob(u, 1, blob);
        EXPECT_EQ("NEW", s_Str(blob));
        // OIDs of the volume without the column, and past the end: empty.
        for (int oid : {2, 4, 5}) {
            // The blob still holds NEW from the read above, so a size of 0 shows that an OID
            // without data clears it.
            db.GetColumnBlob(t, oid, blob);
            EXPECT_EQ(0, blob.Size()) << oid;
        }
    }
    // Both faults sit in a second column of the same volume: one repeats the title T, the other
    // has one value where the volume has two OIDs.
    const struct {
        const char* what;
        std::string title_b;
        int         oids_b;
        std::string error;
    } cases[] = {
        {"duplicate", "T", 2, "Error: duplicate column title [T]."},
        {"count", "V", 1, "Error: column has wrong #oids [1 vs 2]."},
    };
    for (const auto& c : cases) {
        SColumnDb d;
        WriteColumn(d.vols[0], 'p', 'a', "T", {}, {"a", "b"});
        // The column gets the letter c while b stays free, so the search for columns must not stop
        // at the first missing letter.
        WriteColumn(d.vols[0], 'p', 'c', c.title_b, {},
                    std::vector<std::string>(static_cast<size_t>(c.oids_b), "x"));
        CSeqDB db(d.Db(), CSeqDB::eProtein);
        // The database opens without complaint, and the fault appears when a column is first asked
        // for. In the count case the broken column is V, yet asking for T fails too.
        const auto err = ReaderError([&] { db.GetColumnId("T"); });
        EXPECT_EQ(std::make_pair(int(CSeqDBException::eFileErr), c.error), err) << c.what;
    }
}

// Without a volume name the maps of the volumes are merged, and for a key found in both the first
// volume wins: k stays first. With a volume name that volume's own map is used, where k is second.
TEST(SeqDBColumn, MergedMetadata)
{
    SColumnDb d;
    WriteColumn(d.vols[0], 'p', 'a', "T", {{"k", "first"}, {"only0", "x"}}, {"a", "b"});
    WriteColumn(d.vols[1], 'p', 'a', "T", {{"k", "second"}, {"only1", "y"}}, {"c", "d", "e"});
    CSeqDB db(d.Db(), CSeqDB::eProtein);
    const int id = db.GetColumnId("T");
    const std::map<std::string, std::string> merged = {
        {"k", "first"}, {"only0", "x"}, {"only1", "y"}};
    EXPECT_EQ(merged, db.GetColumnMetaData(id));
    EXPECT_EQ("second", db.GetColumnMetaData(id, d.vols[1]).at("k"));
    // A path that is no volume of this database raises an error instead of giving an empty map.
    EXPECT_EQ("This column ID was not found.",
              ReaderError([&] { db.GetColumnMetaData(id, d.Path("other")); }).second);
}

// Algorithm ids belong to a volume, so the database keeps ids of its own and translates them for
// each volume. The description decides which algorithms are the same.
TEST(SeqDBMasks, AlgorithmsAcrossVolumesAndMaskData)
{
    SColumnDb d;
    // A description is a program number, a colon and the options. A colon inside the options is
    // stored as \x01, so a\x01b comes back as a:b. The literal is split because b would otherwise
    // join the hex escape.
    const std::string dust = "10:window=64", seg = "20:", other = "30:a\x01" "b";
    // Volume 0: its own algorithms 3 (dust) and 1 (seg).  Volume 1 calls
    // dust 5 and has algorithm 1 with another description (seg taken by 1
    // already: it moves to 100); its mask column comes second.
    WriteColumn(d.vols[0], 'p', 'a', "TovinDb/MaskData", {{"3", dust}, {"1", seg}},
                {MaskDataBlob({{1, {{0, 2}}}, {3, {{1, 4}, {6, 7}}}}), ""});
    WriteColumn(d.vols[1], 'p', 'a', "other", {}, {"a", "b", "c"});
    WriteColumn(d.vols[1], 'p', 'b', "TovinDb/MaskData", {{"5", dust}, {"1", other}},
                {MaskDataBlob({{5, {{2, 3}}}}), MaskDataBlob({{1, {{0, 5}}}}), ""});
    CSeqDB db(d.Db(), CSeqDB::eProtein);
    std::vector<int> ids;
    // Dust keeps the id 3 that the first volume gave it, although the second calls it 5. The
    // second volume's algorithm 1 has a new description, finds 1 taken and gets 100.
    db.GetAvailableMaskAlgorithms(ids);
    EXPECT_EQ((std::vector<int>{1, 3, 100}), ids);
    EXPECT_EQ(3, db.GetMaskAlgorithmId(dust));
    EXPECT_EQ(100, db.GetMaskAlgorithmId(other));

    const struct {
        int     oid, algo;
        TRanges ranges;
    } masks[] = {
        {0, 3, {{1, 4}, {6, 7}}},  // the second section
        {0, 1, {{0, 2}}},
        {1, 3, {}},                // an empty blob
        {2, 3, {{2, 3}}},          // volume 1's own id 5
        {3, 100, {{0, 5}}},
        {2, 100, {}},              // not in the blob
    };
    CSeqDB::TSequenceRanges ranges;
    for (const auto& m : masks) {
        // The same object is passed for each row, so the rows with no ranges also show that the
        // call removes the previous result.
        db.GetMaskData(m.oid, m.algo, ranges);
        EXPECT_EQ(m.ranges, s_Ranges(ranges)) << m.oid << " " << m.algo;
    }
    // Volume 0 knows no algorithm 100; its blob for OID 0 is not empty.
    EXPECT_EQ("Cannot find volume algorithm in algorithm map.",
              ReaderError([&] { db.GetMaskData(0, 100, ranges); }).second);

    std::string program, name, options;
    // The name comes from the program number: 20 reads as seg and 10 as dust. The options are
    // empty because nothing follows the colon in the stored description.
    db.GetMaskAlgorithmDetails(1, program, name, options);
    EXPECT_EQ("20", program);
    EXPECT_EQ("seg", name);
    EXPECT_EQ("", options);
    db.GetMaskAlgorithmDetails(100, program, name, options);
    EXPECT_EQ("a:b", options);
    // This overload returns the program as an enum value instead of a string; the name and options
    // come out in the same way.
    objects::ETovin_filter_program number = objects::ETovin_filter_program(0);
    db.GetMaskAlgorithmDetails(3, number, name, options);
    EXPECT_EQ(10, number);
    EXPECT_EQ("dust", name);
    const std::string table = db.GetAvailableMaskAlgorithmDescriptions();
    EXPECT_NE(std::string::npos, table.find("\nAvailable filtering algorithms applied to database sequences:\n\n"));
    EXPECT_NE(std::string::npos,
              table.find("1            seg                                     default options used"))
        << table;
    const auto err = ReaderError([&] { db.GetMaskAlgorithmDetails(7, program, name, options); });
    EXPECT_EQ(CSeqDBException::eArgErr, err.first);
    // The error repeats the table of available algorithms in full, so a change in its layout
    // changes this message as well.
    EXPECT_EQ("Filtering algorithm ID 7 is not supported.\n" + table, err.second);
    // The result lists the ids that are not available: 3 is known, 7 is not.
    EXPECT_EQ(std::vector<int>{7}, db.ValidateMaskAlgorithms({3, 7}));
}

// With four fields the third is the key, the fourth the name and the second the options. When two
// volumes share a key, the id and options of the first volume stand, hence 2 and opt-a.
TEST(SeqDBMasks, DescriptionsOfFourFields)
{
    SColumnDb d;
    // Four fields: the third is the key, so these two are one algorithm.
    WriteColumn(d.vols[0], 'p', 'a', "TovinDb/MaskData", {{"2", "x:opt-a:prog:name"}}, {"", ""});
    WriteColumn(d.vols[1], 'p', 'a', "TovinDb/MaskData", {{"4", "y:opt-b:prog:name"}},
                {"", "", ""});
    {
        // The inner block ends this database before the second volume's column is rewritten below.
        CSeqDB db(d.Db(), CSeqDB::eProtein);
        std::vector<int> ids;
        db.GetAvailableMaskAlgorithms(ids);
        EXPECT_EQ(std::vector<int>{2}, ids);
        EXPECT_EQ(2, db.GetMaskAlgorithmId("prog"));
        std::string program, name, options;
        db.GetMaskAlgorithmDetails(2, program, name, options);
        EXPECT_EQ("prog", program);
        EXPECT_EQ("name", name);
        EXPECT_EQ("opt-a", options);
        // The key is the third field alone, so the full description finds nothing, unlike the
        // two-field descriptions, which are looked up whole.
        EXPECT_EQ("Cannot find string algorithm id in algorithm map.",
                  ReaderError([&] { db.GetMaskAlgorithmId("x:opt-a:prog:name"); }).second);
    }
    // Within one volume they are duplicates.
    WriteColumn(d.vols[1], 'p', 'a', "TovinDb/MaskData",
                {{"4", "y:opt-b:prog:name"}, {"5", "z:opt-c:prog:name"}}, {"", "", ""});
    CSeqDB db(d.Db(), CSeqDB::eProtein);
    std::vector<int> ids;
    // Keys 4 and 5 of the second volume both have prog as their third field. The error names the
    // volume and the later of the two descriptions.
    EXPECT_EQ("Error: volume (" + d.vols[1] + ") mask data has duplicates value (z:opt-c:prog:name)",
              ReaderError([&] { db.GetAvailableMaskAlgorithms(ids); }).second);
}

namespace {

// Database "gis": one volume whose OID k carries gi|10(k+1), behind an
// alias file naming the GI-keyed mask sets "gm" and "gm2".
struct SGiMaskDb : SDir {
    std::vector<std::string> vols;
    SGiMaskDb()
    {
        std::vector<SProfileVolume> v(1);
        for (int k = 0; k < 5; ++k) {
            v[0].consensus.push_back(std::vector<std::uint8_t>(5, 1));
            v[0].headers.push_back({"s", {"gi|" + std::to_string(10 * (k + 1))}});
        }
        // The last argument of GiMaskBytes below is the number of entries on a page. With two on a
        // page, the entries 10, 20, 30, 45 and 50 give three pages, and the index lists the first
        // GI of each: 10, 30 and 50.
        vols = WriteProfileDatabase(root, "gis", v, "gis");
        // Pages {10, 20}, {30, 40}, {50}; GI 20 has no entry in the index.
        WriteGiMask(Path("gm"), GiMaskBytes("20:window=12",
                                            {{10, {{0, 1}}},
                                             {20, {{1, 3}, {4, 5}}},
                                             {30, {{2, 4}}},
                                             {45, {{0, 5}}},
                                             {50, {{3, 4}}}},
                                            2));
        // A single entry with room for four: the page is not full, and GIs below 40 come before
        // the first index entry.
        WriteGiMask(Path("gm2"), GiMaskBytes("30:x\x01y", {{40, {{0, 2}}}}, 4));
        // The names are looked for along the search path: given in full.
        WriteAliasFile(Path("masked"), {"gis"}, "masked",
                       {{"MASKLIST", Path("gm") + " " + Path("gm2")}});
    }
};

}  // namespace

// These algorithms are numbered by their place in MASKLIST, so gm is 0 and gm2 is 1. They are
// looked up by the file name as written in that list, not by their description.
TEST(SeqDBMasks, GiKeyedMaskFiles)
{
    SGiMaskDb d;
    CSeqDB db(d.Path("masked"), CSeqDB::eProtein);
    std::vector<int> ids;
    db.GetAvailableMaskAlgorithms(ids);
    EXPECT_EQ((std::vector<int>{0, 1}), ids);
    EXPECT_EQ(1, db.GetMaskAlgorithmId(d.Path("gm2")));
    const auto unknown = ReaderError([&] { db.GetMaskAlgorithmId("none"); });
    EXPECT_EQ(0u, unknown.second.find("Filtering algorithm none does not exist.\n\n"
                                      "Available filtering algorithm(s):\n\n"))
        << unknown.second;

    // A lookup goes from OID to GI, then to the last index entry not above that GI, then through
    // its page. OID 3 is GI 40: it falls in the page that starts at 30, where the next entry is
    // 45, so the result is empty.
    const struct {
        int     oid, algo;
        TRanges ranges;
    } masks[] = {
        {0, 0, {{0, 1}}},           // GI 10: an index GI
        {1, 0, {{1, 3}, {4, 5}}},   // GI 20: from its page
        {2, 0, {{2, 4}}},
        {3, 0, {}},                 // GI 40: not in its page
        {4, 0, {{3, 4}}},           // GI 50: the last GI
        {3, 1, {{0, 2}}},
        {0, 1, {}},                 // GI 10: below the first index GI
    };
    CSeqDB::TSequenceRanges ranges;
    for (const auto& m : masks) {
        db.GetMaskData(m.oid, m.algo, ranges);
        EXPECT_EQ(m.ranges, s_Ranges(ranges)) << m.oid << " " << m.algo;
    }
    std::string program, name, options;
    db.GetMaskAlgorithmDetails(1, program, name, options);
    EXPECT_EQ("30", program);
    EXPECT_EQ("windowmasker", name);
    EXPECT_EQ("x:y", options);
    // Two mask files are listed, so 2 is the first id past the end.
    const auto err = ReaderError([&] { db.GetMaskData(0, 2, ranges); });
    EXPECT_EQ(CSeqDBException::eArgErr, err.first);
    EXPECT_EQ(0u, err.second.find("Filtering algorithm ID 2 does not exist.\n")) << err.second;
}

// Each case overwrites the good gm files of the fixture with a damaged set and expects eFileErr
// from the first use of algorithm 0.
TEST(SeqDBMasks, DamagedGiMaskFilesStayInside)
{
    const struct {
        const char* what;
        size_t      at;       // a header word of the index file, or
        size_t      loc_at;   // a location word in the index array
        std::uint32_t value;
        std::string error;
        std::uint32_t next = 0;  // when not 0, the header word after `at`
    } cases[] = {
        {"version", 0, 0, 2, "Gi-mask file uses unknown format_version."},
        {"field sizes", 8, 0, 8, "m_GiSize == 4 && m_OffsetSize == 8"},
        {"field sizes whose sum wraps to 12", 8, 0, 0x80000000u,
         "m_GiSize == 4 && m_OffsetSize == 8", 0x8000000Cu},
        {"index start", 28, 0, 5000, "m_IndexFile.GetFileLength() >= m_IndexStart"},
        {"index entries", 20, 0, 1000, "m_Length >= end"},
        {"volume number", 0, 1, 7, "vol >= 0 && vol < m_NumVols"},
        {"data offset", 0, 2, 4000, "m_Length >= end"},
    };
    for (const auto& c : cases) {
        SGiMaskDb d;
        SGiMaskFiles f = GiMaskBytes("20:", {{10, {{0, 1}}}, {20, {{1, 2}}}}, 2);
        // Two entries at two a page make one index entry, the last 12 bytes of the file: the GI,
        // the volume number and the data offset, four bytes each. Word 1 is therefore the volume
        // and word 2 the offset. A loc_at of 0 marks a header case, so the GI word cannot be
        // chosen this way.
        const size_t array = f.index.size() - 12;
        if (c.loc_at)
            f.index.replace(array + 4 * c.loc_at, 4,
                            std::string(reinterpret_cast<const char*>(&c.value), 4));
        else
            s_SetBE32(f.index, c.at, c.value);
        // The two sizes in this case are 0x80000000 and 0x8000000C. Their 32-bit sum is 12, the
        // same as for the right sizes 4 and 8, so the fields must be checked one by one.
        if (c.next)
            s_SetBE32(f.index, c.at + 4, c.next);
        WriteGiMask(d.Path("gm"), f);
        // Opening the database does not fail on a damaged mask file; the error comes with the
        // first request for its data.
        CSeqDB db(d.Path("masked"), CSeqDB::eProtein);
        CSeqDB::TSequenceRanges ranges;
        const auto err = ReaderError([&] { db.GetMaskData(0, 0, ranges); });
        EXPECT_EQ(CSeqDBException::eFileErr, err.first) << c.what;
        EXPECT_NE(std::string::npos, err.second.find(c.error)) << c.what << ": " << err.second;
    }
    SGiMaskDb d;
    CFile(d.Path("gm.gnd")).Remove();
    CSeqDB db(d.Path("masked"), CSeqDB::eProtein);
    CSeqDB::TSequenceRanges ranges;
    EXPECT_EQ("Could not open gi-mask data file.",
              ReaderError([&] { db.GetMaskData(0, 0, ranges); }).second);
    // The index of gm2 is removed while the database is open and is still missed below, so a mask
    // file is opened at its own first use.
    CFile(d.Path("gm2.gno")).Remove();
    EXPECT_EQ("Could not open gi-mask index files.",
              ReaderError([&] { db.GetMaskData(0, 1, ranges); }).second);
}
