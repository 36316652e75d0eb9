// Identifier list files: binary and text GI and TI lists, seq-id and mixed
// lists, from memory and from files.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Tests of the readers that turn identifier lists into GI, TI and seq-id entries, first from
// memory and then through files. Small helpers build binary lists and reduce the parsed entries to
// plain numbers, so that tables of cases can pair input bytes with the expected ids or the exact
// error text. The last test writes such lists to disk and reads them through CSeqDBFileGiList, the
// plain binary reader and the format checks.
typedef CSeqDBGiList::SGiOid SGiOid;
typedef CSeqDBGiList::STiOid STiOid;
typedef CSeqDBGiList::SSiOid SSiOid;

// Builds a binary list: marker, count, then the words, all big-endian. The count is passed apart
// from the words so that a header can claim more than follows, as with 4 over three words.
std::string s_Binary(std::uint32_t marker, std::uint32_t count, const std::vector<std::uint32_t>& words)
{
    std::string bytes;
    AppendBE32(bytes, marker);
    AppendBE32(bytes, count);
    for (std::uint32_t w : words)
        AppendBE32(bytes, w);
    return bytes;
}

std::vector<int> s_Gis(const std::string& data, bool* in_order = nullptr)
{
    std::vector<SGiOid> entries;
    // The reader gets the start and one past the end, so zero bytes inside a binary list don't cut
    // it short.
    SeqDB_ReadMemoryGiList(data.data(), data.data() + data.size(), entries, in_order);
    std::vector<int> gis;
    for (const SGiOid& e : entries) {
        // Reading a list translates nothing; -1 marks an OID not yet looked up.
        EXPECT_EQ(-1, e.oid);
        gis.push_back(e.gi);
    }
    return gis;
}

std::vector<std::uint64_t> s_Tis(const std::string& data)
{
    std::vector<STiOid> entries;
    SeqDB_ReadMemoryTiList(data.data(), data.data() + data.size(), entries);
    std::vector<std::uint64_t> tis;
    for (const STiOid& e : entries)
        tis.push_back(e.ti);
    return tis;
}

}  // namespace

TEST(SeqDBListFiles, GiLists)
{
    // Text lists drop blank lines and zeros and skip a '#' before a number, but a space is an
    // error. Locations count from 0: in the out-of-range case the second number starts at 11, and
    // its last digit, at 20, is the one that passes 2147483647. A binary list may have one stray
    // byte at its end but not fewer words than its count.
    const struct {
        std::string      data;
        std::vector<int> gis;
        std::string      error;
    } cases[] = {
        {"12\n34", {12, 34}, ""},
        {"12\r\n\n0\n#56\n", {12, 56}, ""},
        {"\n12", {}, "Specified file is not a valid GI/TI list."},
        {"", {}, "Specified file is empty."},
        {"12 34", {}, "Invalid byte in text GI list [32 at location 2]."},
        {"# 1", {}, "Invalid byte in text GI list [32 at location 1]."},
        // A number past the GI range is refused, not wrapped into another GI.
        {"2147483647\n2147483648", {}, "Number out of range in text GI list at location 20."},
        {s_Binary(0xFFFFFFFF, 3, {5, 3, 9}), {5, 3, 9}, ""},
        {s_Binary(0xFFFFFFFF, 3, {5, 3, 9}) + "x", {5, 3, 9}, ""},
        {s_Binary(0xFFFFFFFF, 4, {5, 3, 9}), {}, "Specified file is not a valid binary GI file."},
        {s_Binary(0xFFFFFFFD, 3, {5, 3, 9}), {}, "Specified file is not a valid binary GI file."},
        {std::string("\xFF\xFF\xFF", 3), {}, "Specified file is not a valid GI/TI list."},
    };
    for (const auto& c : cases) {
        std::vector<int> gis;
        // When the reader throws, the assignment never happens and the list stays empty, which is
        // what the error cases expect.
        const auto err = ReaderError([&] { gis = s_Gis(c.data); });
        EXPECT_EQ(c.error.empty() ? "no error" : c.error, err.second) << c.data;
        EXPECT_EQ(c.gis, gis) << c.data;
    }
    // The flag enters as true here and as false in the second call, so both results must have been
    // written by the reader. Equal neighbours still count as ordered.
    bool in_order = true;
    s_Gis(s_Binary(0xFFFFFFFF, 3, {5, 3, 9}), &in_order);
    EXPECT_FALSE(in_order);
    s_Gis(s_Binary(0xFFFFFFFF, 3, {3, 3, 9}), &in_order);
    EXPECT_TRUE(in_order);
}

TEST(SeqDBListFiles, TiLists)
{
    // Under 0xFFFFFFFC an id takes two words, high word first, and the count is of ids: words 1
    // and 2 make 4294967298, and a fifth word is refused. Under 0xFFFFFFFD an id is one word, and
    // 0xFFFFFFFF widens to all 64 bits set.
    const struct {
        std::string                data;
        std::vector<std::uint64_t> tis;
        std::string                error;
    } cases[] = {
        {"5000000000\n7", {5000000000ULL, 7}, ""},
        {"12x", {}, "Invalid byte in text TI list [120 at location 2]."},
        {s_Binary(0xFFFFFFFC, 2, {1, 2, 0, 3}), {(1ULL << 32) + 2, 3}, ""},
        {s_Binary(0xFFFFFFFC, 2, {1, 2, 0, 3, 4}), {}, "Specified file is not a valid binary GI or TI file."},
        {s_Binary(0xFFFFFFFD, 2, {0xFFFFFFFF, 8}), {~0ULL, 8}, ""},
        {s_Binary(0xFFFFFFFF, 2, {1, 2}), {}, "Specified file is not a valid binary GI or TI file."},
    };
    for (const auto& c : cases) {
        std::vector<std::uint64_t> tis;
        const auto err = ReaderError([&] { tis = s_Tis(c.data); });
        EXPECT_EQ(c.error.empty() ? "no error" : c.error, err.second) << c.data;
        EXPECT_EQ(c.tis, tis) << c.data;
    }
}

TEST(SeqDBListFiles, SeqidAndMixedLists)
{
    // Tab, newline and space all separate ids, the leading '>' is dropped and the '#' line is
    // skipped.
    const std::string text = ">WP_000001.1\tgi|42\n# a comment\ngnl|ti|77 P12345";
    std::vector<SSiOid> sis;
    SeqDB_ReadMemorySiList(text.data(), text.data() + text.size(), sis);
    // The GI and the trace id are no seq-id strings: warned about, skipped.
    ASSERT_EQ(2u, sis.size());
    // Seq-ids are stored in lower case.
    EXPECT_EQ("wp_000001.1", sis[0].si);
    EXPECT_EQ("p12345", sis[1].si);

    std::vector<SGiOid> gis;
    std::vector<STiOid> tis;
    // Emptied so that the count below comes from the mixed read alone, which sorts each id into
    // the list of its kind.
    sis.clear();
    SeqDB_ReadMemoryMixList(text.data(), text.data() + text.size(), gis, tis, sis);
    ASSERT_EQ(1u, gis.size());
    EXPECT_EQ(42, gis[0].gi);
    ASSERT_EQ(1u, tis.size());
    EXPECT_EQ(77u, tis[0].ti);
    EXPECT_EQ(2u, sis.size());
}

TEST(SeqDBListFiles, FromFiles)
{
    CTempDir tmp;
    const std::string bin = tmp.Path() + "/b.gil", text = tmp.Path() + "/t.gil",
                      ti = tmp.Path() + "/t.til", s1 = tmp.Path() + "/1.sil",
                      s2 = tmp.Path() + "/2.sil", empty = tmp.Path() + "/e.gil";
    WriteBytes(bin, s_Binary(0xFFFFFFFF, 3, {3, 3, 9}));
    WriteBytes(text, "9\n4\n");
    WriteBytes(ti, s_Binary(0xFFFFFFFD, 1, {8}));
    WriteBytes(s1, "WP_000001.1\n");
    WriteBytes(s2, "P12345\n");
    WriteBytes(empty, "");

    // The format is recognised from the content: the same constructor takes the binary and the
    // text file. Repeated GIs are kept, hence three entries.
    CSeqDBFileGiList sorted(bin);
    EXPECT_EQ(3, sorted.GetGiCount());
    CSeqDBFileGiList unsorted(text);
    // Entries stay in file order until something sorts them, so 9 comes before 4.
    EXPECT_EQ(9, unsorted.GetGiEntry(0).gi);
    CSeqDBFileGiList tis(ti, CSeqDBFileGiList::eTiIds);
    EXPECT_EQ(1, tis.GetTiCount());
    // The files are read in the order given and their entries joined in one list.
    CSeqDBFileGiList both(std::vector<std::string>{s1, s2}, CSeqDBFileGiList::eSeqIdStrings);
    ASSERT_EQ(2, both.GetSiCount());
    EXPECT_EQ("wp_000001.1", both.GetSiEntry(0).si);
    EXPECT_EQ("p12345", both.GetSiEntry(1).si);
    // The constructor for several files refuses other id types, even with a single file in the
    // vector.
    EXPECT_EQ("Only multiple seqid list is supported.", ReaderError([&] {
                  CSeqDBFileGiList l(std::vector<std::string>{bin}, CSeqDBFileGiList::eGiIds);
              }).second);

    std::vector<int> plain;
    SeqDB_ReadBinaryGiList(bin, plain);
    EXPECT_EQ((std::vector<int>{3, 3, 9}), plain);
    // Unlike the list class, this reader takes no text lists.
    EXPECT_EQ("Specified file is not a valid binary GI file.",
              ReaderError([&] { SeqDB_ReadBinaryGiList(text, plain); }).second);
    // The checks tell GI from TI lists by the marker, so a binary list of one kind is not accepted
    // as the other.
    EXPECT_TRUE(SeqDB_IsBinaryGiList(bin));
    EXPECT_FALSE(SeqDB_IsBinaryGiList(text));
    EXPECT_FALSE(SeqDB_IsBinaryTiList(bin));
    EXPECT_TRUE(SeqDB_IsBinaryTiList(ti));
    // An empty file is an error here, not a plain "no".
    EXPECT_EQ("Specified file is empty.", ReaderError([&] { SeqDB_IsBinaryGiList(empty); }).second);
}
