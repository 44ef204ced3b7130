// What the REST clients share: URL encoding, requests under way, and reading answers off the
// frame.
#include "services/rest.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace svc {

namespace {

using nlohmann::json;

// Bodies larger than this are parsed on a thread: the game's frame has 3 ms for such work.
constexpr size_t kParseInFrameBytes = 64 * 1024;

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes. With keepDot
// false "a.b/c" gives "a%2Eb%2Fc"; with it true the dot stays.
std::string percentEncode(std::string_view text, bool keepDot) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative, and the shift below would index
        // before the start of kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '~' ||
                                (keepDot && c == '.');
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A server's own words go into a message only when they are short, one line, and repeat
// nothing secret that the request carried.
bool quotable(std::string_view text, const std::vector<std::string>& secrets) {
    if (text.empty() || text.size() > 200) return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    for (const std::string& secret : secrets) {
        // An empty secret is found in every text, so without this skip a call that carries no
        // token would never quote the server.
        if (secret.empty()) continue;
        // The encoded form is looked for too, because a token sent in a URL can come back the way
        // it was written there.
        if (text.find(secret) != std::string_view::npos ||
            text.find(encodeQueryValue(secret)) != std::string_view::npos)
            return false;
    }
    return true;
}

// Frees a large answer on a thread of its own: freeing 100,000 records takes longer than a
// frame.
template <class T>
void freeAway(T answer) {
    // The thread's body is empty: the answer is freed when the closure is destroyed. For a
    // shared_ptr this drops one reference, so a caller that kept a copy keeps the object alive.
    try {
        std::thread([doomed = std::move(answer)] {}).detach();
    } catch (const std::system_error&) {  // no thread: it is freed here
    }
}

}  // namespace

std::string encodePathKey(std::string_view key) {
    return percentEncode(key, false);
}

std::string encodeQueryValue(std::string_view value) {
    return percentEncode(value, true);
}

std::string jsonText(const json& value) {
    // Compact output with non-ASCII text left as UTF-8. The replace handler matters because the
    // default one throws on invalid UTF-8.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

eng::HttpRequest jsonRequest(std::string method, std::string url, const json& body) {
    eng::HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = jsonText(body);
    request.headers.emplace_back("Content-Type", "application/json");
    return request;
}

std::optional<std::string> stringMember(const json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string failureOf(const eng::HttpResponse& answer, const Call& call) {
    if (!answer.transportOk) return call.what + ": " + answer.error;
    if (answer.succeeded()) return {};
    std::string text = call.what + ": HTTP " + std::to_string(answer.status);
    if (const std::optional<std::string> said = serverError(answer, call))
        text += " (" + *said + ")";
    return text;
}

std::optional<std::string> serverError(const eng::HttpResponse& answer, const Call& call) {
    const json body = json::parse(answer.body, nullptr, false);
    std::optional<std::string> said = stringMember(body, "error");
    if (said && !quotable(*said, call.secrets)) return std::nullopt;
    return said;
}

Result<json> jsonResultOf(const eng::HttpResponse& answer, const Call& call) {
    const std::string failure = failureOf(answer, call);
    if (!failure.empty()) return Result<json>::fault(failure);
    json body = json::parse(answer.body, nullptr, false);
    // An empty body ends here as well, while the text "null" is valid JSON and completes with a
    // null value.
    if (body.is_discarded()) return Result<json>::fault(call.what + ": the answer is not JSON");
    return Result<json>::done(std::move(body));
}

Requests::~Requests() {
    // The callbacks hold `this`, so whatever has not yet run must be canceled before the members
    // go. Tasks posted by later() are in ids_ too.
    for (const auto& [key, id] : ids_) http_.cancel(id);
}

void Requests::exchange(Call call, std::function<void(eng::HttpResponse, const Call&)> handle) {
    // Our own key is needed because the callback must name its entry, and the client's id is known
    // only once send() has returned.
    const uint64_t key = ++nextKey_;
    // Takes the request out before `call` moves into the callback, so its body is not held until
    // the answer comes; `what` and `secrets` stay for the messages.
    eng::HttpRequest request = std::exchange(call.request, {});
    auto done = [this, key, call = std::move(call),
                 handle = std::move(handle)](eng::HttpResponse answer) {
        ids_.erase(key);
        handle(std::move(answer), call);  // last: it may end this client
    };
    ids_[key] = http_.send(std::move(request), std::move(done));
}

void Requests::offFrame(bool large, std::function<void()> work, std::function<void()> then) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    if (large) {
        try {
            // Copies `work` instead of moving it, since the fallback below still needs it if the
            // thread can't start. The thread holds nothing of this client, which may be gone
            // before the work ends.
            std::thread([work, finished] {
                work();
                // Release here pairs with the acquire load in whenDone(), so that `then` sees
                // everything `work` wrote.
                finished->store(true, std::memory_order_release);
            }).detach();
            return whenDone(std::move(finished), std::move(then));
        } catch (const std::system_error&) {  // no thread to be had: the work is done here
        }
    }
    work();
    then();
}

void Requests::whenDone(std::shared_ptr<std::atomic<bool>> finished, std::function<void()> then) {
    // Looks once per poll and posts itself again until the flag is set, without blocking a frame.
    // Each wait goes through later(), so destroying the client ends the chain and `then` never
    // runs.
    later([this, finished = std::move(finished), then = std::move(then)]() mutable {
        if (!finished->load(std::memory_order_acquire))
            return whenDone(std::move(finished), std::move(then));
        then();
    });
}

void Requests::sendJson(Call call, Callback<json> done) {
    exchange(std::move(call),
             [this, done = std::move(done)](eng::HttpResponse answer, const Call& call) {
                 // 64 KiB (65,536 bytes) or less is parsed right here. A larger body goes to a
                 // thread only on success; a failure needs just its message.
                 if (answer.body.size() <= kParseInFrameBytes || !failureOf(answer, call).empty()) {
                     return done(jsonResultOf(answer, call));
                 }
                 // Shared pointers let both closures reach the same body and value, and keep them
                 // alive on the thread if the client goes first.
                 auto body = std::make_shared<std::string>(std::move(answer.body));
                 auto value = std::make_shared<json>();
                 offFrame(
                     true,
                     [body, value] {
                         *value = json::parse(*body, nullptr, false);
                         // Swapping with an empty string releases the buffer, where clear() would
                         // keep its capacity.
                         std::string().swap(*body);  // its memory goes back here, not in a frame
                     },
                     [value, what = call.what, done] {
                         if (value->is_discarded())
                             return done(Result<json>::fault(what + ": the answer is not JSON"));
                         Result<json> result = Result<json>::done(std::move(*value));
                         done(result);
                         freeAway(std::move(result.value));
                     });
             });
}

// The node is read as it arrives, on the HTTP client's thread: the answer is never held
// whole, only the fields of its records.
void Requests::sendScores(Call call, Callback<std::shared_ptr<wire::ScoreBoard>> done) {
    using Board = std::shared_ptr<wire::ScoreBoard>;
    auto reader = std::make_shared<wire::ScoreBoardReader>();
    call.request.stream = [reader](std::string_view piece) { return reader->read(piece); };
    exchange(std::move(call),
             [this, reader, done = std::move(done)](eng::HttpResponse answer, const Call& call) {
                 // The reader's own error comes first, so it is reported in place of any transport
                 // error or status the answer also has.
                 if (!reader->error().empty())
                     return done(Result<Board>::fault(call.what + ": " + reader->error()));
                 if (const std::string failure = failureOf(answer, call); !failure.empty())
                     return done(Result<Board>::fault(failure));
                 auto board = std::make_shared<Board>();
                 offFrame(
                     reader->heldBytes() > kParseInFrameBytes,
                     [reader, board] {
                         // When finish() gives nothing, *board stays null; the closure below takes
                         // that as failure and asks the reader for the reason.
                         if (std::optional<wire::ScoreBoard> read = reader->finish())
                             *board = std::make_shared<wire::ScoreBoard>(std::move(*read));
                     },
                     [reader, board, what = call.what, done] {
                         if (!*board)
                             return done(Result<Board>::fault(what + ": " + reader->error()));
                         Result<Board> result = Result<Board>::done(std::move(*board));
                         done(result);
                         freeAway(std::move(result.value));
                     });
             });
}

void Requests::send(Call call, Callback<Nothing> done) {
    exchange(std::move(call), [done = std::move(done)](const eng::HttpResponse& answer,
                                                       const Call& call) {
        const std::string failure = failureOf(answer, call);
        done(failure.empty() ? Result<Nothing>::done({}) : Result<Nothing>::fault(failure));
    });
}

void Requests::later(std::function<void()> task) {
    const uint64_t key = ++nextKey_;
    ids_[key] = http_.post([this, key, task = std::move(task)] {
        // Erased first, as in exchange(): the task may destroy this client, so nothing here may
        // touch a member after it.
        ids_.erase(key);
        task();
    });
}

void Requests::sendAndForget(eng::HttpRequest request) {
    // The answer is ignored but the request is still recorded, so it counts in size() and is
    // canceled if the client goes before the answer.
    const uint64_t key = ++nextKey_;
    ids_[key] =
        http_.send(std::move(request), [this, key](const eng::HttpResponse&) { ids_.erase(key); });
}

}  // namespace svc
