// Finding the player's name in the setting, the passwd comment field or the login name.
#include "engine/platform/identity/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace eng {

namespace {

// Picks a display name by falling through sources until one is not empty: the given setting, the
// first part of the passwd comment, the login name, then USER. Blanks around the setting and the
// comment part are cut here, so text of only spaces and tabs counts as empty.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string fullNameFromGecos(std::string_view gecos) {
    return std::string(trimmed(gecos.substr(0, gecos.find(','))));
}

std::string desktopUserName() {
    // sysconf() gives -1 when it knows no limit, hence the fallback size. The strings in `entry`
    // point into this buffer, so they are copied out before returning.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        std::string full = fullNameFromGecos(found->pw_gecos ? found->pw_gecos : "");
        if (!full.empty()) return full;
        if (found->pw_name && found->pw_name[0]) return found->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string localPlayerName(std::string_view preferred) {
    const std::string_view name = trimmed(preferred);
    return name.empty() ? desktopUserName() : std::string(name);
}

}  // namespace eng
