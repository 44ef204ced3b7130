// What every HTTP client may rely on: refusals that say why and what to do, limits answered
// with their own status, and pipelined requests answered in order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "cloud_fixture.h"
#include "raw_client.h"

namespace cloudtest {
namespace {

class HttpContract : public CloudTest {};

// The status of each answer in `raw`, in order.
std::vector<int> statuses(const std::string& raw) {
    std::vector<int> out;
    const std::regex line("HTTP/1\\.[01] (\\d{3}) ");
    for (auto it = std::sregex_iterator(raw.begin(), raw.end(), line); it != std::sregex_iterator();
         ++it) {
        out.push_back(std::stoi((*it)[1]));
    }
    return out;
}

TEST_F(HttpContract, RefusalsCarryTheirStatusAndHeaders) {
    // each request asks to close after its answer, so that the answer's time is measured
    const std::string host = "Host: 127.0.0.1\r\nConnection: close\r\n";
    const std::string record = scoreRecord("alice1", 5).dump();
    const struct {
        const char* what;
        std::string request;
        int status;
        std::string header;  // a line the answer must hold; empty: none
    } cases[] = {
        {"TRACE", "TRACE /ff_highscore.json HTTP/1.1\r\n" + host + "\r\n", 405,
         "Allow: GET, HEAD, PUT, PATCH, DELETE"},
        {"CONNECT", "CONNECT 127.0.0.1:443 HTTP/1.1\r\n" + host + "\r\n", 405, ""},
        {"an unknown method", "BREW /games/v1/register HTTP/1.1\r\n" + host + "\r\n", 405,
         "Allow: POST"},
        {"GET of a POST endpoint", "GET /games/v1/register HTTP/1.1\r\n" + host + "\r\n", 405,
         "Allow: POST"},
        {"DELETE of a GET endpoint", "DELETE /auth/v1/user HTTP/1.1\r\n" + host + "\r\n", 405,
         "Allow: GET, HEAD"},
        {"no bearer token", "GET /auth/v1/user HTTP/1.1\r\n" + host + "\r\n", 401,
         "WWW-Authenticate: Bearer realm=\"yumbler\""},
        {"a wrong bearer token",
         "GET /auth/v1/user HTTP/1.1\r\n" + host + "Authorization: Bearer nonsense\r\n\r\n", 401,
         "WWW-Authenticate: Bearer realm=\"yumbler\", error=\"invalid_token\""},
        {"a database read without a token", "GET /ff_highscore.json HTTP/1.1\r\n" + host + "\r\n",
         401, "WWW-Authenticate: Bearer realm=\"yumbler database\""},
        {"a wrong database token",
         "GET /ff_highscore.json?auth=nonsense HTTP/1.1\r\n" + host + "\r\n", 401,
         "WWW-Authenticate: Bearer realm=\"yumbler database\", error=\"invalid_token\""},
        {"two different lengths",
         "PUT /ff_highscore/alice1.json HTTP/1.1\r\n" + host +
             "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         400, ""},
        {"a body without a length",
         "PUT /ff_highscore/alice1.json HTTP/1.1\r\n" + host + "\r\n" + record, 411, ""},
        {"a length over the limit, body unsent",
         "PUT /ff_highscore/alice1.json HTTP/1.1\r\n" + host + "Content-Length: 20000\r\n\r\n", 413,
         ""},
        {"a request line over the limit",
         "GET /" + std::string(10000, 'a') + ".json HTTP/1.1\r\n" + host + "\r\n", 414, ""},
        {"a request line over the connection's memory",
         "GET /" + std::string(40000, 'a') + ".json HTTP/1.1\r\n" + host + "\r\n", 414, ""},
        {"too many header lines",
         "GET /ff_highscore.json HTTP/1.1\r\n" + host +
             [] {
                 std::string lines;
                 for (int i = 0; i < 200; ++i) lines += "X-Filler-" + std::to_string(i) + ": 1\r\n";
                 return lines;
             }() +
             "\r\n",
         431, ""},
        {"a header over the limit",
         "GET /ff_highscore.json HTTP/1.1\r\n" + host + "X-Big: " + std::string(20000, 'b') +
             "\r\n\r\n",
         431, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto started = std::chrono::steady_clock::now();
        const std::string raw = rawExchange(server->port(), c.request);
        // a refusal comes at once, never after a timeout
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        ASSERT_FALSE(statuses(raw).empty()) << raw;
        EXPECT_EQ(statuses(raw).front(), c.status) << raw;
        if (!c.header.empty()) {
            EXPECT_NE(raw.find(c.header + "\r\n"), std::string::npos) << raw;
        }
    }
}

// Requests that could be read two ways, or not at all: each is answered once, at once, with its
// status and a JSON error, and its connection closed, so that nothing after it is read as a
// request of its own.
TEST_F(HttpContract, MalformedRequestsAreAnsweredOnceAndClosed) {
    using namespace std::string_literals;
    const std::string put = "PUT /ff_highscore/alice1.json HTTP/1.1\r\nHost: x\r\n";
    const std::string chunked = put + "Transfer-Encoding: chunked\r\n\r\n";
    // what a smuggler hides behind the malformed request
    const std::string hidden = "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n";
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"Content-Length with Transfer-Encoding",
         put + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"a negative length", put + "Content-Length: -5\r\n\r\n", 400},
        {"a signed length", put + "Content-Length: +2\r\n\r\n{}", 400},
        {"a list of lengths", put + "Content-Length: 2, 2\r\n\r\n{}", 400},
        {"a length of 2^64", put + "Content-Length: 18446744073709551616\r\n\r\n", 413},
        {"a chunk extension of 100 KB",
         chunked + "2;" + std::string(100'000, 'e') + "\r\n{}\r\n0\r\n\r\n", 400},
        {"a chunk size that is not hex", chunked + "zz\r\n{}\r\n0\r\n\r\n", 400},
        {"a chunk without its CR LF", chunked + "2\r\n{}XX0\r\n\r\n", 400},
        {"chunked, then identity",
         put + "Transfer-Encoding: chunked, identity\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 400},
        {"gzip, then chunked", put + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         501},
        {"bare LF line ends", "GET /nowhere HTTP/1.1\nHost: x\n\n", 400},
        {"a bare CR in a header value", "GET /nowhere HTTP/1.1\r\nHost: x\r\nX-A: a\rb\r\n\r\n",
         400},
        {"a NUL in a header value", "GET /nowhere HTTP/1.1\r\nHost: x\r\nX-A: a\0b\r\n\r\n"s, 400},
        {"HTTP/1.1 without Host", "GET /nowhere HTTP/1.1\r\n\r\n", 400},
        {"two Hosts", "GET /nowhere HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400},
        {"a space before the colon", "GET /nowhere HTTP/1.1\r\nHost: x\r\nX-A : b\r\n\r\n", 400},
        {"a folded header line", "GET /nowhere HTTP/1.1\r\nHost: x\r\nX-A: b\r\n c\r\n\r\n", 400},
        {"an unknown HTTP version", "GET /nowhere HTTP/2.7\r\nHost: x\r\n\r\n", 505},
        {"no request line at all", "\x16\x03\x01 hello\r\n\r\n", 400},
        {"an expectation not known", "GET /nowhere HTTP/1.1\r\nHost: x\r\nExpect: 200-ok\r\n\r\n",
         417},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto started = std::chrono::steady_clock::now();
        const std::string raw = rawExchange(server->port(), c.request + hidden);
        // answered at once, and closed at once: never left to the idle timeout
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_EQ(statuses(raw), std::vector<int>{c.status}) << raw;
        EXPECT_NE(raw.find("\r\nConnection: close\r\n"), std::string::npos) << raw;
        const nlohmann::json body =
            nlohmann::json::parse(raw.substr(raw.find("\r\n\r\n") + 4), nullptr, false);
        EXPECT_TRUE(body.is_object() && body["error"].is_string()) << raw;
    }
}

// The framings a client may use are all read: chunks (with an extension and a trailer), a
// length, an empty line before the request, and a body sent only once the server asks for it.
TEST_F(HttpContract, EveryLawfulFramingIsRead) {
    const std::string record = scoreRecord("alice1", 9).dump();
    const std::string put = "PUT /ff_highscore/alice1.json?auth=" + token("alice1") +
                            " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    const auto hex = [](size_t n) {
        char text[20];
        std::snprintf(text, sizeof text, "%zx", n);
        return std::string(text);
    };
    const std::string half = record.substr(0, 10), rest = record.substr(10);
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"chunks", put + "Transfer-Encoding: chunked\r\n\r\n" + hex(half.size()) + ";x=1\r\n" +
                       half + "\r\n" + hex(rest.size()) + "\r\n" + rest +
                       "\r\n0\r\nX-Trailer: t\r\n\r\n"},
        {"a length after an empty line",
         "\r\n" + put + "Content-Length: " + std::to_string(record.size()) + "\r\n\r\n" + record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string raw = rawExchange(server->port(), c.request);
        EXPECT_EQ(statuses(raw), std::vector<int>{200}) << raw;
        EXPECT_TRUE(raw.ends_with(record)) << raw;
    }

    // the body comes only after "100 Continue"
    const int fd = connectFrom(server->port());
    sendAll(fd, put + "Expect: 100-continue\r\nContent-Length: " + std::to_string(record.size()) +
                    "\r\n\r\n");
    EXPECT_EQ(receiveAll(fd, std::chrono::milliseconds(500)), "HTTP/1.1 100 Continue\r\n\r\n");
    sendAll(fd, record);
    EXPECT_EQ(statuses(receiveAll(fd, std::chrono::seconds(3))), std::vector<int>{200});
    ::close(fd);
}

TEST_F(HttpContract, PipelinedRequestsAreAnsweredInOrder) {
    const std::string t = token("alice1");
    const std::string put = scoreRecord("alice1", 7).dump();
    const std::string requests =
        "PUT /ff_highscore/alice1.json?auth=" + t +
        " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(put.size()) + "\r\n\r\n" + put +
        "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n" + "GET /ff_highscore/alice1.json?auth=" + t +
        " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string raw = rawExchange(server->port(), requests);
    EXPECT_EQ(statuses(raw), (std::vector<int>{200, 404, 200})) << raw;
    EXPECT_TRUE(raw.ends_with(put)) << raw;
}

TEST_F(HttpContract, HeadAnswersAsGetWithoutTheBody) {
    const std::string t = token("alice1");
    ASSERT_EQ(
        call("PUT", "/ff_highscore/alice1.json?auth=" + t, scoreRecord("alice1", 3).dump()).status,
        200);
    const std::string raw =
        rawExchange(server->port(), "HEAD /ff_highscore/alice1.json?auth=" + t +
                                        " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statuses(raw), std::vector<int>{200}) << raw;
    EXPECT_TRUE(raw.ends_with("\r\n\r\n")) << raw;
}

TEST_F(HttpContract, MetricsCountRequestsByRouteAndStatus) {
    call("GET", "/ff_highscore.json");
    call("GET", "/ff_highscore.json");
    call("POST", "/games/v1/register", "{}");
    const Reply metrics = call("GET", "/metrics");
    ASSERT_EQ(metrics.status, 200);
    for (const char* line : {
             "yumbler_cloud_requests_total{route=\"database\",status=\"401\"} 2\n",
             "yumbler_cloud_requests_total{route=\"/games/v1/register\",status=\"400\"} 1\n",
             "yumbler_cloud_request_seconds_count 3\n",
             "yumbler_cloud_store_seconds_bucket{le=\"+Inf\"}",
         }) {
        EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body;
    }
    // the connections closed before are no longer open, once the server has seen them close
    bool onlyItself = false;
    for (int tries = 0; tries < 50 && !onlyItself; ++tries) {
        onlyItself = call("GET", "/metrics").body.find("yumbler_cloud_open_connections 1\n") !=
                     std::string::npos;
    }
    EXPECT_TRUE(onlyItself);
}

TEST(MetricsToken, OnlyTheBearerOfTheTokenReadsTheMetrics) {
    TempDir dir;
    writePrivate(dir.file("token"), "a token of the metrics scraper\n");
    cloud::ServerOptions options;
    options.dataDir = dir.file("data");
    options.metricsTokenFile = dir.file("token");
    std::string error;
    const auto server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;
    const auto metrics = [&](const std::vector<std::string>& headers) {
        return httpRequest(server->port(), "GET", "/metrics", "", headers).status;
    };
    EXPECT_EQ(metrics({}), 401);
    EXPECT_EQ(metrics({"Authorization: Bearer a token of the metrics scrape"}), 401);
    EXPECT_EQ(metrics({"Authorization: Bearer a token of the metrics scraper"}), 200);
    EXPECT_EQ(httpRequest(server->port(), "GET", "/healthz").status, 200);  // open to all

    // a token that others may read is refused at start
    ::chmod(dir.file("token").c_str(), 0644);
    options.dataDir = dir.file("other");
    EXPECT_FALSE(cloud::Server::start(options, error));
}

TEST(ConnectionLimits, ASlowRequestTimesOutAndConnectionsOverTheCapAreClosedAtOnce) {
    TempDir dir;
    cloud::ServerOptions options;
    options.dataDir = dir.file("data");
    options.requestSeconds = 1;
    options.maxConnectionsPerAddress = 2;
    std::string error;
    const auto server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;

    // two connections from one address are served; the third is closed before it can ask
    const std::string ask = "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n";
    const int first = connectFrom(server->port());
    sendAll(first, ask);
    EXPECT_EQ(statuses(receiveAll(first, std::chrono::milliseconds(300))), std::vector<int>{404});
    const int second = connectFrom(server->port());
    sendAll(second, ask);
    EXPECT_EQ(statuses(receiveAll(second, std::chrono::milliseconds(300))), std::vector<int>{404});
    const int third = connectFrom(server->port());
    pollfd p{third, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char byte;
    EXPECT_LE(::recv(third, &byte, 1, 0), 0);

    // from another address, a request that never ends is answered 408 when its second is up
    const int slow = connectFrom(server->port(), "127.0.0.2");
    const auto started = std::chrono::steady_clock::now();
    sendAll(slow, "GET /ff_highscore.json HTTP/1.1\r\nHost: x\r\n");
    const std::string late = receiveAll(slow, std::chrono::seconds(5));
    EXPECT_TRUE(late.starts_with("HTTP/1.1 408 ")) << late;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    for (int fd : {first, second, third, slow}) ::close(fd);
}

// The server's answer on `fd` to a request with nothing to find, or empty when it closed it.
std::string askNowhere(int fd) {
    sendAll(fd, "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
    pollfd p{fd, POLLIN, 0};
    char buffer[512];
    const ssize_t n = ::poll(&p, 1, 2000) == 1 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// True when the server closes `fd` within two seconds.
bool closedByServer(int fd) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    return ::poll(&p, 1, 2000) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

TEST(ConnectionLimits, AtTheGlobalCapTheAddressHoldingMostGivesUpAnIdleConnection) {
    TempDir dir;
    cloud::ServerOptions options;
    options.dataDir = dir.file("data");
    options.maxConnections = 6;
    options.maxConnectionsPerAddress = 5;
    std::string error;
    const auto server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;

    // an attacker holds five: the first in the middle of a request, the others idle
    std::vector<int> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(connectFrom(server->port(), "127.0.0.2"));
        ASSERT_TRUE(askNowhere(held.back()).starts_with("HTTP/1.1 404")) << i;
    }
    sendAll(held[0], "GET /nowhere HTTP/1.1\r\n");
    const int player = connectFrom(server->port());
    ASSERT_TRUE(askNowhere(player).starts_with("HTTP/1.1 404"));

    // the cap is reached: a new player gets in, and the attacker loses an idle connection
    const int newcomer = connectFrom(server->port(), "127.0.0.3");
    EXPECT_TRUE(askNowhere(newcomer).starts_with("HTTP/1.1 404"));
    EXPECT_TRUE(closedByServer(held[1]));
    // the request under way goes on, and the players keep theirs
    sendAll(held[0], "Host: x\r\n\r\n");
    char buffer[64];
    EXPECT_GT(::recv(held[0], buffer, sizeof buffer, 0), 0);
    EXPECT_TRUE(askNowhere(player).starts_with("HTTP/1.1 404"));

    // room is made while the largest would still hold more than the newcomer's address
    const int second = connectFrom(server->port(), "127.0.0.3");
    EXPECT_TRUE(askNowhere(second).starts_with("HTTP/1.1 404")) << "the attacker held 4";
    const int third = connectFrom(server->port(), "127.0.0.3");
    EXPECT_TRUE(askNowhere(third).empty()) << "both would hold 3";
    for (int fd : held) ::close(fd);
    for (int fd : {player, newcomer, second, third}) ::close(fd);
}

TEST(ConnectionLimits, AReaderSlowerThanTheLeastRateIsClosed) {
    TempDir dir;
    const std::string data = dir.file("data");
    std::filesystem::create_directory(data);
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    {
        // a node of 8 MB, far more than the sockets between can hold
        std::string error;
        auto store = cloud::openSqliteStore({.file = data + "/cloud.db", .durable = false}, error);
        ASSERT_TRUE(store) << error;
        const std::string big = json(std::string(100'000, 'n')).dump();
        for (int i = 0; i < 80; ++i) {
            store->updateChild("ff_highscore", "player" + std::to_string(i),
                               [&](const auto&) { return big; });
        }
    }
    writePrivate(dir.file("secret"), kKey + "\n");
    cloud::ServerOptions options;
    options.dataDir = data;
    options.secretFile = dir.file("secret");
    options.idleSeconds = 1;
    options.minSendBytesPerSecond = 1024 * 1024;
    std::string error;
    const auto server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;
    const std::string ask = "GET /ff_highscore.json?auth=" +
                            cloud::signIdToken(kKey, "reader", cloud::systemSeconds()) +
                            " HTTP/1.1\r\nHost: x\r\n\r\n";

    // one reader takes 64 KiB a second, far below the least rate; one reads as fast as it can
    const auto read = [&](bool slow) {
        const int fd = connectFrom(server->port());
        const int small = 16 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sendAll(fd, ask);
        size_t got = 0;
        char buffer[4096];
        const auto started = std::chrono::steady_clock::now();
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            got += size_t(n);
            if (buffer[n - 1] == '}') break;
            if (slow) {
                pollfd none{-1, 0, 0};
                ::poll(&none, 1, 60);
            }
        }
        ::close(fd);
        return std::pair(got, std::chrono::steady_clock::now() - started);
    };
    const auto [fast, fastTime] = read(false);
    const auto [slow, slowTime] = read(true);
    EXPECT_GT(fast, 8'000'000u);
    EXPECT_LT(slow, fast / 4);
    EXPECT_LT(slowTime, std::chrono::seconds(4));
}

TEST(ConnectionLimits, OneAddressReadsWholeNodesInTurnsAndOthersAreServedMeanwhile) {
    TempDir dir;
    const std::string data = dir.file("data");
    std::filesystem::create_directory(data);
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    {
        // a node of 16 MB, far more than the sockets between can hold
        std::string error;
        auto store = cloud::openSqliteStore({.file = data + "/cloud.db", .durable = false}, error);
        ASSERT_TRUE(store) << error;
        const std::string big = json(std::string(100'000, 'n')).dump();
        for (int i = 0; i < 160; ++i) {
            store->updateChild("ff_highscore", "player" + std::to_string(i),
                               [&](const auto&) { return big; });
        }
    }
    writePrivate(dir.file("secret"), kKey + "\n");
    cloud::ServerOptions options;
    options.dataDir = data;
    options.secretFile = dir.file("secret");
    options.requestSeconds = 1;
    options.maxConnectionsPerAddress = 3;
    options.wholeReadsPerAddress = 1;
    std::string error;
    const auto server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;
    const std::string ask = "GET /ff_highscore.json?auth=" +
                            cloud::signIdToken(kKey, "reader", cloud::systemSeconds()) +
                            " HTTP/1.1\r\nHost: x\r\n\r\n";
    const auto answered = [&](int fd, std::chrono::milliseconds quiet) {
        const std::string raw = receiveAll(fd, quiet);
        return raw.substr(0, raw.find("\r\n\r\n"));
    };

    // a reader that does not read holds its address's one turn
    const int holder = connectFrom(server->port());
    sendAll(holder, ask);
    const int other = connectFrom(server->port(), "127.0.0.2");
    sendAll(other, ask);
    EXPECT_TRUE(answered(other, std::chrono::milliseconds(500)).starts_with("HTTP/1.1 200"));

    // the next read from the holder's address waits, then is told to come back later
    const int waiter = connectFrom(server->port());
    const auto started = std::chrono::steady_clock::now();
    sendAll(waiter, ask);
    const std::string late = answered(waiter, std::chrono::milliseconds(1200));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    EXPECT_TRUE(late.starts_with("HTTP/1.1 429")) << late;
    EXPECT_NE(late.find("Retry-After: 1"), std::string::npos) << late;

    // one that gives up while it waits leaves its place under the cap at once
    const int quitter = connectFrom(server->port());
    sendAll(quitter, ask);
    ::close(quitter);
    // the answer's head on the first connection of ours that the server keeps: one over the
    // cap is closed by the server at once, and the next is tried then
    const auto onFreeConnection = [&](const std::string& request) {
        for (int tries = 0; tries < 50; ++tries) {
            const int fd = connectFrom(server->port());
            sendAll(fd, request);
            const std::string head = answered(fd, std::chrono::seconds(3));
            ::close(fd);
            if (!head.empty()) return head;
        }
        return std::string();
    };
    EXPECT_TRUE(
        onFreeConnection("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n").starts_with("HTTP/1.1 404"))
        << "the quitter still counts against its address";

    // once the holder has read its answer, the address's next read is served
    EXPECT_TRUE(answered(holder, std::chrono::milliseconds(500)).starts_with("HTTP/1.1 200"));
    ::close(waiter);
    EXPECT_TRUE(onFreeConnection(ask).starts_with("HTTP/1.1 200"));
    for (int fd : {holder, other}) ::close(fd);
}

}  // namespace
}  // namespace cloudtest
