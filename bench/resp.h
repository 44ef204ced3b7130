// A Redis client of the fewest parts, for the benchmarks that put a figure beside Redis's: the
// commands of a round trip go out together, and each reply comes back as its strings in order
// (an array's elements flattened, a missing value as an empty string).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class Resp {
  public:
    explicit Resp(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(std::uint16_t(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            throw std::runtime_error("cannot reach Redis on port " + std::to_string(port));
        }
    }
    ~Resp() { ::close(fd_); }
    Resp(const Resp&) = delete;
    Resp& operator=(const Resp&) = delete;

    // Queues one command.
    void send(std::initializer_list<std::string_view> args) {
        send(std::vector<std::string_view>(args));
    }
    void send(const std::vector<std::string_view>& args) {
        out_ += '*' + std::to_string(args.size()) + "\r\n";
        for (std::string_view a : args) {
            out_ += '$' + std::to_string(a.size()) + "\r\n";
            out_ += a;
            out_ += "\r\n";
        }
    }
    // Sends what is queued.
    void flush() {
        for (std::size_t sent = 0; sent < out_.size();) {
            const ssize_t n = ::send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("Redis closed the connection");
            sent += std::size_t(n);
        }
        out_.clear();
    }
    // The next reply.
    std::vector<std::string> reply() {
        std::vector<std::string> values;
        read(values);
        return values;
    }

  private:
    std::string line() {
        for (;;) {
            const std::size_t end = in_.find("\r\n", at_);
            if (end != std::string::npos) {
                std::string text = in_.substr(at_, end - at_);
                at_ = end + 2;
                return text;
            }
            more();
        }
    }
    void more() {
        if (at_ > 0) {
            in_.erase(0, at_);
            at_ = 0;
        }
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) throw std::runtime_error("Redis closed the connection");
        in_.append(buffer, std::size_t(n));
    }
    void read(std::vector<std::string>& values) {
        const std::string head = line();
        if (head.empty()) throw std::runtime_error("Redis answered nothing");
        const std::string rest = head.substr(1);
        switch (head[0]) {
            case '-':
                throw std::runtime_error("Redis: " + rest);
            case '*':
                for (long i = 0, n = std::stol(rest); i < n; ++i) read(values);
                return;
            case '$': {
                const long n = std::stol(rest);
                if (n < 0) {
                    values.emplace_back();
                    return;
                }
                while (in_.size() < at_ + std::size_t(n) + 2) more();
                values.push_back(in_.substr(at_, std::size_t(n)));
                at_ += std::size_t(n) + 2;
                return;
            }
            default:
                values.push_back(rest);
        }
    }

    int fd_ = -1;
    std::string out_, in_;
    std::size_t at_ = 0;
};

}  // namespace bench
