// Tests of the script driver: parsing lines, errors, clocks, state, find, log and quit.
#include "app/script_driver.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

using nlohmann::json;

namespace {

// Each test drives a fresh engine through text commands and checks the JSON that comes back. SetUp
// registers one scene under index 0 and loads it at once, so its two objects exist before the
// first command. Commands within a test share that engine, so expected frame counts and times add
// up from line to line.
struct Driver : ::testing::Test {
    eng::Engine engine{7};
    app::ScriptDriver driver{engine};
    void SetUp() override {
        engine.registry().add(0, "Title", [](eng::Scene& s) {
            eng::GameObject* canvas = s.create("Canvas");
            eng::GameObject* btn = s.create("retry Btn", canvas);
            // Inactive, so the find test shows that a lookup reaches objects that are switched
            // off; the space in the name makes that test quote its path.
            btn->setActive(false);
        });
        engine.loadSceneNow(0);
    }
    // Throws on an empty answer, so lines that get none go to execute() directly.
    json run(const std::string& line) { return json::parse(driver.execute(line)); }
};

TEST_F(Driver, BlankLinesAndCommentsGetNoAnswer) {
    EXPECT_EQ(driver.execute(""), "");
    EXPECT_EQ(driver.execute("   "), "");
    // The text after # is a valid command; the frame count of 0 below shows that it did not run.
    EXPECT_EQ(driver.execute("# frames 3"), "");
    EXPECT_EQ(engine.time().frameCount(), 0);
}

TEST_F(Driver, QuotedWordsKeepTheirSpaces) {
    app::ScriptDriver::Args words;
    std::string error;
    // The two spaces after type yield no empty word between them, and \" inside quotes becomes a
    // plain quote.
    ASSERT_TRUE(app::ScriptDriver::split(R"(type  "name field" "say \"hi\"" x)", words, error));
    EXPECT_EQ(words, (app::ScriptDriver::Args{"type", "name field", "say \"hi\"", "x"}));
    EXPECT_FALSE(app::ScriptDriver::split(R"(find "open)", words, error));
    EXPECT_EQ(error, "unterminated quote");
}

TEST_F(Driver, MistakesAnswerWithAClearErrorAndTheDriverGoesOn) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"jump", "unknown command: jump"},
        {"frames", "usage: frames N (a whole number of frames, 0 or more)"},
        {"frames -2", "usage: frames N (a whole number of frames, 0 or more)"},
        {"frames 2x", "usage: frames N (a whole number of frames, 0 or more)"},
        {"wait soon", "usage: wait S (seconds of game time, 0 or more)"},
        {"wait nan", "usage: wait S (seconds of game time, 0 or more)"},
        {"realtime -1", "usage: realtime S (seconds of real time, 0 or more)"},
        // decimal only, and never a number that would keep the driver busy for days
        {"frames 0x10", "usage: frames N (a whole number of frames, 0 or more)"},
        {"frames +5", "usage: frames N (a whole number of frames, 0 or more)"},
        {"frames 9223372036854775807",
         "frames 9223372036854775807 is more than 18000 (600 s of real time); split it into "
         "several commands"},
        {"frames 99999999999999999999", "usage: frames N (a whole number of frames, 0 or more)"},
        {"realtime 1e300", "realtime 1e300 is more than 600 s; split it into several commands"},
        {"realtime 0x1p3", "usage: realtime S (seconds of real time, 0 or more)"},
        {"realtime inf", "usage: realtime S (seconds of real time, 0 or more)"},
        {"wait 1e999", "usage: wait S (seconds of game time, 0 or more)"},
        {"state now", "usage: state"},
        {"find", "usage: find TARGET"},
        {"find nobody", "no object nobody"},
        {"find \"open", "unterminated quote"},
    };
    // All cases go to one driver, so an error that left it unusable would fail the cases after it,
    // or the valid command at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const json answer = run(c.line);
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer["error"], c.error);
    }
    EXPECT_EQ(run("frames 1")["ok"], true);
}

TEST_F(Driver, FramesWaitAndRealtimeAdvanceTheClocks) {
    EXPECT_EQ(run("frames 3")["frame"], 3);
    // Three frames took 0.1 s, so a frame is 1/30 s; one more second is 30 frames, which gives 1.1
    // s and frame 33.
    EXPECT_EQ(run("wait 1")["time"], 1.1);
    EXPECT_EQ(engine.time().frameCount(), 33);
    engine.time().setTimeScale(0);
    // Real time goes on from 1.1 to 1.6 s although the time scale is 0.
    EXPECT_EQ(run("realtime 0.5")["realTime"], 1.6);
    EXPECT_EQ(engine.time().time(), engine.time().time());  // game time stood still
    EXPECT_NEAR(engine.time().time(), 1.1, 1e-9);
}

TEST_F(Driver, AWaitWhileGameTimeIsStoppedGivesUp) {
    engine.time().setTimeScale(0);
    const json answer = run("wait 1");
    EXPECT_EQ(answer["ok"], false);
    // At scale 0 the awaited second of game time never comes, so the wait ends on the engine's
    // real-time clock instead, which started at 0 here. The tolerance of 0.1 s is three frames.
    EXPECT_NEAR(engine.time().realTime(), 600, 0.1);
}

TEST_F(Driver, StateReportsTimeAndScenes) {
    run("frames 3");
    const json s = run("state");
    EXPECT_EQ(s["frame"], 3);
    EXPECT_EQ(s["time"], 0.1);
    EXPECT_EQ(s["realTime"], 0.1);
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_EQ(s["scenes"], json::parse(R"([{"index":0,"name":"Title"}])"));
}

TEST_F(Driver, LayersAddStateSectionsAndCommands) {
    driver.addStateSection([](json& s) { s["gm"] = {{"score", 5}}; });
    // The arguments exclude the command's own name, so "double 21" passes one word. An empty
    // returned string means success; other text becomes the answer's error.
    driver.addCommand("double", [](const app::ScriptDriver::Args& a, json& out) {
        if (a.size() != 1) return std::string("usage: double N");
        out["value"] = std::stoi(a[0]) * 2;
        return std::string();
    });
    EXPECT_EQ(run("state")["gm"]["score"], 5);
    EXPECT_EQ(run("double 21")["value"], 42);
    EXPECT_EQ(run("double")["error"], "usage: double N");
}

TEST_F(Driver, FindReportsInactiveObjectsByPath) {
    const json o = run("find \"Canvas/retry Btn\"");
    EXPECT_EQ(o["ok"], true);
    EXPECT_EQ(o["path"], "Canvas/retry Btn");
    EXPECT_EQ(o["active"], false);
    EXPECT_EQ(o["childCount"], 0);
}

TEST_F(Driver, LogAnswersTheLinesSinceTheLastLog) {
    // The log is static and outlives a test's engine, so lines left by earlier tests are discarded
    // first.
    eng::Log::drain();
    eng::Log::warning("first");
    eng::Log::error("second");
    const json a = run("log");
    EXPECT_EQ(a["lines"], json::parse(R"([{"level":"warning","message":"first"},
                                          {"level":"error","message":"second"}])"));
    // The first log command took both lines, so none are left for the second.
    EXPECT_TRUE(run("log")["lines"].empty());
}

TEST_F(Driver, QuitEndsTheScript) {
    EXPECT_FALSE(driver.quitRequested());
    EXPECT_EQ(run("quit now")["ok"], false);
    EXPECT_EQ(run("quit")["ok"], true);
    EXPECT_TRUE(driver.quitRequested());
}

}  // namespace
