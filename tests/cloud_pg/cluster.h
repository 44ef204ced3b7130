#pragma once
// A throwaway cloud for one test program: scripts/cloud-cluster starts PostgreSQL, N
// yumbler-cloud servers and the HAProxy front before them on loopback, and stops them all
// when the fixture goes.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pgtest {

inline const std::string kScript = std::string(YUMBLER_SOURCE_DIR) + "/scripts/cloud-cluster";
constexpr int kMissing = 77;  // the script's answer when PostgreSQL is not installed

// Runs a shell command and returns its exit code, its standard output in `out`.
inline int shell(const std::string& command, std::string* out = nullptr) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[4096];
    size_t n;
    std::string all;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) all.append(buffer, n);
    int status = pclose(p);
    if (out) *out = all;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

class Cluster {
  public:
    // Starts the database and `servers` servers, each given `args`, and the front (HTTPS with
    // `tls`); `missing()` tells when PostgreSQL is absent.
    explicit Cluster(int servers, const std::string& args = "", bool tls = false) {
#ifdef YUMBLER_CLOUD_BINARY
        setenv("YUMBLER_CLOUD", YUMBLER_CLOUD_BINARY, 0);  // the server of this very build
#endif
        char tmpl[] = "/tmp/yumbler-pg-XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::string out;
        int rc = shell(kScript + " start " + (tls ? "--tls " : "") + std::to_string(servers) + " " +
                           dir_ + " " + args + " 2>" + dir_ + "/start.err",
                       &out);
        missing_ = rc == kMissing;
        started_ = rc == 0;
        if (!started_) error_ = readFile(dir_ + "/start.err");
        // the front's URL first, then each server's
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty()) continue;
            if (servers > 0 && front_.empty()) {
                front_ = line;
            } else {
                urls_.push_back(line);
            }
        }
    }
    ~Cluster() {
        shell(kScript + " stop " + dir_);
        if (!keep && (started_ || missing_)) std::filesystem::remove_all(dir_);
    }

    // Leaves the folder (logs, database) for a look after a failure; one that did not start is
    // always left.
    bool keep = false;

    bool missing() const {
        return missing_;
    }
    bool started() const {
        return started_;
    }
    const std::string& error() const {
        return error_;
    }
    const std::string& dir() const {
        return dir_;
    }
    // Each server's URL.
    const std::vector<std::string>& urls() const {
        return urls_;
    }
    // The URL of the front, which spreads requests over the servers that are up.
    const std::string& front() const {
        return front_;
    }
    std::string store() const {
        return readFile(dir_ + "/store");
    }
    pid_t serverPid(int k) const {
        return std::stoi(readFile(dir_ + "/server-" + std::to_string(k + 1) + ".pid"));
    }

    bool stopDatabase() {
        return shell(kScript + " db-stop " + dir_) == 0;
    }
    bool startDatabase() {
        return shell(kScript + " db-start " + dir_) == 0;
    }

  private:
    std::string dir_;
    std::string front_;
    std::vector<std::string> urls_;
    std::string error_;
    bool missing_ = false;
    bool started_ = false;
};

}  // namespace pgtest
