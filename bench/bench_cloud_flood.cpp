// The yumbler-cloud program under a sign-in flood of 10,000 requests a second from one address
// (127.0.0.2): the p99 of a fresh honest request from another address, the server's peak
// memory, and the PUT rate of 50 honest writers (each from an address of its own) beside
// their rate without the flood. YUMBLER_OLD_CLOUD=PATH runs the same against another build.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/budget.h"

namespace {

using nlohmann::json;
using Steady = std::chrono::steady_clock;

constexpr int kWriters = 50;
constexpr int kFloodPerSecond = 10'000;
// Each flood thread carries 10,000 / 32 = 312.5 requests a second, one every 3.2 ms.
constexpr int kFloodThreads = 32;
// The writers run for one phase without the flood and one with it, so a run takes at least 12
// seconds besides the sign-ins.
constexpr auto kPhase = std::chrono::seconds(6);

// One kept-alive HTTP/1.1 connection from a loopback address of its own choosing.
class Connection {
  public:
    // Nothing is opened here; the first request connects, and a later one reconnects if the
    // connection has been closed.
    Connection(std::string source, int port) : source_(std::move(source)), port_(port) {}
    ~Connection() { close(); }

    // The status of one request (0: no answer), its body in `body`.
    int request(const std::string& method, const std::string& target, const std::string& payload,
                std::string* body = nullptr) {
        // A second try covers a kept-alive connection that the server dropped between requests.
        // The server may then see a request twice if only its answer was lost. Any HTTP status,
        // errors included, counts as an answer and is returned at once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0 && !open()) return 0;
            const std::string head = method + " " + target +
                                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                     std::to_string(payload.size()) + "\r\n\r\n";
            if (sendAll(head + payload)) {
                const int status = readAnswer(body);
                if (status) return status;
            }
            close();  // the server closed a kept-alive connection: once more on a new one
        }
        return 0;
    }
    // Can be called on a closed connection. Clearing the buffer keeps leftover bytes of the old
    // connection from being read as the start of the next answer.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        buffer_.clear();
    }

  private:
    bool open() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // After ten seconds without data recv fails, so a silent server ends the wait instead of
        // hanging the thread.
        timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in self{}, peer{};
        self.sin_family = peer.sin_family = AF_INET;
        ::inet_pton(AF_INET, source_.c_str(), &self.sin_addr);
        peer.sin_port = htons(uint16_t(port_));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
            close();
            return false;
        }
        return true;
    }
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error return, where SIGPIPE would end the whole benchmark.
    bool sendAll(const std::string& data) {
        for (size_t sent = 0; sent < data.size();) {
            const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }
    // False stands for the end of the stream, an error and the timeout alike; readAnswer reports
    // each of them as status 0.
    bool fill() {
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, size_t(n));
        return true;
    }
    // Reads one answer and leaves any bytes beyond it in the buffer. It first waits for the blank
    // line that ends the head, then for as many body bytes as the length header names; without
    // that header the body counts as empty.
    int readAnswer(std::string* body) {
        size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == buffer_.npos)
            if (!fill()) return 0;
        // The status follows "HTTP/1.1 ", which is nine characters long.
        const int status = std::atoi(buffer_.c_str() + 9);
        size_t length = 0;
        for (const char* name : {"Content-Length: ", "content-length: "}) {
            const size_t at = buffer_.find(name);
            // Both spellings are 16 characters long. The comparison with headEnd ignores a match
            // inside the body and also a failed find, since npos is larger than any position.
            if (at < headEnd) length = std::strtoul(buffer_.c_str() + at + 16, nullptr, 10);
        }
        while (buffer_.size() < headEnd + 4 + length)
            if (!fill()) return 0;
        if (body) *body = buffer_.substr(headEnd + 4, length);
        // Looked up before the erase below removes the head; the body likewise has to be copied
        // out before close() clears the buffer.
        const bool closing = buffer_.substr(0, headEnd).find("Connection: close") != buffer_.npos;
        buffer_.erase(0, headEnd + 4 + length);
        if (closing) close();
        return status;
    }

    std::string source_;
    int port_;
    int fd_ = -1;
    std::string buffer_;
};

// Pads the number with letters to 43 characters, so different numbers give different secrets: 7
// becomes "7" and 42 letters.
std::string deviceSecret(int n) {
    const std::string digits = std::to_string(n);
    return digits + std::string(43 - digits.size(), 'A');
}

// A yumbler-cloud process in a scratch folder, stopped with the object.
class CloudProcess {
  public:
    explicit CloudProcess(const std::string& binary) {
        folder_ =
            std::filesystem::temp_directory_path() / ("yumbler-flood-" + std::to_string(getpid()));
        // Clears anything an earlier run with the same process id left behind, so the server
        // starts with no data.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // this build's server measures its capacity, not its write limits
        std::string args = "--listen 127.0.0.1:0 --data " + (folder_ / "data").string();
        // The option is looked for in the help text first, because another build may not know it.
        if (std::system((binary + " --help | grep -q -- --limit-write").c_str()) == 0)
            args += " --limit-write off --limit-write-account off";
        int fds[2];
        if (::pipe(fds) != 0) return;
        // With exec the shell is replaced by the server, so pid_ is the server's own process, both
        // for the SIGTERM and for the memory figure read from /proc.
        const std::string command = "exec " + binary + " " + args + " 2>/dev/null";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent's copy of the write end is closed by now, so a child that dies early gives
        // end of file here and does not block the read.
        out_ = ::fdopen(fds[0], "r");
        char line[256];
        if (pid_ > 0 && out_ && std::fgets(line, sizeof line, out_)) {
            const std::string text = line;
            const size_t colon = text.rfind(':');
            if (text.starts_with("listening on ") && colon != text.npos)
                port_ = std::atoi(text.c_str() + colon + 1);
        }
    }
    ~CloudProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        // Closed only after the process has ended, so the server never writes to a pipe without a
        // reader.
        if (out_) std::fclose(out_);
        std::filesystem::remove_all(folder_);
    }
    int port() const { return port_; }
    // The process's peak resident memory in MB.
    double peakMegabytes() const {
        // VmHWM is given in kB, hence the division by 1024. The entry is gone once the process has
        // ended and been waited for, so this has to be called before the destructor.
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmHWM:")) return std::atof(line.c_str() + 6) / 1024;
        return 0;
    }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = 0;
    int port_ = 0;
    FILE* out_ = nullptr;
};

struct Writer {
    std::string address, uid, token;
};

// Registers, authenticates and signs in one player from `address`; empty on a failure.
Writer signIn(int port, const std::string& address, int n) {
    // All three steps use one connection, and each feeds the next: the player id from the first
    // goes into the second together with the same device secret, and the code from the second is
    // exchanged for the user id and token.
    Connection c(address, port);
    std::string body;
    if (c.request("POST", "/games/v1/register",
                  json{{"deviceSecret", deviceSecret(n)}, {"name", "W"}}.dump(), &body) != 200)
        return {};
    const std::string playerId = json::parse(body)["playerId"];
    if (c.request(
            "POST", "/games/v1/authenticate",
            json{{"playerId", playerId}, {"deviceSecret", deviceSecret(n)}, {"name", "W"}}.dump(),
            &body) != 200)
        return {};
    const std::string code = json::parse(body)["serverAuthCode"];
    if (c.request("POST", "/auth/v1/signInWithServerAuthCode",
                  json{{"serverAuthCode", code}}.dump(), &body) != 200)
        return {};
    const json session = json::parse(body);
    return {address, session["userId"], session["idToken"]};
}

// Acknowledged PUTs a second of the writers over one phase.
double putRate(int port, const std::vector<Writer>& writers) {
    std::atomic<long> acked = 0;
    std::vector<std::thread> threads;
    // One deadline is shared by all writers. A request begun just before it may finish a little
    // later and still counts, while the divisor stays the nominal six seconds.
    const auto end = Steady::now() + kPhase;
    for (const Writer& w : writers)
        threads.emplace_back([&, w] {
            Connection c(w.address, port);
            const std::string target = "/ff_highscore/" + w.uid + ".json?auth=" + w.token;
            for (int k = 0; Steady::now() < end; ++k) {
                const json record = {
                    {"userID", w.uid}, {"username", "W"}, {"highscore", k}, {"postData", true}};
                // Each writer sends its next PUT only after the previous answer, so the rate falls
                // as the server slows down. Answers other than 200 are not counted.
                if (c.request("PUT", target, record.dump()) == 200) ++acked;
            }
        });
    for (auto& t : threads) t.join();
    return double(acked) / std::chrono::duration<double>(kPhase).count();
}

void flood(benchmark::State& state, const std::string& binary, bool budgets) {
    CloudProcess cloud(binary);
    const int port = cloud.port();
    if (!port) return state.SkipWithError(("cannot start " + binary).c_str());
    std::vector<Writer> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.push_back(signIn(port, "127.0.0." + std::to_string(10 + i), i));
        if (writers.back().uid.empty()) return state.SkipWithError("a writer could not sign in");
    }
    const Writer prober = signIn(port, "127.0.0.1", 1000);
    double without = 0, with = 0, p99 = 0, floodRate = 0, limitedRate = 0;
    for (auto _ : state) {
        // The baseline is taken before any flood thread exists; `kept` compares the later rate
        // with it.
        without = putRate(port, writers);
        std::atomic<bool> flooding = true;
        std::atomic<long> sent = 0, limited = 0;
        std::vector<std::thread> flooders;
        const auto start = Steady::now();
        for (int t = 0; t < kFloodThreads; ++t)
            flooders.emplace_back([&, t] {
                Connection c("127.0.0.2", port);
                const double interval = double(kFloodThreads) / kFloodPerSecond;
                for (long i = 0; flooding; ++i) {
                    // Due times are counted from the common start and not from the last send, so a
                    // thread that falls behind catches up. Request 1000 is due 3.2 seconds in.
                    const auto due = start + std::chrono::duration_cast<Steady::duration>(
                                                 std::chrono::duration<double>(interval * i));
                    while (Steady::now() < due && flooding) std::this_thread::yield();
                    // Gives every flood request a device secret of its own. Threads are ten
                    // million numbers apart, far more than one sends in a phase, and all numbers
                    // lie above the writers' 0 to 49 and the prober's 1000. The largest, about 311
                    // million, fits an int.
                    const int n = 1'000'000 + t * 10'000'000 + int(i);
                    // Each thread alternates between the two sign-in steps, starting with an
                    // authentication for the player id "nobody".
                    const int status =
                        i % 2 ? c.request(
                                    "POST", "/games/v1/register",
                                    json{{"deviceSecret", deviceSecret(n)}, {"name", "F"}}.dump())
                              : c.request("POST", "/games/v1/authenticate",
                                          json{{"playerId", "nobody"},
                                               {"deviceSecret", deviceSecret(n)},
                                               {"name", "F"}}
                                              .dump());
                    // Counts attempts, answered or not; `limited` counts those among them that got
                    // status 429.
                    ++sent;
                    if (status == 429) ++limited;
                }
            });
        // fresh honest requests, each on a new connection, while the writers go on
        std::vector<double> latencies;
        std::thread probe([&] {
            const std::string target = "/ff_highscore/" + prober.uid + ".json?auth=" + prober.token;
            while (flooding) {
                const auto begin = Steady::now();
                Connection c("127.0.0.1", port);
                const int status = c.request("GET", target, "");
                const double ms =
                    std::chrono::duration<double, std::milli>(Steady::now() - begin).count();
                // A failed probe counts as an enormous latency and is not left out, so failures
                // push the p99 up.
                latencies.push_back(status == 200 ? ms : 1e9);
                // At most one probe every 10 ms, about 600 in a phase.
                const auto next = begin + std::chrono::milliseconds(10);
                while (Steady::now() < next && flooding) std::this_thread::yield();
            }
        });
        with = putRate(port, writers);
        // The threads loop on this flag, so it has to be cleared before the joins. `latencies`
        // belongs to the probe thread until its join, and is sorted only afterwards.
        flooding = false;
        for (auto& t : flooders) t.join();
        probe.join();
        const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
        floodRate = double(sent) / seconds;
        limitedRate = double(limited) / seconds;
        std::sort(latencies.begin(), latencies.end());
        // With 600 probes this takes index 594, so six failures among them are enough to make it
        // 1e9.
        p99 = latencies.empty() ? 1e9 : latencies[latencies.size() * 99 / 100];
    }
    state.counters["flood_per_s"] = floodRate;
    state.counters["limited_per_s"] = limitedRate;
    state.counters["p99_ms"] = p99;
    state.counters["rss_mb"] = cloud.peakMegabytes();
    state.counters["puts_per_s_without"] = without;
    state.counters["puts_per_s_with"] = with;
    // Below 1 when the flood slows the honest writers; a baseline of zero gives 0 and avoids the
    // division.
    state.counters["kept"] = without > 0 ? with / without : 0;
    if (budgets) {
        state.counters["budget_p99_ms"] = 100;
        state.counters["budget_rss_mb"] = 300;
        state.counters["budget_min_kept"] = 0.8;
    }
}

void SignInFlood_ThisBuild(benchmark::State& state) {
    flood(state, YUMBLER_CLOUD_BINARY, true);
}
BENCHMARK(SignInFlood_ThisBuild)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same against another build named by YUMBLER_OLD_CLOUD, for comparison; figures only.
const bool otherBuild = [] {
    // This initializer runs before main, so the extra benchmark is already registered when the run
    // begins. Without the variable nothing is added.
    const char* other = std::getenv("YUMBLER_OLD_CLOUD");
    if (other) {
        benchmark::RegisterBenchmark(
            "SignInFlood_OtherBuild",
            [binary = std::string(other)](benchmark::State& state) { flood(state, binary, false); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    return other != nullptr;
}();

}  // namespace

YUMBLER_BENCHMARK_MAIN()
