#include "engine/platform/http/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

namespace eng {

namespace {

// What one poll takes in, at most (and one piece more), across all requests: taking in a
// megabyte costs a frame about 2 ms; a large answer is spread over frames instead.
constexpr size_t kBytesPerPoll = size_t(1) << 20;
constexpr size_t kMaxAnswerBytes = size_t(256)
                                   << 20;  // a leaderboard of a million players is 95 MB

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Error texts are read by people and logs; the URL's query carries tokens, so it never
// appears in one, whatever the library put there.
std::string withoutQuery(std::string text, const std::string& url) {
    const size_t mark = url.find('?');
    if (mark == std::string::npos || mark + 1 == url.size()) return text;
    const std::string_view query = std::string_view(url).substr(mark + 1);
    constexpr std::string_view kHidden = "...";
    for (size_t at = text.find(query); at != std::string::npos;
         at = text.find(query, at + kHidden.size())) {
        text.replace(at, query.size(), kHidden);
    }
    return text;
}

// Whether the URL names this machine. Such requests never go through a proxy of the
// environment (http_proxy): the proxy could not reach our loopback port, and would see the
// token.
bool toLoopback(const std::string& url) {
    CURLU* parsed = curl_url();
    char* host = nullptr;
    bool loopback = false;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string_view h = host;
        loopback = h == "localhost" || h == "[::1]" || h.starts_with("127.");
    }
    curl_free(host);
    curl_url_cleanup(parsed);
    return loopback;
}

}  // namespace

struct CurlHttpClient::Transfer {
    HttpRequestId id = 0;
    CURLM* multi = nullptr;  // set while the transfer is part of it
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    HttpCallback done;
    HttpResponse response;
    bool tooLarge = false;
    bool paused = false;       // this poll's intake is spent; resumed at the next
    size_t* budget = nullptr;  // what the current poll may still take in
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (multi) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    static size_t onData(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        if (*t->budget == 0) {
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;  // curl keeps the piece and hands it over again
        }
        *t->budget -= std::min(*t->budget, bytes);
        if (t->response.body.size() + bytes > kMaxAnswerBytes) {
            t->tooLarge = true;
            return 0;  // curl ends the transfer with a write error
        }
        if (t->response.body.empty()) t->reserveForAnswer();
        t->response.body.append(data, bytes);
        return bytes;
    }

    // Room for the whole body at once when its length is known: growing a string of megabytes
    // step by step copies it again and again, inside a frame.
    void reserveForAnswer() {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0) {
            response.body.reserve(size_t(std::min<curl_off_t>(length, kMaxAnswerBytes)));
        }
    }

    // False when curl refused an option; the request then fails without being sent.
    bool configure() {
        bool ok = true;
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, request.url.c_str());
        set(CURLOPT_PRIVATE, static_cast<void*>(this));
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ERRORBUFFER, errorText);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_TIMEOUT_MS, std::max(1L, long(std::lround(request.timeoutSeconds * 1000.0))));
        set(CURLOPT_WRITEFUNCTION, &Transfer::onData);
        set(CURLOPT_WRITEDATA, static_cast<void*>(this));
        if (toLoopback(request.url)) set(CURLOPT_PROXY, "");
        if (request.method == "GET") {
            set(CURLOPT_HTTPGET, 1L);
        } else {
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
            if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
                request.method == "PATCH") {
                set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
                set(CURLOPT_POSTFIELDS, request.body.c_str());
            }
        }
        // curl would wait up to a second for a "100 Continue" before sending a large body
        headers = curl_slist_append(headers, "Expect:");
        for (const auto& [name, value] : request.headers) {
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        }
        set(CURLOPT_HTTPHEADER, headers);
        return ok && headers;
    }

    void finish(CURLcode result) {
        if (result == CURLE_OK) {
            response.transportOk = true;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            return;
        }
        response.transportOk = false;
        if (tooLarge) {
            response.error = "the answer is larger than 256 MiB";
        } else {
            response.error = errorText[0] ? errorText : curl_easy_strerror(result);
        }
        response.error = withoutQuery(std::move(response.error), request.url);
        response.body.clear();
    }
};

CurlHttpClient::CurlHttpClient() {
    initCurlOnce();
    multi_ = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
    transfers_.clear();  // each leaves the multi handle before it goes
    if (multi_) curl_multi_cleanup(multi_);
}

void CurlHttpClient::failLater(HttpRequestId id, HttpCallback done, std::string error) {
    pending_.push(id, [done = std::move(done), error = std::move(error)] {
        HttpResponse answer;
        answer.error = error;
        done(std::move(answer));
    });
}

HttpRequestId CurlHttpClient::send(HttpRequest request, HttpCallback done) {
    const HttpRequestId id = pending_.newId();
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = std::move(request);
    t->done = std::move(done);
    t->budget = &intake_;
    t->easy = multi_ ? curl_easy_init() : nullptr;
    if (!t->easy || !t->configure()) {
        failLater(id, std::move(t->done), "the request could not be set up");
        return id;
    }
    if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
        failLater(id, std::move(t->done), "the request could not be started");
        return id;
    }
    t->multi = multi_;
    transfers_.emplace(id, std::move(t));
    return id;
}

HttpRequestId CurlHttpClient::post(std::function<void()> task) {
    const HttpRequestId id = pending_.newId();
    pending_.push(id, std::move(task));
    return id;
}

void CurlHttpClient::cancel(HttpRequestId id) {
    if (transfers_.erase(id) == 0) pending_.remove(id);
}

void CurlHttpClient::poll() {
    if (!transfers_.empty()) {
        intake_ = kBytesPerPoll;
        for (auto& [id, t] : transfers_) {
            if (!t->paused) continue;
            t->paused = false;
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        collectFinished();
    }
    pending_.runReady();
}

void CurlHttpClient::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* self = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &self);
        auto* t = static_cast<Transfer*>(self);
        t->finish(message->data.result);
        const HttpRequestId id = t->id;
        pending_.push(id, [done = std::move(t->done), answer = std::move(t->response)]() mutable {
            done(std::move(answer));
        });
        transfers_.erase(id);
    }
}

void CurlHttpClient::waitForActivity(double maxSeconds) {
    if (transfers_.empty() || pending_.size() > 0) return;
    curl_multi_poll(multi_, nullptr, 0, int(std::lround(maxSeconds * 1000.0)), nullptr);
}

}  // namespace eng
