// The real yumbler-cloud program, started on a free port of 127.0.0.1 and killed at the end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace cloudtest {

class CloudProcess {
  public:
    explicit CloudProcess(const std::string& dataDir, const std::vector<std::string>& extra = {},
                          const std::string& binary = YUMBLER_CLOUD_BINARY) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> args = {binary, "--listen", "127.0.0.1:0", "--data", dataDir};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // "listening on http://127.0.0.1:PORT/"
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        char c;
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) == 1 &&
               ::read(out[0], &c, 1) == 1) {
            line += c;
        }
        ::close(out[0]);
        const size_t colon = line.rfind(':');
        if (line.starts_with("listening on ") && colon != std::string::npos) {
            port_ = std::atoi(line.c_str() + colon + 1);
        }
    }
    ~CloudProcess() {
        if (pid_ > 0) kill(SIGKILL);
    }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // The exit status after `signal`.
    int kill(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    // The memory the process holds now, in MiB; 0 when it is gone.
    double residentMiB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
        }
        return 0;
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace cloudtest
