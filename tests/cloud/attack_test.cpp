// Hostile clients from 127.0.0.2 against the real yumbler-cloud while an honest client from
// 127.0.0.1 keeps asking: each attack runs a few seconds, and the honest client is answered
// within its budget throughout while the server's memory stays bounded.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "cloud/jwt.h"
#include "cloud_fixture.h"
#include "cloud_process.h"
#include "raw_client.h"

namespace cloudtest {
namespace {

using namespace std::chrono_literals;
using Stop = std::atomic<bool>;
constexpr const char* kAttacker = "127.0.0.2";

std::string tokenNow(const std::string& uid) {
    return cloud::signIdToken(kKey, uid, cloud::systemSeconds());
}

// Sockets that send the start of a request and then one more line each, without end.
void endlessHeaders(int port, const Stop& stop) {
    const std::string lines = [] {
        std::string text;
        while (text.size() < 64 * 1024) text += "X-Filler: " + std::string(90, 'f') + "\r\n";
        return text;
    }();
    std::vector<std::thread> sockets;
    for (int s = 0; s < 4; ++s) {
        sockets.emplace_back([&] {
            while (!stop) {
                const int fd = connectFrom(port, kAttacker);
                if (fd < 0) continue;
                bool open = sendAll(fd, "GET /ff_highscore.json HTTP/1.1\r\n");
                while (open && !stop) open = sendAll(fd, lines);
                ::close(fd);
            }
        });
    }
    for (std::thread& t : sockets) t.join();
}

// `count` sockets that each send `request` one byte every 100 ms, reconnecting when closed.
void trickle(int port, const Stop& stop, int count, const std::string& request) {
    struct Trickler {
        int fd = -1;
        size_t sent = 0;
    };
    std::vector<Trickler> sockets(static_cast<size_t>(count), Trickler{});
    while (!stop) {
        for (Trickler& t : sockets) {
            if (t.fd < 0) t.fd = connectFrom(port, kAttacker), t.sent = 0;
            if (t.fd < 0) continue;
            const char c = request[t.sent % request.size()];
            if (::send(t.fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
                ::close(t.fd);
                t.fd = -1;
            } else {
                ++t.sent;
            }
        }
        pollfd none{-1, 0, 0};
        ::poll(&none, 1, 100);
    }
    for (Trickler& t : sockets) {
        if (t.fd >= 0) ::close(t.fd);
    }
}

// `count` connections that each ask once and then hold the connection open, asking again on a
// new one whenever the server closes it.
void idleKeepAlive(int port, const Stop& stop, int count) {
    const std::string request = "GET /ff_highscore/idle.json HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<int> sockets(size_t(count), -1);
    while (!stop) {
        for (int& fd : sockets) {
            char buffer[4096];
            if (fd >= 0) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) ::close(fd), fd = -1;
            }
            if (fd < 0 && (fd = connectFrom(port, kAttacker)) >= 0) sendAll(fd, request);
        }
        pollfd none{-1, 0, 0};
        ::poll(&none, 1, 50);
    }
    for (int fd : sockets) {
        if (fd >= 0) ::close(fd);
    }
}

// `readers` clients reading the whole leaderboard over and over, each slowly.
void wholeNodeReaders(int port, const Stop& stop, int readers) {
    const std::string request =
        "GET /ff_highscore.json?auth=" + tokenNow("reader") + " HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r) {
        threads.emplace_back([&] {
            while (!stop) {
                const int fd = connectFrom(port, kAttacker);
                if (fd < 0) continue;
                const int small = 32 * 1024;
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                for (int round = 0; round < 3 && !stop && sendAll(fd, request); ++round) {
                    // a slow reader: 32 KiB every 5 ms, until the answer's closing brace
                    char buffer[32 * 1024];
                    for (ssize_t n; !stop && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                        if (buffer[n - 1] == '}') break;
                        pollfd none{-1, 0, 0};
                        ::poll(&none, 1, 5);
                    }
                }
                ::close(fd);
            }
        });
    }
    for (std::thread& t : threads) t.join();
}

// Players with scores, written as the game writes them.
void seedPlayers(int port, int players) {
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w) {
        writers.emplace_back([=] {
            httplib::Client http("127.0.0.1", port);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            for (int p = w; p < players; p += 8) {
                const std::string uid = "player" + std::to_string(p);
                http.Put("/ff_highscore/" + uid + ".json?auth=" + tokenNow(uid),
                         scoreRecord(uid, p, "Player " + std::to_string(p)).dump(),
                         "application/json");
            }
        });
    }
    for (std::thread& t : writers) t.join();
}

struct Attack {
    const char* name;
    std::function<void(int port, const Stop& stop)> run;
    int players = 0;           // on the leaderboard before the attack
    double budgetMs = 250;     // for the honest client's 99th percentile
    double residentMiB = 150;  // the most the server may hold meanwhile
};

const std::string kSlowBody =
    "PUT /ff_highscore/slow.json HTTP/1.1\r\nHost: x\r\nContent-Length: 9000\r\n\r\n" +
    std::string(9000, ' ');

class Attacks : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(Attacks, HonestClientsAreServedWhileTheyLast) {
    // the caps are lowered so that the attacks pass them at this scale
    const std::vector<std::string> limits = {"--secret-file",
                                             dir.file("secret"),
                                             "--max-connections-per-address",
                                             "100",
                                             "--request-timeout",
                                             "2",
                                             "--idle-timeout",
                                             "2",
                                             "--threads",
                                             "16"};
    std::ofstream(dir.file("secret")) << kKey;
    const Attack attacks[] = {
        {"endless headers", endlessHeaders},
        {"slow headers over the connection cap",
         [](int port, const Stop& stop) {
             trickle(port, stop, 300, "GET /ff_highscore.json HTTP/1.1\r\nX-Slow: 1\r\n");
         }},
        {"slow bodies over the connection cap",
         [](int port, const Stop& stop) { trickle(port, stop, 300, kSlowBody); }},
        {"idle keep-alive flood",
         [](int port, const Stop& stop) { idleKeepAlive(port, stop, 400); }},
        {"many concurrent reads of a large node",
         [](int port, const Stop& stop) { wholeNodeReaders(port, stop, 60); }, 20000},
    };
    int round = 0;
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        CloudProcess server(dir.file("data" + std::to_string(round++)), limits);
        ASSERT_GT(server.port(), 0);
        seedPlayers(server.port(), attack.players);
        const std::string honest = "/ff_highscore/honest.json?auth=" + tokenNow("honest");

        Stop stop{false};
        std::thread attacker([&] { attack.run(server.port(), stop); });
        std::vector<double> ms;
        double peakMiB = 0;
        int failed = 0;
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end) {
            const auto started = std::chrono::steady_clock::now();
            if (httpRequest(server.port(), "GET", honest).status != 200) ++failed;
            ms.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - started)
                             .count());
            peakMiB = std::max(peakMiB, server.residentMiB());
        }
        stop = true;
        attacker.join();
        std::sort(ms.begin(), ms.end());
        const double p99 = ms[ms.size() * 99 / 100];
        EXPECT_EQ(failed, 0);
        EXPECT_LE(p99, attack.budgetMs) << ms.size() << " honest requests";
        EXPECT_LE(peakMiB, attack.residentMiB);
        std::printf("%-40s honest p99 %6.1f ms of %zu, server at most %5.1f MiB\n", attack.name,
                    p99, ms.size(), peakMiB);
    }
}

}  // namespace
}  // namespace cloudtest
