// Taxonomy names over hand-made index and data files found along the
// search path.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"
#include "seqdbtax.hpp"

#include "../../../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;
using vorn_test::CDiagCapture;

namespace {

// Small taxonomy index and data files are written to a temporary directory, then the reader is
// constructed and asked for names by taxid. The directory becomes the search path before the
// reader is constructed, because the reader takes no path argument. Tests vary the records or the
// index header and tail, then check the returned names, the missing state and the posted
// diagnostics. Message captures start before the construction or lookup they watch.
struct STaxRecord {
    int         taxid;
    std::string text;  // the four fields with their tabs
};

// Index and data files of the records; `extra` bytes end the index.
void s_WriteTaxDb(const std::string& dir, const std::vector<STaxRecord>& records,
                  std::uint32_t magic = 0x8739, int count_delta = 0, size_t extra = 0)
{
    std::string index, data;
    AppendBE32(index, magic);
    // The sum is done in int, so a negative delta lowers the stored count without touching the
    // entries written below.
    AppendBE32(index, static_cast<std::uint32_t>(int(records.size()) + count_delta));
    index.append(16, '\0');
    for (const STaxRecord& r : records) {
        AppendBE32(index, static_cast<std::uint32_t>(r.taxid));
        // Taken before the text is appended, so it is the record's start: 0 for 562, then 34 for
        // 9606. No length is stored; a record's end has to come from the next offset or the data
        // size.
        AppendBE32(index, static_cast<std::uint32_t>(data.size()));
        data += r.text;
    }
    index.append(extra, '\0');
    WriteBytes(dir + "/" + kSeqDBTaxIndexFileName, index);
    WriteBytes(dir + "/taxdb.xtd", data);
}

// Keep the taxids ascending: the lookup bisects the index and the writer does not sort.
const std::vector<STaxRecord> kRecords = {
    {562, "Escherichia coli\t\tE. coli\tBacteria"},
    {9606, "Homo sapiens\thuman\tprimates\tEukaryota"},
    {10090, "Mus musculus\tmouse\trodents\tEukaryota"},
    {10116, "Rattus\t\t\t"},                      // empty fourth field
    {20000, "Two\ttabs\tonly"},
    {30000, "Last\tone\tgroup\tkingdom\twith tab"},
};

}  // namespace

TEST(SeqDBTax, LookupsAlongTheSearchPath)
{
    CTempDir dir;
    s_WriteTaxDb(dir.Path(), kRecords);
    CTovinDbVariable path(dir.Path().c_str());
    CTaxDBFileInfo files;
    ASSERT_FALSE(files.IsMissing());

    struct SCase {
        int         taxid;
        bool        found;
        const char* sci;
        const char* common;
        const char* group;
        const char* kingdom;
    };
    // Taxid 562 has an empty second field and still succeeds. For 30000 the fourth field runs to
    // the record's end, so its extra tab stays in the kingdom. The absent ids fall between
    // entries, below the first and above the last. The final two exist but fail, one for an empty
    // fourth field, the other for having two tabs instead of three.
    const SCase cases[] = {
        {562, true, "Escherichia coli", "", "E. coli", "Bacteria"},
        {9606, true, "Homo sapiens", "human", "primates", "Eukaryota"},
        {30000, true, "Last", "one", "group", "kingdom\twith tab"},
        {9607, false, "", "", "", ""},
        {561, false, "", "", "", ""},
        {30001, false, "", "", "", ""},
        {10116, false, "", "", "", ""},
        {20000, false, "", "", "", ""},
    };
    for (const SCase& c : cases) {
        SSeqDBTaxInfo info;
        EXPECT_EQ(c.found, files.GetTaxNames(c.taxid, info)) << c.taxid;
        EXPECT_EQ(c.sci, info.scientific_name) << c.taxid;
        EXPECT_EQ(c.common, info.common_name) << c.taxid;
        EXPECT_EQ(c.group, info.tovin_name) << c.taxid;
        EXPECT_EQ(c.kingdom, info.super_kingdom) << c.taxid;
    }
    // Every id of the index is found by the bisection.
    for (const STaxRecord& r : kRecords) {
        SSeqDBTaxInfo info;
        files.GetTaxNames(r.taxid, info);
        // The return value is ignored here because 10116 and 20000 are located but rejected; the
        // taxid is filled in even then.
        EXPECT_EQ(r.taxid, info.taxid);
    }
}

TEST(SeqDBTax, MissingAndDamagedFiles)
{
    struct SCase {
        const char*   what;
        std::uint32_t magic;
        int           count_delta;
        size_t        extra;
        bool          missing;
        const char*   message;
    };
    // Six entries of 8 bytes follow a 24-byte header, giving 72 bytes. Seven spare bytes leave (79
    // - 24) / 8 = 6 whole entries, which matches the count; eight make room for a seventh and the
    // file is refused.
    const SCase cases[] = {
        {"spare bytes short of an entry", 0x8739, 0, 7, false, nullptr},
        {"wrong magic", 0x8738, 0, 0, true, "Error: Tax database file has wrong magic number."},
        {"room for one more", 0x8739, 0, 8, true,
         "SeqDB: Taxid metadata indicates (6) entries but file has room for (7)."},
    };
    for (const SCase& c : cases) {
        CTempDir dir;
        s_WriteTaxDb(dir.Path(), kRecords, c.magic, c.count_delta, c.extra);
        CTovinDbVariable path(dir.Path().c_str());
        CDiagCapture capture(eDiag_Info);
        CTaxDBFileInfo files;
        EXPECT_EQ(c.missing, files.IsMissing()) << c.what;
        if (c.message) {
            capture.ExpectOne(eDiag_Error, 0, 0, c.message);
        } else {
            EXPECT_TRUE(capture.Posted().empty()) << c.what;
        }
    }

    // Absent files count as missing without any message, unlike damaged ones, and a lookup on such
    // a reader just returns false.
    CTempDir empty;
    CTovinDbVariable path(empty.Path().c_str());
    CDiagCapture capture(eDiag_Info);
    CTaxDBFileInfo none;
    EXPECT_TRUE(none.IsMissing());
    SSeqDBTaxInfo info;
    EXPECT_FALSE(none.GetTaxNames(9606, info));
    EXPECT_TRUE(capture.Posted().empty());
}

TEST(SeqDBTax, EmptyDataFile)
{
    CTempDir dir;
    // Both records start at offset 0 of an empty data file, so 7, the last entry, has no text: the
    // lookup fails but still reports the taxid.
    s_WriteTaxDb(dir.Path(), {{5, ""}, {7, ""}});
    CTovinDbVariable path(dir.Path().c_str());
    CTaxDBFileInfo files;
    SSeqDBTaxInfo info;
    EXPECT_FALSE(files.GetTaxNames(7, info));
    EXPECT_EQ(7, info.taxid);

    // An offset past the end of the data of the last entry is told.
    std::string index;
    AppendBE32(index, 0x8739);
    AppendBE32(index, 1);
    index.append(16, '\0');
    AppendBE32(index, 5);
    AppendBE32(index, 100);
    // Just the index is replaced. The data file is still empty, so offset 100 lies beyond its end,
    // and a new reader is built to see the change.
    WriteBytes(dir.Path() + "/" + kSeqDBTaxIndexFileName, index);
    CDiagCapture capture(eDiag_Info);
    CTaxDBFileInfo past;
    EXPECT_FALSE(past.GetTaxNames(5, info));
    capture.ExpectOne(eDiag_Error, 0, 0, "Error: Offset error at end of taxdb file.");
}
