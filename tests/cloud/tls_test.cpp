// HTTPS as the cloud serves it: TLS 1.2 and 1.3 only, forward-secret authenticated encryption
// only, and handshakes counted per address.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <csignal>

#include "cloud_fixture.h"
#include "raw_client.h"
#include "tests/support/test_certificates.h"

namespace cloudtest {
namespace {

// What a client offers: one protocol version and, for TLS 1.2, its suites.
struct Offer {
    int version;
    const char* ciphers;  // TLS 1.2 and below; null for the library's own
};

// True when a handshake offering `offer` from `from` completes and the answer to a request
// sent over it comes.
bool shakesHands(int port, const Offer& offer, const char* from = "127.0.0.1") {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(ctx, 0);  // so that the client offers what the server must refuse
    SSL_CTX_set_min_proto_version(ctx, offer.version);
    SSL_CTX_set_max_proto_version(ctx, offer.version);
    if (offer.ciphers) SSL_CTX_set_cipher_list(ctx, offer.ciphers);
    SSL* ssl = SSL_new(ctx);
    const int fd = connectFrom(port, from);
    SSL_set_fd(ssl, fd);
    bool answered = false;
    if (fd >= 0 && SSL_connect(ssl) == 1) {
        const std::string ask = "GET /nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        char buffer[512];
        answered = SSL_write(ssl, ask.data(), int(ask.size())) > 0 &&
                   SSL_read(ssl, buffer, sizeof buffer) > 0 &&
                   std::string_view(buffer, 12) == "HTTP/1.1 404";
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    if (fd >= 0) ::close(fd);
    return answered;
}

class Tls : public ::testing::Test {
  protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);  // the client writes to connections the server refused
        ASSERT_TRUE(eng::testing::makeCertificates(dir.file("ca")));
        cloud::ServerOptions options;
        options.dataDir = dir.file("data");
        options.tlsCertFile = dir.file("ca-server.pem");
        options.tlsKeyFile = dir.file("ca-server.key");
        options.handshakesPerAddress = {6, 600};
        std::string error;
        server = cloud::Server::start(options, error);
        ASSERT_TRUE(server) << error;
    }
    TempDir dir;
    std::unique_ptr<cloud::Server> server;
};

TEST_F(Tls, OnlyModernProtocolsAndForwardSecretAeadSuitesAreSpoken) {
    const struct {
        const char* what;
        Offer offer;
        bool served;
    } cases[] = {
        {"TLS 1.3", {TLS1_3_VERSION, nullptr}, true},
        {"TLS 1.2 with ECDHE and AES-GCM", {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256"}, true},
        {"TLS 1.2 with ECDHE and ChaCha20",
         {TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305"},
         true},
        {"TLS 1.2 with CBC and SHA-1", {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA"}, false},
        {"TLS 1.2 with CBC and SHA-256", {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA256"}, false},
        {"TLS 1.1", {TLS1_1_VERSION, "ALL:@SECLEVEL=0"}, false},
        {"TLS 1.0", {TLS1_VERSION, "ALL:@SECLEVEL=0"}, false},
    };
    // each from an address of its own, beneath the handshakes it may begin
    int address = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string from = "127.0.1." + std::to_string(address++);
        EXPECT_EQ(shakesHands(server->port(), c.offer, from.c_str()), c.served);
    }
}

// A replay's body is many TLS records: all of them are read, also those the library has
// decrypted ahead of the socket, and the request is answered at once.
TEST_F(Tls, ABodyOfManyRecordsIsReadWhole) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    const int fd = connectFrom(server->port());
    SSL_set_fd(ssl, fd);
    ASSERT_EQ(SSL_connect(ssl), 1);
    const std::string body(300'000, 'r');
    const std::string ask =
        "POST /games/v1/scores HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    const auto started = std::chrono::steady_clock::now();
    for (size_t sent = 0; sent < ask.size();) {
        const int n =
            SSL_write(ssl, ask.data() + sent, int(std::min<size_t>(ask.size() - sent, 5000)));
        ASSERT_GT(n, 0);
        sent += size_t(n);
    }
    char buffer[64] = {};
    EXPECT_GT(SSL_read(ssl, buffer, sizeof buffer - 1), 0);
    EXPECT_TRUE(std::string_view(buffer).starts_with("HTTP/1.1 4")) << buffer;  // no token
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fd);
}

TEST_F(Tls, AnAddressBeginsOnlyItsShareOfHandshakes) {
    const Offer modern{TLS1_3_VERSION, nullptr};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(shakesHands(server->port(), modern)) << i;
    EXPECT_FALSE(shakesHands(server->port(), modern));
    // another address has its own share
    EXPECT_TRUE(shakesHands(server->port(), modern, "127.0.0.2"));
}

}  // namespace
}  // namespace cloudtest
