#include <objtools/data_loaders/velbrin/writer.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <util/bytesrc.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        if (!s.empty()) {
            s += ' ';
        }
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Hands out `size` bytes of 'x' and says whether it reached its end.
class CCountedReader : public CByteSourceReader
{
public:
    CCountedReader(size_t size, bool at_end) : m_Left(size), m_AtEnd(at_end) {}
    size_t Read(char* buffer, size_t length) override
    {
        ++m_Reads;
        size_t n = std::min(length, m_Left);
        std::fill(buffer, buffer + n, 'x');
        m_Left -= n;
        return n;
    }
    bool EndOfData(void) const override
    {
        ++m_EndAsked;
        return m_AtEnd;
    }
    int m_Reads = 0;
    mutable int m_EndAsked = 0;
private:
    size_t m_Left;
    bool m_AtEnd;
};

} // namespace

TEST(WriterStream, IntegersAndProcessorTags)
{
    struct {
        int value;
        const char* hex;
    } ints[] = {{-1, "FF FF FF FF"}, {1, "01 00 00 00"}, {0x49327370, "70 73 32 49"}};
    for (const auto& c : ints) {
        std::ostringstream out;
        CWriter::WriteInt(out, c.value);
        EXPECT_EQ(c.hex, Hex(out.str()));
    }
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    struct {
        int type;
        const char* hex;
    } tags[] = {
        {6, "06 00 00 00 73 32 44 49"},
        {9, "09 00 00 00 70 73 32 49"},
    };
    for (const auto& c : tags) {
        std::ostringstream out;
        CWriter::WriteProcessorTag(out, dispatcher->GetProcessor(c.type));
        EXPECT_EQ(c.hex, Hex(out.str()));
    }
}

TEST(WriterStream, ByteSourcesAreCopiedToTheirEnd)
{
    struct {
        size_t size;
        bool at_end;
        int reads;
        bool fails;
    } cases[] = {
        {0, true, 1, false},
        {8192, true, 2, false},
        {8193, true, 3, false},
        {100, false, 2, true},
    };
    for (const auto& c : cases) {
        CRef<CCountedReader> reader(new CCountedReader(c.size, c.at_end));
        std::ostringstream out;
        if (c.fails) {
            try {
                CWriter::WriteBytes(out, CRef<CByteSourceReader>(reader.GetPointer()));
                ADD_FAILURE() << c.size;
            } catch (const CLoaderException& e) {
                EXPECT_EQ(CLoaderException::eLoaderFailed, e.GetErrCode());
                EXPECT_EQ("Cannot store loaded blob in cache", e.GetMsg());
            }
        } else {
            CWriter::WriteBytes(out, CRef<CByteSourceReader>(reader.GetPointer()));
        }
        EXPECT_EQ(c.size, out.str().size());
        EXPECT_EQ(c.reads, reader->m_Reads) << c.size;
        EXPECT_EQ(1, reader->m_EndAsked) << c.size;
    }
}

TEST(WriterStream, OctetStringListsSkipEmptyPieces)
{
    std::vector<char> a{'a', 'b'}, empty, c{'c'};
    std::list<std::vector<char>*> chunks{&empty, &a, &empty, &c, &empty};
    std::ostringstream out;
    CWriter::WriteBytes(out, chunks);
    EXPECT_EQ("abc", out.str());
}
