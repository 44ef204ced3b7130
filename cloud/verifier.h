// Scores verified by playing their replays back: a cheap look at a replay's header, and a
// bounded pool of workers that each run the game's own program on one replay as a child
// process, under limits of CPU, memory and time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wire/replay_header.h"

namespace cloud {

// The largest replay taken: a game in the window takes about 4 KB a minute (at most 20 KB), so
// this holds hours of play and nothing that no real game could be.
constexpr size_t kMaxReplayBytes = 1 << 20;

// What a replay's first two sections say, read without playing it.
using ReplayHeader = wire::replay::Header;
// The header of `bytes`, or nullopt with `error` saying why they are no replay this cloud
// takes (over its size, the magic, the version, the checksum, a malformed header).
std::optional<ReplayHeader> readReplayHeader(std::string_view bytes, std::string& error);

struct VerifierOptions {
    std::string program = {};  // the game's program; empty: no score is verified
    std::string workDir = {};  // each playback gets a throwaway folder here
    int workers = 4;
    size_t queue = 256;           // replays waiting beyond the ones being played
    size_t queuePerAddress = 32;  // of them, the ones sent from one client address
    // The replays of one client address played at once: with fewer than the workers, one is
    // free for the next address whatever the replays of one address cost.
    int playingPerAddress = 3;
    int cpuSeconds = 20;
    std::uint64_t memoryBytes = std::uint64_t(1) << 30;
    std::chrono::milliseconds wallTime{30'000};
    size_t keptVerdicts = 100'000;  // the verdicts answered by id; older ones are forgotten
};

// One replay submitted for a player.
struct Submission {
    std::string playerId = {};  // the signed-in user who sent it
    std::string client = {};    // the address it came from
    std::string name = {};      // the name their entry is ranked under
    std::string replay = {};    // the file's bytes
    std::int64_t playedAt = 0;  // when its ticket was handed out: the day and week it ranks in
};

struct ScoreVerdict {
    enum class State { Pending, Ranked, Refused };
    State state = State::Pending;
    std::string playerId = {};
    long long claimed = 0;    // what the file says
    long long score = 0;      // what it played to, once ranked
    std::string reason = {};  // why it was refused
};
const char* name(ScoreVerdict::State state);

// What one playback of the game's program came to.
struct Playback {
    enum class End { Exited, Signaled, TimedOut, NotStarted };
    End end = End::NotStarted;
    int status = 0;      // the exit status, or the signal
    std::string output;  // its standard output (the first 64 KiB)
};
// Plays `file` with the game's program in a child process: `--headless --replay FILE
// --offline --data-dir DIR`, with an empty environment, no descriptor but its three, no
// network where the system allows a namespace of its own, and the options' limits (killed
// past its wall time, or as soon as `cancel` is set).
Playback playReplay(const VerifierOptions& options, const std::string& file,
                    const std::string& dataDir, const std::atomic<bool>* cancel = nullptr);

// The verdict on a finished playback of a replay `sent` by `playerId`.
ScoreVerdict judge(const Playback& playback, const std::string& playerId, long long claimed,
                   const VerifierOptions& options);

// A bounded pool of workers playing replays back. Safe to call from many threads at once.
//
// The queue is fair: each account has at most one replay waiting or being played, each client
// address (counted as `addressKey` counts it) at most `queuePerAddress` waiting and
// `playingPerAddress` being played, and the addresses take turns, each turn the oldest replay
// of the address whose turn it is. Since an account has one replay at a time, the accounts of
// one address take turns too: one address with many accounts cannot keep the others out.
class Verifier {
  public:
    // Called on a worker for every replay that played to its score, before its verdict
    // says "ranked".
    using Ranked = std::function<void(const Submission& sent, long long score)>;
    using Log = std::function<void(const std::string& line)>;
    // Called on a worker with every verdict once it is settled.
    using Settled = std::function<void(const std::string& id, const ScoreVerdict& verdict)>;

    Verifier(VerifierOptions options, Ranked ranked, Log log, Settled settled = {});
    // Plays no further replay; those being played are killed.
    ~Verifier();

    enum class Queued { Accepted, Full, PlayerBusy };
    // Queues the replay whose header is `header` under a new id. PlayerBusy while the player
    // has a replay waiting or being played; Full when the queue, or its share for the sender's
    // address, is full.
    Queued submit(Submission sent, const ReplayHeader& header, std::string& id);
    std::optional<ScoreVerdict> verdict(const std::string& id) const;
    bool enabled() const { return !options_.program.empty(); }

  private:
    struct Job {
        std::string id;
        std::string address;  // the sender's, as it is counted
        Submission sent;
        long long claimed = 0;
    };
    void work();
    // The first address in turn that may start another playback (under the lock).
    std::deque<std::string>::iterator nextTurn();
    // The next replay to play: the oldest of the address whose turn it is (under the lock).
    Job takeTurn();
    ScoreVerdict verify(const Job& job);
    void settle(const Job& job, ScoreVerdict verdict);

    const VerifierOptions options_;
    const Ranked ranked_;
    const Log log_;
    const Settled settled_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, std::deque<Job>> waiting_;  // by address, in the order they came
    std::deque<std::string> turns_;       // the addresses with replays waiting, the next first
    std::map<std::string, int> playing_;  // by address, the ones that have playbacks under way
    size_t waitingCount_ = 0;
    std::set<std::string> pendingPlayers_;  // a replay of theirs waits or is being played
    std::map<std::string, ScoreVerdict> verdicts_;
    std::deque<std::string> verdictOrder_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};  // the playbacks under way end at once
    std::vector<std::thread> workers_;
};

}  // namespace cloud
