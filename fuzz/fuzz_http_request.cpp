// The bytes of a connection, read as requests by the cloud's reader: whatever they are, it
// never crashes or reads out of bounds, and however they are cut into pieces (the first byte
// of the input says where), it reads the same requests and comes to the same end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cloud/http_request.h"

namespace {

// Every request read from `bytes` given `piece` bytes at a time, and how the reading ended.
std::vector<std::string> readAll(std::string_view bytes, size_t piece) {
    cloud::RequestReader reader({.headBytes = 512, .headerLines = 8, .targetBytes = 128});
    std::vector<std::string> seen;
    std::string buffer;
    size_t given = 0;
    while (true) {
        size_t taken = 0;
        const auto step = reader.read(buffer, taken);
        if (taken > buffer.size()) abort();
        buffer.erase(0, taken);
        if (step == cloud::RequestReader::Step::Head) {
            reader.allowBody(64);
            continue;
        }
        if (step == cloud::RequestReader::Step::Whole) {
            const cloud::HttpRequest& r = reader.request();
            seen.push_back(r.method + " " + r.target + " " + r.body);
            reader.reset();
            continue;
        }
        if (step == cloud::RequestReader::Step::Refused) {
            seen.push_back("refused " + std::to_string(reader.status()));
            return seen;
        }
        if (given == bytes.size()) return seen;  // more needed, and none comes
        const size_t n = std::min(piece, bytes.size() - given);
        buffer.append(bytes.substr(given, n));
        given += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t piece = 1 + data[0] % 16;
    if (readAll(bytes, bytes.size() + 1) != readAll(bytes, piece)) abort();
    return 0;
}
