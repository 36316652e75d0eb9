// The feature iterator over a bioseq range, a location, an entry and an
// annotation: features found on segments in master coordinates, depth and
// segment limits, the fixed order, mapped features, and copies of one
// iterator read from several threads.

#include <objmgr/feat_ci.hpp>

#include "loc_text.hpp"
#include "test_data_loader.hpp"

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>

#include <gtest/gtest.h>

#include <corelib/vorndiag.hpp>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using namespace loc_text;

namespace {

// The location is passed as ready text, so it may be a single interval or a mix. Extra is inserted
// as a whole field between data and comment.
std::string Feat(const std::string& comment, const std::string& loc,
                 const std::string& data = "region \"r\"", const std::string& extra = "")
{
    return "{ data " + data + (extra.empty() ? "" : ", " + extra) + ", comment \"" +
           comment + "\", location " + loc + " }";
}

// Both ends are inclusive, as in the location text: 0 to 99 covers 100 residues. An empty strand
// leaves the field out.
std::string Int(const std::string& id, TSeqPos from, TSeqPos to,
                const std::string& strand = "")
{
    return "int { from " + std::to_string(from) + ", to " + std::to_string(to) +
           (strand.empty() ? "" : ", strand " + strand) + ", id local str \"" + id + "\" }";
}

// All features go into one annotation, and with no features the Bioseq has no annotation at all.
std::string Raw(const std::string& id, TSeqPos len, const std::string& feats)
{
    return "seq { id { local str \"" + id + "\" }, inst { repr raw, mol aa, length " +
           std::to_string(len) + " }" +
           (feats.empty() ? "" : ", annot { { data ftable { " + feats + " } } }") + " }";
}

/// One segmented set: "m" of 200 residues, [0, 100) is "a" [0, 99] plus,
/// [100, 200) is "b" [0, 99] minus; "a" and "b" carry features.
struct SSegFixture
{
    CRef<CScope> scope;
    CBioseq_Handle master;
    CSeq_entry_Handle entry_a;

    // The optional features go on the master itself; the four features of the segments are the
    // same in every fixture.
    explicit SSegFixture(const std::string& master_feats = "")
        : scope(new CScope(*CObjectManager::GetInstance()))
    {
        std::string m = "seq { id { local str \"m\" }, inst { repr seg, mol aa, length 200, "
                        "ext seg { " + Int("a", 0, 99) + ", " + Int("b", 0, 99, "minus") +
                        " } }" +
                        (master_feats.empty() ? ""
                                              : ", annot { { data ftable { " + master_feats +
                                                    " } } }") + " }";
        std::string a = Raw("a", 100, Feat("on a", Int("a", 10, 19, "plus")) + ", " +
                                          Feat("gene on a", Int("a", 30, 39, "plus"),
                                               "gene { locus \"g\" }"));
        // The feature "cut" runs past position 99, where the segment ends, so only its part from
        // 90 to 99 can be shown on the master.
        std::string b = Raw("b", 100, Feat("on b", Int("b", 10, 19, "plus")) + ", " +
                                          Feat("cut", Int("b", 90, 120, "plus")));
        scope->AddTopLevelSeqEntry(*ReadEntry(
            "Seq-entry ::= set { class segset, seq-set { " + m + ", " + a + ", " + b + " } }"));
        master = scope->GetBioseqHandle(CSeq_id("lcl|m"));
        entry_a = scope->GetBioseqHandle(CSeq_id("lcl|a")).GetSeq_entry_Handle();
    }
};

/// comment: location, in the iterator's order.
std::vector<std::string> Found(CFeat_CI it)
{
    std::vector<std::string> ret;
    for (; it; ++it) {
        // The comment comes from the stored feature but the location from the iterator's own item,
        // so the string shows the mapped position next to the original name.
        ret.push_back(it->GetOriginalFeature().GetComment() + ": " + Text(it->GetLocation()));
    }
    return ret;
}

typedef std::vector<std::string> TStrings;

/// The error code and subcode of every post while it lives.
class CPostCatcher : public CDiagHandler
{
public:
    // The handler in place before is remembered and put back by the destructor, so a catcher has
    // to be destroyed before any catcher made earlier. It must also exist before the code whose
    // posts it is to record.
    CPostCatcher(void) : m_Old(GetDiagHandler(true)) { SetDiagHandler(this, false); }
    ~CPostCatcher(void) { SetDiagHandler(m_Old, true); }
    void Post(const SDiagMessage& mess) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Codes.push_back(std::make_pair(int(mess.m_ErrCode), int(mess.m_ErrSubCode)));
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads may
    // still post.
    std::vector<std::pair<int, int>> Codes(void)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Codes;
    }

private:
    CDiagHandler* m_Old;
    std::mutex m_Mutex;
    std::vector<std::pair<int, int>> m_Codes;
};

} // namespace

TEST(FeatCI, SegmentsInMasterCoordinates)
{
    SSegFixture f;
    SAnnotSelector sel;
    // Adaptive depth is turned off so that the search goes on into the segments whatever it finds
    // on the way.
    sel.SetAdaptiveDepth(false);
    // Segment b is reversed, so its position p lands on 100 + (99 - p): 10 to 19 becomes 180 to
    // 189, and plus becomes minus. Of "cut", 90 gives 109 and 99 gives 100; the rest falls outside
    // the segment, which the "<" marks at the low end.
    EXPECT_EQ((TStrings{ "on a: m:10-19+", "gene on a: m:30-39+",
                         "cut: m:<100-109-", "on b: m:180-189-" }),
              Found(CFeat_CI(f.master, sel)));
    // the same through a location on the master
    CRef<CSeq_loc> loc = Loc(Int("m", 0, 199));
    EXPECT_EQ(4u, Found(CFeat_CI(*f.scope, *loc, sel)).size());
    // a range that only partly overlaps the second segment
    EXPECT_EQ((TStrings{ "cut: m:<100-109-" }),
              Found(CFeat_CI(f.master, CRange<TSeqPos>(100, 150), sel)));
}

TEST(FeatCI, NoMappingAndDepth)
{
    SSegFixture f;
    SAnnotSelector sel;
    sel.SetAdaptiveDepth(false).SetNoMapping();
    // Without mapping the locations stay in the coordinates of the segments, and the order follows
    // those numbers: both features starting at 10 come first. "cut" keeps its full length, 90 to
    // 120, because nothing is clipped to the segment.
    EXPECT_EQ((TStrings{ "on a: a:10-19+", "on b: b:10-19+", "gene on a: a:30-39+",
                         "cut: b:90-120+" }),
              Found(CFeat_CI(f.master, sel)));

    // An exact depth excludes the other levels: 0 is the master alone, which has no features here,
    // and 1 is its segments alone, which have four. Turning segment search off then empties even
    // the depth 1 result.
    SAnnotSelector exact0;
    exact0.SetResolveDepth(0).SetExactDepth();
    EXPECT_FALSE(CFeat_CI(f.master, exact0));
    SAnnotSelector exact1;
    exact1.SetResolveDepth(1).SetExactDepth();
    EXPECT_EQ(4u, Found(CFeat_CI(f.master, exact1)).size());
    exact1.SetResolveMethod(SAnnotSelector::eSegmentSearch_None);
    EXPECT_FALSE(CFeat_CI(f.master, exact1));
}

TEST(FeatCI, AdaptiveDepthStopsAtTriggers)
{
    // The gene lies on the master, so an adaptive search finds it before it would go down to the
    // segments.
    SSegFixture f(Feat("own gene", Int("m", 150, 160, "plus"), "gene { locus \"m\" }"));
    // a gene on the master itself: the segments are not searched
    SAnnotSelector adaptive;
    adaptive.SetAdaptiveDepth(true);
    EXPECT_EQ((TStrings{ "own gene: m:150-160+" }), Found(CFeat_CI(f.master, adaptive)));
    // Called without a selector, the search does go down: four features from the segments and the
    // gene of the master.
    EXPECT_EQ(5u, Found(CFeat_CI(f.master)).size());
}

TEST(FeatCI, SegmentLimit)
{
    SSegFixture f;
    // With a limit of 1 the search gives up before it has found anything, though segment a has
    // features. The action decides how the caller learns of it: 0 throws from the constructor, 1
    // posts a message, 2 only sets the flag on the iterator.
    for (int action : { 0, 1, 2 }) {
        SAnnotSelector sel;
        sel.SetAdaptiveDepth(false).SetMaxSearchSegments(1).SetMaxSearchSegmentsAction(
            SAnnotSelector::ESegmentCapAction(action));
        if (action == 0) {
            try {
                CFeat_CI it(f.master, sel);
                FAIL();
            }
            catch (CAnnotSearchLimitException& e) {
                EXPECT_EQ(CAnnotSearchLimitException::eSegmentsLimitExceded, e.GetErrCode());
                EXPECT_EQ("CAnnot_Collector: search segments limit exceeded, "
                          "no annotations found", e.GetMsg());
            }
            continue;
        }
        // Set up before the iterator, because the search runs in the iterator's constructor and
        // the post would otherwise be missed.
        CPostCatcher posts;
        CFeat_CI it(f.master, sel);
        EXPECT_FALSE(it) << action;
        EXPECT_TRUE(it.MaxSearchSegmentsLimitIsReached()) << action;
        // action 1 reports the truncated search, action 2 is the caller's
        // explicit choice of silence
        std::vector<std::pair<int, int>> expected;
        // Exactly one post is expected for action 1, and its code and subcode are both compared;
        // for action 2 the list must stay empty.
        if (action == 1) {
            expected.push_back(std::make_pair(1208, 2));
        }
        EXPECT_EQ(expected, posts.Codes()) << action;
    }
    // two segments allowed: the first is searched, finds something, and
    // the limit is lifted for the rest
    SAnnotSelector sel;
    sel.SetAdaptiveDepth(false).SetMaxSearchSegments(2);
    CFeat_CI it(f.master, sel);
    EXPECT_EQ(4u, it.GetSize());
    EXPECT_FALSE(it.MaxSearchSegmentsLimitIsReached());
}

TEST(FeatCI, EntryAndAnnotForms)
{
    SSegFixture f;
    CFeat_CI by_entry(f.entry_a);
    ASSERT_TRUE(by_entry);
    // the order found, not sorted
    EXPECT_EQ((TStrings{ "on a: a:10-19+", "gene on a: a:30-39+" }), Found(by_entry));
    // Found worked on a copy, so by_entry still stands on its first feature and can name its
    // annotation. That annotation holds both features, hence 2.
    CFeat_CI by_annot(by_entry.GetAnnot());
    EXPECT_EQ(2u, by_annot.GetSize());
    SAnnotSelector genes(CSeqFeatData::e_Gene);
    EXPECT_EQ((TStrings{ "gene on a: a:30-39+" }), Found(CFeat_CI(f.entry_a, genes)));
    // a graph selector handed to the feature iterator is copied and forced
    SAnnotSelector graphs(CSeq_annot::C_Data::e_Graph);
    EXPECT_EQ(2u, CFeat_CI(f.entry_a, graphs).GetSize());
    EXPECT_EQ(CSeq_annot::C_Data::e_Graph, graphs.GetAnnotType());
}

TEST(FeatCI, Order)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= " +
        Raw("o", 500,
            Feat("cds", Int("o", 10, 50, "plus"), "cdregion { }") + ", " +
            Feat("gene", Int("o", 10, 50, "plus"), "gene { }") + ", " +
            Feat("minus", Int("o", 10, 50, "minus"), "gene { }") + ", " +
            Feat("longer", Int("o", 10, 80, "plus")) + ", " +
            Feat("mix", "mix { " + Int("o", 5, 20, "plus") + ", " + Int("o", 30, 40, "plus") +
                            " }") + ", " +
            Feat("interval", Int("o", 5, 40, "plus")) + ", " +
            Feat("early", Int("o", 0, 3, "plus")))));
    CBioseq_Handle bh = scope->GetBioseqHandle(CSeq_id("lcl|o"));
    std::vector<std::string> order;
    // The start decides first: 0, then 5, then 10. With equal starts the longer one leads, so
    // "longer", 10 to 80, precedes those that end at 50. "interval" and "mix" both span 5 to 40,
    // and the single interval goes before the one in parts.
    for (CFeat_CI it(bh); it; ++it) {
        order.push_back(it->GetOriginalFeature().GetComment());
    }
    // genes before coding regions whatever the strand; plus before minus
    EXPECT_EQ((TStrings{ "early", "interval", "mix", "longer", "gene", "minus", "cds" }),
              order);
    // unsorted: the order of collection, type slot by type slot
    SAnnotSelector none;
    none.SetSortOrder(SAnnotSelector::eSort_None);
    order.clear();
    for (CFeat_CI it(bh, none); it; ++it) {
        order.push_back(it->GetOriginalFeature().GetComment());
    }
    // The size is asserted first because the next line takes three elements from the front. Only
    // the genes, in stored order, and the coding region are pinned; the order of the four region
    // features after them is left open.
    ASSERT_EQ(7u, order.size());
    EXPECT_EQ((TStrings{ "gene", "minus", "cds" }), TStrings(order.begin(), order.begin() + 3));
}

TEST(FeatCI, MappedFeatures)
{
    SSegFixture f;
    SAnnotSelector sel;
    sel.SetAdaptiveDepth(false);
    // The range 150 to 200 meets only "on b", mapped to 180 to 189, so this iterator holds a
    // single feature.
    CFeat_CI it(f.master, CRange<TSeqPos>(150, 200), sel);
    ASSERT_TRUE(it);
    const CMappedFeat& feat = *it;
    EXPECT_EQ("m:180-189-", Text(feat.GetLocation()));
    // The second number of a range is one past the last position, so 180 to 189 in the text is
    // 180, 190 here.
    EXPECT_EQ(CRange<TSeqPos>(180, 190), feat.GetRange());
    EXPECT_EQ(CSeq_id_Handle::GetHandle(CSeq_id("lcl|m")), feat.GetLocationId());
    EXPECT_FALSE(feat.IsSetPartial());
    EXPECT_EQ("b:10-19+", Text(feat.GetOriginalFeature().GetLocation()));
    // a kept mapped feature is never refilled behind the caller's back
    CConstRef<CSeq_feat> first = feat.GetSeq_feat();
    CConstRef<CSeq_feat> second = feat.GetSeq_feat();
    EXPECT_NE(first.GetPointer(), second.GetPointer());
    EXPECT_EQ("m:180-189-", Text(first->GetLocation()));
    // While both references are held, each call has to build a new object. Once they are released,
    // the object handed out last may be filled again, so the next call returns the same pointer.
    // The raw pointer holds no reference and is used only for comparison.
    const CSeq_feat* released = second.GetPointer();
    first.Reset();
    second.Reset();
    EXPECT_EQ(released, feat.GetSeq_feat().GetPointer());
    // a copy answers for its old position after the iterator moves on
    CMappedFeat copy = *it;
    // A copy is moved, so that it stays on the feature for the checks that follow.
    CFeat_CI moved = it;
    ++moved;
    EXPECT_EQ("m:180-189-", Text(copy.GetLocation()));
    // a handle-made feature answers as stored
    CMappedFeat plain(static_cast<const CSeq_feat_Handle&>(*it));
    EXPECT_EQ("b:10-19+", Text(plain.GetLocation()));
    EXPECT_TRUE(plain.GetMappedLocation().IsNull());
}

TEST(FeatCI, PlainFeatureHandle)
{
    SSegFixture f;
    CFeat_CI it(f.entry_a);
    ASSERT_TRUE(it);
    // Copying into the base type leaves a plain handle to the stored feature; the first one in
    // this entry is "on a", a region.
    CSeq_feat_Handle h = *it;
    EXPECT_TRUE(h);
    EXPECT_TRUE(h.IsPlainFeat());
    EXPECT_FALSE(h.IsTableFeat());
    EXPECT_FALSE(h.IsTableSNP());
    EXPECT_EQ(CSeqFeatData::e_Region, h.GetFeatType());
    EXPECT_TRUE(h.IsSetData());
    CSeq_feat_Handle empty;
    empty.Reset();
    EXPECT_EQ(0, empty.x_GetFeatSlot());
    EXPECT_FALSE(empty);
}

TEST(FeatCI, CopiesReadFromThreads)
{
    SSegFixture f;
    SAnnotSelector sel;
    sel.SetAdaptiveDepth(false);
    CFeat_CI it(f.master, sel);
    // The vector gets its full size before any thread starts and is not resized after that. Each
    // thread writes to its own element, so the results need no lock.
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        // The index is captured by value because the loop goes on changing it; everything else is
        // shared by reference.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Found takes its argument by value, so every round copies the shared iterator and
                // walks the copy; the shared one is only read. Each round overwrites the result,
                // and the last one is what gets compared.
                seen[t] = Found(it);
            }
        });
    }
    // All threads have to be joined before their results are read, and also before the vectors
    // they write to are destroyed.
    for (std::thread& t : threads) {
        t.join();
    }
    for (const auto& s : seen) {
        // The size is checked on its own, because comparing with a new walk alone would also pass
        // if both came out empty.
        EXPECT_EQ(4u, s.size());
        EXPECT_EQ(Found(it), s);
    }
}
