// Chunked memory buffer and reading up to a pattern.

#include <connect/vorn_buffer.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace vorn;

namespace {
std::string s_ReadAll(BUF buf)
{
    std::string s(BUF_Size(buf), '\0');
    s.resize(BUF_Read(buf, &s[0], s.size()));
    return s;
}

size_t s_Chunks(BUF buf)
{
    // A peek callback sees one chunk per call: take only the first piece
    // each time and step over it.
    size_t n = 0;
    for (size_t pos = 0; pos < BUF_Size(buf); ++n) {
        struct SFirst { size_t n = 0; bool seen = false; } f;
        BUF_PeekAtCB(buf, pos, [](void* d, const void*, size_t k) -> size_t {
            SFirst* p = static_cast<SFirst*>(d);
            if (p->seen) return 0;
            p->seen = true;
            p->n = k;
            return k;
        }, &f, BUF_Size(buf) - pos);
        pos += f.n;
    }
    return n;
}
}  // namespace

TEST(Buf, ChunkSizeRounding)
{
    struct { size_t in, out; } cases[] = { {1, 8}, {0, 1024}, {1000, 1000}, {1001, 1008} };
    for (auto& c : cases) {
        BUF b = nullptr;
        EXPECT_EQ(BUF_SetChunkSize(&b, c.in), c.out);
        BUF_Destroy(b);
    }
    EXPECT_EQ(BUF_Size(nullptr), 0u);
    BUF_Destroy(nullptr);
}

TEST(Buf, WritesFillTheTailChunkFirst)
{
    BUF b = nullptr;
    std::string data(1025, 'a');
    ASSERT_TRUE(BUF_Write(&b, data.data(), 1));
    EXPECT_EQ(s_Chunks(b), 1u);
    ASSERT_TRUE(BUF_Write(&b, data.data(), 1023));
    EXPECT_EQ(s_Chunks(b), 1u);
    ASSERT_TRUE(BUF_Write(&b, data.data(), 1));
    EXPECT_EQ(s_Chunks(b), 2u);
    EXPECT_EQ(BUF_Size(b), 1025u);
    EXPECT_FALSE(BUF_Write(&b, nullptr, 3));
    EXPECT_TRUE(BUF_Write(&b, nullptr, 0));
    BUF_Destroy(b);
}

TEST(Buf, AppendedMemoryHasNoRoom)
{
    BUF b = nullptr;
    static const char mine[] = "caller";
    ASSERT_TRUE(BUF_Append(&b, mine, 6));
    ASSERT_TRUE(BUF_Write(&b, "+w", 2));
    EXPECT_EQ(s_Chunks(b), 2u);
    ASSERT_TRUE(BUF_Prepend(&b, "pre-", 4));
    EXPECT_EQ(s_ReadAll(b), "pre-caller+w");

    // A zero-size append frees the handed-over block at once (leak checkers).
    ASSERT_TRUE(BUF_AppendEx(&b, std::malloc(16), 16, nullptr, 0));
    EXPECT_EQ(BUF_Size(b), 0u);
    // Handed-over blocks are freed when read up.
    char* block = static_cast<char*>(std::malloc(8));
    std::memcpy(block, "blockXYZ", 8);
    ASSERT_TRUE(BUF_AppendEx(&b, block, 8, block, 5));
    ASSERT_TRUE(BUF_Write(&b, "!!!", 3));    // fills the block's room
    EXPECT_EQ(s_Chunks(b), 1u);
    EXPECT_EQ(s_ReadAll(b), "block!!!");
    BUF_Destroy(b);
}

TEST(Buf, PushbackUsesReadRoom)
{
    BUF b = nullptr;
    std::string body(1024, 'z');
    for (size_t i = 0; i < 10; ++i)
        body[i] = static_cast<char>('a' + i);
    ASSERT_TRUE(BUF_Write(&b, body.data(), body.size()));
    char head[4];
    ASSERT_EQ(BUF_Read(b, head, 4), 4u);
    ASSERT_TRUE(BUF_Pushback(&b, "0123456789", 10));
    EXPECT_EQ(s_Chunks(b), 2u);                 // 6 new bytes before, 4 in the room
    EXPECT_EQ(BUF_Size(b), 1030u);
    std::string all = s_ReadAll(b);
    EXPECT_EQ(all.substr(0, 16), "0123456789efghij");

    ASSERT_TRUE(BUF_Pushback(&b, "xy", 2));     // empty buffer
    ASSERT_TRUE(BUF_Append(&b, "cm", 2));
    static const char mem[] = "ro";
    BUF c = nullptr;
    ASSERT_TRUE(BUF_Append(&c, mem, 2));
    ASSERT_TRUE(BUF_Pushback(&c, "pb", 2));     // head without room of its own
    EXPECT_EQ(s_ReadAll(c), "pbro");
    EXPECT_EQ(s_ReadAll(b), "xycm");
    BUF_Destroy(b);
    BUF_Destroy(c);
}

TEST(Buf, PeekReadEraseSplice)
{
    BUF b = nullptr;
    ASSERT_TRUE(BUF_Write(&b, "0123456789", 10));
    EXPECT_EQ(BUF_PeekAt(b, 7, nullptr, 5), 3u);
    EXPECT_EQ(BUF_PeekAt(b, 10, nullptr, 5), 0u);
    char tmp[4] = {};
    EXPECT_EQ(BUF_PeekAt(b, 8, tmp, 4), 2u);
    EXPECT_EQ(std::string(tmp, 2), "89");
    EXPECT_EQ(BUF_Read(b, nullptr, 100), 10u);

    BUF c = nullptr;
    ASSERT_TRUE(BUF_Write(&b, "ab", 2));
    ASSERT_TRUE(BUF_Append(&c, "cd", 2));
    ASSERT_TRUE(BUF_Splice(&b, c));
    EXPECT_EQ(BUF_Size(c), 0u);
    ASSERT_TRUE(BUF_Write(&b, "e", 1));
    EXPECT_EQ(s_ReadAll(b), "abcde");
    ASSERT_TRUE(BUF_Splice(&b, nullptr));
    ASSERT_TRUE(BUF_Write(&c, "gone", 4));
    BUF_Erase(c);
    EXPECT_EQ(BUF_Size(c), 0u);
    BUF_Destroy(b);
    BUF_Destroy(c);
}

TEST(Buf, StripToPattern)
{
    struct {
        const char* input;
        const char* pattern;
        const char* stripped;
        const char* rest;
        EIO_Status status;
    } cases[] = {
        { "HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody", "\r\n\r\n",
          "HTTP/1.0 200 OK\r\nA: b\r\n\r\n", "body", eIO_Ok },
        { "no pattern here", "\r\n\r\n", "no pattern here", "", eIO_Closed },
        { "xxabab", "ab", "xxab", "ab", eIO_Ok },
        { "\r\n", "\r\n", "\r\n", "", eIO_Ok },
    };
    for (auto& c : cases) {
        BUF in = nullptr, out = nullptr;
        ASSERT_TRUE(BUF_Write(&in, c.input, std::strlen(c.input)));
        size_t n = 0;
        EXPECT_EQ(BUF_StripToPattern(in, c.pattern, std::strlen(c.pattern), &out, &n),
                  c.status) << c.input;
        EXPECT_EQ(n, std::strlen(c.stripped));
        EXPECT_EQ(s_ReadAll(out), c.stripped);
        EXPECT_EQ(s_ReadAll(in), c.rest);
        BUF_Destroy(in);
        BUF_Destroy(out);
    }

    // A pattern split across read rounds: many small chunks of caller memory.
    BUF in = nullptr, out = nullptr;
    std::string big(5000, '.');
    big += "END";
    big += "tail";
    for (size_t i = 0; i < big.size(); i += 7)
        BUF_Append(&in, big.data() + i, std::min<size_t>(7, big.size() - i));
    size_t n;
    EXPECT_EQ(BUF_StripToPattern(in, "END", 3, &out, &n), eIO_Ok);
    EXPECT_EQ(n, 5003u);
    EXPECT_EQ(s_ReadAll(in), "tail");
    BUF_Destroy(out);

    // No pattern: a given size, or everything.
    out = nullptr;
    ASSERT_TRUE(BUF_Write(&in, "abcdef", 6));
    EXPECT_EQ(BUF_StripToPattern(in, nullptr, 4, &out, &n), eIO_Ok);
    EXPECT_EQ(s_ReadAll(out), "abcd");
    EXPECT_EQ(BUF_StripToPattern(in, nullptr, 0, nullptr, &n), eIO_Closed);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(BUF_StripToPattern(nullptr, "x", 1, nullptr, &n), eIO_InvalidArg);
    BUF_Destroy(in);
    BUF_Destroy(out);
}
