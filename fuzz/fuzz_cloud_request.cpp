// Arbitrary requests to the cloud's router, in-process and without sockets. An input is
//   <method byte><path>\n<query>\n<Authorization header>\n<body>
// where "@A" and "@B" in the query or the header become valid ID tokens of users "u1" and
// "u2", so the fuzzer gets past the token check into the rules, the records and the store.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "cloud/jwt.h"
#include "cloud/router.h"
#include "cloud/store.h"

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
const std::string kKey = "the fuzzer's signing key of thirty-two bytes";

struct World {
    std::string dir;
    std::unique_ptr<cloud::Store> store;
    std::unique_ptr<cloud::Router> router;

    World() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cloud-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        dir = pattern;
        std::string error;
        store = cloud::openSqliteStore({.file = dir + "/fuzz.db", .durable = false}, error);
        if (!store) abort();
        router = std::make_unique<cloud::Router>(*store, kKey, [] { return kNow; });
    }
    ~World() {
        router.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

std::string withTokens(std::string text) {
    static const std::string a = cloud::signIdToken(kKey, "u1", kNow);
    static const std::string b = cloud::signIdToken(kKey, "u2", kNow);
    for (const auto& [mark, token] : {std::pair{"@A", &a}, std::pair{"@B", &b}}) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, *token);
    }
    return text;
}

// The next line of `input` (without its newline); the rest stays in `input`.
std::string_view line(std::string_view& input) {
    const size_t end = input.find('\n');
    const std::string_view part = input.substr(0, end);
    input.remove_prefix(end == input.npos ? input.size() : end + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    static constexpr const char* kMethods[] = {"GET", "PUT", "PATCH", "DELETE", "POST", "OPTIONS"};
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path(line(input));
    const std::string query = withTokens(std::string(line(input)));
    const std::string authorization = withTokens(std::string(line(input)));
    const cloud::Answer answer = world.router->handle({
        .method = kMethods[data[0] % std::size(kMethods)],
        .path = path,
        .query = query,
        .body = input,
        .authorization = authorization,
    });
    if (answer.status < 200 || answer.status > 503 || answer.text().empty()) abort();
    return 0;
}
