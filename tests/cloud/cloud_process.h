// The real yumbler-cloud program as a process on a free port, and players signed in to it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "cloud/crypto.h"
#include "cloud_fixture.h"

namespace cloudtest {

// One yumbler-cloud process on a free port.
class CloudProcess {
  public:
    // Blocks until the child has printed its address. If that fails port() stays 0, which callers
    // must check before they connect.
    explicit CloudProcess(const std::string& dataDir, std::vector<std::string> more = {}) {
        int out[2];
        // Both ends close on exec; the copy that dup2 makes on descriptor 1 does not, so the
        // server keeps only its standard output.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> args = {YUMBLER_CLOUD_BINARY, "--listen", "127.0.0.1:0", "--data",
                                         dataDir};
        args.insert(args.end(), more.begin(), more.end());
        // These pointers lead into the strings of args, which must not change before execv; the
        // list has to end in a null.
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
        // The 10 s limit applies to each byte, not to the whole line. A child that exits early
        // ends the loop too, since the parent has closed its own write end.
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
        // After an explicit kill() pid_ is -1, which ::kill would take as every process it may
        // signal.
        if (pid_ > 0) kill(SIGKILL);
    }
    int port() const { return port_; }
    // The exit status after `signal`.
    int kill(int signal) {
        ::kill(pid_, signal);
        // Returned as waitpid fills it in, so callers need WIFEXITED and WEXITSTATUS to read it.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Player {
    std::string uid, token;
    int sent = 0, acked = 0;
};

// Signs a new computer in and answers its user id and ID token.
inline Player signIn(int port, int n) {
    // The same n gives the same secret: n = 2 is 32 times 'c'.
    const std::string secret = cloud::base64url(std::string(32, char('a' + n)));
    const std::string name = "P" + std::to_string(n);
    const json reg = httpRequest(port, "POST", "/games/v1/register",
                                 json{{"deviceSecret", secret}, {"name", name}}.dump())
                         .parsed();
    const json auth =
        httpRequest(
            port, "POST", "/games/v1/authenticate",
            json{{"playerId", reg["playerId"]}, {"deviceSecret", secret}, {"name", name}}.dump())
            .parsed();
    const json session = httpRequest(port, "POST", "/auth/v1/signInWithServerAuthCode",
                                     json{{"serverAuthCode", auth["serverAuthCode"]}}.dump())
                             .parsed();
    return {session["userId"], session["idToken"]};
}

}  // namespace cloudtest
