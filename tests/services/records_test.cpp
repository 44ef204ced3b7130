/*
 * Runs the same JSON bodies through parseRecords, which reads text, and recordsOf, which reads a
 * parsed tree, and holds both to one table of expected records. Both take a list of field names
 * and give each child as its key and one optional text per name. The last test sends a large node
 * through the database client: the scripted answer lands first, and the records reach the callback
 * only in a later poll, so the test has to keep polling after it answers.
 */
#include "services/records.h"

#include <gtest/gtest.h>

#include <thread>

#include "services/rest_database_client.h"
#include "tests/services/scripted_http.h"

namespace svc {
namespace {

using nlohmann::json;
using testing::ScriptedHttp;
using testing::Seen;

// The order counts: the texts of a record come back in this order, so fields[1] is the highscore.
const std::vector<std::string> kFields{"userID", "highscore", "postData"};

// What a reader of the text and a reader of the parsed node both make of a body: the same
// records, the texts of the values as the game reads them.
TEST(Records, TheTextReaderAndTheTreeReaderAgree) {
    using Texts = std::vector<std::optional<std::string>>;
    // `node` tells whether the body can be a node of records at all: null and {} can, with no
    // children, while a list or a number cannot.
    struct Case {
        const char* name;
        const char* body;
        bool node;
        std::vector<std::pair<std::string, Texts>> children;
    };
    // Values become texts: 12 is "12", true is "True", and 4000000000 keeps all its digits because
    // no number type limits it. A field that is missing, null or nested gives no text, and a child
    // that is no record still counts, with three empty fields.
    const Case cases[] = {
        {"absent node", "null", true, {}},
        {"empty node", "{}", true, {}},
        {"not a node of records", "[1,2]", false, {}},
        {"a number", "7", false, {}},
        {"every kind of value",
         R"({"a":{"userID":"a","highscore":12,"postData":true},)"
         R"("b":{"userID":"b","highscore":-3,"postData":false,"other":{"userID":"x"}},)"
         R"("c":{"userID":7,"highscore":1.5,"postData":"True"}})",
         true,
         {{"a", {"a", "12", "True"}}, {"b", {"b", "-3", "False"}}, {"c", {"7", "1.5", "True"}}}},
        {"missing, null and nested fields",
         R"({"d":{"highscore":null,"postData":{"x":1}},"e":{"userID":["e"]}})",
         true,
         {{"d", {std::nullopt, std::nullopt, std::nullopt}},
          {"e", {std::nullopt, std::nullopt, std::nullopt}}}},
        {"children that are no records",
         R"({"f":5,"g":[1],"h":null})",
         true,
         {{"f", Texts(3)}, {"g", Texts(3)}, {"h", Texts(3)}}},
        {"names in any script",
         R"({"u/1":{"userID":"u/1","highscore":4000000000}})",
         true,
         {{"u/1", {"u/1", "4000000000", std::nullopt}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = parseRecords(c.body, kFields);
        // Only broken text gives no result; "[1,2]" is sound JSON, so it is read and reported
        // through `node`.
        ASSERT_TRUE(read);
        const Records tree = recordsOf(json::parse(c.body), kFields);
        for (const Records* r : {&*read, &tree}) {
            EXPECT_EQ(r->node, c.node);
            ASSERT_EQ(r->children.size(), c.children.size());
            for (size_t i = 0; i < c.children.size(); ++i) {
                EXPECT_EQ(r->children[i].key, c.children[i].first);
                EXPECT_EQ(r->children[i].fields, c.children[i].second) << c.children[i].first;
            }
        }
    }
    // Text that stops early and empty text both fail, unlike "null", which is an absent node read
    // with success.
    EXPECT_FALSE(parseRecords(R"({"a":{"userID":)", kFields));
    EXPECT_FALSE(parseRecords("", kFields));
}

// A leaderboard's records are read on a thread: the answer comes whole in a later poll.
TEST(Records, ALargeNodeIsReadAwayFromTheFrame) {
    ScriptedHttp http;
    RestDatabaseClient db(http, 20);
    db.setRoot("http://db.test/");
    json board = json::object();
    for (int i = 0; i < 3000; ++i)
        board["user" + std::to_string(i)] = {{"userID", "user" + std::to_string(i)},
                                             {"highscore", i}};
    const std::string body = board.dump();
    // Keeps the body large if the records above are ever made shorter, since the test is about
    // large nodes.
    ASSERT_GT(body.size(), 64u * 1024);
    for (const bool broken : {false, true}) {
        Seen<Records> read;
        db.readRecordsOnce({"ff_highscore"}, kFields, read.callback());
        EXPECT_EQ(http.next().url, "http://db.test/ff_highscore.json");
        // Dropping the last byte takes away the closing brace, so the break shows only at the very
        // end of the text.
        http.answer(200, broken ? body.substr(0, body.size() - 1) : body);
        EXPECT_EQ(read.calls, 0) << "read inside the frame it landed in";
        // The poll hands over what the thread has finished, and the yield gives that thread time
        // to run. The bound turns an answer that never comes into a failed test instead of a hang.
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
        ASSERT_EQ(read.last.value.children.size(), 3000u);
        EXPECT_EQ(read.last.value.children[0].fields[1], "0");  // "user0" comes first, in key order
    }
    Seen<Records> refused;
    db.readRecordsOnce({"ff_highscore"}, kFields, refused.callback());
    // An error status leaves no node to read, so the fault is there as soon as the answer lands,
    // without a poll.
    http.answer(401, R"({"error":"no token"})");
    EXPECT_TRUE(refused.last.faulted());
}

}  // namespace
}  // namespace svc
