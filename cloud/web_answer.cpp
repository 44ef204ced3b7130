// Validators, compression and the security headers of the answers browsers get.
#include "cloud/web_answer.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

#include "cloud/crypto.h"
#include "cloud/web_files.h"

namespace cloud::web {
namespace {

// Below this, gzip's own header and the CPU it costs outweigh what it saves.
constexpr size_t kGzipFrom = 1024;

// Everything the page loads comes from this server; nothing inline runs, and the one inline
// style is the page's own stylesheet, named by its hash (it spares a slow phone a round trip).
const std::string& policy() {
    // Built once, on the first call, and shared from then on. The hash covers the exact bytes of
    // styleSheet(); a page that put one more space inside its style tag would no longer match and
    // would lose its style.
    static const std::string kPolicy =
        "default-src 'self'; script-src 'self'; style-src 'self' " + inlineSource(styleSheet()) +
        "; img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'self'; "
        "frame-ancestors 'none'; object-src 'none'";
    return kPolicy;
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Calls `each` with every item of a comma-separated header, trimmed.
template <class Each>
void eachItem(std::string_view header, Each each) {
    while (!header.empty()) {
        const size_t comma = header.find(',');
        const std::string_view item = trimmed(header.substr(0, comma));
        if (!item.empty()) each(item);
        // On the last item comma is npos, and comma + 1 would wrap to 0 and read that item again
        // without end.
        if (comma == header.npos) break;
        header.remove_prefix(comma + 1);
    }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string etagOf(std::string_view body) {
    std::string etag(1, '"');
    etag.append(sha256Hex(body), 0, 20).push_back('"');
    return etag;
}

bool matches(std::string_view ifNoneMatch, std::string_view etag) {
    bool found = false;
    eachItem(ifNoneMatch, [&](std::string_view item) {
        // If-None-Match compares weakly, so W/"x" equals "x". The quotes are part of the
        // comparison: a bare x does not match.
        if (item.starts_with("W/")) item.remove_prefix(2);
        found = found || item == "*" || item == etag;
    });
    return found;
}

bool takesGzip(std::string_view acceptEncoding) {
    double gzip = -1, any = -1;  // the weights given, -1 when not named
    eachItem(acceptEncoding, [&](std::string_view item) {
        const size_t semi = item.find(';');
        const std::string_view coding = trimmed(item.substr(0, semi));
        double weight = 1;
        if (semi != item.npos) {
            const std::string_view params = item.substr(semi + 1);
            const size_t q = params.find("q=");
            if (q != params.npos)
                weight = std::strtod(std::string(params.substr(q + 2)).c_str(), nullptr);
        }
        if (equalsIgnoringCase(coding, "gzip")) gzip = weight;
        if (coding == "*") any = weight;
    });
    // A weight given to gzip itself beats the one for "*": "gzip;q=0, *" leaves gzip at 0 and is
    // refused, "*;q=0.5" is taken through any, and "br" leaves both at -1 and is refused.
    return gzip >= 0 ? gzip > 0 : any > 0;
}

std::string gzipped(std::string_view text) {
    z_stream z{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip wrapper instead of its own.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib cannot start");
    }
    // The bound is asked after the setup, so it counts the gzip wrapper, and one call with
    // Z_FINISH has room to end the stream.
    std::string out(deflateBound(&z, uLong(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int done = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // The stream is freed before the result is checked, so the throw below leaks nothing.
    deflateEnd(&z);
    if (done != Z_STREAM_END) throw std::runtime_error("zlib cannot compress");
    return out;
}

std::string inlineSource(std::string_view text) {
    const std::string hex = sha256Hex(text);
    std::string digest;
    // CSP wants the base64 of the 32 raw digest bytes, not of their hex text, so each pair of
    // digits becomes one byte: "ff" gives 255.
    for (size_t i = 0; i < hex.size(); i += 2) {
        digest += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    // base64 proper, as CSP names hashes, from the base64url the cloud has
    std::string base64 = base64url(digest);
    for (char& c : base64) c = c == '-' ? '+' : c == '_' ? '/' : c;
    // 32 bytes make 43 characters without padding, and (4 - 3) % 4 adds one '='. The outer % 4
    // keeps a length already divisible by 4 from getting four.
    base64.append((4 - base64.size() % 4) % 4, '=');
    return "'sha256-" + base64 + "'";
}

Answer browserAnswer(const Request& request, std::string body, std::string_view type,
                     std::string_view caching, std::string_view vary) {
    const bool gzip = body.size() >= kGzipFrom && takesGzip(request.acceptEncoding);
    if (gzip) body = gzipped(body);
    // The tag is taken after compression, so the plain and gzipped copies of one page have
    // different tags, as a strong validator requires. That is why the body is built even when the
    // answer turns out to be a 304.
    std::string etag = etagOf(body);
    Answer answer;
    answer.headers = {{"Content-Type", std::string(type)},
                      {"Cache-Control", std::string(caching)},
                      {"Vary", std::string(vary)}};
    addPageHeaders(answer);
    if (matches(request.ifNoneMatch, etag)) {
        answer.status = 304;
    } else {
        answer.body = std::move(body);
        if (gzip) answer.headers.emplace_back("Content-Encoding", "gzip");
    }
    answer.headers.emplace_back("ETag", std::move(etag));
    return answer;
}

void addPageHeaders(Answer& answer) {
    const auto add = [&](std::string_view name, std::string_view value) {
        for (const auto& [n, v] : answer.headers) {
            if (equalsIgnoringCase(n, name)) return;
        }
        answer.headers.emplace_back(name, value);
    };
    add("Content-Security-Policy", policy());
    add("X-Content-Type-Options", "nosniff");
    add("Referrer-Policy", "no-referrer");
    // The caller's own Cache-Control, as browserAnswer sets it, stays even on an error.
    if (answer.status >= 400) add("Cache-Control", "no-store");
}

}  // namespace cloud::web
