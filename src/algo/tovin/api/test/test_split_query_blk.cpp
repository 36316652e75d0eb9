// The split-query record's wrapper, the context translation between chunks
// and the whole query, and the per-chunk query data.

#include "../../../../corelib/test/diag_test_util.hpp"

#include <algo/tovin/api/split_query_blk.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>

using namespace vorn;
using namespace vorn::tovin;
using vorn_test::CDiagCapture;

namespace {

// Query data that knows only lengths.
class CLengthsOnly : public ILocalQueryData
{
public:
    // One length per query; the number of lengths is also the number of queries.
    explicit CLengthsOnly(std::vector<size_t> lengths) : m_Lengths(std::move(lengths)) {}
    TOVIN_SequenceBlk* GetSequenceBlk(void) override { return nullptr; }
    TovinQueryInfo* GetQueryInfo(void) override { return nullptr; }
    size_t GetNumQueries(void) override { return m_Lengths.size(); }
    CConstRef<objects::CSeq_loc> GetSeq_loc(size_t) override
    {
        return CConstRef<objects::CSeq_loc>();
    }
    // at() turns an index past the last query into an exception instead of a read outside the
    // vector.
    size_t GetSeqLength(size_t index) override { return m_Lengths.at(index); }

private:
    std::vector<size_t> m_Lengths;
};

// Passes only when the call throws a std::runtime_error whose whole text equals the message. An
// exception of another type is not caught here and fails the calling test.
void s_ExpectRuntimeError(const std::function<void()>& call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(message, e.what());
    }
}

}  // namespace

TEST(SplitQueryBlk, ListsBoundsAndListing)
{
    CSplitQueryBlk blk(3, true);
    EXPECT_EQ(3u, blk.GetNumChunks());
    EXPECT_TRUE(SplitQueryBlk_AllowGap(blk.GetCStruct()));

    // Bounds that were never set read as the empty range from 0 to 0, without an error.
    const CRange<uint32_t> unset = blk.GetChunkBounds(2);
    EXPECT_EQ(0u, unset.GetFrom());
    EXPECT_EQ(0u, unset.GetToOpen());
    // The end is exclusive: the second number comes back from GetToOpen, so the last position in
    // this chunk is 24999.
    blk.SetChunkBounds(1, CRange<uint32_t>(12451, 25000));
    EXPECT_EQ(12451u, blk.GetChunkBounds(1).GetFrom());
    EXPECT_EQ(25000u, blk.GetChunkBounds(1).GetToOpen());

    // Query 1 is listed in two chunks, as a query cut by a chunk border would be. Chunk 2 is left
    // without entries to cover the empty lists below.
    blk.AddQueryToChunk(0, 0);
    blk.AddQueryToChunk(0, 1);
    blk.AddQueryToChunk(1, 1);
    blk.AddContextToChunk(0, 0);
    // The invalid context is stored like any other entry, so it takes up a position in the chunk's
    // list and prints as -1.
    blk.AddContextToChunk(0, kInvalidContext);
    blk.AddContextToChunk(1, 3);
    blk.AddContextOffsetToChunk(0, 0);
    // The largest 32-bit signed value has to come back unchanged.
    blk.AddContextOffsetToChunk(0, 2147483647);
    blk.AddContextOffsetToChunk(1, 9900);

    EXPECT_EQ(2u, blk.GetNumQueriesForChunk(0));
    EXPECT_EQ(0u, blk.GetNumQueriesForChunk(2));
    EXPECT_EQ((std::vector<size_t>{0, 1}), blk.GetQueryIndices(0));
    EXPECT_EQ((std::vector<int>{0, kInvalidContext}), blk.GetQueryContexts(0));
    EXPECT_EQ((std::vector<size_t>{0, 2147483647}), blk.GetContextOffsets(0));
    // A valid chunk with no entries gives an empty vector; only a chunk number out of range is an
    // error, as the next test shows.
    EXPECT_TRUE(blk.GetQueryIndices(2).empty());
    EXPECT_TRUE(blk.GetContextOffsets(2).empty());

    std::ostringstream out;
    out << blk;
    // The listing has three groups, with a blank line after the first two and none after the last.
    // An empty list still prints its label and the space after the equals sign. The bounds set
    // above do not appear.
    EXPECT_EQ("\nNumChunks = 3\n"
              "Chunk0Queries = 0, 1\nChunk1Queries = 1\nChunk2Queries = \n\n"
              "Chunk0Contexts = 0, -1\nChunk1Contexts = 3\nChunk2Contexts = \n\n"
              "Chunk0ContextOffsets = 0, 2147483647\nChunk1ContextOffsets = 9900\n"
              "Chunk2ContextOffsets = \n",
              out.str());
}

TEST(SplitQueryBlk, FailuresNameTheEngineStep)
{
    CSplitQueryBlk blk(2, false);
    // With two chunks the valid numbers are 0 and 1, so 2 is the first one out of range.
    const size_t   past = 2;
    s_ExpectRuntimeError([&] { blk.GetNumQueriesForChunk(past); },
                         "SplitQueryBlk_GetNumQueriesForChunk");
    s_ExpectRuntimeError([&] { blk.GetChunkBounds(past); }, "SplitQueryBlk_GetChunkBounds");
    s_ExpectRuntimeError([&] { blk.SetChunkBounds(past, CRange<uint32_t>(0, 1)); },
                         "SplitQueryBlk_SetChunkBounds");
    // The three calls that add an entry report a sentence, while the getters and the bounds setter
    // report the name of the step that failed.
    s_ExpectRuntimeError([&] { blk.AddQueryToChunk(past, 0); },
                         "Failed to add query to SplitQueryBlk");
    s_ExpectRuntimeError([&] { blk.AddContextToChunk(past, 0); },
                         "Failed to add context to SplitQueryBlk");
    s_ExpectRuntimeError([&] { blk.AddContextOffsetToChunk(past, 0); },
                         "Failed to add context offset to SplitQueryBlk");
    s_ExpectRuntimeError([&] { blk.GetQueryContexts(past); },
                         "SplitQueryBlk_GetQueryContextsForChunk");
    s_ExpectRuntimeError([&] { blk.GetQueryIndices(past); },
                         "SplitQueryBlk_GetQueryIndicesForChunk");
    s_ExpectRuntimeError([&] { blk.GetContextOffsets(past); },
                         "SplitQueryBlk_GetContextOffsetsForChunk");

    // Zero chunks is refused in the constructor itself, with a system exception that carries an
    // error code, not the plain runtime error of the calls above.
    try {
        CSplitQueryBlk none(0, false);
        ADD_FAILURE() << "a record of no chunks was made";
    } catch (const CTovinSystemException& e) {
        EXPECT_EQ(CTovinSystemException::eOutOfMemory, e.GetErrCode());
        EXPECT_EQ("SplitQueryBlkNew", e.GetMsg());
    }
}

TEST(SplitQueryBlk, OverlapNeverSetIsReported)
{
    CSplitQueryBlk blk(1, false);
    {
        // Reading an overlap that was never set does not throw: it returns 0 and posts exactly one
        // error. The inner block ends this capture before the next one starts.
        CDiagCapture diag(eDiag_Info);
        EXPECT_EQ(0u, blk.GetChunkOverlapSize());
        // An assertion that stops the test, because the next lines read element 0.
        ASSERT_EQ(1u, diag.Posted().size());
        EXPECT_EQ(eDiag_Error, diag.Posted()[0].severity);
        EXPECT_EQ("Query-splitting Chunk overlap size was not set", diag.Posted()[0].text);
    }
    blk.SetChunkOverlapSize(100);
    // A new capture, so only messages from the second read are counted.
    CDiagCapture diag(eDiag_Info);
    EXPECT_EQ(100u, blk.GetChunkOverlapSize());
    EXPECT_TRUE(diag.Posted().empty());
}

TEST(SplitQueryBlk, ContextTranslation)
{
    // Absolute context 1 is held by chunks 0, 1 and 2; context 4 by chunks
    // 0 and 2 only; chunk 1 lists context 5 twice.
    CSplitQueryBlk blk(3, true);
    // The position in a chunk's list is the context number inside that chunk. Chunk 0 therefore
    // maps 0 to 1 and 1 to 4.
    for (int c : {1, 4})
        blk.AddContextToChunk(0, c);
    // Position 0 holds no valid context, so the valid ones start at position 1; absolute 5 sits at
    // positions 2 and 3.
    for (int c : {kInvalidContext, 1, 5, 5})
        blk.AddContextToChunk(1, c);
    // The reverse order of chunk 0, so the same absolute context has different local numbers in
    // the two chunks.
    for (int c : {4, 1})
        blk.AddContextToChunk(2, c);
    CContextTranslator tr(blk);

    EXPECT_EQ(5, tr.GetAbsoluteContext(1, 2));
    // Of the two positions that hold 5, the first one is returned.
    EXPECT_EQ(2, tr.GetContextInChunk(1, 5));
    EXPECT_EQ(kInvalidContext, tr.GetContextInChunk(0, 5));
    // Chunks 2, 1 and 0 all hold absolute context 1, so the unbroken run reaches back to chunk 0.
    EXPECT_EQ(0, tr.GetStartingChunk(2, 1));    // absolute 1
    // The run must be unbroken: chunk 0 holds absolute 4 too, but chunk 1 does not, so the answer
    // stays at chunk 2.
    EXPECT_EQ(2, tr.GetStartingChunk(2, 0));    // absolute 4, not in chunk 1
    // Local context 0 of chunk 1 is the invalid entry, and it has no starting chunk.
    EXPECT_EQ(kInvalidContext, tr.GetStartingChunk(1, 0));
    EXPECT_EQ(1, tr.GetStartingChunk(1, 2));

    std::ostringstream out;
    out << tr;
    EXPECT_EQ("", out.str());
}

TEST(SplitQueryBlk, QueryDataPerChunk)
{
    // Query 0 in chunk 0; query 1 in chunks 1 and 2; two contexts a query.
    CSplitQueryBlk blk(3, true);
    // Chunk 0 holds both queries, so its local contexts 0 and 1 belong to query 0, and 2 and 3 to
    // query 1.
    blk.AddQueryToChunk(0, 0);
    blk.AddQueryToChunk(0, 1);
    blk.AddQueryToChunk(1, 1);
    blk.AddQueryToChunk(2, 1);
    // The third query, 700 long, is placed in no chunk; it serves the -1 case at the end.
    CQueryDataPerChunk data(blk, eProgTovinn,
                            CRef<ILocalQueryData>(new CLengthsOnly({300, 500, 700})));
    EXPECT_EQ(300u, data.GetQueryLength(0));
    EXPECT_EQ(500u, data.GetQueryLength(1));
    // With two arguments the call takes a chunk and a local context: 3 / 2 = 1 picks the second
    // query listed in chunk 0.
    EXPECT_EQ(500u, data.GetQueryLength(0, 3));  // chunk 0, second query's minus strand
    EXPECT_EQ(0, data.GetLastChunk(0));
    EXPECT_EQ(2, data.GetLastChunk(1));
    // The same question asked again must give the same answer.
    EXPECT_EQ(2, data.GetLastChunk(1));
    // Chunk 1 lists only query 1, so its local context 1 belongs to that query, whose last chunk
    // is 2.
    EXPECT_EQ(2, data.GetLastChunk(1, 1));
    // A query that no chunk lists gives -1 and no error.
    EXPECT_EQ(-1, data.GetLastChunk(2));
}
