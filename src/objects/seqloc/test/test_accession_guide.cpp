// Classification of accessions by the rules: the built-in set, the data
// file "accguide.txt" beside it, rule text loaded at run time, and the
// messages of rule lines that cannot be used.

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <util/line_reader.hpp>
#include "seqloc_test_util.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <utime.h>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks how accession text is turned into information codes, under the built-in rules and under
// rule text supplied by the tests. Rule text travels two ways: s_LoadText hands it over in memory
// and replaces the rules of the running process, while s_WriteGuide puts it into a file that a
// child process finds through VORN_DATA_PATH. The rules are shared by the whole process, so loaded
// text stays in force afterwards. That is why the tests that expect the built-in rules stand
// before those that load their own.
typedef CSeq_id S;

// The whole value comes back, type and flag bits together, so a row can expect eAccInfo_vb_wgs_nuc
// | fAccInfo_Master and fail if either half is missing.
Uint4 s_Classify(const char* acc, int flags = S::fParse_BareAccession)
{
    return S::IdentifyAccession(acc, flags);
}

void s_LoadText(const std::string& text)
{
    // The reader gets the bytes by address and length; text outlives the call, so the pointer
    // stays good while the rules are read.
    CMemoryLineReader in(text.data(), text.size());
    S::LoadAccessionGuide(in);
}

/// A directory of its own holding "accguide.txt", with the file's time set.
std::string s_WriteGuide(const std::string& text, time_t mtime)
{
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/accguide_XXXXXX";
    EXPECT_NE(nullptr, mkdtemp(dir));
    std::string path = std::string(dir) + "/accguide.txt";
    // The temporary stream is closed at the end of this statement. The time set below would be
    // overwritten if the text were still waiting to be flushed.
    std::ofstream(path) << text;
    utimbuf times{ mtime, mtime };
    utime(path.c_str(), &times);
    // The array is copied into the returned string. Removing the file and the directory is left to
    // the caller.
    return dir;
}

const time_t kBefore = 1262304000;   // 2010-01-01, before the built-in revision
const time_t kAfter = 1577836800;    // 2020-01-01

} // namespace

TEST(AccessionGuide, BuiltInRules)
{
    struct SCase { const char* acc; int flags; Uint4 info; };
    // The flags decide which readings are open: 12345 is a gi with 0x04 and nothing with 0x02,
    // while AB123456 is the other way round. 1ABCA, with no separator before the chain, is a PDB
    // id with 0x0a but not with 0x02. A WGS accession whose last digits are all zero, such as
    // AAAA01000000, gains fAccInfo_Master; AAAA01000001 does not.
    const SCase cases[] = {
        { "AB123456", 0x02, S::eAccInfo_ddbj_dirsub },
        { "AB000100", 0x02, S::eAccInfo_ddbj_patent },     // a special case
        { "AB123456", 0x04, 0 },
        { "NC_000001.11", 0x02, S::eAccInfo_quorbel_chromosome },
        { "nc_000001", 0x02, S::eAccInfo_quorbel_chromosome },
        { "NC_000001.x", 0x02, 0 },
        { "NC_000001.", 0x02, 0 },
        { "NM_123456789", 0x02, S::eAccInfo_quorbel_mrna },
        { "WP_123456789", 0x02, S::eAccInfo_quorbel_unique_prot },
        { "QQ_123456789", 0x02, S::eAccInfo_quorbel_unreserved },
        { "12345", 0x04, S::e_Gi },
        { "12345", 0x02, 0 },
        { "012345", 0x04, 0 },
        { "12345.1", 0x04, 0 },
        { "1ABC", 0x02, S::e_Pdb },
        { "1ABC_A", 0x02, S::e_Pdb },
        { "1ABC|A", 0x02, S::e_Pdb },
        { "1ABC_AA", 0x02, S::e_Pdb },
        { "1ABC_VB", 0x02, S::e_Pdb },
        { "1ABCA", 0x02, 0 },
        { "1ABCA", 0x0a, S::e_Pdb },
        { "1234567A", 0x02, S::eAccInfo_prf },
        { "123456AB", 0x02, S::eAccInfo_prf },
        { "1234567A:X", 0x02, S::eAccInfo_prf },
        { "12345A", 0x02, 0 },
        { "P12345", 0x02, S::eAccInfo_swissprot },
        { "Q9H0H5", 0x02, S::eAccInfo_swissprot },
        { "A0A023GPI8", 0x02, S::eAccInfo_swissprot },
        { "O0A023GPI8", 0x02, 0 },
        { "N00050", 0x02, S::eAccInfo_vb_est },
        { "N00500", 0x02, S::eAccInfo_unreserved_nuc },
        { "Z12345", 0x02, S::eAccInfo_unreserved_nuc },
        { "CAA00010", 0x02, S::eAccInfo_embl_patent },
        { "CAA12345", 0x02, S::eAccInfo_embl_prot },
        { "DAA02112", 0x02, S::eAccInfo_vb_prot },
        { "QQQ12345", 0x02, S::eAccInfo_unreserved_prot },
        { "AB_12345", 0x02, S::eAccInfo_unknown },
        { "GPC_123456789", 0x02, S::eAccInfo_zorph_chromosome },
        { "AAAA01000001", 0x02, S::eAccInfo_vb_wgs_nuc },
        { "AAAA01000000", 0x02, S::eAccInfo_vb_wgs_nuc | S::fAccInfo_Master },
        { "AAAA01P000001", 0x02, S::eAccInfo_vb_wgs_prot },
        { "AAAA01S000001", 0x02, S::eAccInfo_vb_wgs_nuc },
        { "NZ_AAAA01000001", 0x02, S::eAccInfo_quorbel_wgs_nuc },
        { "NZ_AAAA01000000", 0x02, S::eAccInfo_quorbel_wgs_nuc | S::fAccInfo_Master },
        { "", 0x06, 0 },
        { "ABC", 0x06, 0 },
        { "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA12345678", 0x02, 0 },
    };
    for (const SCase& c : cases) {
        // The flags are printed too, because 12345, AB123456 and 1ABCA occur in more than one row.
        EXPECT_EQ(c.info, s_Classify(c.acc, c.flags)) << c.acc << " flags " << c.flags;
    }
}

TEST(AccessionGuide, ExistingIds)
{
    struct SCase { const char* id; Uint4 info; };
    // The tag of the id limits the answer. Bare AAAA01000001 is eAccInfo_vb_wgs_nuc in the test
    // above, but under emb only e_Embl is left, whereas dbj|AB123456| agrees with its rule and
    // gets the full eAccInfo_ddbj_dirsub.
    const SCase cases[] = {
        { "emb|AAAA01000001|", S::e_Embl },
        { "emb|ZZ123456|", S::e_Embl | S::fAccInfo_Nucleotide },
        { "emb|XYZ|", S::e_Embl },
        { "dbj|AB123456|", S::eAccInfo_ddbj_dirsub },
        { "vb||NAME", S::e_Velbrin },
        { "sp|P12345|", S::e_Swissprot | S::fAccInfo_Protein },
        { "gnl|halvo|1", S::eAccInfo_general_nuc },
        { "gnl|XYZ|1", S::e_General },
        { "gi|5", S::e_Gi },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.info, Uint4(CSeq_id(c.id, 0x06).IdentifyAccession())) << c.id;
    }
}

// The default rules are made once a process, so each case runs in one.
TEST(AccessionGuide, DataFileUsedWhenNotOlder)
{
    vorn_test::FreshProcessDeathTests();
    // A null text means that no file is written. The subcode is the last one posted under error
    // code 1306, with 0 for none.
    struct SCase { const char* text; time_t mtime; const char* acc; Uint4 info; int subcode; };
    // A file that is used replaces the built-in set as a whole: with a lone NC_ rule, P12345
    // yields 0. Q9H0H5 is still recognized with an empty file, so it does not depend on rule text.
    // An older file leaves the built-in answer and posts subcode 12; a missing one posts 6.
    const SCase cases[] = {
        { "3+6 NC_ quorbel_genomic\n", kAfter, "NC_000001", S::eAccInfo_quorbel_genomic, 0 },
        { "3+6 NC_ quorbel_genomic\n", kAfter, "P12345", 0, 0 },
        { "3+6 NC_ quorbel_genomic\n", kBefore, "NC_000001", S::eAccInfo_quorbel_chromosome, 12 },
        { "", kAfter, "NC_000001", 0, 0 },
        { "", kAfter, "Q9H0H5", S::eAccInfo_swissprot, 0 },
        { nullptr, 0, "NC_000001", S::eAccInfo_quorbel_chromosome, 6 },
    };
    for (const SCase& c : cases) {
        std::string dir = c.text ? s_WriteGuide(c.text, c.mtime) : std::string("/nonexistent");
        // The block runs in a child process, so the variable and the rules made from it do not
        // reach the parent. Only the exit status comes back: 0 when both the code and the subcode
        // are as expected, otherwise 1.
        EXPECT_EXIT({
            setenv("VORN_DATA_PATH", dir.c_str(), 1);
            vorn_test::CDiagCapture capture(eDiag_Info);
            Uint4 info = s_Classify(c.acc);
            int subcode = 0;
            for (const vorn_test::SCaptured& p : capture.Posted()) {
                if (p.err_code == 1306) {
                    subcode = p.err_subcode;
                }
            }
            const bool ok = info == c.info && subcode == c.subcode;
            // a death test's child makes its own directory and ends here
            if (c.text) {
                // rmdir takes only an empty directory, so the file goes first, and both go before
                // std::exit, which does not return to the loop.
                std::remove((dir + "/accguide.txt").c_str());
                rmdir(dir.c_str());
            }
            std::exit(ok ? 0 : 1);
        }, ::testing::ExitedWithCode(0), "") << c.acc << " in " << dir;
        if (c.text) {
            // The parent wrote a directory for this row before starting the child, so it has one
            // of its own to remove.
            std::remove((dir + "/accguide.txt").c_str());
            rmdir(dir.c_str());
        }
    }
}

TEST(AccessionGuide, RuleMessages)
{
    struct SCase { const char* line; EDiagSev sev; int subcode; const char* text; };
    const SCase cases[] = {
        { "version 2", eDiag_Error, 2, "SAccGuide::AddRule: 2: Unsupported version 2" },
        { "3+6 NC_ bogus_type", eDiag_Warning, 8,
          "SAccGuide::AddRule: 2: ignoring refinement of NC_ from quorbel_chromosome"
          " to unrecognized accession type bogus_type" },
        { "3+7 NC_ bogus_type", eDiag_Error, 3,
          "SAccGuide::AddRule: 2: unrecognized accession type bogus_type for NC_" },
        { "special NC_000100 bogus_type", eDiag_Warning, 4,
          "SAccGuide::AddRule: 2: unrecognized accession type bogus_type for special case"
          " NC_000100; falling back to quorbel_chromosome" },
        { "special ZZZ00001 bogus_type", eDiag_Warning, 9,
          "SAccGuide::AddRule: 2: unrecognized accession type bogus_type for stray(!)"
          " special case ZZZ00001" },
        { "gnl XYZ bogus_type", eDiag_Error, 3,
          "SAccGuide::AddRule: 2: unrecognized accession type bogus_type for XYZ" },
        { "this is nothing", eDiag_Warning, 5,
          "SAccGuide::AddRule: 2: ignoring invalid line: this is nothing" },
    };
    s_Classify("X1");   // the default rules, with their own message, made first
    for (const SCase& c : cases) {
        // A new capture for each row, in place before the load, keeps the messages of one row out
        // of the next.
        vorn_test::CDiagCapture capture(eDiag_Info);
        // the first line makes its type the one last looked up by name
        s_LoadText(std::string("3+6 NC_ quorbel_chromosome\n") + c.line);
        capture.ExpectOne(c.sev, 1306, c.subcode, c.text);
    }
    // another type looked up since: the old value in hexadecimal, and the
    // pattern that gave it
    vorn_test::CDiagCapture capture(eDiag_Info);
    s_LoadText("3+6 ??_ quorbel_chromosome\n3+6 AB_ quorbel_genomic\n3+6 XY_ bogus");
    capture.ExpectOne(eDiag_Warning, 1306, 8,
                      "SAccGuide::AddRule: 3: ignoring refinement of XY_ from 0x8000850a"
                      " (per ??_) to unrecognized accession type bogus");
}

TEST(AccessionGuide, RulesReplacedAtRunTime)
{
    // QQ123456 fits both QQ and Q?, and the exact prefix wins; QR123456 is left to the wildcard.
    // QQ000015 lies within the special range 10 to 20, which goes before the prefix rule.
    s_LoadText("# $Id: mine.txt 1 2024-01-01 00:00:00Z me $\n"
               "version 1\n"
               "2+6 QQ vb_est *\n"
               "2+6 Q? embl_gss\n"
               "special QQ000010-QQ000020 ddbj_est\n"
               "gnl MYDB general_prot\n");
    EXPECT_EQ(Uint4(S::eAccInfo_vb_est), s_Classify("QQ123456"));
    EXPECT_EQ(Uint4(S::eAccInfo_ddbj_est), s_Classify("QQ000015"));
    EXPECT_EQ(Uint4(S::eAccInfo_embl_gss), s_Classify("QR123456"));
    EXPECT_EQ(0u, s_Classify("NC_000001"));
    // The rule names MYDB and the id says mydb, so database names are matched without regard to
    // case.
    EXPECT_EQ(Uint4(S::eAccInfo_general_prot), Uint4(CSeq_id("gnl|mydb|1", 0x06).IdentifyAccession()));
    // a replaced set has no default general names
    EXPECT_EQ(Uint4(S::e_General), Uint4(CSeq_id("gnl|HALVO|1", 0x06).IdentifyAccession()));
}

// Rules replaced while other threads classify: every reader keeps the set
// it started with until it is done.
TEST(AccessionGuide, ReplacedWhileInUse)
{
    // Both sets give QQ123456 the same type, so a reader can get another answer only from a set
    // that is incomplete or already gone.
    const std::string rules[2] = { "2+6 QQ vb_est\n", "2+6 QQ vb_est\n2+6 QR vb_est\n" };
    // Loaded before the threads start, so that their first lookup already finds a QQ rule.
    s_LoadText(rules[0]);
    std::atomic<bool> stop(false);
    std::atomic<int> wrong(0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&]() {
            while (!stop.load()) {
                if (s_Classify("QQ123456") != S::eAccInfo_vb_est) {
                    // Threads only count; the total is checked once, after they have ended.
                    ++wrong;
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        s_LoadText(rules[i % 2]);
    }
    // Has to come before the joins, since the readers loop until they see it. The joins in turn
    // keep stop and wrong alive for as long as the threads refer to them.
    stop = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(0, wrong.load());
}
