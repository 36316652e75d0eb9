/*
 * Checks byte sources by draining the readers they open and comparing the text that comes out. A
 * source opens a reader, a reader can start a collector for a stretch of its input, and the
 * collector yields a new source. The tests follow that path through memory chains, files, file
 * regions and streams. Error paths are checked by exception code or captured diagnostics, and two
 * small writers put the writer collector through partial and refused writes.
 */
#include <util/bytesrc.hpp>
#include <util/util_exception.hpp>

#include "../../corelib/test/diag_test_util.hpp"

#include "util_test_files.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace vorn;

using vorn_test::CTempFile;

namespace {

// A read of 0 bytes is taken as the end. The three-byte buffer makes longer texts need several
// calls, so the reader must keep its place between them.
std::string s_ReadAll(CByteSourceReader& r)
{
    std::string out;
    char buf[3];
    size_t n;
    while ((n = r.Read(buf, sizeof(buf))) > 0) {
        out.append(buf, n);
    }
    return out;
}

// Passing the previous chunk to the constructor links the new one behind it. The head goes to the
// caller through first, which must be null on entry or it is left unchanged; the tail is returned.
// A source needs the head, since the chain runs forward from there.
CRef<CMemoryChunk> s_Chain(const std::vector<std::string>& parts,
                           CRef<CMemoryChunk>* first)
{
    CRef<CMemoryChunk> last;
    for (const std::string& p : parts) {
        last.Reset(new CMemoryChunk(p.data(), p.size(), last));
        if (!*first) {
            *first = last;
        }
    }
    return last;
}

} // namespace

TEST(ByteSource, MemoryChainReadsAcrossChunks)
{
    // The braces matter: with parentheses this line would declare a function.
    CMemoryByteSource empty{CConstRef<CMemoryChunk>()};
    CRef<CByteSourceReader> r0 = empty.Open();
    char c;
    EXPECT_EQ(0u, r0->Read(&c, 1));
    EXPECT_TRUE(r0->EndOfData());

    CRef<CMemoryChunk> first;
    // The empty middle chunk must be passed over, because a read of 0 bytes would look like the
    // end and "cde" would be lost.
    s_Chain({"ab", "", "cde"}, &first);
    CRef<CByteSource> src(new CMemoryByteSource(first));
    CRef<CByteSourceReader> r = src->Open();
    char buf[8];
    // Eight bytes are asked for, but the read stops at the end of the first chunk and gives 2.
    EXPECT_EQ(2u, r->Read(buf, 8));
    EXPECT_FALSE(r->EndOfData());           // successors remain
    EXPECT_EQ("cde", s_ReadAll(*r));
    EXPECT_TRUE(r->EndOfData());
    // a source opens any number of times
    EXPECT_EQ("abcde", s_ReadAll(*src->Open()));
}

TEST(ByteSource, LongChainReleasesWithoutDeepRecursion)
{
    CRef<CMemoryChunk> first;
    {
        // The inner scope drops the reference to the tail, so that afterwards the chain hangs from
        // its head alone and the Reset below takes down the whole million chunks.
        CRef<CMemoryChunk> last;
        for (int i = 0; i < 1000000; ++i) {
            last.Reset(new CMemoryChunk("x", 1, last));
            if (!first) first = last;
        }
    }
    first.Reset();   // would overflow the stack if released recursively
}

TEST(ByteSource, FileAndSubFile)
{
    CTempFile f("0123456789");
    EXPECT_THROW({
        CFileByteSource missing("/nonexistent/file", true);
        missing.Open();
    }, CUtilException);
    // This source reports the missing file from its constructor, without an Open call.
    try {
        CFStreamByteSource s("/nonexistent/file", false);
        FAIL();
    } catch (CUtilException& e) {
        EXPECT_EQ(CUtilException::eNoInput, e.GetErrCode());
        EXPECT_EQ("file not found: /nonexistent/file", e.GetMsg());
    }

    CRef<CFileByteSource> src(new CFileByteSource(f.Name(), true));
    EXPECT_EQ("0123456789", s_ReadAll(*src->Open()));
    // Four bytes from offset 3 of "0123456789" are "3456".
    CSubFileByteSource sub(*src, std::streampos(3), 4);
    EXPECT_EQ("3456", s_ReadAll(*sub.Open()));
    CSubFileByteSource none(*src, std::streampos(3), 0);
    CRef<CByteSourceReader> r = none.Open();
    EXPECT_TRUE(r->EndOfData());
    EXPECT_EQ("", s_ReadAll(*r));

    // a file collector with no chunk gives a region of length 0
    CRef<CByteSourceReader> fr = src->Open();
    char buf[4];
    // Reading four bytes puts the reader at offset 4. SubSource(1) then starts the region one byte
    // back, at offset 3, which is why the chunk added below is "3456".
    fr->Read(buf, 4);
    CRef<CSubSourceCollector> coll = fr->SubSource(1, CRef<CSubSourceCollector>());
    CRef<CByteSource> empty = coll->GetSource();
    EXPECT_EQ("", s_ReadAll(*empty->Open()));
    coll->AddChunk("3456", 4);
    EXPECT_EQ("3456", s_ReadAll(*coll->GetSource()->Open()));
}

TEST(ByteSource, StreamReaderPushbackAndSeek)
{
    std::istringstream in("hello world");
    CStreamByteSource src(in);
    CRef<CByteSourceReader> r = src.Open();
    char buf[5];
    ASSERT_EQ(5u, r->Read(buf, 5));
    // The capitals tell the pushed bytes from the stream's own. The three bytes are read first,
    // then the stream goes on after "hello", giving "HEL world".
    EXPECT_TRUE(r->Pushback("HEL", 3));
    EXPECT_EQ("HEL world", s_ReadAll(*r));
    EXPECT_TRUE(r->EndOfData());
    // Seeking must also work after the end has been reached; offset 6 is the 'w'.
    r->Seekg(std::streampos(6));
    EXPECT_EQ("world", s_ReadAll(*r));
}

TEST(ByteSource, DefaultPushbackAndSeekRefuse)
{
    CRef<CMemoryChunk> first;
    s_Chain({"abc"}, &first);
    // The source is a temporary that is gone after this statement, so the reader has to work
    // without it.
    CRef<CByteSourceReader> r = CMemoryByteSource(first).Open();
    vorn_test::CDiagCapture cap;
    EXPECT_TRUE(r->Pushback("x", 0));
    EXPECT_TRUE(cap.Posted().empty());
    EXPECT_FALSE(r->Pushback("xy", 2));
    cap.ExpectOne(eDiag_Error, 206, 1,
                  "CByteSourceReader::Pushback: unable to push back 2 byte(s)");
    try {
        r->Seekg(std::streampos(0));
        FAIL();
    } catch (CUtilException& e) {
        EXPECT_EQ(CUtilException::eWrongCommand, e.GetErrCode());
    }
}

TEST(ByteSource, CollectorsChainToParents)
{
    CRef<CSubSourceCollector> parent(new CMemorySourceCollector());
    CRef<CSubSourceCollector> child(new CMemorySourceCollector(parent));
    child->AddChunk("ab", 2);
    // Chunks given to the child are passed on to the parent too, so both end up with "abcd".
    child->AddChunk("cd", 2);
    EXPECT_EQ("abcd", s_ReadAll(*child->GetSource()->Open()));
    EXPECT_EQ("abcd", s_ReadAll(*parent->GetSource()->Open()));
    CMemorySourceCollector nothing;
    EXPECT_EQ("", s_ReadAll(*nothing.GetSource()->Open()));
}

namespace {
// Claims success while taking 0 bytes, which a caller that loops on success alone would repeat
// without end.
class CStuckWriter : public IWriter
{
public:
    ERW_Result Write(const void*, size_t, size_t* n) override { if (n) *n = 0; return eRW_Success; }
    ERW_Result Flush() override { return eRW_Success; }
};
// Takes at most two bytes a call, so "hello" needs three writes of 2, 2 and 1 bytes. A collector
// that ignored the count written would lose text.
class CStringWriter : public IWriter
{
public:
    ERW_Result Write(const void* b, size_t c, size_t* n) override
    {
        size_t take = c > 2 ? 2 : c;   // takes little at a time
        m_Out.append(static_cast<const char*>(b), take);
        if (n) *n = take;
        return eRW_Success;
    }
    ERW_Result Flush() override { return eRW_Success; }
    std::string m_Out;
};
} // namespace

TEST(ByteSource, WriterCollector)
{
    CStringWriter w;
    // The writer lives on the stack, so the collector must not take ownership of it.
    CWriterSourceCollector coll(&w, eNoOwnership, CRef<CSubSourceCollector>());
    coll.AddChunk("hello", 5);
    EXPECT_EQ("hello", w.m_Out);
    // The bytes went out to the writer and there is nothing to read back, so the source is null.
    EXPECT_TRUE(coll.GetSource().IsNull());

    // a writer that takes nothing ends in an error, not in an endless loop
    CStuckWriter stuck;
    coll.SetWriter(&stuck, eNoOwnership);
    EXPECT_THROW(coll.AddChunk("x", 1), CIOException);
}
