// The libcurl client: its worker thread, answer limits, loopback without proxy, safe errors.
#include "engine/platform/http/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

namespace eng {

namespace {

constexpr size_t kSpareBytes = 64;  // beyond a body of known length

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
    HttpResponse response;
    size_t answerBytes = 0;
    bool tooLarge = false;
    bool refused = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (multi) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    static size_t onData(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        if (t->answerBytes + bytes > t->request.maxAnswerBytes) {
            t->tooLarge = true;
            return 0;  // curl ends the transfer with a write error
        }
        if (t->answerBytes == 0) t->startAnswer();
        t->answerBytes += bytes;
        if (t->request.stream) {
            if (t->request.stream(std::string_view(data, bytes))) return bytes;
            t->refused = true;
            return 0;
        }
        t->response.body.append(data, bytes);
        return bytes;
    }

    // A 2xx answer goes to the request's reader when it has one; everything else is kept.
    void startAnswer() {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status >= 300) request.stream = nullptr;
        if (!request.stream) reserveForAnswer();
    }

    // Room for the whole body at once when its length is known: growing a string of megabytes
    // step by step copies it again and again. A little more than the body, so that a parser
    // that reads past the end in wide steps can read it where it is.
    void reserveForAnswer() {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0) {
            response.body.reserve(
                size_t(std::min<curl_off_t>(length, curl_off_t(request.maxAnswerBytes))) +
                kSpareBytes);
        }
    }

    // False when curl refused an option; the request then fails without being sent.
    bool configure(const std::string& caFile) {
        bool ok = true;
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, request.url.c_str());
        set(CURLOPT_PRIVATE, static_cast<void*>(this));
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_BUFFERSIZE, 256L * 1024);  // large answers in few reads
        set(CURLOPT_ERRORBUFFER, errorText);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_TIMEOUT_MS, std::max(1L, long(std::lround(request.timeoutSeconds * 1000.0))));
        set(CURLOPT_WRITEFUNCTION, &Transfer::onData);
        set(CURLOPT_WRITEDATA, static_cast<void*>(this));
        if (toLoopback(request.url)) set(CURLOPT_PROXY, "");
        if (!caFile.empty()) set(CURLOPT_CAINFO, caFile.c_str());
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
            response.error = "the answer is larger than " +
                             std::to_string(request.maxAnswerBytes >> 20) + " MiB";
        } else if (refused) {
            response.error = "the answer was refused by its reader";
        } else {
            response.error = errorText[0] ? errorText : curl_easy_strerror(result);
        }
        response.error = withoutQuery(std::move(response.error), request.url);
        response.body.clear();
    }
};

CurlHttpClient::CurlHttpClient(std::string caFile) : caFile_(std::move(caFile)) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (multi_) worker_ = std::thread([this] { run(); });
}

CurlHttpClient::~CurlHttpClient() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        curl_multi_wakeup(multi_);
        worker_.join();
    }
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
    t->easy = worker_.joinable() ? curl_easy_init() : nullptr;
    if (!t->easy || !t->configure(caFile_)) {
        failLater(id, std::move(done), "the request could not be set up");
        return id;
    }
    waiting_.emplace(id, std::move(done));
    {
        std::lock_guard lock(mutex_);
        toStart_.push_back(std::move(t));
    }
    curl_multi_wakeup(multi_);
    return id;
}

HttpRequestId CurlHttpClient::post(std::function<void()> task) {
    const HttpRequestId id = pending_.newId();
    pending_.push(id, std::move(task));
    return id;
}

void CurlHttpClient::cancel(HttpRequestId id) {
    if (waiting_.erase(id) == 0) {
        pending_.remove(id);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        toCancel_.push_back(id);
    }
    curl_multi_wakeup(multi_);
}

// Hands the answers the worker has finished to their callbacks, in the order they finished.
void CurlHttpClient::poll() {
    std::vector<std::pair<HttpRequestId, HttpResponse>> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(finished_);
    }
    for (auto& [id, answer] : finished) {
        const auto it = waiting_.find(id);
        if (it == waiting_.end()) continue;  // canceled after it finished
        pending_.push(id, [done = std::move(it->second), answer = std::move(answer)]() mutable {
            done(std::move(answer));
        });
        waiting_.erase(it);
    }
    pending_.runReady();
}

void CurlHttpClient::waitForActivity(double maxSeconds) {
    if (waiting_.empty() || pending_.size() > 0) return;
    std::unique_lock lock(mutex_);
    activity_.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                       [&] { return !finished_.empty(); });
}

// The worker: takes on new requests, drops canceled ones, lets curl move them all along, and
// waits on their sockets (or a wake-up from the frame thread) when nothing can move.
void CurlHttpClient::run() {
    std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> transfers;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            for (auto& t : toStart_) {
                if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
                    HttpResponse answer;
                    answer.error = "the request could not be started";
                    finished_.emplace_back(t->id, std::move(answer));
                    continue;
                }
                t->multi = multi_;
                transfers.emplace(t->id, std::move(t));
            }
            toStart_.clear();
            for (HttpRequestId id : toCancel_) transfers.erase(id);
            toCancel_.clear();
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        collectFinished(transfers);
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    transfers.clear();  // each leaves the multi handle before it goes
}

void CurlHttpClient::collectFinished(
    std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>>& transfers) {
    int left = 0;
    bool any = false;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* self = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &self);
        auto* t = static_cast<Transfer*>(self);
        t->finish(message->data.result);
        {
            std::lock_guard lock(mutex_);
            finished_.emplace_back(t->id, std::move(t->response));
        }
        any = true;
        transfers.erase(t->id);
    }
    if (any) activity_.notify_all();
}

}  // namespace eng
