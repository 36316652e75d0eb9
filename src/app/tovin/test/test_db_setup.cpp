// Database set-up on writer-made profile databases: the ".freq" check over
// every volume, missing databases as database errors, the adapter and scope
// for local and remote searches, and the query loaders' database list.
#include <app/tovin/tovin_db_setup.hpp>

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornfile.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include "app_test_util.hpp"
#include "diag_test_util.hpp"
#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Makes residue codes from 1 to 20, never 0. As 7 and 20 share no factor, every 20 positions in a
// row hold each code once; with shift 0 the codes begin 1, 8, 15, 2. Different shifts below 20
// start at different codes, so the profiles differ.
std::vector<std::uint8_t> s_Seq(int length, int shift)
{
    std::vector<std::uint8_t> seq(length);
    for (int i = 0; i < length; ++i)
        seq[i] = static_cast<std::uint8_t>((i * 7 + shift) % 20 + 1);
    return seq;
}

// "one": one volume; "three": three volumes behind an alias file; "nofreq":
// one volume whose ".freq" is gone; "lastnofreq": three volumes, the last
// without ".freq".
struct SDbs {
    // Must stay declared before root, whose initializer calls tmp.Path(): members are initialized
    // in the order of declaration.
    CTempDir    tmp;
    // The tests compare database paths as text with names in messages and adapters, so links in
    // the temporary path are resolved once, here.
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);

    SDbs()
    {
        // Builds n profiles of lengths 30, 31 and so on, titled from shift upwards: volume(2, 1)
        // holds "profile 1 title" with 30 residues and "profile 2 title" with 31.
        auto volume = [](int n, int shift) {
            SProfileVolume v;
            for (int k = 0; k < n; ++k) {
                v.consensus.push_back(s_Seq(30 + k, shift + k));
                v.headers.push_back({"profile " + std::to_string(shift + k) + " title", {}});
            }
            v.title = "volume";
            return v;
        };
        WriteProfileDatabase(root, "one", {volume(2, 0)});
        // The volumes hold 1, 2 and 1 profiles, numbered 0 to 3 across the whole database. The
        // adapter test below relies on these counts and lengths.
        WriteProfileDatabase(root, "three", {volume(1, 0), volume(2, 1), volume(1, 3)});
        WriteProfileDatabase(root, "nofreq", {volume(1, 0)});
        // The database is written whole and then loses this one file, so it differs from a good
        // one in nothing else.
        std::remove((root + "/nofreq.freq").c_str());
        // The writer returns the volumes' base paths in order, so back() is the third volume.
        const std::vector<std::string> paths = WriteProfileDatabase(
            root, "lastnofreq", {volume(1, 0), volume(1, 1), volume(1, 2)});
        std::remove((paths.back() + ".freq").c_str());
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
};

// The databases are written at the first call and shared by the tests of this program, so a test
// must not change the files. The const reference keeps the struct itself from being altered.
const SDbs& s_Dbs(void)
{
    static SDbs dbs;
    return dbs;
}

// Gives a new handle at each call. That matters because the frequency check switches the
// statistics off in the handle it is given, which would carry over into the next case.
CRef<CTovinOptionsHandle> s_Options(ECompoAdjustModes mode = eTovinCompoStatistics)
{
    CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::Create(eRPSTovin));
    handle->SetOptions().SetCompositionBasedStats(mode);
    return handle;
}

/// The database options of a search of the named protein database.
CRef<CTovinDatabaseArgs> s_Db(const std::string& name)
{
    CRef<CTovinDatabaseArgs> db_args(new CTovinDatabaseArgs);
    // Only records the name and type. A database that does not exist causes no error here, which
    // the missing-database test depends on.
    db_args->SetSearchDatabase(
        CRef<CSearchDatabase>(new CSearchDatabase(name, CSearchDatabase::eProteinDatabase)));
    return db_args;
}

}  // namespace

TEST(DbSetup, FreqRatioFilesOfEveryVolume)
{
    const SDbs& d = s_Dbs();
    struct {
        std::string names;
        bool rpstovin;
        const char* warning;  // null: statistics stay on, nothing posted
    } cases[] = {
        {d.Path("one"), true, nullptr},
        {d.Path("three"), true, nullptr},
        {d.Path("one") + " " + d.Path("nofreq"), true, "nofreq"},
        // A later volume without its file counts as much as the first.
        {d.Path("lastnofreq"), true, "lastnofreq"},
        {d.Path("nofreq") + " " + d.Path("lastnofreq"), false, "both"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        // Made anew for each case and before the check runs, so that it holds the posts of this
        // case alone.
        vorn_test::CDiagCapture capture(eDiag_Warning);
        CRef<CTovinOptionsHandle> options = s_Options();
        CheckForFreqRatioFile(c.names, options, c.rpstovin);
        if (!c.warning) {
            EXPECT_EQ(options->GetOptions().GetCompositionBasedStats(), eTovinCompoStatistics);
            EXPECT_TRUE(capture.Posted().empty());
            continue;
        }
        EXPECT_EQ(options->GetOptions().GetCompositionBasedStats(), eTovinCompoOff);
        // "both" is a marker, not a database name. The names go in separated by a blank and come
        // out in the same order separated by a comma; a database of several volumes is reported
        // under its own name, not the volume's.
        const std::string named = std::string(c.warning) == "both"
            ? d.Path("nofreq") + ", " + d.Path("lastnofreq")
            : d.Path(c.warning);
        // In these cases the flag changes only the program name in the message, not whether the
        // statistics are turned off.
        const std::string program = c.rpstovin ? "RPSTOVIN" : "VAREDEDAVI";
        // One post even when two databases lack the file. It is an ASSERT because the lines below
        // index the first post.
        ASSERT_EQ(capture.Posted().size(), 1u);
        EXPECT_EQ(capture.Posted()[0].severity, eDiag_Warning);
        EXPECT_EQ(capture.Posted()[0].text,
                  named + " contain(s) no freq ratios needed for composition-based statistics.\n"
                      + program + " will be run without composition-based statistics.");
    }
}

// The check on an opened database reads its volumes from it: it must come
// to what the check by name comes to, alias files and all.
TEST(DbSetup, FreqRatioCheckOfAnOpenedDatabaseAgreesWithTheCheckByName)
{
    const SDbs& d = s_Dbs();
    for (const char* name : {"one", "three", "nofreq", "lastnofreq"}) {
        // With the statistics already off, both forms of the check must leave the mode alone and
        // post the same.
        for (ECompoAdjustModes mode : {eTovinCompoStatistics, eTovinCompoOff}) {
            SCOPED_TRACE(std::string(name) + (mode == eTovinCompoOff ? " off" : " on"));
            const std::string path = d.Path(name);
            CRef<CTovinOptionsHandle> by_name = s_Options(mode);
            // Declared outside the block because the first capture ends there; the posts are
            // copied out so that they can be compared after the second check.
            std::vector<vorn_test::SCaptured> name_posts;
            {
                vorn_test::CDiagCapture capture(eDiag_Warning);
                CheckForFreqRatioFile(path, by_name, true);
                name_posts = capture.Posted();
            }
            // Opened before the second capture starts, so anything posted while opening is not
            // counted as coming from the check.
            CSeqDB opened(path, CSeqDB::eProtein);
            CRef<CTovinOptionsHandle> from_opened = s_Options(mode);
            vorn_test::CDiagCapture capture(eDiag_Warning);
            CheckForFreqRatioFile(path, opened, from_opened, true);
            EXPECT_EQ(from_opened->GetOptions().GetCompositionBasedStats(),
                      by_name->GetOptions().GetCompositionBasedStats());
            // The sizes must match before the loop, which indexes both lists by the same i.
            ASSERT_EQ(capture.Posted().size(), name_posts.size());
            for (size_t i = 0; i < name_posts.size(); ++i) {
                EXPECT_EQ(capture.Posted()[i].severity, name_posts[i].severity);
                EXPECT_EQ(capture.Posted()[i].text, name_posts[i].text);
            }
        }
    }
}

TEST(DbSetup, MissingDatabaseIsADatabaseErrorWhateverTheStatistics)
{
    const SDbs& d = s_Dbs();
    // Statistics on: the ".freq" check meets the reader's own error.
    CRef<CTovinOptionsHandle> options = s_Options();
    // Caught by hand because the message matters too: it must name the database by its full path.
    try {
        CheckForFreqRatioFile(d.Path("nosuch"), options, true);
        FAIL() << "no error";
    } catch (const CSeqDBException& e) {
        // Looks for the sentence inside the message, so other text around it does not matter.
        EXPECT_NE(e.GetMsg().find("No alias or index file found for protein database ["
                                  + d.Path("nosuch") + "]"),
                  std::string::npos)
            << e.GetMsg();
    }
    // Statistics off: nothing is looked up here, the set-up meets the same error.
    CRef<CTovinOptionsHandle> off = s_Options(eTovinCompoOff);
    EXPECT_NO_THROW(CheckForFreqRatioFile(d.Path("nosuch"), off, true));
    CRef<CLocalDbAdapter> adapter;
    CRef<CScope> scope;
    // The same call as the remote one below except for the third argument, which decides whether
    // the database has to exist.
    EXPECT_THROW(InitializeSubject(s_Db(d.Path("nosuch")), off, false, adapter, scope),
                 CSeqDBException);
    // A remote search does without the local database.
    EXPECT_NO_THROW(InitializeSubject(s_Db(d.Path("nosuch")), off, true, adapter, scope));
    ASSERT_TRUE(adapter.NotEmpty());
    // The adapter keeps the name as it was given, though no such database could be opened.
    EXPECT_EQ(adapter->GetDatabaseName(), d.Path("nosuch"));
    EXPECT_TRUE(scope.NotEmpty());
}

TEST(DbSetup, LocalDatabaseGivesAdapterAndScopeWithItsLoader)
{
    const SDbs& d = s_Dbs();
    CRef<CLocalDbAdapter> adapter;
    CRef<CScope> scope;
    // The adapter and the scope come in empty and are filled by the call.
    InitializeSubject(s_Db(d.Path("three")), s_Options(), false, adapter, scope);
    ASSERT_TRUE(adapter.NotEmpty() && scope.NotEmpty());
    EXPECT_EQ(adapter->GetDatabaseName(), d.Path("three"));
    EXPECT_TRUE(adapter->IsProtein());
    // Profiles of every volume resolve through the scope.
    for (int oid : {0, 2, 3}) {
        // Ordinal numbers run on across volumes: 0 is in the first, 2 is the second profile of the
        // second, 3 is in the third.
        CBioseq_Handle h = scope->GetBioseqHandle(*OrdinalId(oid));
        ASSERT_TRUE(bool(h)) << oid;
        // Number 2 was made with k = 1, hence 31 residues; the other two are the first of their
        // volumes and have 30.
        EXPECT_EQ(h.GetBioseqLength(), oid == 0 ? 30u : oid == 2 ? 31u : 30u);
    }
    // The database has four profiles, 0 to 3, so 4 is the first number past the end: it must give
    // an empty handle rather than an error.
    EXPECT_FALSE(bool(scope->GetBioseqHandle(*OrdinalId(4))));

    CRef<CSeqDB> db(new CSeqDB(d.Path("one"), CSeqDB::eProtein));
    const std::string name = RegisterOMDataLoader(db);
    CObjectManager::TRegisteredNames names;
    CObjectManager::GetInstance()->GetRegisteredNames(names);
    // The returned name has to be the one the object manager knows, or a scope could not add the
    // loader by it.
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // The database path is part of the loader's name, so loaders of databases at different paths
    // do not share one.
    EXPECT_NE(name.find("_" + d.Path("one") + "P"), std::string::npos) << name;
}

TEST(DbSetup, QueryLoadersPutTheSearchDatabaseFirst)
{
    const SDbs& d = s_Dbs();
    // The first check runs before the test application below exists, so no loader list is
    // configured. Moving it after app.Set would break it.
    CRef<CLocalDbAdapter> one(new CLocalDbAdapter(*s_Db(d.Path("one"))->GetSearchDatabase()));
    // No configured list: it stays empty.
    EXPECT_EQ(InitializeQueryDataLoaderConfiguration(true, one).m_DatabaseNames, "");

    vorn_test::CTestApp app;
    // The list already names "one", so the cases can tell a database that is listed from one that
    // is not.
    app.Set("TOVIN", "TOVINDB_PROT_DATA_LOADER", "x " + d.Path("one"));
    struct {
        std::string db;
        bool query_is_protein;
        // "one" is in the list already, so the list stays as it is, with no second entry and no
        // change of order. "three" is missing from it and goes in front. The nucleotide case does
        // not use this field.
        std::string names;
    } cases[] = {
        {d.Path("one"), true, "x " + d.Path("one")},
        {d.Path("three"), true, d.Path("three") + " x " + d.Path("one")},
        {d.Path("three"), false, ""},  // nucleotide queries: the nucleotide list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        CRef<CLocalDbAdapter> adapter(new CLocalDbAdapter(*s_Db(c.db)->GetSearchDatabase()));
        const SDataLoaderConfig config =
            InitializeQueryDataLoaderConfiguration(c.query_is_protein, adapter);
        // The search database is a protein one, so for nucleotide queries it is not added and the
        // default list is expected unchanged.
        if (c.query_is_protein)
            EXPECT_EQ(config.m_DatabaseNames, c.names);
        else
            EXPECT_EQ(config.m_DatabaseNames, SDataLoaderConfig::kDefaultNucleotideTovinDb);
        EXPECT_FALSE(config.m_FixedSizeSlices);
    }
}

TEST(DbSetup, SubjectSequencesAndTheLegacySetting)
{
    CRef<CBioseq> subject(new CBioseq);
    subject->SetId().push_back(CRef<CSeq_id>(new CSeq_id("lcl|subject1")));
    subject->SetInst().SetRepr(CSeq_inst::eRepr_raw);
    subject->SetInst().SetMol(CSeq_inst::eMol_aa);
    // Must equal the number of letters in "MKVLAA" set below.
    subject->SetInst().SetLength(6);
    subject->SetInst().SetSeq_data().SetIupacaa().Set("MKVLAA");
    CRef<CScope> subject_scope(new CScope(*CObjectManager::GetInstance()));
    // The location below holds only the sequence's id; it resolves because the scope has been
    // given the sequence itself.
    subject_scope->AddBioseq(*subject);
    CRef<CSeq_loc> whole(new CSeq_loc);
    // Assign copies the id, so the location does not share the sequence's own id object.
    whole->SetWhole().Assign(*subject->GetId().front());
    TSeqLocVector subjects{SSeqLoc(whole.GetPointer(), subject_scope.GetPointer())};
    CRef<IQueryFactory> factory(new CObjMgr_QueryFactory(subjects));

    // Set at all, even to nothing, the legacy setting turns the scan mode off.
    struct {
        // Null leaves the variable unset, which is a different case from setting it to an empty
        // text.
        const char* legacy;
        bool dbscan;
    } cases[] = {{nullptr, true}, {"", false}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legacy ? c.legacy : "unset");
        if (c.legacy)
            setenv("TV2SEQ_LEGACY", c.legacy, 1);
        else
            unsetenv("TV2SEQ_LEGACY");
        // Empty at each round, so an adapter built under the previous setting cannot be mistaken
        // for this round's.
        CRef<CLocalDbAdapter> adapter;
        CRef<CScope> scope;
        CRef<CTovinDatabaseArgs> db_args(new CTovinDatabaseArgs);
        db_args->SetSubjects(factory, subject_scope, true);
        InitializeSubject(db_args, s_Options(), false, adapter, scope);
        // Cleared before the checks: a failing ASSERT leaves the test at once and would otherwise
        // hand the setting on to later tests. The mode must therefore be settled during
        // InitializeSubject.
        unsetenv("TV2SEQ_LEGACY");
        ASSERT_TRUE(adapter.NotEmpty() && scope.NotEmpty());
        EXPECT_EQ(adapter->IsDbScanMode(), c.dbscan);
        // The subjects' scope is part of the search's scope.
        EXPECT_TRUE(bool(scope->GetBioseqHandle(*subject->GetId().front())));
    }
}
