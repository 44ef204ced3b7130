// Tests of private files and secrets: made once for this user, never through a link.
#include "engine/platform/identity/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace eng {
namespace {

using testing::TempFolder;

// Works on real files in temporary folders and checks what the private file functions leave on
// disk as well as what they return. Links are planted beside ordinary files, and their targets are
// read back afterwards to show that nothing was written through them. modeOf() gives the
// permission bits these checks compare.
mode_t modeOf(const std::string& path) {
    // lstat() describes a link itself and not its target; a path that is missing leaves the
    // zeroes, so the mode reads as 0.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(PrivateFile, SecretIsMadeOnceOnlyForThisUserAndKept) {
    TempFolder folder;
    const std::string path = folder.path("secret");
    std::string error;
    const auto made = loadOrCreateSecret(path, 32, &error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(made->size(), 32u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(loadOrCreateSecret(path, 32, &error), made);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"secret"});  // no temporary file left

    TempFolder other;
    // A second folder must get a different secret, so the value cannot be fixed or derived from
    // the name.
    EXPECT_NE(loadOrCreateSecret(other.path("secret"), 32, &error), made);
}

TEST(PrivateFile, SecretIsNeverReadOrMadeThroughALinkNorTakenOfTheWrongSize) {
    TempFolder folder;
    const std::string target = folder.path("elsewhere");
    std::ofstream(target) << "someone else's";
    ASSERT_EQ(::symlink(target.c_str(), folder.path("linked").c_str()), 0);
    ASSERT_EQ(::symlink(folder.path("nothing").c_str(), folder.path("dangling").c_str()), 0);
    // Four bytes where 32 are asked for: the file is refused, not extended or replaced.
    std::ofstream(folder.path("short")) << "tiny";

    for (const char* name : {"linked", "dangling", "short"}) {
        std::string error;
        EXPECT_FALSE(loadOrCreateSecret(folder.path(name), 32, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
    // Creating the secret through the dangling link would have made this file.
    EXPECT_FALSE(std::filesystem::exists(folder.path("nothing")));
}

TEST(PrivateFile, CreateRefusesATakenNameAndReplaceSwapsTheLinkNotItsTarget) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(createPrivateFile(folder.path("id"), "p1", &error)) << error;
    EXPECT_FALSE(createPrivateFile(folder.path("id"), "p2", &error));
    // False with an empty error means that the name is taken, which lets a caller tell it from a
    // real failure. Reading a missing file below reports in the same way.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(readPrivateFile(folder.path("id")), "p1");

    const std::string target = folder.path("target");
    std::ofstream(target) << "kept";
    ASSERT_EQ(::symlink(target.c_str(), folder.path("link").c_str()), 0);
    ASSERT_TRUE(replacePrivateFile(folder.path("link"), "p3", &error)) << error;
    EXPECT_EQ(readPrivateFile(folder.path("link")), "p3");
    // modeOf() does not follow links, so 0600 here belongs to the new file that took the link's
    // place.
    EXPECT_EQ(modeOf(folder.path("link")), 0600u);
    EXPECT_EQ(readPrivateFile(target), "kept");

    EXPECT_FALSE(readPrivateFile(folder.path("missing"), &error));
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace eng
