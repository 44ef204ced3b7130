// Tests of the machine's facts: the language from the locale, loopback alone is no network.
#include "engine/platform/storage/os_system_info.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/engine/platform/storage/fake_env.h"

namespace eng {
namespace {

using testing::lookupIn;

TEST(OsSystemInfo, LanguageComesFromTheFirstLocaleVariableSet) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string language;
    };
    const Case cases[] = {
        {{{"LANG", "ar_EG.UTF-8"}}, "ar"},
        {{}, "en"},
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "fr"}}, "fr"},
        {{{"LANG", "AR_eg"}}, "ar"},
        {{{"LANG", "sr_RS@latin"}}, "sr"},
        {{{"LANG", "de.ISO-8859-1"}}, "de"},
        {{{"LANG", "fil_PH.UTF-8"}}, "en"},  // not a two-letter code
        {{{"LANG", "Arabic_Egypt.1256"}}, "en"},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ar_EG"}, {"LANG", "de_DE"}}, "fr"},
        {{{"LC_MESSAGES", "ar_SA"}, {"LANG", "en_US"}}, "ar"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ar_SA"}}, "ar"},  // empty means unset
        {{{"LC_ALL", "C"}, {"LANG", "ar_SA"}}, "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OsSystemInfo(lookupIn(c.env)).language(), c.language)
            << (c.env.empty() ? "(nothing set)" : c.env.rbegin()->second);
    }
}

bool bringUp(const char* interface) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, interface, IFNAMSIZ - 1);
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

// A fresh network namespace has only the loopback interface; with it up (127.0.0.1 and ::1)
// the network must still count as unreachable.
// Only a web address goes to the browser, and only on a desktop: nothing else is started (a
// good address with a display would start xdg-open, so no case here has both).
TEST(OsSystemInfo, TheBrowserOpensOnlyWebAddressesOnADesktop) {
    const std::map<std::string, std::string> none, desktop = {{"DISPLAY", ":0"}};
    EXPECT_FALSE(OsSystemInfo(lookupIn(none)).openInBrowser("http://127.0.0.1:8090/leaderboard"));
    const OsSystemInfo onDesktop(lookupIn(desktop));
    for (const char* refused : {"file:///etc/passwd", "--help", "javascript:alert(1)",
                                "http://a b/", "https://x/\n--", "", "ftp://host/"}) {
        EXPECT_FALSE(onDesktop.openInBrowser(refused)) << refused;
    }
}

TEST(OsSystemInfo, LoopbackAloneIsNotANetwork) {
    constexpr int kCannotIsolate = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNET) != 0 || !bringUp("lo")) ::_exit(kCannotIsolate);
        ::_exit(OsSystemInfo().reachable() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotIsolate)
        GTEST_SKIP() << "no permission for a network namespace";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "loopback counted as a network";
}

}  // namespace
}  // namespace eng
