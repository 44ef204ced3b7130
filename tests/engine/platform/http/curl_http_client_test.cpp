// Tests of the libcurl client against loopback servers: faults, large answers, proxies, cancels.
#include "engine/platform/http/curl_http_client.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/loopback_servers.h"

namespace eng {
namespace {

using testing::closedPort;
using testing::HttpServer;
using testing::loopbackUrl;
using testing::pumpUntil;
using testing::RawServer;

constexpr const char* kToken = "tok.SECRET-123";

// The servers outlive the client, as the game's cloud outlives its requests.
struct CurlClientTest : ::testing::Test {
    HttpServer server;
    RawServer silent{RawServer::Behaviour::Silent};
    RawServer resetting{RawServer::Behaviour::ResetMidBody};
    CurlHttpClient client;
    std::string big = [] {
        std::string bytes(3 << 20, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 2654435761u >> 13);
        return bytes;
    }();

    CurlClientTest() {
        server.routes.Get("/ok.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"a":1})", "application/json");
        });
        server.routes.Get("/fail.json", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.get_param_value("status"));
            res.set_content(R"({"error":"no"})", "application/json");
        });
        server.routes.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(big, "application/octet-stream");
        });
        server.routes.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.get_header_value("X-Kind") + " " + req.body,
                            "text/plain");
        });
        server.routes.Delete("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + std::to_string(req.body.size()), "text/plain");
        });
        server.start();
    }

    // Sends and waits for the one answer, checking that it never comes inside send().
    HttpResponse exchange(HttpRequest request) {
        int calls = 0;
        HttpResponse answer;
        client.send(std::move(request), [&](const HttpResponse& r) {
            ++calls;
            answer = r;
        });
        EXPECT_EQ(calls, 0) << "answered inside send()";
        EXPECT_TRUE(pumpUntil(client, [&] { return calls > 0; })) << "no answer";
        client.poll();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(client.inFlight(), 0u);
        return answer;
    }
};

TEST_F(CurlClientTest, EachFaultEndsInItsOwnAnswer) {
    struct Case {
        const char* name;
        std::string url;
        bool transportOk;
        long status;
        const char* errorSays = "";
    };
    const std::string query = std::string("?auth=") + kToken;
    const Case cases[] = {
        {"ok", server.url() + "ok.json" + query, true, 200},
        {"HTTP 500", server.url() + "fail.json" + query + "&status=500", true, 500},
        {"HTTP 401", server.url() + "fail.json" + query + "&status=401", true, 401},
        {"refused", loopbackUrl(closedPort()) + "x.json" + query, false, 0, "connect"},
        {"never answers", silent.url() + "x.json" + query, false, 0, "timed out"},
        {"reset in the body", resetting.url() + "x.json" + query, false, 0},
        {"bad URL", "http://127.0.0.1:99999/x.json" + query, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.url = c.url;
        // short only where the wait is the point, so that a busy machine changes nothing
        request.timeoutSeconds = c.errorSays == std::string("timed out") ? 0.3 : 10;
        const HttpResponse answer = exchange(request);
        EXPECT_EQ(answer.transportOk, c.transportOk) << answer.error;
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.succeeded(), c.status == 200);
        EXPECT_EQ(answer.error.empty(), c.transportOk);
        EXPECT_NE(answer.error.find(c.errorSays), std::string::npos) << answer.error;
        EXPECT_EQ(answer.error.find("SECRET"), std::string::npos) << answer.error;
        if (c.transportOk) {
            EXPECT_FALSE(answer.body.empty());
        }
    }
}

TEST_F(CurlClientTest, SendsMethodBodyAndHeaders) {
    HttpRequest put;
    put.method = "PUT";
    put.url = server.url() + "echo";
    put.body = R"({"score":7})";
    put.headers = {{"X-Kind", "score"}};
    EXPECT_EQ(exchange(put).body, R"(PUT score {"score":7})");

    HttpRequest remove;
    remove.method = "DELETE";
    remove.url = server.url() + "echo";
    EXPECT_EQ(exchange(remove).body, "DELETE 0");
}

// The transfer runs beside the frames: a large answer comes in whole while nobody polls, and
// the one poll after it only hands it over.
TEST_F(CurlClientTest, ALargeAnswerComesInWholeWithoutThePollsDoingTheWork) {
    HttpRequest request;
    request.url = server.url() + "big";
    std::string body;
    client.send(request, [&](HttpResponse r) { body = std::move(r.body); });
    client.waitForActivity(5);
    client.poll();
    EXPECT_TRUE(body == big) << body.size() << " bytes";
}

// A reader of the answer gets a 2xx body in pieces instead of the answer holding it; an error
// status keeps its body for the message; a reader that refuses ends the transfer there.
TEST_F(CurlClientTest, AStreamedAnswerGoesToItsReaderPieceByPiece) {
    struct Case {
        const char* name;
        std::string path;
        bool refuse;
        bool transportOk;
        bool streamed;
    };
    const Case cases[] = {
        {"whole", "big", false, true, true},
        {"refused", "big", true, false, true},
        {"an error status", "fail.json?status=404", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = std::make_shared<std::string>();
        auto pieces = std::make_shared<int>(0);
        HttpRequest request;
        request.url = server.url() + c.path;
        request.stream = [read, pieces, refuse = c.refuse](std::string_view piece) {
            read->append(piece);
            ++*pieces;
            return !refuse;
        };
        const HttpResponse answer = exchange(request);
        EXPECT_EQ(answer.transportOk, c.transportOk) << answer.error;
        if (c.refuse) {
            EXPECT_EQ(*pieces, 1);
            EXPECT_NE(answer.error.find("refused"), std::string::npos) << answer.error;
        } else if (c.streamed) {
            EXPECT_GT(*pieces, 1);
            EXPECT_TRUE(*read == big) << read->size() << " bytes";
        }
        EXPECT_EQ(answer.body.empty(), c.streamed);
        EXPECT_EQ(read->empty(), !c.streamed);
    }
}

// A player's proxy setting would send the embedded cloud's requests, token and all, to a
// proxy that cannot reach them.
TEST_F(CurlClientTest, RequestsToThisMachineBypassTheProxy) {
    const std::string proxy = loopbackUrl(closedPort());
    ::setenv("http_proxy", proxy.c_str(), 1);
    HttpRequest request;
    request.url = server.url() + "ok.json";
    const HttpResponse answer = exchange(request);
    ::unsetenv("http_proxy");
    EXPECT_EQ(answer.status, 200) << answer.error;
}

TEST(CurlClient, CanceledAndDestroyedRequestsNeverAnswer) {
    RawServer silent(RawServer::Behaviour::Silent);
    int calls = 0;
    auto client = std::make_unique<CurlHttpClient>();
    HttpRequest request;
    request.url = silent.url() + "x.json";
    request.timeoutSeconds = 0.2;
    const HttpRequestId canceled = client->send(request, [&](const HttpResponse&) { ++calls; });
    client->send(request, [&](const HttpResponse&) { ++calls; });
    client->poll();
    client->cancel(canceled);
    client->cancel(canceled);  // twice, and an id never given, change nothing
    client->cancel(12345);
    EXPECT_EQ(client->inFlight(), 1u);
    ASSERT_TRUE(pumpUntil(
        *client, [&] { return calls == 1; }, 5));

    // gone with requests under way, one of them answered and waiting for the next poll
    client->send(request, [&](const HttpResponse&) { ++calls; });
    client->post([&] { ++calls; });
    client.reset();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace eng
