// The strict reading of HTTP/1.x requests: one framing for every request, and a refusal that
// names the fault for every request that could be read two ways.
#include "cloud/http_request.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace cloud {
namespace {

// Turns the bytes of a connection into one HttpRequest at a time, as a state machine that can stop
// at any byte and go on when more arrive. read() works on the current stage and reports how many
// bytes it used; the head is parsed only once its blank line has come, then frame() settles how
// the body is delimited. After Step::Head the caller must call allowBody() with a size cap before
// reading on, and after Step::Whole it must call reset() before the next request. Every refusal
// goes through refuse(), and that stage holds until reset().
constexpr size_t npos = std::string_view::npos;

bool isTokenChar(char c) {
    // The cast matters: std::isalnum is undefined for the negative values a plain char can hold.
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// A control character other than a tab (NUL, a bare CR, DEL, ...).
bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

// Strips only spaces and tabs, so any other control character at the ends stays for hasControl()
// to find.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The comma-separated elements of a header's value, each trimmed, in lower case.
std::vector<std::string> elements(std::string_view value) {
    std::vector<std::string> out;
    while (true) {
        const size_t comma = value.find(',');
        const std::string_view element = trimmed(value.substr(0, comma));
        // Empty elements are dropped: "gzip, , Chunked" gives "gzip" and "chunked", and a blank
        // value gives none.
        if (!element.empty()) out.push_back(lower(element));
        if (comma == npos) return out;
        value.remove_prefix(comma + 1);
    }
}

}  // namespace

// Names are stored in lower case, so `name` must be lower case to match. The first of repeated
// headers wins, and an absent header looks the same as an empty one.
std::string_view HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return {};
}

// Whole units, rounded down: a cap of 65536 reads as 64 KiB.
std::string RequestReader::tooLarge(size_t cap) {
    return cap >= 1024 * 1024 ? "the body is over " + std::to_string(cap / (1024 * 1024)) + " MiB"
                              : "the body is over " + std::to_string(cap / 1024) + " KiB";
}

void RequestReader::reset() {
    request_ = {};
    stage_ = Stage::Head;
    scanned_ = remaining_ = cap_ = trailerBytes_ = 0;
    lineEnded_ = chunked_ = false;
    status_ = 0;
    reason_.clear();
}

// Keep-alive ends with a refusal, because the reader no longer looks for the place where a next
// request would begin.
RequestReader::Step RequestReader::refuse(int status, std::string reason) {
    stage_ = Stage::Refused;
    status_ = status;
    reason_ = std::move(reason);
    request_.keepAlive = false;
    return Step::Refused;
}

// Bytes not counted in `taken` must be passed again, at the front of the next call with the new
// ones behind them: scanned_ is an offset into exactly those bytes.
RequestReader::Step RequestReader::read(std::string_view bytes, size_t& taken) {
    taken = 0;
    switch (stage_) {
        case Stage::Head:
            return readHead(bytes, taken);
        case Stage::LengthBody: {
            // Takes no more than the declared length, so the bytes of a following request stay
            // with the caller.
            const size_t n = std::min(remaining_, bytes.size());
            request_.body.append(bytes.substr(0, n));
            taken = n;
            remaining_ -= n;
            if (remaining_ > 0) return Step::More;
            stage_ = Stage::Whole;
            return Step::Whole;
        }
        case Stage::Whole:
            return Step::Whole;
        case Stage::Refused:
            return Step::Refused;
        default:
            return readChunked(bytes, taken);
    }
}

// Gives the length of the line at the front of `bytes` without its CR LF, and takes nothing
// itself. npos means either that the line is unfinished or that it was refused, so callers look at
// stage_ to tell which. `longest` counts the CR LF too: with 10, the line feed may stand at index
// 9 at the latest.
size_t RequestReader::line(std::string_view bytes, size_t longest, int tooLong, const char* what) {
    for (size_t i = scanned_; i < bytes.size(); ++i) {
        if (i >= longest) {
            refuse(tooLong, std::string(what) + " is too long");
            return npos;
        }
        if (bytes[i] == '\n') {
            if (i == 0 || bytes[i - 1] != '\r') {
                refuse(400, "lines must end in CR LF");
                return npos;
            }
            scanned_ = 0;
            return i - 1;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] != '\n') {
            refuse(400, "a CR without its LF");
            return npos;
        }
    }
    // A CR in last place is looked at again next time, since only the byte after it shows whether
    // it is bare. With 20 bytes ending in CR, the scan goes on from index 19.
    scanned_ = !bytes.empty() && bytes.back() == '\r' ? bytes.size() - 1 : bytes.size();
    return npos;
}

RequestReader::Step RequestReader::readHead(std::string_view bytes, size_t& taken) {
    // an empty line before a request is passed over (some clients send one after a body)
    if (scanned_ == 0) {
        while (bytes.substr(taken).starts_with("\r\n")) taken += 2;
        bytes.remove_prefix(taken);
    }
    // Going on from scanned_ keeps a head that arrives in many small pieces from being scanned
    // anew each time.
    for (size_t i = scanned_; i < bytes.size(); ++i) {
        // the lengths first, so that a refusal never depends on where the bytes were cut
        if (!lineEnded_ && i >= limits_.targetBytes + 16) {
            // A coarse bound that stops an endless first line; parseHead() holds the target to its
            // exact limit. A GET with a target of exactly targetBytes has its line feed at index
            // targetBytes + 14, so it passes here.
            return refuse(414, "the request line is too long");
        }
        if (i >= limits_.headBytes) return refuse(431, "the headers are too large");
        const char c = bytes[i];
        if (c == '\n') {
            if (i == 0 || bytes[i - 1] != '\r') return refuse(400, "lines must end in CR LF");
            lineEnded_ = true;
            if (i >= 3 && bytes.substr(i - 3, 4) == "\r\n\r\n") {
                // The cut at i - 1 drops the blank line but keeps the CR LF of the line before it,
                // which parseHead() relies on to find every line's end.
                const Step step = parseHead(bytes.substr(0, i - 1));
                taken += i + 1;
                return step;
            }
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] != '\n') {
            return refuse(400, "a CR without its LF");
        }
    }
    scanned_ = !bytes.empty() && bytes.back() == '\r' ? bytes.size() - 1 : bytes.size();
    return Step::More;
}

// `head`: the request line and the header lines, each ending in CR LF.
RequestReader::Step RequestReader::parseHead(std::string_view head) {
    // The chunk lines are scanned with the same offset, so it must start again from zero.
    scanned_ = 0;
    HttpRequest& r = request_;
    size_t end = head.find("\r\n");
    const std::string_view first = head.substr(0, end);
    const size_t sp1 = first.find(' ');
    // The version is all that follows the second space, so "GET /a b HTTP/1.1" has the version "b
    // HTTP/1.1" and is refused as malformed.
    const size_t sp2 = sp1 == npos ? npos : first.find(' ', sp1 + 1);
    if (sp2 == npos) return refuse(400, "a malformed request line");
    const std::string_view method = first.substr(0, sp1);
    const std::string_view target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = first.substr(sp2 + 1);
    if (!isToken(method) || target.empty() || std::any_of(target.begin(), target.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
        })) {
        return refuse(400, "a malformed request line");
    }
    if (target.size() > limits_.targetBytes) return refuse(414, "the request line is too long");
    if (version == "HTTP/1.0") {
        r.http11 = false;
    } else if (version != "HTTP/1.1") {
        // Separates a well-formed version that is not served from nonsense: "HTTP/2.0" gets 505,
        // "HTTP/2" gets 400.
        const bool http = version.size() == 8 && version.starts_with("HTTP/") &&
                          std::isdigit(static_cast<unsigned char>(version[5])) &&
                          version[6] == '.' && std::isdigit(static_cast<unsigned char>(version[7]));
        return http ? refuse(505, "only HTTP/1.0 and HTTP/1.1 are served")
                    : refuse(400, "a malformed request line");
    }
    r.method = method;
    r.target = target;

    if (head.size() > limits_.headBytes) return refuse(431, "the headers are too large");
    int lines = 0;
    for (size_t at = end + 2; at < head.size(); at = end + 2) {
        end = head.find("\r\n", at);
        const std::string_view text = head.substr(at, end - at);
        if (++lines > limits_.headerLines) return refuse(431, "too many header lines");
        // Folded lines are refused rather than joined, since readers that treat them differently
        // would see different headers.
        if (text.starts_with(' ') || text.starts_with('\t')) {
            return refuse(400, "a header line continued on the next line");
        }
        const size_t colon = text.find(':');
        // The name must be a token right up to the colon, so "Host : x" and ": x" are both
        // refused.
        if (colon == npos || !isToken(text.substr(0, colon))) {
            return refuse(400, "a malformed header line");
        }
        const std::string_view value = trimmed(text.substr(colon + 1));
        if (hasControl(value)) return refuse(400, "a header value holds a control character");
        r.headers.emplace_back(lower(text.substr(0, colon)), value);
    }
    return frame();
}

// How the body is framed, and what the connection does after the request.
RequestReader::Step RequestReader::frame() {
    HttpRequest& r = request_;
    int hosts = 0;
    std::vector<std::string_view> lengths;
    std::vector<std::string> codings;
    bool coded = false;
    for (const auto& [name, value] : r.headers) {
        if (name == "host") ++hosts;
        if (name == "content-length") lengths.push_back(value);
        if (name == "transfer-encoding") {
            coded = true;
            // Codings from repeated headers form one list in order, so "gzip" followed by
            // "chunked" counts as "gzip, chunked".
            for (std::string& c : elements(value)) codings.push_back(std::move(c));
        }
        if (name == "connection") {
            for (const std::string& option : elements(value)) {
                if (option == "close") r.keepAlive = false;
            }
        }
        if (name == "expect") {
            if (lower(value) != "100-continue") return refuse(417, "only 100-continue is expected");
            r.expectsContinue = true;
        }
    }
    if (!r.http11) r.keepAlive = false;  // a 1.0 client gets one answer a connection
    if (r.http11 && hosts != 1) return refuse(400, "an HTTP/1.1 request needs one Host header");
    if (coded) {
        // Two framings could disagree on where the body ends and the next request starts, so
        // neither is preferred.
        if (!lengths.empty()) {
            return refuse(400, "a request has either a Content-Length or a Transfer-Encoding");
        }
        if (!r.http11) return refuse(400, "Transfer-Encoding is not HTTP/1.0");
        // Without chunked in last place the body's end could not be found, so "chunked, gzip" gets
        // 400, while "gzip, chunked" is framed properly but gets 501 below.
        if (codings.empty() || codings.back() != "chunked") {
            return refuse(400, "the last transfer coding must be chunked");
        }
        if (codings.size() > 1) return refuse(501, "only the chunked transfer coding is read");
        chunked_ = r.hasBody = true;
        return Step::Head;
    }
    for (std::string_view length : lengths) {
        if (length.empty() || !std::all_of(length.begin(), length.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            return refuse(400, "Content-Length must be a whole number");
        }
        // Repeats must match as text: "5" twice is accepted, "5" and "05" conflict. A joined "5,
        // 5" has already failed the digit check.
        if (length != lengths.front()) return refuse(400, "conflicting Content-Length headers");
    }
    if (!lengths.empty()) {
        const std::string_view length = lengths.front();
        // more digits than any cap could take: as good as the largest number
        remaining_ = length.size() > 15 ? std::numeric_limits<size_t>::max()
                                        : std::stoull(std::string(length));
        r.hasBody = true;
    }
    // stage_ stays at Head, which is what lets allowBody() act; it has no effect in any other
    // stage.
    return Step::Head;
}

void RequestReader::allowBody(size_t cap) {
    if (stage_ != Stage::Head) return;
    cap_ = cap;
    // A chunked body has no total to compare yet, so readChunked() holds each chunk against cap_
    // instead.
    if (chunked_) {
        stage_ = Stage::ChunkLine;
    } else if (remaining_ > cap) {
        refuse(413, tooLarge(cap));
    } else {
        // A request without a body, or with a Content-Length of 0, is whole at once.
        stage_ = remaining_ > 0 ? Stage::LengthBody : Stage::Whole;
    }
}

RequestReader::Step RequestReader::readChunked(std::string_view bytes, size_t& taken) {
    while (true) {
        const std::string_view rest = bytes.substr(taken);
        switch (stage_) {
            case Stage::ChunkLine: {
                const size_t n = line(rest, limits_.chunkLineBytes, 400, "a chunk's size line");
                if (n == npos) return stage_ == Stage::Refused ? Step::Refused : Step::More;
                const std::string_view text = rest.substr(0, n);
                // The search gives npos when the line is all digits, hence the minimum. For
                // "1a;x=1" there are 2 digits, the rest is ";x=1" and the chunk holds 26 bytes;
                // the extension is ignored.
                const size_t digits =
                    std::min(text.find_first_not_of("0123456789abcdefABCDEF"), text.size());
                const std::string_view after = trimmed(text.substr(digits));
                if (digits == 0 || (!after.empty() && after.front() != ';') || hasControl(after)) {
                    return refuse(400, "a malformed chunk size");
                }
                // Fifteen hex digits stay below 2 to the 60th, so neither the conversion nor the
                // sum below can overflow 64 bits.
                if (digits > 15) return refuse(413, tooLarge(cap_));
                remaining_ = std::stoull(std::string(text.substr(0, digits)), nullptr, 16);
                // Checked before any of the chunk's data is taken, so the body never grows past
                // the cap.
                if (request_.body.size() + remaining_ > cap_) return refuse(413, tooLarge(cap_));
                taken += n + 2;
                stage_ = remaining_ > 0 ? Stage::ChunkData : Stage::Trailer;
                break;
            }
            case Stage::ChunkData: {
                const size_t n = std::min(remaining_, rest.size());
                request_.body.append(rest.substr(0, n));
                taken += n;
                remaining_ -= n;
                if (remaining_ > 0) return Step::More;
                stage_ = Stage::ChunkEnd;
                break;
            }
            case Stage::ChunkEnd:
                // A lone CR is left untaken until its LF comes, while any other single byte is
                // refused without waiting.
                if (rest.size() < 2) {
                    return rest.empty() || rest == "\r" ? Step::More
                                                        : refuse(400, "a chunk must end in CR LF");
                }
                if (!rest.starts_with("\r\n")) return refuse(400, "a chunk must end in CR LF");
                taken += 2;
                stage_ = Stage::ChunkLine;
                break;
            case Stage::Trailer: {
                // All trailer lines share one allowance of headBytes; the minimum keeps the
                // unsigned subtraction from wrapping.
                const size_t longest =
                    limits_.headBytes - std::min(limits_.headBytes, trailerBytes_);
                const size_t n = line(rest, longest, 431, "the trailer");
                if (n == npos) return stage_ == Stage::Refused ? Step::Refused : Step::More;
                // Trailer lines are checked and then dropped; they never reach the request's
                // headers.
                if (hasControl(rest.substr(0, n))) {
                    return refuse(400, "a trailer holds a control character");
                }
                taken += n + 2;
                trailerBytes_ += n + 2;
                // The empty line ends the request, so a body that closes with "0", CR LF, CR LF
                // has no trailer lines at all.
                if (n == 0) {
                    stage_ = Stage::Whole;
                    return Step::Whole;
                }
                break;
            }
            default:
                return stage_ == Stage::Whole ? Step::Whole : Step::Refused;
        }
    }
}

}  // namespace cloud
