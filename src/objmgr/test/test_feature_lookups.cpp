// Features of an entry by own id, by cross-reference and genes by locus,
// through the entry handle; a split entry whose chunk announces an id;
// the scope's handle of a stored feature.

#include "test_data_loader.hpp"
#include "split_test_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Checks feature lookups as a client makes them, through entry handles, the feature iterator and
// the scope, comparing results by the comment text each feature carries. SScopeFixture puts one
// plain entry into a scope of its own. SSplitScope registers a loader, announces feature id 7 on
// the entry's chunk and reaches the entry through a scope, so its tests can tell when the chunk
// gets loaded. The middle tests go the other way, from a feature object to its handle, where the
// identity of the object decides and not its content. The last test runs the split lookups from
// eight threads.
typedef std::vector<std::string> TNames;

std::string Loc(int from, int to)
{
    return "location int { from " + std::to_string(from) + ", to " + std::to_string(to) +
        ", id local str \"a\" }";
}

// f0..f5 name the features by their comments.
const std::string kFeatures =
    "{ id local id 5, data region \"r\", comment \"f0\", " + Loc(0, 9) +
    ", xref { { id local id 9 } } }, "
    "{ id local str \"x\", data region \"r\", comment \"f1\", " + Loc(10, 19) +
    ", xref { { id local id 5 } } }, "
    "{ id local id 5, data gene { locus \"g1\", locus-tag \"t1\" }, comment \"f2\", " +
    Loc(20, 29) + " }, "
    "{ id local id 6, data gene { locus \"g1\" }, comment \"f3\", " + Loc(30, 39) + " }, "
    "{ data gene { locus \"g2\", locus-tag \"t2\" }, comment \"f4\", " + Loc(40, 49) + " }, "
    "{ id local id 5, data region \"r\", comment \"f5\", " + Loc(50, 59) + " }";

// Each call parses a new entry, so tests do not share feature objects and can compare addresses
// within their own entry.
CRef<CSeq_entry> MakeEntry(void)
{
    return ReadEntry(
        "Seq-entry ::= seq { id { local str \"a\" }, inst { repr raw, mol aa, length 300 }, "
        "annot { { data ftable { " + kFeatures + " } } } }");
}

// An empty handle gives an empty name instead of being asked for its feature, so a failed lookup
// shows up as a mismatch in the test.
std::string Name(const CSeq_feat_Handle& feat)
{
    return feat ? feat.GetOriginalSeq_feat()->GetComment() : std::string();
}

// Order and repeats are kept as found. The case that expects "f2" twice depends on that.
TNames Names(const std::vector<CSeq_feat_Handle>& feats)
{
    TNames ret;
    for (const CSeq_feat_Handle& feat : feats) {
        ret.push_back(Name(feat));
    }
    return ret;
}

// The reference is returned by value, so in a call such as GetFeaturesWithId(kGene, *IntIdRef(6))
// the id lives until the whole expression has been evaluated.
CRef<CObject_id> IntIdRef(int id)
{
    CRef<CObject_id> ret(new CObject_id);
    ret->SetId(id);
    return ret;
}

CRef<CObject_id> StrIdRef(const std::string& id)
{
    CRef<CObject_id> ret(new CObject_id);
    ret->SetStr(id);
    return ret;
}

// A null argument leaves the field unset, which is not the same as setting it to an empty string.
// GeneRef(0, 0) gives a reference that names no gene at all.
CRef<CGene_ref> GeneRef(const char* locus, const char* tag)
{
    CRef<CGene_ref> ref(new CGene_ref);
    if (locus) {
        ref->SetLocus(locus);
    }
    if (tag) {
        ref->SetLocus_tag(tag);
    }
    return ref;
}

struct SScopeFixture
{
    SScopeFixture(void) : scope(new CScope(*CObjectManager::GetInstance())), entry(MakeEntry())
    {
        // The scope is given the entry object itself, and the fixture keeps a reference to it. The
        // tests can then check that a handle leads back to the same feature object and not to one
        // that merely looks alike.
        tse = scope->AddTopLevelSeqEntry(*entry).GetTSE_Handle();
    }
    CRef<CScope> scope;
    CRef<CSeq_entry> entry;
    CTSE_Handle tse;
};

// Types and subtypes are different enums, so the constant passed also selects the overload under
// test. Both have a wildcard: e_not_set for types and eSubtype_any for subtypes.
const CSeqFeatData::E_Choice kRegion = CSeqFeatData::e_Region;
const CSeqFeatData::E_Choice kGene = CSeqFeatData::e_Gene;
const CSeqFeatData::E_Choice kAnyType = CSeqFeatData::e_not_set;
const CSeqFeatData::ESubtype kRegionSub = CSeqFeatData::eSubtype_region;
const CSeqFeatData::ESubtype kGeneSub = CSeqFeatData::eSubtype_gene;
const CSeqFeatData::ESubtype kAnySub = CSeqFeatData::eSubtype_any;

} // namespace

TEST(FeatureLookups, ByIdXrefAndLocus)
{
    SScopeFixture f;
    const CTSE_Handle& t = f.tse;
    // Each lookup is stored as a function and runs only in the loop below. The lambdas hold
    // references to locals of this test, so they must not outlive it.
    typedef std::function<TNames()> TLookup;
    auto all = [](std::vector<CSeq_feat_Handle> feats) { return Names(feats); };
    // Turns a single handle into a list, so that both kinds of lookup fit one table. An empty
    // handle becomes an empty list, which differs from a list with one empty name.
    auto one = [](CSeq_feat_Handle feat) {
        return feat ? TNames{ Name(feat) } : TNames{};
    };
    // For gene references, GetGeneByRef tries the tag first: locus g1 with tag t2 gives f4,
    // although g1 alone would give f2. With an unknown tag it falls back to the locus.
    // GetGenesByRef joins both results: tag t1 gives f2, then locus g1 gives f2 and f3, so the
    // list is f2, f2, f3.
    struct SCase {
        const char* what;
        TLookup lookup;
        TNames expected;
    } cases[] = {
        // own ids: several matches in entry order, subtypes in subtype order
        { "own 5, region", [&] { return all(t.GetFeaturesWithId(kRegion, 5)); }, {"f0", "f5"} },
        { "own 5, region subtype", [&] { return all(t.GetFeaturesWithId(kRegionSub, 5)); },
          {"f0", "f5"} },
        { "own 5, any type", [&] { return all(t.GetFeaturesWithId(kAnyType, 5)); },
          {"f2", "f0", "f5"} },
        { "own 5, any subtype", [&] { return all(t.GetFeaturesWithId(kAnySub, 5)); },
          {"f2", "f0", "f5"} },
        { "own text", [&] { return all(t.GetFeaturesWithId(kRegion, std::string("x"))); },
          {"f1"} },
        { "own object id text, subtype",
          [&] { return all(t.GetFeaturesWithId(kRegionSub, *StrIdRef("x"))); }, {"f1"} },
        { "own object id int, gene", [&] { return all(t.GetFeaturesWithId(kGene, *IntIdRef(6))); },
          {"f3"} },
        { "own int, subtype", [&] { return all(t.GetFeaturesWithId(kGeneSub, 6)); }, {"f3"} },
        { "own text, subtype",
          [&] { return all(t.GetFeaturesWithId(kGeneSub, std::string("x"))); }, {} },
        { "own object id int, type",
          [&] { return all(t.GetFeaturesWithId(kRegion, *IntIdRef(5))); }, {"f0", "f5"} },
        { "9 is only cited", [&] { return all(t.GetFeaturesWithId(kRegion, 9)); }, {} },
        { "the text 5 is not the number", [&] {
              // Three features bear the number 5 as their own id, so an empty result here shows
              // that text is not converted to a number before the search.
              return all(t.GetFeaturesWithId(kAnyType, std::string("5"))); }, {} },
        // cross-references find the citing feature, not the one bearing the id
        { "xref 9", [&] { return all(t.GetFeaturesWithXref(kRegion, 9)); }, {"f0"} },
        { "xref 5, subtype", [&] { return all(t.GetFeaturesWithXref(kRegionSub, 5)); },
          {"f1"} },
        { "xref 5, gene", [&] { return all(t.GetFeaturesWithXref(kGene, 5)); }, {} },
        { "xref object id", [&] { return all(t.GetFeaturesWithXref(kRegion, *IntIdRef(9))); },
          {"f0"} },
        { "xref object id, subtype",
          [&] { return all(t.GetFeaturesWithXref(kAnySub, *IntIdRef(5))); }, {"f1"} },
        { "xref text", [&] { return all(t.GetFeaturesWithXref(kRegion, std::string("x"))); },
          {} },
        { "xref text, subtype",
          [&] { return all(t.GetFeaturesWithXref(kRegionSub, std::string("x"))); }, {} },
        { "xref int, any subtype", [&] { return all(t.GetFeaturesWithXref(kAnySub, 9)); },
          {"f0"} },
        { "xref object id text, type",
          [&] { return all(t.GetFeaturesWithXref(kAnyType, *StrIdRef("x"))); }, {} },
        // the first match only
        { "first own 5", [&] { return one(t.GetFeatureWithId(kRegion, 5)); }, {"f0"} },
        { "first own 5, subtype", [&] { return one(t.GetFeatureWithId(kRegionSub, 5)); },
          {"f0"} },
        { "first own text", [&] { return one(t.GetFeatureWithId(kRegion, std::string("x"))); },
          {"f1"} },
        { "first own text, subtype", [&] {
              // The id "x" exists, but its owner f1 is a region. The gene subtype filters it out,
              // and the lookup for a single feature answers with an empty handle.
              return one(t.GetFeatureWithId(kGeneSub, std::string("x"))); }, {} },
        { "first own object id", [&] { return one(t.GetFeatureWithId(kGene, *IntIdRef(6))); },
          {"f3"} },
        { "first own object id, subtype",
          [&] { return one(t.GetFeatureWithId(kGeneSub, *IntIdRef(5))); }, {"f2"} },
        { "first of none", [&] { return one(t.GetFeatureWithId(kGene, 9)); }, {} },
        // genes by locus and locus tag
        { "locus g1", [&] { return all(t.GetGenesWithLocus("g1", false)); }, {"f2", "f3"} },
        { "tag t1", [&] { return all(t.GetGenesWithLocus("t1", true)); }, {"f2"} },
        { "t1 is no locus", [&] { return all(t.GetGenesWithLocus("t1", false)); }, {} },
        { "first of locus g1", [&] { return one(t.GetGeneWithLocus("g1", false)); }, {"f2"} },
        { "g2 is no tag", [&] { return one(t.GetGeneWithLocus("g2", true)); }, {} },
        // gene references: the tag wins when it matches, else the locus
        { "ref: tag t2 and locus g1",
          [&] { return one(t.GetGeneByRef(*GeneRef("g1", "t2"))); }, {"f4"} },
        { "ref: unknown tag, locus g2",
          [&] { return one(t.GetGeneByRef(*GeneRef("g2", "none"))); }, {"f4"} },
        { "ref: nothing set", [&] { return one(t.GetGeneByRef(*GeneRef(0, 0))); }, {} },
        { "refs: tag matches first, then the locus, repeats kept",
          [&] { return all(t.GetGenesByRef(*GeneRef("g1", "t1"))); }, {"f2", "f2", "f3"} },
        { "refs: locus only", [&] { return all(t.GetGenesByRef(*GeneRef("g2", 0))); }, {"f4"} },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, c.lookup()) << c.what;
    }

    // the handles belong to the entry asked
    CSeq_feat_Handle feat = t.GetFeatureWithId(kRegion, 5);
    ASSERT_TRUE(feat);
    // The handle must lead back to the entry that was asked, and the next check compares
    // addresses: the first region with id 5 is the first object in the table of the original
    // entry.
    EXPECT_EQ(t, feat.GetAnnot().GetTSE_Handle());
    EXPECT_EQ(&f.entry->GetSeq().GetAnnot().front()->GetData().GetFtable().front().
              GetObject(), feat.GetOriginalSeq_feat().GetPointer());

    // the feature iterator by id reads the same index; a selector of a type
    // alone (any subtype) asks for every feature with the id
    auto by_iterator = [&](const SAnnotSelector& sel, int id) {
        std::vector<CSeq_feat_Handle> feats;
        for (CFeat_CI it(t, sel, id); it; ++it) {
            feats.push_back(*it);
        }
        return Names(feats);
    };
    SAnnotSelector regions(kRegionSub);
    EXPECT_EQ((TNames{"f0", "f5"}), by_iterator(regions, 5));
    EXPECT_EQ((TNames{"f2", "f0", "f5"}), by_iterator(SAnnotSelector(kRegion), 5));
    // By product, the iterator reads the id as a cited one. The same selector and the same 5 that
    // gave f0 and f5 now give f1, the region that cites 5. The selector is changed in place, so
    // the check on own ids has to come first.
    regions.SetByProduct();
    EXPECT_EQ(TNames{"f1"}, by_iterator(regions, 5));

    // an empty handle has no entry to ask
    EXPECT_THROW(CTSE_Handle().GetFeaturesWithId(kRegion, 5), CCoreException);
    EXPECT_THROW(CTSE_Handle().GetGeneWithLocus("g1", false), CCoreException);
}

TEST(FeatureLookups, ScopeFindsTheHandleOfAStoredFeature)
{
    SScopeFixture f;
    const CSeq_annot::C_Data::TFtable& ftable =
        f.entry->GetSeq().GetAnnot().front()->GetData().GetFtable();
    // The table holds references, so the first star gives the reference and the second the feature
    // itself. Taking it by reference keeps the stored object's identity, on which the search below
    // depends.
    const CSeq_feat& f3 = **std::next(ftable.begin(), 3);
    CSeq_feat_Handle feat = f.scope->GetSeq_featHandle(f3);
    ASSERT_TRUE(feat);
    EXPECT_EQ("f3", Name(feat));
    EXPECT_EQ(&f3, feat.GetOriginalSeq_feat().GetPointer());
    EXPECT_EQ(f.tse, feat.GetAnnot().GetTSE_Handle());

    // an equal copy is not the stored feature
    CRef<CSeq_feat> copy(new CSeq_feat);
    copy->Assign(f3);
    // The copy has the same location, id and comment as f3, so only the address of the object can
    // tell them apart. With eMissing_ReturnNull the miss is reported by an empty handle.
    EXPECT_FALSE(f.scope->GetSeq_featHandle(*copy, CScope::eMissing_ReturnNull));
    // Without the second argument a miss throws. The try block is used because the error code and
    // the message are both checked; ADD_FAILURE catches the case in which nothing is thrown.
    try {
        f.scope->GetSeq_featHandle(*copy);
        ADD_FAILURE() << "a feature not in the scope was found";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eFindFailed, e.GetErrCode());
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find("CScope_Impl::GetSeq_featHandle: Seq-feat not found"));
    }

    // a location with no usable part names no position to look at
    CRef<CSeq_feat> nowhere(new CSeq_feat);
    nowhere->Assign(f3);
    // The null location replaces the real one, so there is no sequence and no position at which to
    // look for the feature.
    nowhere->SetLocation().SetNull();
    EXPECT_FALSE(f.scope->GetSeq_featHandle(*nowhere, CScope::eMissing_ReturnNull));
    try {
        f.scope->GetSeq_featHandle(*nowhere);
        ADD_FAILURE() << "a feature without a location was found";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eFindFailed, e.GetErrCode());
        // The error code is the same as for a feature that was not found, so the message is what
        // tells the two cases apart.
        EXPECT_NE(std::string::npos, std::string(e.what()).find(
                      "CScope_Impl::GetSeq_featHandle: Seq-feat location is empty"));
    }

    // a feature of an entry in another scope only
    CScope other(*CObjectManager::GetInstance());
    // Both scopes come from the same object manager, but the entry was added only to the first. A
    // scope finds features of its own entries, not of those that others hold.
    EXPECT_FALSE(other.GetSeq_featHandle(f3, CScope::eMissing_ReturnNull));
    EXPECT_THROW(other.GetSeq_featHandle(f3), CObjMgrException);
}

TEST(FeatureLookups, ScopePrefersTheEntryWithOrphanAnnotationsOnTheId)
{
    // one feature object on b, held by b's own entry and by an entry of c
    CRef<CSeq_entry> own = ReadEntry(
        "Seq-entry ::= seq { id { local str \"b\" }, inst { repr raw, mol aa, length 50 }, "
        "annot { { data ftable { { data region \"r\", comment \"shared\", "
        "location int { from 1, to 5, id local str \"b\" } } } } } }");
    CRef<CSeq_entry> orphan = ReadEntry(
        "Seq-entry ::= seq { id { local str \"c\" }, inst { repr raw, mol aa, length 50 }, "
        "annot { { data ftable { } } } }");
    // Both tables end up with the same object, not with two equal ones, so a search by identity
    // has two valid answers. The entry of c has no sequence b, which makes its annotation on b an
    // orphan. Both tables are completed before the entries go into the scope.
    CRef<CSeq_feat> shared = own->SetSeq().SetAnnot().front()->SetData().SetFtable().front();
    orphan->SetSeq().SetAnnot().front()->SetData().SetFtable().push_back(shared);
    CScope scope(*CObjectManager::GetInstance());
    CTSE_Handle own_tse = scope.AddTopLevelSeqEntry(*own).GetTSE_Handle();
    CTSE_Handle orphan_tse = scope.AddTopLevelSeqEntry(*orphan).GetTSE_Handle();
    CSeq_feat_Handle feat = scope.GetSeq_featHandle(*shared);
    ASSERT_TRUE(feat);
    // The entry of c is expected although b's own entry holds the same feature and was added
    // first.
    EXPECT_EQ(orphan_tse, feat.GetAnnot().GetTSE_Handle());
    scope.RemoveTopLevelSeqEntry(orphan_tse);
    // With the orphan's entry gone, the same feature object is still found, now in the entry that
    // has the sequence b itself.
    EXPECT_EQ(own_tse, scope.GetSeq_featHandle(*shared).GetAnnot().GetTSE_Handle());
}

namespace {

// The skeleton has a feature of its own, id 8 on 5 to 9, so the tests can make a successful lookup
// that needs no chunk. Id 7 is found only in the chunk, on 0 to 3 of the same sequence.
const char kSplit[] =
    "ID2S-Split-Info ::= { chunks { "
    "  { id 2, content { seq-annot-place { bioseqs { seq-id local str \"A\" } } } } }, "
    "  skeleton seq { id { local str \"A\" }, inst { repr raw, mol aa, length 40 }, "
    "    annot { { data ftable { { id local id 8, data region \"s\", comment \"skeleton\", "
    "      location int { from 5, to 9, id local str \"A\" } } } } } } }";

const char kChunk[] =
    "ID2S-Chunk ::= { data { { id seq-id local str \"A\", annots { { data ftable { "
    "{ id local id 7, data region \"c\", comment \"chunk\", "
    "  location int { from 0, to 3, id local str \"A\" } } } } } } } }";

// The object manager is shared by the tests and knows loaders by name, so each fixture takes a
// name not used before: the first ends in 1, the next in 2.
std::string s_NewLoaderName(void)
{
    static int count = 0;
    return "test_feature_lookups_" + std::to_string(++count);
}

// The split entry answers its one id; its chunk announces feature id 7.
class CSplitIdLoader : public CSplitTestLoader
{
public:
    explicit CSplitIdLoader(const std::string& name) : CSplitTestLoader(name) {}
    // Lets the scope resolve A to blob 1, the number under which the fixture registers it. The
    // kind of record asked for makes no difference, and another id gets an empty set.
    TTSE_LockSet GetRecords(const CSeq_id_Handle& idh, EChoice) override
    {
        TTSE_LockSet ret;
        if (idh == Id("lcl|A")) {
            ret.insert(Load(1));
        }
        return ret;
    }
};

struct SSplitScope
{
    // The order matters. The blob is registered before it is loaded, and the chunk's type and id
    // are announced before the scope exists, so no lookup through the scope can run without them.
    // The scope reaches the entry by resolving A through the loader, and the tests depend on this
    // being the entry that was prepared here.
    SSplitScope(void)
        : om(CObjectManager::GetInstance()), loader(new CSplitIdLoader(s_NewLoaderName()))
    {
        loader->AddSplitBlob(1, kSplit, { {2, kChunk} });
        om->AcquireDataLoader(*loader);
        // The lock holds the entry only until the constructor returns. By then the handle in tse
        // has been set and takes over.
        CTSE_Lock lock = loader->Load(1);
        CTSE_Chunk_Info& chunk = const_cast<CTSE_Info&>(*lock).GetSplitInfo().GetChunk(2);
        SAnnotTypeSelector region;
        region.SetFeatType(CSeqFeatData::e_Region);
        chunk.x_AddAnnotType(CAnnotName(), region, Id("lcl|A"), CRange<TSeqPos>(0, 4));
        // Naming the id keeps the chunk out of other lookups: a search for region 8 is answered
        // from the skeleton, while one for region 7 loads the chunk.
        chunk.x_AddFeat_ids(region, std::vector<int>{7});
        scope.Reset(new CScope(*om));
        scope->AddDataLoader(loader->GetName());
        tse = scope->GetBioseqHandle(Id("lcl|A")).GetTSE_Handle();
        // The local reference hides the member of the same name, so the member has to be reached
        // through this.
        this->chunk = &chunk;
    }
    // The handle and the scope are released before the loader is revoked, so the fixture no longer
    // uses an entry of it by then. The name is copied first, because it cannot be asked for once
    // the loader reference has been reset.
    ~SSplitScope(void)
    {
        tse.Reset();
        scope.Reset();
        std::string name = loader->GetName();
        loader.Reset();
        om->RevokeDataLoader(name);
    }

    CRef<CObjectManager> om;
    CRef<CSplitIdLoader> loader;
    CRef<CScope> scope;
    CTSE_Handle tse;
    // The chunk belongs to the entry, so this pointer may be used only while tse holds that entry.
    CTSE_Chunk_Info* chunk;
};

} // namespace

TEST(FeatureLookups, AnnouncedIdLoadsItsChunkOnTheFirstLookup)
{
    SSplitScope s;
    ASSERT_TRUE(s.tse);
    EXPECT_FALSE(s.chunk->IsLoaded());
    // an id the chunk does not announce loads nothing
    EXPECT_EQ(TNames{"skeleton"}, Names(s.tse.GetFeaturesWithId(kRegion, 8)));
    EXPECT_FALSE(s.chunk->IsLoaded());

    // The chunk was announced by feature type, yet a lookup by subtype has to find it too, and so
    // does the one for any subtype below.
    CSeq_feat_Handle feat = s.tse.GetFeatureWithId(kRegionSub, 7);
    EXPECT_EQ("chunk", Name(feat));
    EXPECT_TRUE(s.chunk->IsLoaded());
    EXPECT_EQ(TNames{"chunk"}, Names(s.tse.GetFeaturesWithId(kAnySub, *IntIdRef(7))));
    // Two lookups of id 7 have been made by now, by number and by object id, and the chunk was
    // fetched for the first of them only.
    EXPECT_EQ(1, s.loader->Served(2));

    // the chunk's feature is the scope's too
    CSeq_feat_Handle again = s.scope->GetSeq_featHandle(*feat.GetOriginalSeq_feat());
    // Annotation and slot together identify a record, so the handle found from the feature object
    // names the same record as the one found by id.
    EXPECT_EQ(feat.GetAnnot(), again.GetAnnot());
    EXPECT_EQ(feat.x_GetFeatSlot(), again.x_GetFeatSlot());
}

TEST(FeatureLookups, ThreadsLookUpIdsOfASplitEntryAtOnce)
{
    // A chunk is loaded once per entry, so each fixture gives a single chance for the threads to
    // collide. Every round therefore builds a new one.
    for (int round = 0; round < 4; ++round) {
        SSplitScope s;
        s.loader->SetDelay(500);
        const size_t kThreads = 8;
        // Each thread writes to its own element, and the vector has its full size before the first
        // thread starts, so no lock is needed around it.
        std::vector<TNames> seen(kThreads);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < kThreads; ++t) {
            // The thread number is copied because the loop goes on changing it. The rest is
            // captured by reference and stays alive, since the threads are joined before the round
            // ends.
            threads.emplace_back([&, t] {
                // odd threads read the index while the chunk loads and is
                // indexed, even ones ask for the chunk's id at once
                CTSE_Handle tse = s.tse;
                TNames names;
                int after_load = 0;
                // A thread stops after 20 passes that saw the chunk loaded, so it also reads the
                // index for a while afterwards. The upper limit ends the loop if the chunk is
                // never loaded.
                for (int i = 0; after_load < 20 && i < 100000; ++i) {
                    if (s.chunk->IsLoaded()) {
                        ++after_load;
                    }
                    // Even threads ask for id 7 from their first pass on and so cause the load.
                    // Odd ones wait until they have counted 11 passes with the chunk loaded, and
                    // before that they only look up the skeleton's feature.
                    if (t % 2 == 0 || after_load > 10) {
                        // Threads 0 and 4 ask for any subtype and the others for the region type,
                        // so both forms of the lookup meet while the chunk is loading.
                        names = Names(t % 4 ? tse.GetFeaturesWithId(kRegion, 7)
                                            : tse.GetFeaturesWithId(kAnySub, 7));
                    }
                    TNames skeleton = Names(tse.GetFeaturesWithId(kRegionSub, 8));
                    if (skeleton != TNames{"skeleton"} ||
                        tse.GetGeneWithLocus("none", false)) {
                        names.push_back("lost the skeleton's feature");
                    }
                }
                seen[t] = names;
            });
        }
        // The results and the fixture may be read by the main thread only after every thread has
        // been joined.
        for (auto& thread : threads) {
            thread.join();
        }
        for (size_t t = 0; t < kThreads; ++t) {
            EXPECT_EQ(TNames{"chunk"}, seen[t]) << "thread " << t;
        }
        // However many threads asked for the chunk at once, the loader must have served it a
        // single time.
        EXPECT_EQ(1, s.loader->Served(2));
    }
}
