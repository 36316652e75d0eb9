// Pre-fetching a batch's aligned profiles into the scope: the limit of
// PRE_FETCH_SEQS_LIMIT, the formats that skip it, and a limit that is not
// a number reported as the user's setting.
#include <app/tovin/tovin_db_setup.hpp>
#include <app/tovin/tovin_prefetch.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornfile.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Holds one environment variable at a given value, or unset, for the length of a block. The
// destructor unsets it and does not bring back an earlier value, so a setting the test process was
// started with is gone after the first use.
class CEnvSetting {
public:
    // A null `value` clears the variable, so that a case for the default limit does not depend on
    // the environment the tests are started in.
    CEnvSetting(const char* name, const char* value) : m_Name(name)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvSetting() { unsetenv(m_Name); }

private:
    // Just the pointer is kept, so the name must outlive the object; the tests here pass string
    // literals.
    const char* m_Name;
};

// A database of eight profiles, registered once for the process.
struct SDb {
    CTempDir    tmp;
    std::string loader;

    SDb()
    {
        SProfileVolume v;
        // Profile k is 40 + k residues long and filled with the code k + 1: profile 0 has 40
        // residues of 1, profile 7 has 47 of 8. No two profiles share a length or a sequence.
        for (int k = 0; k < 8; ++k)
            v.consensus.push_back(std::vector<std::uint8_t>(40 + k, static_cast<std::uint8_t>(k + 1)));
        v.title = "eight";
        const std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
        WriteProfileDatabase(root, "eight", {v});
        loader = RegisterOMDataLoader(CRef<CSeqDB>(new CSeqDB(root + "/eight", CSeqDB::eProtein)));
    }
};

// The local static builds the database on the first call and registers its loader once; later
// calls return the same object. Tests then add the loader to their own scopes by name.
const SDb& s_Db(void)
{
    static SDb db;
    return db;
}

// Builds an alignment of one ungapped segment of 10 columns, the query from 0 and the profile from
// `from`. The starts used here, 2 and 20, cover 2..11 and 20..29, which fit even the shortest
// profile of 40 residues.
CRef<CSeq_align> s_Align(int oid, TSeqPos from)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    CDense_seg& ds = align->SetSegs().SetDenseg();
    ds.SetDim(2);
    ds.SetNumseg(1);
    ds.SetIds().push_back(CRef<CSeq_id>(new CSeq_id("lcl|query")));
    ds.SetIds().push_back(OrdinalId(oid));
    // Starts go row by row in the order of the ids above: the query first, then the profile.
    ds.SetStarts() = {0, static_cast<int>(from)};
    ds.SetLens() = {10};
    return align;
}

// Makes one empty message list per query; callers pass the same count as they have alignment sets.
TSearchMessages s_NoMessages(size_t queries)
{
    TSearchMessages m;
    m.resize(queries);
    return m;
}

// Two queries: `first` alignments to profiles 0, 1, ... and then, for the
// second query, profile 0 again; a query without hits in between.
CRef<CSearchResultSet> s_Results(int first)
{
    CSearchResultSet::TSeqAlignVector aligns(3);
    for (auto& a : aligns)
        a.Reset(new CSeq_align_set);
    for (int i = 0; i < first; ++i)
        aligns[0]->Set().push_back(s_Align(i % 7, 2));
    // Repeats profile 0 at another range. It still counts towards the limit: `first` = 5 makes six
    // alignments.
    aligns[2]->Set().push_back(s_Align(0, 20));
    return CRef<CSearchResultSet>(new CSearchResultSet(aligns, s_NoMessages(3), ePerQuery));
}

// Whether profile `oid` is in the scope without asking a loader.
bool s_Loaded(CScope& scope, int oid)
{
    return bool(scope.GetBioseqHandle(*OrdinalId(oid), CScope::eGetBioseq_LoadedOnly));
}

}  // namespace

TEST(PreFetch, LimitAndFormatsDecide)
{
    struct {
        // The largest int, set explicitly, also turns fetching on for ASN.1 text, which is skipped
        // when the variable is unset.
        const char* limit;  // null: unset
        int alignments;     // of the first query; the last query adds one
        CFormattingArgs::EOutputFormat format;
        bool fetched;
    } cases[] = {
        {nullptr, 3, CFormattingArgs::eOutfmt_Tabular, true},
        {"0", 3, CFormattingArgs::eOutfmt_Tabular, false},
        {"5", 5, CFormattingArgs::eOutfmt_Pairwise, false},  // six in all
        {"5", 4, CFormattingArgs::eOutfmt_Pairwise, true},   // five
        {nullptr, 3, CFormattingArgs::eOutfmt_AsnText, false},
        {nullptr, 3, CFormattingArgs::eOutfmt_AsnBinary, false},
        {nullptr, 3, CFormattingArgs::eOutfmt_Archive, false},
        {nullptr, 3, CFormattingArgs::eOutfmt_JsonAlignments, false},
        {"2147483647", 3, CFormattingArgs::eOutfmt_AsnText, true},
        {"-1", 1, CFormattingArgs::eOutfmt_Tabular, false},
    };
    const std::string loader = s_Db().loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.limit ? c.limit : "unset") + " " + std::to_string(c.format));
        // Must be in place before the call below, which is expected to follow the variable's value
        // case by case.
        CEnvSetting env("PRE_FETCH_SEQS_LIMIT", c.limit);
        CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
        scope->AddDataLoader(loader);
        TovinFormatter_PreFetchSequenceData(*s_Results(c.alignments), scope, c.format);
        EXPECT_EQ(s_Loaded(*scope, 0), c.fetched);
        // Profile 2 is the third one aligned, so it is expected only when the first query has at
        // least three alignments.
        EXPECT_EQ(s_Loaded(*scope, 2), c.fetched && c.alignments > 2);
        // No alignment names profile 7, so it must stay out even where the others are fetched.
        EXPECT_FALSE(s_Loaded(*scope, 7));
    }
}

TEST(PreFetch, NothingAlignedAndNoResults)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddDataLoader(s_Db().loader);
    // Two kinds of nothing are tried: one query with an empty alignment set here, and a result set
    // without queries below.
    CSearchResultSet::TSeqAlignVector none(1, CRef<CSeq_align_set>(new CSeq_align_set));
    EXPECT_NO_THROW(TovinFormatter_PreFetchSequenceData(
        CSearchResultSet(none, s_NoMessages(1), ePerQuery), scope,
        CFormattingArgs::eOutfmt_Tabular));
    EXPECT_NO_THROW(TovinFormatter_PreFetchSequenceData(CSearchResultSet(ePerQuery), scope,
                                                        CFormattingArgs::eOutfmt_Tabular));
    EXPECT_FALSE(s_Loaded(*scope, 0));
}

TEST(PreFetch, LimitThatIsNotANumberNamesTheSetting)
{
    CEnvSetting env("PRE_FETCH_SEQS_LIMIT", "abc");
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    try {
        TovinFormatter_PreFetchSequenceData(*s_Results(2), scope, CFormattingArgs::eOutfmt_Tabular);
        // Without this a call that throws nothing would pass the test.
        FAIL() << "no error";
    } catch (const CInputException& e) {
        EXPECT_EQ(e.GetErrCode(), CInputException::eInvalidInput);
        EXPECT_EQ(e.GetMsg(), "PRE_FETCH_SEQS_LIMIT must be a whole number, not 'abc'");
    }
}
