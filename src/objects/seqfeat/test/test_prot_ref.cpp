// Protein references: their label, the form of an EC number, its status
// and successors in the EC tables, the clean-up of a reference's numbers,
// and the tables taken from data files or from the built-in lines.

#include "../../../corelib/test/diag_test_util.hpp"
#include "../ec_number_tables.hpp"

#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/general/Dbtag.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef CProt_ref P;
typedef std::vector<std::pair<std::string, std::string>> TFiles;   // table, text

// An unset list comes back as an empty vector, which lets {} stand in the tables below for "no
// numbers left". Set but empty and unset look the same here, so IsSetEc() has to be asked
// separately.
std::vector<std::string> s_Ec(const CProt_ref& prot)
{
    return prot.IsSetEc() ? std::vector<std::string>(prot.GetEc().begin(), prot.GetEc().end())
                          : std::vector<std::string>();
}

/// A data directory holding the named tables, each with its lines.
class CDataDir
{
public:
    explicit CDataDir(const TFiles& files = TFiles())
    {
        // mkdtemp() writes the final name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char dir[] = "/tmp/ecnum_XXXXXX";
        EXPECT_NE(nullptr, mkdtemp(dir));
        m_Dir = dir;
        for (const auto& f : files) {
            // The stream is a temporary that closes at the end of the statement, so each file is
            // complete on disk before the constructor returns.
            std::ofstream(m_Dir + "/ecnum_" + f.first + ".txt") << f.second;
        }
    }
    ~CDataDir(void) { std::filesystem::remove_all(m_Dir); }
    const std::string& Get(void) const { return m_Dir; }
private:
    std::string m_Dir;
};

} // namespace

TEST(ProtRef, Label)
{
    CProt_ref prot;
    std::string label;
    prot.GetLabel(&label);
    EXPECT_EQ(label, "");
    // Set but empty is treated like unset and adds nothing.
    prot.SetDb();
    prot.GetLabel(&label);
    EXPECT_EQ(label, "");
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb("UniProt");
    tag->SetTag().SetStr("P1");
    prot.SetDb().push_back(tag);
    prot.GetLabel(&label);
    EXPECT_EQ(label, "UniProt: P1");
    // An empty name list is passed over, and the description is used ahead of the tag. The string
    // still holds the previous label, and as GetLabel() appends, the result is "UniProt: P1"
    // followed by "kinase".
    prot.SetName();
    prot.SetDesc("kinase");
    prot.GetLabel(&label);
    EXPECT_EQ(label, "UniProt: P1kinase");
    // With a name present, neither the description nor the tag is used.
    prot.SetName().push_back("RecA");
    label = "x ";
    prot.GetLabel(&label);
    EXPECT_EQ(label, "x RecA");
}

TEST(ProtRef, ECNumberFormat)
{
    // Four fields are needed. Dashes may fill the end of the number, and an "n", with or without
    // digits after it, is allowed in the last field.
    const char* const valid[] = { "1.1.1.1", "1.1.1.-", "1.-.-.-", "1.1.1.n4", "1.1.1.n",
                                  "6.3.2.n5", "1.1.1.123" };
    for (const char* ec : valid) {
        EXPECT_TRUE(P::IsValidECNumberFormat(ec)) << ec;
    }
    // "1.1.1.1a" and its kind: no character but digits, "-", "n" and "."
    const char* const invalid[] = { "1.1.1", "1.1.1.1.1", "1.1..1", "1.1.-1.1", "1.-.1.-",
                                    "1.1.1.--", "", "   ", "1.1.1.1a", "1.1.1.1 ", "1.1.n4.1",
                                    "1.1.1.-4", "1.1.1.n-" };
    for (const char* ec : invalid) {
        EXPECT_FALSE(P::IsValidECNumberFormat(ec)) << ec;
    }
}

TEST(ProtRef, ECNumberStatusAndSuccessors)
{
    struct SCase { const char* ec; P::EECNumberStatus status; bool split; };
    const SCase cases[] = {
        { "1.1.1.1", P::eECStatus_specific, false },
        { "1.-.-.-", P::eECStatus_ambiguous, false },
        { "1.1.1.N", P::eECStatus_ambiguous, false },   // case ignored
        { "1.1.1.63", P::eECStatus_replaced, false },
        { "1.1.1.5", P::eECStatus_replaced, true },
        { "1.1.1.74", P::eECStatus_deleted, false },
        { "9.9.9.9", P::eECStatus_unlisted, false },
        { "", P::eECStatus_unlisted, false },
        { "6.3.2.N5", P::eECStatus_replaced, false },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(P::GetECNumberStatus(c.ec), c.status) << c.ec;
        EXPECT_EQ(P::IsECNumberSplit(c.ec), c.split) << c.ec;
    }
    EXPECT_EQ(P::GetECNumberReplacement("1.1.1.63"), "1.1.1.239");
    // Several successors come back as one text with tabs between them, so a caller has to split it
    // before storing the numbers.
    EXPECT_EQ(P::GetECNumberReplacement("1.1.1.5"), "1.1.1.303\t1.1.1.304");
    // the successor map itself keeps exact keys
    const char* const none[] = { "1.1.1.1", "6.3.2.N5" };
    for (const char* ec : none) {
        try {
            P::GetECNumberReplacement(ec);
            // This is reached when the call did not throw. ADD_FAILURE() records the failure
            // without ending the test, so the second number is still tried.
            ADD_FAILURE() << ec;
        } catch (const CCoreException& e) {
            EXPECT_EQ(e.GetErrCode(), CCoreException::eInvalidArg);
            EXPECT_EQ(e.GetMsg(), std::string("No replacement defined for EC number ") + ec);
        }
    }
}

TEST(ProtRef, FixAndRemoveECNumbers)
{
    struct SCase {
        std::vector<std::string> ec;
        std::vector<std::string> fixed;    // after AutoFixEC
        std::vector<std::string> cleaned;  // after RemoveBadEC
    };
    const SCase cases[] = {
        { { "1.1.1.63", "1.1.1.74", "9.9.9.9", "1.1.1.1" },
          { "1.1.1.239", "1.1.1.74", "9.9.9.9", "1.1.1.1" },
          { "1.1.1.239", "1.1.1.1" } },
        // a split number becomes its successors, not one text with tabs
        { { "1.1.1.5" }, { "1.1.1.303", "1.1.1.304" }, { "1.1.1.303", "1.1.1.304" } },
        { { "1.1.1.1", "1.1.1.5", "1.-.-.-" },
          { "1.1.1.1", "1.1.1.303", "1.1.1.304", "1.-.-.-" },
          { "1.1.1.1", "1.1.1.303", "1.1.1.304", "1.-.-.-" } },
        // another letter case finds the successor too, without an error
        { { "6.3.2.N5" }, { "6.3.2.44" }, {} },
        { { "1.1.1.74", "9.9.9.9" }, { "1.1.1.74", "9.9.9.9" }, {} },
    };
    for (const SCase& c : cases) {
        // Both methods edit the list in place, so each gets its own copy of the input.
        CProt_ref fix, clean;
        fix.SetEc().assign(c.ec.begin(), c.ec.end());
        clean.SetEc().assign(c.ec.begin(), c.ec.end());
        fix.AutoFixEC();
        clean.RemoveBadEC();
        EXPECT_EQ(s_Ec(fix), c.fixed) << c.ec.front();
        EXPECT_EQ(s_Ec(clean), c.cleaned) << c.ec.front();
        // When the last number is dropped the member itself is reset, and no empty list stays
        // behind.
        EXPECT_EQ(clean.IsSetEc(), !c.cleaned.empty()) << c.ec.front();
    }
    // nothing to fix on a reference without numbers
    CProt_ref none;
    // Neither call may create the list: reaching for SetEc() on a reference without numbers would
    // mark it as set.
    none.AutoFixEC();
    none.RemoveBadEC();
    EXPECT_FALSE(none.IsSetEc());
}

TEST(ProtRef, TableLines)
{
    // The lines go into a local set of tables, so the test does not depend on what the process has
    // loaded already.
    SECNumberTables t;
    vorn_test::CDiagCapture capture(eDiag_Info);
    // A replaced number is useless without its successor, so the line is reported and enters
    // neither map, not even the one for the status.
    s_ProcessECNumberLine(t, "1.2.3.4", P::eECStatus_replaced);
    capture.ExpectOne(eDiag_Error, 1311, 1,
                      "No tab in ecnum_replaced entry 1.2.3.4; disregarding");
    EXPECT_TRUE(t.s_ECNumberStatusMap.empty());
    // An empty line is skipped.
    s_ProcessECNumberLine(t, "", P::eECStatus_specific);
    EXPECT_TRUE(t.s_ECNumberStatusMap.empty());

    // For this status just the text before the first tab counts. The rest is a name and may itself
    // hold tabs.
    s_ProcessECNumberLine(t, "2.2.2.2\tname\twith tab", P::eECStatus_specific);
    s_ProcessECNumberLine(t, "3.3.3.3", P::eECStatus_deleted);
    s_ProcessECNumberLine(t, "4.4.4.4\t5.5.5.5\t6.6.6.6", P::eECStatus_replaced);
    EXPECT_EQ(t.s_ECNumberStatusMap.at("2.2.2.2"), P::eECStatus_specific);
    EXPECT_EQ(t.s_ECNumberStatusMap.at("3.3.3.3"), P::eECStatus_deleted);
    EXPECT_EQ(t.s_ECNumberReplacementMap.at("4.4.4.4"), "5.5.5.5\t6.6.6.6");
    EXPECT_EQ(t.s_ECNumberReplacementMap.size(), 1u);
    // a later table overrides an earlier one
    s_ProcessECNumberLine(t, "2.2.2.2", P::eECStatus_deleted);
    // The successor is replaced, not added to the earlier ones.
    s_ProcessECNumberLine(t, "4.4.4.4\t7.7.7.7", P::eECStatus_replaced);
    EXPECT_EQ(t.s_ECNumberStatusMap.at("2.2.2.2"), P::eECStatus_deleted);
    EXPECT_EQ(t.s_ECNumberReplacementMap.at("4.4.4.4"), "7.7.7.7");

    // the built-in lines when there is no directory or no file in it
    const char* const lines[] = { "8.8.8.8\tx", nullptr, "9.8.7.6\ty" };
    SECNumberTables builtin;
    EXPECT_EQ(s_LoadECNumberTable(builtin, "", "specific", lines, 3, P::eECStatus_specific),
              P::eECFileBuiltIn);
    EXPECT_EQ(builtin.s_ECNumberStatusMap.size(), 2u);
    CDataDir empty;
    SECNumberTables missing;
    // "Not found" tells where the lines came from and is no failure: the built-in ones are loaded
    // all the same. The path has a trailing slash here and none in the next case, and both forms
    // must work.
    EXPECT_EQ(s_LoadECNumberTable(missing, empty.Get() + "/", "specific", lines, 3,
                                  P::eECStatus_specific), P::eECFileNotFound);
    EXPECT_EQ(missing.s_ECNumberStatusMap.size(), 2u);
    // The text has a carriage return, an empty line and a last line without a line end. Two
    // numbers must come out, and as the size is exactly two, none of the built-in lines was mixed
    // in.
    CDataDir one(TFiles{ { "specific", "7.7.7.7\tseven\r\n\n7.7.7.8\teight" } });
    SECNumberTables read;
    EXPECT_EQ(s_LoadECNumberTable(read, one.Get(), "specific", lines, 3,
                                  P::eECStatus_specific), P::eECFileRead);
    EXPECT_EQ(read.s_ECNumberStatusMap.size(), 2u);
    EXPECT_EQ(read.s_ECNumberStatusMap.count("7.7.7.8"), 1u);
}

// The tables are loaded once a process, so each case runs in one.
TEST(ProtRef, TablesFromTheDataDirectory)
{
    vorn_test::FreshProcessDeathTests();
    const TFiles all = {
        { "specific", "1.1.1.1\tAlcohol\n2.2.2.2\tTwo\n" },
        { "ambiguous", "2.-.-.-\tTwos\n" },
        { "replaced", "3.3.3.3\t2.2.2.2\n" },
        { "deleted", "4.4.4.4\n" },
    };
    struct SCase {
        TFiles files;
        const char* use;                 // the switch, or none
        // In the order specific, ambiguous, replaced, deleted, as they are compared below.
        P::EECNumberFileStatus status[4];
        P::EECNumberStatus two;          // of 2.2.2.2
    };
    const P::EECNumberFileStatus B = P::eECFileBuiltIn, N = P::eECFileNotFound,
                                 R = P::eECFileRead;
    const SCase cases[] = {
        { all, "TRUE", { R, R, R, R }, P::eECStatus_specific },
        { all, "true", { R, R, R, R }, P::eECStatus_specific },
        { all, nullptr, { B, B, B, B }, P::eECStatus_unlisted },
        { all, "1", { B, B, B, B }, P::eECStatus_unlisted },
        // a table without its file comes from the built-in lines
        { { all[0] }, "True", { R, N, N, N }, P::eECStatus_specific },
        // no "ecnum_specific.txt": no directory at all
        { { all[1] }, "TRUE", { B, B, B, B }, P::eECStatus_unlisted },
    };
    for (const SCase& c : cases) {
        CDataDir dir(c.files);
        // The block runs in a child process, so its environment and loaded tables do not reach the
        // next case. Test macros there would not report to the parent, so the results are gathered
        // in one flag that becomes the exit code.
        EXPECT_EXIT({
            setenv("VORN_DATA_PATH", dir.Get().c_str(), 1);
            if (c.use) {
                setenv("VORN_ECNUM_USE_DATA_DIR_FIRST", c.use, 1);
            } else {
                unsetenv("VORN_ECNUM_USE_DATA_DIR_FIRST");
            }
            vorn_test::CDiagCapture capture(eDiag_Info);
            bool ok = P::GetECNumSpecificStatus() == B && P::GetECNumDeletedStatus() == B;
            ok = ok && P::GetECNumberStatus("2.2.2.2") == c.two;
            ok = ok && P::GetECNumSpecificStatus() == c.status[0] &&
                 P::GetECNumAmbiguousStatus() == c.status[1] &&
                 P::GetECNumReplacedStatus() == c.status[2] &&
                 P::GetECNumDeletedStatus() == c.status[3];
            // the file replaces the built-in table whole
            if (c.status[0] == R) {
                ok = ok && P::GetECNumberStatus("6.6.1.2") == P::eECStatus_unlisted;
            }
            if (c.status[2] == R) {
                ok = ok && P::GetECNumberReplacement("3.3.3.3") == "2.2.2.2" &&
                     P::GetECNumberStatus("1.1.1.63") == P::eECStatus_unlisted;
            }
            // one note per table, after the one on the directory
            size_t notes = 0;
            for (const vorn_test::SCaptured& p : capture.Posted()) {
                notes += (p.flags & ePostFlag_IsNote) != 0;
            }
            ok = ok && notes == (c.use && NStr::EqualNocase(c.use, "TRUE") ? 5u : 4u);
            std::exit(ok ? 0 : 1);
        }, ::testing::ExitedWithCode(0), "") << (c.use ? c.use : "(unset)");
    }
}
