// Tests of PNG files: exact round trips, transparency, failures reported.
#include "engine/platform/render/png.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/platform/render/painter.h"

namespace eng {
namespace {

// Creates the directory if needed and leaves an existing one alone. Files are not removed
// afterwards, so no test may write a name that another expects to be absent.
std::filesystem::path scratch(const std::string& name) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "render_png";
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(Png, OpaqueFrameRoundTripsExactly) {
    Bitmap frame(64, 48);
    Painter painter(frame);
    painter.clear({0.1f, 0.2f, 0.3f, 1});
    painter.fillRect({8, 8, 20, 10}, {1, 0.5f, 0, 1});
    // Half-covered pixels blended over an opaque frame leave it opaque, which is why the file can
    // be compared exactly. The square covers columns 47 to 52 and rows 27 to 32, clear of the
    // panel.
    Bitmap halfCovered(6, 6);
    std::fill_n(halfCovered.pixels(), 36, 0x80400000u);
    painter.drawImage(halfCovered, {{50, 30}});

    const auto path = scratch("frame.png").string();
    ASSERT_TRUE(writePng(frame, path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    const std::optional<Bitmap> back = readPng(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), 64);
    ASSERT_EQ(back->height(), 48);
    // Relies on the size assertions above, since it reads 64 * 48 pixels from both images.
    EXPECT_TRUE(std::equal(frame.pixels(), frame.pixels() + 64 * 48, back->pixels()));
    // Not blank: background, panel and blended square all differ.
    EXPECT_NE(back->pixel(2, 2), back->pixel(10, 10));
    EXPECT_NE(back->pixel(2, 2), back->pixel(50, 30));
}

TEST(Png, TransparencySurvives) {
    Bitmap image(2, 1);
    image.pixels()[1] = 0x80400000u;  // half-covered dark red beside a clear pixel
    const auto path = scratch("alpha.png").string();
    ASSERT_TRUE(writePng(image, path));
    const std::optional<Bitmap> back = readPng(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixel(0, 0), 0u);
    EXPECT_EQ(back->pixel(1, 0) >> 24, 0x80u);
    // Unpremultiplying 64 at alpha 128 gives 127.5, which has to be rounded in the file, so the
    // way back may be off by one.
    EXPECT_NEAR(int(back->pixel(1, 0) >> 16 & 0xff), 0x40, 1);  // PNG stores it unpremultiplied
}

TEST(Png, FailuresAreReportedNotThrown) {
    // In place before the failing write, so that it catches the error logged for it.
    LogCapture log;
    Bitmap image(2, 2);
    EXPECT_FALSE(writePng(image, "/nonexistent-dir/frame.png"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "/nonexistent-dir/frame.png"));
    EXPECT_FALSE(writePng(Bitmap(), scratch("empty.png").string()));

    EXPECT_FALSE(readPng(scratch("missing.png").string()));
    const auto garbage = scratch("garbage.png");
    std::FILE* f = std::fopen(garbage.c_str(), "wb");
    std::fputs("not a png", f);
    std::fclose(f);
    // Unlike the missing file, this one opens, so the failure has to come from its contents.
    EXPECT_FALSE(readPng(garbage.string()));
}

}  // namespace
}  // namespace eng
