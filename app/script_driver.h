// The script driver: one command a line, one JSON answer each, extended by the layers above.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

namespace app {

// Obeys one script command per line and answers each with one JSON object:
// {"ok":true,...} or {"ok":false,"error":"..."}. Layers above the engine add their own commands
// and their own sections of the `state` answer.
class ScriptDriver {
public:
    using Args = std::vector<std::string>;
    // Fills `answer` (which already holds "ok":true) or returns an error message.
    using Command = std::function<std::string(const Args& args, nlohmann::json& answer)>;
    using Section = std::function<void(nlohmann::json& state)>;

    explicit ScriptDriver(eng::Engine& engine);

    void addCommand(const std::string& name, Command command);
    void addStateSection(Section section) { sections_.push_back(std::move(section)); }

    // The answer to one line, or an empty string for a blank line or a comment.
    std::string execute(std::string_view line);

    // Splits a line into words; a word in double quotes may hold spaces ("\"" escapes a quote).
    static bool split(std::string_view line, Args& words, std::string& error);

    // Runs one frame as the program does: 1/target-frame-rate seconds of real time.
    void runFrame();
    // Called after every frame the driver runs (the window shows it).
    void setAfterFrame(std::function<void()> hook) { afterFrame_ = std::move(hook); }
    // Called before every frame the driver runs (the bot decides there).
    void setBeforeFrame(std::function<void()> hook) { beforeFrame_ = std::move(hook); }
    bool quitRequested() const { return quit_; }

private:
    std::string frames(const Args& args, nlohmann::json& answer);
    std::string wait(const Args& args, nlohmann::json& answer);
    std::string realtime(const Args& args, nlohmann::json& answer);
    std::string state(const Args& args, nlohmann::json& answer);
    std::string find(const Args& args, nlohmann::json& answer);
    std::string log(const Args& args, nlohmann::json& answer);

    eng::Engine& engine_;
    std::map<std::string, Command, std::less<>> commands_;
    std::vector<Section> sections_;
    std::function<void()> beforeFrame_, afterFrame_;
    bool quit_ = false;
};

// Numbers as scripts write them: decimal only (no hex, no "inf"), the whole word.
bool parseWhole(const std::string& text, long long& out);
bool parseDecimal(const std::string& text, double& out);

// Describes an object as the `find` command reports it.
nlohmann::json describeObject(const eng::GameObject& object);

}  // namespace app
