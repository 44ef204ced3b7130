// Tests of the offline client and the HTTP system: answers at the next poll, sends from callbacks.
#include "engine/platform/http/offline_http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/http/http_system.h"

namespace eng {
namespace {

TEST(OfflineHttpClient, AnswersOfflineAtTheNextPollInOrder) {
    OfflineHttpClient client;
    std::vector<std::string> seen;
    client.send({}, [&](const HttpResponse& r) { seen.push_back("a:" + r.error); });
    client.post([&] { seen.push_back("posted"); });
    client.send({}, [&](const HttpResponse& r) {
        seen.push_back(std::string("b:") + (r.transportOk ? "ok" : r.error));
    });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(client.inFlight(), 3u);
    client.poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"a:offline", "posted", "b:offline"}));
    EXPECT_EQ(client.inFlight(), 0u);
}

// Callbacks run from poll() may start and cancel requests: a new one waits for the next poll,
// a canceled one never runs even when it was ready in the same poll.
TEST(OfflineHttpClient, CallbacksMaySendAndCancel) {
    OfflineHttpClient client;
    std::vector<std::string> seen;
    HttpRequestId second = 0;
    client.send({}, [&](const HttpResponse&) {
        seen.push_back("first");
        client.cancel(second);
        client.send({}, [&](const HttpResponse&) { seen.push_back("third"); });
    });
    second = client.send({}, [&](const HttpResponse&) { seen.push_back("second"); });
    client.poll();
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
    client.poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third"}));
}

TEST(HttpSystem, EachFramePollsTheClient) {
    Engine engine;
    OfflineHttpClient client;
    HttpSystem system(client);
    engine.addSystem(&system);
    ASSERT_EQ(&engine.system<HttpSystem>()->client(), &client);
    bool answered = false;
    client.send({}, [&](const HttpResponse&) { answered = true; });
    engine.frame(1.0 / 30);
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace eng
