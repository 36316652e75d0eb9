// Opening reader connections to a URL or a named service on 127.0.0.1.

#include <objtools/data_loaders/velbrin/reader_service.hpp>
#include <connect/vorn_socket_cxx.hpp>

#include "../../../../connect/test/loopback_server.hpp"
#include "scripted_reader.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

struct ReaderServiceTest : public ::testing::Test
{
    void SetUp(void) override { objects::testing::SwitchOffServiceMappers(); }
};

std::string Server(const vorn_test::CLoopbackServer& s)
{
    return "STANDALONE 127.0.0.1:" + std::to_string(s.Port());
}

} // namespace

TEST_F(ReaderServiceTest, UrlOrServiceName)
{
    vorn_test::CLoopbackServer http([](int, int) {}, 2, 10);
    std::string url = "http://127.0.0.1:" + std::to_string(http.Port()) + "/";
    struct {
        std::string name;
        bool http;
    } cases[] = {
        {url, true}, {"http://", true}, {"https://", true},
        {"HTTP://127.0.0.1/", false}, {"http:/", false}, {"RSNOSUCH", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReaderServiceConnector connector(c.name);
        CReaderServiceConnector::SConnInfo info = connector.Connect(0);
        ASSERT_TRUE(info.m_Stream);
        EXPECT_EQ(c.http, dynamic_cast<CConn_HttpStream*>(info.m_Stream.get()) != nullptr);
        EXPECT_EQ(nullptr, info.m_ServerInfo);
        // Without server info there is nothing to put on the skip list, so it stays empty.
        connector.RememberIfBad(info);
        EXPECT_EQ(0u, connector.GetSkipServerCount());
    }
}

// RememberIfBad() puts the server on the skip list and clears the pointer in the info, so a second
// call adds nothing. With two servers the list grows from 0 to 1 to 2, and the second Connect()
// has to pick the one not yet on it.
TEST_F(ReaderServiceTest, BadServersArePassedOverUntilNoneIsLeft)
{
    vorn_test::CLoopbackServer a([](int, int) {}, 4, 10);
    vorn_test::CLoopbackServer b([](int, int) {}, 4, 10);
    vorn_test::CEnvSettings env({{"RSSKIP_CONN_LOCAL_ENABLE", "1"},
                                 {"RSSKIP_CONN_LOCAL_SERVER_0", Server(a)},
                                 {"RSSKIP_CONN_LOCAL_SERVER_1", Server(b)}});
    CReaderServiceConnector connector("RSSKIP");
    std::set<unsigned short> ports;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CReaderServiceConnector::SConnInfo info = connector.Connect(0);
        ASSERT_TRUE(info.m_Stream);
        ASSERT_NE(nullptr, info.m_ServerInfo) << connector.GetConnDescription(*info.m_Stream);
        EXPECT_EQ(CSocketAPI::ntoa(info.m_ServerInfo->host), "127.0.0.1");
        ports.insert(info.m_ServerInfo->port);
        EXPECT_EQ(size_t(i), connector.GetSkipServerCount());
        connector.RememberIfBad(info);
        EXPECT_EQ(nullptr, info.m_ServerInfo);
        connector.RememberIfBad(info);
        EXPECT_EQ(size_t(i + 1), connector.GetSkipServerCount());
    }
    // Both servers were used, one after the other.
    EXPECT_EQ((std::set<unsigned short>{a.Port(), b.Port()}), ports);

    // Every server offered is skipped: none is reached and the list empties.
    CReaderServiceConnector::SConnInfo info = connector.Connect(0);
    EXPECT_EQ(nullptr, info.m_ServerInfo);
    EXPECT_EQ(0u, connector.GetSkipServerCount());
    // The failed connect emptied the list, so both servers can be tried again.
    info = connector.Connect(0);
    EXPECT_NE(nullptr, info.m_ServerInfo);
}

// The fraction becomes microseconds: 5 x 1.5 x 1.5 x 1.5 = 16.875 gives 16 s and 875000 us. These
// values have exact binary forms, so comparing for equality works.
TEST_F(ReaderServiceTest, TimeoutRecords)
{
    struct {
        double seconds;
        unsigned sec, usec;
    } cases[] = {{7.5, 7, 500000}, {5, 5, 0}, {5 * 1.5 * 1.5 * 1.5, 16, 875000}};
    for (auto& c : cases) {
        STimeout t;
        CReaderServiceConnector::x_SetTimeoutTo(&t, c.seconds);
        EXPECT_EQ(c.sec, t.sec);
        EXPECT_EQ(c.usec, t.usec);
    }
}
