// Split entries: chunks declared from a split info, loaded on demand
// through the loader (descriptors, annotations, Bioseqs, assembly), a
// chunk loaded once however many threads ask, batch loads, the
// all-or-nothing load, and the forwarding of declarations and content to
// every entry that shares a split info, and residues that arrive in chunks
// when a sequence vector first reads them.

#include "split_test_loader.hpp"

#include <objmgr/impl/tse_assigner.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/impl/scope_info.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Serves split entries from test loaders, reads parts of them, and checks what the loader was
// asked for and what reached the entry. A split info text declares which place gets content from
// which chunk, and a chunk text carries that content. Loading a blob brings in the skeleton and
// the declarations; a later read or an explicit load call fetches a chunk and attaches its
// content. The loader's counters tell whether a fetch took place, while accessors such as
// x_GetDescr and x_GetObject show the entry as it stands, so the state before and after a fetch
// can be compared.
const unsigned kTitleMask = 1u << CSeqdesc::e_Title;

// A set (local id 7) holding A; chunks: 1 A's title, 2 an annotation of A,
// 3 Bioseq B into the set, 4 A's assembly, 5 a title and an annotation of
// the set.
const char* const kSplitInfo =
    "ID2S-Split-Info ::= {"
    "  chunks {"
    "    { id 1, content { seq-descr { type-mask 32, bioseqs { seq-id local str \"A\" } } } },"
    "    { id 2, content { seq-annot-place { bioseqs { seq-id local str \"A\" } } } },"
    "    { id 3, content { bioseq-place { { bioseq-set 7,"
    "                                       seq-ids { seq-id local str \"B\" } } } } },"
    "    { id 4, content { seq-assembly { bioseqs { seq-id local str \"A\" } } } },"
    "    { id 5, content { seq-descr { type-mask 32, bioseq-sets { 7 } },"
    "                      seq-annot-place { bioseq-sets { 7 } } } }"
    "  },"
    "  skeleton set { id id 7, seq-set {"
    "    seq { id { local str \"A\" },"
    "          inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKLV\" } } } }"
    "}";

// Maps chunk ids to the texts the loader answers with. The place in a text has to agree with the
// one kSplitInfo declares for that id. The map is returned by value, so a test can replace one
// chunk without touching the others.
std::map<int, std::string> s_Chunks(void)
{
    return {
        {1, "ID2S-Chunk ::= { data { { id seq-id local str \"A\","
            " descr { title \"split title\" } } } }"},
        {2, "ID2S-Chunk ::= { data { { id seq-id local str \"A\","
            " annots { { name \"chunk2\", data locs { } } } } } }"},
        {3, "ID2S-Chunk ::= { data { { id bioseq-set 7, bioseqs {"
            " { id { local str \"B\" },"
            "   inst { repr raw, mol aa, length 3, seq-data iupacaa \"MKV\" } } } } } }"},
        {4, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", assembly { } } } }"},
        // the second element names a Bioseq the entry does not have
        {5, "ID2S-Chunk ::= { data { { id bioseq-set 7, descr { title \"set title\" },"
            " annots { { data locs { } } } } } }"},
    };
}

// Holds one loaded split entry with its loader and data source. The member order matters: the data
// source is built from the loader, and on destruction the lock is released first, then the data
// source, then the loader.
struct SSplit
{
    CRef<CSplitTestLoader> loader;
    CRef<CDataSource> ds;
    CTSE_Lock lock;

    explicit SSplit(std::map<int, std::string> chunks = s_Chunks())
        : loader(new CSplitTestLoader("split")), ds(new CDataSource(*loader))
    {
        loader->AddSplitBlob(1, kSplitInfo, chunks);
        lock = loader->Load(1);
    }
    CTSE_Info& Tse(void) { return const_cast<CTSE_Info&>(*lock); }
    CBioseq_Info& A(void) { return Tse().x_GetBioseq(Id("lcl|A")); }
    CBioseq_set_Info& Set(void) { return Tse().x_GetBioseq_set(7); }
};

// Counts the titles that are present now. It reads through x_IsSetDescr and x_GetDescr, which do
// not load a pending chunk, whereas GetDescr does. That makes it usable for checking that nothing
// has arrived yet. A node without a descriptor list counts as 0.
size_t s_Titles(const CBioseq_Base_Info& node)
{
    size_t n = 0;
    if (node.x_IsSetDescr()) {
        for (const auto& d : node.x_GetDescr().Get()) {
            n += d->IsTitle();
        }
    }
    return n;
}

} // namespace

TEST(SplitLoading, ChunksLoadWhenWhatTheyHoldIsRead)
{
    SSplit s;
    CTSE_Split_Info& split = s.Tse().GetSplitInfo();
    EXPECT_EQ(0, s.loader->m_GetChunkCalls.load());
    for (int id : {1, 2, 3, 4, 5}) {
        EXPECT_FALSE(split.GetChunk(id).IsLoaded()) << id;
    }
    // declared, not loaded: the descriptor list exists but is empty
    EXPECT_TRUE(s.A().x_IsSetDescr());
    EXPECT_EQ(0u, s_Titles(s.A()));

    // descriptors
    const CSeq_descr& descr = s.A().GetDescr();
    ASSERT_EQ(1u, descr.Get().size());
    EXPECT_EQ("split title", descr.Get().front()->GetTitle());
    EXPECT_TRUE(split.GetChunk(1).IsLoaded());
    EXPECT_FALSE(split.GetChunk(2).IsLoaded());

    // annotations
    EXPECT_TRUE(s.A().GetAnnot().empty());
    // GetAnnot returns what is attached and loads nothing, as the empty result before this line
    // shows. An explicit update brings in the annotation chunk.
    s.A().x_Update(CTSE_Info_Object::fUpdate_Annot);
    ASSERT_EQ(1u, s.A().GetAnnot().size());
    EXPECT_EQ(2, s.A().GetAnnot().front()->GetChunkId());

    // a Bioseq: asking the entry for it loads the chunk that holds it
    EXPECT_TRUE(split.ContainsBioseq(Id("lcl|B")));
    EXPECT_FALSE(split.ContainsBioseq(Id("lcl|A")));
    ASSERT_TRUE(s.Tse().FindBioseq(Id("lcl|B")));
    EXPECT_TRUE(split.GetChunk(3).IsLoaded());
    ASSERT_EQ(2u, s.Set().GetSeq_set().size());
    EXPECT_TRUE(s.Set().GetSeq_set()[1]->GetSeq().HasId(Id("lcl|B")));

    // assembly
    EXPECT_FALSE(s.A().x_GetObject().GetInst().IsSetHist());
    s.A().x_Update(CTSE_Info_Object::fUpdate_Assembly);
    EXPECT_TRUE(split.GetChunk(4).IsLoaded());
    // Chunk 4 delivers an empty assembly. The member must still be set, because an assembly that
    // is set but empty differs from one that has not been loaded.
    EXPECT_TRUE(s.A().GetInst().GetHist().IsSetAssembly());
    EXPECT_TRUE(s.A().GetInst().GetHist().GetAssembly().empty());

    // every chunk went through the loader once; reading again asks nothing
    int calls = s.loader->m_GetChunkCalls + s.loader->m_GetChunksCalls;
    s.A().GetDescr();
    s.Tse().FindBioseq(Id("lcl|B"));
    EXPECT_EQ(calls, s.loader->m_GetChunkCalls + s.loader->m_GetChunksCalls);
    // Chunk 5 is left out because it holds the title and annotation of the set, and this test
    // reads neither.
    for (int id : {1, 2, 3, 4}) {
        EXPECT_EQ(1, s.loader->Served(id)) << id;
    }
}

TEST(SplitLoading, BatchLoadsAskOnceInAscendingOrder)
{
    SSplit s;
    CTSE_Split_Info& split = s.Tse().GetSplitInfo();
    // The ids arrive unsorted and with a duplicate. They are sorted and reduced to {1, 4} before
    // the single call to the loader, so chunk 4 is not requested twice.
    split.x_LoadChunks({4, 1, 4});
    EXPECT_EQ(1, s.loader->m_GetChunksCalls.load());
    EXPECT_EQ((std::vector<int>{1, 4}), s.loader->LastBatch());
    // all loaded: the loader is still asked, with nothing
    split.x_LoadChunks({1, 4});
    EXPECT_EQ(2, s.loader->m_GetChunksCalls.load());
    EXPECT_TRUE(s.loader->LastBatch().empty());
    EXPECT_EQ(0, s.loader->m_GetChunkCalls.load());

    try {
        // Chunk 2 is valid and 9 is unknown. The ids are checked before the loader is asked, so
        // the call count stays at 2 and chunk 2 stays unloaded; one bad id refuses the whole
        // batch.
        split.x_LoadChunks({2, 9});
        FAIL() << "an unknown chunk id loads";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eAddDataError, e.GetErrCode());
        EXPECT_EQ("invalid chunk id: 9", e.GetMsg());
    }
    EXPECT_EQ(2, s.loader->m_GetChunksCalls.load());
    EXPECT_FALSE(split.GetChunk(2).IsLoaded());
    // the guard of chunk 2 was given back: a later load gets it
    split.x_LoadChunk(2);
    EXPECT_TRUE(split.GetChunk(2).IsLoaded());
}

TEST(SplitLoading, ChunkLoadsOnceHoweverManyThreadsAsk)
{
    SSplit s;
    // A slow loader keeps the first request open while the other threads arrive, so they meet a
    // chunk that is being loaded and not one that is already there.
    s.loader->SetDelay(20000);
    std::vector<std::thread> threads;
    std::atomic<int> found(0);
    for (int i = 0; i < 8; ++i) {
        // The loop variable is captured by value because it changes while the threads run. The
        // references to s and found stay valid since the threads are joined before either goes out
        // of scope. Odd threads ask for the Bioseq, even ones load a batch, so both paths compete
        // for chunk 3.
        threads.emplace_back([&s, &found, i] {
            if (i % 2) {
                found += bool(s.Tse().FindBioseq(Id("lcl|B")));
            }
            else {
                s.Tse().GetSplitInfo().x_LoadChunks({3, 1});
                found += 1;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(8, found.load());
    EXPECT_EQ(1, s.loader->Served(3));
    EXPECT_EQ(1, s.loader->Served(1));
    // A second delivery would show up as a third member of the set, next to A and B, or as a
    // second title on A.
    EXPECT_EQ(2u, s.Set().GetSeq_set().size());
    EXPECT_EQ(1u, s_Titles(s.A()));
}

TEST(SplitLoading, FailedLoadLeavesNothingAndRetryDeliversOnce)
{
    // chunk 3 delivers B, then the connection drops; chunk 1 its title
    for (int chunk_id : {1, 3}) {
        SCOPED_TRACE(chunk_id);
        SSplit s;
        s.loader->FailOnce(chunk_id);
        CTSE_Split_Info& split = s.Tse().GetSplitInfo();
        EXPECT_THROW(split.x_LoadChunk(chunk_id), CLoaderException);
        EXPECT_FALSE(split.GetChunk(chunk_id).IsLoaded());
        EXPECT_EQ(0u, s_Titles(s.A()));
        // The set is read through x_GetObject, which does not load. The loader fails once, so an
        // accessor that loaded would succeed at this point, bring in B and hide the state the
        // failure left behind.
        EXPECT_EQ(1u, s.Set().x_GetObject().GetSeq_set().size());

        split.x_LoadChunk(chunk_id);
        EXPECT_TRUE(split.GetChunk(chunk_id).IsLoaded());
        EXPECT_EQ(chunk_id == 1 ? 1u : 0u, s_Titles(s.A()));
        EXPECT_EQ(chunk_id == 3 ? 2u : 1u, s.Set().x_GetObject().GetSeq_set().size());
        // Both the failed request and the retry count as served, hence 2, while the content
        // arrived once.
        EXPECT_EQ(2, s.loader->Served(chunk_id));
    }
    // the same through a batch
    SSplit s;
    s.loader->FailOnce(3);
    EXPECT_THROW(s.Tse().GetSplitInfo().x_LoadChunks({3}), CLoaderException);
    EXPECT_EQ(1u, s.Set().x_GetObject().GetSeq_set().size());
    s.Tse().GetSplitInfo().x_LoadChunks({3});
    EXPECT_EQ(2u, s.Set().GetSeq_set().size());
}

TEST(SplitLoading, DeliveryToAMissingPlaceAddsNothing)
{
    std::map<int, std::string> chunks = s_Chunks();
    // The first element is good and the second names Bioseq Z, which the entry lacks. Their order
    // matters: an implementation that attached elements as it met them would have added the set
    // title before failing on Z.
    chunks[5] = "ID2S-Chunk ::= { data {"
                " { id bioseq-set 7, descr { title \"set title\" } },"
                " { id seq-id local str \"Z\", annots { { data locs { } } } } } }";
    SSplit s(chunks);
    CTSE_Split_Info& split = s.Tse().GetSplitInfo();
    try {
        split.x_LoadChunk(5);
        FAIL() << "a chunk for a Bioseq the entry lacks loads";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eRegisterError, e.GetErrCode());
        EXPECT_EQ("cannot find Bioseq by Seq-id lcl|Z", e.GetMsg());
    }
    EXPECT_FALSE(split.GetChunk(5).IsLoaded());
    EXPECT_EQ(0u, s_Titles(s.Set()));
    EXPECT_TRUE(s.Set().GetAnnot().empty());
}

TEST(SplitLoading, SetDescriptorsAndAnnotationsFromAChunk)
{
    SSplit s;
    EXPECT_EQ(0u, s_Titles(s.Set()));
    ASSERT_EQ(1u, s.Set().GetDescr().Get().size());
    EXPECT_EQ("set title", s.Set().GetDescr().Get().front()->GetTitle());
    s.Set().x_Update(CTSE_Info_Object::fUpdate_Annot);
    EXPECT_EQ(1u, s.Set().GetAnnot().size());
    // The title and the annotation of the set come from the same chunk, so the annotation update
    // finds it loaded and makes no second request.
    EXPECT_EQ(1, s.loader->Served(5));
}

TEST(SplitLoading, ChunkIdsAndPlaces)
{
    CTSE_Split_Info split;
    try {
        split.GetChunk(5);
        FAIL();
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ("invalid chunk id: 5", e.GetMsg());
    }
    CTSE_Chunk_Info& skeleton = split.GetSkeletonChunk();
    EXPECT_EQ(0, skeleton.GetChunkId());
    EXPECT_EQ(&skeleton, &split.GetSkeletonChunk());

    // the second chunk under an id replaces the first
    CRef<CTSE_Chunk_Info> first(new CTSE_Chunk_Info(6)), second(new CTSE_Chunk_Info(6));
    split.AddChunk(*first);
    split.AddChunk(*second);
    // Addresses are compared, since both chunks carry the id 6. The reference in first keeps the
    // replaced chunk alive, so the two addresses are sure to differ.
    EXPECT_EQ(second.GetPointer(), &split.GetChunk(6));

    // a place of the wrong kind
    CTSE_Info tse(*ReadEntry(SeqText("local str \"A\"", "MKV")), 0);
    // A place is a pair of a Seq-id handle and a set id. A null handle means the set id decides; a
    // handle that is set names a Bioseq.
    const ITSE_Assigner::TPlace set_place(CSeq_id_Handle(), 3);
    const ITSE_Assigner::TPlace seq_place(Id("lcl|A"), 0);
    for (auto check : {std::make_pair(0, "Bioseq-set id where gi is expected"),
                       std::make_pair(1, "Gi where Bioseq-set id is expected")}) {
        try {
            if (check.first == 0) {
                ITSE_Assigner::x_GetBioseq(tse, set_place);
            }
            else {
                ITSE_Assigner::x_GetBioseq_set(tse, seq_place);
            }
            FAIL() << check.second;
        }
        catch (const CObjMgrException& e) {
            EXPECT_EQ(CObjMgrException::eOtherError, e.GetErrCode());
            EXPECT_EQ(check.second, e.GetMsg());
        }
    }
    // A null handle with set id 0 stands for the entry itself, so the lookup returns the entry's
    // own base object.
    EXPECT_EQ(&tse.x_GetBaseInfo(),
              &ITSE_Assigner::x_GetBase(tse, ITSE_Assigner::TPlace(CSeq_id_Handle(), 0)));
}

TEST(SplitLoading, DelayedMainChunk)
{
    const int kMain = CTSE_Chunk_Info::kDelayedMainChunkId;
    const int kMaster = CTSE_Chunk_Info::kMasterChunkId;
    struct SCase {
        std::vector<int> ids;
        bool needs;
    } cases[] = {
        {{kMain}, true},
        {{kMaster, kMain}, true},
        {{0, kMain}, false},
        {{0, kMaster, kMain}, false},
        {{kMaster}, false},
    };
    // The rows add up to this rule: the delayed main chunk is needed when it is present and no
    // chunk 0 is. The master chunk makes no difference, neither beside the delayed main chunk nor
    // alone.
    for (const auto& c : cases) {
        CTSE_Split_Info split;
        for (int id : c.ids) {
            split.AddChunk(*new CTSE_Chunk_Info(id));
        }
        EXPECT_EQ(c.needs, split.x_NeedsDelayedMainChunk()) << c.ids.size();
    }

    // a chunk added after the delayed main chunk gets its index enabled
    CTSE_Split_Info split;
    CRef<CTSE_Chunk_Info> before(new CTSE_Chunk_Info(3)), after(new CTSE_Chunk_Info(4));
    split.AddChunk(*before);
    split.AddChunk(*new CTSE_Chunk_Info(kMain));
    split.AddChunk(*after);
    // Adding the delayed main chunk does not reach back to chunks that are already there. The
    // order of the three AddChunk calls above is therefore what separates the two results.
    EXPECT_FALSE(before->x_AnnotIndexEnabled());
    EXPECT_TRUE(after->x_AnnotIndexEnabled());
}

TEST(SplitLoading, ChunkWithoutALoaderFailsClearly)
{
    CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(SeqText("local str \"A\"", "MKV")), 0));
    CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(1));
    // The mask is the bit of the title choice, the same value as type-mask 32 in the split texts.
    // The place is declared before AddChunk, because adding the chunk is what passes its
    // declarations on to the entry.
    chunk->x_AddDescInfo(kTitleMask, Id("lcl|A"));
    tse->GetSplitInfo().AddChunk(*chunk);
    try {
        tse->GetSeq().GetDescr();
        FAIL() << "a chunk loads with nobody to load it";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eOtherError, e.GetErrCode());
        EXPECT_NE(std::string::npos, e.GetMsg().find("no data source with a data loader"));
    }
    EXPECT_FALSE(chunk->IsLoaded());
    // SetLoaded without an object still marks it loaded
    chunk->SetLoaded();
    EXPECT_TRUE(chunk->IsLoaded());
    // A loaded chunk returns from Load without looking for a loader. The same entry without a data
    // source threw above, while the chunk was still pending.
    EXPECT_NO_THROW(chunk->Load());
}

namespace {

// Records what the split info hands each entry.
class CRecordingAssigner : public CTSE_Default_Assigner
{
public:
    // Records the declarations and does not call the base class, so the residue chunk is noted
    // without changing the entries. The two Load methods below record and then pass the content
    // on.
    void AddSeq_data(CTSE_Info&, const TLocationSet& locations, CTSE_Chunk_Info& chunk) override
    {
        for (const auto& loc : locations) {
            m_SeqData.push_back(std::make_pair(chunk.GetChunkId(), loc));
        }
    }
    void LoadAnnot(CTSE_Info& entry, const TPlace& place, CRef<CSeq_annot> annot,
                   TChunkId chunk_id) override
    {
        // The reference keeps the annotation alive, so the addresses seen by two recorders can be
        // compared after loading.
        m_Annots.push_back(annot);
        CTSE_Default_Assigner::LoadAnnot(entry, place, annot, chunk_id);
    }
    void LoadDescr(CTSE_Info& entry, const TPlace& place, const CSeq_descr& descr) override
    {
        m_Descrs.push_back(&descr);
        CTSE_Default_Assigner::LoadDescr(entry, place, descr);
    }
    std::vector<std::pair<int, CTSE_Chunk_Info::TLocation> > m_SeqData;
    std::vector<CRef<CSeq_annot> > m_Annots;
    std::vector<const CSeq_descr*> m_Descrs;
};

} // namespace

TEST(SplitLoading, SharedSplitInfoGivesLaterEntriesTheirOwnAnnotCopies)
{
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("shared"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1, kSplitInfo, s_Chunks());
    CTSE_Lock lock = loader->Load(1);
    CTSE_Info& tse = const_cast<CTSE_Info&>(*lock);
    CTSE_Split_Info& split = tse.GetSplitInfo();

    // This entry has the same set id and Bioseq as the skeleton, so the places named in the chunks
    // can be found in it too.
    CRef<CTSE_Info> other(new CTSE_Info(*ReadEntry(
        "Seq-entry ::= set { id id 7, seq-set { seq { id { local str \"A\" },"
        " inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKLV\" } } } }"), 0));
    CRef<CRecordingAssigner> first(new CRecordingAssigner), second(new CRecordingAssigner);
    // replace the entry's own assigner by a recording one
    split.x_TSEDetach(tse);
    CRef<ITSE_Assigner> a(first), b(second);
    split.x_TSEAttach(tse, a);
    split.x_TSEAttach(*other, b);

    // residues declared after both joined reach both assigners
    CRef<CTSE_Chunk_Info> residues(new CTSE_Chunk_Info(100));
    // The range is half-open: 0 to 4 covers the four residues of A, and GetToOpen returns 4 below.
    residues->x_AddSeq_data({CTSE_Chunk_Info::TLocation(Id("lcl|A"),
                                                         CTSE_Chunk_Info::TRange(0, 4))});
    split.AddChunk(*residues);
    for (CRecordingAssigner* r : {first.GetPointer(), second.GetPointer()}) {
        ASSERT_EQ(1u, r->m_SeqData.size());
        EXPECT_EQ(100, r->m_SeqData[0].first);
        EXPECT_EQ(4u, r->m_SeqData[0].second.second.GetToOpen());
    }

    split.x_LoadChunks({1, 2});
    // The split info serves its entries in order of their addresses, not in the order they were
    // attached. The array follows that order, so index 1 is the entry that was served later.
    CRecordingAssigner* in_order[2] = {first.GetPointer(), second.GetPointer()};
    if (other.GetPointer() < &tse) {
        std::swap(in_order[0], in_order[1]);
    }
    ASSERT_EQ(1u, in_order[0]->m_Annots.size());
    ASSERT_EQ(1u, in_order[1]->m_Annots.size());
    // An annotation belongs to one entry, so the two recorders must not receive the same object.
    // The name check that follows shows that the copy has its content.
    EXPECT_NE(in_order[0]->m_Annots[0], in_order[1]->m_Annots[0]);
    EXPECT_EQ("chunk2", in_order[1]->m_Annots[0]->GetName());
    // descriptors go to both as the same object
    EXPECT_EQ(in_order[0]->m_Descrs.at(0), in_order[1]->m_Descrs.at(0));
    split.x_TSEDetach(*other);
}

TEST(SplitLoading, ChunkBioseqsStandInChunkOrderAndCopiesLoadFirst)
{
    SSplit s;
    CBioseq_set_Info& set = s.Set();
    auto bioseqs = [](const std::string& a, const std::string& b) {
        CBioseq_set_Info::TBioseqs list;
        for (const std::string& id : {a, b}) {
            list.push_back(CRef<CBioseq>(&ReadEntry(SeqText("local str \"" + id + "\"", "MK"))
                                              ->SetSeq()));
        }
        return list;
    };
    // Chunk 5 is added before chunk 3, yet the members of chunk 3 must come first. The order
    // follows the chunk id and not the time of loading, so the set looks the same however its
    // chunks arrive.
    set.x_SetChunkBioseqs(bioseqs("c5a", "c5b"), 5);
    set.x_SetChunkBioseqs(bioseqs("c3a", "c3b"), 3);
    std::vector<std::string> order;
    for (const auto& entry : set.x_GetObject().GetSeq_set()) {
        order.push_back(entry->GetSeq().GetId().front()->AsFastaString());
    }
    EXPECT_EQ((std::vector<std::string>{"lcl|A", "lcl|c3a", "lcl|c3b", "lcl|c5a", "lcl|c5b"}),
              order);
    // The info objects and the entries of the underlying set are two parallel lists. An insertion
    // in the middle has to go to the same position in both, or an info object would stand for the
    // wrong entry.
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(&set.GetSeq_set()[i]->x_GetObject(),
                  std::next(set.x_GetObject().GetSeq_set().begin(), i)->GetPointer());
    }

    // a copy without a copy map loads every chunk first and keeps none pending
    CBioseq_set_Info copy(s.Set(), 0);
    EXPECT_TRUE(copy.x_GetDescrChunkIds().empty());
    EXPECT_FALSE(copy.x_NeedUpdate(CTSE_Info_Object::fUpdate_Bioseqs));
    EXPECT_EQ(1u, s_Titles(copy));
    EXPECT_EQ(1u, copy.GetAnnot().size());
    // The six members are A, the four added above, and B, which chunk 3 delivers when the copy is
    // made.
    EXPECT_EQ(6u, copy.x_GetObject().GetSeq_set().size());
}

TEST(SplitLoading, LoadCostFallsBackOnTheLoaderEstimates)
{
    SSplit s;
    CTSE_Chunk_Info& chunk = s.Tse().GetSplitInfo().GetChunk(1);
    std::pair<Uint4, double> cost = chunk.GetLoadCost();
    EXPECT_EQ(32000u, cost.first);
    // The figures fit 0.001 seconds per request plus one second per 10000000 bytes: 0.001 + 0.0032
    // = 0.0042 for 32000 bytes, and 0.001 + 0.1 = 0.101 for 1000000. Seconds set on the chunk
    // itself take the place of this estimate.
    EXPECT_NEAR(0.0042, cost.second, 1e-12);
    chunk.x_SetLoadBytes(1000000);
    cost = chunk.GetLoadCost();
    EXPECT_EQ(1000000u, cost.first);
    EXPECT_NEAR(0.101, cost.second, 1e-12);
    chunk.x_SetLoadSeconds(2.5);
    EXPECT_NEAR(2.5, chunk.GetLoadCost().second, 1e-6);
}

TEST(SplitLoading, EntryBioseqArrivesInAChunk)
{
    // an entry with nothing but a chunk that delivers its Bioseq
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("core"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1, "ID2S-Split-Info ::= { chunks { { id 8, content {"
                            " bioseq-place { { bioseq-set 0, seq-ids { seq-id local str \"X\" } } } } } } }",
                         {{8, "ID2S-Chunk ::= { data { { id bioseq-set 0, bioseqs {"
                              " { id { local str \"X\" }, inst { repr raw, mol aa, length 2,"
                              " seq-data iupacaa \"MK\" } } } } } }"}});
    // The test fills the entry itself and therefore takes a load lock instead of calling Load. The
    // empty entry and its chunk must be in place before SetLoaded makes the entry available.
    CTSE_LoadLock load = ds->GetTSE_LoadLock(CTestDataLoader::BlobKey(1));
    load->SetSeq_entry(*new CSeq_entry);
    CTSE_Split_Info& split = load->GetSplitInfo();
    split.AddChunk(*MakeChunk(*ReadObject<CID2S_Split_Info>(
        "ID2S-Split-Info ::= { chunks { { id 8, content { bioseq-place {"
        " { bioseq-set 0, seq-ids { seq-id local str \"X\" } } } } } } }")->GetChunks().front()));
    load.SetLoaded();
    CTSE_Info& tse = *load;
    // The entry has no content yet but already answers that it is a Bioseq, because its chunk
    // declares one for set id 0, the entry itself. The zero count after it shows that the answer
    // needs no fetch.
    EXPECT_TRUE(tse.IsSeq());
    EXPECT_EQ(0, loader->m_GetChunkCalls + loader->m_GetChunksCalls);
    EXPECT_TRUE(tse.GetSeq().HasId(Id("lcl|X")));
    EXPECT_TRUE(split.GetChunk(8).IsLoaded());
    EXPECT_TRUE(tse.FindBioseq(Id("lcl|X")));
}

namespace {

// A delta Bioseq whose residues after the first two arrive in two chunks.
const char* const kResidueSplit =
    "ID2S-Split-Info ::= {"
    "  chunks {"
    "    { id 1, content { seq-data seq-id-interval { seq-id local str \"N\","
    "                                                   start 2, length 4 } } },"
    "    { id 2, content { seq-data seq-id-interval { seq-id local str \"N\","
    "                                                   start 6, length 6 } } }"
    "  },"
    "  skeleton seq { id { local str \"N\" },"
    "    inst { repr delta, mol dna, length 12, ext delta {"
    "      literal { length 2, seq-data iupacna \"AC\" },"
    "      literal { length 4 }, literal { length 6 } } } }"
    "}";

// The starts and lengths repeat those declared in kResidueSplit. Chunk 1 fills positions 2 to 5
// and chunk 2 fills 6 to 11; with AC from the skeleton the sequence is ACGGTTCCCAAA.
std::map<int, std::string> s_ResidueChunks(void)
{
    return {
        {1, "ID2S-Chunk ::= { data { { id seq-id local str \"N\", seq-data {"
            " { start 2, data { { length 4, seq-data iupacna \"GGTT\" } } } } } } }"},
        {2, "ID2S-Chunk ::= { data { { id seq-id local str \"N\", seq-data {"
            " { start 6, data { { length 6, seq-data iupacna \"CCCAAA\" } } } } } } }"},
    };
}

// Reads the half-open range from..to as letters. A new vector is made for each call, so residues
// cannot come from the buffer of an earlier vector, and a missing second fetch means the map kept
// them.
std::string s_Read(const CSeqMap& map, CScope& scope, TSeqPos from, TSeqPos to,
                   ENa_strand strand = eNa_strand_plus)
{
    CSeqVector vec(map, scope, CBioseq_Handle::eVectorCoding_Iupac, strand);
    std::string buf;
    vec.GetSeqData(from, to, buf);
    return buf;
}

} // namespace

TEST(SplitLoading, ResiduesArriveInChunksThroughTheSequenceVector)
{
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("residues"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1, kResidueSplit, s_ResidueChunks());
    CTSE_Lock lock = loader->Load(1);
    CBioseq_Info& seq = const_cast<CTSE_Info&>(*lock).x_GetBioseq(Id("lcl|N"));
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    const CSeqMap& map = seq.GetSeqMap();
    // The length is the sum of the declared literals, 2 + 4 + 6, so it is known before any
    // residues arrive.
    EXPECT_EQ(12u, map.GetLength(scope.GetPointer()));
    EXPECT_EQ(0, loader->Served(1) + loader->Served(2));

    // reading loads only the chunks the range touches, once
    EXPECT_EQ("ACGG", s_Read(map, *scope, 0, 4));
    EXPECT_EQ(1, loader->Served(1));
    // Positions 0 to 3 take AC from the skeleton and GG from chunk 1. Chunk 2 starts at position
    // 6, outside the range, and must stay unloaded.
    EXPECT_EQ(0, loader->Served(2));
    EXPECT_EQ("ACGGTTCCCAAA", s_Read(map, *scope, 0, 12));
    // The minus strand is the reverse complement: ACGGTTCCCAAA reversed is AAACCCTTGGCA, and its
    // complement is TTTGGGAACCGT.
    EXPECT_EQ("TTTGGGAACCGT", s_Read(map, *scope, 0, 12, eNa_strand_minus));
    EXPECT_EQ(1, loader->Served(1));
    EXPECT_EQ(1, loader->Served(2));

    // the Bioseq's own Seq-inst takes the loaded residues back
    seq.x_Update(CTSE_Info_Object::fUpdate_SeqData);
    const CDelta_ext::Tdata& parts = seq.x_GetObject().GetInst().GetExt().GetDelta().Get();
    // Residues go into the literals that were already there, so the delta still has three parts.
    ASSERT_EQ(3u, parts.size());
    EXPECT_EQ("GGTT", (*std::next(parts.begin()))->GetLiteral().GetSeq_data().GetIupacna().Get());
    EXPECT_EQ("CCCAAA", parts.back()->GetLiteral().GetSeq_data().GetIupacna().Get());
}

TEST(SplitLoading, ResidueChunksLoadOnceHoweverManyThreadsRead)
{
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("residue threads"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1, kResidueSplit, s_ResidueChunks());
    loader->SetDelay(20000);
    CTSE_Lock lock = loader->Load(1);
    const CSeqMap& map = const_cast<CTSE_Info&>(*lock).x_GetBioseq(Id("lcl|N")).GetSeqMap();
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    std::vector<std::thread> threads;
    std::atomic<int> right(0);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // A thread adds 1 when its whole string is right, so 8 means that no reader saw partly
            // loaded residues. Odd threads read the minus strand and meet chunk 2 first, while
            // even ones start toward chunk 1.
            right += s_Read(map, *scope, 0, 12, i % 2 ? eNa_strand_minus : eNa_strand_plus) ==
                     (i % 2 ? "TTTGGGAACCGT" : "ACGGTTCCCAAA");
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(8, right.load());
    EXPECT_EQ(1, loader->Served(1));
    EXPECT_EQ(1, loader->Served(2));
}
