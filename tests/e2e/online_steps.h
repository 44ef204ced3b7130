// A player's steps online through the real program: the agreement, a bot game, the leaderboard.
#pragma once
// What a player does online, as the end-to-end tests walk the real program through it: accept
// the agreement, play a bot game to a new best score, look at the leaderboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/server.h"
#include "engine/platform/http/curl_http_client.h"
#include "session.h"

namespace online {

using nlohmann::json;

// Plain HTTP against the cloud, waiting for each answer (a test may wait; a frame never does).
struct Http {
    eng::CurlHttpClient client;
    using Headers = std::vector<std::pair<std::string, std::string>>;
    eng::HttpResponse call(const std::string& method, const std::string& url,
                           const std::string& body = "",
                           Headers headers = {{"Content-Type", "application/json"}}) {
        eng::HttpRequest request{method, url, body, std::move(headers), 10};
        eng::HttpResponse answer;
        bool done = false;
        client.send(request, [&](const eng::HttpResponse& r) {
            answer = r;
            done = true;
        });
        for (int i = 0; i < 400 && !done; ++i) {
            client.poll();
            client.waitForActivity(0.05);
        }
        return answer;
    }
    json post(const std::string& url, const json& body) {
        return json::parse(call("POST", url, body.dump()).body, nullptr, false);
    }
};

inline std::string base64Url(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) out += digits[(bits >> (count -= 6)) & 63];
    }
    if (count > 0) out += digits[(bits << (6 - count)) & 63];
    return out;
}

// A client of the test's own: a new player signed in by hand; its user id and ID token.
inline std::pair<std::string, std::string> signInByHand(Http& http, const std::string& root,
                                                        const std::string& name = "Mallory",
                                                        unsigned seed = 42) {
    std::string bytes(32, '\0');
    std::mt19937 random(seed);
    for (char& c : bytes) c = char(random());
    const std::string secret = base64Url(bytes);
    const json player =
        http.post(root + "games/v1/register", {{"deviceSecret", secret}, {"name", name}});
    const json code =
        http.post(root + "games/v1/authenticate",
                  {{"playerId", player["playerId"]}, {"deviceSecret", secret}, {"name", name}});
    const json session = http.post(root + "auth/v1/signInWithServerAuthCode",
                                   {{"serverAuthCode", code["serverAuthCode"]}});
    return {session.value("userId", ""), session.value("idToken", "")};
}

// A data folder of the running test's own, new as on a new machine.
inline std::string folder(const std::string& name) {
    const std::string path = ::testing::TempDir() + "/online-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// A cloud of the test's own on a free loopback port, with its data in the test's folder.
struct LoopbackCloud : ::testing::Test {
    std::unique_ptr<cloud::Server> server;
    std::string root;
    Http http;

    virtual void configure(cloud::ServerOptions&) {}
    void SetUp() override {
        cloud::ServerOptions options;
        options.dataDir = folder("cloud");
        configure(options);
        std::string error;
        server = cloud::Server::start(options, error);
        ASSERT_TRUE(server) << error;
        root = server->url();
    }
    void TearDown() override {
        if (server) server->stop();
    }
};

inline void nameThePlayer(const std::string& dir, const std::string& name) {
    std::ofstream(dir + "/settings.json") << json{{"name", name}}.dump();
}

// Through the title screen: the leaderboard button, the parental gate, the agreement.
inline json acceptTheAgreement(Session& game) {
    game("frames 2");
    game("click leaderboardBtn");
    game("frames 1");
    game.answerGate();
    game("frames 5");
    EXPECT_EQ(game("click acceptBtn")["ok"], true);
    return game.waitFor([](const json& s) { return s["online"]["connected"] == true; }, 10);
}

// Plays Zureza Zozezi with the bot until a best score has been uploaded.
inline json playABotGame(Session& game) {
    game("wait 3");  // the cloud data are loaded
    game("click start");
    game("frames 20");
    game("click vivureVorira");
    return game.waitFor(
        [](const json& s) {
            return s["gm"]["ff_highscore"] > 0 && s["online"]["requestsInFlight"] == 0 &&
                   s["gm"]["errorFFPosting"] == false && s["gm"]["failed"] == false;
        },
        900);
}

// A new computer's player called `name`, with its data in `dir`, signs in to the cloud at
// `root` and plays the bot to a new best score; `signedIn` runs once the player is signed in.
// Answers the player's user id.
inline std::string playSignedIn(const std::string& dir, const std::string& name,
                                const std::string& root,
                                const std::function<void()>& signedIn = {}) {
    nameThePlayer(dir, name);
    Session game(dir, "--cloud-url " + root + " --scene 1 --autoplay --seed 3");
    game("set tutorial false");
    const std::string uid = acceptTheAgreement(game)["online"]["userID"];
    if (signedIn) signedIn();
    EXPECT_GT(playABotGame(game)["gm"]["ff_highscore"], 0);
    return uid;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// From the title screen of a player who has accepted the agreement: signed in, the leaderboard
// as its screen lists it.
inline json openTheLeaderboard(Session& game) {
    game.waitFor([](const json& s) { return s["online"]["connected"] == true; }, 10);
    game("click leaderboardBtn");
    return game.waitFor(
        [](const json& s) {
            return s.contains("leaderboard") && s["leaderboard"]["panel"] == "list";
        },
        10)["leaderboard"];
}

}  // namespace online
