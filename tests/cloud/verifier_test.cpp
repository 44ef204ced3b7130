// The verifier's own behaviour, with stand-in programs in place of the game: a look at a
// replay's header that refuses what is no replay at once, and a pool whose children may crash,
// run for ever or fill the queue without harming anything else.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "cloud/verifier.h"
#include "tests/cloud/cloud_fixture.h"
#include "tests/cloud/cloud_process.h"
#include "tests/cloud/replays.h"

namespace {

using cloud::ScoreVerdict;
using cloudtest::TempDir;
using nlohmann::json;

std::string replayBytes(const std::string& playerId, int score, int mode = 0) {
    wire::replay::Start start = cloudtest::freshStart(playerId);
    start.mode = uint8_t(mode);
    return cloudtest::replayFile(start, score);
}

// The same file with its version number changed and its checksum made again.
std::string ofVersion(std::string file, int version) {
    file[4] = char(version);
    file.resize(file.size() - 4);
    return wire::replay::sealed(file);
}

TEST(ReplayHeader, TakesAReplayAndRefusesWhatIsNone) {
    std::string error;
    const auto header = cloud::readReplayHeader(replayBytes("Q0M61ONEgIOuXdIYZh7g5D", 1234), error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->start.playerId, "Q0M61ONEgIOuXdIYZh7g5D");
    EXPECT_EQ(header->outcome.score, 1234);
    EXPECT_EQ(header->start.mode, 0);

    std::string damaged = replayBytes("p", 5);
    damaged[10] ^= 1;
    const std::string good = replayBytes("p", 5);
    const struct {
        std::string bytes;
        const char* error;
    } refused[] = {
        {"", "not a replay"},
        {"{\"score\": 999999}", "not a replay"},
        {damaged, "checksum"},
        {ofVersion(replayBytes("p", 5), 3), "version 3"},
        {ofVersion(replayBytes("p", 5), 0), "version 0"},
        {replayBytes("p", 5, 7), "unknown mode 7"},
        {good.substr(0, 12) + good.substr(good.size() - 4), "checksum"},
        {std::string(cloud::kMaxReplayBytes + 1, 'Y'), "over"},
    };
    for (const auto& c : refused) {
        error.clear();
        EXPECT_FALSE(cloud::readReplayHeader(c.bytes, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // a header that claims more than the file holds
    wire::replay::Writer cut;
    cut.bytes() = "YMRP";
    cut.varint(2), cut.varint(1'000'000);
    cut.fixed(wire::replay::checksum(cut.bytes()), 4);
    EXPECT_FALSE(cloud::readReplayHeader(cut.bytes(), error));
}

// Stand-ins for the game's program, each a shell script.
class VerifierPool : public ::testing::Test {
  protected:
    std::string program(const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    // A child that ends by itself does so in a blink; one that sleeps meets the wall clock in
    // a few seconds. A spinning child needs a wall clock of its own (kForSpinning).
    cloud::VerifierOptions options(const std::string& programPath,
                                   std::chrono::milliseconds wallTime = std::chrono::seconds(4)) {
        return {.program = programPath,
                .workDir = dir.file("work"),
                .workers = 2,
                .cpuSeconds = 1,
                .wallTime = wallTime};
    }
    // So far past the CPU second that a spinning child meets its CPU limit first even on a
    // machine so busy that it gets a sliver of a core: CPU time counts only while it runs.
    static constexpr std::chrono::seconds kForSpinning{60};
    // Waits for the verdict on `id` (the pool's children are bounded by their limits).
    static ScoreVerdict settled(const cloud::Verifier& v, const std::string& id) {
        const auto deadline =
            std::chrono::steady_clock::now() + kForSpinning + std::chrono::seconds(30);
        for (;;) {
            const auto verdict = v.verdict(id);
            if (!verdict || verdict->state != ScoreVerdict::State::Pending ||
                std::chrono::steady_clock::now() > deadline)
                return verdict.value_or(ScoreVerdict{});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static cloud::Verifier::Queued send(cloud::Verifier& v, const std::string& player,
                                        const std::string& client, std::string& id) {
        std::string error;
        const std::string bytes = replayBytes(player, 10);
        const auto header = cloud::readReplayHeader(bytes, error);
        return v.submit({player, client, "Ann", bytes}, *header, id);
    }
    std::string submit(cloud::Verifier& v, const std::string& player,
                       const std::string& client = "") {
        std::string id;
        EXPECT_EQ(send(v, player, client, id), cloud::Verifier::Queued::Accepted) << player;
        return id;
    }
    TempDir dir;
    std::vector<std::pair<std::string, long long>> ranked;
    std::mutex rankedMutex;
    cloud::Verifier::Ranked rank = [this](const cloud::Submission& s, long long score) {
        std::lock_guard lock(rankedMutex);
        ranked.emplace_back(s.playerId, score);
    };
};

// The verdict of each way a playback can end; only a matched game of the sender's in the mode
// with a leaderboard is ranked, with the score it played.
TEST_F(VerifierPool, RanksOnlyWhatPlayedToItsScore) {
    const auto line = [](const std::string& json, int status) {
        return "echo '" + json + "'\nexit " + std::to_string(status);
    };
    const struct {
        std::string body;
        ScoreVerdict::State state;
        const char* reason;
        std::chrono::milliseconds wallTime = std::chrono::seconds(4);
    } cases[] = {
        {line(R"({"score":40,"matched":true,"playerId":"ann","mode":"zureza-zozezi"})", 0),
         ScoreVerdict::State::Ranked, ""},
        {line(R"({"score":40,"matched":true,"playerId":"bob","mode":"zureza-zozezi"})", 0),
         ScoreVerdict::State::Refused, "another player"},
        {line(R"({"score":40,"matched":true,"playerId":"ann","mode":"dodoz-udozi"})", 0),
         ScoreVerdict::State::Refused, "no leaderboard"},
        {line(R"({"score":40,"matched":false,"drift":3,"recorded":{"score":9000}})", 3),
         ScoreVerdict::State::Refused, "played 40 where it claims 9000 (drift at second 3)"},
        {line(R"({"matched":false,"error":"the file is damaged"})", 2),
         ScoreVerdict::State::Refused, "refused: the file is damaged"},
        {"kill -SEGV $$", ScoreVerdict::State::Refused, "crashed"},
        {"while :; do :; done", ScoreVerdict::State::Refused, "CPU limit", kForSpinning},
        {"exec /bin/sleep 100", ScoreVerdict::State::Refused, "time limit"},
        {"echo nonsense", ScoreVerdict::State::Refused, "failed"},
    };
    int n = 0;
    for (const auto& c : cases) {
        cloud::Verifier v(options(program("stub" + std::to_string(n++), c.body), c.wallTime), rank,
                          nullptr);
        const ScoreVerdict verdict = settled(v, submit(v, "ann"));
        EXPECT_EQ(verdict.state, c.state) << c.body << ": " << verdict.reason;
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
    }
    EXPECT_EQ(ranked, (std::vector<std::pair<std::string, long long>>{{"ann", 40}}));
}

// The child gets no environment and no descriptor of the server's (a socket here).
TEST_F(VerifierPool, TheChildInheritsNothing) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);  // without close-on-exec
    ASSERT_GE(socket, 0);
    const std::string probe =
        program("probe",
                "sockets=$(ls -l /proc/$$/fd | grep -c socket:)\n"
                "variables=$(tr '\\0' '\\n' < /proc/$$/environ | grep -c .)\n"
                "echo \"{\\\"score\\\":$((sockets * 100 + variables)),\\\"matched\\\":true,"
                "\\\"playerId\\\":\\\"ann\\\",\\\"mode\\\":\\\"zureza-zozezi\\\"}\"");
    cloud::Verifier v(options(probe), rank, nullptr);
    const ScoreVerdict verdict = settled(v, submit(v, "ann"));
    ::close(socket);
    EXPECT_EQ(verdict.state, ScoreVerdict::State::Ranked) << verdict.reason;
    EXPECT_EQ(verdict.score, 0);
}

// A crash or an endless child takes one worker for its limits and nothing else: the pool goes
// on verifying; beyond its queue it says so at once.
TEST_F(VerifierPool, ABadReplayHarmsNothingElseAndAFullQueueSaysSo) {
    const std::string picky = program(
        "picky",
        "if grep -q crash \"$3\"; then kill -SEGV $$; fi\n"
        "if grep -q endless \"$3\"; then exec /bin/sleep 100; fi\n"
        "echo '{\"score\":7,\"matched\":true,\"playerId\":\"ann\",\"mode\":\"zureza-zozezi\"}'");
    {
        cloud::Verifier v(options(picky), rank, nullptr);
        const std::string crash = submit(v, "crash"), endless = submit(v, "endless");
        const std::string honest = submit(v, "ann");
        EXPECT_EQ(settled(v, honest).state, ScoreVerdict::State::Ranked);
        EXPECT_NE(settled(v, crash).reason.find("crashed"), std::string::npos);
        EXPECT_NE(settled(v, endless).reason.find("time limit"), std::string::npos);
    }

    auto o = options(program("slow", "exec /bin/sleep 100"));
    o.workers = 1;
    o.queue = 1;
    const auto began = std::chrono::steady_clock::now();
    {
        cloud::Verifier v(o, rank, nullptr);
        std::string error, id;
        const std::string bytes = replayBytes("p", 1);
        const auto header = *cloud::readReplayHeader(bytes, error);
        EXPECT_EQ(v.submit({"a", "", "A", bytes}, header, id), cloud::Verifier::Queued::Accepted);
        EXPECT_EQ(v.submit({"a", "", "A", bytes}, header, id), cloud::Verifier::Queued::PlayerBusy);
        int full = 0;
        for (const char* player : {"b", "c", "d"})
            full += v.submit({player, "", "B", bytes}, header, id) == cloud::Verifier::Queued::Full;
        EXPECT_GE(full, 1);
    }
    // stopping kills the playbacks under way instead of waiting for their limits
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1200));
}

// One worker, whose playback of a player named "held..." waits until the test lets it go:
// whatever is sent meanwhile waits, and the log says in which order it is played.
class VerifierQueue : public VerifierPool {
  protected:
    cloud::VerifierOptions gated(size_t queue, size_t perAddress) {
        const std::string started = dir.file("started");
        auto o = options(program("gated", "if grep -q held \"$3\"; then : > " + started +
                                              "; while [ ! -e " + gate +
                                              " ]; do /bin/sleep 0.01; done; fi\nexit 1"));
        o.workers = 1;
        o.queue = queue;
        o.queuePerAddress = perAddress;
        o.wallTime = std::chrono::seconds(20);
        return o;
    }
    // Sends a held replay and returns once its playback is under way.
    void occupy(cloud::Verifier& v, const std::string& player, const std::string& client) {
        names[submit(v, player, client)] = player;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(dir.file("started")) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(std::filesystem::exists(dir.file("started")));
    }
    // Lets the playbacks go and waits for every verdict.
    void release(const cloud::Verifier& v) {
        std::ofstream(gate).put('\n');
        for (const auto& [id, player] : names) settled(v, id);
    }
    std::vector<std::string> playedOrder() {
        std::lock_guard lock(logMutex);
        std::vector<std::string> order;
        for (const std::string& line : log)
            for (const auto& [id, player] : names)
                if (line.starts_with("verified " + id + ":")) order.push_back(player);
        return order;
    }
    const std::string gate = dir.file("gate");
    std::map<std::string, std::string> names;  // the player of each id
    std::mutex logMutex;
    std::vector<std::string> log;
    cloud::Verifier::Log keep = [this](const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    };
};

// Addresses take turns, each its oldest replay; the accounts of one address, one replay each,
// take turns within its share. Two IPv6 addresses of one /64 are one address.
TEST_F(VerifierQueue, AddressesAndTheirAccountsTakeTurns) {
    cloud::Verifier v(gated(64, 64), rank, keep);
    occupy(v, "held-a1", "10.0.0.1");
    const std::pair<const char*, const char*> sent[] = {
        {"a2", "10.0.0.1"}, {"a3", "10.0.0.1"}, {"a4", "::ffff:10.0.0.1"}, {"b1", "10.0.0.2"},
        {"c1", "10.0.0.3"}, {"b2", "10.0.0.2"}, {"d1", "2001:db8::1"},     {"d2", "2001:db8::2"},
    };
    for (const auto& [player, client] : sent) names[submit(v, player, client)] = player;
    std::string id;
    // one replay an account, waiting or being played
    EXPECT_EQ(send(v, "held-a1", "10.0.0.1", id), cloud::Verifier::Queued::PlayerBusy);
    EXPECT_EQ(send(v, "b2", "10.0.0.9", id), cloud::Verifier::Queued::PlayerBusy);
    release(v);
    EXPECT_EQ(playedOrder(), (std::vector<std::string>{"held-a1", "a2", "b1", "c1", "d1", "a3",
                                                       "b2", "d2", "a4"}));
    // once its verdict is in, the account sends again, and waits behind the others
    EXPECT_EQ(send(v, "held-a1", "10.0.0.1", id), cloud::Verifier::Queued::Accepted);
}

// One address has at most its share waiting, and all of them at most the queue: beyond either,
// Full, and the others' replays still get in. A refused replay takes no place.
TEST_F(VerifierQueue, OneAddressWaitsWithinItsShare) {
    cloud::Verifier v(gated(5, 3), rank, keep);
    occupy(v, "held-a1", "10.0.0.1");
    std::string id;
    const struct {
        const char *player, *client;
        cloud::Verifier::Queued queued;
    } cases[] = {
        {"a2", "10.0.0.1", cloud::Verifier::Queued::Accepted},
        {"a3", "10.0.0.1", cloud::Verifier::Queued::Accepted},
        {"a4", "10.0.0.1", cloud::Verifier::Queued::Accepted},
        {"a5", "10.0.0.1", cloud::Verifier::Queued::Full},  // its share of 3
        {"b1", "10.0.0.2", cloud::Verifier::Queued::Accepted},
        {"a5", "10.0.0.1", cloud::Verifier::Queued::Full},
        {"b2", "10.0.0.2", cloud::Verifier::Queued::Accepted},
        {"c1", "10.0.0.3", cloud::Verifier::Queued::Full},  // the queue of 5
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(v, c.player, c.client, id), c.queued) << c.player;
        if (c.queued == cloud::Verifier::Queued::Accepted) names[id] = c.player;
    }
    release(v);
    EXPECT_EQ(playedOrder(), (std::vector<std::string>{"held-a1", "a2", "b1", "a3", "b2", "a4"}));
    EXPECT_EQ(send(v, "a5", "10.0.0.1", id), cloud::Verifier::Queued::Accepted);
    EXPECT_EQ(send(v, "c1", "10.0.0.3", id), cloud::Verifier::Queued::Accepted);
}

// Two workers, and one playback at a time for an address: while the first address's replay is
// held, its next one waits and a free worker plays the other address's at once.
TEST_F(VerifierQueue, AnAddressLeavesAWorkerForTheOthers) {
    auto o = gated(64, 64);
    o.workers = 2;
    o.playingPerAddress = 1;
    cloud::Verifier v(o, rank, keep);
    occupy(v, "held-a1", "10.0.0.1");
    const std::string a2 = submit(v, "a2", "10.0.0.1"), b1 = submit(v, "b1", "10.0.0.2");
    EXPECT_EQ(settled(v, b1).state, ScoreVerdict::State::Refused);
    EXPECT_EQ(v.verdict(a2)->state, ScoreVerdict::State::Pending);
    names[a2] = "a2", names[b1] = "b1";
    release(v);
    EXPECT_EQ(settled(v, a2).state, ScoreVerdict::State::Refused);
    EXPECT_EQ(playedOrder(), (std::vector<std::string>{"b1", "held-a1", "a2"}));
}

// The yumbler-cloud program with a verifier that crashes on every replay: each score is refused
// with the crash as its reason and logged, and the server goes on serving everyone else.
TEST_F(VerifierPool, TheServerReportsACrashingVerifierAndKeepsServing) {
    cloudtest::CloudProcess cloud(dir.file("data"),
                                  {"--verifier", program("crashing", "kill -SEGV $$")});
    ASSERT_GT(cloud.port(), 0);
    const cloudtest::Player ann = cloudtest::signIn(cloud.port(), 1);
    const std::vector<std::string> auth = {"Authorization: Bearer " + ann.token};
    for (int i = 0; i < 3; ++i) {
        const auto sent =
            cloudtest::httpRequest(cloud.port(), "POST", "/games/v1/scores",
                                   cloudtest::ticketedReplay(cloud.port(), ann, 100 + i), auth);
        ASSERT_EQ(sent.status, 202) << sent.body;
        const std::string id = sent.parsed()["id"];
        const auto fetch = [&] {
            return cloudtest::httpRequest(cloud.port(), "GET", "/games/v1/scores/" + id, "", auth)
                .parsed();
        };
        json verdict = fetch();
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             verdict.value("status", "") == "pending" && std::chrono::steady_clock::now() < until;
             verdict = fetch())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(verdict["status"], "refused") << verdict.dump();
        EXPECT_NE(verdict.value("reason", "").find("crashed"), std::string::npos);
    }
    EXPECT_EQ(cloudtest::httpRequest(cloud.port(), "GET", "/healthz").status, 200);
    EXPECT_EQ(cloudtest::httpRequest(cloud.port(), "GET", "/games/v1/replays/" + ann.uid).status,
              404);
    EXPECT_EQ(cloudtest::httpRequest(cloud.port(), "PUT",
                                     "/ff_highscore/" + ann.uid + ".json?auth=" + ann.token,
                                     cloudtest::scoreRecord(ann.uid, 5).dump())
                  .status,
              200);
}

}  // namespace
