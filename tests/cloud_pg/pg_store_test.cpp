// The PostgreSQL store on its own: servers starting together on a new database, concurrent
// changes of one child from several connections, and a schema newer than the program.
#include "cloud/postgres/pg_store.h"

#include <gtest/gtest.h>

#include <thread>

#include "cloud/postgres/pg_pool.h"
#include "tests/cloud_pg/require_cluster.h"

namespace {

// googletest builds a new fixture for each test, so each has its own cluster_. It runs no servers
// (0): the tests open stores on its database directly.
class PgStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_CLUSTER(cluster_); }
    void TearDown() override { cluster_.keep = HasFailure(); }

    // A failure is recorded but does not stop the caller, which gets null and must check it before
    // use.
    std::unique_ptr<cloud::Store> open() {
        std::string error;
        auto store = cloud::openPostgresStore({cluster_.store(), 8}, error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    pgtest::Cluster cluster_{0};
};

TEST_F(PgStoreTest, ServersStartingTogetherOnANewDatabaseAllGetTheSchemaOnce) {
    std::vector<std::unique_ptr<cloud::Store>> stores(4);
    std::vector<std::thread> threads;
    // The vector is sized beforehand and `s` refers to its element, so each thread fills a slot of
    // its own and needs no lock.
    for (auto& s : stores) threads.emplace_back([&] { s = open(); });
    for (auto& t : threads) t.join();
    for (auto& s : stores) ASSERT_TRUE(s);
    stores[0]->updateChild("ff_highscore", "u1", [](auto&) { return std::string("{\"a\":1}"); });
    EXPECT_EQ(stores[3]->child("ff_highscore", "u1"), "{\"a\":1}");
}

TEST_F(PgStoreTest, ConcurrentChangesOfOneChildApplyOneAfterTheOther) {
    auto store = open();
    ASSERT_TRUE(store);
    // Starting from an absent child: the first writers race to insert it.
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // The new value is worked out from the current one: absent gives 1, "1" gives "2".
            // After 8 * 25 changes the child must read 200; a single lost update would leave it
            // lower.
            for (int i = 0; i < kEach; ++i)
                store->updateChild("items", "counter", [](const std::optional<std::string>& cur) {
                    return std::to_string(cur ? std::stoi(*cur) + 1 : 1);
                });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(store->child("items", "counter"), std::to_string(kThreads * kEach));
}

TEST_F(PgStoreTest, ChildrenComeInByteOrderOfTheirKeys) {
    auto store = open();
    ASSERT_TRUE(store);
    // Bytes 0x42, 0x5f, 0x61, 0x62, 0xd8 give B, _, a, b and the non-ASCII key last; a language
    // collation could put a before B.
    for (std::string key : {"b", "B", "a", "\xd8\xb9", "_"})
        store->updateChild("ff_highscore", key, [&](auto&) { return "\"" + key + "\""; });
    std::string keys;
    store->children("ff_highscore", [&](std::string_view k, std::string_view) { keys += k; });
    EXPECT_EQ(keys, "B_ab\xd8\xb9");
}

TEST_F(PgStoreTest, ASchemaNewerThanTheProgramIsRefused) {
    // Opening once creates the schema table that the UPDATE below needs.
    ASSERT_TRUE(open());
    cloud::pg::Pool pool(cluster_.store(), 1);
    pool.transaction(
        [](cloud::pg::Connection& c) { c.exec("UPDATE yumbler_schema SET version = 999"); });
    std::string error;
    EXPECT_FALSE(cloud::openPostgresStore({cluster_.store(), 1}, error));
    // Checking the message keeps a refusal for another reason, such as a failed connection, from
    // passing.
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

}  // namespace
