// The gene-information reader over fixture files written by the library's
// own writers: lookups in both modes, the cache, broken files and the
// directory rules.
#include <objtools/tovin/gene_info_reader/gene_info_reader.hpp>

#include "gene_files.hpp"

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>
#include <unistd.h>

using namespace vorn;
using gene_test::CScratchDir;
using gene_test::SGeneData;

namespace {

typedef IGeneInfoInput::TGeneInfoList TInfos;

// The description is built from the symbol, so a test can tell from either text which record it
// received.
CRef<CGeneInfo> s_Gene(int id, const std::string& symbol, int links = 1)
{
    return CRef<CGeneInfo>(new CGeneInfo(id, symbol, symbol + " protein", "Mus musculus", links));
}

// Gene 42 is linked from gi 300 but has no record; gene 3 has gis with 0
// for a missing one.
SGeneData s_Data(void)
{
    SGeneData d;
    // The data-file order 7, 3, 11 puts gene 7 at a lower offset than gene 3, so sorting by offset
    // and sorting by gene id give different results.
    d.genes = {s_Gene(7, "SEVEN"), s_Gene(3, "THREE", 12), s_Gene(11, "ELEVEN")};
    // Gi 100 names gene 7 twice to exercise the removal of duplicates, and -5 checks that a
    // negative key sorts and is found like the others. The rows are unsorted on purpose:
    // WriteGeneFiles sorts them.
    d.gi_to_gene = {{100, 7}, {100, 3}, {100, 7}, {200, 11}, {300, 42}, {-5, 11}};
    d.gene_to_gi = {{3, 0, 31, 0}, {3, 5, 32, 0}, {3, 5, 0, 0}, {3, 2, 31, 0}, {7, 70, 71, 72}};
    return d;
}

class GeneReader : public ::testing::Test
{
protected:
    // Rewrites all five files, so tests that damage one call it again to start the next case from
    // a complete set.
    void SetUp(void) override { gene_test::WriteGeneFiles(m_Dir.Path(), s_Data()); }

    std::string F(const char* ext) const { return m_Dir.File(std::string("geneinfo.") + ext); }

    std::unique_ptr<CGeneInfoFileReader> Open(bool gi_to_offset) const
    {
        // The data file is the fourth argument, ahead of the gene-to-gi file. All five are plain
        // strings, so a swap would compile.
        return std::unique_ptr<CGeneInfoFileReader>(new CGeneInfoFileReader(
            F("g2i"), F("i2o"), F("g2o"), F("dat"), F("i2g"), gi_to_offset));
    }

    // Replaces a file with the first `count` bytes of the words below, as raw 32-bit integers in
    // native byte order. `count` must not exceed 20, the size of the array; 0 leaves an empty
    // file.
    static void WriteBytes(const std::string& path, size_t count)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::int32_t words[] = {100, 7, 200, 11, 300};
        out.write(reinterpret_cast<const char*>(words), static_cast<std::streamsize>(count));
    }

    CScratchDir m_Dir;
};

// Joins the symbols in list order, so one string comparison checks both which records came back
// and their order.
std::string s_Symbols(const TInfos& infos)
{
    std::string out;
    for (const CRef<CGeneInfo>& info : infos) {
        out += (out.empty() ? "" : ",") + info->GetSymbol();
    }
    return out;
}

// Returns the message of a CGeneInfoException, or "no error" if nothing was thrown. `code` is
// written only when one is caught, and exceptions of unrelated types pass through to the test.
template <class TFunc>
std::string s_ErrorOf(TFunc func, CGeneInfoException::EErrCode* code = nullptr)
{
    try {
        func();
    } catch (const CGeneInfoException& e) {
        if (code) {
            *code = e.GetErrCode();
        }
        return e.GetMsg();
    }
    return "no error";
}

}  // namespace

TEST_F(GeneReader, GeneIdsAndGisForKeysPresentAndAbsent)
{
    auto reader = Open(false);
    // `before` is what the caller's list holds on entry. A hit merges and sorts it with the new
    // values, so {7, 1} becomes {1, 3, 7}; a miss leaves {8, 2} as it is, unsorted. Gene 3 has
    // only zeros in the genomic column, so that lookup succeeds with an empty list, whereas gene 4
    // is not found at all.
    const struct {
        int key;
        bool (CGeneInfoFileReader::*lookup)(int, std::list<int>&);
        std::list<int> before;
        bool found;
        std::list<int> after;
    } cases[] = {
        {100, &CGeneInfoFileReader::GetGeneIdsForGi, {}, true, {3, 7}},
        {100, &CGeneInfoFileReader::GetGeneIdsForGi, {9}, true, {3, 7, 9}},
        {100, &CGeneInfoFileReader::GetGeneIdsForGi, {7, 1}, true, {1, 3, 7}},
        {-5, &CGeneInfoFileReader::GetGeneIdsForGi, {}, true, {11}},
        {150, &CGeneInfoFileReader::GetGeneIdsForGi, {8, 2}, false, {8, 2}},
        {99999, &CGeneInfoFileReader::GetGeneIdsForGi, {}, false, {}},
        {3, &CGeneInfoFileReader::GetRNAGisForGeneId, {}, true, {2, 5}},
        {3, &CGeneInfoFileReader::GetProteinGisForGeneId, {}, true, {31, 32}},
        {3, &CGeneInfoFileReader::GetGenomicGisForGeneId, {}, true, {}},
        {7, &CGeneInfoFileReader::GetGenomicGisForGeneId, {}, true, {72}},
        {4, &CGeneInfoFileReader::GetRNAGisForGeneId, {}, false, {}},
    };
    // The lookup under test is a pointer to a member function, so one loop covers the four public
    // methods.
    for (const auto& c : cases) {
        std::list<int> values = c.before;
        EXPECT_EQ(((*reader).*c.lookup)(c.key, values), c.found) << c.key;
        EXPECT_EQ(values, c.after) << c.key;
    }
}

// Both modes must give the same records for a gi; what differs is the order.
TEST_F(GeneReader, RecordsForAGiInBothModes)
{
    for (bool gi_to_offset : {false, true}) {
        auto reader = Open(gi_to_offset);
        TInfos infos;
        EXPECT_TRUE(reader->GetGeneInfoForGi(100, infos));
        // Ascending by gene id, or by offset, which here is SEVEN first.
        EXPECT_EQ(s_Symbols(infos), gi_to_offset ? "SEVEN,THREE" : "THREE,SEVEN");
        EXPECT_EQ(infos.front()->GetDescription(),
                  gi_to_offset ? "SEVEN protein" : "THREE protein");
        EXPECT_EQ(infos.front()->GetOrganismName(), "Mus musculus");

        EXPECT_TRUE(reader->GetGeneInfoForGi(200, infos));
        // The list is not cleared between calls: two records from gi 100 and one from gi 200 make
        // three, and the miss for gi 150 adds nothing.
        EXPECT_EQ(infos.size(), 3u);
        EXPECT_FALSE(reader->GetGeneInfoForGi(150, infos));
        EXPECT_EQ(infos.size(), 3u);
    }
}

// The same reader must serve both requests, since the cache belongs to the reader object.
TEST_F(GeneReader, RecordsByGeneIdAreCachedAndShared)
{
    auto reader = Open(false);
    TInfos first, second;
    ASSERT_TRUE(reader->GetGeneInfoForId(3, first));
    EXPECT_EQ(first[0]->GetNumLexmoraLinks(), 12);
    // With the data file emptied a read would fail: the second answer
    // comes from the cache.
    WriteBytes(F("dat"), 0);
    ASSERT_TRUE(reader->GetGeneInfoForId(3, second));
    // Equal pointers show that the cached object itself is shared, not an equal copy of it.
    EXPECT_EQ(first[0].GetPointer(), second[0].GetPointer());
    // Gene 4 is missing from the offset index, so this returns false before the emptied data file
    // matters.
    EXPECT_FALSE(reader->GetGeneInfoForId(4, second));
    EXPECT_EQ(second.size(), 1u);
    // Gene 7 was never read, and now cannot be.
    EXPECT_NE(s_ErrorOf([&] { reader->GetGeneInfoForId(7, second); }), "no error");
    // The record is appended after a successful read, so the failed one leaves the list at its old
    // size.
    EXPECT_EQ(second.size(), 1u);
}

// Asking for the same gi twice yields two distinct objects, because records reached by offset are
// read from the file and not stored in the cache.
TEST_F(GeneReader, OffsetLookupReadsAnewAndCachesNothing)
{
    auto reader = Open(true);
    TInfos infos;
    ASSERT_TRUE(reader->GetGeneInfoForGi(200, infos));
    ASSERT_TRUE(reader->GetGeneInfoForGi(200, infos));
    EXPECT_NE(infos[0].GetPointer(), infos[1].GetPointer());
}

// Gi 300 links to gene 42, which has no offset record. This must be tried without the offset
// lookup: with it, WriteGeneFiles leaves gi 300 out of the index and the gi would simply not be
// found.
TEST_F(GeneReader, GiWhoseGeneHasNoRecord)
{
    auto reader = Open(false);
    TInfos infos;
    // Starts at a code the test does not expect, so the comparison below cannot pass unless the
    // exception set it.
    CGeneInfoException::EErrCode code = CGeneInfoException::eInputError;
    EXPECT_EQ(s_ErrorOf([&] { reader->GetGeneInfoForGi(300, infos); }, &code),
              "Gene info not found for Gene ID:42 linked from valid Gi:300");
    EXPECT_EQ(code, CGeneInfoException::eDataFormatError);
}

TEST_F(GeneReader, MissingFilesAtConstruction)
{
    // The "g2o" case needs the offset lookup turned on, as the file is not looked for otherwise.
    const struct {
        const char* ext;
        bool gi_to_offset;
        const char* message;
    } cases[] = {
        {"dat", false, "Cannot open the Gene Data file for reading: "},
        {"g2i", false, "Gi->GeneId processed file not found: "},
        {"i2o", false, "GeneId->Offset processed file not found: "},
        {"g2o", true, "Gi->Offset processed file not found: "},
        {"i2g", false, "Gene->Gi processed file not found: "},
    };
    // One file is missing per round, so the message must name exactly that file; SetUp puts the
    // previous one back.
    for (const auto& c : cases) {
        SetUp();
        std::remove(F(c.ext).c_str());
        CGeneInfoException::EErrCode code = CGeneInfoException::eInputError;
        EXPECT_EQ(s_ErrorOf([&] { Open(c.gi_to_offset); }, &code), c.message + F(c.ext));
        EXPECT_EQ(code, CGeneInfoException::eFileNotFoundError) << c.ext;
    }
    // Without the offset lookup the gi-to-offset file is never needed.
    SetUp();
    std::remove(F("g2o").c_str());
    auto reader = Open(false);
    TInfos infos;
    EXPECT_TRUE(reader->GetGeneInfoForGi(200, infos));
}

TEST_F(GeneReader, LookupFilesHoldingNoWholeRecord)
{
    // The sizes stay below one record: 7 and 4 bytes against 8 for two integers, 15 against 16 for
    // four. Mapping such a file succeeds, so the reader is constructed and the failure shows at
    // the first lookup that needs it.
    const struct {
        const char* ext;
        size_t bytes;
        const char* message;
    } cases[] = {
        {"g2i", 0, "Cannot access the memory-mapped file for Gi to Gene ID conversion."},
        {"g2i", 7, "Cannot access the memory-mapped file for Gi to Gene ID conversion."},
        {"i2o", 0,
         "Cannot access the memory-mapped file for Gene ID to Gene Info Offset conversion."},
        {"g2o", 4,
         "Cannot access the memory-mapped file for Gi to Gene Info Offset conversion."},
        {"i2g", 15, "Cannot access the memory-mapped file for Gene ID to Gi conversion."},
    };
    for (const auto& c : cases) {
        SetUp();
        WriteBytes(F(c.ext), c.bytes);
        // The offset lookup is on so that all four index files are mapped and can be tested by the
        // same calls.
        auto reader = Open(true);
        TInfos infos;
        std::list<int> ids;
        CGeneInfoException::EErrCode code = CGeneInfoException::eInputError;
        // The four calls use the four index files in turn. Those before the damaged file succeed,
        // and the first one to need it throws, so the same sequence serves for every case.
        const std::string error = s_ErrorOf(
            [&] {
                reader->GetGeneIdsForGi(100, ids);
                reader->GetGeneInfoForGi(100, infos);
                reader->GetGeneInfoForId(3, infos);
                reader->GetRNAGisForGeneId(3, ids);
            },
            &code);
        EXPECT_EQ(error, c.message) << c.ext << " " << c.bytes;
        EXPECT_EQ(code, CGeneInfoException::eFileNotFoundError);
        // Every later lookup in it throws too.
        EXPECT_EQ(s_ErrorOf([&] {
                      reader->GetGeneIdsForGi(100, ids);
                      reader->GetGeneInfoForGi(100, infos);
                      reader->GetGeneInfoForId(3, infos);
                      reader->GetRNAGisForGeneId(3, ids);
                  }),
                  c.message);
    }
}

// Gi 200 sits in the last whole record and must still be found. Gi 300 is the key in the leftover
// 4 bytes, and finding it would mean reading past the end of the file.
TEST_F(GeneReader, TrailingPartialRecordIsIgnored)
{
    // 20 bytes: gi 100 -> 7, gi 200 -> 11, and 4 bytes of a third record.
    WriteBytes(F("g2i"), 20);
    auto reader = Open(false);
    std::list<int> ids;
    EXPECT_TRUE(reader->GetGeneIdsForGi(200, ids));
    EXPECT_EQ(ids, std::list<int>({11}));
    EXPECT_FALSE(reader->GetGeneIdsForGi(300, ids));
}

TEST_F(GeneReader, OffsetsOutsideTheDataFile)
{
    // One offset before the start, one of 1048576, far beyond the small file, and one in the
    // middle of the first line. From position 3 the line reads "EVEN" and three more fields, so it
    // has four entries instead of five.
    for (int offset : {-1, 1 << 20, 3}) {
        SetUp();
        // The index is replaced by a single record that sends gene 3 to the bad offset; the data
        // file stays intact.
        gene_test::WriteRecords<CGeneFileUtils::STwoIntRecord>(F("i2o"), {{3, offset}});
        auto reader = Open(false);
        TInfos infos;
        CGeneInfoException::EErrCode code = CGeneInfoException::eInputError;
        // Offset 3 lands inside a line: a record of the wrong shape.
        EXPECT_NE(s_ErrorOf([&] { reader->GetGeneInfoForId(3, infos); }, &code), "no error");
        EXPECT_EQ(code, CGeneInfoException::eDataFormatError) << offset;
        // A failed read must not leave a null or half-filled entry in the caller's list.
        EXPECT_TRUE(infos.empty());
    }
    // A failed read leaves the reader's one data stream usable.
    SetUp();
    // Gene 3 points before the start while gene 7 keeps its true offset 0, so one reader can fail
    // first and then read correctly.
    gene_test::WriteRecords<CGeneFileUtils::STwoIntRecord>(F("i2o"), {{3, -1}, {7, 0}});
    auto reader = Open(false);
    TInfos infos;
    EXPECT_NE(s_ErrorOf([&] { reader->GetGeneInfoForId(3, infos); }), "no error");
    EXPECT_TRUE(reader->GetGeneInfoForId(7, infos));
    EXPECT_EQ(s_Symbols(infos), "SEVEN");
}

// A record is one line of five tab-separated fields, and `offset` is an in-out argument that the
// writer moves on by the bytes written.
TEST(GeneDataLine, WrittenLinesReadBackAtTheirOffsets)
{
    std::stringstream file;
    int offset = 0;
    CGeneFileUtils::WriteGeneInfo(file, CRef<CGeneInfo>(new CGeneInfo(1, "A", "b c", "D", 0)),
                                  offset);
    // "1", "A", "b c", "D" and "0" are 7 characters; four tabs and the line end make 12.
    EXPECT_EQ(offset, 12);
    const int second = offset;
    // A negative id and an empty description must survive: the empty field shows as two tabs in a
    // row and still counts as one of the five.
    CGeneFileUtils::WriteGeneInfo(
        file, CRef<CGeneInfo>(new CGeneInfo(-20, "SYM", "", "Homo sapiens", 150)), offset);
    EXPECT_EQ(file.str(), "1\tA\tb c\tD\t0\n-20\tSYM\t\tHomo sapiens\t150\n");
    EXPECT_EQ(offset, static_cast<int>(file.str().size()));

    CRef<CGeneInfo> info;
    // Reading the second record by its offset shows that the reader seeks by itself and does not
    // depend on where the stream stands.
    CGeneFileUtils::ReadGeneInfo(file, second, info);
    EXPECT_TRUE(info->IsInitialized());
    EXPECT_EQ(info->GetGeneId(), -20);
    EXPECT_EQ(info->GetSymbol(), "SYM");
    EXPECT_EQ(info->GetDescription(), "");
    EXPECT_EQ(info->GetOrganismName(), "Homo sapiens");
    EXPECT_EQ(info->GetNumLexmoraLinks(), 150);
    // A read that reached the end of the stream does not spoil the next.
    CGeneFileUtils::ReadGeneInfo(file, 0, info);
    EXPECT_EQ(info->GetDescription(), "b c");
}

TEST(GeneDataLine, MalformedLines)
{
    // The first line has all five fields but just 9 characters, and is rejected for its length
    // before the fields are counted. The next ones are long enough at 16 or more characters but
    // have four and six fields. The last, with 15000 characters, is one over the limit.
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"1\tA\tb\tD\t2\n", "Gene data line appears to be too short: 1\tA\tb\tD\t2"},
        {"", "Gene data line appears to be too short: "},
        {"12\tABCD\tdesc\tOrg\n",
         "Unexpected number of entries on a gene data line: 12\tABCD\tdesc\tOrg"},
        {"12\tAB\tdesc\tOrg\t3\textra\n",
         "Unexpected number of entries on a gene data line: 12\tAB\tdesc\tOrg\t3\textra"},
        {std::string(15000, 'x') + "\n",
         "Gene data line is longer than 14999 characters at the offset: 0"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.line);
        CRef<CGeneInfo> info;
        CGeneInfoException::EErrCode code = CGeneInfoException::eInputError;
        EXPECT_EQ(s_ErrorOf([&] { CGeneFileUtils::ReadGeneInfo(in, 0, info); }, &code),
                  c.message);
        EXPECT_EQ(code, CGeneInfoException::eDataFormatError);
        // The output reference stays null when the line is rejected.
        EXPECT_TRUE(info.IsNull());
    }
    // The longest line allowed, and numbers that are not numbers.
    std::istringstream longest("1\tA\tb\tD\t2" + std::string(14990, '0') + "\n");
    CRef<CGeneInfo> info;
    // This line has 9 + 14990 = 14999 characters and passes the length check. It fails later,
    // because a 2 followed by 14990 zeros does not fit an int, so the exception is the string
    // library's and not the reader's own.
    EXPECT_THROW(CGeneFileUtils::ReadGeneInfo(longest, 0, info), CStringException);
    // A letter before the id, a blank after the link count and an id too large for a 32-bit int:
    // the numbers are converted strictly, not cut to what can be read.
    for (const char* line : {"x1\tAB\tdesc\tOrg\t3\n", "12\tAB\tdesc\tOrg\t3 \n",
                             "99999999999\tAB\tdesc\tOrg\t3\n"}) {
        std::istringstream in(line);
        EXPECT_THROW(CGeneFileUtils::ReadGeneInfo(in, 0, info), CStringException) << line;
    }
    // Also 14999 characters, but with the zeros in front, so the value is 2 and the longest line
    // is accepted.
    std::istringstream longest_ok("1\tA\tb\tD\t" + std::string(14990, '0') + "2\n");
    CGeneFileUtils::ReadGeneInfo(longest_ok, 0, info);
    EXPECT_EQ(info->GetNumLexmoraLinks(), 2);
}

// The existence checks tell files from directories: each accepts one kind and rejects the other.
TEST(GeneFiles, ExistenceLengthAndOpening)
{
    CScratchDir dir;
    const std::string file = dir.File("f");
    std::ofstream out;
    EXPECT_TRUE(CGeneFileUtils::OpenTextOutputFile(file, out));
    out << "abc";
    out.close();
    EXPECT_TRUE(CGeneFileUtils::CheckExistence(file));
    EXPECT_FALSE(CGeneFileUtils::CheckExistence(dir.Path()));
    EXPECT_TRUE(CGeneFileUtils::CheckDirExistence(dir.Path()));
    EXPECT_FALSE(CGeneFileUtils::CheckDirExistence(file));
    EXPECT_EQ(CGeneFileUtils::GetLength(file), 3);
    // A directory gives -1 just like a missing path, so a length of -1 means "not a regular file
    // here", while 0 remains free for an empty one.
    EXPECT_EQ(CGeneFileUtils::GetLength(dir.Path()), -1);
    EXPECT_EQ(CGeneFileUtils::GetLength(dir.File("none")), -1);

    std::ifstream in;
    EXPECT_FALSE(CGeneFileUtils::OpenBinaryInputFile(dir.File("none"), in));
    // Opening a directory must be reported as a failure here, even where the standard stream would
    // open it and fail at the first read.
    EXPECT_FALSE(CGeneFileUtils::OpenTextInputFile(dir.Path(), in));
    // The same stream has just failed twice and is then opened twice in a row. A bare open() on a
    // stream that is already open fails, so the helpers have to reset it first.
    EXPECT_TRUE(CGeneFileUtils::OpenTextInputFile(file, in));
    EXPECT_TRUE(CGeneFileUtils::OpenBinaryInputFile(file, in));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "abc");
    // The parent directory "none" does not exist, and opening for writing does not create it.
    EXPECT_FALSE(CGeneFileUtils::OpenBinaryOutputFile(dir.File("none/x"), out));
    EXPECT_TRUE(out.fail());
}

// The one-argument constructor finds its directory in the environment.
class GeneReaderPath : public ::testing::Test
{
protected:
    // Saves the working directory and both variables, then unsets the variables so that the
    // settings of the machine running the tests cannot leak in.
    void SetUp(void) override
    {
        m_Cwd = CDir::GetCwd();
        for (const char* name : {"GENE_INFO_PATH", "TOVINDB"}) {
            const char* value = std::getenv(name);
            // The flag keeps an unset variable apart from one set to an empty string, so TearDown
            // can restore either.
            m_Saved.push_back(value ? std::make_pair(true, std::string(value))
                                    : std::make_pair(false, std::string()));
            unsetenv(name);
        }
        std::filesystem::create_directory(m_Db.File("gene_info"));
        gene_test::WriteGeneFiles(m_Db.File("gene_info"), s_Data());
        // Here gene 11 has the symbol "CWD", so the symbol found for gi 200 tells which directory
        // was used. The empty gene-to-gi file does no harm: its lookups would throw, but no test
        // here makes one.
        gene_test::WriteGeneFiles(m_Cwd2.Path(), SGeneData{{s_Gene(11, "CWD")}, {{200, 11}}, {}});
    }
    // Leaves the scratch directory before the fixture's members are destroyed and remove it. The
    // names must stay in the order used in SetUp, as m_Saved is matched by position.
    void TearDown(void) override
    {
        if (chdir(m_Cwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << m_Cwd;
        }
        const char* names[] = {"GENE_INFO_PATH", "TOVINDB"};
        for (size_t i = 0; i < 2; ++i) {
            if (m_Saved[i].first) {
                setenv(names[i], m_Saved[i].second.c_str(), 1);
            } else {
                unsetenv(names[i]);
            }
        }
    }

    // A new reader is built for each call, because the directory is worked out once, in the
    // constructor.
    static std::string SymbolOf200(void)
    {
        CGeneInfoFileReader reader(false);
        TInfos infos;
        reader.GetGeneInfoForGi(200, infos);
        return s_Symbols(infos);
    }

    std::string m_Cwd;
    std::vector<std::pair<bool, std::string>> m_Saved;
    CScratchDir m_Db;
    CScratchDir m_Cwd2;
};

TEST_F(GeneReaderPath, DirectoryRules)
{
    // Moved there first so that the fallback directory holds valid files too; a wrong choice then
    // shows up as "CWD" rather than as an exception.
    ASSERT_EQ(chdir(m_Cwd2.Path().c_str()), 0);
    // GENE_INFO_PATH first, with or without its trailing separator.
    setenv("GENE_INFO_PATH", m_Db.File("gene_info").c_str(), 1);
    // An unusable TOVINDB must not matter while GENE_INFO_PATH is set.
    setenv("TOVINDB", "/nonexistent", 1);
    EXPECT_EQ(SymbolOf200(), "ELEVEN");
    setenv("GENE_INFO_PATH", (m_Db.File("gene_info") + "/").c_str(), 1);
    EXPECT_EQ(SymbolOf200(), "ELEVEN");

    // Then TOVINDB's "gene_info".
    unsetenv("GENE_INFO_PATH");
    setenv("TOVINDB", m_Db.Path().c_str(), 1);
    EXPECT_EQ(SymbolOf200(), "ELEVEN");

    // A TOVINDB without it, or none: the working directory.
    setenv("TOVINDB", m_Cwd2.Path().c_str(), 1);
    // m_Cwd2 has the files directly but no "gene_info" below it, so TOVINDB is passed over and the
    // files are found through the working directory.
    EXPECT_EQ(SymbolOf200(), "CWD");
    unsetenv("TOVINDB");
    EXPECT_EQ(SymbolOf200(), "CWD");

    CGeneInfoException::EErrCode code = CGeneInfoException::eInputError;
    // A bad GENE_INFO_PATH is an error even though the working directory would do.
    setenv("GENE_INFO_PATH", "/nonexistent/genes", 1);
    EXPECT_EQ(s_ErrorOf([] { CGeneInfoFileReader reader(false); }, &code),
              "Invalid path to Gene info directory: /nonexistent/genes");
    EXPECT_EQ(code, CGeneInfoException::eFileNotFoundError);
    // A directory without the files.
    setenv("GENE_INFO_PATH", m_Db.Path().c_str(), 1);
    // m_Db keeps its files one level down, in "gene_info". The directory itself exists, so the
    // failure comes from opening the data file, the first file the constructor needs.
    EXPECT_EQ(s_ErrorOf([] { CGeneInfoFileReader reader(false); }),
              "Cannot open the Gene Data file for reading: " + m_Db.Path() + "/geneinfo.dat");
}

// Relies on the codes having the values 0 to 5 in the order of `names`.
TEST(GeneInfoException, CodesAndType)
{
    const char* names[] = {"eInputError",        "eNetworkError", "eDataFormatError",
                           "eFileNotFoundError", "eMemoryError",  "eInternalError"};
    for (int code = 0; code < 6; ++code) {
        CGeneInfoException e(DIAG_COMPILE_INFO, nullptr,
                             static_cast<CGeneInfoException::EErrCode>(code), "m");
        EXPECT_STREQ(e.GetErrCodeString(), names[code]);
        EXPECT_STREQ(e.GetType(), "CGeneInfoException");
    }
}
