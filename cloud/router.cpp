#include "cloud/router.h"

#include "cloud/failure.h"
#include "cloud/text.h"

namespace cloud {
namespace {

constexpr std::string_view kSuffix = ".json";

std::optional<Method> databaseMethod(std::string_view m) {
    if (m == "GET") return Method::Get;
    if (m == "PUT") return Method::Put;
    if (m == "PATCH") return Method::Patch;
    if (m == "DELETE") return Method::Delete;
    return std::nullopt;
}

// "/a/b.json" as its keys {"a", "b"}; "/.json" is the root. Each key is percent-decoded once
// and must then be a valid key, so "%2F" never makes a second key.
Keys nodePath(std::string_view path) {
    std::string_view inner = path.substr(1, path.size() - 1 - kSuffix.size());
    Keys keys;
    if (inner.empty()) return keys;
    for (;;) {
        const size_t slash = inner.find('/');
        const std::optional<std::string> key = percentDecoded(inner.substr(0, slash));
        if (!key || !validKey(*key)) throw Failure(400, "invalid path");
        keys.push_back(*key);
        if (keys.size() > kMaxDepth) throw Failure(400, "path too deep");
        if (slash == inner.npos) return keys;
        inner.remove_prefix(slash + 1);
    }
}

// The first value of `name` in the query, percent-decoded; empty when absent.
std::string queryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name) {
            const std::optional<std::string> value =
                percentDecoded(eq == pair.npos ? "" : pair.substr(eq + 1));
            if (!value) throw Failure(400, "invalid query");
            return *value;
        }
        if (amp == query.npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

json serviceBody(std::string_view body) {
    json value = json::parse(body, nullptr, false);
    if (!value.is_object()) throw Failure(400, "the body must be a JSON object");
    return value;
}

Answer error(int status, const std::string& message) {
    return {status, json{{"error", message}}.dump()};
}

}  // namespace

Answer Router::handle(const Request& request) noexcept {
    try {
        try {
            return route(request);
        } catch (const Failure& f) {
            return error(f.status, f.what());
        } catch (const StoreUnavailable&) {
            return error(503, "the store is unavailable; try again later");
        } catch (const std::exception&) {
            return error(500, "internal error");
        }
    } catch (...) {
        return {500, R"({"error":"internal error"})"};
    }
}

Answer Router::route(const Request& request) {
    const std::string_view path = request.path;
    if (path.starts_with("/games/v1/") || path.starts_with("/auth/v1/")) return service(request);
    if (path.starts_with("/") && path.size() > kSuffix.size() && path.ends_with(kSuffix)) {
        return database(request);
    }
    throw Failure(404, "no such endpoint");
}

Answer Router::database(const Request& request) {
    const Keys path = nodePath(request.path);
    const std::optional<Method> method = databaseMethod(request.method);
    if (!method) throw Failure(405, "method not allowed");
    if (request.body.size() > kMaxBodyBytes) throw Failure(413, "the body is over 16 KiB");
    const std::string uid = accounts_.tokenUser(queryValue(request.query, "auth"));
    const bool shallow = queryValue(request.query, "shallow") == "true";
    return {200, database_.handle(*method, path, shallow, request.body, uid)};
}

Answer Router::service(const Request& request) {
    using Call = json (*)(Accounts&, const json& body, const std::string& authorization);
    struct Endpoint {
        std::string_view path;
        std::string_view method;
        Call call;
    };
    static constexpr Endpoint kEndpoints[] = {
        {"/games/v1/register", "POST",
         [](Accounts& a, const json& b, const std::string&) { return a.registerPlayer(b); }},
        {"/games/v1/authenticate", "POST",
         [](Accounts& a, const json& b, const std::string&) { return a.authenticate(b); }},
        {"/auth/v1/signInWithServerAuthCode", "POST",
         [](Accounts& a, const json& b, const std::string&) {
             return a.signInWithServerAuthCode(b);
         }},
        {"/auth/v1/token", "POST",
         [](Accounts& a, const json& b, const std::string&) { return a.refresh(b); }},
        {"/auth/v1/user", "GET",
         [](Accounts& a, const json&, const std::string& t) { return a.currentUser(t); }},
        {"/auth/v1/profile", "POST",
         [](Accounts& a, const json& b, const std::string& t) { return a.updateProfile(t, b); }},
        {"/auth/v1/signOut", "POST",
         [](Accounts& a, const json& b, const std::string&) { return a.signOut(b); }},
    };
    for (const Endpoint& e : kEndpoints) {
        if (e.path != request.path) continue;
        if (e.method != request.method) throw Failure(405, "method not allowed");
        if (request.body.size() > kMaxBodyBytes) throw Failure(413, "the body is over 16 KiB");
        const json body = e.method == "GET" ? json::object() : serviceBody(request.body);
        return {200, e.call(accounts_, body, std::string(request.authorization)).dump()};
    }
    throw Failure(404, "no such endpoint");
}

}  // namespace cloud
