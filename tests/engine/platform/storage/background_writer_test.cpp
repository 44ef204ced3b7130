// The background writer: the last content of each file wins, failures are reported, and what
// waits is written before the writer ends.
#include "engine/platform/storage/background_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/storage/file_io.h"
#include "tests/support/temp_folder.h"

namespace eng {
namespace {

// File b is written only when i divides by 3, so its last content comes from i = 198, while a goes
// on to 200.
TEST(BackgroundWriter, EachFileEndsWithItsLastContentAndNothingElseIsLeft) {
    testing::TempFolder folder;
    BackgroundWriter writer;
    for (int i = 0; i <= 200; ++i) {
        writer.write(folder.path("a"), "a" + std::to_string(i));
        if (i % 3 == 0) writer.write(folder.path("b"), "b" + std::to_string(i));
    }
    // The files are read straight after this, so the queued writes must have finished first.
    writer.flush();
    EXPECT_EQ(readFile(folder.path("a")), "a200");
    EXPECT_EQ(readFile(folder.path("b")), "b198");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(writer.takeFailures().empty());
}

TEST(BackgroundWriter, AFailedWriteIsReportedOnceWithItsFile) {
    testing::TempFolder folder;
    BackgroundWriter writer;
    // The folder "missing" is never created, so this write cannot succeed; the one queued after it
    // must still go through.
    const std::string nowhere = folder.path("missing/file");
    writer.write(nowhere, "x");
    writer.write(folder.path("kept"), "y");
    writer.flush();
    const auto failures = writer.takeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, nowhere);
    EXPECT_FALSE(failures[0].error.empty());
    // Taking the failures also clears them, so a second call finds none.
    EXPECT_TRUE(writer.takeFailures().empty());
    EXPECT_EQ(readFile(folder.path("kept")), "y");
}

TEST(BackgroundWriter, WhatWaitsIsWrittenBeforeTheWriterEnds) {
    // The inner scope destroys the writer before the checks. There is no flush here, so its
    // destructor has to finish all 50 writes, and the folder is declared outside to outlive it.
    testing::TempFolder folder;
    {
        BackgroundWriter writer;
        for (int i = 0; i < 50; ++i) writer.write(folder.path("f" + std::to_string(i)), "z");
    }
    EXPECT_EQ(folder.names().size(), 50u);
    EXPECT_EQ(readFile(folder.path("f49")), "z");
}

}  // namespace
}  // namespace eng
