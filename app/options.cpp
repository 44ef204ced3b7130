// Reading the command line into options, with the help and version texts.
#include "app/options.h"

#include <charconv>

namespace app {

// Turns the command line into an Options value and holds the help and version texts. parseOptions
// walks the arguments once from left to right and checks combinations only after the walk, so
// those checks do not depend on the order of the options. A mistake ends it at once with error
// set, while --help and --version merely set flags for the caller to act on. Nothing ties the
// parser to the help text, so a new option has to be added to both.
const char* helpText() {
    return "Usage: yumbler [options]\n"
           "\n"
           "Catch the falling fruit in three lanes.\n"
           "\n"
           "Options:\n"
           "  --headless          run without a window or sound device, on a simulated clock;\n"
           "                      needs --script or --replay\n"
           "  --script FILE|-     obey script-driver commands from FILE, or from standard\n"
           "                      input with -, one JSON answer per command (implies\n"
           "                      --headless)\n"
           "  --windowed          open the window even with --script (the script's frames are\n"
           "                      then shown, and screenshot reads the window back)\n"
           "  --data-dir DIR      keep saves, settings and the log in DIR instead of\n"
           "                      $XDG_DATA_HOME/yumbler\n"
           "  --assets DIR        read sprites and texts from DIR instead of share/yumbler\n"
           "                      beside the program's folder\n"
           "  --seed N            seed every random draw with N (default: from the clock);\n"
           "                      a ranked game signed in plays on its ticket's seed\n"
           "  --scene NAME|INDEX  start in this screen instead of build index 0\n"
           "  --replay FILE       watch a recorded game (Space pauses, 1, 2 and 4 set the\n"
           "                      speed, Escape leaves for the title); with --headless, check\n"
           "                      it as fast as it plays and print one JSON line: exit 0 when\n"
           "                      it played as recorded, 3 when it drifted, 2 when refused\n"
           "  --autoplay          a bot plays: it starts games, catches fruit, dodges obstacles\n"
           "                      and uses items now and then\n"
           "  --dev               developer keys: A turns the Yumbler into the Doredero, D back\n"
           "  --cloud-url URL     use the cloud at URL (a running yumbler-cloud) instead of\n"
           "                      starting this computer's own on a loopback port\n"
           "  --database-url URL  take the database from URL (any server of the JSON-tree\n"
           "                      database protocol); sign-in stays with the cloud\n"
           "  --cloud-ca FILE     trust only the certificate authorities in FILE (PEM) for an\n"
           "                      https:// cloud, instead of the system's\n"
           "  --offline           start no cloud; the network counts as unreachable\n"
           "  --version           print the version\n"
           "  --help              show this text\n";
}

std::string versionText() {
    // The first literal becomes a std::string because two plain literals cannot be joined with +.
    return std::string("yumbler ") + YUMBLER_VERSION;
}

// Expects the arguments without the program's name. An option given twice keeps its last value,
// and error is left untouched on success.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // Kept apart from o.headless, which a script can also turn on: only a typed --headless
    // conflicts with --windowed.
    bool headlessAsked = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, so "-" works as a script name and
        // "--script --offline" names a file called --offline. It advances the loop's own index,
        // which keeps the value from being read as an option; a still refers to the option, so
        // messages name the right one.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        // The walk goes on after this, so a later mistake such as an unknown option still wins
        // over the help text.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            headlessAsked = true;
        } else if (a == "--windowed") {
            o.windowed = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--cloud-url" || a == "--database-url") {
            const std::string* v = value("a URL");
            if (!v) return std::nullopt;
            // rfind with position 0 tests the prefix alone and is case-sensitive. An empty value
            // fails it too.
            if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0) {
                error = a + " needs an http:// or https:// URL, not " + *v;
                return std::nullopt;
            }
            (a == "--cloud-url" ? o.cloudUrl : o.databaseUrl) = *v;
        } else if (a == "--cloud-ca") {
            const std::string* v = value("a file name");
            if (!v) return std::nullopt;
            o.cloudCa = *v;
        } else if (a == "--script") {
            const std::string* v = value("a file name or -");
            if (!v) return std::nullopt;
            o.script = *v;
        } else if (a == "--data-dir") {
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            o.dataDir = *v;
        } else if (a == "--assets") {
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            o.assetsDir = *v;
        } else if (a == "--seed") {
            const std::string* v = value("a number");
            if (!v) return std::nullopt;
            const char* end = v->data() + v->size();
            auto [ptr, ec] = std::from_chars(v->data(), end, o.seed);
            // The whole value must be a number that fits 64 unsigned bits: "12x" stops at the x,
            // so ptr is short of end, while "-1", an empty value and anything above
            // 18446744073709551615 come back with an error code.
            if (ec != std::errc() || ptr != end) {
                error = "--seed needs a whole number, not " + *v;
                return std::nullopt;
            }
            // Tells an explicit --seed 0 from no seed at all, since both leave o.seed at 0.
            o.seeded = true;
        } else if (a == "--replay") {
            const std::string* v = value("a replay file");
            if (!v) return std::nullopt;
            o.replay = *v;
        } else if (a == "--scene") {
            const std::string* v = value("a scene name or build index");
            if (!v) return std::nullopt;
            o.scene = *v;
        } else {
            // Names are compared whole, so "--seed=5" and a bare word also end here.
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    // An empty string stands for an option not given, here and in the replay check below.
    if (o.offline && (!o.cloudUrl.empty() || !o.databaseUrl.empty())) {
        error = "--offline excludes --cloud-url and --database-url";
        return std::nullopt;
    }
    if (!o.replay.empty() && (!o.script.empty() || o.autoplay || !o.scene.empty())) {
        error = "--replay excludes --script, --autoplay and --scene";
        return std::nullopt;
    }
    if (o.windowed && headlessAsked) {
        error = "--windowed and --headless exclude each other";
        return std::nullopt;
    }
    // "--script f" alone gives true, and "--script f --windowed" gives false. "--headless" alone
    // also gives true and is accepted here; run() is what refuses it for lack of a script or
    // replay.
    o.headless = headlessAsked || (!o.script.empty() && !o.windowed);
    return o;
}

}  // namespace app
