// A flood of TLS handshakes against a yumbler-cloud program serving HTTPS: 16 addresses
// (127.0.2.1 on) each begin 125 handshakes a second, 2,000 in all, while an honest client on
// 127.0.0.1 asks for one record over a fresh HTTPS connection every 100 ms. Prints the honest
// client's 99th percentile beside its budget (100 ms), with the flood and without, and how
// many handshakes of the flood the server took. Not part of `make bench`: about a minute.
//
//   cloud-tls-flood [YUMBLER_CLOUD_BINARY]
#include <openssl/ssl.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/cloud/attacks.h"
#include "tests/cloud/cloud_process.h"
#include "tests/support/test_certificates.h"

namespace {

using namespace cloudtest;
using Clock = std::chrono::steady_clock;

// One request over a fresh TLS connection from `from`: true when its answer came.
bool overTls(SSL_CTX* ctx, int port, const char* from, const std::string& request) {
    const int fd = connectFrom(port, from);
    if (fd < 0) return false;
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    bool answered = SSL_connect(ssl) == 1;
    if (answered && !request.empty()) {
        char buffer[256];
        answered = SSL_write(ssl, request.data(), int(request.size())) > 0 &&
                   SSL_read(ssl, buffer, sizeof buffer) > 12 &&
                   std::string_view(buffer, 12) == "HTTP/1.1 200";
    }
    SSL_free(ssl);
    ::close(fd);
    return answered;
}

struct Figures {
    double p99Ms = 0;
    int failed = 0, asked = 0;
};

Figures honest(SSL_CTX* ctx, int port, double seconds) {
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    Figures f;
    std::vector<double> ms;
    for (const auto end = Clock::now() + std::chrono::duration<double>(seconds);
         Clock::now() < end;) {
        const auto started = Clock::now();
        if (!overTls(ctx, port, "127.0.0.1", request)) ++f.failed;
        ++f.asked;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        pause(100);
    }
    std::sort(ms.begin(), ms.end());
    f.p99Ms = ms.empty() ? 0 : ms[ms.size() * 99 / 100];
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = argc > 1 ? argv[1] : YUMBLER_CLOUD_BINARY;
    std::signal(SIGPIPE, SIG_IGN);
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("cloud-tls-" + std::to_string(::getpid()));
    fs::create_directories(root);
    if (!eng::testing::makeCertificates((root / "ca").string())) {
        std::fprintf(stderr, "cloud-tls-flood: openssl could not make a certificate\n");
        return 1;
    }
    CloudProcess server((root / "data").string(),
                        {"--tls-cert", (root / "ca-server.pem").string(), "--tls-key",
                         (root / "ca-server.key").string()},
                        binary);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    const Figures calm = honest(ctx, server.port(), 10);

    Stop stop{false};
    std::atomic<long> taken{0}, begun{0};
    std::vector<std::thread> flood;
    for (int a = 0; a < 16; ++a) {
        flood.emplace_back([&, a] {
            const std::string from = "127.0.2." + std::to_string(a + 1);
            auto next = Clock::now();
            while (!stop) {
                for (int i = 0; i < 125 / 20 + 1 && !stop;
                     ++i) {  // 125 a second, in steps of 50 ms
                    ++begun;
                    if (overTls(ctx, server.port(), from.c_str(), "")) ++taken;
                }
                next += std::chrono::milliseconds(50);
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
                if (wait.count() > 0) pause(int(wait.count()));
            }
        });
    }
    const Figures attacked = honest(ctx, server.port(), 30);
    stop = true;
    for (std::thread& t : flood) t.join();
    SSL_CTX_free(ctx);
    fs::remove_all(root);

    std::printf("%-44s %9s %s\n", "", "p99 ms", "(budget: 100 ms, every honest request answered)");
    std::printf("%-44s %9.1f (%d of %d failed)\n", "honest HTTPS, no flood", calm.p99Ms,
                calm.failed, calm.asked);
    const bool ok = attacked.p99Ms <= 100 && attacked.failed == 0;
    std::printf("%-44s %9.1f (%d of %d failed; the flood began %.0f a second, %ld taken)%s\n",
                "honest HTTPS, 2,000 handshakes a second", attacked.p99Ms, attacked.failed,
                attacked.asked, double(begun) / 30, long(taken), ok ? "" : "  OVER BUDGET");
    return ok ? 0 : 1;
}
