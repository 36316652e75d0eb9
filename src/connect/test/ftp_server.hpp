#ifndef CONNECT_TEST_FTP_SERVER__HPP
#define CONNECT_TEST_FTP_SERVER__HPP

// The FTP stand-in the connection tests talk to on loopback.

#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorn_test {

/// A small FTP server: answers commands by a table; RETR sends `file`,
/// MLSD `listing`, STOR stores what arrives; PASV and EPSV open a data
/// listener on loopback; after PORT or EPRT the server connects to the
/// given port, always on 127.0.0.1.
struct SFtpServer {
    std::mutex               mutex;
    std::vector<std::string> commands;
    std::string              file = "file contents";
    std::string              stored;
    std::string              greeting = "220 ready\r\n";
    std::string              listing = "type=file; a\r\ntype=dir; b\r\n";
    long                     announce = -1;      // size told in the 150 reply
    bool                     connect_data = true;    // false: 150, but no data connection
    std::map<std::string, std::string> replies;   // verb -> reply lines
    CLoopbackServer          server;

    explicit SFtpServer(int conns = 1)
        : server([this](int fd, int) { x_Serve(fd); }, conns)
    {
    }
    unsigned short Port() const { return server.Port(); }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> g(mutex);
        return commands;
    }
    std::string Stored()
    {
        std::lock_guard<std::mutex> g(mutex);
        return stored;
    }

private:
    static int x_Listen(unsigned short* port)
    {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(l, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
        socklen_t len = sizeof(sin);
        getsockname(l, reinterpret_cast<sockaddr*>(&sin), &len);
        *port = ntohs(sin.sin_port);
        listen(l, 1);
        return l;
    }

    static int x_Accept(int l)
    {
        pollfd p = { l, POLLIN, 0 };
        return poll(&p, 1, 3000) > 0 ? accept(l, nullptr, nullptr) : -1;
    }

    static int x_ConnectTo(unsigned short port)
    {
        int d = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sin.sin_port = htons(port);
        if (connect(d, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0) {
            close(d);
            return -1;
        }
        return d;
    }

    /// The data connection of a transfer: accepted in passive mode, made
    /// by the server in active mode.
    int x_Data(int* listener, int* active_port)
    {
        int d = -1;
        if (*active_port > 0)
            d = x_ConnectTo(static_cast<unsigned short>(*active_port));
        else if (*listener >= 0)
            d = x_Accept(*listener);
        if (*listener >= 0)
            close(*listener);
        *listener = *active_port = -1;
        return d;
    }

    static void x_Close(int* fd)
    {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }

    /// A transfer: 150, the data (sent, or received into *got), 226.
    void x_Transfer(int fd, const std::string& reply, const std::string* send, std::string* got,
                    int* listener, int* active_port)
    {
        if (!connect_data) {
            SendAll(fd, reply);
            return;
        }
        int d = x_Data(listener, active_port);
        SendAll(fd, reply);
        if (send)
            SendAll(d, *send);
        else
            *got = RecvUntil(d, "", 3000);
        x_Close(&d);
        SendAll(fd, "226 done\r\n");
    }

    void x_Serve(int fd)
    {
        SendAll(fd, greeting);
        int listener = -1, active_port = -1;
        std::string pending;
        for (int i = 0; i < 50; ++i) {
            std::string got = pending + RecvUntil(fd, "\r\n", 3000);
            size_t e = got.find("\r\n");
            if (e == std::string::npos)
                break;
            std::string line = got.substr(0, e);
            pending = got.substr(e + 2);
            // the Telnet interrupt before ABOR (its out-of-band mark is gone)
            line.erase(0, std::min(line.find_first_not_of("\xff\xf4\xf2"), line.size()));
            {
                std::lock_guard<std::mutex> g(mutex);
                commands.push_back(line);
            }
            std::string verb = line.substr(0, line.find(' '));
            auto it = replies.find(verb);
            if (it != replies.end()) {
                SendAll(fd, it->second);
                continue;
            }
            if (verb == "USER") {
                SendAll(fd, "331 password please\r\n");
            } else if (verb == "PASS" || verb == "TYPE" || verb == "NOOP") {
                SendAll(fd, verb == "PASS" ? "230 in\r\n" : "200 ok\r\n");
            } else if (verb == "CWD") {
                SendAll(fd, "250 changed\r\n");
            } else if (verb == "PWD") {
                SendAll(fd, "257 \"/home/a \"\"b\"\"\" is current\r\n");
            } else if (verb == "PORT" || verb == "EPRT") {
                // PORT h1,h2,h3,h4,p1,p2 or EPRT |1|host|port|
                std::string arg = line.substr(5);
                if (verb == "PORT") {
                    size_t c = arg.find(',');
                    for (int k = 0; k < 3 && c != std::string::npos; ++k)
                        c = arg.find(',', c + 1);
                    unsigned p1 = 0, p2 = 0;
                    if (c != std::string::npos && std::sscanf(arg.c_str() + c, ",%u,%u", &p1, &p2) == 2)
                        active_port = static_cast<int>(p1 * 256 + p2);
                } else {
                    size_t c = arg.rfind('|', arg.size() - 2);
                    if (c != std::string::npos)
                        active_port = std::atoi(arg.c_str() + c + 1);
                }
                x_Close(&listener);
                SendAll(fd, "200 ok\r\n");
            } else if (verb == "ABOR") {
                x_Close(&listener);        // a waiting data connection is reset
                active_port = -1;
                SendAll(fd, "225 aborted\r\n");
            } else if (verb == "PASV") {
                unsigned short port;
                x_Close(&listener);
                active_port = -1;
                listener = x_Listen(&port);
                SendAll(fd, "227 Entering Passive Mode (7 x (127,0,0,1," + std::to_string(port >> 8)
                        + "," + std::to_string(port & 255) + ")\r\n");
            } else if (line == "EPSV ALL") {
                SendAll(fd, "200 EPSV ALL ok\r\n");
            } else if (verb == "EPSV") {
                unsigned short port;
                x_Close(&listener);
                active_port = -1;
                listener = x_Listen(&port);
                SendAll(fd, "229 Entering Extended Passive Mode (|||" + std::to_string(port)
                        + "|)\r\n");
            } else if (verb == "RETR") {
                long size = announce >= 0 ? announce : static_cast<long>(file.size());
                x_Transfer(fd, "150 Opening (" + std::to_string(size) + " bytes)\r\n", &file,
                           nullptr, &listener, &active_port);
            } else if (verb == "MLSD") {
                x_Transfer(fd, "150 listing\r\n", &listing, nullptr, &listener, &active_port);
            } else if (verb == "STOR") {
                std::string data;
                x_Transfer(fd, "150 go ahead\r\n", nullptr, &data, &listener, &active_port);
                std::lock_guard<std::mutex> g(mutex);
                stored = data;
            } else if (verb == "QUIT") {
                SendAll(fd, "221 bye\r\n");
                break;
            } else {
                SendAll(fd, "500 unknown\r\n");
            }
        }
        x_Close(&listener);
    }
};

}  // namespace vorn_test

#endif  // CONNECT_TEST_FTP_SERVER__HPP
