// The search database description opening a writer-made database with
// negative id lists and a masking algorithm given by name, seen through the
// database sequence source.

#include "seqdb_writer.hpp"

#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace tovin {
namespace {

using vorn::tovin_test::CTempDir;

const std::vector<std::vector<std::uint8_t>> kConsensus = {
    {1, 4, 7, 10, 13, 16, 19, 2},
    {3, 5, 9, 11, 15, 17, 6, 8},
    {18, 2, 4, 6, 8, 10, 12, 14},
    {5, 6, 7, 8, 9, 10, 11, 12},
};

// OID k carries gi|11+k and the trace id 77+k.  The mask-data
// column gives algorithm 20 (named "seg") ranges on OIDs 1 and 3.
struct SMaskedDb {
    CTempDir    dir;
    std::string base = dir.Path() + "/dom";

    SMaskedDb(void)
    {
        std::vector<seqdb_test::SProfileHeader> headers;
        for (int k = 0; k < 4; ++k)
            headers.push_back(
                {"p", {"gi|" + std::to_string(11 + k), "gnl|ti|" + std::to_string(77 + k)}});
        seqdb_test::WriteProfileVolume(base, seqdb_test::ConsensusFixture(kConsensus), kConsensus,
                                       "profiles", seqdb_test::DefaultDate(), headers);
        const auto gis = seqdb_test::NumericIsamBytes({{11u, 0}, {12u, 1}, {13u, 2}, {14u, 3}});
        seqdb_test::WriteBytes(base + ".pni", gis.first);
        seqdb_test::WriteBytes(base + ".pnd", gis.second);
        const auto tis = seqdb_test::NumericIsamBytes({{77u, 0}, {78u, 1}, {79u, 2}, {80u, 3}});
        seqdb_test::WriteBytes(base + ".pti", tis.first);
        seqdb_test::WriteBytes(base + ".ptd", tis.second);
        seqdb_test::WriteColumn(base, 'p', 'a', "TovinDb/MaskData",
                                {{"20", "0:window=12:seg:seg"}},
                                {"", seqdb_test::MaskDataBlob({{20, {{2, 4}}}}), "",
                                 seqdb_test::MaskDataBlob({{20, {{0, 1}, {5, 8}}}})});
    }
};

SMaskedDb& s_Db(void)
{
    static SMaskedDb db;
    return db;
}

struct SSrc {
    TovinSeqSrc* src;
    explicit SSrc(TovinSeqSrc* s) : src(s) {}
    ~SSrc(void) { TovinSeqSrcFree(src); }
};

// Status of fetching `oid` with the exclusion check, and its mask
// stretches' inner bounds (end of the first, start of each later one).
int s_Fetch(TovinSeqSrc* src, int oid, std::vector<int>* bounds = nullptr)
{
    TovinSeqSrcGetSeqArg arg = {};
    arg.ordinal_id = oid;
    arg.residue_encoding = eTovinEncodingProtein;
    arg.check_oid_exclusion = true;
    const int status = TovinSeqSrcGetSequence(src, &arg);
    if (status == 0 && bounds) {
        const TOVIN_SequenceBlk* blk = arg.seq_blk;
        for (int i = 0; i < blk->num_seq_ranges; ++i) {
            if (i > 0)
                bounds->push_back(blk->seq_ranges[i].left);
            if (i + 1 < blk->num_seq_ranges)
                bounds->push_back(blk->seq_ranges[i].right);
        }
    }
    if (arg.seq_blk) {
        TovinSeqSrcReleaseSequence(src, &arg);
        TovinSequenceBlkFree(arg.seq_blk);
    }
    return status;
}

std::vector<int> s_Iterate(TovinSeqSrc* src)
{
    std::vector<int> oids;
    TovinSeqSrcIterator* itr = TovinSeqSrcIteratorNewEx(1024);
    for (int oid; (oid = TovinSeqSrcIteratorNext(src, itr)) >= 0;)
        oids.push_back(oid);
    TovinSeqSrcIteratorFree(itr);
    return oids;
}

}  // namespace

TEST(SearchDatabaseOpen, NegativeListsExcludeThroughTheSource)
{
    const struct {
        const char*                what;
        std::vector<int>           gis;
        std::vector<std::uint64_t> tis;
        std::vector<int>           oids;     // handed out
        int                        excluded; // fetched: -3
    } cases[] = {
        {"gi", {11}, {}, {1, 2, 3}, 0},
        // Trace ids exclude too, alone and beside GIs; a sequence goes when
        // every id it has is listed.
        {"trace id", {}, {79}, {0, 1, 3}, 2},
        {"gi and trace id", {14}, {80}, {0, 1, 2}, 3},
        {"gi but not its trace id", {14}, {79}, {0, 1, 2, 3}, -1},
    };
    for (const auto& c : cases) {
        CSearchDatabase sdb(s_Db().base, CSearchDatabase::eProteinDatabase);
        CRef<CSeqDBGiList> neg(new CSeqDBGiList);
        for (int gi : c.gis)
            neg->AddGi(gi);
        for (std::uint64_t ti : c.tis)
            neg->AddTi(ti);
        sdb.SetNegativeGiList(neg.GetPointer());
        CRef<CSeqDB> db = sdb.GetSeqDb();
        SSrc s(SeqDbTovinSeqSrcInit(db.GetPointer()));
        ASSERT_EQ(TovinSeqSrcGetInitError(s.src), nullptr) << c.what;
        EXPECT_EQ(c.oids, s_Iterate(s.src)) << c.what;
        if (c.excluded >= 0) {
            EXPECT_EQ(kTovinSeqSrcExcluded, s_Fetch(s.src, c.excluded)) << c.what;
        }
        EXPECT_EQ(0, s_Fetch(s.src, 1)) << c.what;
    }
}

TEST(SearchDatabaseOpen, MaskingAlgorithmByNameGivesSubjectMasks)
{
    CSearchDatabase sdb(s_Db().base, CSearchDatabase::eProteinDatabase);
    sdb.SetFilteringAlgorithm("seg", eSoftSubjectMasking);
    EXPECT_EQ("seg", sdb.GetFilteringAlgorithmKey());
    EXPECT_EQ(20, sdb.GetFilteringAlgorithm());
    SSrc s(SeqDbTovinSeqSrcInit(sdb.GetSeqDb().GetPointer(), sdb.GetFilteringAlgorithm(),
                                sdb.GetMaskType()));
    ASSERT_EQ(TovinSeqSrcGetInitError(s.src), nullptr);
    std::vector<int> bounds;
    ASSERT_EQ(0, s_Fetch(s.src, 1, &bounds));
    EXPECT_EQ((std::vector<int>{2, 4}), bounds);
    bounds.clear();
    ASSERT_EQ(0, s_Fetch(s.src, 3, &bounds));
    EXPECT_EQ((std::vector<int>{0, 1, 5, 8}), bounds);
    bounds.clear();
    ASSERT_EQ(0, s_Fetch(s.src, 0, &bounds));
    EXPECT_TRUE(bounds.empty());

    // An id the open database lacks is refused at once; a name it lacks
    // fails the translation.
    try {
        sdb.SetFilteringAlgorithm(30, eSoftSubjectMasking);
        ADD_FAILURE() << "algorithm 30 was taken";
    } catch (const CTovinException& e) {
        EXPECT_EQ(CTovinException::eInvalidOptions, e.GetErrCode());
        EXPECT_EQ("Masking algorithm ID 30 is not supported in protein '" + s_Db().base
                      + "' TOVIN database",
                  e.GetMsg());
    }
    CSearchDatabase unknown(s_Db().base, CSearchDatabase::eProteinDatabase);
    unknown.SetFilteringAlgorithm("dust", eSoftSubjectMasking);
    EXPECT_THROW(unknown.GetFilteringAlgorithm(), CSeqDBException);
}

// A reader handed in is the one the description serves, as it is: the
// caller has opened it, so no masking check is made for it.
TEST(SearchDatabaseOpen, ReaderHandedInIsServedAsGiven)
{
    CRef<CSeqDB> reader(new CSeqDB(s_Db().base, CSeqDB::eProtein));
    CSearchDatabase sdb(s_Db().base, CSearchDatabase::eProteinDatabase);
    sdb.SetFilteringAlgorithm(20, eSoftSubjectMasking);
    sdb.SetSeqDb(reader);
    EXPECT_EQ(sdb.GetSeqDb().GetPointer(), reader.GetPointer());
    EXPECT_EQ(20, sdb.GetFilteringAlgorithm());

    CSearchDatabase lacking(s_Db().base, CSearchDatabase::eProteinDatabase);
    lacking.SetFilteringAlgorithm(30, eSoftSubjectMasking);
    EXPECT_NO_THROW(lacking.SetSeqDb(reader));
    EXPECT_EQ(lacking.GetSeqDb().GetPointer(), reader.GetPointer());
    EXPECT_THROW(lacking.SetSeqDb(CRef<CSeqDB>()), CCoreException);
}

}  // namespace tovin
}  // namespace vorn
