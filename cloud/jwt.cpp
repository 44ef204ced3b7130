/*
 * Makes and checks signed ID tokens of three base64url parts: header, claims and signature.
 * Signing covers the encoded text of the first two parts, and verifying recomputes the HMAC over
 * that same text before it reads the claims. Any failed check gives nullopt, with no hint of which
 * one it was.
 */
#include "cloud/jwt.h"

#include <nlohmann/json.hpp>

#include "cloud/crypto.h"

namespace cloud {
namespace {

using nlohmann::json;

constexpr std::string_view kHeader = R"({"alg":"HS256","typ":"JWT"})";

// A base64url part of a token that holds a JSON object, or null.
json objectPart(std::string_view part) {
    const std::optional<std::string> text = fromBase64url(part);
    if (!text) return nullptr;
    // With exceptions off, text that does not parse gives a discarded value, which is no object
    // and so becomes null too.
    json value = json::parse(*text, nullptr, false);
    return value.is_object() ? value : json(nullptr);
}

}  // namespace

std::string signIdToken(std::string_view key, const std::string& sub, std::int64_t now) {
    const json claims = {{"sub", sub}, {"iat", now}, {"exp", now + kIdTokenSeconds}};
    std::string token = base64url(kHeader);
    token += '.';
    token += base64url(claims.dump());
    const std::string signature = base64url(hmacSha256(key, token));
    token += '.';
    token += signature;
    return token;
}

std::optional<std::string> verifyIdToken(std::string_view key, std::string_view token,
                                         std::int64_t now) {
    const size_t first = token.find('.');
    const size_t second = first == token.npos ? token.npos : token.find('.', first + 1);
    // Exactly two dots must be there, so that there are three parts.
    if (first == token.npos || second == token.npos || token.find('.', second + 1) != token.npos) {
        return std::nullopt;
    }
    const json header = objectPart(token.substr(0, first));
    // A missing alg reads as null, which differs from "HS256" and is refused.
    if (header.is_null() || header.value("alg", json()) != "HS256") return std::nullopt;
    if (header.contains("typ") && header["typ"] != "JWT") return std::nullopt;

    const std::optional<std::string> signature = fromBase64url(token.substr(second + 1));
    if (!signature || !sameSecret(*signature, hmacSha256(key, token.substr(0, second)))) {
        return std::nullopt;
    }

    const json claims = objectPart(token.substr(first + 1, second - first - 1));
    if (claims.is_null()) return std::nullopt;
    // The null defaults make a missing claim fail the type checks below instead of throwing.
    const json sub = claims.value("sub", json());
    const json iat = claims.value("iat", json());
    const json exp = claims.value("exp", json());
    if (!sub.is_string() || sub.get_ref<const std::string&>().empty()) return std::nullopt;
    if (!iat.is_number_integer() || !exp.is_number_integer()) return std::nullopt;
    // At now = 1000, an iat of 1060 still passes and 1061 does not; an exp of 1001 passes and 1000
    // does not.
    if (iat.get<std::int64_t>() > now + kClockSkewSeconds || exp.get<std::int64_t>() <= now) {
        return std::nullopt;
    }
    return sub.get<std::string>();
}

}  // namespace cloud
