// The desktop games client: registering, proving the device secret, and its failures.
#include "services/desktop_games_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <fstream>
#include <memory>

#include "engine/core/log.h"
#include "engine/platform/identity/private_file.h"
#include "tests/services/scripted_http.h"
#include "tests/support/temp_folder.h"
#include "wire/names.h"

namespace svc {
namespace {

using nlohmann::json;
using testing::ScriptedHttp;

// Plays the server to the desktop games client: a call queues a request, http.next() shows it, and
// http.answer() replies, which may make the client send its next request. A first authentication
// takes two requests, register and then authenticate; once the player id is on disk it takes one.
// The secret and the id live in files under dataFolder, so a client made anew on the same folder
// goes on as the same player, and tests that need a fresh player remove the folder. Callbacks may
// wait for http.poll(), so the tests poll before they judge such results.
struct GamesTest : ::testing::Test {
    ScriptedHttp http;
    eng::testing::TempFolder folder;
    // This and `http` have to stand before `games`, whose initializer calls makeClient() and uses
    // both.
    std::string dataFolder = folder.path("data");  // made by the client when first needed
    std::string name = "Ada";
    std::unique_ptr<DesktopGamesClient> games = makeClient();

    std::unique_ptr<DesktopGamesClient> makeClient() {
        // The name is read through the fixture each time the client asks, so a test can change it
        // after the client is made.
        return std::make_unique<DesktopGamesClient>(http, "http://svc.test/", dataFolder,
                                                    [this] { return name; });
    }
    std::string file(const char* name) const { return dataFolder + "/" + name; }
    // Reading does not use the request up: it stays next until it is answered, so a test can look
    // at several of its fields in turn.
    json sent() const { return json::parse(http.next().body); }

    // Authenticates, answering the register and authenticate requests with the given answers.
    int authenticate(std::vector<std::pair<long, std::string>> answers) {
        // Stays -1 if the callback never ran, which tells a call still open from one that ended in
        // false.
        int result = -1;
        games->authenticate([&](bool ok) { result = ok; });
        // Answers are taken in order, each by the request that the one before it led to, so the
        // list has to match the client's requests one for one.
        for (const auto& [status, body] : answers) http.answer(status, body);
        http.poll();
        return result;
    }
};

TEST_F(GamesTest, FirstAuthenticationRegistersThisComputerThenProvesItsSecret) {
    int result = -1;
    games->authenticate([&](bool ok) { result = ok; });
    EXPECT_EQ(http.next().url, "http://svc.test/games/v1/register");
    const std::string secret = sent()["deviceSecret"];
    EXPECT_EQ(secret.size(), 43u);  // 32 bytes in unpadded base64url
    EXPECT_EQ(secret.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(sent()["name"], "Ada");
    // lstat looks at the path itself, so a link in place of the file would not pass for it.
    struct stat info {};
    ASSERT_EQ(::lstat(file(DesktopGamesClient::kSecretFile).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The file keeps the 32 raw bytes; the 43 characters are just their form in the request.
    EXPECT_EQ(info.st_size, 32);

    http.answer(200, R"({"playerId":"p1","name":"Ada"})");
    EXPECT_EQ(http.next().url, "http://svc.test/games/v1/authenticate");
    EXPECT_EQ(sent(), (json{{"playerId", "p1"}, {"deviceSecret", secret}, {"name", "Ada"}}));
    // Registering alone does not end the call; the callback waits for the proof.
    EXPECT_EQ(result, -1);
    http.answer(200, R"({"serverAuthCode":"c1","playerName":"Ada"})");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(games->serverAuthCode(), "c1");
    EXPECT_EQ(games->userName(), "Ada");
    EXPECT_EQ(eng::readPrivateFile(file(DesktopGamesClient::kPlayerFile)), "p1");

    // the next run proves the same player with the same secret, under its current name
    games = makeClient();
    // Changed after the client was made and still sent, since the name is asked for at
    // authentication.
    name = "Ada L.";
    games->authenticate([&](bool ok) { result = ok; });
    // One request and no registration: the id stored by the first client is enough.
    ASSERT_EQ(http.waiting(), 1u);
    EXPECT_EQ(sent(), (json{{"playerId", "p1"}, {"deviceSecret", secret}, {"name", "Ada L."}}));
    http.answer(200, R"({"serverAuthCode":"c2","playerName":"Ada L."})");
    EXPECT_EQ(games->serverAuthCode(), "c2");
    EXPECT_EQ(games->userName(), "Ada L.");
}

// A name the cloud would refuse would make every sign-in fail, so it goes out as the cloud keeps
// names: cut at a character boundary, line breaks as spaces, without controls or marks that
// reorder text.
TEST_F(GamesTest, TheNameIsSentAsTheCloudWillKeepIt) {
    const std::string sixtyFour(64, 'a');
    const std::string alef = "\xd8\xa7";  // two bytes in UTF-8
    std::string alefs;
    for (int i = 0; i < 70; ++i) alefs += alef;
    // The limit counts characters, not bytes: 70 alefs of 2 bytes are cut to 64, which is 128
    // bytes, and 63 letters with two 3-byte euro signs keep one of them, 64 characters in 66
    // bytes. Stray bytes that are not UTF-8 are dropped, and of an escape sequence just the
    // control goes, so "[31m" stays. Some literals are split because a hex escape would otherwise
    // swallow a following letter such as A or a.
    const struct {
        std::string name, sent;
    } cases[] = {
        {"Ada Lovelace", "Ada Lovelace"},
        {sixtyFour + "bcd", sixtyFour},
        {alefs, alefs.substr(0, 64 * alef.size())},
        {std::string(63, 'a') + "\xe2\x82\xac\xe2\x82\xac", std::string(63, 'a') + "\xe2\x82\xac"},
        {"Ada\tLovelace\r\n", "Ada Lovelace"},
        {"\xe2\x80\xae"
         "Ada\xe2\x80\xac Lovelace\x7f\x01",
         "Ada Lovelace"},
        {"Ad\xff"
         "a\xc3",
         "Ada"},
        {"\x1b[31m", "[31m"},
        {" \n ", "Player"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        name = c.name;
        games = makeClient();
        games->authenticate([](bool) {});
        ASSERT_EQ(http.waiting(), 1u);
        const std::string out = sent()["name"];
        EXPECT_EQ(out, c.sent);
        // The wire's own check has to agree, so a change to its rules that the client does not
        // follow shows here.
        EXPECT_FALSE(wire::nameFault(out));
        // A failed registration stores no player id, so the next round registers again, and the
        // queue is empty for it.
        http.answer(500, "{}");
    }
}

// A blank name, or one that cleaning leaves nothing of, is never filled from this computer's
// user: the board shows the word for a player in the game's language and the id's start.
TEST_F(GamesTest, ANameLeftBlankGoesOutAsPlayerAndTheStartOfTheIdInEitherLanguage) {
    // `registered` has no id because none is known yet; `proved` adds the first four characters of
    // the id just received, so "p1x7abcdef" gives "Player p1x7". The second row has characters in
    // its name, but cleaning leaves nothing of them.
    const struct {
        std::string name, word, registered, proved;
    } cases[] = {
        {"", "", "Player", "Player p1x7"},
        {" \xe2\x80\xae\t", "Player", "Player", "Player p1x7"},
        {"", "\xd9\x84\xd8\xa7\xd8\xb9\xd8\xa8", "\xd9\x84\xd8\xa7\xd8\xb9\xd8\xa8",
         "\xd9\x84\xd8\xa7\xd8\xb9\xd8\xa8 p1x7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proved);
        // Removes the stored player id, without which the client would skip the registration this
        // round looks at.
        std::filesystem::remove_all(dataFolder);
        name = c.name;
        games = makeClient();
        games->setPlaceholderWord([&] { return c.word; });
        games->authenticate([](bool) {});
        EXPECT_EQ(sent()["name"], c.registered);
        // The name in this answer differs from the expected one, so the next request shows that
        // the client builds its own.
        http.answer(200, R"({"playerId":"p1x7abcdef","name":"-"})");
        EXPECT_EQ(sent()["name"], c.proved);
        http.answer(500, "{}");
    }
}

TEST_F(GamesTest, APlayerTheServerDoesNotKnowIsRegisteredAgainOnce) {
    ASSERT_EQ(authenticate({{200, R"({"playerId":"p1","name":"Ada"})"},
                            {200, R"({"serverAuthCode":"c1","playerName":"Ada"})"}}),
              1);
    // The client starts with the stored p1, is told 401, registers as p2 and proves that, so three
    // answers are used.
    EXPECT_EQ(authenticate({{401, R"({"error":"unknown player"})"},
                            {200, R"({"playerId":"p2","name":"Ada"})"},
                            {200, R"({"serverAuthCode":"c2","playerName":"Ada"})"}}),
              1);
    EXPECT_EQ(eng::readPrivateFile(file(DesktopGamesClient::kPlayerFile)), "p2");
    // A second 401 straight after registering ends the call in false. A client that kept
    // registering would leave a request waiting, which the next check would find.
    EXPECT_EQ(authenticate({{401, "{}"}, {200, R"({"playerId":"p2","name":"Ada"})"}, {401, "{}"}}),
              0);
    EXPECT_EQ(http.waiting(), 0u);
}

// "$S" in an answer stands for the secret the request carried, as a careless server might echo.
TEST_F(GamesTest, FailuresAnswerFalseLogWhyAndNeverTheSecret) {
    ::mkdir(dataFolder.c_str(), 0700);
    // With a player id in place the client goes straight to authenticating, so each round has a
    // single request to answer.
    ASSERT_TRUE(eng::replacePrivateFile(file(DesktopGamesClient::kPlayerFile), "p1"));
    // The first three have status 200 and still have to fail: a body that is not JSON, no code,
    // and an empty code.
    const std::pair<long, std::string> answers[] = {
        {200, "not json"},
        {200, R"({"playerName":"Ada"})"},
        {200, R"({"serverAuthCode":"","playerName":"Ada"})"},
        {500, R"({"error":"store down"})"},
        {403, R"({"error":"secret $S is banned"})"},
    };
    // Taken by copy, because the body is changed below and the table is const.
    for (auto [status, body] : answers) {
        // Made anew each round, so that the count of one warning covers this answer alone.
        eng::LogCapture log;
        int result = -1;
        games->authenticate([&](bool ok) { result = ok; });
        const std::string secret = sent()["deviceSecret"];
        if (const size_t at = body.find("$S"); at != std::string::npos) body.replace(at, 2, secret);
        http.answer(status, body);
        EXPECT_EQ(result, 0) << body;
        EXPECT_EQ(games->serverAuthCode(), "");
        ASSERT_EQ(log.count(eng::LogLevel::Warning), 1) << body;
        EXPECT_EQ(log.lines()[0].message.find(secret), std::string::npos) << log.lines()[0].message;
    }
}

TEST_F(GamesTest, ASecretFileThatIsALinkIsRefusedWithoutARequest) {
    ::mkdir(dataFolder.c_str(), 0700);
    // Exactly 32 bytes, the size of a real secret, so it is the link and not the content that gets
    // the file refused.
    const std::string target = folder.path("target");
    std::ofstream(target) << std::string(32, 'x');
    ASSERT_EQ(::symlink(target.c_str(), file(DesktopGamesClient::kSecretFile).c_str()), 0);
    int result = -1;
    games->authenticate([&](bool ok) { result = ok; });
    // The failure is known at once but answered at the next poll, so the callback does not run
    // inside authenticate().
    EXPECT_EQ(result, -1);
    EXPECT_EQ(http.waiting(), 0u);
    http.poll();
    EXPECT_EQ(result, 0);
}

TEST_F(GamesTest, SignOutForgetsTheSessionAndEndsOneUnderWay) {
    ASSERT_EQ(authenticate({{200, R"({"playerId":"p1","name":"Ada"})"},
                            {200, R"({"serverAuthCode":"c1","playerName":"Ada"})"}}),
              1);
    games->signOut();
    EXPECT_EQ(games->serverAuthCode(), "");
    EXPECT_EQ(games->userName(), "");

    // The player is already known, so the one request under way is the proof, and its answer comes
    // after the sign-out.
    int result = -1;
    games->authenticate([&](bool ok) { result = ok; });
    games->signOut();
    // A late success must not bring the session back: the call ends in false and the code stays
    // empty.
    http.answer(200, R"({"serverAuthCode":"c2","playerName":"Ada"})");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(games->serverAuthCode(), "");
}

// A replay goes with the token in its header alone; a refusal answers the service's reason,
// never the token, even when the server's text repeats it.
TEST_F(GamesTest, AScoreReplayCarriesTheTokenInItsHeaderAndARefusalItsReason) {
    // One acceptance and two refusals; the last repeats the token in its text, to check that it is
    // kept out of the error.
    const std::pair<long, std::string> answers[] = {
        {202, R"({"status":"pending","id":"s1","claimed":40})"},
        {422, R"({"error":"the replay is another player's game"})"},
        {401, R"({"error":"bad token tok-123"})"},
    };
    for (const auto& [status, body] : answers) {
        Result<std::string> result;
        // The body holds a control byte and is expected to arrive unchanged, as bytes and not as
        // JSON.
        games->sendScoreReplay("YMRP\x01 bytes", "tok-123", [&](const auto& r) { result = r; });
        const eng::HttpRequest& request = http.next();
        EXPECT_EQ(request.url, "http://svc.test/games/v1/scores");
        EXPECT_EQ(request.body, "YMRP\x01 bytes");
        EXPECT_NE(std::find(request.headers.begin(), request.headers.end(),
                            std::pair<std::string, std::string>{"Authorization", "Bearer tok-123"}),
                  request.headers.end());
        http.answer(status, body);
        http.poll();
        if (status == 202) {
            EXPECT_EQ(result.value, "pending");
        } else {
            EXPECT_TRUE(result.faulted()) << body;
            EXPECT_EQ(result.error.find("tok-123"), std::string::npos) << result.error;
        }
        if (status == 422) {
            EXPECT_NE(result.error.find("another player's game"), std::string::npos)
                << result.error;
        }
    }
}

// The ranked board is asked with the token in its header alone, and without one when there is
// none, for the period chosen (all time until another is); an answer that is no board is a
// fault. A replay is fetched under its escaped player id.
TEST_F(GamesTest, TheRankedBoardAndAnEntrysReplay) {
    Result<wire::RankedBoard> board;
    games->readRankedBoard(0, 20, "tok-9", [&](const auto& r) { board = r; });
    eng::HttpRequest request = http.next();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "http://svc.test/games/v1/leaderboard?offset=0&limit=20&period=all");
    // The whole list is compared, so another header beside the token would fail too.
    EXPECT_EQ(request.headers, (decltype(request.headers){{"Authorization", "Bearer tok-9"}}));
    http.answer(200, R"({"entries":[{"rank":1,"playerId":"u1","name":"Ann","score":30}],)"
                     R"("listed":1,"me":{"rank":2,"name":"Me","score":10}})");
    http.poll();
    ASSERT_TRUE(board.completed()) << board.error;
    EXPECT_EQ(board.value.entries.at(0).name, "Ann");
    EXPECT_EQ(board.value.me->rank, 2);

    for (const auto& [period, name] : {std::pair{svc::GamesClient::Period::Day, "day"},
                                       std::pair{svc::GamesClient::Period::Week, "week"}}) {
        games->setRankedPeriod(period);
        // The callback ignores its result, since just the address matters here; the 500 below
        // clears the queue for the next period.
        games->readRankedBoard(0, 20, "", [](const auto&) {});
        EXPECT_EQ(http.next().url,
                  std::string("http://svc.test/games/v1/leaderboard?offset=0&limit=20&period=") +
                      name);
        http.answer(500, "{}");
        http.poll();
    }
    games->readRankedBoard(20, 20, "", [&](const auto& r) { board = r; });
    EXPECT_TRUE(http.next().headers.empty());
    // Valid JSON with status 200, but `entries` is a string and not a list, so the shape has to be
    // checked as well.
    http.answer(200, R"({"entries":"none"})");
    http.poll();
    EXPECT_TRUE(board.faulted());

    Result<std::string> replay;
    // Slashes become %2F and dots %2E, so the id stays one path segment and ".." cannot climb to
    // another address.
    games->readReplay("u/../1", [&](const auto& r) { replay = r; });
    EXPECT_EQ(http.next().url, "http://svc.test/games/v1/replays/u%2F%2E%2E%2F1");
    http.answer(200, "YMRP bytes");
    http.poll();
    EXPECT_EQ(replay.value, "YMRP bytes");
    games->readReplay("u2", [&](const auto& r) { replay = r; });
    http.next();
    // `replay` still holds the earlier success, so the fault seen below has to come from this
    // answer.
    http.answer(404, R"({"error":"no replay"})");
    http.poll();
    EXPECT_TRUE(replay.faulted());
}

}  // namespace
}  // namespace svc
