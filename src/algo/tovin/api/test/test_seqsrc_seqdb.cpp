// The engine's sequence source over a tiny profile database and a tiny
// nucleotide volume written by the test writer: figures, status values,
// views and copies, chunked iteration, and copies iterated from threads.

#include "seqdb_writer.hpp"

#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using vorn::tovin_test::CTempDir;

// The row lengths 8, 10, 12, 3 and 5 are the base of the figures tested below: total 38, longest
// 12, average 7. A change here has to be carried over to those numbers.
const std::vector<std::vector<std::uint8_t>> kConsensus = {
    {1, 4, 7, 10, 13, 16, 19, 2},
    {3, 5, 9, 11, 15, 17, 6, 8, 12, 14},
    {18, 2, 4, 6, 8, 10, 12, 14, 16, 18, 1, 3},
    {5, 6, 7},
    {9, 9, 9, 9, 9},
};

/// The writer leaves a nucleotide index's longest-sequence word 0; it
/// follows the version, type, title, date, count and 8-byte total.
void s_SetMaxLength(const std::string& base, std::uint32_t length)
{
    std::string bytes;
    seqdb_test::AppendBE32(bytes, length);
    // Opening for both input and output keeps the existing bytes; output alone would empty the
    // file before the four bytes are written.
    std::fstream f(base + ".nin", std::ios::in | std::ios::out | std::ios::binary);
    // The title and date stand before this word, so the offset fits the texts the writer uses here
    // and has to be checked again if they change.
    f.seekp(28);
    f.write(bytes.data(), 4);
}

// Holds the databases shared by the tests. The directory is declared first, so it exists before
// the files are written into it and goes away after the path strings.
struct SDbs {
    CTempDir dir;
    std::string prot, odd, nucl, big, small;

    SDbs(void)
    {
        prot = dir.Path() + "/dom";
        seqdb_test::WriteProfileVolume(prot, seqdb_test::ConsensusFixture(kConsensus),
                                       kConsensus, "profiles");
        // OIDs 0, 2 and 4 only.
        std::string mask;
        seqdb_test::AppendBE32(mask, 4);
        // The length is given because the string contains zero bytes, which would otherwise end it
        // early. Read from the highest bit down, A8 starts 1, 0, 1, 0, 1, which selects OIDs 0, 2
        // and 4.
        mask += std::string("\xA8\0\0\0", 4);
        seqdb_test::WriteBytes(dir.Path() + "/odd.msk", mask);
        odd = dir.Path() + "/odd";
        seqdb_test::WriteAliasFile(odd, {prot}, "odd", {{"OIDLIST", "odd.msk"}});

        nucl = dir.Path() + "/nt";
        // The second sequence is empty on purpose: asking for it makes the reader fail, which the
        // error test needs.
        seqdb_test::WriteNucleotideVolume(nucl, {seqdb_test::AllAdenine(6),
                                                 seqdb_test::AllAdenine(0)});
        big = dir.Path() + "/big";   // longest 5000, average 2500
        seqdb_test::WriteNucleotideVolume(big, {seqdb_test::AllAdenine(5000),
                                                seqdb_test::AllAdenine(0)});
        s_SetMaxLength(big, 5000);
        // Its average of 4999 is higher than that of the big volume and its longest sequence is
        // one shorter, so the pair shows that the longest length decides about partial fetching.
        small = dir.Path() + "/small";
        seqdb_test::WriteNucleotideVolume(small, {seqdb_test::AllAdenine(4999),
                                                  seqdb_test::AllAdenine(4999)});
        s_SetMaxLength(small, 4999);
    }
};

SDbs& s_Dbs(void)
{
    // Built at the first call and kept until the program ends. The tests share these files, so a
    // test that needs a different database writes it to a directory of its own.
    static SDbs dbs;
    return dbs;
}

// Frees the source when the scope ends, also when a failed ASSERT leaves the test early.
struct SSrc {
    TovinSeqSrc* src;
    explicit SSrc(TovinSeqSrc* s) : src(s) {}
    ~SSrc(void) { TovinSeqSrcFree(src); }
};

// Collects OIDs until the end marker. The chunk size must not change the result, only how many
// OIDs the iterator takes at a time.
std::vector<int> s_Iterate(TovinSeqSrc* src, unsigned chunk)
{
    std::vector<int> oids;
    TovinSeqSrcIterator* itr = TovinSeqSrcIteratorNewEx(chunk);
    for (int oid; (oid = TovinSeqSrcIteratorNext(src, itr)) != kTovinSeqSrcIterEnd;) {
        // Another negative status is an error, and stopping here keeps the loop from running on
        // with it.
        if (oid < 0)
            break;
        oids.push_back(oid);
    }
    // Asking again after the end must give the end marker again and not start over.
    EXPECT_EQ(TovinSeqSrcIteratorNext(src, itr), kTovinSeqSrcIterEnd);
    TovinSeqSrcIteratorFree(itr);
    return oids;
}

TEST(SeqDbSeqSrc, StatedLengthOfZeroIsStillADatabase)
{
    // A total of 0 would switch the engine to per-subject statistics.  A
    // stated 0 over volumes that hold residues is a damaged alias file; a
    // database of empty volumes has a total of 0 all the same.
    CTempDir dir;
    const std::string alias = dir.Path() + "/zero";
    seqdb_test::WriteAliasFile(alias, {s_Dbs().prot}, "zero", {{"LENGTH", "0"}});
    // The volume holds 38 residues, so the stated 0 contradicts it and the database refuses to
    // open.
    EXPECT_THROW(CSeqDB(alias, CSeqDB::eProtein), CSeqDBException);
    const std::string empty = dir.Path() + "/empty";
    seqdb_test::WriteProfileVolume(empty, seqdb_test::ConsensusFixture({}), {}, "empty");
    seqdb_test::WriteAliasFile(alias, {empty}, "zero", {{"LENGTH", "0"}});
    CRef<CSeqDB> db(new CSeqDB(alias, CSeqDB::eProtein));
    ASSERT_EQ(db->GetTotalLength(), 0u);
    SSrc s(SeqDbTovinSeqSrcInit(db.GetPointer()));
    // The database reports 0, but the source has to hand the engine a positive total, so that the
    // engine still treats it as a database.
    EXPECT_GT(TovinSeqSrcGetTotLen(s.src), 0);
}

TEST(SeqDbSeqSrc, FiguresAndProteinViews)
{
    CRef<CSeqDB> db(new CSeqDB(s_Dbs().prot, CSeqDB::eProtein));
    SSrc s(SeqDbTovinSeqSrcInit(db.GetPointer()));
    ASSERT_EQ(TovinSeqSrcGetInitError(s.src), nullptr);
    EXPECT_EQ(TovinSeqSrcGetNumSeqs(s.src), 5);
    EXPECT_EQ(TovinSeqSrcGetMaxSeqLen(s.src), 12);
    EXPECT_EQ(TovinSeqSrcGetMinSeqLen(s.src), db->GetMinLength());
    EXPECT_EQ(TovinSeqSrcGetTotLen(s.src), 38);
    // The average is cut to a whole number: 38 / 5 = 7.6 gives 7.
    EXPECT_EQ(TovinSeqSrcGetAvgSeqLen(s.src), 7);
    EXPECT_TRUE(TovinSeqSrcGetIsProt(s.src));
    EXPECT_FALSE(TovinSeqSrcGetSupportsPartialFetching(s.src));
    EXPECT_EQ(std::string(TovinSeqSrcGetName(s.src)), db->GetDBNameList());

    // Zeroing leaves the block pointer null, so the source allocates the block during the call.
    // The caller then has to free it.
    TovinSeqSrcGetSeqArg arg = {};
    arg.ordinal_id = 1;
    arg.residue_encoding = eTovinEncodingProtein;
    ASSERT_EQ(TovinSeqSrcGetSequence(s.src, &arg), 0);
    TOVIN_SequenceBlk* blk = arg.seq_blk;
    EXPECT_EQ(blk->length, 10);
    EXPECT_EQ(blk->ordinal_id, 1);
    EXPECT_TRUE(blk->sequence_allocated);   // a view, handed back on release
    EXPECT_EQ(std::vector<int>(blk->sequence, blk->sequence + 10),
              std::vector<int>(kConsensus[1].begin(), kConsensus[1].end()));
    TovinSeqSrcReleaseSequence(s.src, &arg);
    // Release hands back the residues and clears the flag and the pointer but keeps the block.
    // That is why a second release finds nothing to do and the block is freed separately.
    EXPECT_FALSE(blk->sequence_allocated);
    EXPECT_EQ(blk->sequence, nullptr);
    TovinSeqSrcReleaseSequence(s.src, &arg);   // harmless
    TovinSequenceBlkFree(arg.seq_blk);

    int oid = 3;
    // The length callback gets the OID through a pointer. A null pointer is answered with the
    // error status and not with a length.
    EXPECT_EQ(TovinSeqSrcGetSeqLen(s.src, &oid), 3);
    EXPECT_EQ(TovinSeqSrcGetSeqLen(s.src, nullptr), kTovinSeqSrcError);
    EXPECT_EQ(TovinSeqSrcGetSequence(s.src, nullptr), kTovinSeqSrcError);
}

TEST(SeqDbSeqSrc, NucleotideCopiesAndPartialFetching)
{
    CRef<CSeqDB> db(new CSeqDB(s_Dbs().nucl, CSeqDB::eNucleotide));
    SSrc s(SeqDbTovinSeqSrcInit(db.GetPointer()));
    EXPECT_FALSE(TovinSeqSrcGetIsProt(s.src));
    for (int encoding : {int(eTovinEncodingNucleotide), int(eTovinEncodingVorn4na)}) {
        TovinSeqSrcGetSeqArg arg = {};
        arg.ordinal_id = 0;
        arg.residue_encoding = encoding;
        ASSERT_EQ(TovinSeqSrcGetSequence(s.src, &arg), 0) << encoding;
        TOVIN_SequenceBlk* blk = arg.seq_blk;
        EXPECT_EQ(blk->length, 6);
        // Nucleotides are unpacked into a buffer that the block owns, so the flag for the buffer
        // start is set here, where the protein view sets sequence_allocated.
        EXPECT_TRUE(blk->sequence_start_allocated);
        if (encoding == eTovinEncodingNucleotide) {
            // This encoding puts a sentinel in front, so the residues begin one byte into the
            // buffer. The other encoding has none, and both pointers are equal.
            EXPECT_EQ(blk->sequence, blk->sequence_start + 1);
            EXPECT_EQ(blk->sequence_start[0], 15);   // sentinel
        } else {
            EXPECT_EQ(blk->sequence, blk->sequence_start);
        }
        TovinSeqSrcReleaseSequence(s.src, &arg);
        EXPECT_EQ(blk->sequence_start, nullptr);
        TovinSequenceBlkFree(arg.seq_blk);
    }
    // The reader refuses an empty sequence itself: the engine gets an error
    // status, and the reader's error is kept for the engine's caller, for
    // the source and for its copies alike.
    EXPECT_NO_THROW(SeqDbTovinSeqSrcRethrowError(s.src));
    TovinSeqSrc* copy = TovinSeqSrcCopy(s.src);
    TovinSeqSrcGetSeqArg empty = {};
    empty.ordinal_id = 1;
    empty.residue_encoding = eTovinEncodingNucleotide;
    // The exception must not pass through the engine's interface, so the caller sees a status and
    // can fetch the error itself later.
    EXPECT_EQ(TovinSeqSrcGetSequence(copy, &empty), kTovinSeqSrcError);
    TovinSequenceBlkFree(empty.seq_blk);
    // The failure happened in the copy, yet the original rethrows it too, because the kept error
    // is shared between them.
    EXPECT_THROW(SeqDbTovinSeqSrcRethrowError(s.src), CSeqDBException);
    EXPECT_THROW(SeqDbTovinSeqSrcRethrowError(copy), CSeqDBException);
    TovinSeqSrcFree(copy);

    const struct {
        std::string path;
        bool partial;
    } cases[] = {{s_Dbs().big, true}, {s_Dbs().small, false}, {s_Dbs().nucl, false}};
    for (const auto& c : cases) {
        CRef<CSeqDB> d(new CSeqDB(c.path, CSeqDB::eNucleotide));
        SSrc p(SeqDbTovinSeqSrcInit(d.GetPointer()));
        EXPECT_EQ(bool(TovinSeqSrcGetSupportsPartialFetching(p.src)), c.partial) << c.path;
    }
}

TEST(SeqDbSeqSrc, ChunksOfRangesAndOfLists)
{
    // Chunk 2 over five OIDs ends with a part-filled chunk, and 1024 takes them in one go. The odd
    // database has gaps, so its chunks must be lists of OIDs and not ranges.
    const struct {
        std::string path;
        unsigned chunk;
        std::vector<int> oids;
    } cases[] = {
        {s_Dbs().prot, 2, {0, 1, 2, 3, 4}},
        {s_Dbs().prot, 1024, {0, 1, 2, 3, 4}},
        {s_Dbs().odd, 1, {0, 2, 4}},
        {s_Dbs().odd, 2, {0, 2, 4}},
    };
    for (const auto& c : cases) {
        CRef<CSeqDB> db(new CSeqDB(c.path, CSeqDB::eProtein));
        SSrc s(SeqDbTovinSeqSrcInit(db.GetPointer()));
        EXPECT_EQ(s_Iterate(s.src, c.chunk), c.oids) << c.path << " " << c.chunk;
        // The position is kept in the source and not in the iterator, so a fresh iterator needs
        // this reset to begin at OID 0 again.
        TovinSeqSrcResetChunkIterator(s.src);
        EXPECT_EQ(s_Iterate(s.src, c.chunk), c.oids) << "after reset";
    }
}

TEST(SeqDbSeqSrc, CopiesShareTheBookmarkAcrossThreads)
{
    CRef<CSeqDB> db(new CSeqDB(s_Dbs().prot, CSeqDB::eProtein));
    SSrc s(SeqDbTovinSeqSrcInit(db.GetPointer()));
    TovinSeqSrcSetNumberOfThreads(s.src, 4);
    std::mutex lock;
    std::vector<int> all;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&]() {
            // Every thread works on its own copy and iterator, and chunk 1 makes them return to
            // the shared bookmark after each OID.
            TovinSeqSrc* copy = TovinSeqSrcCopy(s.src);
            TovinSeqSrcIterator* itr = TovinSeqSrcIteratorNewEx(1);
            std::vector<int> mine;
            for (int oid; (oid = TovinSeqSrcIteratorNext(copy, itr)) >= 0;) {
                TovinSeqSrcGetSeqArg arg = {};
                arg.ordinal_id = oid;
                arg.residue_encoding = eTovinEncodingProtein;
                // The length check catches a block that belongs to another OID. A failed fetch is
                // simply not recorded and shows up as a missing number in the final comparison.
                if (TovinSeqSrcGetSequence(copy, &arg) == 0 &&
                    arg.seq_blk->length == int(kConsensus[oid].size()))
                    mine.push_back(oid);
                TovinSeqSrcReleaseSequence(copy, &arg);
                TovinSequenceBlkFree(arg.seq_blk);
            }
            TovinSeqSrcIteratorFree(itr);
            TovinSeqSrcFree(copy);
            // The lock covers only the merging of results; iteration and fetching run without it,
            // since that is what the test is about.
            std::lock_guard<std::mutex> g(lock);
            all.insert(all.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Which thread gets which OID depends on timing, so the list is sorted first. An OID handed
    // out twice or lost would still make the lists differ.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SeqDbSeqSrc, OpenFailuresBecomeTheInitError)
{
    // Opening never throws to the caller here: a source comes back, and its init error tells what
    // went wrong.
    SSrc unknown_algo(SeqDbTovinSeqSrcInit(s_Dbs().prot, true, 0, 0, 7, eSoftSubjectMasking));
    char* text = TovinSeqSrcGetInitError(unknown_algo.src);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "Masking algorithm ID 7 is not supported in protein '" +
                                     s_Dbs().prot + "' TOVIN database");
    // The error text is a copy made for the caller, who has to free it.
    free(text);

    // The bounds 1 and 3 give OIDs 1 and 2, so the end is excluded. Algorithm 0 with masking off
    // is not looked up and raises no error.
    SSrc no_algo(SeqDbTovinSeqSrcInit(s_Dbs().prot, true, 1, 3, 0, eNoSubjectMasking));
    EXPECT_EQ(TovinSeqSrcGetInitError(no_algo.src), nullptr);
    EXPECT_EQ(s_Iterate(no_algo.src, 1024), (std::vector<int>{1, 2}));

    SSrc missing(SeqDbTovinSeqSrcInit(s_Dbs().dir.Path() + "/absent", true));
    text = TovinSeqSrcGetInitError(missing.src);
    ASSERT_NE(text, nullptr);
    // The wording belongs to the reader, so the test asks only for some text.
    EXPECT_NE(std::string(text), "");
    free(text);
    // Still a complete table.
    EXPECT_EQ(TovinSeqSrcGetSequence(missing.src, nullptr), kTovinSeqSrcError);
}

} // namespace
} // namespace tovin
} // namespace vorn
