// The cloud's work bounded: floods held to their rate while honest players go on, refresh
// tokens and auth codes capped and swept, key and database files private, backups, /healthz.
#include <arpa/inet.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "cloud/postgres/pg_pool.h"
#include "cloud/rate_limiter.h"
#include "cloud/router.h"
#include "cloud_fixture.h"

namespace cloudtest {
namespace {

using Steady = std::chrono::steady_clock;

// A status of 0 means no usable answer came: the connection failed, the wait timed out, or the
// head was cut short.
struct Answered {
    int status = 0;
    std::string retryAfter;  // the Retry-After header, empty when absent
    json body;
};

// One request on a new connection from the loopback address `from`.
Answered from(const char* source, int port, const std::string& method, const std::string& target,
              const std::string& body = "") {
    // Close-on-exec keeps this descriptor out of child processes, such as the backup command that
    // some tests run.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A receive that waits ten seconds returns an error, which ends the read loop below, so a
    // stalled server fails the test instead of hanging it.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in self{}, peer{};
    self.sin_family = peer.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &self.sin_addr);
    peer.sin_port = htons(uint16_t(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        // Connection: close makes the end of the stream the end of the answer, so the read loop
        // need not look at the answer's own Content-Length.
        const std::string request = method + " " + target +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                    "Content-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[16384];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, size_t(n));
    }
    ::close(fd);
    Answered a;
    const size_t headEnd = answer.find("\r\n\r\n");
    // The prefix tested here is nine characters long, so the status digits start at offset 9; atoi
    // stops at the space after them.
    if (!answer.starts_with("HTTP/1.1 ") || headEnd == answer.npos) return a;
    a.status = std::atoi(answer.c_str() + 9);
    const size_t retry = answer.find("\r\nRetry-After: ");
    // One comparison covers two cases: an absent header gives npos, the largest size_t, and a
    // match past the head lies in the body. Neither is below headEnd.
    if (retry < headEnd) {
        // 15 is the length of the searched text, counting its CR LF and the space after the colon.
        const size_t start = retry + 15;
        a.retryAfter = answer.substr(start, answer.find("\r\n", start) - start);
    }
    // With exceptions off, a body that is not JSON becomes a discarded value, for which
    // is_object() and is_string() are false.
    a.body = json::parse(answer.substr(headEnd + 4), nullptr, false);
    return a;
}

// A device secret of its own for each number: unpadded base64url of 32 bytes.
std::string deviceSecret(int n) {
    // 32 bytes are 256 bits, which take 43 base64url characters at six bits each. The last
    // character carries only four of them, and the 'A' there leaves its two spare bits zero.
    // Number 12 gives "12" and 41 times 'A'; as no number contains an 'A', different numbers never
    // give the same secret.
    std::string digits = std::to_string(n);
    return digits + std::string(43 - digits.size(), 'A');
}

// A games-service player of the fixture's server, signed in over the calls below.
struct Player {
    // Held as a bare pointer, so it must outlive the player; the tests pass string literals.
    // Copying a Player copies its secret and id as well, which lets a test act on the same account
    // from another address.
    const char* address;
    int port;
    std::string secret;
    std::string playerId;

    // The id is stored only on a 200, so a refused registration leaves an earlier id in place.
    Answered registerDevice() {
        Answered a = from(address, port, "POST", "/games/v1/register",
                          json{{"deviceSecret", secret}, {"name", "Ann"}}.dump());
        if (a.status == 200) playerId = a.body["playerId"];
        return a;
    }
    // An empty withSecret means the player's own secret. Before registration playerId is empty,
    // and the request then names a player the server does not know.
    Answered authenticate(const std::string& withSecret = "") {
        return from(address, port, "POST", "/games/v1/authenticate",
                    json{{"playerId", playerId},
                         {"deviceSecret", withSecret.empty() ? secret : withSecret},
                         {"name", "Ann"}}
                        .dump());
    }
    // The code alone identifies the player here; neither the id nor the secret is sent.
    Answered redeem(const std::string& code) {
        return from(address, port, "POST", "/auth/v1/signInWithServerAuthCode",
                    json{{"serverAuthCode", code}}.dump());
    }
    // The whole sign-in: the session, or null when a step failed.
    json signIn() {
        // Only the first sign-in registers. Later calls keep the id, so repeated sign-ins pile up
        // codes and refresh tokens on one account.
        if (playerId.empty() && registerDevice().status != 200) return nullptr;
        const Answered code = authenticate();
        if (code.status != 200) return nullptr;
        const Answered session = redeem(code.body["serverAuthCode"]);
        return session.status == 200 ? session.body : json();
    }
    Answered refresh(const std::string& refreshToken) {
        return from(address, port, "POST", "/auth/v1/token",
                    json{{"refreshToken", refreshToken}}.dump());
    }
};

class Limits : public CloudTest {
  protected:
    // The port is read when the player is made, so a test that restarts the server must make its
    // players afterwards.
    Player player(const char* address, int n) {
        return {address, server->port(), deviceSecret(n), {}};
    }
};

// Four threads send 400 requests each, 1600 in all, half registrations and half sign-ins. The
// fixture's clock, now, is not moved until the flood is over, so no bucket refills meanwhile and
// the accepted registrations can be counted exactly.
TEST_F(Limits, AFloodFromOneAddressIsHeldToItsRateWhileAnotherAddressIsServed) {
    constexpr int kAttackers = 4, kEach = 400;
    const int burst = cloud::RateLimits().registerPerAddress.count;
    std::atomic<int> accepted = 0, limited = 0, other = 0, noRetryAfter = 0, finished = 0;
    std::vector<std::thread> attackers;
    for (int t = 0; t < kAttackers; ++t)
        attackers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each request gets a number, and so a secret, of its own: thread 1 starts at
                // 100'400 and the highest is 101'599. The honest players below use 0 to 199, so
                // the two groups never share a device.
                Player p = player("127.0.0.2", 100'000 + t * kEach + i);
                // registrations, then sign-ins of a player that does not exist
                const Answered a = i % 2 ? p.registerDevice() : p.authenticate();
                if (a.status == 200) ++accepted;
                if (a.status == 429) ++limited;
                if (a.status == 429 && (a.retryAfter.empty() || !a.body["error"].is_string()))
                    ++noRetryAfter;
                // 401 is the proper answer to an unknown player's sign-in while the limit still
                // lets it through. A status of 0 from a failed connection counts as other too.
                if (a.status != 200 && a.status != 429 && a.status != 401) ++other;
            }
            ++finished;
        });
    // An honest player on another address signs in and writes throughout.
    int honest = 0;
    double slowest = 0;
    // Runs while attackers are busy, for at most 200 players, but for at least five even if the
    // flood ends early.
    for (int n = 0; (finished < kAttackers && n < 200) || n < 5; ++n) {
        // The time covers four requests: register, authenticate, redeem and the write.
        const auto start = Steady::now();
        Player p = player("127.0.0.1", n);
        const json session = p.signIn();
        EXPECT_TRUE(session.is_object()) << "sign-in " << n;
        // Leaves the loop, not the test, so that the attackers are still joined below; destroying
        // a joinable std::thread terminates the process.
        if (!session.is_object()) break;
        const std::string uid = session["userId"];
        const Answered put =
            from("127.0.0.1", server->port(), "PUT",
                 "/ff_highscore/" + uid + ".json?auth=" + session["idToken"].get<std::string>(),
                 scoreRecord(uid, n).dump());
        EXPECT_EQ(put.status, 200);
        slowest = std::max(slowest, std::chrono::duration<double>(Steady::now() - start).count());
        ++honest;
    }
    for (auto& t : attackers) t.join();
    EXPECT_LT(slowest, 2.0) << "an honest sign-in and write took " << slowest << " s";
    // Each half of the flood got its burst from the one address, and not one request more.
    EXPECT_EQ(accepted, burst);
    // What was not limited is at most the registration burst plus the sign-in burst, the latter
    // answered with 401. All the rest of the 1600 must be 429.
    EXPECT_GE(limited, kAttackers * kEach - burst - cloud::RateLimits().signInPerAddress.count);
    EXPECT_EQ(noRetryAfter, 0);
    EXPECT_EQ(other, 0);
    EXPECT_GE(honest, 5);

    // A limited address may go on once its bucket has filled again.
    EXPECT_EQ(player("127.0.0.2", 1).registerDevice().status, 429);
    // A whole period refills the bucket. Secret number 1 was already registered by the honest
    // loop, and registering it again still answers 200.
    now += cloud::RateLimits().registerPerAddress.seconds;
    EXPECT_EQ(player("127.0.0.2", 1).registerDevice().status, 200);
}

// Guards against locking an owner out: the account's bucket may be charged only after the secret
// has been checked.
TEST_F(Limits, AnAccountIsLimitedOnlyOnceItHasProvedWhoItIs) {
    Player ann = player("127.0.0.1", 1);
    ASSERT_EQ(ann.registerDevice().status, 200);
    // Wrong secrets from elsewhere never use up the owner's sign-ins.
    Player mallory = ann;
    mallory.address = "127.0.0.2";
    // 40 is more than the 30 sign-ins an account is allowed, so charging the account for wrong
    // secrets would already show here as a 429, and again in the owner's own sign-ins below.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(mallory.authenticate(deviceSecret(9)).status, 401);
    const int perAccount = cloud::RateLimits().signInPerAccount.count;
    for (int i = 0; i < perAccount; ++i) ASSERT_EQ(ann.authenticate().status, 200) << i;
    const Answered over = ann.authenticate();
    EXPECT_EQ(over.status, 429);
    EXPECT_EQ(over.retryAfter, "20");  // 30 every 600 s: one every 20 s
    // Twenty seconds earn back exactly one sign-in.
    now += 20;
    EXPECT_EQ(ann.authenticate().status, 200);
}

TEST_F(Limits, WritesAndRefreshesAreLimitedPerAccount) {
    // The fixture's server with its usual limits goes first; the players are made after start(),
    // so they hold the new server's port.
    server.reset();
    cloud::RateLimits limits;
    limits.writePerAccount = {3, 60};
    limits.refreshPerAccount = {2, 60};
    start(16, limits);
    Player ann = player("127.0.0.1", 1), bob = player("127.0.0.1", 2);
    const json a = ann.signIn(), b = bob.signIn();
    ASSERT_TRUE(a.is_object() && b.is_object());
    const auto put = [&](const json& session) {
        const std::string uid = session["userId"];
        return from("127.0.0.1", server->port(), "PUT",
                    "/ff_highscore/" + uid + ".json?auth=" + session["idToken"].get<std::string>(),
                    scoreRecord(uid, 1).dump())
            .status;
    };
    // The bucket holds three writes and now stands still, so the fourth must be refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(put(a), 200);
    EXPECT_EQ(put(a), 429);
    EXPECT_EQ(put(b), 200);  // another account on the same address
    // The same token serves twice, so refreshing does not use it up; the third try fails on the
    // rate, not on the token.
    EXPECT_EQ(ann.refresh(a["refreshToken"]).status, 200);
    EXPECT_EQ(ann.refresh(a["refreshToken"]).status, 200);
    EXPECT_EQ(ann.refresh(a["refreshToken"]).status, 429);
    EXPECT_EQ(ann.refresh("unknown").status, 401);  // nothing to limit before the token is known
}

// The rule has three parts: an untrusted peer counts as itself, a trusted one hands over the last
// entry of its header with spaces trimmed, and a blank entry falls back to the peer.
TEST(ClientAddress, AForwardedAddressCountsOnlyFromATrustedProxy) {
    const std::vector<std::string> trusted = {"127.0.0.1", "::1"};
    const struct {
        const char* peer;
        const char* forwardedFor;
        const char* client;
    } cases[] = {
        {"127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.1", "203.0.113.7", "203.0.113.7"},
        {"::1", "203.0.113.7", "203.0.113.7"},
        // what the client wrote itself comes first; the proxy's own word is the last
        {"127.0.0.1", "10.9.9.9, 203.0.113.7", "203.0.113.7"},
        {"127.0.0.1", "10.9.9.9,203.0.113.7 ", "203.0.113.7"},
        {"127.0.0.1", " , ", "127.0.0.1"},
        {"198.51.100.4", "203.0.113.7", "198.51.100.4"},  // not a proxy: ignored
    };
    for (const auto& c : cases) {
        // The fields are filled by position, with the peer and the forwarded header last; a field
        // put in before them would shift the values.
        cloud::Request r{"GET", "/healthz", "", "", "", c.peer, c.forwardedFor};
        EXPECT_EQ(cloud::clientAddress(r, trusted), c.client) << c.peer << " " << c.forwardedFor;
    }
}

// One IPv6 host can usually pick its lower 64 bits freely, so counting whole addresses would give
// it a new bucket at will. An IPv4-mapped address counts as the plain IPv4 one, and text that is
// no address is its own key.
TEST(ClientAddress, AnIPv6ClientCountsByItsSlash64) {
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:aaaa::1", "2001:0db8:0001:0002::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:0db8:0001:0002::/64"},
        {"2001:db8:1:3::1", "2001:0db8:0001:0003::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) EXPECT_EQ(cloud::addressKey(c.address), c.key) << c.address;
}

TEST(ClientAddress, AProxysClientsAreLimitedOneByOne) {
    TempDir dir;
    std::string error;
    auto store = cloud::openSqliteStore({.file = dir.file("cloud.db")}, error);
    ASSERT_TRUE(store) << error;
    cloud::RateLimits limits;
    limits.registerPerAddress = {1, 60};
    // The router is called directly, without sockets, so the peer and the header can be set at
    // will. Its clock is constant: with one registration per 60 seconds, the second from a client
    // is always refused.
    cloud::Router router(*store, kKey, [] { return std::int64_t(1'800'000'000); },
                         {.limits = limits, .trustedProxies = {"127.0.0.1"}});
    const auto registerFrom = [&](const char* forwardedFor, int n) {
        const std::string body = json{{"deviceSecret", deviceSecret(n)}, {"name", "A"}}.dump();
        return router
            .handle({"POST", "/games/v1/register", "", body, "", "127.0.0.1", forwardedFor})
            .status;
    };
    EXPECT_EQ(registerFrom("203.0.113.7", 1), 200);
    EXPECT_EQ(registerFrom("203.0.113.7", 2), 429);
    EXPECT_EQ(registerFrom("203.0.113.8", 3), 200);
    EXPECT_EQ(registerFrom("203.0.113.8, 203.0.113.7", 4), 429);  // a made-up first entry
    // The second and the fourth call were the refused ones.
    EXPECT_EQ(router.rateLimited(), 2u);
}

TEST(RateLimiter, KeepsAtMostItsCapacityAndForgetsOnlyTheLeastRecentlyUsed) {
    std::int64_t now = 0;
    // One take per 100 seconds and room for three keys. take() returns 0 when it lets the caller
    // through, otherwise the seconds still to wait. The limiter reads now by reference, so
    // changing the variable moves its clock.
    cloud::RateLimiter limiter({1, 100}, 3, [&] { return now; });
    EXPECT_EQ(limiter.take("a"), 0);
    EXPECT_EQ(limiter.take("a"), 100);
    // A thousand different keys pass through three places, which leaves spray997 to spray999.
    for (int i = 0; i < 1000; ++i) limiter.take("spray" + std::to_string(i));
    EXPECT_EQ(limiter.size(), 3u);
    // "a" went with the spray: forgotten means let through, never held back longer
    EXPECT_EQ(limiter.take("a"), 0);
    EXPECT_EQ(limiter.take("spray999"), 100);  // the most recent stayed
    // Half of the 100 seconds has passed, so half the wait is left.
    now += 50;
    EXPECT_EQ(limiter.take("a"), 50);
    // Time now reads -950. Counting the negative span would make the wait 1050; it must stay 50.
    now -= 1000;  // a clock set back gives nothing
    EXPECT_EQ(limiter.take("a"), 50);
}

TEST(RateLimiter, ParsesCountPerSecondsOrOff) {
    cloud::Rate r;
    EXPECT_TRUE(cloud::parseRate("30/600", r));
    EXPECT_EQ(r.count, 30);
    EXPECT_EQ(r.seconds, 600);
    EXPECT_TRUE(cloud::parseRate("off", r));
    EXPECT_FALSE(r.limits());
    // Both numbers must be there and above zero, with nothing left over after either.
    for (const char* bad : {"", "30", "30/", "/60", "0/60", "30/0", "-1/60", "3x/60", "30/60/2"})
        EXPECT_FALSE(cloud::parseRate(bad, r)) << bad;
}

// The tables that grow with sign-ins, on each store: what is in them, counted straight.
class Tables : public OnEachStore<Limits> {
  protected:
    // Gives -1 when the SQLite query fails, which no expected count can match. The table name goes
    // straight into the SQL, so pass only fixed names.
    std::int64_t rows(const std::string& table) {
        const std::string sql = "SELECT count(*) FROM " + table;
        // Set when the test runs on PostgreSQL; the count then goes over a connection of its own,
        // beside the server's.
        if (database) {
            std::int64_t n = -1;
            cloud::pg::Pool pool(database->store(), 1);
            pool.run([&](cloud::pg::Connection& c) { n = c.exec(sql.c_str()).integer(0, 0); });
            return n;
        }
        sqlite3* db = nullptr;
        // Opened read-only, so that looking can neither create nor change the file the running
        // server uses.
        sqlite3_open_v2(dir.file("data/cloud.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        const std::int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        // The statement must go first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }
};

// Thirteen sign-ins against a cap of ten leave tokens 3 to 12; 0, 1 and 2 must be refused.
TEST_P(Tables, ANewSignInRevokesTheOldestRefreshTokensBeyondTheCap) {
    Player ann = player("127.0.0.1", 1);
    std::vector<std::string> tokens;
    for (int i = 0; i < 13; ++i) {
        const json session = ann.signIn();
        ASSERT_TRUE(session.is_object()) << i;
        tokens.push_back(session["refreshToken"]);
        // A minute between sign-ins makes it plain which tokens are the oldest.
        now += 60;
    }
    EXPECT_EQ(rows("refresh_tokens"), 10);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(ann.refresh(tokens[i]).status, i < 3 ? 401 : 200) << i;
    // signing out forgets the token
    ASSERT_EQ(from("127.0.0.1", server->port(), "POST", "/auth/v1/signOut",
                   json{{"refreshToken", tokens.back()}}.dump())
                  .status,
              200);
    EXPECT_EQ(rows("refresh_tokens"), 9);
}

TEST_P(Tables, UnredeemedCodesAreCappedPerPlayerAndExpiredOnesSwept) {
    Player ann = player("127.0.0.1", 1), bob = player("127.0.0.1", 2);
    ASSERT_EQ(ann.registerDevice().status, 200);
    ASSERT_EQ(bob.registerDevice().status, 200);
    std::vector<std::string> codes;
    for (int i = 0; i < 7; ++i) {
        codes.push_back(ann.authenticate().body["serverAuthCode"]);
        now += 1;
    }
    ASSERT_EQ(bob.authenticate().status, 200);
    // Of ann's seven codes the newest five are left, 2 to 6, and bob's single code shows that the
    // cap is counted per player.
    EXPECT_EQ(rows("auth_codes"), 5 + 1);
    EXPECT_EQ(ann.redeem(codes[1]).status, 401);  // among the oldest, gone
    EXPECT_EQ(ann.redeem(codes[6]).status, 200);
    // All earlier codes are now more than 300 seconds old, so only the one bob gets next remains.
    now += 301;
    ASSERT_EQ(bob.authenticate().status, 200);  // the codes of five minutes ago are swept
    EXPECT_EQ(rows("auth_codes"), 1);
}

TEST_P(Tables, APlayerWhoNeverSignedInIsForgottenAfterADayAndOneWhoDidIsKept) {
    Player ann = player("127.0.0.1", 1), bob = player("127.0.0.1", 2);
    ASSERT_EQ(ann.registerDevice().status, 200);
    ASSERT_TRUE(bob.signIn().is_object());
    // Exactly a day after ann registered she must still be there, so the rows are ann, bob and
    // player 3.
    now += 24 * 3600;
    ASSERT_EQ(player("127.0.0.1", 3).registerDevice().status, 200);
    EXPECT_EQ(rows("players"), 3);  // a day is not yet past
    // One second later ann is past the limit. The next registration adds player 4 while she goes,
    // so the count is three again, but for bob and players 3 and 4.
    now += 1;
    ASSERT_EQ(player("127.0.0.1", 4).registerDevice().status, 200);
    EXPECT_EQ(rows("players"), 3);
    EXPECT_EQ(ann.authenticate().status, 401);
    EXPECT_EQ(bob.authenticate().status, 200);
    // the game registers again when its player is unknown, and goes on as a new player
    const std::string forgotten = ann.playerId;
    ASSERT_EQ(ann.registerDevice().status, 200);
    EXPECT_NE(ann.playerId, forgotten);
    EXPECT_TRUE(ann.signIn().is_object());
}

ON_EACH_STORE(Tables);

// Key files and database files.
class Files : public ::testing::Test {
  protected:
    // Returns null and fills error on a refusal. With an empty secretFile the server makes its own
    // key, signing.key in the data folder. Where a test drops the result, the server ends with
    // that statement, so the next start finds the folder free.
    std::unique_ptr<cloud::Server> start(const std::string& secretFile, std::string& error) {
        cloud::ServerOptions options;
        options.dataDir = dir.file("data");
        options.secretFile = secretFile;
        options.clock = [] { return std::int64_t(1'800'000'000); };
        return cloud::Server::start(options, error);
    }
    // Gives 0 when the file is missing, so absence cannot pass for the right mode. The mask keeps
    // the setuid, setgid and sticky bits, so a stray one fails the comparison too.
    static unsigned mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    TempDir dir;
};

TEST_F(Files, AKeyThatOthersMayReadOrWriteIsRefusedAtStart) {
    writePrivate(dir.file("secret"), kKey);
    // Any group or other bit must refuse the key: 0640 & 077 is 040, while 0400 and 0600 give 0
    // and start. The trace prints the mode in decimal, so 0644 appears as 420.
    for (const auto perms : {0644, 0640, 0604, 0602, 0620, 0400, 0600}) {
        SCOPED_TRACE(perms);
        ::chmod(dir.file("secret").c_str(), mode_t(perms));
        std::string error;
        const bool refused = !start(dir.file("secret"), error);
        EXPECT_EQ(refused, (perms & 077) != 0) << error;
        if (refused) {
            // The message must name the file and the remedy, but never show the key itself.
            EXPECT_NE(error.find(dir.file("secret")), std::string::npos) << error;
            EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
            EXPECT_EQ(error.find(kKey), std::string::npos);
        }
    }
    // the generated key too, once someone has opened it up
    std::string error;
    ASSERT_TRUE(start("", error)) << error;
    ::chmod(dir.file("data/signing.key").c_str(), 0644);
    // The key file from the first start is still there, so this start must check it rather than
    // make a new one.
    EXPECT_FALSE(start("", error));
    EXPECT_NE(error.find("signing.key has mode 0644"), std::string::npos) << error;
}

TEST_F(Files, TheDatabaseAndTheDataFolderAreTheOwnersAloneWhateverTheUmask) {
    // A umask of 0 strips nothing, so the modes seen below are the server's own choice. It holds
    // for the whole process and is put back before the first assertion can leave the test.
    const mode_t old = ::umask(0);
    std::string error;
    auto server = start("", error);
    ::umask(old);
    ASSERT_TRUE(server) << error;
    // No secret file was given, so the token has to be signed with the key the server generated.
    std::ifstream in(dir.file("data/signing.key"), std::ios::binary);
    const std::string key((std::istreambuf_iterator<char>(in)), {});
    const std::string token = cloud::signIdToken(key, "u1", 1'800'000'000);
    ASSERT_EQ(httpRequest(server->port(), "PUT", "/items/u1.json?auth=" + token,
                          itemRecord("u1", 5).dump())
                  .status,
              200);
    EXPECT_EQ(mode(dir.file("data")), 0700u);
    // The server must still be running here: SQLite normally deletes the -wal and -shm files when
    // the last connection closes.
    for (const char* file : {"cloud.db", "cloud.db-wal", "cloud.db-shm", "signing.key"})
        EXPECT_EQ(mode(dir.file("data/") + file), 0600u) << file;
}

// A copy made while a server keeps writing is a store of its own that a server starts on.
TEST_F(Limits, ABackupOfARunningStoreRestores) {
    const std::string uid = "u1", path = "/ff_highscore/u1.json?auth=";
    ASSERT_EQ(call("PUT", path + token(uid), scoreRecord(uid, 7).dump()).status, 200);
    std::atomic<bool> writing = true;
    // Writes to w0 to w49 only, so the record of u1 stays as it was before the copy began.
    std::thread writer([&] {
        for (int i = 0; writing; ++i) {
            const std::string other = "w" + std::to_string(i % 50);
            call("PUT", "/ff_highscore/" + other + ".json?auth=" + token(other),
                 scoreRecord(other, i).dump());
        }
    });
    const std::string copy = dir.file("copy.db");
    // The backup runs as a process of its own on the folder the server has open. A status of 0
    // means it exited normally with code 0.
    const int status = std::system(
        (std::string(YUMBLER_CLOUD_BINARY) + " backup " + copy + " --data " + dir.file("data"))
            .c_str());
    // The writer is stopped and joined before the first assertion that could leave the test with
    // the thread still joinable.
    writing = false;
    writer.join();
    ASSERT_EQ(status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::filesystem::create_directories(dir.file("restored"));
    // A server looks for its database under this name in its data folder, so the copy has to be
    // renamed to be found.
    std::filesystem::rename(copy, dir.file("restored/cloud.db"));
    server.reset();
    cloud::ServerOptions options;
    options.dataDir = dir.file("restored");
    // The same key as before, or the tokens made by token() would not be accepted.
    options.secretFile = dir.file("secret");
    options.clock = [this] { return now.load(); };
    std::string error;
    server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(call("GET", path + token(uid)).parsed(), scoreRecord(uid, 7));
}

TEST_F(Limits, ABackupWithoutADatabaseSaysSo) {
    const std::string command = std::string(YUMBLER_CLOUD_BINARY) + " backup " +
                                dir.file("copy.db") + " --data " + dir.file("none") + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    // Zeroed, so it is an empty string for the check below if the command prints nothing.
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    // pclose waits for the command to end, so the look for a left-over copy comes after its work
    // is done.
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 1);
    EXPECT_TRUE(read);
    EXPECT_NE(std::string(line).find("no database at"), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(dir.file("copy.db")));
}

TEST_F(Limits, TheHealthCheckAsksTheStore) {
    const Reply ok = call("GET", "/healthz");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.parsed(), json({{"ok", true}}));
    EXPECT_EQ(call("POST", "/healthz").status, 405);
}

// A store that reads but cannot write (a full disk: here no file of the process may grow) is
// not healthy, and the check says it is the writes that fail; once writes go again, it heals.
TEST_F(Limits, TheHealthCheckFailsWhileTheStoreRefusesWrites) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    const auto put = [&](int i) {
        return call("PUT", "/ff_highscore/alice1.json?auth=" + token("alice1"),
                    scoreRecord("alice1", i).dump())
            .status;
    };
    ASSERT_EQ(put(1), 200);
    rlimit full = was;
    // Only the soft limit drops. The hard one stays, which lets an unprivileged process raise the
    // soft limit again. The limit covers the whole process, and so the server running inside it.
    full.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    int status = 200;
    // Writes until the first answer that is not 200, at most 1998 times, so the test does not
    // depend on the very first write failing.
    for (int i = 2; i < 2000 && status == 200; ++i) status = put(i);
    // Asked while the limit still holds; it is lifted before the checks, so they and later tests
    // can write files again.
    const Reply sick = call("GET", "/healthz");
    ::setrlimit(RLIMIT_FSIZE, &was);
    EXPECT_EQ(status, 503);
    EXPECT_EQ(sick.status, 503);
    EXPECT_EQ(sick.parsed(),
              json({{"ok", false}, {"writes", "refused"}, {"error", "the store refuses writes"}}))
        << sick.body;

    // The same server recovers without a restart. The loop above stops short of 2000, so this
    // score is new.
    EXPECT_EQ(put(3000), 200);
    EXPECT_EQ(call("GET", "/healthz").parsed(), json({{"ok", true}}));
}

}  // namespace
}  // namespace cloudtest
