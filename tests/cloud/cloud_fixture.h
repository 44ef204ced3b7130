#pragma once

// A cloud server started in-process on 127.0.0.1 at a free port, with a clock the test sets
// and a signing key the test knows, and a plain HTTP client that sends exactly what it is
// given.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloud/crypto.h"
#include "cloud/jwt.h"
#include "cloud/postgres/pg_store.h"
#include "cloud/server.h"
#include "tests/cloud_pg/require_cluster.h"

namespace cloudtest {

using nlohmann::json;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cloud-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Writes `text` to `path`, readable by its owner alone, as a key file must be.
inline void writePrivate(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

struct Reply {
    int status = 0;  // 0: no answer (refused, reset, closed)
    std::string body;
    json parsed() const { return json::parse(body, nullptr, false); }
};

// One request on a new connection, written as it stands (the target is not encoded), and
// the whole answer read until the server closes the connection.
inline Reply httpRequest(int port, const std::string& method, const std::string& target,
                         const std::string& body = "",
                         const std::vector<std::string>& headers = {}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Reply reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string request =
            method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
            "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        for (const std::string& h : headers) request += h + "\r\n";
        request += "\r\n" + body;
        size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n =
                ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        std::string answer;
        char buffer[65536];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, size_t(n));
        const size_t headEnd = answer.find("\r\n\r\n");
        if (answer.starts_with("HTTP/1.1 ") && headEnd != std::string::npos) {
            reply.status = std::atoi(answer.c_str() + 9);
            reply.body = answer.substr(headEnd + 4);
        }
    }
    ::close(fd);
    return reply;
}

// The key every fixture server signs with, so tests can make tokens of their own.
inline const std::string kKey = "a test signing key of forty bytes, no more";

// The stores a fixture server can keep its data in: SQLite in its data folder, or a
// PostgreSQL database of its own (skipped where PostgreSQL is not installed).
enum class StoreKind { Sqlite, Postgres };

inline std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "SQLite" : "PostgreSQL";
}

class CloudTest : public ::testing::Test {
  protected:
    // A fixture that runs its tests on each store answers the one of the test at hand.
    virtual StoreKind storeKind() const { return StoreKind::Sqlite; }

    void SetUp() override {
        writePrivate(dir.file("secret"), kKey + "\n");
        if (storeKind() == StoreKind::Postgres) {
            database = std::make_unique<pgtest::Cluster>(0);
            REQUIRE_CLUSTER(*database);
        }
        start();
    }

    void start(int threads = 16, const cloud::RateLimits& limits = {}) {
        cloud::ServerOptions options;
        options.limits = limits;
        options.dataDir = dir.file("data");
        options.secretFile = dir.file("secret");
        options.clock = [this] { return now.load(); };
        options.threads = threads;
        options.verifier = verifier;
        // every client of a test comes from 127.0.0.1, as many players as it needs
        options.maxConnectionsPerAddress = 1000;
        if (database) {
            options.openStore = [conninfo = database->store()](std::string& error) {
                return cloud::openPostgresStore({.conninfo = conninfo}, error);
            };
        }
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        };
        std::string error;
        server = cloud::Server::start(options, error);
        ASSERT_TRUE(server) << error;
    }

    Reply call(const std::string& method, const std::string& target, const std::string& body = "",
               const std::vector<std::string>& headers = {}) {
        return httpRequest(server->port(), method, target, body, headers);
    }
    std::string token(const std::string& uid) const { return cloud::signIdToken(kKey, uid, now); }

    TempDir dir;
    std::unique_ptr<pgtest::Cluster> database;  // on PostgreSQL only
    std::atomic<std::int64_t> now{1'800'000'000};
    std::string verifier;  // the program that plays replays back; empty: none
    std::mutex logMutex;
    std::vector<std::string> logLines;
    // last, so that it stops before the clock and the log it writes to are gone
    std::unique_ptr<cloud::Server> server;
};

// A fixture of `Base` whose tests run once on each store.
template <class Base>
class OnEachStore : public Base, public ::testing::WithParamInterface<StoreKind> {
  protected:
    StoreKind storeKind() const override { return GetParam(); }
};

#define ON_EACH_STORE(fixture)               \
    INSTANTIATE_TEST_SUITE_P(Store, fixture, \
                             ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName)

inline json scoreRecord(const std::string& uid, int highscore, const std::string& name = "Ann") {
    return {{"userID", uid}, {"username", name}, {"highscore", highscore}, {"postData", true}};
}

inline json itemRecord(const std::string& uid, int coins) {
    return {{"userID", uid},
            {"coins", coins},
            {"yumblerFruits", 3},
            {"cruncherFruits", 1},
            {"luckyAmulets", 2}};
}

struct Player {
    std::string uid, token;
    int sent = 0, acked = 0;
};

// Signs a new computer in and answers its user id and ID token.
inline Player signIn(int port, int n) {
    const std::string secret = cloud::base64url(std::string(32, char('a' + n)));
    const std::string name = "P" + std::to_string(n);
    const json reg = httpRequest(port, "POST", "/games/v1/register",
                                 json{{"deviceSecret", secret}, {"name", name}}.dump())
                         .parsed();
    const json auth =
        httpRequest(
            port, "POST", "/games/v1/authenticate",
            json{{"playerId", reg["playerId"]}, {"deviceSecret", secret}, {"name", name}}.dump())
            .parsed();
    const json session = httpRequest(port, "POST", "/auth/v1/signInWithServerAuthCode",
                                     json{{"serverAuthCode", auth["serverAuthCode"]}}.dump())
                             .parsed();
    return {session["userId"], session["idToken"]};
}

}  // namespace cloudtest
