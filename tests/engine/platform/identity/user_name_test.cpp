// Tests of the player's name: the passwd comment field, and the setting unless it is blank.
#include "engine/platform/identity/user_name.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(UserName, FullNameIsTheFirstFieldOfThePasswdComment) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ada Lovelace,Room 12,555-0100,", "Ada Lovelace"},
        {"  Zaid Haddad  ", "Zaid Haddad"},
        {"عمر خالد,,,", "عمر خالد"},
        {",Room 12", ""},
        {"", ""},
        {"   ,", ""},
    };
    for (const auto& [gecos, name] : cases) EXPECT_EQ(fullNameFromGecos(gecos), name) << gecos;
}

TEST(UserName, TheSettingWinsUnlessItIsBlank) {
    EXPECT_EQ(localPlayerName("  Nour "), "Nour");
    EXPECT_EQ(localPlayerName(" \t"), desktopUserName());
    EXPECT_FALSE(desktopUserName().empty());  // every test machine has a user
}

}  // namespace
}  // namespace eng
