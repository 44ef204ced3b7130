/*
 * Wraps OpenSSL for the tokens and secrets of the cloud code: random bytes and ids, SHA-256,
 * HMAC-SHA256 and a comparison of secrets. The functions share no state. Failures of the random
 * source or of a digest are thrown as std::runtime_error, so a caller is not handed a half-made
 * value.
 */
#include "cloud/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace cloud {
namespace {

constexpr char kLettersAndDigits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string randomBytes(size_t n) {
    std::string out(n, '\0');
    if (n && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(n)) != 1) {
        throw std::runtime_error("no random bytes");
    }
    return out;
}

std::string randomId(size_t length) {
    std::string id;
    // About one byte in 32 is dropped (8 of 256), so one draw may leave the id short and the loop
    // draws again.
    while (id.size() < length) {
        for (unsigned char b : randomBytes(length)) {
            // 248 = 4 * 62: taking only bytes below it keeps every letter equally likely
            if (b < 248 && id.size() < length) id += kLettersAndDigits[b % 62];
        }
    }
    return id;
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (!EVP_Digest(data.data(), data.size(), digest, nullptr, EVP_sha256(), nullptr)) {
        throw std::runtime_error("SHA-256 failed");
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Answers the raw 32 bytes of the code, not hex as sha256Hex does.
std::string hmacSha256(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &length)) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    return std::string(reinterpret_cast<const char*>(mac), length);
}

bool sameSecret(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be found
    // equal first.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace cloud
