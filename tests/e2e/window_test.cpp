// The real window, which is sent only what changed, shows exactly the frame a headless run draws.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/render/png.h"
#include "run_program.h"

namespace {

// Screenshots after each of a few runs of frames, with a window or without.
std::vector<std::string> shoot(const std::string& scene, const std::string& label, bool windowed) {
    std::string script;
    std::vector<std::string> files;
    for (int frames : {1, 7, 20, 45}) {
        files.push_back(::testing::TempDir() + "/window-" + label + (windowed ? "-w" : "-h") +
                        std::to_string(frames) + ".png");
        script += "frames " + std::to_string(frames) + "\nscreenshot " + files.back() + "\n";
    }
    const std::string options = "--scene " + scene + " --script - --seed 4 --offline";
    const Result r = runProgram(windowed ? options + " --windowed" : options, script + "quit\n",
                                // the X and D-Bus client libraries keep memory until exit
                                windowed ? "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "
                                           "xvfb-run -a -s '-screen 0 720x1280x24' "
                                         : "");
    EXPECT_EQ(r.exitCode, 0);
    return files;
}

void expectTheSamePictures(const std::string& scene) {
    const auto window = shoot(scene, scene, true), headless = shoot(scene, scene, false);
    for (size_t i = 0; i < window.size(); ++i) {
        const auto shown = eng::readPng(window[i]), drawn = eng::readPng(headless[i]);
        ASSERT_TRUE(shown && drawn) << window[i];
        ASSERT_EQ(shown->width(), drawn->width());
        ASSERT_EQ(shown->height(), drawn->height());
        int differing = 0;
        for (int y = 0; y < drawn->height(); ++y)
            for (int x = 0; x < drawn->width(); ++x)
                differing += shown->pixel(x, y) != drawn->pixel(x, y);
        EXPECT_EQ(differing, 0) << window[i];
    }
}

// The title's button pulses; the demo moves, turns and fades things all over the screen.
TEST(TheWindow, ShowsEveryPixelOfThePulsingTitle) {
    expectTheSamePictures("Title");
}
TEST(TheWindow, ShowsEveryPixelOfTheBusyDemo) {
    expectTheSamePictures("Demo");
}

}  // namespace
