// The entry's feature-id, cross-reference and locus index: loaded
// features by id and kind, chunks found by the ids or types they announce,
// gene loci, and finding the record of one feature object.

#include "test_data_loader.hpp"
#include "split_test_loader.hpp"

#include <objmgr/impl/annot_object.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Feat_id.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Exercises the index an entry keeps over its features, through the entry-level lookups by id, by
// locus and by position. The first three tests build an unsplit entry from text, with its features
// in one table on sequence "a", and compare results by position in that table, so an expected {2,
// 0} fixes the order as well as the matches. The last two load a split entry whose skeleton has no
// features, announce what chunks 2 and 3 hold, and then watch which lookup makes the loader serve
// which chunk. The announcements have to come before the lookups, which use them to choose the
// chunks to load.
typedef CTSE_Info::TFeatSubtype TSubtype;

// The features are pasted in as one comma-separated table, so a feature's place in the string is
// the index its record gets. The entry comes back unindexed; a test that checks the index itself
// calls UpdateAnnotIndex first.
CRef<CTSE_Info> MakeTse(const std::string& feats)
{
    return CRef<CTSE_Info>(new CTSE_Info(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"a\" }, inst { repr raw, mol aa, length 300 }, "
        "annot { { data ftable { " + feats + " } } } }"), 0));
}

// The entry hands out its annotations as const, but the tests also add and remove index entries,
// which needs the cast. It relies on the sequence having at least one annotation, which MakeTse
// always writes.
CSeq_annot_Info& FirstAnnot(const CTSE_Info& tse)
{
    return const_cast<CSeq_annot_Info&>(*tse.GetSeq().GetAnnot().front());
}

// Both ends belong to the interval, so Loc(0, 9) covers ten positions. The id has to match the
// sequence written by MakeTse.
std::string Loc(int from, int to)
{
    return "location int { from " + std::to_string(from) + ", to " + std::to_string(to) +
        ", id local str \"a\" }";
}

/// The object indexes of the records, in the order found.
std::vector<int> Indexes(const CTSE_Info::TAnnotObjects& objects)
{
    std::vector<int> ret;
    for (const CAnnotObject_Info* info : objects) {
        ret.push_back(info->GetAnnotIndex());
    }
    return ret;
}

TSubtype SubtypeOf(const CTSE_Info& tse, int index)
{
    return TSubtype(FirstAnnot(tse).GetInfo(index).GetFeatSubtype());
}

} // namespace

TEST(FeatIdIndex, LoadedFeaturesByIdKindAndType)
{
    // 0: region, own id 5, cites 9; 1: region, own id "x", cites 5;
    // 2: gene, own id 5
    CRef<CTSE_Info> tse = MakeTse(
        "{ id local id 5, data region \"r\", " + Loc(0, 9) + ", xref { { id local id 9 } } }, "
        "{ id local str \"x\", data region \"s\", " + Loc(10, 19) +
        ", xref { { id local id 5 } } }, "
        "{ id local id 5, data gene { }, " + Loc(20, 29) + " }");
    // The subtypes are read from the records themselves, so the test needs no subtype numbers of
    // its own, only that the two differ.
    TSubtype region = SubtypeOf(*tse, 0), gene = SubtypeOf(*tse, 2);
    ASSERT_NE(region, gene);
    EXPECT_FALSE(tse->x_HasFeaturesWithId(region));   // not indexed yet
    tse->UpdateAnnotIndex();
    EXPECT_TRUE(tse->x_HasFeaturesWithId(region));
    EXPECT_TRUE(tse->x_HasFeaturesWithId(gene));
    // The sum plus one is larger than either subtype, so it stands for a subtype that no feature
    // of the table has.
    EXPECT_FALSE(tse->x_HasFeaturesWithId(TSubtype(region + gene + 1)));

    CObject_id text;
    text.SetStr("x");
    // The lookups run while this array is being filled, so the index must be up to date by now;
    // the loop further down only compares. An id is matched by its kind as well: own id 5 of a
    // region gives record 0, while cited id 5 gives record 1.
    struct SCase {
        const char* what;
        CTSE_Info::TAnnotObjects found;
        std::vector<int> expected;
    } cases[] = {
        { "own 5, region", tse->x_GetFeaturesById(region, 5, eFeatIdType_Id), {0} },
        { "xref 5, region", tse->x_GetFeaturesById(region, 5, eFeatIdType_Xref), {1} },
        { "xref 9, region", tse->x_GetFeaturesById(region, 9, eFeatIdType_Xref), {0} },
        { "own 9, region", tse->x_GetFeaturesById(region, 9, eFeatIdType_Id), {} },
        { "own 5, gene", tse->x_GetFeaturesById(gene, 5, eFeatIdType_Id), {2} },
        { "own 5, any subtype", tse->x_GetFeaturesById(TSubtype(SAnnotTypeSelector::kAnySubtype),
                                                       5, eFeatIdType_Id), {2, 0} },
        { "own 5, any type", tse->x_GetFeaturesById(CSeqFeatData_Base::e_not_set, 5,
                                                    eFeatIdType_Id), {2, 0} },
        { "own 5, gene type", tse->x_GetFeaturesById(CSeqFeatData_Base::e_Gene, 5,
                                                     eFeatIdType_Id), {2} },
        { "own 5, type above 22", tse->x_GetFeaturesById(CSeqFeatData_Base::E_Choice(23), 5,
                                                         eFeatIdType_Id), {} },
        { "own text", tse->x_GetFeaturesById(region, std::string("x"), eFeatIdType_Id), {1} },
        { "own object id", tse->x_GetFeaturesById(region, text, eFeatIdType_Id), {1} },
        { "text is not a number", tse->x_GetFeaturesById(region, std::string("5"),
                                                         eFeatIdType_Id), {} },
    };
    // gene (type 1) sorts before region in subtype order
    ASSERT_LT(gene, region);
    // Results come grouped by subtype and not in table order. Own id 5 of any type therefore gives
    // {2, 0}: the gene is last in the table, but its subtype is the lower one.
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Indexes(c.found)) << c.what;
    }

    // removing the only own id leaves the subtype's record in place
    CObject_id five;
    five.SetId(5);
    FirstAnnot(*tse).RemoveFeatId(2, five, eFeatIdType_Id);
    EXPECT_TRUE(tse->x_GetFeaturesById(gene, 5, eFeatIdType_Id).empty());
    // A true answer says that the subtype has been indexed, not that some id of it can still be
    // found.
    EXPECT_TRUE(tse->x_HasFeaturesWithId(gene));
    // The same record goes back under the same number but as a cited id, and only a lookup of that
    // kind finds it.
    FirstAnnot(*tse).AddFeatId(2, five, eFeatIdType_Xref);
    EXPECT_EQ(std::vector<int>{2}, Indexes(tse->x_GetFeaturesById(gene, 5, eFeatIdType_Xref)));

    // an object id of no variant fails as reading its text does
    CObject_id unset;
    EXPECT_ANY_THROW(tse->x_GetFeaturesById(region, unset, eFeatIdType_Id));
}

TEST(FeatIdIndex, GeneLociAndTags)
{
    // Record 0 uses one string as both locus and tag, which shows that the two are kept apart:
    // "abc" as a locus gives {0, 3}, as a tag only {0}. UpdateAnnotIndex is not called here, so
    // the lookup has to work on an entry fresh from MakeTse.
    CRef<CTSE_Info> tse = MakeTse(
        "{ data gene { locus \"abc\", locus-tag \"abc\" }, " + Loc(0, 9) + " }, "
        "{ data gene { locus-tag \"t1\" }, " + Loc(10, 19) + " }, "
        "{ data gene { desc \"d\" }, " + Loc(20, 29) + " }, "
        "{ data gene { locus \"abc\" }, " + Loc(30, 39) + " }");
    struct SCase {
        const char* locus;
        bool tag;
        std::vector<int> expected;
    } cases[] = {
        { "abc", false, {0, 3} },
        { "abc", true, {0} },
        { "t1", true, {1} },
        { "t1", false, {} },
        { "d", false, {2} },   // a gene without a locus is found by its description
        { "ABC", false, {} },
    };
    // Matching is exact, including case, so "ABC" finds nothing although "abc" has two loci.
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Indexes(tse->x_GetFeaturesByLocus(c.locus, c.tag)))
            << c.locus << " " << c.tag;
    }
}

TEST(FeatIdIndex, FindsTheRecordOfOneFeatureByPosition)
{
    // The two features overlap on 15 to 19. At position 15 both are candidates, and the search has
    // to return index 1 for the feature it was given and not the first one it meets.
    CRef<CTSE_Info> tse = MakeTse(
        "{ data region \"r\", " + Loc(10, 19) + " }, "
        "{ data region \"s\", " + Loc(15, 200) + " }");
    tse->UpdateAnnotIndex();
    CSeq_annot_Info& annot = FirstAnnot(*tse);
    // This refers to the object stored in the entry and is not a copy of it.
    const CSeq_feat& second = annot.GetInfo(1).GetFeat();
    // 15 and 200 are the two ends of the second feature and both count as inside; 14 and 201 are
    // one step beyond them. At 14 the first feature is still present, but it is not the one asked
    // for.
    struct SCase {
        TSeqPos pos;
        bool found;
    } cases[] = { {15, true}, {200, true}, {14, false}, {201, false}, {0, false} };
    for (const auto& c : cases) {
        CTSE_Info::TFoundFeat found = tse->x_FindSeq_feat(Id("lcl|a"), c.pos, second);
        EXPECT_EQ(c.found, std::get<0>(found).NotNull()) << c.pos;
        EXPECT_FALSE(std::get<1>(found));
        if (c.found) {
            EXPECT_EQ(&annot, std::get<0>(found).GetPointer());
            EXPECT_EQ(1, std::get<2>(found));
        }
    }
    // The feature and the position are right, but the entry has no sequence "b", so the id alone
    // rules the record out.
    EXPECT_FALSE(std::get<0>(tse->x_FindSeq_feat(Id("lcl|b"), 15, second)));
}

namespace {

// The skeleton holds a bare sequence, and both chunks place their annotations on it. A feature
// found in this entry must therefore have come from a chunk.
const char kSplit[] =
    "ID2S-Split-Info ::= { chunks { "
    "  { id 2, content { seq-annot-place { bioseqs { seq-id local str \"A\" } } } }, "
    "  { id 3, content { seq-annot-place { bioseqs { seq-id local str \"A\" } } } } }, "
    "  skeleton seq { id { local str \"A\" }, inst { repr raw, mol aa, length 40 } } }";

// The data argument is the text of the feature's data choice, such as region "c" or gene { }. It
// is inserted as it stands, so it must be valid on its own.
std::string ChunkWith(int own_id, const std::string& data)
{
    return "ID2S-Chunk ::= { data { { id seq-id local str \"A\", annots { { data ftable { "
        "{ id local id " + std::to_string(own_id) + ", data " + data +
        ", location int { from 0, to 3, id local str \"A\" } } } } } } } }";
}

struct SSplitFixture
{
    SSplitFixture(void)
        : loader(new CSplitTestLoader("feat-ids")), ds(new CDataSource(*loader))
    {
        // The blob and the texts of its chunks have to be registered before Load(1) can produce
        // the entry. Loading gives the skeleton only; chunks 2 and 3 wait for a lookup.
        loader->AddSplitBlob(1, kSplit,
                             { {2, ChunkWith(7, "region \"c\"")},
                               {3, ChunkWith(8, "gene { }")} });
        lock = loader->Load(1);
        // The plain pointer keeps nothing alive, so it may be used only as long as lock is held.
        // The cast is needed because the lock gives const access.
        tse = const_cast<CTSE_Info*>(lock.GetPointer());
    }
    CTSE_Chunk_Info& Chunk(int id) { return tse->GetSplitInfo().GetChunk(id); }
    // Tells the entry which type of feature a chunk holds, without loading it. No ids are given
    // here; a test that wants the chunk known by its ids adds them with x_AddFeat_ids.
    void Announce(int chunk_id, CSeqFeatData_Base::E_Choice type)
    {
        SAnnotTypeSelector sel;
        sel.SetFeatType(Uint1(type));
        Chunk(chunk_id).x_AddAnnotType(CAnnotName(), sel, Id("lcl|A"),
                                       CRange<TSeqPos>(0, 4));
    }

    // The members are built in this order, and ds is made from *loader, so loader has to stay
    // above it. In destruction the order is reversed, and the lock goes before the data source.
    CRef<CSplitTestLoader> loader;
    CRef<CDataSource> ds;
    CTSE_Lock lock;
    CTSE_Info* tse;
};

} // namespace

TEST(FeatIdIndex, AChunkKnownByItsIdsLoadsOnTheFirstLookupOnly)
{
    SSplitFixture f;
    f.Announce(2, CSeqFeatData_Base::e_Region);
    f.Announce(3, CSeqFeatData_Base::e_Gene);
    SAnnotTypeSelector region;
    region.SetFeatType(CSeqFeatData_Base::e_Region);
    SAnnotTypeSelector gene;
    gene.SetFeatType(CSeqFeatData_Base::e_Gene);
    // Listing ids narrows the announcement. Chunk 2 now claims own ids of regions only and denies
    // having cited ones, while in the next test, with the type alone announced, it claims both.
    f.Chunk(2).x_AddFeat_ids(region, std::vector<int>{7});
    f.Chunk(3).x_AddFeat_ids(gene, std::vector<int>{8});

    EXPECT_TRUE(f.Chunk(2).x_ContainsFeatIds(CSeqFeatData_Base::e_Region, eFeatIdType_Id));
    EXPECT_FALSE(f.Chunk(2).x_ContainsFeatIds(CSeqFeatData_Base::e_Region, eFeatIdType_Xref));
    EXPECT_FALSE(f.Chunk(2).x_ContainsFeatIds(CSeqFeatData_Base::e_Gene, eFeatIdType_Id));
    EXPECT_TRUE(f.Chunk(2).x_ContainsFeatIds(CSeqFeatData_Base::e_not_set, eFeatIdType_Id));

    // an id of no chunk loads nothing
    EXPECT_TRUE(f.tse->x_GetFeaturesById(CSeqFeatData_Base::e_Region, 8,
                                         eFeatIdType_Id).empty());
    // Id 8 is announced by chunk 3, but for genes, and the lookup asked for regions. The two
    // counters are added so that a load made through either loader call would show.
    EXPECT_EQ(0, f.loader->m_GetChunkCalls.load() + f.loader->m_GetChunksCalls.load());

    CTSE_Info::TAnnotObjects found =
        f.tse->x_GetFeaturesById(CSeqFeatData_Base::e_Region, 7, eFeatIdType_Id);
    ASSERT_EQ(1u, found.size());
    EXPECT_TRUE(found[0]->IsRegular());
    EXPECT_EQ(7, found[0]->GetFeat().GetId().GetLocal().GetId());
    EXPECT_TRUE(f.Chunk(2).IsLoaded());
    EXPECT_FALSE(f.Chunk(3).IsLoaded());
    EXPECT_EQ(1, f.loader->Served(2));

    // The vectors hold record pointers, so equality means that the second lookup returned the very
    // same records and did not build new ones.
    EXPECT_EQ(found, f.tse->x_GetFeaturesById(CSeqFeatData_Base::e_Region, 7, eFeatIdType_Id));
    EXPECT_EQ(1, f.loader->Served(2));
    EXPECT_FALSE(f.Chunk(3).IsLoaded());
}

TEST(FeatIdIndex, AChunkKnownByTypeOnlyLoadsBeforeEveryLookupOfTheType)
{
    SSplitFixture f;
    f.Announce(2, CSeqFeatData_Base::e_Region);
    f.Announce(3, CSeqFeatData_Base::e_Gene);
    // With no ids listed the chunk cannot rule any id out, so it answers yes for cited ids as
    // well.
    EXPECT_TRUE(f.Chunk(2).x_ContainsFeatIds(CSeqFeatData_Base::e_Region, eFeatIdType_Xref));
    EXPECT_FALSE(f.Chunk(2).x_ContainsFeatType(CSeqFeatData_Base::e_Gene));

    // looking for any id of the type loads the chunk, found or not
    EXPECT_TRUE(f.tse->x_GetFeaturesById(CSeqFeatData_Base::e_Region, 99,
                                         eFeatIdType_Id).empty());
    EXPECT_TRUE(f.Chunk(2).IsLoaded());
    EXPECT_FALSE(f.Chunk(3).IsLoaded());
    EXPECT_EQ(1u, f.tse->x_GetFeaturesById(CSeqFeatData_Base::e_Region, 7,
                                           eFeatIdType_Id).size());
    // Three things asked for the region type or its chunk, yet the chunk was served once: a loaded
    // chunk is not fetched again.
    EXPECT_EQ(1, f.loader->Served(2));

    // the gene's chunk is listed under the gene subtype only
    EXPECT_EQ(1u, f.tse->x_GetFeaturesById(CSeqFeatData_Base::e_Gene, 8,
                                           eFeatIdType_Id).size());
    EXPECT_TRUE(f.Chunk(3).IsLoaded());
}
