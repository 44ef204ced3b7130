// The leaderboard's node of score records: the text reader and the tree reader agree, and the
// database client reads a large node away from the frame.
#include "wire/score_board.h"

#include <gtest/gtest.h>

#include <thread>

#include "services/rest_database_client.h"
#include "tests/services/scripted_http.h"

namespace svc {
namespace {

using nlohmann::json;
using testing::ScriptedHttp;
using testing::Seen;
using wire::ScoreFields;

bool same(const ScoreFields& a, const ScoreFields& b) {
    return a.userID == b.userID && a.username == b.username && a.highscore == b.highscore &&
           a.postData == b.postData;
}

// What a reader of the text and a reader of the parsed node both make of a body: the same
// fields, each through its text form as the game reads them.
TEST(ScoreBoard, TheTextReaderAndTheTreeReaderAgree) {
    const auto none = std::nullopt;
    struct Case {
        const char* name;
        const char* body;
        bool node;
        std::vector<ScoreFields> children;
    };
    const Case cases[] = {
        {"absent node", "null", true, {}},
        {"empty node", "{}", true, {}},
        {"not a node of records", "[1,2]", false, {}},
        {"a number", "7", false, {}},
        {"every kind of value",
         R"({"a":{"userID":"a","username":"Ann","highscore":12,"postData":true},)"
         R"("b":{"userID":"b","username":5,"highscore":-3,"postData":false,"other":{"userID":"x"}},)"
         R"("c":{"userID":7,"username":true,"highscore":1.5,"postData":"True"},)"
         R"("d":{"userID":1.5,"highscore":"42","postData":"FALSE"}})",
         true,
         {{"a", "Ann", 12, true},
          {"b", "5", -3, false},
          {"7", "True", none, true},
          {"1.5", none, 42, false}}},
        {"missing, null and nested fields",
         R"({"d":{"highscore":null,"postData":{"x":1}},"e":{"userID":["e"],"postData":1}})",
         true,
         {{none, none, none, none}, {none, none, none, none}}},
        {"children that are no records", R"({"f":5,"g":[1],"h":null})", true, {{}, {}, {}}},
        {"counts beyond 32 bits",
         R"({"u/1":{"userID":"u/1","highscore":4000000000},"u2":{"highscore":"4000000000"}})",
         true,
         {{"u/1", none, none, none}, {none, none, none, none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = wire::parseScoreBoard(c.body);
        ASSERT_TRUE(read);
        const wire::ScoreBoard tree = wire::scoreBoardOf(json::parse(c.body));
        for (const wire::ScoreBoard* r : {&*read, &tree}) {
            EXPECT_EQ(r->node, c.node);
            ASSERT_EQ(r->children.size(), c.children.size());
            for (size_t i = 0; i < c.children.size(); ++i)
                EXPECT_TRUE(same(r->children[i], c.children[i])) << i;
        }
    }
    for (const char* broken : {R"({"a":{"userID":)", "", R"({"a":tru})", R"({"a":{"x":[1,}})",
                               R"({"a":{"userID":"u"}} x)", R"({"a":{"highscore":1e999}})",
                               R"({"a":{"x":{"y":nul}}})", R"({"a":1,})"}) {
        EXPECT_FALSE(wire::parseScoreBoard(broken)) << broken;
    }
}

// A leaderboard's records are read on a thread: the answer comes whole in a later poll.
TEST(ScoreBoard, ALargeNodeIsReadAwayFromTheFrame) {
    ScriptedHttp http;
    RestDatabaseClient db(http, 20);
    db.setRoot("http://db.test/");
    json board = json::object();
    for (int i = 0; i < 3000; ++i)
        board["user" + std::to_string(i)] = {{"userID", "user" + std::to_string(i)},
                                             {"highscore", i}};
    const std::string body = board.dump();
    ASSERT_GT(body.size(), 64u * 1024);
    for (const bool broken : {false, true}) {
        Seen<std::shared_ptr<wire::ScoreBoard>> read;
        db.readScoresOnce({"ff_highscore"}, "", read.callback());
        EXPECT_EQ(http.next().url, "http://db.test/ff_highscore.json");
        http.answer(200, broken ? body.substr(0, body.size() - 1) : body);
        EXPECT_EQ(read.calls, 0) << "read inside the frame it landed in";
        for (int i = 0; i < 10'000'000 && read.calls == 0; ++i) {
            http.poll();
            std::this_thread::yield();
        }
        ASSERT_EQ(read.calls, 1);
        if (broken) {
            EXPECT_TRUE(read.last.faulted());
            EXPECT_NE(read.last.error.find("not JSON"), std::string::npos) << read.last.error;
            continue;
        }
        ASSERT_TRUE(read.last.completed());
        ASSERT_EQ(read.last.value->children.size(), 3000u);
        EXPECT_EQ(read.last.value->children[0].highscore, 0);  // "user0" comes first, in key order
    }
    Seen<std::shared_ptr<wire::ScoreBoard>> refused;
    db.readScoresOnce({"ff_highscore"}, "", refused.callback());
    http.answer(401, R"({"error":"no token"})");
    EXPECT_TRUE(refused.last.faulted());
}

}  // namespace
}  // namespace svc
