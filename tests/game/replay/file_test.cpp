// The replay file: what is written reads back the same, small; every damaged file is refused
// with a reason, and the replays folder keeps the best game and the last ten.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "game/replay/replay_folder.h"
#include "tests/game/replay/replay_fixture.h"

namespace {

using namespace replay_testing;
using game::replay::Action;
using game::replay::bestReplayPath;
using game::replay::decode;
using game::replay::encode;
using game::replay::EndReason;
using game::replay::keepReplay;
using game::replay::Phase;

// A game of `seconds` at frame times around 1/30 s as a window measures them, with a lane move
// every half second and a tap now and then.
Replay windowedGame(double seconds, uint32_t seed = 1) {
    // The same arguments give the same game, since the jitter comes only from the seed. Tests can
    // call it twice and rely on equal frames and events.
    Replay r;
    r.gameVersion = "0.1.0";
    r.start.seed = 42;
    r.start.mode = game::LevelMode::VivarIzozi;
    r.start.difficulty = game::DiffcultyLevel::HARD;
    r.start.yumblerFruits = 3;
    r.start.playerId = "player-7";
    r.start.clock = {12.5, 13.25, 12.48, 0.019999999, 1, 377};
    r.outcome = {123, 1, EndReason::Finished, seconds};
    r.finalHash = 0xdeadbeef;
    double t = 0;
    const Action lanes[] = {Action::LaneLeft, Action::LaneCentre, Action::LaneRight};
    for (int i = 0; t < seconds; ++i) {
        // A small linear generator; the unsigned arithmetic wraps at 32 bits, which is well
        // defined and repeats on every platform.
        seed = seed * 1103515245u + 12345u;
        // Gives 31000 to 35999 microseconds, about 33.5 ms on average, so a minute holds roughly
        // 1,790 frames.
        const double dt = (31000 + seed % 5000) / 1e6;  // whole microseconds
        t += dt;
        if (i % 15 == 0) r.events.push_back({lanes[(i / 15) % 3], Phase::InFrame});
        if (i % 200 == 7) r.events.push_back({Action::LuckyAmulet, Phase::BeforeFrame});
        // eventsEnd is the running number of events up to and including this frame, so events must
        // be pushed before it. Frame 0 adds a lane move and ends at 1, frames 1 to 6 add nothing
        // and stay at 1, and frame 7 adds the amulet and ends at 2.
        r.frames.push_back({dt, uint32_t(r.events.size())});
    }
    // This last delta must also survive exactly, so a format that rounded each frame to
    // microseconds would fail the comparison.
    r.frames.push_back({1.0 / 30, uint32_t(r.events.size())});  // not in whole microseconds
    // One made-up hash for each whole second, 60 for a minute. The unsigned product wraps, which
    // spreads the values over 32 bits so they do not compress like a plain count.
    for (int s = 1; s <= int(seconds); ++s) r.hashes.push_back(uint32_t(s * 2654435761u));
    return r;
}

void expectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.gameVersion, b.gameVersion);
    EXPECT_EQ(a.start.seed, b.start.seed);
    EXPECT_EQ(a.start.mode, b.start.mode);
    EXPECT_EQ(a.start.difficulty, b.start.difficulty);
    EXPECT_EQ(a.start.yumblerFruits, b.start.yumblerFruits);
    EXPECT_EQ(a.start.playerId, b.start.playerId);
    EXPECT_EQ(a.start.clock.accumulator, b.start.clock.accumulator);
    EXPECT_EQ(a.start.clock.frame, b.start.clock.frame);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.finalHash, b.finalHash);
    // Stops here on a mismatch, because the loop below indexes both lists by the length of the
    // first. The deltas in it are compared exactly, with no tolerance.
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        EXPECT_EQ(a.frames[i].realDelta, b.frames[i].realDelta) << "frame " << i;
        EXPECT_EQ(a.frames[i].eventsEnd, b.frames[i].eventsEnd) << "frame " << i;
    }
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.hashes, b.hashes);
}

TEST(ReplayFile, ReadsBackWhatWasWrittenWithinTwentyKilobytesAMinute) {
    const Replay r = windowedGame(60);
    const std::string bytes = encode(r);
    Replay back;
    std::string error;
    ASSERT_TRUE(decode(bytes, back, error)) << error;
    expectSame(r, back);
    // With about 1,790 frames this leaves some 11 bytes a frame for everything. Eight bytes of
    // delta and four of event count per frame would already exceed it.
    EXPECT_LE(bytes.size(), 20u * 1024) << "a minute of windowed play";
}

TEST(ReplayFile, AHeadlessBotGameTakesAFewHundredBytesAMinute) {
    const Replay r = recordBotGames({"size", 4, game::DiffcultyLevel::GRADUAL, 3, 2}, 1).at(0);
    // Scaled by the game's own length, since a bot game ends when it ends and not after a fixed
    // time.
    const double minutes = r.outcome.gameTime / 60;
    EXPECT_LE(double(encode(r).size()) / minutes, 2048);
}

// ---- refused files

// A file whose checksum is right, whatever its body says.
std::string signedFile(const std::string& body) {
    // Sealing again after an edit lets a bad body get past the checksum, so the check meant by the
    // test is the one that refuses it.
    return wire::replay::sealed(body);
}
std::string unsigned_(const std::string& file) {
    // Cuts off the four checksum bytes at the end, leaving a body that signedFile() can seal
    // again.
    return file.substr(0, file.size() - 4);
}
// Seven bits go into each byte, lowest first, with the top bit set while more follow. 300 becomes
// AC 02: the low seven bits are 2C with the top bit added, then 300 >> 7 is 2. Zero takes one
// byte.
std::string varint(uint64_t v) {
    std::string s;
    for (; v >= 0x80; v >>= 7) s.push_back(char(v | 0x80));
    s.push_back(char(v));
    return s;
}

// The reverse of varint(), leaving `at` on the first byte after the number. AC 02 gives 2C, which
// is 44, plus 2 << 7, which is 256, so 300.
uint64_t readVarint(const std::string& s, size_t& at) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = uint8_t(s[at++]);
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}
// The body with its section `index` (0 start, 1 outcome, 2 frames, 3 hashes) replaced.
std::string replaceSection(const std::string& body, int index, const std::string& bytes) {
    // Skips the four magic bytes that open the file.
    size_t at = 4;
    readVarint(body, at);  // the version
    for (int i = 0;; ++i) {
        // Marks the section's length prefix, not its contents, so that a replacement also drops
        // the old length and writes one that fits the new bytes.
        const size_t begin = at;
        const uint64_t n = readVarint(body, at);
        if (i == index)
            return body.substr(0, begin) + varint(bytes.size()) + bytes + body.substr(at + n);
        at += n;
    }
}

struct BadFile {
    // Also becomes the last part of the test's name, where GoogleTest accepts only letters, digits
    // and underscores, and it must be unique.
    const char* name;
    std::function<std::string(const std::string& good)> make;
    const char* reason;  // part of the error
};

class RefusedFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(RefusedFiles, AreRefusedWithTheirReason) {
    const std::string good = encode(windowedGame(3));
    Replay out;
    std::string error;
    EXPECT_FALSE(decode(GetParam().make(good), out, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    // A refusal must not leave a half-read game behind in the output.
    EXPECT_TRUE(out.frames.empty());
}

// Some entries break more than one rule, and the expected reason fixes which check speaks first.
// The wrong magic and the oversized file also have checksums that no longer fit, yet must be
// reported for their beginning and their size.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFiles,
    ::testing::Values(
        BadFile{"empty", [](const std::string&) { return std::string(); }, "does not begin"},
        BadFile{"wrongMagic",
                [](std::string g) {
                    g[0] = 'Z';
                    return g;
                },
                "does not begin"},
        BadFile{"futureVersion",
                [](const std::string& g) {
                    std::string body = unsigned_(g);
                    // The version comes right after the four magic bytes and takes a single byte
                    // while it is below 128, so it can be overwritten in place.
                    body[4] = 3;
                    return signedFile(body);
                },
                "format version 3"},
        BadFile{"damagedByte",
                [](std::string g) {
                    // Flips one bit in the middle and leaves the checksum as it was, so the
                    // mismatch is what gives the file away.
                    g[g.size() / 2] ^= 0x10;
                    return g;
                },
                "damaged"},
        BadFile{"sectionOfGigabytes",
                [](const std::string&) {
                    // The length claims 4 << 30 bytes and the body stops right there, so the claim
                    // has to be refused by comparing it with what is really left.
                    return signedFile(std::string("YMRP") + varint(1) + varint(4ull << 30));
                },
                "claims 4294967296 bytes"},
        BadFile{"billionsOfFrames",
                [](const std::string& g) {
                    // the frames section says it holds 2^40 frames and no events
                    const std::string claim = varint(1ull << 40) + varint(0);
                    // The section's length is true and the checksum right; only the frame count
                    // inside, far beyond what seven bytes can hold, is false.
                    return signedFile(replaceSection(unsigned_(g), 2, claim));
                },
                "frame count"},
        BadFile{"neverEnds",
                [](const std::string&) {
                    Replay r = windowedGame(1);
                    r.frames.assign(5 * 3600, {1.0, 0});  // five hours of one-second frames
                    // Each frame now ends at event 0, so the event list is emptied to match,
                    // leaving the length of the game as the fault to be found.
                    r.events.clear();
                    return encode(r);
                },
                "4-hour"},
        BadFile{"oversized", [](const std::string& g) { return g + std::string(9u << 20, '\0'); },
                "larger than 8 MiB"},
        BadFile{"trailingBytes",
                [](const std::string& g) { return signedFile(unsigned_(g) + "x"); },
                "after its last section"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayFile, EveryTruncationIsRefused) {
    const std::string good = encode(windowedGame(2));
    Replay out;
    std::string error;
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(decode(std::string_view(good).substr(0, n), out, error)) << n << " bytes";
    // The whole file is accepted, so the refusals above come from the missing bytes and not from
    // the game itself.
    EXPECT_TRUE(decode(good, out, error)) << error;
}

// ---- the replays folder

Replay scored(EndReason end, int score, game::LevelMode mode = game::LevelMode::VivureVorira) {
    Replay r = windowedGame(1);
    r.start.mode = mode;
    r.outcome.end = end;
    r.outcome.score = score;
    return r;
}

// A file that is missing or refused gives -1, which no test uses as a score, so it shows up as a
// plain mismatch.
int scoreOf(const std::string& path) {
    Replay r;
    std::string error;
    return game::replay::readReplay(path, r, error) ? r.outcome.score : -1;
}

TEST(ReplaysFolder, KeepsTheBestOfEachModeAndTheLastTen) {
    const std::string folder = freshFolder("kept");
    std::string error;
    // The best score, 310, comes fifth and lower ones follow, so a best file that simply held the
    // latest game would fail.
    const int scores[] = {50, 300, 120, 90, 310, 10, 20, 30, 40, 60, 70, 80};
    for (int s : scores)
        ASSERT_TRUE(keepReplay(folder, scored(EndReason::Lost, s), error)) << error;
    // a game left half-way never counts as the best, however high its score
    ASSERT_TRUE(keepReplay(folder, scored(EndReason::Left, 999), error));
    // 77 is far below 310 but is the best of its own mode, which shows that the modes do not
    // compete.
    ASSERT_TRUE(
        keepReplay(folder, scored(EndReason::Finished, 77, game::LevelMode::VivarIzozi), error));
    std::vector<std::string> games;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with("game-")) games.push_back(e.path().filename());
    // A directory is listed in no fixed order. The numbers are padded with zeros, so sorting by
    // name also sorts by age.
    std::sort(games.begin(), games.end());
    ASSERT_EQ(games.size(), 10u);
    // Twelve lost games, one left and one finished make 14, so the last ten are numbers 5 to 14.
    EXPECT_EQ(games.front(), "game-000005.yrp");
    EXPECT_EQ(games.back(), "game-000014.yrp");
    EXPECT_EQ(scoreOf(folder + "/game-000013.yrp"), 999);
    EXPECT_EQ(scoreOf(bestReplayPath(folder, game::LevelMode::VivureVorira)), 310);
    EXPECT_EQ(scoreOf(bestReplayPath(folder, game::LevelMode::VivarIzozi)), 77);
}

// A program that dies while it writes (here: killed by the file-size limit in the middle of its
// write) leaves every file that was there whole, and no half a file under a replay's name.
TEST(ReplaysFolder, ACrashInTheMiddleOfAWriteLeavesTheOldFiles) {
    const std::string folder = freshFolder("crash");
    std::string error;
    ASSERT_TRUE(keepReplay(folder, scored(EndReason::Lost, 40), error)) << error;
    const Replay big = [] {
        Replay r = scored(EndReason::Lost, 500);
        // Two minutes of frames make the file far larger than the child's limit. Frames and events
        // come from equal calls, so the eventsEnd values still fit the event list.
        r.frames = windowedGame(120).frames;
        r.events = windowedGame(120).events;
        return r;
    }();
    // The write runs in a child process, so the size limit and the signal that kills it do not
    // touch the test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{1024, 1024};  // the new file stops after its first kilobyte
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string e;
        keepReplay(folder, big, e);
        // Reached only if the write did not kill the child. The normal exit then fails the
        // WIFSIGNALED check, and _exit() keeps the child from running the parent's exit handlers.
        _exit(0);
    }
    int status = 0;
    // Waits for the child to be gone, so the folder is inspected only when nothing is writing to
    // it.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was meant to die half-way";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(scoreOf(bestReplayPath(folder, game::LevelMode::VivureVorira)), 40);
    EXPECT_EQ(scoreOf(folder + "/game-000001.yrp"), 40);
    EXPECT_FALSE(std::filesystem::exists(folder + "/game-000002.yrp"));
    // and the next game is kept as if nothing had happened
    ASSERT_TRUE(keepReplay(folder, big, error)) << error;
    // 500 beats the 40 that survived, so whatever the killed write left behind does not stop the
    // best file from being replaced.
    EXPECT_EQ(scoreOf(bestReplayPath(folder, game::LevelMode::VivureVorira)), 500);
}

}  // namespace
