// The leaderboard's node of score records: the text reader, fed whole or in pieces, and the
// tree reader agree; broken and oversized text fails; the database client reads the node as
// it arrives.
#include "wire/score_board.h"

#include <gtest/gtest.h>

#include <random>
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
    return a.userID() == b.userID() && a.username() == b.username() &&
           a.highscore() == b.highscore() && a.postData() == b.postData();
}

// The board of a text that comes in pieces of `piece` bytes.
std::optional<wire::ScoreBoard> readInPieces(std::string_view text, size_t piece) {
    wire::ScoreBoardReader reader;
    for (size_t at = 0; at < text.size(); at += piece)
        if (!reader.read(text.substr(at, piece))) return std::nullopt;
    return reader.finish();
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
        const auto whole = wire::parseScoreBoard(c.body);
        const auto inBytes = readInPieces(c.body, 1);
        ASSERT_TRUE(whole && inBytes);
        const wire::ScoreBoard tree = wire::scoreBoardOf(json::parse(c.body));
        for (const wire::ScoreBoard* r : {&*whole, &*inBytes, &tree}) {
            EXPECT_EQ(r->node, c.node);
            ASSERT_EQ(r->children.size(), c.children.size());
            for (size_t i = 0; i < c.children.size(); ++i)
                EXPECT_TRUE(same(r->children[i], c.children[i])) << i;
        }
    }
    for (const char* broken : {R"({"a":{"userID":)",
                               "",
                               " ",
                               R"({"a":tru})",
                               R"({"a":{"x":[1,}})",
                               R"({"a":{"userID":"u"}} x)",
                               R"({"a":{"highscore":1e999}})",
                               R"({"a":{"x":{"y":nul}}})",
                               R"({"a":1,})",
                               R"({,"a":1})",
                               R"({"a":1,,"b":2})",
                               R"({"a":1])",
                               R"([1,2})",
                               R"([,])",
                               R"({"a":"}"}})",
                               R"({"a\":1})",
                               "{} {}",
                               R"({"a":"\q"})",
                               R"({"\q":{}})",
                               "{\"a\":\"\xff\"}"}) {
        EXPECT_FALSE(wire::parseScoreBoard(broken)) << broken;
        EXPECT_FALSE(readInPieces(broken, 1)) << broken;
    }
}

// A node of thousands of odd records, read in pieces of every size across many batches: the
// same children as the tree reader gives, and any break in it, however late, fails the read.
TEST(ScoreBoard, ALargeNodeReadInPiecesIsTheNodeTheTreeReaderReads) {
    std::mt19937 random(23);
    json node = json::object();
    const json odd[] = {"a \"quoted\" name, with {braces} and [brackets]",
                        "\\",
                        "\u00e9\u0644",
                        "\U0001F34E",
                        12,
                        -7,
                        2.5,
                        true,
                        nullptr,
                        json::array({1, "}", {{"a", "]"}}}),
                        json::object({{"userID", "nested"}})};
    for (int i = 0; i < 6000; ++i) {
        const std::string id = "u" + std::to_string(i) + (i % 7 ? "" : ",}]\"");
        json record = {{"userID", id},
                       {"username", odd[random() % std::size(odd)]},
                       {"highscore", i % 5 ? json(int(random() % 100000)) : odd[random() % 11]},
                       {"postData", i % 3 != 0}};
        if (i % 4 == 0) record["padding"] = std::string(random() % 400, 'x');
        node[id] = i % 97 ? record : odd[random() % 11];
    }
    const std::string text = node.dump(-1, ' ', true);  // every letter beyond ASCII escaped
    ASSERT_GT(text.size(), 3u * 256 * 1024);            // several batches
    const wire::ScoreBoard tree = wire::scoreBoardOf(node);
    for (const size_t piece : {size_t(1), size_t(4093), size_t(1) << 18, text.size()}) {
        SCOPED_TRACE(piece);
        const auto read = readInPieces(text, piece);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->children.size(), tree.children.size());
        for (size_t i = 0; i < tree.children.size(); ++i)
            ASSERT_TRUE(same(read->children[i], tree.children[i])) << i;
    }
    const size_t late = text.rfind(',', text.size() - 100);
    for (const std::string& broken :
         {text.substr(0, text.size() - 1), text.substr(0, late) + ",," + text.substr(late + 1),
          text.substr(0, late) + "]" + text.substr(late + 1), text + ",", text + "}"}) {
        EXPECT_FALSE(readInPieces(broken, 4093));
    }
}

// A child, or a node that is no object, of more than a mebibyte fails as soon as it is seen:
// the reader never holds one whole.
TEST(ScoreBoard, AnOversizedChildFailsTheReadBeforeItEnds) {
    const std::string huge(wire::ScoreBoardReader::kMaxChildBytes + 1, 'x');
    for (const std::string& text : {R"({"a":{"userID":")" + huge + R"("}})",
                                    R"({"a":1,"b":[")" + huge + R"("]})", "\"" + huge + "\""}) {
        wire::ScoreBoardReader reader;
        const bool refused = !reader.read(text.substr(0, text.size() - 1));
        EXPECT_TRUE(refused);
        EXPECT_NE(reader.error().find("larger than 1 MiB"), std::string::npos) << reader.error();
        EXPECT_FALSE(reader.finish());
    }
    // many children that are each small: no limit on the node
    std::string many = "{";
    for (int i = 0; many.size() < 3 * wire::ScoreBoardReader::kMaxChildBytes; ++i)
        many += (i ? ",\"" : "\"") + std::to_string(i) + R"(":{"userID":"u","highscore":1})";
    EXPECT_TRUE(readInPieces(many + "}", 4093));
}

// The database client reads the node as it arrives: the answer's callback, in a later poll,
// has it read; broken text and error statuses are faults that say so.
TEST(ScoreBoard, TheDatabaseClientReadsTheNodeAsItArrives) {
    ScriptedHttp http;
    RestDatabaseClient db(http, 20);
    db.setRoot("http://db.test/");
    json board = json::object();
    for (int i = 0; i < 3000; ++i)
        board["user" + std::to_string(i)] = {{"userID", "user" + std::to_string(i)},
                                             {"highscore", i}};
    const std::string body = board.dump();
    struct Case {
        const char* name;
        long status;
        std::string body;
        const char* fault;  // empty: read
    };
    const Case cases[] = {
        {"whole", 200, body, ""},
        {"cut short", 200, body.substr(0, body.size() - 1), "not JSON"},
        {"broken at once", 200, "{]" + body, "not JSON"},
        {"refused", 401, R"({"error":"no token"})", "HTTP 401 (no token)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen<std::shared_ptr<wire::ScoreBoard>> read;
        db.readScoresOnce({"ff_highscore"}, "", read.callback());
        EXPECT_EQ(http.next().url, "http://db.test/ff_highscore.json");
        http.answer(c.status, c.body);
        for (int i = 0; i < 10'000'000 && read.calls == 0; ++i) {
            http.poll();
            std::this_thread::yield();
        }
        ASSERT_EQ(read.calls, 1);
        if (*c.fault) {
            EXPECT_TRUE(read.last.faulted());
            EXPECT_NE(read.last.error.find(c.fault), std::string::npos) << read.last.error;
            continue;
        }
        ASSERT_TRUE(read.last.completed());
        ASSERT_EQ(read.last.value->children.size(), 3000u);
        EXPECT_EQ(read.last.value->children[0].highscore(),
                  0);  // "user0" comes first, in key order
    }
}

}  // namespace
}  // namespace svc
