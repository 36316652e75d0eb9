// Windows, scores and the window masker on short sequences with masked
// intervals worked out by hand.

#include <algo/winmask/seq_masker.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>

#include "stat_files.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::winmask_test;

namespace {

typedef CSeqMasker::TMaskList TList;

CSeqVector Vector(const std::string& bases)
{
    CRef<CBioseq> seq(new CBioseq);
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr("q");
    seq->SetId().push_back(id);
    seq->SetInst().SetRepr(CSeq_inst::eRepr_raw);
    seq->SetInst().SetMol(CSeq_inst::eMol_dna);
    seq->SetInst().SetLength(TSeqPos(bases.size()));
    seq->SetInst().SetSeq_data().SetIupacna().Set(bases);
    return CSeqVector(*seq, nullptr, CBioseq_Handle::eVectorCoding_Iupac);
}

// Only CCC (21, with GGG) is counted, 50 times; every other unit scores 1.
// Windows of 7 bases hold 5 units, so a window with c CCC units scores
// (49c + 5) / 5: 1, 10, 20, 30, 40, 50 for c = 0 .. 5.  t_extend 20 needs
// c >= 2, t_threshold 40 needs c >= 4.
SStats Stats(void)
{
    SStats st;
    st.counts = {{21, 50}};
    return st;
}

// CCC units start at 9 .. 17.
const std::string kSeq = "ACGTACGTAC" "CCCCCCCCCC" "ATATATATAT";

std::unique_ptr<CSeqMasker> Masker(const std::string& stats, const std::string& trigger = "mean",
                                   bool merge = false, Uint4 abs_dist = 0, Uint1 ustep = 1)
{
    return std::unique_ptr<CSeqMasker>(new CSeqMasker(stats, 0, 1, ustep, 0, 0, 0, 0, 0, 0,
                                                      merge, 0, abs_dist, 0, merge ? 1 : 0,
                                                      trigger, 0, false, 0, true));
}

TList MaskOf(CSeqMasker& m, const std::string& bases)
{
    std::unique_ptr<TList> r(m(Vector(bases)));
    return *r;
}

}  // namespace

TEST(WinmaskWindows, UnitsAndAmbiguousBases)
{
    const CSeqVector v = Vector("ACGT");
    CSeqMaskerWindow w(v, 2, 4, 1);
    ASSERT_TRUE(w.valid());
    EXPECT_EQ(w.NumUnits(), 3);
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(w[1], 6u);
    EXPECT_EQ(w[2], 11u);

    // The window settles on the first four unambiguous bases in a row.
    const CSeqVector amb = Vector("ACNACGTA");
    CSeqMaskerWindow a(amb, 2, 4, 1);
    EXPECT_TRUE(a.valid());
    EXPECT_EQ(a.Start(), 3u);
    EXPECT_EQ(a.End(), 6u);
    a.Advance(1);
    EXPECT_EQ(a.Start(), 4u);
    // The end limit stops one-base moves.
    const CSeqVector eight = Vector("ACGTACGT");
    CSeqMaskerWindow limited(eight, 2, 4, 1, 1, 0, 4);
    limited.Advance(1);
    EXPECT_FALSE(limited.valid());

    // Units over the N are the ambiguity unit; the others real.
    const CSeqVector n = Vector("ACGNTGCA");
    CSeqMaskerWindowAmbig wa(n, 2, 8, 1, 99);
    ASSERT_TRUE(wa.valid());
    const Uint4 want[] = {1, 6, 99, 99, 14, 9, 4};
    for (Uint1 i = 0; i < 7; ++i)
        EXPECT_EQ(wa[i], want[i]) << int(i);
}

TEST(WinmaskScores, MinTriggerRanks)
{
    CTempDir dir;
    SStats st;
    st.k = 2;
    st.counts = {{1, 30}, {6, 20}};  // AC (and GT) 30, CG 20
    CRef<CSeqMaskerIstat> stats =
        CSeqMaskerIstatFactory::create(dir.Write("s", BinaryFile(st)), 0, 0, 0, 0, 0, 0, true);
    const CSeqVector v = Vector("ACGT");
    CSeqMaskerWindow w(v, 2, 4, 1);  // AC 30, CG 20, GT 30
    CSeqMaskerScoreMin largest(stats, 1);
    largest.SetWindow(w);
    largest.Init();
    EXPECT_EQ(largest(), 30u);
    CSeqMaskerScoreMin smallest(stats, 0);
    smallest.SetWindow(w);
    smallest.Init();
    EXPECT_EQ(smallest(), 20u);
    CSeqMaskerScoreMean mean(stats);
    mean.SetWindow(w);
    mean.Init();
    EXPECT_EQ(mean(), 26u);
}

TEST(WinmaskMasker, HandWorkedIntervalsInEveryFormat)
{
    CTempDir dir;
    const SStats st = Stats();
    const std::vector<Uint4> marked = {21};
    for (const std::string& path :
         {dir.Write("a", AsciiFile(st)), dir.Write("b", BinaryFile(st)),
          dir.Write("oa", OAsciiFile(st, 4)), dir.Write("ob", OBinaryFile(st, 4, 1)),
          // With the bit array the low windows are skipped to the next CCC,
          // and the scan ends with the region still open.
          dir.Write("ba", OBinaryFile(st, 4, 2, &marked))}) {
        std::unique_ptr<CSeqMasker> m = Masker(path);
        EXPECT_EQ(m->GetWindowSize(), 7);
        // Trigger windows start at 8 .. 14 and end at 14 .. 20; extension
        // windows at 15 and 16 reach 22; the low window at 23 closes it.
        EXPECT_EQ(MaskOf(*m, kSeq), (TList{{8, 20}})) << path;
        // The min trigger fires only on windows of CCC alone, 9 .. 13.
        EXPECT_EQ(MaskOf(*Masker(path, "min"), kSeq), (TList{{9, 19}})) << path;
        EXPECT_EQ(MaskOf(*Masker(path, ""), kSeq), (TList{{9, 19}})) << path;
    }
    std::unique_ptr<CSeqMasker> m = Masker(dir.Path() + "/a");
    EXPECT_EQ(MaskOf(*m, "CCCCCC"), TList());
    EXPECT_EQ(MaskOf(*m, "CCCNCCCNCCCNCCC"), TList());
}

TEST(WinmaskMasker, MergePasses)
{
    CTempDir dir;
    const std::string path = dir.Write("a", AsciiFile(Stats()));
    // Three regions, each well within the cutoff of the next: the first
    // two merge, the third is not compared with the merged one.
    const std::string seq = std::string(10, 'A') + "CCCCCCCCCC" + "ATATATATATAT" +
                            "CCCCCCCCCC" + "TATATATATATA" + "CCCCCCCCCC" + std::string(12, 'A');
    const TList plain = MaskOf(*Masker(path), seq);
    // CCC units at 10 .. 17: trigger windows 9 .. 14 end at 15 .. 20.
    ASSERT_EQ(plain, (TList{{9, 20}, {31, 42}, {53, 64}}));
    const TList merged = MaskOf(*Masker(path, "mean", true, 15), seq);
    EXPECT_EQ(merged, (TList{{plain[0].first, plain[1].second}, plain[2]}));
    // Fewer than two intervals: unchanged.
    EXPECT_EQ(MaskOf(*Masker(path, "mean", true, 10), kSeq), (TList{{8, 20}}));
}

TEST(WinmaskMasker, RefusedSettings)
{
    CTempDir dir;
    const std::string path = dir.Write("a", AsciiFile(Stats()));
    try {
        CSeqMasker m(path, 2, 1, 1, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0, "mean", 0, false, 0,
                     true);
        ADD_FAILURE();
    } catch (const CSeqMasker::CSeqMaskerException& e) {
        EXPECT_EQ(e.GetErrCode(), CSeqMasker::CSeqMaskerException::eValidation);
        EXPECT_EQ(e.GetMsg(), "window size (2) must be greater or equal to unit size (3)");
    }
    EXPECT_THROW(Masker(path, "mean", false, 0, 0), CSeqMasker::CSeqMaskerException);
    EXPECT_THROW(CSeqMasker(path, 0, 1, 1, 0, 0, 0, 0, 0, 0, true, 0, 0, 0, 0, "mean", 0, false,
                            0, true),
                 CSeqMasker::CSeqMaskerException);
    EXPECT_THROW(Masker(dir.Path() + "/missing"), CSeqMaskerIstatFactory::Exception);
}

TEST(WinmaskMasker, MergeMaskInfo)
{
    TList dest = {{10, 20}};
    const TList src = {{21, 30}, {40, 50}};
    CSeqMasker::MergeMaskInfo(&dest, &src);
    EXPECT_EQ(dest, (TList{{10, 30}, {40, 50}}));
    const TList empty;
    CSeqMasker::MergeMaskInfo(&dest, &empty);
    EXPECT_EQ(dest, (TList{{10, 30}, {40, 50}}));
    TList inner = {{0, 100}};
    const TList inside = {{5, 6}, {102, 110}};
    CSeqMasker::MergeMaskInfo(&inner, &inside);
    EXPECT_EQ(inner, (TList{{0, 100}, {102, 110}}));
}

TEST(WinmaskMasker, MaskersOnSeveralThreads)
{
    // Each thread has its own masker; the letter table is shared.
    CTempDir dir;
    const std::string path = dir.Write("a", AsciiFile(Stats()));
    std::vector<TList> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { results[t] = MaskOf(*Masker(path), kSeq); });
    for (std::thread& th : threads)
        th.join();
    for (const TList& r : results)
        EXPECT_EQ(r, (TList{{8, 20}}));
}
