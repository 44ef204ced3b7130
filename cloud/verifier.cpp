// Replays played back by the game's own program in child processes, a few at a time.
#include "cloud/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "cloud/crypto.h"
#include "cloud/limits.h"
#include "wire/verdict_line.h"

namespace cloud {

namespace {

// The bound on output kept from one playback. It is tested before each append, so the last buffer
// may overshoot it: at 65535 bytes another 4096 still go in, 69631 in all.
constexpr size_t kMaxOutputBytes = 64 * 1024;
// A program built with AddressSanitizer maps terabytes of shadow memory at start: a limit of its
// address space would stop it before it ran. The sanitizer builds play without that one limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a compiler without __has_feature could not
// parse it in the same condition as the defined() check.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

// The exit statuses of a child that never became the game's program.
constexpr int kUnlimited = 126, kNotRun = 127;

}  // namespace

std::optional<ReplayHeader> readReplayHeader(std::string_view bytes, std::string& error) {
    // The size is tested before the header is read, so an oversized body never reaches the parser.
    if (bytes.size() > kMaxReplayBytes) {
        error = "the replay is over " + std::to_string(kMaxReplayBytes >> 10) + " KiB";
        return std::nullopt;
    }
    std::optional<ReplayHeader> header = wire::replay::readHeader(bytes, error);
    if (!header) error = "the body is not a replay: " + error;
    return header;
}

const char* name(ScoreVerdict::State state) {
    switch (state) {
        case ScoreVerdict::State::Pending:
            return "pending";
        case ScoreVerdict::State::Ranked:
            return "ranked";
        case ScoreVerdict::State::Refused:
            break;
    }
    return "refused";
}

namespace {

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void becomeVerifier(const VerifierOptions& o, int out, int devNull, char** argv) {
    // The program starts with an empty environment, so none of the server's variables reach it.
    static char* noEnvironment[] = {nullptr};
    // With the child leading its own group, the parent can kill it and the processes it starts
    // with one signal to -pid.
    setpgid(0, 0);
    // The kernel sends this signal when the thread that forked the child ends, so a playback does
    // not outlive its worker.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // a network namespace of its own has no interface but a loopback that is down
    if (unshare(CLONE_NEWNET) != 0) unshare(CLONE_NEWUSER | CLONE_NEWNET);
    dup2(devNull, 0);
    dup2(out, 1);
    dup2(devNull, 2);
    // This must follow the dup2 calls: it closes every descriptor from 3 up, including the
    // originals of the pipe and of /dev/null, and leaves the program just 0, 1 and 2.
    syscall(SYS_close_range, 3u, ~0u, 0u);
    const auto limit = [](int resource, rlim_t value) {
        // The soft and hard limits are equal, so the program has no room to raise its own soft
        // limit.
        const rlimit l{value, value};
        return setrlimit(resource, &l) == 0;
    };
    // a replay is never played without its limits
    if (!limit(RLIMIT_CPU, rlim_t(o.cpuSeconds)) ||
        (kLimitAddressSpace && !limit(RLIMIT_AS, rlim_t(o.memoryBytes))) ||
        !limit(RLIMIT_CORE, 0) || !limit(RLIMIT_FSIZE, 64 << 20) || !limit(RLIMIT_NOFILE, 64))
        _exit(kUnlimited);
    execve(argv[0], argv, noEnvironment);
    // Reached only when execve fails. _exit skips the exit handlers and buffered output that the
    // child copied from the server.
    _exit(kNotRun);
}

void killGroup(pid_t pid) {
    // The group does not exist until the child has run setpgid, so the child is also signalled by
    // its own pid.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

}  // namespace

// Runs the program once and gathers its output until it exits, the wall time runs out or `cancel`
// is set. The child is reaped on each of these paths, so no zombie stays behind.
Playback playReplay(const VerifierOptions& o, const std::string& file, const std::string& dataDir,
                    const std::atomic<bool>* cancel) {
    Playback result;
    std::vector<std::string> args = {o.program,   "--headless", "--replay", file,
                                     "--offline", "--data-dir", dataDir};
    std::vector<char*> argv;
    // The pointers lead into `args`, which must not change from here on. All of it is built before
    // the fork, since the child may not allocate.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    // Close-on-exec keeps this pipe out of programs that other workers start meanwhile; a stray
    // copy of the write end would hold back the end of the output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = devNull < 0 ? -1 : fork();
    if (pid == 0) becomeVerifier(o, pipeFds[1], devNull, argv.data());
    // The parent gives up its write end, or its reads would never see the end of the output.
    close(pipeFds[1]);
    if (devNull >= 0) close(devNull);
    if (pid < 0) {
        close(pipeFds[0]);
        return result;
    }
    // The descriptor becomes readable when the child exits, so one poll can wait for output and
    // exit together. Without it, the loop asks waitpid on each round instead.
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + o.wallTime;
    bool open = true, exited = false, timedOut = false;
    while (!exited) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (cancel && cancel->load()) break;
        // poll skips a negative descriptor, which is how a finished pipe or a missing pidfd drops
        // out.
        pollfd fds[2] = {{open ? pipeFds[0] : -1, POLLIN, 0}, {pidFd, POLLIN, 0}};
        // Waiting at most 100 ms at a time bounds how long a set `cancel` goes unnoticed.
        if (poll(fds, 2, int(std::min<long long>(left.count(), 100))) < 0 && errno != EINTR) break;
        if (fds[0].revents) {
            char buffer[4096];
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0) open = false;
            // Output past the bound is still read and then dropped, so that the program does not
            // block on a full pipe.
            if (n > 0 && result.output.size() < kMaxOutputBytes)
                result.output.append(buffer, size_t(n));
        }
        int status = 0;
        if ((pidFd < 0 || fds[1].revents) && waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            result.end = WIFSIGNALED(status) ? Playback::End::Signaled : Playback::End::Exited;
            result.status = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
        }
    }
    if (!exited) {
        killGroup(pid);
        waitpid(pid, nullptr, 0);
        // A cancelled playback is reported as NotStarted, the same as one that never ran.
        result.end = timedOut ? Playback::End::TimedOut : Playback::End::NotStarted;
    } else {
        // This comes before the drain below: a process left in the group could hold the write end
        // open and keep the read from ending.
        kill(-pid, SIGKILL);  // whatever it left behind in its group
        // the exit may be seen before the last of the output: what is left in the pipe is
        // the program's too
        char buffer[4096];
        for (ssize_t n; open && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            if (result.output.size() < kMaxOutputBytes) result.output.append(buffer, size_t(n));
    }
    if (pidFd >= 0) close(pidFd);
    close(pipeFds[0]);
    return result;
}

// Turns a playback into a verdict. How the process ended is looked at first, then its exit status,
// and only then what its line says, so each refusal names the earliest cause.
ScoreVerdict judge(const Playback& p, const std::string& playerId, long long claimed,
                   const VerifierOptions& o) {
    ScoreVerdict v{.state = ScoreVerdict::State::Refused, .playerId = playerId, .claimed = claimed};
    const auto refuse = [&v](std::string reason) {
        v.reason = std::move(reason);
        return v;
    };
    if (p.end == Playback::End::NotStarted) return refuse("the verifier could not be started");
    if (p.end == Playback::End::TimedOut)
        return refuse("the playback ran past its time limit of " +
                      std::to_string(o.wallTime.count() / 1000) + " s");
    if (p.end == Playback::End::Signaled) {
        // Both signals can mean the CPU limit: its soft and hard values are equal, and Linux sends
        // SIGKILL at the hard one.
        if (p.status == SIGXCPU || p.status == SIGKILL)
            return refuse("the playback ran past its CPU limit of " + std::to_string(o.cpuSeconds) +
                          " s");
        return refuse("the verifier crashed on this replay (signal " + std::to_string(p.status) +
                      ")");
    }
    // Only the first line counts. Without a newline, find gives npos and the whole output is taken
    // as the line.
    const std::optional<wire::VerdictLine> line =
        wire::readVerdictLine(std::string_view(p.output).substr(0, p.output.find('\n')));
    // Tested before the missing line, because a child that never became the program has printed
    // none.
    if (p.status == kUnlimited || p.status == kNotRun)
        return refuse(p.status == kNotRun ? "the verifier could not be started"
                                          : "the verifier could not be given its limits");
    if (!line) return refuse("the verifier failed (exit " + std::to_string(p.status) + ")");
    if (p.status == wire::kReplayRefused)
        return refuse("the replay was refused: " +
                      (line->error.empty() ? std::string("unreadable") : line->error));
    const long long played = line->played.score;
    if (p.status == wire::kReplayDrifted)
        return refuse("the replay does not play to its recorded score: it played " +
                      std::to_string(played) + " where it claims " +
                      std::to_string(line->recorded ? line->recorded->score : claimed) +
                      " (drift at second " + std::to_string(line->drift) + ")");
    if (p.status != wire::kPlayedAsRecorded || !line->matched)
        return refuse("the verifier failed (exit " + std::to_string(p.status) + ")");
    if (line->playerId != playerId) return refuse("the replay is another player's game");
    if (line->mode != wire::kZurezaZozezi) return refuse("this mode has no leaderboard");
    v.state = ScoreVerdict::State::Ranked;
    // The score that ranks is the one played back, not the one claimed.
    v.score = played;
    return v;
}

Verifier::Verifier(VerifierOptions options, Ranked ranked, Log log, Settled settled)
    : options_(std::move(options)),
      ranked_(std::move(ranked)),
      log_(std::move(log)),
      settled_(std::move(settled)) {
    if (!enabled()) return;
    // At least one worker runs even when the option is zero or negative.
    for (int i = 0; i < std::max(1, options_.workers); ++i)
        workers_.emplace_back([this] { work(); });
}

Verifier::~Verifier() {
    {
        // Setting the flag under the lock keeps a worker from missing the wake-up between testing
        // its condition and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Playbacks under way see this and kill their programs, which keeps the joins short. Replays
    // still waiting are not played.
    cancel_ = true;
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

Verifier::Queued Verifier::submit(Submission sent, const ReplayHeader& header, std::string& id) {
    const std::string address = addressKey(sent.client);
    std::lock_guard lock(mutex_);
    // A player has at most one replay waiting or playing; settle() lifts this again.
    if (pendingPlayers_.contains(sent.playerId)) return Queued::PlayerBusy;
    const auto mine = waiting_.find(address);
    // Both bounds count waiting replays only, not those being played.
    if (waitingCount_ >= options_.queue ||
        (mine != waiting_.end() && mine->second.size() >= options_.queuePerAddress))
        return Queued::Full;
    pendingPlayers_.insert(sent.playerId);
    id = randomId(22);
    verdicts_[id] = {.playerId = sent.playerId, .claimed = header.outcome.score};
    verdictOrder_.push_back(id);
    // The oldest verdicts go first, even one whose replay is still waiting; settle() allows for an
    // entry that is gone.
    while (verdictOrder_.size() > options_.keptVerdicts) {
        verdicts_.erase(verdictOrder_.front());
        verdictOrder_.pop_front();
    }
    std::deque<Job>& queue = waiting_[address];
    // An address stands in `turns_` once, and only while it has replays waiting, so it joins just
    // when its queue was empty.
    if (queue.empty()) turns_.push_back(address);
    queue.push_back({id, address, std::move(sent), header.outcome.score});
    ++waitingCount_;
    wake_.notify_one();
    return Queued::Accepted;
}

std::optional<ScoreVerdict> Verifier::verdict(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto v = verdicts_.find(id);
    if (v == verdicts_.end()) return std::nullopt;
    return v->second;
}

void Verifier::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // Finishing a replay may free its address for another turn without a notification: the
            // worker that finished comes back here and tests the condition before it sleeps.
            wake_.wait(lock, [this] { return stopping_ || nextTurn() != turns_.end(); });
            if (stopping_) return;
            job = takeTurn();
        }
        ScoreVerdict verdict;
        // A failure becomes a refusal, so settle() still runs and the player is not left busy. An
        // exception leaving the thread would end the whole server.
        try {
            verdict = verify(job);
        } catch (const std::exception& e) {
            verdict = {.state = ScoreVerdict::State::Refused,
                       .playerId = job.sent.playerId,
                       .claimed = job.claimed,
                       .reason = "the score could not be verified; send it again later"};
            if (log_) log_(std::string("verifier: ") + e.what());
        }
        settle(job, std::move(verdict));
    }
}

// Finds the first address in line that is below its share of playbacks; the caller holds the
// mutex. With a share of 2 and A already playing two, the line A, B gives B.
std::deque<std::string>::iterator Verifier::nextTurn() {
    return std::find_if(turns_.begin(), turns_.end(), [this](const std::string& address) {
        const auto playing = playing_.find(address);
        return playing == playing_.end() ||
               playing->second < std::max(1, options_.playingPerAddress);
    });
}

// Needs the mutex held and a turn available, as work() has just tested. If A has three replays
// waiting and B one, they are taken in the order A, B, A, A.
Verifier::Job Verifier::takeTurn() {
    const auto turn = nextTurn();
    const std::string address = std::move(*turn);
    turns_.erase(turn);
    ++playing_[address];
    const auto queue = waiting_.find(address);
    Job job = std::move(queue->second.front());
    queue->second.pop_front();
    --waitingCount_;
    if (queue->second.empty())
        waiting_.erase(queue);
    else
        turns_.push_back(address);  // its next replay waits for the others' turns
    return job;
}

ScoreVerdict Verifier::verify(const Job& job) {
    namespace fs = std::filesystem;
    std::string folder = (fs::path(options_.workDir) / "verify-XXXXXX").string();
    fs::create_directories(options_.workDir);
    // mkdtemp replaces the six X's in place, so `folder` holds the real name afterwards. The X's
    // must stay at the end of the template.
    if (!mkdtemp(folder.data())) throw std::runtime_error("cannot make a folder to play in");
    const fs::path file = fs::path(folder) / "sent.yrp";
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the program opens it.
    std::ofstream(file, std::ios::binary) << job.sent.replay;
    const auto began = std::chrono::steady_clock::now();
    const Playback playback = playReplay(options_, file.string(), folder + "/data", &cancel_);
    std::error_code ec;
    // The error code form does not throw on a failed removal, so leftovers cannot turn a finished
    // playback into a refusal.
    fs::remove_all(folder, ec);
    ScoreVerdict verdict = judge(playback, job.sent.playerId, job.claimed, options_);
    // Runs before the verdict is settled: if it throws, work() records a refusal instead of a
    // rank.
    if (verdict.state == ScoreVerdict::State::Ranked) ranked_(job.sent, verdict.score);
    if (log_) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                .count();
        char took[32];
        std::snprintf(took, sizeof took, "%.0f ms", ms);
        log_("verified " + job.id + ": " + name(verdict.state) +
             (verdict.reason.empty() ? "" : " (" + verdict.reason + ")") + ", " + took);
    }
    return verdict;
}

void Verifier::settle(const Job& job, ScoreVerdict verdict) {
    if (settled_) {
        try {
            // Called without the mutex, so slow work here does not hold up submit() or verdict().
            // If it throws, the verdict below is still recorded.
            settled_(job.id, verdict);
        } catch (const std::exception& e) {
            if (log_) log_(std::string("verifier: the verdict was not kept: ") + e.what());
        }
    }
    std::lock_guard lock(mutex_);
    if (auto v = verdicts_.find(job.id); v != verdicts_.end()) v->second = std::move(verdict);
    pendingPlayers_.erase(job.sent.playerId);
    // takeTurn() has counted this playback, so the entry exists. It is erased at zero to keep the
    // map down to addresses now playing.
    if (const auto playing = playing_.find(job.address); --playing->second == 0)
        playing_.erase(playing);
}

}  // namespace cloud
