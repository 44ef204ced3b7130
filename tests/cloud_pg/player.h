#pragma once
// A game's side of the cloud for tests: one player signed in through one server, writing its
// score record over plain HTTP on loopback.
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>

namespace pgtest {

using nlohmann::json;

struct Answer {
    int status = 0;  // 0: no answer (connection refused, reset, timed out)
    std::string body;
};

inline Answer send(const std::string& url, const std::string& method, const std::string& path,
                   const std::string& body = "") {
    httplib::Client client(url);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    httplib::Result r = method == "GET"   ? client.Get(path.c_str())
                        : method == "PUT" ? client.Put(path.c_str(), body, "application/json")
                                          : client.Post(path.c_str(), body, "application/json");
    if (!r) return {};
    return {r->status, std::move(r->body)};
}

// A device secret made from a seed: unpadded base64url of 32 bytes.
inline std::string deviceSecret(std::uint32_t seed) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::mt19937 random(seed);
    std::string bytes(32, '\0');
    for (char& b : bytes) b = char(random());
    std::string out;
    unsigned bits = 0, count = 0;
    for (unsigned char b : bytes) {
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) out += kAlphabet[(bits >> (count -= 6)) & 63];
    }
    if (count) out += kAlphabet[(bits << (6 - count)) & 63];
    return out;
}

struct Player {
    std::string playerId;
    std::string secret;
    std::string name;
    std::string uid;
    std::string token;

    // Registers the device and asks for a one-time server auth code (empty on a failure).
    std::string authCode(const std::string& url) {
        if (playerId.empty()) {
            Answer a = send(url, "POST", "/games/v1/register",
                            json{{"deviceSecret", secret}, {"name", name}}.dump());
            if (a.status != 200) return "";
            playerId = json::parse(a.body)["playerId"];
        }
        Answer a =
            send(url, "POST", "/games/v1/authenticate",
                 json{{"playerId", playerId}, {"deviceSecret", secret}, {"name", name}}.dump());
        return a.status == 200 ? json::parse(a.body)["serverAuthCode"].get<std::string>() : "";
    }

    // The whole sign-in through `url`; false when any step failed.
    bool signIn(const std::string& url) {
        std::string code = authCode(url);
        if (code.empty()) return false;
        Answer a = send(url, "POST", "/auth/v1/signInWithServerAuthCode",
                        json{{"serverAuthCode", code}}.dump());
        if (a.status != 200) return false;
        json session = json::parse(a.body);
        uid = session["userId"];
        token = session["idToken"];
        return true;
    }

    json record(std::int64_t highscore) const {
        return {{"userID", uid}, {"username", name}, {"highscore", highscore}, {"postData", true}};
    }
    Answer putScore(const std::string& url, std::int64_t highscore) const {
        return send(url, "PUT", "/ff_highscore/" + uid + ".json?auth=" + token,
                    record(highscore).dump());
    }
};

inline Player makePlayer(int n) {
    Player p;
    p.secret = deviceSecret(std::uint32_t(1000 + n));
    p.name = "player " + std::to_string(n);
    return p;
}

// The whole leaderboard as one server answers it; nullopt unless it answered 200 with JSON.
inline std::optional<json> leaderboard(const std::string& url, const std::string& token) {
    Answer a = send(url, "GET", "/ff_highscore.json?auth=" + token);
    if (a.status != 200) return std::nullopt;
    return json::parse(a.body, nullptr, false);
}

}  // namespace pgtest
