// Profile-file readers over databases written by the test writer, and the
// hostile variants they must refuse before the engine reads them.

#include "rps_world.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/rps_aux.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin;
using vorn::seqdb_test::WriteProfileVolume;
using vorn::tovin_test::CTempDir;
using vorn::tovin_test::SRpsFixture;

namespace {

// The lengths 8, 10 and 12 enter the numbers used further down. Each profile has one row more than
// it has residues, so the rows start at 0, 9 and 20 and end at 31 + 2 = 33. All residue codes are
// below 26, so the same sequences suit both alphabet sizes.
const std::vector<std::vector<std::uint8_t>> kConsensus = {
    {1, 4, 7, 10, 13, 16, 19, 2},
    {3, 5, 9, 11, 15, 17, 6, 8, 12, 14},
    {18, 2, 4, 6, 8, 10, 12, 14, 16, 18, 1, 3},
};

// A database of three profiles, written anew for each object, so a test may damage its files
// freely. The helpers are const because they change the files on disk and not the object, which
// lets a case spoil a database it only gets by const reference.
struct SDb {
    CTempDir    dir;
    std::string base;

    explicit SDb(int alphabet = 28)
    {
        base = dir.Path() + "/dom";
        SRpsFixture fixture = seqdb_test::ConsensusFixture(kConsensus);
        // The alphabet and the K values, one for each of the three profiles, must be in place
        // before the volume is written from the fixture.
        fixture.alphabet = alphabet;
        fixture.karlin_k = {0.25, 0.5, 0.75};
        WriteProfileVolume(base, fixture, kConsensus, "profiles");
    }

    // Overwrites one four-byte word, counted from the start of the file, in the machine's own byte
    // order. The mode r+b keeps the rest of the file as it is, where a mode beginning with w would
    // empty it. A file that does not open fails the test, but the assertion only leaves this
    // function.
    void PatchWord(const std::string& ext, long index, int32_t value) const
    {
        FILE* f = fopen((base + ext).c_str(), "r+b");
        ASSERT_NE(nullptr, f);
        fseek(f, index * 4, SEEK_SET);
        fwrite(&value, sizeof value, 1, f);
        fclose(f);
    }
    int32_t Word(const std::string& ext, long index) const
    {
        std::ifstream in(base + ext, std::ios::binary);
        in.seekg(index * 4);
        // Stays 0 when the file is missing or ends before the word.
        int32_t v = 0;
        in.read(reinterpret_cast<char*>(&v), sizeof v);
        return v;
    }
    void Resize(const std::string& ext, size_t bytes) const
    {
        // Cuts the file, or fills it up with zero bytes when the new size is larger.
        std::filesystem::resize_file(base + ext, bytes);
    }
    void WriteText(const std::string& ext, const std::string& text) const
    {
        std::ofstream(base + ext, std::ios::trunc) << text;
    }
};

// Opens a database that should be refused and returns the message, after checking that the error
// code is the one for profile databases. A database that opens gives a text that matches no
// expected message. Exceptions of other types are not caught.
std::string s_OpenError(const std::string& name, int flags)
{
    try {
        CTovinRPSInfo info(name, flags);
    } catch (const CTovinException& e) {
        EXPECT_EQ(CTovinException::eRpsInit, e.GetErrCode());
        return e.GetMsg();
    }
    return "opened";
}

/// The expected message with BASE standing for the base path.
std::string s_WithBase(std::string text, const std::string& base)
{
    // The search starts from the front again after each replacement, so that every BASE in a
    // message is filled in. The base path itself must therefore not contain that word, or the loop
    // would never end.
    for (size_t at; (at = text.find("BASE")) != std::string::npos;)
        text.replace(at, 4, base);
    return text;
}

}  // namespace

TEST(RpsAux, OpensEveryFileAndFillsTheEngineRecord)
{
    // Each alphabet size has its own magic number, and the readers must take both.
    for (int alphabet : {26, 28}) {
        SDb db(alphabet);
        CTovinRPSInfo info(db.base, CTovinRPSInfo::fRpsOpenSearchWithCbs
                                        | CTovinRPSInfo::fRpsOpenWcounts
                                        | CTovinRPSInfo::fRpsOpenObsr);
        const TovinRPSInfo* rec = info();
        ASSERT_NE(nullptr, rec);
        EXPECT_EQ(alphabet == 26 ? kRPSMagic26 : kRPSMagic28, rec->profile_header->magic_number);
        EXPECT_EQ(3, rec->profile_header->num_profiles);
        // The engine checks its offsets against these sizes, so they must be those of the files on
        // disk.
        EXPECT_EQ(std::filesystem::file_size(db.base + ".loo"), rec->lookup_size);
        EXPECT_EQ(std::filesystem::file_size(db.base + ".rps"), rec->profile_size);
        EXPECT_EQ(std::filesystem::file_size(db.base + ".freq"), rec->freq_ratios_size);
        EXPECT_NE(nullptr, rec->wcounts_header);
        EXPECT_NE(nullptr, rec->obsr_header);
        EXPECT_STREQ("BLOSUM62", info.GetMatrixName());
        EXPECT_EQ(11, info.GetGapOpeningCost());
        EXPECT_EQ(1, info.GetGapExtensionCost());
        EXPECT_DOUBLE_EQ(1.0, info.GetScalingFactor());
        // Must hold before the next check, which reads three values through a bare pointer.
        ASSERT_EQ(3, rec->aux_info.karlin_k_count);
        EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75}),
                  std::vector<double>(rec->aux_info.karlin_k, rec->aux_info.karlin_k + 3));

        // The engine's own bounds checks accept what the readers accepted.
        RPSLookupTable* lut = nullptr;
        EXPECT_EQ(0, RPSLookupTableNew(rec, &lut));
        RPSLookupTableDestruct(lut);
    }
}

TEST(RpsAux, OpensOnlyTheFilesAsked)
{
    SDb db;
    // Removed before opening: the default flags must neither need the frequency file nor look for
    // it.
    std::filesystem::remove(db.base + ".freq");
    CTovinRPSInfo info(db.base);
    EXPECT_NE(nullptr, info()->lookup_header);
    EXPECT_EQ(nullptr, info()->freq_ratios_header);
    EXPECT_EQ(nullptr, info()->wcounts_header);

    // With the .aux file alone the gap costs are available, while the profile record stays empty.
    CTovinRPSInfo aux_only(db.base, CTovinRPSInfo::fRpsOpenAux);
    EXPECT_EQ(nullptr, aux_only()->profile_header);
    EXPECT_EQ(11, aux_only.GetGapOpeningCost());
}

// The volume's paths and reader are kept by name for the searches: a
// database written again under the same name is read as it is now.
TEST(RpsAux, ReadsADatabaseWrittenAgainUnderItsName)
{
    SDb db;
    {
        // The inner block ends the first reader before its files are written again.
        CTovinRPSInfo info(db.base);
        EXPECT_EQ(3, info()->profile_header->num_profiles);
    }
    const std::vector<std::vector<std::uint8_t>> two(kConsensus.begin(), kConsensus.begin() + 2);
    SRpsFixture fixture = seqdb_test::ConsensusFixture(two);
    // The number of K values has to follow the number of profiles, because opening refuses a
    // database where the two differ.
    fixture.karlin_k = {0.25, 0.5};
    WriteProfileVolume(db.base, fixture, two, "profiles");
    CTovinRPSInfo info(db.base);
    EXPECT_EQ(2, info()->profile_header->num_profiles);
    EXPECT_EQ(2, info()->aux_info.karlin_k_count);
}

TEST(RpsAux, AuxIgnoresItsUnusedValues)
{
    SDb db;
    // The values come in a fixed order: matrix, gap opening, gap extension, four values that are
    // not used, the scaling factor, then the pairs of index and K. The four get odd contents here,
    // such as -3.5 and 7e9, to show that they are neither checked nor passed on: the record keeps
    // 0 for ungapped_k and db_length.
    db.WriteText(".aux", "PAM30 9 2\n-3.5 7e9\n-1 123456\n32.5\n"
                         "0 0.25\n1 0.5\n2 0.75\n");
    CTovinRPSInfo info(db.base);
    EXPECT_STREQ("PAM30", info.GetMatrixName());
    EXPECT_EQ(9, info.GetGapOpeningCost());
    EXPECT_EQ(2, info.GetGapExtensionCost());
    EXPECT_DOUBLE_EQ(32.5, info.GetScalingFactor());
    const TovinRPSAuxInfo& aux = info()->aux_info;
    EXPECT_EQ(0.0, aux.ungapped_k);
    EXPECT_EQ(0, aux.db_length);
    EXPECT_DOUBLE_EQ(0.75, aux.karlin_k[2]);
}

// The K values are read as a stream reads "index K" pairs, up to the
// first pair it cannot read; the reader's quick path for plain numbers
// must give the same values and stop at the same place.
TEST(RpsAux, KValuesAreReadAsAStreamReadsThem)
{
    // What a stream gives: the K values, or the first one that is no
    // positive number as "bad N".
    const auto by_stream = [](const std::string& pairs) {
        // The expected text comes from a real stream fed with the same input, so the table below
        // needs no expected values, and nothing has to be assumed about how the library reads
        // things like inf or hexadecimal numbers.
        std::istringstream in(pairs);
        std::string got;
        for (size_t n = 0; in.good(); ++n) {
            // When a number ends right at the end of the text, the stream is no longer good and
            // the loop stops there. After a closing line break it is still good, so one more pair
            // is tried, fails and ends the loop without adding anything.
            int ignored = 0;
            double k = 0.0;
            in >> ignored >> k;
            if (in.fail())
                break;
            if (!(k > 0.0) || !std::isfinite(k))
                return "bad " + std::to_string(n);
            char text[40];
            // Seventeen significant digits are enough to tell any two doubles apart, so equal
            // texts mean equal values.
            snprintf(text, sizeof text, "%.17g ", k);
            got += text;
        }
        return got;
    };
    // The pairs vary the blanks, signs, exponents and digits, and stop short at several places.
    // The long indexes lie on both sides of a limit: 1234567890 still fits a 32-bit int and
    // 99999999999 does not.
    const char* const kPairs[] = {
        "0 .25\n1 0.5\n2 0.75\n",
        "0 0.043095578473223289\n1 4.0644008028523651e-2\n2 1E-3",
        "0\t.2\r\n1   0.3  2 .4",
        "0 .2\n1 0.3x\n2 .4\n",
        "0 .2\n1 1e\n2 .4\n",
        "0 .2\n1 1.5.3\n2 .4\n",
        "0 .2\n1 inf\n2 .4\n",
        "0 .2\n1 nan\n",
        "0 .2\n1 1e999\n2 .4\n",
        "0 .2\n1 1e-400\n2 .4\n",
        "0 .2\n1 0x1p-3\n2 .4\n",
        "0 .2\n1 5.\n2 .4\n",
        "0 .2\n1 +0.5\n2 .4\n",
        "0 .2\n+1 0.5\n2 .4\n",
        "0 .2\n-1 0.5\n2 .4\n",
        "0 .2\n1234567890 0.5\n2 .4\n",
        "0 .2\n123456789 0.5\n2 .4\n",
        "0 .2\n99999999999 0.5\n",
        "0 .2\n1 -0.5\n2 .4\n",
        "0 .2\n1 0\n",
        "0 .2\n1 -.5e1\n",
        "0 .2\n1\n",
        "0 .2\n1 \n",
        "0 .2\n junk",
        "",
        "\n\n",
    };
    CTempDir dir;
    const std::string base = dir.Path() + "/k";
    for (const char* pairs : kPairs) {
        SCOPED_TRACE(pairs);
        // Eight values form the head of the file, and the pairs under test follow as they are.
        // CRpsAuxFile is opened by itself, so no other file of a database is needed.
        std::ofstream(base + ".aux", std::ios::trunc) << "BLOSUM62 11 1 0 0 0 0 1.0\n" << pairs;
        std::string got;
        try {
            const CRpsAuxFile aux(base);
            for (int32_t i = 0; i < aux()->karlin_k_count; ++i) {
                char text[40];
                snprintf(text, sizeof text, "%.17g ", aux()->karlin_k[i]);
                got += text;
            }
        } catch (const CTovinException& e) {
            const std::string message = e.GetMsg();
            const size_t at = message.find("the K of profile ");
            ASSERT_NE(std::string::npos, at) << message;
            got = "bad " + std::to_string(std::atoi(message.c_str() + at + 17));
            continue;
        }
        EXPECT_EQ(by_stream(pairs), got);
    }
}

TEST(RpsAux, RefusesHostileFiles)
{
    const int kSearch = CTovinRPSInfo::fRpsOpenSearch;
    const int kCbs = CTovinRPSInfo::fRpsOpenSearchWithCbs;
    struct SCase {
        const char*                      what;
        int                              flags;
        std::function<void(const SDb&)>  spoil;
        std::string                      expected;   // BASE stands for the base path
    };
    // Shared by the cases in which the first word, the magic number, is wrong or missing. An empty
    // file belongs to them, while 6 bytes hold the magic number and are reported as too short for
    // the header.
    const std::string kCorrupt = " is either corrupt or constructed for an incompatible architecture";
    // In the .rps file word 0 is the magic number, word 1 the number of profiles, and the row
    // offsets start at word 2. Copying word 2 over word 3 leaves profile 0 without rows; taking 1
    // from word 3 leaves it 8 rows instead of 9, one too few for its 8 residues. Cut to 40 bytes,
    // the file keeps its 24 bytes of header and offsets but not the rows they point to.
    const std::vector<SCase> cases = {
        {"magic 7704", kSearch, [](const SDb& d) { d.PatchWord(".loo", 0, 7704); },
         "RPS TOVIN profile file (BASE.loo)" + kCorrupt},
        {"byte-swapped", kSearch,
         [](const SDb& d) { d.PatchWord(".rps", 0, __builtin_bswap32(kRPSMagic28)); },
         "RPS TOVIN profile file (BASE.rps)" + kCorrupt},
        {"zero-length", kSearch, [](const SDb& d) { d.Resize(".rps", 0); },
         "RPS TOVIN profile file (BASE.rps)" + kCorrupt},
        {"short .rps", kSearch, [](const SDb& d) { d.Resize(".rps", 6); },
         "RPS TOVIN profile file (BASE.rps) is corrupt: shorter than its header"},
        {"short .loo", kSearch, [](const SDb& d) { d.Resize(".loo", 20); },
         "RPS TOVIN profile file (BASE.loo) is corrupt: shorter than its header"},
        {"offsets past the end", kSearch, [](const SDb& d) { d.Resize(".rps", 40); },
         "RPS TOVIN profile file (BASE.rps) is corrupt: its row offsets do not fit the file"},
        {"missing .freq", kCbs, [](const SDb& d) { std::filesystem::remove(d.base + ".freq"); },
         "BASE contains no frequency ratios needed for composition-based statistics.\n"
         "Please disable composition-based statistics when searching against BASE."},
        {"bad .freq magic", kCbs, [](const SDb& d) { d.PatchWord(".freq", 0, 1); },
         "BASE contains no frequency ratios needed for composition-based statistics.\n"
         "Please disable composition-based statistics when searching against BASE."},
        {"truncated .freq", kCbs,
         [](const SDb& d) {
             // Four bytes are one word, so only the last value of the last row is gone; even that
             // must be noticed on opening.
             d.Resize(".freq", std::filesystem::file_size(d.base + ".freq") - 4);
         },
         "RPS TOVIN freq ratios file (BASE.freq) is shorter than the rows of BASE"},
        {"missing .aux", kSearch, [](const SDb& d) { std::filesystem::remove(d.base + ".aux"); },
         "Cannot open RPS-TOVIN auxiliary file: BASE.aux"},
        {"truncated .aux", kSearch, [](const SDb& d) { d.WriteText(".aux", "BLOSUM62 11 1\n0.3 "); },
         "RPS TOVIN auxiliary file (BASE.aux) is truncated or malformed"},
        {"K of 0", kSearch,
         [](const SDb& d) { d.WriteText(".aux", "BLOSUM62 11 1 0 0 0 0 1.0\n0 .2\n1 0\n2 .4\n"); },
         "RPS TOVIN auxiliary file (BASE.aux) is corrupt: the K of profile 1 is not a positive "
         "number"},
        {"K of -1", kSearch,
         [](const SDb& d) { d.WriteText(".aux", "BLOSUM62 11 1 0 0 0 0 1.0\n0 -1\n1 .3\n2 .4\n"); },
         "RPS TOVIN auxiliary file (BASE.aux) is corrupt: the K of profile 0 is not a positive "
         "number"},
        {"scaling factor 0", kSearch,
         [](const SDb& d) { d.WriteText(".aux", "BLOSUM62 11 1 0 0 0 0 0\n0 .2\n1 .3\n2 .4\n"); },
         "RPS TOVIN auxiliary file (BASE.aux) is corrupt: its scaling factor is not a positive "
         "number"},
        {"scaling factor -2", kSearch,
         [](const SDb& d) { d.WriteText(".aux", "BLOSUM62 11 1 0 0 0 0 -2\n0 .2\n1 .3\n2 .4\n"); },
         "RPS TOVIN auxiliary file (BASE.aux) is corrupt: its scaling factor is not a positive "
         "number"},
        {"K count below N", kSearch,
         [](const SDb& d) { d.WriteText(".aux", "BLOSUM62 11 1 0 0 0 0 1.0\n0 0.2\n1 0.3\n"); },
         "RPS TOVIN auxiliary file (BASE.aux) holds 2 K values for 3 profiles"},
        {"K count above N", kSearch,
         [](const SDb& d) {
             // One pair more than there are profiles. The reader has to go on to the end of the
             // pairs to notice it, not stop after the third.
             d.WriteText(".aux", "BLOSUM62 11 1 0 0 0 0 1.0\n0 .2\n1 .3\n2 .4\n3 .5\n");
         },
         "RPS TOVIN auxiliary file (BASE.aux) holds 4 K values for 3 profiles"},
        {"two equal row offsets", kSearch,
         [](const SDb& d) { d.PatchWord(".rps", 3, d.Word(".rps", 2)); },
         "RPS TOVIN profile file (BASE.rps) is corrupt: profile 0 has no rows of its own"},
        {"N other than the volume's", kSearch, [](const SDb& d) { d.PatchWord(".rps", 1, 2); },
         "RPS TOVIN profile file (BASE.rps) holds 2 profiles, but its volume holds 3 sequences"},
        {"profile length other than .psq", kSearch,
         [](const SDb& d) { d.PatchWord(".rps", 3, d.Word(".rps", 3) - 1); },
         "RPS TOVIN profile file (BASE.rps) gives profile 0 a length other than its "
         "sequence's"},
        {"no volume", kSearch, [](const SDb& d) { std::filesystem::remove(d.base + ".pin"); },
         "Cannot retrieve path to RPS database"},
    };
    // Each case gets a database of its own, so the damage of one cannot hide that of the next. The
    // expected text is filled in afterwards, because the path is different each time.
    for (const SCase& c : cases) {
        SDb db;
        c.spoil(db);
        const std::string expected = s_WithBase(c.expected, db.base);
        EXPECT_EQ(expected, s_OpenError(db.base, c.flags)) << c.what;
    }
}

// Opening reads no frequency rows; the check of a profile names its first
// position that holds no distribution, and passes the other profiles.
TEST(RpsAux, ChecksTheFrequenciesOfOneProfile)
{
    struct SCase {
        const char*                      what;
        std::function<void(const SDb&)>  spoil;
        int32_t                          profile;
        std::string                      expected;   // BASE stands for the base path
    };
    // Word 6 starts the rows of the three profiles, 28 words a row.
    const std::vector<SCase> cases = {
        {"negative frequency", [](const SDb& d) { d.PatchWord(".freq", 6 + 28 + 4, -1); }, 0,
         "RPS TOVIN freq ratios file (BASE.freq) is corrupt: position 1 of profile 0 holds a "
         "negative frequency"},
        {"frequencies summing to 2",
         [](const SDb& d) {
             // The first profile has 8 residues and so 9 rows, which puts this row at word 6 + 252
             // = 258. The 6 words before the rows are the magic number, the number of profiles and
             // four offsets.
             const long row = 6 + 28 * 9;   // the second profile's first position
             // All 28 columns are written, so that the sum is known exactly. Frequencies are
             // stored as whole numbers in units of one billionth: 2000000000 stands for 2, and
             // 700000000 in the next case for 0.7.
             for (long c = 0; c < 28; ++c)
                 d.PatchWord(".freq", row + c, c == 5 ? 2000000000 : 0);
         },
         1,
         "RPS TOVIN freq ratios file (BASE.freq) is corrupt: position 0 of profile 1 holds "
         "frequencies summing to 2, not 1"},
        {"frequencies summing to 0.7",
         [](const SDb& d) {
             // The third profile starts at row 9 + 11 = 20, and 11 rows further on is its position
             // 11, the last of its 12 residues. This shows that the check reaches the end of a
             // profile.
             const long row = 6 + 28 * (9 + 11 + 11);   // the third profile's last position
             for (long c = 0; c < 28; ++c)
                 d.PatchWord(".freq", row + c, c == 3 ? 700000000 : 0);
         },
         2,
         "RPS TOVIN freq ratios file (BASE.freq) is corrupt: position 11 of profile 2 holds "
         "frequencies summing to 0.7, not 1"},
    };
    for (const SCase& c : cases) {
        SDb db;
        c.spoil(db);
        const std::string expected = s_WithBase(c.expected, db.base);
        // Stands outside the try block on purpose: opening must succeed with the damaged rows, and
        // only the check below may object.
        CTovinRPSInfo info(db.base, CTovinRPSInfo::fRpsOpenSearchWithCbs);
        for (int32_t p = 0; p < 3; ++p) {
            // The damage must be blamed on its own profile alone, so the two others have to pass.
            if (p != c.profile) {
                EXPECT_NO_THROW(info.CheckFrequencies(p)) << c.what << " " << p;
                continue;
            }
            try {
                info.CheckFrequencies(p);
                ADD_FAILURE() << c.what << ": passed";
            } catch (const CTovinException& e) {
                EXPECT_EQ(CTovinException::eRpsInit, e.GetErrCode()) << c.what;
                EXPECT_EQ(expected, e.GetMsg()) << c.what;
            }
        }
    }
    // Rows of zeros are positions without data; without frequencies there
    // is nothing to check.
    SDb db;
    // Clears the row of position 2 in profile 0. Its sum is 0 and not 1, yet it must pass, unlike
    // the sums of 2 and 0.7 above.
    for (long c = 0; c < 28; ++c)
        db.PatchWord(".freq", 6 + 28 * 2 + c, 0);
    EXPECT_NO_THROW(CTovinRPSInfo(db.base, CTovinRPSInfo::fRpsOpenSearchWithCbs)
                        .CheckFrequencies(0));
    // Puts a negative value into the very first row. The database is then opened without its
    // frequencies, so the check has nothing to look at and passes in spite of the damage.
    db.PatchWord(".freq", 6, -1);
    EXPECT_NO_THROW(CTovinRPSInfo(db.base).CheckFrequencies(0));
}

TEST(RpsAux, ErrorsKeepTheirCause)
{
    SDb db;
    db.PatchWord(".freq", 0, 7704);
    try {
        CTovinRPSInfo info(db.base, CTovinRPSInfo::fRpsOpenSearchWithCbs);
        FAIL() << "opened";
    } catch (const CTovinException& e) {
        // The message of the outer exception only advises the user to search without these
        // statistics; the exact reason, naming the file, is in the exception it was built from.
        // The assertion guards the use of that pointer below.
        ASSERT_NE(nullptr, e.GetPredecessor());
        EXPECT_EQ("RPS TOVIN freq ratios file (" + db.base
                      + ".freq) is either corrupt or constructed for an incompatible "
                        "architecture",
                  e.GetPredecessor()->GetMsg());
    }
}

namespace {

/// The resident kilobytes of the mapping that holds `at`, from the
/// process's own memory map; -1 when none holds it.
long s_ResidentKb(const void* at)
{
    // The file is provided by Linux. For each mapping it has a line with the address range,
    // followed by lines with that mapping's figures.
    std::ifstream maps("/proc/self/smaps");
    const uintptr_t p = reinterpret_cast<uintptr_t>(at);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long lo = 0, hi = 0;
        // Tells the line that starts a mapping from the lines of figures: it begins with two
        // hexadecimal numbers joined by a dash, and the dash comes before the first blank.
        if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(' ') > 0
            && line.find('-') < line.find(' ')) {
            // The end address is the first one behind the mapping, so it no longer counts as
            // inside.
            inside = lo <= p && p < hi;
            continue;
        }
        // The first such line after the matching range belongs to it. The number stands behind
        // blanks, which atol skips, and it is already in kilobytes.
        if (inside && line.compare(0, 4, "Rss:") == 0)
            return std::atol(line.c_str() + 4);
    }
    return -1;
}

}  // namespace

// A range the search has copied leaves the process's resident memory and
// reads the same when it is read again; only whole pages inside both the
// range and the mapping go.
TEST(RpsAux, DroppedPagesLeaveAndReadTheSame)
{
    CTempDir dir;
    const std::string base = dir.Path() + "/long";
    // Three profiles of 3000 residues have 3 * 3001 = 9003 rows; at 28 words of four bytes a row
    // that is about 984 KB, well over the 512 KB asked for below. The formula stays within 1 to 20
    // and runs through all twenty codes before it repeats, shifted by one from profile to profile.
    std::vector<std::vector<std::uint8_t>> consensus(3);
    for (size_t p = 0; p < consensus.size(); ++p)
        for (int i = 0; i < 3000; ++i)
            consensus[p].push_back(static_cast<std::uint8_t>(1 + (i * 7 + p) % 20));
    WriteProfileVolume(base, seqdb_test::ConsensusFixture(consensus), consensus, "long");
    const CRpsPssmFile file(base);
    const size_t size = file.GetSize();
    // The file must be large against a page, or the few pages that may stay could not be told from
    // a range that was never dropped.
    ASSERT_GT(size, size_t(512) << 10);
    const char* start = reinterpret_cast<const char*>(file());
    // Copying reads every byte, which brings all the pages into memory. Only then does the next
    // figure come near the size of the file, and the copy is what later reads are compared with.
    const std::vector<char> before(start, start + size);
    const long resident = s_ResidentKb(start);
    ASSERT_GE(resident, long(size >> 10) - 4);

    // Ragged ends: at most the two pages they cut into stay.
    const long page_kb = sysconf(_SC_PAGESIZE) >> 10;
    // Starts 100 bytes into the mapping and ends 100 bytes before the end of the file, so the
    // pages at both ends are covered only in part.
    file.DropPages(start + 100, size - 200);
    EXPECT_LE(s_ResidentKb(start), 2 * page_kb);
    // Comparing reads the whole range again, so the pages come back from the file. The resident
    // size is then as high as before, which shows that the mapping itself was kept.
    EXPECT_EQ(0, memcmp(before.data(), start, size));
    EXPECT_GE(s_ResidentKb(start), long(size >> 10) - 4);

    // A range reaching past both ends of the mapping is cut to it.
    file.DropPages(start - 8192, size + 16384);
    EXPECT_LE(s_ResidentKb(start), page_kb);
    EXPECT_EQ(0, memcmp(before.data(), start, size));
}

// The planted homologs of a synthetic world are found alike whether the
// engine reads the files through the readers or through its own mapping.
TEST(RpsAux, PlantedHomologsAsThroughTheEngineMapping)
{
    // The settings have to be complete before BuildRpsWorld runs, and the fixed seed keeps the
    // world the same from run to run. The queries, the fixture and the planted profiles used below
    // are all read from this object.
    tovin_test::SRpsWorld w;
    w.config.families = 40;
    w.config.members = 8;
    w.config.min_columns = 60;
    w.config.max_columns = 160;
    w.config.planted = 8;
    w.config.decoys = 3;
    w.config.seed = 515151;
    tovin_test::BuildRpsWorld(w);
    const tovin_test::CRpsWorldDb direct(w);
    CTempDir dir;
    const std::string base = dir.Path() + "/world";
    WriteProfileVolume(base, w.fx, w.representatives, "world");
    // Opened from files written out of the same fixture that the direct database was built from,
    // so a difference in the hits can only come from the way through the files.
    CTovinRPSInfo info(base, CTovinRPSInfo::fRpsOpenSearchWithCbs);
    // The scale passes through the text of the .aux file and must come back unchanged, because
    // scores depend on it.
    EXPECT_DOUBLE_EQ(w.config.scale, info.GetScalingFactor());

    const int nq = static_cast<int>(w.queries.size());
    const tovin_test::SRpsSearchRun expected = tovin_test::RpsWorldSearch(w, direct.Info(), 0, nq, 1);
    const tovin_test::SRpsSearchRun got = tovin_test::RpsWorldSearch(w, info(), 0, nq, 1);
    ASSERT_EQ(0, got.status);
    // Two empty lists would be equal as well, so without this check the comparison could pass with
    // nothing found.
    ASSERT_FALSE(expected.hits.empty());
    // Must hold before the loop, which uses one index for both lists. The hits are compared place
    // by place, so their order has to agree too.
    ASSERT_EQ(expected.hits.size(), got.hits.size());
    int planted_found = 0;
    for (size_t i = 0; i < got.hits.size(); ++i) {
        const tovin_test::SRpsHit& a = got.hits[i];
        const tovin_test::SRpsHit& e = expected.hits[i];
        EXPECT_EQ(e.query, a.query) << i;
        EXPECT_EQ(e.profile, a.profile) << i;
        EXPECT_EQ(e.score, a.score) << i;
        EXPECT_DOUBLE_EQ(e.evalue, a.evalue) << i;
        EXPECT_EQ(e.q_from, a.q_from) << i;
        EXPECT_EQ(e.p_to, a.p_to) << i;
        // Adds 1 when the hit is the profile planted for its query. Other hits are allowed, and
        // they only have to agree between the two runs.
        planted_found += w.planted[a.query] == a.profile;
    }
    EXPECT_GT(planted_found, 0);
}
