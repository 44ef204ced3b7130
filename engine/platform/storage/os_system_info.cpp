// Reading the language from the locale and looking for an up, routable network interface.
#include "engine/platform/storage/os_system_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <thread>
#include <utility>

extern char** environ;

namespace eng {

namespace {

constexpr const char* kDefaultLanguage = "en";

// A web address that no program could take for an option or a file: http(s), no spaces or
// control characters.
bool webAddress(const std::string& url) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    for (const char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "ar_EG.UTF-8" -> "ar". The C and POSIX locales, and anything that does not start with a
// two-letter code, mean English.
std::string languageOf(std::string_view locale) {
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@-"));
    if (code.size() != 2 || !isAsciiLetter(code[0]) || !isAsciiLetter(code[1])) {
        return kDefaultLanguage;
    }
    std::string lower(code);
    for (char& c : lower) c = char(c | 0x20);
    return lower;
}

// Link-local IPv6 addresses exist on every interface that is up, even with no network behind it.
bool routable(const sockaddr* address) {
    if (!address) return false;
    if (address->sa_family == AF_INET) return true;
    if (address->sa_family != AF_INET6) return false;
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
}

}  // namespace

OsSystemInfo::OsSystemInfo(EnvLookup env) : env_(std::move(env)) {}

std::string OsSystemInfo::language() const {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = env_(name);
        if (value && value[0] != '\0') return languageOf(value);  // empty counts as unset
    }
    return kDefaultLanguage;
}

bool OsSystemInfo::reachable() const {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* it = list; it && !found; it = it->ifa_next) {
        found =
            (it->ifa_flags & IFF_UP) && !(it->ifa_flags & IFF_LOOPBACK) && routable(it->ifa_addr);
    }
    ::freeifaddrs(list);
    return found;
}

bool OsSystemInfo::openInBrowser(const std::string& url) const {
    const auto set = [this](const char* name) {
        const char* value = env_(name);
        return value && *value;
    };
    if (!webAddress(url) || (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))) return false;
    std::string program = "xdg-open", address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    try {
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();  // never left a zombie
    } catch (const std::system_error&) {
        ::waitpid(pid, nullptr, 0);
    }
    return true;
}

}  // namespace eng
