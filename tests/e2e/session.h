// A live run of the real program, driven a command at a time, each answer read before the next.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

// One run of the real program whose script the test writes a command at a time, reading each
// answer before it decides the next command (to answer the parental gate it shows, say).
class Session {
  public:
    Session(const std::string& dataDir, const std::string& args) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            const std::string command = std::string(YUMBLER_BINARY) + " --data-dir " + dataDir +
                                        " --script - " + args + " 2>>" + dataDir + ".stderr";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    ~Session() {
        if (to_) {
            std::fputs("quit\n", to_);
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends one command and returns its answer (null when the program said nothing).
    nlohmann::json operator()(const std::string& command) {
        if (!to_ || !from_) return nullptr;
        std::fputs((command + "\n").c_str(), to_);
        std::fflush(to_);
        char* line = nullptr;
        size_t size = 0;
        const ssize_t n = ::getline(&line, &size, from_);
        nlohmann::json answer =
            n > 0 ? nlohmann::json::parse(std::string(line, size_t(n)), nullptr, false) : nullptr;
        std::free(line);
        return answer;
    }

    // Runs `wait 1` until `done` holds for `state`, at most `seconds` of game time.
    template <class Done>
    nlohmann::json waitFor(Done done, int seconds = 30) {
        nlohmann::json state = (*this)("state");
        for (int i = 0; i < seconds && !done(state); ++i) {
            (*this)("wait 1");
            state = (*this)("state");
        }
        return state;
    }

    // Runs one frame at a time until `done` holds for what `find path` answers, at most
    // `frames` frames: a look that a change of state brings shows from its animator's next update.
    template <class Done>
    nlohmann::json waitForFound(const std::string& path, Done done, int frames) {
        nlohmann::json found = (*this)("find " + path);
        for (int i = 0; i < frames && !done(found); ++i) {
            (*this)("frames 1");
            found = (*this)("find " + path);
        }
        return found;
    }

    // Answers the parental gate that is up with the sum it asks for.
    void answerGate() {
        const std::string task = (*this)("find task")["text"];  // "a + b = ?"
        const int sum =
            std::stoi(task.substr(0, task.find('+'))) + std::stoi(task.substr(task.find('+') + 1));
        (*this)("type answer " + std::to_string(sum));
        (*this)("click confirm");
    }

  private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};
