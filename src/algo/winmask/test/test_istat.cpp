// Unit-count statistics: the four formats read, malformed files refused,
// the factory's detection and the metadata header.

#include <algo/winmask/seq_masker_istat.hpp>
#include <algo/winmask/seq_masker_ostat.hpp>
#include <algo/winmask/seq_masker_uset.hpp>

#include "diag_test_util.hpp"
#include "stat_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

using namespace std::string_literals;

using namespace vorn;
using namespace vorn::winmask_test;

namespace {

// AAC (1, with GTT) above t_high; CAC (17) shares key 1 with it; CCC (21).
SStats Stats(void)
{
    SStats st;
    // With a key size of 4 these give one shared hash cell and one cell with a lone unit, so both
    // branches of the hash lookup are used.
    st.counts = {{1, 200}, {17, 7}, {21, 50}};
    return st;
}

CRef<CSeqMaskerIstat> Create(const std::string& path, Uint4 t_low = 0, bool use_ba = true)
{
    // A zero leaves a value to the file, as the tests that call Create with only a path expect.
    return CSeqMaskerIstatFactory::create(path, 0, 0, 0, 0, t_low, 0, use_ba);
}

/// The reader's own message behind the factory's creation failure.
std::string CreateFailure(const std::string& path)
{
    try {
        Create(path);
    } catch (const CSeqMaskerIstatFactory::Exception& e) {
        EXPECT_EQ(e.GetErrCode(), CSeqMaskerIstatFactory::Exception::eCreateFail);
        // The compared text is exactly 40 characters long; what follows it in the message is left
        // open.
        EXPECT_EQ(e.GetMsg().compare(0, 40, "could not create a unit counts container"), 0);
        // The factory wraps the reader's exception, so the message of interest is in the
        // predecessor. Without one the factory's own message is returned.
        return e.GetPredecessor() ? e.GetPredecessor()->GetMsg() : e.GetMsg();
    }
    // Reached when the file was accepted; the text equals no expected message, so the caller's
    // comparison fails.
    return "no failure";
}

}  // namespace

// Writes one set of counts in each layout, with OBinary in both its format numbers, and expects
// the same answers from each reader.
TEST(WinmaskStats, EveryFormatReadsTheSameCounts)
{
    CTempDir dir;
    const SStats st = Stats();
    struct SCase {
        std::string name, bytes;
        CSeqMaskerIstatFactory::EStatType type;
    };
    const SCase cases[] = {
        {"ascii", AsciiFile(st), CSeqMaskerIstatFactory::eAscii},
        {"binary", BinaryFile(st), CSeqMaskerIstatFactory::eBinary},
        {"oascii", OAsciiFile(st, 4), CSeqMaskerIstatFactory::eOAscii},
        {"obinary1", OBinaryFile(st, 4, 1), CSeqMaskerIstatFactory::eOBinary},
        {"obinary2", OBinaryFile(st, 4, 2), CSeqMaskerIstatFactory::eOBinary},
    };
    for (const SCase& c : cases) {
        const std::string path = dir.Write(c.name, c.bytes);
        // Detection is checked by itself first, so a wrong guess shows up apart from a reading
        // error.
        EXPECT_EQ(CSeqMaskerIstatFactory::DiscoverStatType(path), c.type) << c.name;
        CRef<CSeqMaskerIstat> s = Create(path);
        EXPECT_EQ(s->UnitSize(), 3) << c.name;
        EXPECT_EQ(s->get_threshold(), 40u);
        EXPECT_EQ(s->get_textend(), 20u);
        EXPECT_EQ(s->get_min_count(), 1u);
        EXPECT_EQ(s->get_max_count(), 100u);
        EXPECT_EQ(s->get_use_min_count(), 1u);
        EXPECT_EQ(s->get_use_max_count(), 100u);
        // A unit and its reverse complement are one entry.
        EXPECT_EQ(s->trueat(21), 50u) << c.name;
        // Unit 42 is GGG, the reverse complement of CCC (21); below, 46 is GTG, that of CAC (17).
        EXPECT_EQ(s->trueat(42), 50u) << c.name;
        EXPECT_EQ(s->trueat(17), 7u) << c.name;
        EXPECT_EQ(s->trueat(46), 7u) << c.name;
        // at() bounds what trueat() gives: the stored 200 comes back as 100, the use_max_count.
        EXPECT_EQ(s->at(1), 100u) << c.name;
        // Unit 0 is not in the file, so it scores use_min_count.
        EXPECT_EQ(s->at(0), 1u) << c.name;
        // These files have no header, so there is no note and the version is the default 1.0.0.
        EXPECT_EQ(s->GetMetaData(), "");
        EXPECT_EQ(s->GetStatFmtVersion().Print(),
                  "windowmasker-statistics-algorithm-version:1.0.0");
        // Format 2 is written here without marked units, so its flag word is 0 and no bit array
        // follows.
        EXPECT_EQ(s->get_optimization_data(), nullptr);
    }
}

// Puts the same four header lines before each format and checks that they come back whole, that
// the note loses its prefix and that the version in the header replaces the default.
TEST(WinmaskStats, HeaderNoteAndVersion)
{
    CTempDir dir;
    const SStats st = Stats();
    const std::vector<std::string> header = {
        "##oformat:1.0.0", "##windowmasker-statistics-algorithm-version:2.1.0",
        "##parameters:unit=3 t_low=1 t_high=100", "##note:made for a test"};
    for (const std::string& path :
         {dir.Write("a", AsciiFile(st, header)), dir.Write("b", BinaryFile(st, header)),
          dir.Write("oa", OAsciiFile(st, 4, header)),
          dir.Write("ob", OBinaryFile(st, 4, 1, nullptr, header))}) {
        std::vector<std::string> lines;
        size_t skip = 0;
        CSeqMaskerIstatFactory::DiscoverStatType(path, lines, skip);
        EXPECT_EQ(lines, header) << path;
        CRef<CSeqMaskerIstat> s = Create(path);
        EXPECT_EQ(s->GetMetaData(), "made for a test") << path;
        EXPECT_EQ(s->GetStatFmtVersion().GetMajor(), 2);
        EXPECT_EQ(s->GetStatFmtVersion().GetMinor(), 1);
        EXPECT_EQ(s->trueat(21), 50u);
    }
    size_t skip = 0;
    std::vector<std::string> lines;
    CSeqMaskerIstatFactory::DiscoverStatType(dir.Write("bin", BinaryFile(st, header)), lines,
                                             skip);
    // For a binary header skip is the size of the whole block, mark and length included, which is
    // where the body starts.
    EXPECT_EQ(skip, BinHeader(header).size());

    // Malformed version lines are ignored.
    for (const char* v : {"2.1", "2.x.0"}) {
        // Made anew for each string, so a major number still at 1 shows that the line had no
        // effect.
        CSeqMaskerVersion version(CSeqMaskerOstat::STAT_ALGO_COMPONENT_NAME, 1, 0, 0);
        ExtractStatAlgoVersion({std::string("##windowmasker-statistics-algorithm-version:") + v},
                               version);
        EXPECT_EQ(version.GetMajor(), 1) << v;
    }
    // An empty field does not convert.
    CSeqMaskerVersion version(CSeqMaskerOstat::STAT_ALGO_COMPONENT_NAME, 1, 0, 0);
    EXPECT_THROW(ExtractStatAlgoVersion(
                     {"##windowmasker-statistics-algorithm-version:2..0"}, version),
                 CException);
}

// Each case spoils one thing in a file and expects the exact message, which shows that the
// intended check refused it and not an earlier one.
TEST(WinmaskStats, MalformedFilesAreRefused)
{
    CTempDir dir;
    SStats st = Stats();
    SStats big_k = st;
    // 17 is one above the largest unit size and 0 one below the smallest.
    big_k.k = 17;
    SStats zero_k = st;
    zero_k.k = 0;
    SStats no_extend = st;
    no_extend.t_extend = 0;
    std::string ascii_bad_line = AsciiFile(st);
    ascii_bad_line.insert(ascii_bad_line.find("1 200"), "a3\n");
    const std::string ob = OBinaryFile(st, 4, 1);
    const std::string oa = OAsciiFile(st, 4);
    std::string oa_h0 = oa;
    // The line reads "2 4 0 4": number of values, key size, offset, shift. The search text starts
    // at the blank before the key size, so this sets the key size to 0 and the next replacement
    // the shift.
    oa_h0.replace(oa_h0.find(" 4 0 4"), 6, " 0 0 4");
    std::string oa_shift0 = oa;
    oa_shift0.replace(oa_shift0.find(" 4 0 4"), 6, " 4 0 0");
    std::string ob_h0 = ob;
    // The key size is the fourth word, after format, unit size and number of values, so it starts
    // at byte 12.
    ob_h0.replace(12, 4, std::string(4, '\0'));
    // Sixteen-base units and a key size of 31: a hash table of 8 GiB that
    // the file does not hold.
    std::string huge_hash;
    // The values pass the range checks, so only the missing table is wrong: for 16 bases the key
    // size may reach 2 * 16 - 1 = 31, and the shift may then be at most 32 - 31 = 1.
    for (Uint4 w : {1u, 16u, 0u, 31u, 0u, 1u, 1u, 20u, 40u, 100u})
        PutWord(huge_hash, w);
    std::string negative_bin = BinHeader({"##x"}) + std::string(16, '\0');
    // Makes 20 bytes after the 12-byte header block, fewer than the 24 that the mark, the unit
    // size and four thresholds take.
    PutWord(negative_bin, 0);

    struct SCase {
        std::string name, bytes, message;
    };
    // The cuts follow the layouts. Ten words take 40 bytes, so 30 bytes end inside the fixed
    // OBinary part, while the case with 40 bytes has all of it but claims format 2 and lacks the
    // flag word. The OAscii text is cut after the first of its 16 cells, and the values case loses
    // just the last byte.
    const SCase cases[] = {
        {"unknown", "", "unrecognized unit counts format"},
        {"ascii_no_extend", AsciiFile(no_extend), "t_extend "},
        {"ascii_line", ascii_bad_line, "at line 3"},
        {"ascii_k17", AsciiFile(big_k), "unit size must be in [1,16]"},
        {"ascii_k0", AsciiFile(zero_k), "unit size must be in [1,16]"},
        {"bin_short", std::string(4, '\0') + std::string(16, 'x'), "wrong file size"},
        {"bin_odd", BinaryFile(st) + "abcdef", "wrong length"},
        {"bin_k17", BinaryFile(big_k), "illegal unit size"},
        {"bin_k0", BinaryFile(zero_k), "illegal unit size"},
        // A header block that leaves fewer than 24 bytes for the body.
        {"bin_negative", negative_bin, "wrong length"},
        {"oascii_short", "AAAA\n3\n0 4 0 4\n1\n20\n", "file too short"},
        {"oascii_h0", oa_h0, "hash key size must be in [1,2*unit_size - 1]"},
        {"oascii_shift0", oa_shift0, "shift must be in [1, 32 - hash_key_size]"},
        {"oascii_cells", oa.substr(0, oa.find("\n", oa.find("40\n100\n") + 8)),
         "not enough lines to fill the hash table"},
        {"obinary_k17", OBinaryFile(big_k, 4, 1), "unit size must be in [1,16]"},
        {"obinary_h0", ob_h0, "hash key size must be in [1,2*unit_size - 1]"},
        {"obinary_header", ob.substr(0, 30), "file too short"},
        {"obinary_values", ob.substr(0, ob.size() - 1), "not enough data to fill the values table"},
        {"obinary_hash", huge_hash, "not enough data to fill the hash table"},
        {"obinary_no_b", ob.substr(0, 40).replace(0, 1, "\2"), "file too short"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CreateFailure(dir.Write(c.name, c.bytes)), c.message) << c.name;

    // A path that can't be opened has its own message, apart from that for an unknown format.
    EXPECT_EQ(CreateFailure(dir.Path() + "/missing"), "could not open " + dir.Path() + "/missing");
    // A directory is not scanned for a header and has no readable word.
    EXPECT_EQ(CreateFailure(dir.Path()), "unrecognized unit counts format");
}

// Checks how a requested t_low and the one in the file combine: the larger wins, and a message is
// posted only when the request is the smaller.
TEST(WinmaskStats, ThresholdsAndCountDefaults)
{
    CTempDir dir;
    SStats st = Stats();
    st.t_low = 3;
    const std::string path = dir.Write("b", BinaryFile(st));
    {
        // Lives in its own block, so that it is gone before the second capture starts.
        vorn_test::CDiagCapture capture(eDiag_Info);
        EXPECT_EQ(Create(path, 10)->get_min_count(), 10u);
        EXPECT_TRUE(capture.Posted().empty());
    }
    st.t_low = 10;
    const std::string path10 = dir.Write("b10", BinaryFile(st));
    vorn_test::CDiagCapture capture(eDiag_Info);
    // The request of 3 is below the file's 10, so the file's value stays and one message is
    // posted.
    CRef<CSeqMaskerIstat> s = Create(path10, 3);
    EXPECT_EQ(s->get_min_count(), 10u);
    ASSERT_EQ(capture.Posted().size(), 1u);
    EXPECT_NE(capture.Posted()[0].text.find("Requested value of t_low (3) is less than"),
              std::string::npos);
    // use_min_count is half of t_low, rounded up.
    EXPECT_EQ(s->get_use_min_count(), 5u);
    // Counts below t_low score use_min_count.
    EXPECT_EQ(s->at(17), 5u);
}

TEST(WinmaskStats, AsciiParametersAndComments)
{
    CTempDir dir;
    // Parameters may come before the unit size and comments between the lines. The thresholds are
    // given in hexadecimal and octal, 0x1F = 31 and 017 = 15; the unit size 12 is decimal, but the
    // unit "a" is hexadecimal and means 10.
    const std::string path = dir.Write(
        "a", ">t_threshold 0x1F\n>t_extend 017\n# a comment\n>t_low 1\n>t_high 100\n12\n"
             "a 3\n# another\n");
    CRef<CSeqMaskerIstat> s = Create(path);
    EXPECT_EQ(s->get_threshold(), 31u);
    EXPECT_EQ(s->get_textend(), 15u);
    EXPECT_EQ(s->UnitSize(), 12);
    EXPECT_EQ(s->trueat(10), 3u);
    // Unit 10 is the only one in the file.
    EXPECT_EQ(s->AmbigUnit(), 10u);
    // Half of t_low rounded up: 1 gives 1, not 0.
    EXPECT_EQ(s->get_use_min_count(), 1u);
}

TEST(WinmaskStats, BitArrays)
{
    CTempDir dir;
    SStats st = Stats();
    const std::vector<Uint4> marked = {21};
    const std::string path = dir.Write("ba", OBinaryFile(st, 4, 2, &marked));
    CRef<CSeqMaskerIstat> with = Create(path);
    ASSERT_NE(with->get_optimization_data(), nullptr);
    // Unit 21 falls in word 21 / 32 = 0, at bit 21.
    EXPECT_EQ(with->get_optimization_data()->bit_array[0], 1u << 21);
    CRef<CSeqMaskerIstat> without = Create(path, 0, false);
    // The same file read with use_ba off gives no bit array, and the divisor is 1.
    EXPECT_EQ(without->get_optimization_data(), nullptr);
    EXPECT_EQ(without->GetBitDivisor(), 1u);
    // Two-base units: the bit array would hold no word, so none is kept.
    SStats k2;
    k2.k = 2;
    k2.counts = {{5, 9}};
    const std::vector<Uint4> no_marks;
    // The key size is 3 because it may not exceed 2 * 2 - 1. The flag word is 1, yet 16 bits / 32
    // gives no words, and the counts behind it must still be read from the right place.
    CRef<CSeqMaskerIstat> small = Create(dir.Write("k2", OBinaryFile(k2, 3, 2, &no_marks)));
    EXPECT_EQ(small->get_optimization_data(), nullptr);
    EXPECT_EQ(small->trueat(5), 9u);
}

TEST(WinmaskUnitSets, OrderSizesAndIndexes)
{
    EXPECT_EQ(CSeqMaskerUtil::reverse_complement(1, 2), 11u);
    EXPECT_EQ(CSeqMaskerUtil::BitCount(0x5, 1), 2);
    EXPECT_EQ(CSeqMaskerUtil::BitCount(0x5, 0), 30);

    CSeqMaskerUsetSimple simple(2);
    simple.add_info(1, 5);
    // In two bases 11 is the reverse complement of 1, so it finds the entry added under 1.
    EXPECT_EQ(simple.get_info(11), 5u);
    // The same unit again is refused, since units must strictly ascend.
    EXPECT_THROW(simple.add_info(1, 5), CSeqMaskerUsetSimple::Exception);
    CSeqMaskerUsetSimple order;
    // 26 is 1a in hexadecimal, the form used in the message below.
    order.add_info(26, 1);
    try {
        order.add_info(10, 1);
        // Reached only if nothing was thrown; without it the test would pass in silence.
        ADD_FAILURE();
    } catch (const CSeqMaskerUsetSimple::Exception& e) {
        EXPECT_EQ(e.GetMsg(), "last unit: 1a ; adding a");
    }

    CSeqMaskerUsetArray array;
    // An array set that has been given no data answers 0 and does not throw.
    EXPECT_EQ(array.get_info(3), 0u);
    EXPECT_THROW(array.add_info(std::unique_ptr<Uint4[]>(new Uint4[5]), 5),
                 CSeqMaskerUsetArray::Exception);

    CSeqMaskerUsetHash hash;
    hash.set_unit_size(3);
    // The trailing parentheses set all cells to zero, so each key but 1 is empty.
    std::unique_ptr<Uint4[]> cells(new Uint4[16]());
    cells[1] = (2u << 4) | 2;  // two entries from index 2, of 3
    hash.add_ht_info(4, 0, 4, std::move(cells));
    hash.add_vt_info(3, std::unique_ptr<Uint2[]>(new Uint2[3]()));
    try {
        // Unit 1 has key 1, whose cell is 2 * 16 + 2 = 34. Entries 2 and 3 would be read, but the
        // table ends after entry 2.
        hash.get_info(1);
        ADD_FAILURE();
    } catch (const CSeqMaskerUsetHash::Exception& e) {
        EXPECT_EQ(e.GetMsg(), "bad index at key 1 : 34");
    }
}

namespace {

// A writer whose count and parameter hooks do nothing, so the tests see just what the base class
// does: the state checks and the header.
class CTestOstat : public CSeqMaskerOstat
{
public:
    explicit CTestOstat(const std::string& note = std::string()) : CSeqMaskerOstat(note) {}
    CSeqMaskerVersion GetFormatVersion(void) const override
    {
        return CSeqMaskerVersion("test-format", 1, 0, 0);
    }

protected:
    void doSetUnitCount(Uint4, Uint4) override {}
    void doSetParam(const std::string&, Uint4) override {}
};

}  // namespace

TEST(WinmaskWriterBase, StatesAndHeader)
{
    // Each case brings a new writer into some state with prepare, then makes one call that must be
    // refused with the given message.
    struct SCase {
        std::function<void(CTestOstat&)> prepare, call;
        std::string message;
    };
    auto size = [](CTestOstat& w) { w.setUnitSize(15); };
    auto count = [](CTestOstat& w) { w.setUnitSize(15); w.setUnitCount(1, 2); };
    auto done = [](CTestOstat& w) { w.setUnitSize(15); w.setUnitCount(1, 2); w.finalize(); };
    // Leaves the writer in state 0, where only the unit size may be set.
    auto none = [](CTestOstat&) {};
    const SCase cases[] = {
        {size, [](CTestOstat& w) { w.setParam("t_low", 1); },
         "can not set masking parameters in state 1"},
        {size, [](CTestOstat& w) { w.setUnitSize(3); }, "can not set unit size in state 1"},
        {count, [](CTestOstat& w) { w.setUnitSize(3); }, "can not set unit size in state 2"},
        {size, [](CTestOstat& w) { w.finalize(); }, "can not finalize data structure in state 1"},
        {none, [](CTestOstat& w) { w.setUnitCount(1, 1); },
         "can not set unit count data in state 0"},
        {done, [](CTestOstat& w) { w.setUnitCount(1, 1); },
         "can not set unit count data in state 4"},
    };
    for (const SCase& c : cases) {
        // A new writer each time, since a state can't be taken back.
        CTestOstat w;
        c.prepare(w);
        try {
            c.call(w);
            ADD_FAILURE() << c.message;
        } catch (const CSeqMaskerOstat::CSeqMaskerOstatException& e) {
            EXPECT_EQ(e.GetMsg(), c.message);
        }
    }

    CTestOstat w;
    w.setUnitSize(15);
    w.setUnitCount(1, 2);
    // Only t_high is set, so the expected header also shows that t_low is printed as 1 when no
    // value was given.
    w.setParam("t_high", 500);
    w.finalize();
    EXPECT_EQ(w.FormatParameters(), "##parameters:unit=15 t_low=1 t_high=500");
    EXPECT_EQ(w.FormatMetaData(),
              "##test-format:1.0.0\n##windowmasker-statistics-algorithm-version:1.0.0\n"
              "##parameters:unit=15 t_low=1 t_high=500\n");
    std::ostringstream bin;
    w.WriteBinMetaData(bin);
    const std::string block = bin.str();
    Uint4 len = 0;
    // Copied out, because the string's bytes need not be aligned for a Uint4.
    std::memcpy(&len, block.data(), 4);
    EXPECT_EQ(len, block.size() - 4);
    // With no note there are three lines, each ended by one NUL.
    EXPECT_EQ(std::count(block.begin() + 4, block.end(), '\0'), 3);

    // The header the writer makes is the one the readers take.
    CTempDir dir;
    CTestOstat noted("a note");
    noted.setUnitSize(3);
    noted.setUnitCount(21, 50);
    std::ostringstream head;
    noted.WriteBinMetaData(head);
    // WriteBinMetaData starts at the length, so the mark word 3 is put in front here. The s suffix
    // keeps the NUL bytes in the literal, and the bytes of 3 are in little-endian order.
    // BinaryFile adds no header of its own.
    const std::string file = dir.Write("w", "\3\0\0\0"s + head.str() + BinaryFile(Stats()));
    EXPECT_EQ(Create(file)->GetMetaData(), "a note");
}
