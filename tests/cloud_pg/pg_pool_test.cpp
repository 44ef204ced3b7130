// The connection pool against a real PostgreSQL: values reach the database untouched, a lost
// database is reported as unavailable (never as a success), and the pool finds the database
// again by itself once it is back.
#include "cloud/postgres/pg_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/cloud_pg/require_cluster.h"

namespace {

using cloud::pg::Connection;
using cloud::pg::Pool;
using cloud::pg::Unavailable;

class PoolTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { cluster_ = new pgtest::Cluster(0); }
    static void TearDownTestSuite() {
        delete cluster_;
        cluster_ = nullptr;
    }
    void SetUp() override { REQUIRE_CLUSTER(*cluster_); }
    static pgtest::Cluster* cluster_;
};
pgtest::Cluster* PoolTest::cluster_ = nullptr;

TEST_F(PoolTest, ValuesTravelAsParametersNeverAsSql) {
    Pool pool(cluster_->store(), 2);
    const std::string nasty = "it's \"x\"); DROP TABLE t; -- \\ \xd8\xb9";
    pool.transaction([&](Connection& c) {
        c.exec("CREATE TABLE IF NOT EXISTS t (k text PRIMARY KEY, n bigint)");
        c.exec("INSERT INTO t VALUES ($1, $2)", {nasty, std::int64_t(1) << 40});
    });
    pool.run([&](Connection& c) {
        auto r = c.exec("SELECT k, n FROM t WHERE k = $1", {nasty});
        ASSERT_EQ(r.rows(), 1);
        EXPECT_EQ(r.text(0, 0), nasty);
        EXPECT_EQ(r.integer(0, 1), std::int64_t(1) << 40);
    });
}

TEST_F(PoolTest, AFailedTransactionLeavesNothingBehind) {
    Pool pool(cluster_->store(), 1);
    pool.transaction(
        [](Connection& c) { c.exec("CREATE TABLE IF NOT EXISTS u (k text PRIMARY KEY)"); });
    EXPECT_THROW(pool.transaction([](Connection& c) {
        c.exec("INSERT INTO u VALUES ($1)", {"a"});
        c.exec("INSERT INTO u VALUES ($1)", {"a"});  // duplicate key
    }),
                 cloud::pg::Failed);
    // The one connection is usable again and the first insert was rolled back.
    pool.run([](Connection& c) { EXPECT_EQ(c.exec("SELECT k FROM u").rows(), 0); });
}

TEST_F(PoolTest, UnavailableWhileTheDatabaseIsDownThenBackWithoutARestart) {
    Pool pool(cluster_->store(), 4);
    auto count = [&] {
        std::int64_t n = -1;
        pool.run([&](Connection& c) { n = c.exec("SELECT count(*) FROM pg_class").integer(0, 0); });
        return n;
    };
    ASSERT_GT(count(), 0);  // the pool holds an idle connection now
    ASSERT_TRUE(cluster_->stopDatabase());
    EXPECT_THROW(count(), Unavailable);
    EXPECT_THROW(pool.transaction([](Connection& c) { c.exec("SELECT 1"); }), Unavailable);
    ASSERT_TRUE(cluster_->startDatabase());
    EXPECT_GT(count(), 0);
}

}  // namespace
