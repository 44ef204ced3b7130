// ID tokens in the standard compact form, checked against tokens made by another JWT
// implementation (Python's hmac module), and their times.
#include <gtest/gtest.h>

#include "cloud/jwt.h"
#include "cloud_fixture.h"

namespace cloudtest {
namespace {

constexpr std::int64_t kIssued = 1'800'000'000;

TEST(IdToken, IsTheStandardCompactFormThatOtherJwtToolsMake) {
    EXPECT_EQ(cloud::signIdToken(kKey, "u1", kIssued),
              "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
              "eyJleHAiOjE4MDAwMDM2MDAsImlhdCI6MTgwMDAwMDAwMCwic3ViIjoidTEifQ."
              "9K35tDqKPd-x1PqbAOwbmgXOKYcD9ANjkD76_y1dOQU");
    // another tool's header order, spacing and extra claims
    const std::string other =
        "eyJ0eXAiOiJKV1QiLCAiYWxnIjoiSFMyNTYifQ."
        "eyJzdWIiOiJ1OSIsImlhdCI6MTgwMDAwMDAwMCwiZXhwIjoxODAwMDAwMTAwLCJuYW1lIjoieCJ9."
        "Pw9AWv1fGXW2h0J6afbz2PlsJGo2Xw7qhgoeDUtWOco";
    EXPECT_EQ(cloud::verifyIdToken(kKey, other, kIssued + 99), "u9");
    EXPECT_EQ(cloud::verifyIdToken(kKey, other, kIssued + 100), std::nullopt);
}

TEST(IdToken, HoldsFromItsIssueForOneHour) {
    const std::string token = cloud::signIdToken(kKey, "u1", kIssued);
    const struct {
        std::int64_t at;
        bool valid;
    } cases[] = {
        {kIssued - 60, true},  // a server whose clock is a little behind
        {kIssued - 61, false}, {kIssued, true}, {kIssued + 3599, true}, {kIssued + 3600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at - kIssued);
        EXPECT_EQ(cloud::verifyIdToken(kKey, token, c.at).has_value(), c.valid);
    }
}

}  // namespace
}  // namespace cloudtest
