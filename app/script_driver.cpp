// The driver's core commands (frames, wait, realtime, state, find, log, quit) and parsing.
#include "app/script_driver.h"

#include <charconv>
#include <cmath>

#include "engine/core/log.h"

namespace app {

using nlohmann::json;

namespace {

// No command runs longer than this much real time of the game: a script that means more says
// so in several commands, and a mistyped number never hangs the driver.
constexpr double kLimitRealSeconds = 600;

// Infinity and NaN are already refused by parseDecimal. `out` may be written even when the answer
// is false, as with "-1".
bool parseSeconds(const std::string& s, double& out) {
    return parseDecimal(s, out) && out >= 0;
}

// Follows the convention of all commands: an empty string is success, anything else is the error
// text to return.
std::string expectArgs(const ScriptDriver::Args& args, size_t n, const char* usage) {
    return args.size() == n ? std::string() : std::string("usage: ") + usage;
}

json vec(eng::Vec2 v) { return json::array({v.x, v.y}); }

// Frames of 1/30 s do not add up exactly in binary; answers show microseconds.
double rounded(double t) { return std::round(t * 1e6) / 1e6; }

}  // namespace

// The whole text must be used up, so "12x" fails because parsing stops at the x. Leading spaces, a
// plus sign, an empty text and a number too large for the type fail as well; negative numbers
// pass, and callers test for them.
bool parseWhole(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Takes plain and exponent notation, so "1e3" is 1000, with a point as the decimal sign in every
// locale. from_chars also accepts "inf" and "nan", hence the last test.
bool parseDecimal(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
    return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(out);
}

// The commands hold `this`, so a driver must not be copied or moved once it is built.
ScriptDriver::ScriptDriver(eng::Engine& engine) : engine_(engine) {
    using namespace std::placeholders;
    commands_["frames"] = std::bind(&ScriptDriver::frames, this, _1, _2);
    commands_["wait"] = std::bind(&ScriptDriver::wait, this, _1, _2);
    commands_["realtime"] = std::bind(&ScriptDriver::realtime, this, _1, _2);
    commands_["state"] = std::bind(&ScriptDriver::state, this, _1, _2);
    commands_["find"] = std::bind(&ScriptDriver::find, this, _1, _2);
    commands_["log"] = std::bind(&ScriptDriver::log, this, _1, _2);
    commands_["quit"] = [this](const Args& args, json&) {
        if (!args.empty()) return std::string("usage: quit");
        quit_ = true;
        return std::string();
    };
}

// Shares the table with the core commands, so a name already in use, even "quit", is replaced.
void ScriptDriver::addCommand(const std::string& name, Command command) {
    commands_[name] = std::move(command);
}

// Cuts at spaces, tabs and carriage returns. A quote has a meaning only at the start of a word:
// find "Main Menu" gives two words, while a"b stays one word with the quote in it. An empty pair
// of quotes gives an empty word.
bool ScriptDriver::split(std::string_view line, Args& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // Only a backslash before a quote is an escape; any other backslash is kept, so
                // "a\b" stays a\b.
                if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
                    word += '"';
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// A blank line or one that starts with # returns an empty string, and every other line returns one
// JSON object.
std::string ScriptDriver::execute(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') return {};
    Args words;
    std::string error;
    json answer = {{"ok", true}};
    if (split(line, words, error)) {
        // There is at least one word here: the line was found to hold something other than the
        // separators that split uses.
        const auto it = commands_.find(words.front());
        if (it == commands_.end()) {
            error = "unknown command: " + words.front();
        } else {
            const Args args(words.begin() + 1, words.end());
            error = it->second(args, answer);
        }
    }
    // Replaces the whole object, so fields that a command had filled in before it failed are not
    // shown.
    if (!error.empty()) answer = {{"ok", false}, {"error", error}};
    // Text that is not valid UTF-8 gets replacement characters; by default dump would throw on it.
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Every command that advances the game goes through here, so both hooks run for each frame. The
// step is fixed by the target rate and not by the clock: at 30 frames per second it is 1/30 s.
void ScriptDriver::runFrame() {
    if (beforeFrame_) beforeFrame_();
    engine_.frame(1.0 / engine_.time().targetFrameRate());
    if (afterFrame_) afterFrame_();
}

std::string ScriptDriver::frames(const Args& args, json& answer) {
    long long n = 0;
    if (args.size() != 1 || !parseWhole(args[0], n) || n < 0)
        return "usage: frames N (a whole number of frames, 0 or more)";
    // At 30 frames per second this is 600 * 30 = 18000 frames. The check comes before the first
    // frame, so a refused command moves nothing.
    const double limit = kLimitRealSeconds * engine_.time().targetFrameRate();
    if (double(n) > limit)
        return "frames " + args[0] + " is more than " + std::to_string(int(limit)) +
               " (600 s of real time); split it into several commands";
    for (long long i = 0; i < n; ++i) runFrame();
    answer["frame"] = engine_.time().frameCount();
    return {};
}

// Game time can run slower than real time or stand still, so the length cannot be judged
// beforehand; the real time spent is watched instead. Frames already run when it gives up are not
// undone.
std::string ScriptDriver::wait(const Args& args, json& answer) {
    double seconds = 0;
    if (args.size() != 1 || !parseSeconds(args[0], seconds))
        return "usage: wait S (seconds of game time, 0 or more)";
    const double target = engine_.time().time() + seconds;
    const double giveUp = engine_.time().realTime() + kLimitRealSeconds;
    // The tolerance absorbs binary rounding: thirty steps of 1/30 s may add up to slightly less
    // than 1, and without it one frame too many would run.
    while (engine_.time().time() + 1e-9 < target) {
        if (engine_.time().realTime() >= giveUp)
            return "game time did not reach the wait within 600 s of real time";
        runFrame();
    }
    answer["time"] = rounded(engine_.time().time());
    return {};
}

// Measures in the same clock as the limit, so a single check up front is enough where `wait` has
// to test in every turn.
std::string ScriptDriver::realtime(const Args& args, json& answer) {
    double seconds = 0;
    if (args.size() != 1 || !parseSeconds(args[0], seconds))
        return "usage: realtime S (seconds of real time, 0 or more)";
    if (seconds > kLimitRealSeconds)
        return "realtime " + args[0] + " is more than 600 s; split it into several commands";
    const double target = engine_.time().realTime() + seconds;
    while (engine_.time().realTime() + 1e-9 < target) runFrame();
    answer["realTime"] = rounded(engine_.time().realTime());
    return {};
}

std::string ScriptDriver::state(const Args& args, json& answer) {
    if (auto usage = expectArgs(args, 0, "state"); !usage.empty()) return usage;
    const eng::Time& t = engine_.time();
    answer["frame"] = t.frameCount();
    answer["time"] = rounded(t.time());
    answer["realTime"] = rounded(t.realTime());
    answer["timeScale"] = t.timeScale();
    json scenes = json::array();
    for (eng::Scene* s : engine_.loadedScenes())
        scenes.push_back({{"index", s->buildIndex()}, {"name", s->name()}});
    answer["scenes"] = scenes;
    answer["activeScene"] = engine_.activeSceneIndex();
    // The sections come last and write into the same object, so a section that uses one of the
    // keys above replaces its value.
    for (const auto& section : sections_) section(answer);
    return {};
}

// The components write after the common fields and into the same object. `anchoredPosition`
// appears only for objects with a layout.
json describeObject(const eng::GameObject& o) {
    json out = {{"name", o.name()},
                {"path", o.path()},
                {"tag", o.tag()},
                {"active", o.activeSelf()},
                {"activeInHierarchy", o.activeInHierarchy()},
                {"position", vec(o.worldPosition())},
                {"scale", vec(o.transform().localScale)},
                {"childCount", o.childCount()}};
    if (o.hasLayout()) out["anchoredPosition"] = vec(o.layout().anchoredPosition);
    for (const auto& c : o.components()) c->describe(out);
    return out;
}

// Takes exactly one word, so a name with spaces has to be quoted.
std::string ScriptDriver::find(const Args& args, json& answer) {
    if (auto usage = expectArgs(args, 1, "find TARGET"); !usage.empty()) return usage;
    const eng::GameObject* o = engine_.find(args[0]);
    if (!o) return "no object " + args[0];
    // Merges the description into the answer, which keeps the "ok" that execute put there.
    answer.update(describeObject(*o));
    return {};
}

std::string ScriptDriver::log(const Args& args, json& answer) {
    // Checked before the log is drained, so a mistyped command leaves the log as it was.
    if (auto usage = expectArgs(args, 0, "log"); !usage.empty()) return usage;
    json lines = json::array();
    for (const auto& l : eng::Log::drain())
        lines.push_back({{"level", eng::levelName(l.level)}, {"message", l.message}});
    answer["lines"] = lines;
    return {};
}

}  // namespace app
