// The demo scene as a player would see it: headless and in a real window on a virtual display.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/platform/render/png.h"
#include "run_program.h"

namespace {

// The answers among the lines (a window's sound library may print its own complaints).
std::vector<nlohmann::json> answers(const Result& r) {
    std::vector<nlohmann::json> out;
    for (const auto& l : r.lines)
        if (!l.empty() && l.front() == '{') out.push_back(nlohmann::json::parse(l));
    return out;
}

void expectAPicture(const std::string& path, int width, int height) {
    const auto image = eng::readPng(path);
    ASSERT_TRUE(image) << path;
    EXPECT_EQ(image->width(), width);
    EXPECT_EQ(image->height(), height);
    std::set<uint32_t> colours;
    for (int y = 0; y < image->height(); y += 4)
        for (int x = 0; x < image->width(); x += 4) colours.insert(image->pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "the picture is nearly blank";
}

TEST(Screenshot, TheDemoSceneDrawnHeadless) {
    const std::string png = ::testing::TempDir() + "/demo-headless.png";
    const Result r =
        runProgram("--scene Demo --script - --seed 5", "frames 60\nscreenshot " + png + "\nquit\n");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1]["ok"], true);
    expectAPicture(png, 540, 960);
}

TEST(Screenshot, TheDemoSceneInARealWindow) {
    const std::string png = ::testing::TempDir() + "/demo-window.png";
    const Result r = runProgram("--scene Demo --windowed --script - --seed 5",
                                "frames 60\nscreenshot " + png + "\nquit\n",
                                // The X and D-Bus client libraries under SDL keep memory until
                                // exit, which the leak checker of sanitizer builds would count.
                                "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "
                                "xvfb-run -a -s '-screen 0 720x1280x24' ");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1]["ok"], true) << a[1].dump();
    expectAPicture(png, 540, 960);
}

}  // namespace

namespace {

TEST(BotGame, ASeededBotPlaysAZurezaZozeziGameToItsEnd) {
    const std::string png = ::testing::TempDir() + "/bot-game.png";
    // ten minutes of play: the seeded bot reads the tutorial and loses its first game on the way
    const Result r = runProgram("--scene \"Zureza Zozezi\" --script - --seed 2 --autoplay",
                                "wait 300\nwait 300\nstate\nscreenshot " + png + "\nquit\n");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    ASSERT_EQ(a.size(), 5u);
    const auto& gm = a[2]["gm"];
    EXPECT_GT(gm["ff_highscore"].get<int>(), 1000);         // a decent game, recorded as the best
    EXPECT_GE(gm["rewardedCoins"].get<int>(), 1);           // its coin reward was credited
    EXPECT_EQ(a[2]["scenes"][0]["name"], "Zureza Zozezi");  // and the bot chose retry
    expectAPicture(png, 540, 960);
}

}  // namespace
