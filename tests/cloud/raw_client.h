// Exact bytes to a server and everything it answers: for requests no ordinary client sends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace cloudtest {

// A TCP connection to 127.0.0.1:`port` from the loopback address `from`; -1 when refused.
inline int connectFrom(int port, const char* from = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// What the server sends until it closes the connection or `quiet` passes without a byte.
inline std::string receiveAll(int fd, std::chrono::milliseconds quiet) {
    std::string answer;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(quiet.count())) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, size_t(n));
    }
    return answer;
}

// `bytes` on a new connection, and the whole answer.
inline std::string rawExchange(int port, const std::string& bytes,
                               std::chrono::milliseconds quiet = std::chrono::seconds(3)) {
    const int fd = connectFrom(port);
    if (fd < 0) return {};
    sendAll(fd, bytes);
    std::string answer = receiveAll(fd, quiet);
    ::close(fd);
    return answer;
}

}  // namespace cloudtest
