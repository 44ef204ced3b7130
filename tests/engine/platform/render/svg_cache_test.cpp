// Tests of the SVG cache: rasterized once per size, files parsed once, broken art in magenta.
#include "engine/platform/render/svg_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"

namespace eng {
namespace {

// Left half red, right half blue, on a 20 x 10 canvas.
constexpr const char* kTwoTone =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">)"
    R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/>)"
    R"(<rect x="10" y="0" width="10" height="10" fill="#0000ff"/></svg>)";

// Alpha is the top byte, then red, green and blue, the same order as the other expected pixels
// here.
constexpr std::uint32_t kMagenta = 0xffff00ffu;

// The stream is a temporary that dies at the end of its statement, so the text is flushed and the
// file closed before the path is returned.
std::string writeFile(const std::string& name, const std::string& text) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "render_svg";
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream(path) << text;
    return path.string();
}

TEST(SvgCache, RasterizesOncePerSizeAtThatSize) {
    SvgCache cache;
    cache.add("two-tone", kTwoTone);
    // This reference is read again after the second size has been made, so the test also needs an
    // added size to leave earlier bitmaps in place.
    const Bitmap& big = cache.image("two-tone", 200, 100);
    EXPECT_EQ(cache.rasterizeCount(), 1);
    // The same address together with an unchanged count shows the repeat was answered from the
    // cache.
    EXPECT_EQ(&cache.image("two-tone", 200, 100), &big);
    EXPECT_EQ(cache.rasterizeCount(), 1);

    const Bitmap& small = cache.image("two-tone", 20, 10);
    EXPECT_EQ(cache.rasterizeCount(), 2);
    ASSERT_EQ(big.width(), 200);
    ASSERT_EQ(big.height(), 100);
    // The canvas is scaled ten times, so the border between the colours moves from x = 10 to x =
    // 100, with the samples far to either side.
    EXPECT_EQ(big.pixel(50, 50), 0xffff0000u);
    EXPECT_EQ(big.pixel(150, 50), 0xff0000ffu);
    EXPECT_EQ(small.pixel(2, 5), 0xffff0000u);
    EXPECT_EQ(small.pixel(17, 5), 0xff0000ffu);
}

TEST(SvgCache, FileIsParsedOnceAndKept) {
    const std::string path = writeFile("two-tone.svg", kTwoTone);
    SvgCache cache;
    EXPECT_EQ(cache.image(path, 40, 20).pixel(35, 10), 0xff0000ffu);
    // With the file gone, a second read from disk would fail and give magenta instead of red.
    std::filesystem::remove(path);
    // A new size is drawn from the document already in memory.
    EXPECT_EQ(cache.image(path, 80, 40).pixel(10, 20), 0xffff0000u);
}

TEST(SvgCache, BrokenArtLogsOnceAndShowsMagenta) {
    const std::string broken = writeFile("broken.svg", "<svg><rect");
    // Writing the placeholder makes sure the folder exists; the longer name built from its path is
    // never created, so only the file itself is missing.
    const std::string missing = writeFile("placeholder.txt", "") + ".missing.svg";
    for (const std::string& name : {broken, missing}) {
        // A new log and cache for each name keep the counts apart.
        LogCapture log;
        SvgCache cache;
        const Bitmap& first = cache.image(name, 30, 20);
        const Bitmap& other = cache.image(name, 10, 10);
        cache.image(name, 30, 20);
        // Three requests in two sizes give one error, so the failure has to be remembered by name,
        // not by size.
        EXPECT_EQ(log.count(LogLevel::Error), 1) << name;
        EXPECT_TRUE(log.contains(LogLevel::Error, name));
        ASSERT_EQ(first.width(), 30);
        EXPECT_EQ(first.pixel(15, 10), kMagenta);
        EXPECT_EQ(other.pixel(0, 0), kMagenta);
    }
    LogCapture log;
    SvgCache cache;
    cache.add("garbled", "not svg at all");
    EXPECT_EQ(cache.image("garbled", 4, 4).pixel(1, 1), kMagenta);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

TEST(SvgCache, ReplacingArtDropsItsOldSizes) {
    SvgCache cache;
    cache.add("art", kTwoTone);
    EXPECT_EQ(cache.image("art", 20, 10).pixel(2, 5), 0xffff0000u);
    // Name and size both match the earlier request, so a bitmap kept from the old art would still
    // be red at this pixel.
    cache.add("art", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
                     R"(<rect width="20" height="10" fill="#00ff00"/></svg>)");
    EXPECT_EQ(cache.image("art", 20, 10).pixel(2, 5), 0xff00ff00u);
}

TEST(SvgCache, SizesBelowOnePixelAreEmpty) {
    SvgCache cache;
    cache.add("art", kTwoTone);
    // A zero width and a negative height both give an empty bitmap, and the count below shows that
    // neither reached the rasterizer.
    EXPECT_TRUE(cache.image("art", 0, 10).empty());
    EXPECT_TRUE(cache.image("art", 10, -1).empty());
    EXPECT_EQ(cache.rasterizeCount(), 0);
}

}  // namespace
}  // namespace eng
