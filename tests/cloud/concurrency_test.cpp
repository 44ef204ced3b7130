// Many clients writing at once: every acknowledged write is kept, and each player's record is
// the last write that player had acknowledged.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "cloud_fixture.h"

namespace cloudtest {
namespace {

class Concurrency : public CloudTest {
  protected:
    void SetUp() override {
        writePrivate(dir.file("secret"), kKey);
        start(256, cloud::RateLimits::none());  // one address writing as fast as it can
    }
};

TEST_F(Concurrency, TwoHundredClientsOfFiftyWritesEachLoseNothing) {
    constexpr int kClients = 200, kWrites = 50;
    std::atomic<int> acknowledged{0}, wrongReads{0}, wrongRefusals{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const std::string uid = "player" + std::to_string(c);
            const std::string path = "/ff_highscore/" + uid + ".json?auth=" + token(uid);
            httplib::Client http("127.0.0.1", server->port());
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            for (int k = 0; k < kWrites; ++k) {
                const std::string name = uid + "-" + std::to_string(k);
                // writes alternate between whole records and merges into the stored one
                const auto r =
                    k % 2 == 0
                        ? http.Put(path, scoreRecord(uid, k, name).dump(), "application/json")
                        : http.Patch(path, json{{"highscore", k}, {"username", name}}.dump(),
                                     "application/json");
                if (!r || r->status != 200) return;
                ++acknowledged;
                // a refused write lands in the same commits as the others and changes nothing
                const auto refused = http.Patch(path, R"({"highscore":-1})", "application/json");
                if (!refused || refused->status != 400) ++wrongRefusals;
                if (k % 10 == 9) {
                    const auto read = http.Get(path);
                    if (!read || json::parse(read->body) != scoreRecord(uid, k, name)) ++wrongReads;
                }
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(acknowledged, kClients * kWrites);
    EXPECT_EQ(wrongReads, 0);
    EXPECT_EQ(wrongRefusals, 0);

    const Reply all = call("GET", "/ff_highscore.json?auth=" + token("reader"));
    const json scores = all.parsed();
    ASSERT_EQ(scores.size(), size_t(kClients));
    for (int c = 0; c < kClients; ++c) {
        const std::string uid = "player" + std::to_string(c);
        EXPECT_EQ(scores[uid],
                  scoreRecord(uid, kWrites - 1, uid + "-" + std::to_string(kWrites - 1)));
    }
}

TEST_F(Concurrency, MergesIntoOneRecordFromManyDevicesKeepEveryField) {
    // one player on four devices, each device merging its own count into the same record
    const std::string uid = "player";
    const std::string path = "/items/" + uid + ".json?auth=" + token(uid);
    ASSERT_EQ(call("PUT", path, itemRecord(uid, 0).dump()).status, 200);
    const char* fields[] = {"coins", "yumblerFruits", "cruncherFruits", "luckyAmulets"};
    std::vector<std::thread> devices;
    std::atomic<int> failed{0};
    for (const char* field : fields) {
        devices.emplace_back([&, field] {
            httplib::Client http("127.0.0.1", server->port());
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            for (int k = 1; k <= 50; ++k) {
                const auto r = http.Patch(path, json{{field, k}}.dump(), "application/json");
                if (!r || r->status != 200) ++failed;
            }
        });
    }
    for (std::thread& t : devices) t.join();
    EXPECT_EQ(failed, 0);
    const json record = call("GET", path).parsed();
    for (const char* field : fields) EXPECT_EQ(record[field], 50) << field;
}

}  // namespace
}  // namespace cloudtest
