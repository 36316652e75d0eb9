// The index file, the volume and its residues, over writer-made volumes,
// small hand-made nucleotide volumes and hostile variants of both.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Writes small protein and nucleotide volumes, opens them through CSeqDBIdxFile or CSeqDBVol, and
// checks offsets, decoded residues and errors. SVolumeFiles holds the directory, the atlas and the
// lock that the volumes work with, so it must outlive a volume opened from it. The index file is
// checked against itself when it is opened, while the residues are checked against the sequence
// file when they are read. Several tests therefore open a damaged volume without trouble and
// expect the error from the later read.
typedef std::vector<std::uint8_t> TSeq;

// Copies by length, since residue code 0 is a valid byte here and must not end the string.
std::string s_Decoded(const char* p, int n)
{
    return std::string(p, p + n);
}

std::string s_Codes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

// The members are built in this order because each one needs the one before: the atlas comes from
// its holder and the lock from the atlas. They are destroyed in reverse, so the lock goes while
// the atlas still exists.
struct SVolumeFiles {
    CTempDir          dir;
    CSeqDBAtlasHolder holder{false, nullptr};
    CSeqDBAtlas&      atlas = holder.Get();
    CSeqDBLockHold    locked{atlas};

    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
    std::unique_ptr<CSeqDBVol> Open(const std::string& name, char type = 'p', int start = 0)
    {
        return std::unique_ptr<CSeqDBVol>(
            new CSeqDBVol(atlas, Path(name), type, nullptr, nullptr, start, locked));
    }
};

// Three profiles of lengths 3, 5 and 2.
const std::vector<TSeq> kConsensus = {{1, 2, 3}, {4, 5, 6, 7, 8}, {9, 10}};

}  // namespace

TEST(SeqDBIndexFile, WriterVolumeFieldsAndOffsets)
{
    SVolumeFiles f;
    WriteProfileVolume(f.Path("db"), ConsensusFixture(kConsensus), kConsensus, "three profiles",
                       "Feb 3, 2026  4:05 PM");
    CSeqDBIdxFile idx(f.atlas, f.Path("db"), 'p');
    EXPECT_EQ("three profiles", idx.GetTitle());
    EXPECT_EQ("Feb 3, 2026  4:05 PM", idx.GetDate());
    EXPECT_EQ(3, idx.GetNumOIDs());
    EXPECT_EQ(10u, idx.GetVolumeLength());
    EXPECT_EQ(5, idx.GetMaxLength());
    // The shortest profile has two residues, yet the answer is 0, so this value does not show that
    // an empty sequence exists.
    EXPECT_EQ(0, idx.GetMinLength());
    TIndx start = 0, end = 0;
    // Offsets count bytes in the sequence file, which begins with one separator. OID 0 takes bytes
    // 1 to 4 with its separator, so OID 1 starts at 5, and 5 residues and a separator later the
    // next one starts at 11.
    idx.GetSeqStartEnd(1, start, end);
    EXPECT_EQ(5, start);
    EXPECT_EQ(11, end);
    // With three sequences the valid OIDs are 0 to 2; both sides of that range are refused.
    EXPECT_EQ(CSeqDBException::eArgErr, ReaderError([&] { idx.GetSeqStartEnd(3, start, end); }).first);
    EXPECT_EQ(CSeqDBException::eArgErr, ReaderError([&] { idx.GetHdrStartEnd(-1, start, end); }).first);
}

TEST(SeqDBIndexFile, EmptyTitleAndLittleEndianTotal)
{
    SVolumeFiles f;
    // One sequence of 0x201 = 513 residues, so that its length agrees with the total written by
    // hand below.
    std::string pin = ProteinIndexBytes("", "d", {0x201});
    // The total is the one little-endian field: 01 02 00 .. reads 0x201.
    const size_t total_at = 12 + 4 + 1 + 4;
    // The offset skips version, type and title length (12 bytes), an empty title, the date length
    // (4), the date d (1) and the OID count (4), which puts the total at byte 21.
    pin.replace(total_at, 8, std::string("\x01\x02\0\0\0\0\0\0", 8));
    WriteBytes(f.Path("v.pin"), pin);
    CSeqDBIdxFile idx(f.atlas, f.Path("v"), 'p');
    EXPECT_EQ("", idx.GetTitle());
    EXPECT_EQ("d", idx.GetDate());
    EXPECT_EQ(0x201u, idx.GetVolumeLength());
}

TEST(SeqDBIndexFile, HostileFilesAreRefusedNamingTheFile)
{
    // Lengths 3 and 5 give the sequence offsets 1, 5 and 11. Last minus first, less one separator
    // for each sequence, is 11 - 1 - 2 = 8, and the stored total has to match it. With the last
    // offset set to 0 the sum is 0 - 1 - 2 = -3.
    const std::string good = ProteinIndexBytes("title", "date", {3, 5});
    // The bytes are taken by value, so each case starts from an unchanged copy of the good file.
    auto word = [](std::string s, size_t at, std::uint32_t v) {
        std::string w;
        AppendBE32(w, v);
        return s.replace(at, 4, w);
    };
    // Title and date have 5 and 4 bytes here, which puts the OID count at byte 25 and the total
    // right after it.
    const size_t n_at = 12 + 5 + 4 + 4;
    auto total = [&](std::uint64_t v) {
        std::string s = good, w;
        AppendLE64(w, v);
        return s.replace(n_at + 4, 8, w);
    };
    struct SCase {
        const char* what;
        std::string bytes;
        char        type;
        int         code;
        std::string message;  // a part of the message; "@" stands for the path
    } cases[] = {
        {"truncated in the header", good.substr(0, 10), 'p', 1, "Error: File (@) is damaged"},
        {"truncated in the tables", good.substr(0, good.size() - 1), 'p', 1, "the offset tables"},
        {"zero length", "", 'p', 1, "Error: File (@) is damaged"},
        {"N larger than the tables", word(good, n_at, 1000), 'p', 1, "the offset tables"},
        {"N beyond any OID", word(good, n_at, 0xFFFFFFFF), 'p', 1, "is too many"},
        {"title past the end", word(good, 8, 0xFFFFFFF0), 'p', 1, "a header string"},
        {"version 5", word(good, 0, 5), 'p', 1,
         "Error: Not a valid version 4 database. File (@)."},
        {"byte-swapped version", word(good, 0, 0x04000000), 'p', 1,
         "Error: Not a valid version 4 database. File (@)."},
        {"type 2 read as protein", word(good, 4, 2), 'p', 1,
         "Error: requested sequence type does not match DB. File (@)."},
        {"protein read as nucleotide", good, 'n', 1,
         "Error: requested sequence type does not match DB. File (@)."},
        // The statistics use the total: one that the offsets deny is damage.
        {"total of 0", total(0), 'p', 1,
         "Error: File (@) is damaged: its total of 0 residues disagrees with the 8"},
        {"total of 1", total(1), 'p', 1, "its total of 1 residues disagrees with the 8"},
        {"total one too many", total(9), 'p', 1, "its total of 9 residues"},
        {"total past 2^63", total(~std::uint64_t(0)), 'p', 1, "its total of 18446744073709551615"},
        {"offsets running backwards", word(good, good.size() - 4, 0), 'p', 1,
         "its total of 8 residues disagrees with the -3"},
    };
    for (const SCase& c : cases) {
        SVolumeFiles f;
        // The extension follows the requested type, so the protein file read as nucleotide is
        // found as .nin and fails on its type, not for being absent.
        const char ext[] = {'.', c.type, 'i', 'n', 0};
        const std::string path = f.Path("v") + ext;
        WriteBytes(path, c.bytes);
        auto err = ReaderError([&] { CSeqDBIdxFile idx(f.atlas, f.Path("v"), c.type); });
        std::string expected = c.message;
        if (expected.find('@') != std::string::npos)
            expected.replace(expected.find('@'), 1, path);
        EXPECT_EQ(c.code, err.first) << c.what;
        EXPECT_NE(std::string::npos, err.second.find(expected)) << c.what << ": " << err.second;
    }
}

TEST(SeqDBIndexFile, ArgumentAndMissingFileErrors)
{
    SVolumeFiles f;
    EXPECT_EQ(std::make_pair(0, std::string("Error: dbname should not be an empty string.")),
              ReaderError([&] { CSeqDBIdxFile idx(f.atlas, "", 'p'); }));
    // No index file exists in this directory, so the type is checked before the file is looked
    // for.
    EXPECT_EQ(std::make_pair(0, std::string("Error: Invalid sequence type requested.")),
              ReaderError([&] { CSeqDBIdxFile idx(f.atlas, f.Path("v"), 'x'); }));
    EXPECT_EQ(std::make_pair(1, "Error: File (" + f.Path("v.pin") + ") not found."),
              ReaderError([&] { CSeqDBIdxFile idx(f.atlas, f.Path("v"), 'p'); }));
}

// Reading hands out a pointer into the mapped file, not a copy: asking twice gives the same
// address, and the separator can be seen right behind the last residue.
TEST(SeqDBVol, ProteinResiduesAreViewsIntoTheMapping)
{
    SVolumeFiles f;
    WriteProfileVolume(f.Path("db"), ConsensusFixture(kConsensus), kConsensus, "t");
    auto vol = f.Open("db");
    EXPECT_EQ('p', vol->GetSeqType());
    for (int k = 0; k < 3; ++k) {
        const char* p = nullptr;
        ASSERT_EQ(int(kConsensus[k].size()), vol->x_GetSequence(k, &p));
        EXPECT_EQ(std::string(kConsensus[k].begin(), kConsensus[k].end()),
                  s_Decoded(p, int(kConsensus[k].size())));
        EXPECT_EQ(0, p[kConsensus[k].size()]) << "separator after OID " << k;
        EXPECT_EQ(int(kConsensus[k].size()), vol->GetSeqLengthProt(k, f.locked));
        const char* again = nullptr;
        vol->x_GetSequence(k, &again);
        EXPECT_EQ(p, again);
    }
    // For an OID past the end the answer is -1 and the caller's pointer stays as it was, which the
    // dummy string shows.
    const char* untouched = "x";
    EXPECT_EQ(-1, vol->x_GetSequence(3, &untouched));
    EXPECT_STREQ("x", untouched);

    const char* raw = nullptr;
    int seq_bytes = -1, amb_bytes = -1;
    vol->GetRawSeqAndAmbig(1, &raw, &seq_bytes, &amb_bytes, f.locked);
    EXPECT_EQ(5, seq_bytes);
    EXPECT_EQ(0, amb_bytes);
    EXPECT_EQ(4, raw[0]);

    // Released mappings come back on the next access.
    vol->UnLease();
    // The sequence is asked for again after the release instead of using a pointer obtained before
    // it.
    const char* p = nullptr;
    EXPECT_EQ(2, vol->x_GetSequence(2, &p));
    EXPECT_EQ(9, p[0]);
}

TEST(SeqDBVol, OffsetsPastTheSequenceFileAreRefused)
{
    SVolumeFiles f;
    WriteProfileVolume(f.Path("db"), ConsensusFixture(kConsensus), kConsensus, "t");
    // The last sequence and its separator are cut off.
    std::filesystem::resize_file(f.Path("db.psq"), 1 + 4 + 6);
    // The file keeps 11 bytes: the leading separator, OID 0 with 4 and OID 1 with 6. OID 2 should
    // take bytes 11 to 13, so the volume opens and OID 0 still reads, but OID 2 fails.
    auto vol = f.Open("db");
    const char* p = nullptr;
    EXPECT_EQ(3, vol->x_GetSequence(0, &p));
    auto err = ReaderError([&] { vol->x_GetSequence(2, &p); });
    EXPECT_EQ(CSeqDBException::eFileErr, err.first);
    EXPECT_NE(std::string::npos, err.second.find(f.Path("db.psq"))) << err.second;
    char* buf = nullptr;
    EXPECT_EQ(CSeqDBException::eFileErr,
              ReaderError([&] { vol->GetAmbigSeq(2, &buf, 0, eAllocNew, nullptr, nullptr, f.locked); })
                  .first);
    // The buffer pointer is still null after the failure, so there is nothing for the caller to
    // release.
    EXPECT_EQ(nullptr, buf);

    // Offsets that run backwards inside a table whose ends agree with the
    // total: 1, 9, 8.
    SVolumeFiles g;
    std::string pin = ProteinIndexBytes("t", "d", {3, 2});
    std::string back;
    AppendBE32(back, 9);
    // This replaces the middle one of the offsets 1, 5 and 8. The ends still give 8 - 1 - 2 = 5
    // residues, so the index file passes its own check, and OID 1 runs from 9 back to 8.
    pin.replace(pin.size() - 8, 4, back);
    WriteBytes(g.Path("r.pin"), pin);
    WriteBytes(g.Path("r.psq"), ProteinSequenceBytes({{1, 2, 3}, {4, 5}}));
    auto rvol = g.Open("r");
    EXPECT_EQ(CSeqDBException::eFileErr, ReaderError([&] { rvol->x_GetSequence(1, &p); }).first);
    EXPECT_EQ(CSeqDBException::eFileErr,
              ReaderError([&] { rvol->GetRawSeqAndAmbig(1, &p, nullptr, nullptr, g.locked); }).first);
}

// A protein code past the alphabet (0 to 27) is a damaged sequence file,
// whichever road reads it and however often; the last code is not.
TEST(SeqDBVol, ResidueCodesOutsideTheAlphabetAreRefused)
{
    SVolumeFiles f;
    WriteBytes(f.Path("r.pin"), ProteinIndexBytes("t", "d", {3, 2, 4}));
    WriteBytes(f.Path("r.psq"), ProteinSequenceBytes({{1, 27, 3}, {4, 28}, {200, 1, 1, 1}}));
    auto vol = f.Open("r");
    const char* p = nullptr;
    // OID 0 contains 27, the last valid code, and damage in a later sequence does not keep it from
    // being read.
    EXPECT_EQ(3, vol->x_GetSequence(0, &p));
    const std::string damaged = "Error: File (" + f.Path("r.psq") + ") is damaged: OID ";
    const std::pair<int, std::string> second{
        CSeqDBException::eFileErr,
        damaged + "1 holds the residue code 28 at position 1, outside the protein alphabet."};
    // The second round shows that a failed check is not remembered as done.
    for (int time = 0; time < 2; ++time) {
        const char* untouched = "x";
        EXPECT_EQ(second, ReaderError([&] { vol->x_GetSequence(1, &untouched); })) << time;
        EXPECT_STREQ("x", untouched);
    }
    char* buf = nullptr;
    EXPECT_EQ(second, ReaderError([&] {
                  vol->GetAmbigSeq(1, &buf, 0, eAllocNew, nullptr, nullptr, f.locked);
              }));
    EXPECT_EQ(nullptr, buf);
    EXPECT_EQ(second, ReaderError([&] { vol->GetSeqData(1, 0, 1, f.locked); }));
    // The code is reported as 200, so the byte has to be taken as unsigned; as a signed char it
    // would be negative and slip under an upper bound.
    EXPECT_EQ(damaged + "2 holds the residue code 200 at position 0, outside the protein "
                        "alphabet.",
              ReaderError([&] { vol->x_GetSequence(2, &p); }).second);
}

TEST(SeqDBVol, ProteinSlicesAndMasks)
{
    SVolumeFiles f;
    const std::vector<TSeq> seqs = {{1, 2, 3, 4, 5, 6, 7, 8}};
    WriteProfileVolume(f.Path("db"), ConsensusFixture(seqs), seqs, "t");
    auto vol = f.Open("db");

    // The range [2, 5) covers positions 2, 3 and 4, which come back as code 21 in the copy.
    CSeqDB::TSequenceRanges masks;
    masks.push_back({2, 5});
    char* buf = nullptr;
    ASSERT_EQ(8, vol->GetAmbigSeq(0, &buf, 0, eAllocMalloc, nullptr, &masks, f.locked));
    EXPECT_EQ(s_Codes({1, 2, 21, 21, 21, 6, 7, 8}), s_Decoded(buf, 8));
    // The call empties the caller's list of masks, so it has to be filled again before another
    // read.
    EXPECT_TRUE(masks.empty());
    // The way to release a buffer follows the allocation asked for: free for eAllocMalloc,
    // x_RetRegion for eAllocAtlas and delete[] for eAllocNew.
    free(buf);

    SSeqDBSlice slice(4, 7);
    ASSERT_EQ(3, vol->GetAmbigSeq(0, &buf, 0, eAllocAtlas, &slice, nullptr, f.locked));
    EXPECT_EQ(s_Codes({5, 6, 7}), s_Decoded(buf, 3));
    f.atlas.x_RetRegion(buf);

    // The sequence has 8 residues: an empty slice, one that ends at 9 and one that starts at -2
    // must all fail before a buffer is handed out.
    struct {
        SSeqDBSlice slice;
        const char* message;
    } bad[] = {
        {SSeqDBSlice(0, 0), "Error: could not get sequence or range."},
        {SSeqDBSlice(5, 9), "Error: region beyond sequence range."},
        // A slice before the sequence would copy bytes before it.
        {SSeqDBSlice(-2, 3), "Error: region beyond sequence range."},
    };
    for (auto& b : bad) {
        char* out = nullptr;
        EXPECT_EQ(std::make_pair(1, std::string(b.message)),
                  ReaderError([&] { vol->GetAmbigSeq(0, &out, 0, eAllocNew, &b.slice, nullptr, f.locked); }));
        EXPECT_EQ(nullptr, out);
    }
}

TEST(SeqDBVol, OidAtResidueOffset)
{
    SVolumeFiles f;
    WriteProfileVolume(f.Path("db"), ConsensusFixture(kConsensus), kConsensus, "t");
    auto vol = f.Open("db");
    // Residues 0-2 belong to OID 0, 3-7 to OID 1, 8-9 to OID 2.
    EXPECT_EQ(0, vol->GetOidAtOffset(0, 0, f.locked));
    EXPECT_EQ(1, vol->GetOidAtOffset(0, 4, f.locked));
    EXPECT_EQ(2, vol->GetOidAtOffset(0, 9, f.locked));
    // The first argument is the lowest OID to consider: offset 0 alone belongs to OID 0, but from
    // OID 2 on the answer is 2.
    EXPECT_EQ(2, vol->GetOidAtOffset(2, 0, f.locked));
    EXPECT_EQ(std::make_pair(0, std::string("Residue offset not in valid range.")),
              ReaderError([&] { vol->GetOidAtOffset(0, 10, f.locked); }));
    EXPECT_EQ(std::make_pair(0, std::string("OID not in valid range.")),
              ReaderError([&] { vol->GetOidAtOffset(3, 0, f.locked); }));
}

TEST(SeqDBVol, NucleotideLengthsAndDecoding)
{
    SVolumeFiles f;
    // Four bases fit in a byte, two bits each from the top: 1B is ACGT and E4 is TGCA. The last
    // byte has up to three bases and, in its low two bits, their number: 82 is G, A and a count of
    // 2, ten bases in all.
    const SNucleotideSeq acgttgcaga = {"\x1B\xE4\x82", {}};
    // The first word counts the ambiguity words. F0000004 is code 15 in the top four bits, run
    // length less one in the next four, and the position 4 in the rest.
    const SNucleotideSeq acgtn_old = {std::string("\x1B\x01", 2), {1, 0xF0000004u}};
    // The top bit of the count marks the long form, where a run takes two words: the code and
    // length first, the position on its own after it.
    const SNucleotideSeq acgtn_new = {std::string("\x1B\x01", 2), {0x80000002u, 0xF0000000u, 4}};
    const SNucleotideSeq eight = {std::string("\x00\x55\x00", 3), {}};
    SNucleotideSeq run_at_9 = AllAdenine(24);
    // F2000009 is code 15 with a length field of 2, a run of three bases from position 9 to 11.
    run_at_9.amb = {1, 0xF2000009u};
    // A count of 5 words over a table of one: only the word that is there.
    SNucleotideSeq overlong = {std::string("\x1B\x01", 2), {5, 0xF0000004u}};
    WriteNucleotideVolume(f.Path("na"),
                            {acgttgcaga, acgtn_old, acgtn_new, eight, run_at_9, overlong});
    auto vol = f.Open("na", 'n');

    // Two full bytes and a remainder of 2 make 2 * 4 + 2 = 10. OID 3 ends in a zero byte, so its
    // length is exactly 8.
    EXPECT_EQ(10, vol->GetSeqLengthExact(0, f.locked));
    EXPECT_EQ(8, vol->GetSeqLengthExact(3, f.locked));
    // The approximate length takes its remainder from the OID.
    EXPECT_EQ(8 + (0 & 3), vol->GetSeqLengthApprox(0, f.locked));
    // For OID 3 this gives 11 while the exact length is 8, so the approximate value must not be
    // used as a true length.
    EXPECT_EQ(8 + (3 & 3), vol->GetSeqLengthApprox(3, f.locked));

    struct {
        int         oid;
        int         code;
        std::string expected;
    } cases[] = {
        {0, 0, s_Codes({1, 2, 4, 8, 8, 4, 2, 1, 4, 1})},
        {1, 0, s_Codes({1, 2, 4, 8, 15})},
        {1, 1, s_Codes({15, 0, 1, 2, 3, 14, 15})},
        {2, 0, s_Codes({1, 2, 4, 8, 15})},
        {3, 0, s_Codes({1, 1, 1, 1, 2, 2, 2, 2})},
        {5, 0, s_Codes({1, 2, 4, 8, 15})},
    };
    for (const auto& c : cases) {
        char* buf = nullptr;
        const int n = vol->GetAmbigSeq(c.oid, &buf, c.code, eAllocNew, nullptr, nullptr, f.locked);
        // With code 1 the buffer has a 15 before and after the bases that the returned length
        // leaves out, hence the two extra bytes. That code also numbers the bases 0 to 3, where
        // code 0 uses 1, 2, 4 and 8.
        EXPECT_EQ(c.expected, s_Decoded(buf, n + (c.code == 1 ? 2 : 0)))
            << "OID " << c.oid << " code " << c.code;
        delete[] buf;
    }

    // A run of 3 from position 9 reaches a slice [10, 20) at 10 and 11 only.
    SSeqDBSlice slice(10, 20);
    char* buf = nullptr;
    ASSERT_EQ(10, vol->GetAmbigSeq(4, &buf, 0, eAllocNew, &slice, nullptr, f.locked));
    EXPECT_EQ(s_Codes({15, 15, 1, 1, 1, 1, 1, 1, 1, 1}), s_Decoded(buf, 10));
    delete[] buf;

    // Masked bases read 14, which the engine's code turns into 10.
    CSeqDB::TSequenceRanges masks;
    masks.push_back({1, 3});
    ASSERT_EQ(10, vol->GetAmbigSeq(0, &buf, 1, eAllocNew, nullptr, &masks, f.locked));
    // Positions 1 and 2 are masked, so the codes 0 1 2 3 3 2 1 0 2 0 become 0 10 10 3 3 2 1 0 2 0
    // between the two end bytes.
    EXPECT_EQ(s_Codes({15, 0, 10, 10, 3, 3, 2, 1, 0, 2, 0, 15}), s_Decoded(buf, 12));
    EXPECT_TRUE(masks.empty());
    delete[] buf;

    const char* raw = nullptr;
    int seq_bytes = -1, amb_bytes = -1;
    vol->GetRawSeqAndAmbig(0, &raw, &seq_bytes, &amb_bytes, f.locked);
    EXPECT_EQ(3, seq_bytes);
    EXPECT_EQ(0, amb_bytes);
    // The five bases take two packed bytes, and the three ambiguity words of the long form take
    // 12; the count word is included.
    vol->GetRawSeqAndAmbig(2, &raw, &seq_bytes, &amb_bytes, f.locked);
    EXPECT_EQ(2, seq_bytes);
    EXPECT_EQ(12, amb_bytes);
}

// Offset ranges take effect in sequences longer than 10240 bases. The two sequences lie on either
// side of that limit and get the same ranges, so one comes back whole and the other in part.
TEST(SeqDBVol, PartialDecodingOfLongSequences)
{
    SVolumeFiles f;
    WriteNucleotideVolume(f.Path("na"), {AllAdenine(10240), AllAdenine(10241)});
    auto vol = f.Open("na", 'n');
    const CSeqDBRangeList::TRangeList ranges = {{100, 200}, {10200, 20000}};
    vol->SetOffsetRanges(0, ranges, false, false, f.locked);
    vol->SetOffsetRanges(1, ranges, false, false, f.locked);

    char* buf = nullptr;
    ASSERT_EQ(10240, vol->GetAmbigSeq(0, &buf, 0, eAllocNew, nullptr, nullptr, f.locked));
    EXPECT_EQ(std::string(10240, '\x01'), s_Decoded(buf, 10240)) << "decoded whole";
    delete[] buf;

    ASSERT_EQ(10241, vol->GetAmbigSeq(1, &buf, 0, eAllocNew, nullptr, nullptr, f.locked));
    // Positions next to a range that were not decoded hold the byte C9. It is no base code, so
    // callers must stay within the ranges they set.
    EXPECT_EQ('\xC9', buf[99]);
    EXPECT_EQ(std::string(100, '\x01'), s_Decoded(buf + 100, 100));
    EXPECT_EQ('\xC9', buf[200]);
    EXPECT_EQ('\xC9', buf[10199]);
    // The second range asks for bases up to 20000 but is cut at the end of the sequence: 10241 -
    // 10200 = 41.
    EXPECT_EQ(std::string(41, '\x01'), s_Decoded(buf + 10200, 41));
    delete[] buf;

    // An entry kept with an empty set decodes whole again.
    vol->SetOffsetRanges(1, {}, false, true, f.locked);
    ASSERT_EQ(10241, vol->GetAmbigSeq(1, &buf, 0, eAllocNew, nullptr, nullptr, f.locked));
    EXPECT_EQ(std::string(10241, '\x01'), s_Decoded(buf, 10241));
    delete[] buf;
}

TEST(SeqDBVol, UnpackAmbiguities)
{
    // The old content shows that the output is replaced and not appended to.
    std::string out = "stale";
    std::string amb;
    AppendBE32(amb, 1);
    AppendBE32(amb, 0xF0000004u);
    SeqDB_UnpackAmbiguities(CTempString("\x1B\x01", 2), amb, out);
    EXPECT_EQ(s_Codes({1, 2, 4, 8, 15}), out);
    // A lone zero byte is a remainder of 0 with no full bytes before it, a valid sequence of no
    // bases. Input without even that byte is an error.
    SeqDB_UnpackAmbiguities(CTempString("\x00", 1), CTempString(), out);
    EXPECT_EQ("", out);
    EXPECT_EQ(std::make_pair(1, std::string("Error: packed sequence data is not valid.")),
              ReaderError([&] { SeqDB_UnpackAmbiguities(CTempString(), CTempString(), out); }));
}

TEST(SeqDBRanges, StoredFourBytesIntoTheBuffer)
{
    CSeqDB::TSequenceRanges r;
    EXPECT_EQ(7u, r.capacity());
    // Nine ranges exceed the initial capacity of seven, so the buffer grows, and the checks below
    // show that the contents and the leading word survive it.
    for (std::uint32_t i = 0; i < 9; ++i)
        r.push_back({10 * i + 2, 10 * i + 5});
    EXPECT_EQ(9u, r.size());
    EXPECT_GE(r.capacity(), 9u);
    // Read as pairs from the start, the buffer lists the unmasked stretches.
    const std::uint32_t* words = static_cast<const std::uint32_t*>(r.get_data());
    // Range i lies in words 2i + 1 and 2i + 2, so the end of the ninth, 8 * 10 + 5 = 85, is in
    // word 18. Taken as pairs from word 0, words 2 and 3 give 5 to 12, the gap between the first
    // two masks.
    EXPECT_EQ(2u, words[1]);
    EXPECT_EQ(5u, words[2]);
    EXPECT_EQ(12u, words[3]);
    EXPECT_EQ(85u, words[18]);
}
