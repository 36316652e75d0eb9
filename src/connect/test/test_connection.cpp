// The connection object over stacked connectors, and the socket, file and
// memory connectors.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_socket_connector.hpp>

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::RecvUntil;
using vorn_test::SendAll;

namespace {

/// A scripted connector: reads come from a text, writes time out or go to
/// a string, close reports a chosen status; every call is counted.
struct SStub {
    std::string input;
    std::string output;
    EIO_Status  write_status = eIO_Ok;
    EIO_Status  close_status = eIO_Ok;
    int reads = 0, zero_reads = 0, flushes = 0, opens = 0, closes = 0;
    bool destroyed = false;
};

SStub* s_Stub(CONNECTOR c) { return static_cast<SStub*>(c->handle); }

const char* s_StubType(CONNECTOR) { return "STUB"; }
char* s_StubDescr(CONNECTOR) { return strdup("stub:1"); }
EIO_Status s_StubOpen(CONNECTOR c, const STimeout*) { s_Stub(c)->opens++; return eIO_Ok; }
EIO_Status s_StubRead(CONNECTOR c, void* buf, size_t size, size_t* n, const STimeout*)
{
    SStub* s = s_Stub(c);
    s->reads++;
    if (!size) {
        s->zero_reads++;
        return eIO_Ok;
    }
    *n = std::min(size, s->input.size());
    std::memcpy(buf, s->input.data(), *n);
    s->input.erase(0, *n);
    return *n ? eIO_Ok : eIO_Closed;
}
EIO_Status s_StubWrite(CONNECTOR c, const void* buf, size_t size, size_t* n, const STimeout*)
{
    SStub* s = s_Stub(c);
    if (s->write_status != eIO_Ok)
        return s->write_status;
    s->output.append(static_cast<const char*>(buf), size);
    *n = size;
    return eIO_Ok;
}
EIO_Status s_StubFlush(CONNECTOR c, const STimeout*) { s_Stub(c)->flushes++; return eIO_Ok; }
EIO_Status s_StubClose(CONNECTOR c, const STimeout*)
{
    s_Stub(c)->closes++;
    return s_Stub(c)->close_status;
}
void s_StubSetup(CONNECTOR c)
{
    METACONN* m = c->meta;
    CONN_SET_METHOD(m, get_type, s_StubType, c);
    CONN_SET_METHOD(m, descr, s_StubDescr, c);
    CONN_SET_METHOD(m, open, s_StubOpen, c);
    CONN_SET_METHOD(m, read, s_StubRead, c);
    CONN_SET_METHOD(m, write, s_StubWrite, c);
    CONN_SET_METHOD(m, flush, s_StubFlush, c);
    CONN_SET_METHOD(m, close, s_StubClose, c);
    m->default_timeout = nullptr;
}
void s_StubDestroy(CONNECTOR c)
{
    s_Stub(c)->destroyed = true;
    delete c;
}

CONNECTOR s_MakeStub(SStub* s, FDestroy destroy = s_StubDestroy)
{
    CONNECTOR c = new SConnectorTag{};
    c->handle = s;
    c->setup = s_StubSetup;
    c->destroy = destroy;
    return c;
}

CONN s_Conn(CONNECTOR c)
{
    CONN conn = nullptr;
    EXPECT_EQ(CONN_Create(c, &conn), eIO_Ok);
    return conn;
}

}  // namespace

TEST(MetaConn, InsertRemove)
{
    METACONN meta{};
    SStub a, b;
    CONNECTOR cb = s_MakeStub(&b), ca = s_MakeStub(&a);
    ASSERT_EQ(METACONN_Insert(&meta, cb), eIO_Ok);
    {
        CLogCapture log;
        // Already in the stack (bottom: no next, but not free).
        EXPECT_EQ(METACONN_Insert(&meta, cb), eIO_Unknown);
        SConnectorTag nosetup{};
        EXPECT_EQ(METACONN_Insert(&meta, &nosetup), eIO_Unknown);
        EXPECT_EQ(log.Count("[METACONN_Insert]  Connector is in use/uninitable (connector"
                            " \"STUB\", error \"Unknown\")"), 2u) << log.All();
        SConnectorTag stranger{};
        EXPECT_EQ(METACONN_Remove(&meta, &stranger), eIO_Unknown);
        EXPECT_EQ(log.Count("Connector is not in connection"), 1u);
    }
    ASSERT_EQ(METACONN_Insert(&meta, ca), eIO_Ok);
    EXPECT_EQ(meta.list, ca);
    EXPECT_EQ(ca->next, cb);
    EXPECT_EQ(meta.c_read, ca);
    // Removing the bottom one pops the whole stack.
    EXPECT_EQ(METACONN_Remove(&meta, cb), eIO_Ok);
    EXPECT_TRUE(a.destroyed);
    EXPECT_TRUE(b.destroyed);
    EXPECT_EQ(meta.list, nullptr);
}

TEST(MetaConn, UpperConnectorKeepsLowerDescription)
{
    METACONN meta{};
    SStub s;
    ASSERT_EQ(METACONN_Insert(&meta, s_MakeStub(&s)), eIO_Ok);
    ASSERT_EQ(METACONN_Insert(&meta, MEMORY_CreateConnector()), eIO_Ok);
    char* d = meta.descr(meta.c_descr);
    EXPECT_STREQ(d, "stub:1");
    std::free(d);
    EXPECT_STREQ(meta.get_type(meta.c_get_type), "MEMORY");
    METACONN_Remove(&meta, nullptr);
    EXPECT_TRUE(s.destroyed);
}

TEST(Conn, MemoryConnectorLoopsBack)
{
    CONN conn = s_Conn(MEMORY_CreateConnector());
    EXPECT_STREQ(CONN_GetType(conn), "MEMORY");
    EXPECT_EQ(CONN_Status(conn, eIO_Read), eIO_Closed);   // never opened
    size_t n;
    ASSERT_EQ(CONN_Write(conn, "abc", 3, &n, eIO_WritePersist), eIO_Ok);
    char buf[10];
    EXPECT_EQ(CONN_Read(conn, buf, 10, &n, eIO_ReadPlain), eIO_Ok);
    EXPECT_EQ(std::string(buf, n), "abc");
    EXPECT_EQ(CONN_Read(conn, buf, 10, &n, eIO_ReadPlain), eIO_Closed);
    EXPECT_EQ(CONN_Write(conn, "x", 1, nullptr, eIO_WritePlain), eIO_InvalidArg);
    EXPECT_EQ(CONN_Close(conn), eIO_Ok);

    // Closing discards unread data, also in a buffer the caller passed in.
    BUF mine = nullptr;
    BUF_Write(&mine, "unread", 6);
    conn = s_Conn(MEMORY_CreateConnectorEx(mine, 0));
    ASSERT_EQ(CONN_Write(conn, "!", 1, &n, eIO_WritePlain), eIO_Ok);
    EXPECT_EQ(CONN_Close(conn), eIO_Ok);
    EXPECT_EQ(BUF_Size(mine), 0u);
    BUF_Destroy(mine);
}

TEST(Conn, PeekPushbackAndPositions)
{
    SStub s;
    s.input = "0123456789";
    CONN conn = s_Conn(s_MakeStub(&s));
    char a[4], b[4];
    size_t n;
    ASSERT_EQ(CONN_Read(conn, a, 4, &n, eIO_ReadPeek), eIO_Ok);
    ASSERT_EQ(CONN_Read(conn, b, 4, &n, eIO_ReadPlain), eIO_Ok);
    EXPECT_EQ(std::string(a, 4), std::string(b, 4));
    EXPECT_EQ(CONN_GetPosition(conn, eIO_Read), 4u);        // counted once
    ASSERT_EQ(CONN_Pushback(conn, "xy", 2), eIO_Ok);
    ASSERT_EQ(CONN_Read(conn, a, 4, &n, eIO_ReadPersist), eIO_Ok);
    EXPECT_EQ(std::string(a, 4), "xy45");
    EXPECT_EQ(CONN_GetPosition(conn, eIO_Open), 0u);
    EXPECT_EQ(CONN_GetPosition(conn, eIO_Read), 0u);

    // A zero-size read makes one connector pass and reports its status.
    int before = s.zero_reads;
    EXPECT_EQ(CONN_Read(conn, nullptr, 0, &n, eIO_ReadPlain), eIO_Ok);
    EXPECT_EQ(s.zero_reads, before + 1);
    CONN_Close(conn);
}

TEST(Conn, ReadLineCases)
{
    struct { std::string input; size_t size; std::vector<std::string> lines; } cases[] = {
        { "abcdefg\n", 5, { "abcde", "fg" } },
        { "ab\ncd", 16, { "ab", "cd" } },
        { "abcde\n", 5, { "abcde", "" } },
        // the line feed after a full line is not taken with it
        { "abcde\nfg\n", 5, { "abcde", "", "fg" } },
    };
    for (auto& c : cases) {
        SStub s;
        s.input = c.input;
        CONN conn = s_Conn(s_MakeStub(&s));
        for (size_t i = 0; i < c.lines.size(); ++i) {
            char line[16];
            std::memset(line, '#', sizeof(line));
            size_t n;
            CONN_ReadLine(conn, line, c.size, &n);
            EXPECT_EQ(std::string(line, n), c.lines[i]) << c.input << " #" << i;
            if (n < c.size) {
                EXPECT_EQ(line[n], '\0');
            }
        }
        CONN_Close(conn);
    }
}

TEST(Conn, FlushOnceBeforeReads)
{
    SStub s;
    s.input = "abc";
    CONN conn = s_Conn(s_MakeStub(&s));
    size_t n;
    char c;
    ASSERT_EQ(CONN_Write(conn, "w", 1, &n, eIO_WritePlain), eIO_Ok);
    ASSERT_EQ(CONN_Flush(conn), eIO_Ok);
    EXPECT_EQ(s.flushes, 1);
    CONN_Read(conn, &c, 1, &n, eIO_ReadPlain);
    EXPECT_EQ(s.flushes, 1);                      // nothing new written
    CONN_Write(conn, "w", 1, &n, eIO_WritePlain);
    CONN_Read(conn, &c, 1, &n, eIO_ReadPlain);
    EXPECT_EQ(s.flushes, 2);
    CONN_SetFlags(conn, fCONN_Untie);
    CONN_Write(conn, "w", 1, &n, eIO_WritePlain);
    CONN_Read(conn, &c, 1, &n, eIO_ReadPlain);
    EXPECT_EQ(s.flushes, 2);
    EXPECT_EQ(CONN_GetFlags(conn), static_cast<TCONN_Flags>(fCONN_Untie));
    CONN_Close(conn);
}

TEST(Conn, TimeoutLevelsCallbacksAndClose)
{
    SStub s;
    s.write_status = eIO_Timeout;
    CONN conn = s_Conn(s_MakeStub(&s));
    size_t n;
    {
        CLogCapture log;
        EXPECT_EQ(CONN_Write(conn, "x", 1, &n, eIO_WritePlain), eIO_Timeout);
        EXPECT_EQ(log.Count("ERROR: [CONN_Write(STUB; stub:1)]  Unable to write data: Timeout"),
                  1u) << log.All();
    }
    static const STimeout kZero = { 0, 0 };
    CONN_SetTimeout(conn, eIO_Write, &kZero);
    {
        CLogCapture log;
        EXPECT_EQ(CONN_Write(conn, "x", 1, &n, eIO_WritePlain), eIO_Timeout);
        EXPECT_EQ(log.Count("TRACE: [CONN_Write(STUB; stub:1)]  Unable to write data"), 1u)
            << log.All();
    }
    // A time-out callback may ask for another try, or cancel.
    struct SCount { int calls = 0; } count;
    SConnCallbackRec cb = { [](CONN, unsigned int type, void* d) -> EIO_Status {
        EXPECT_EQ(type, 6u);
        return ++static_cast<SCount*>(d)->calls < 3 ? eIO_Ok : eIO_Interrupt;
    }, &count };
    ASSERT_EQ(CONN_SetCallback(conn, eCONN_OnTimeout, &cb, nullptr), eIO_Ok);
    EXPECT_EQ(CONN_Write(conn, "x", 1, &n, eIO_WritePlain), eIO_Interrupt);
    EXPECT_EQ(count.calls, 3);
    EXPECT_EQ(CONN_Status(conn, eIO_Write), eIO_Interrupt);          // cancelled
    EXPECT_EQ(CONN_SetCallback(conn, static_cast<EConnCallbackType>(5), &cb, nullptr),
              eIO_InvalidArg);

    // Re-init without a connector closes the stack and keeps the handle.
    EXPECT_EQ(CONN_ReInit(conn, nullptr), eIO_Ok);
    EXPECT_TRUE(s.destroyed);
    EXPECT_EQ(CONN_Status(conn, eIO_Read), eIO_InvalidArg);     // unusable
    CONN_Close(conn);

    SStub t;
    t.input = "z";
    CONNECTOR ct = s_MakeStub(&t);
    conn = s_Conn(ct);
    char c;
    CONN_Read(conn, &c, 1, &n, eIO_ReadPlain);
    EXPECT_EQ(CONN_ReInit(conn, ct), eIO_Ok);
    EXPECT_EQ(t.closes, 1);
    EXPECT_EQ(CONN_Status(conn, eIO_Open), eIO_Closed);
    CONN_Read(conn, &c, 1, &n, eIO_ReadPlain);
    EXPECT_EQ(t.opens, 2);
    t.close_status = eIO_Closed;                 // reported closed: still fine
    EXPECT_EQ(CONN_Close(conn), eIO_Ok);
    EXPECT_TRUE(t.destroyed);

    static const STimeout kT = { 0, 0 };
    EXPECT_EQ(CONN_Wait(nullptr, eIO_Read, &kT), eIO_InvalidArg);
    EXPECT_EQ(CONN_Create(nullptr, &conn), eIO_InvalidArg);
}

TEST(Conn, SocketConnectorOverLoopback)
{
    CLoopbackServer server([](int fd, int) {
        std::string got = RecvUntil(fd, "\n");
        SendAll(fd, "echo:" + got);
    });
    CONN conn = s_Conn(SOCK_CreateConnectorEx("127.0.0.1", server.Port(), 1, "hi", 2, 0));
    static const STimeout kTwo = { 2, 0 };
    CONN_SetTimeout(conn, eIO_ReadWrite, &kTwo);
    size_t n;
    ASSERT_EQ(CONN_Write(conn, "\n", 1, &n, eIO_WritePlain), eIO_Ok);
    char line[32];
    ASSERT_EQ(CONN_ReadLine(conn, line, sizeof(line), &n), eIO_Ok);
    EXPECT_STREQ(line, "echo:hi");
    SOCK sock;
    ASSERT_EQ(CONN_GetSOCK(conn, &sock), eIO_Ok);
    EXPECT_NE(sock, nullptr);
    char* d = CONN_Description(conn);
    EXPECT_EQ(std::string(d), "127.0.0.1:" + std::to_string(server.Port()));
    std::free(d);
    CONN_Close(conn);

    // Port 0 never connects; failed attempts are counted in one message.
    conn = s_Conn(SOCK_CreateConnector("127.0.0.1", 0, 3));
    EXPECT_EQ(CONN_Read(conn, line, 1, &n, eIO_ReadPlain), eIO_Closed);
    CONN_Close(conn);
    LSOCK l;
    ASSERT_EQ(LSOCK_Create(0, 1, &l), eIO_Ok);
    unsigned short dead = LSOCK_GetPort(l, eNH_HostByteOrder);
    LSOCK_Close(l);
    CLogCapture log;
    conn = s_Conn(SOCK_CreateConnector("127.0.0.1", dead, 3));
    EXPECT_EQ(CONN_Read(conn, line, 1, &n, eIO_ReadPlain), eIO_Closed);
    EXPECT_EQ(log.Count("Too many failed attempts (3), giving up"), 1u) << log.All();
    CONN_Close(conn);
}

TEST(Conn, FileConnector)
{
    EXPECT_EQ(FILE_CreateConnector("", ""), nullptr);
    char in[] = "/tmp/vorn_finXXXXXX", out[] = "/tmp/vorn_foutXXXXXX";
    close(mkstemp(in));
    close(mkstemp(out));
    FILE* fp = std::fopen(in, "wb");
    std::fputs("0123456789abc", fp);
    std::fclose(fp);
    // The attribute record only applies with an output file.
    SFileConnAttrRec attr = { 0, 0, 10 };
    CONN conn = s_Conn(FILE_CreateConnectorEx(in, nullptr, &attr));
    char buf[32];
    size_t n;
    EXPECT_EQ(CONN_Wait(conn, eIO_Write, nullptr), eIO_Ok);
    ASSERT_EQ(CONN_Read(conn, buf, 3, &n, eIO_ReadPersist), eIO_Ok);
    EXPECT_EQ(std::string(buf, 3), "012");
    CONN_Close(conn);

    conn = s_Conn(FILE_CreateConnectorEx(in, out, &attr));
    ASSERT_EQ(CONN_Read(conn, buf, 3, &n, eIO_ReadPersist), eIO_Ok);
    EXPECT_EQ(std::string(buf, 3), "abc");
    ASSERT_EQ(CONN_Write(conn, "out", 3, &n, eIO_WritePersist), eIO_Ok);
    EXPECT_EQ(CONN_Read(conn, buf, 1, &n, eIO_ReadPlain), eIO_Closed);
    CONN_Close(conn);
    fp = std::fopen(out, "rb");
    n = std::fread(buf, 1, sizeof(buf), fp);
    std::fclose(fp);
    EXPECT_EQ(std::string(buf, n), "out");
    std::remove(in);
    std::remove(out);
}

TEST(Conn, StripToPatternOverAConnection)
{
    CONN conn = s_Conn(MEMORY_CreateConnector());
    size_t n;
    CONN_Write(conn, "head\r\n\r\nbody", 12, &n, eIO_WritePersist);
    BUF out = nullptr;
    ASSERT_EQ(CONN_StripToPattern(conn, "\r\n\r\n", 4, &out, &n), eIO_Ok);
    EXPECT_EQ(n, 8u);
    char buf[16];
    ASSERT_EQ(CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain), eIO_Ok);
    EXPECT_EQ(std::string(buf, n), "body");
    BUF_Destroy(out);
    CONN_Close(conn);
}
