// The file seam every content read goes through: bytes exactly as stored, and a reason
// that tells a missing file from a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/core/file_seam.h"
#include "runtime/core/json_text.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FileSeam, ReadsEveryByteAndNamesWhyItCannot) {
    rbtest::TempDir t;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));  // NULs and all, past one buffer
    std::ofstream(t.file("blob.bin"), std::ios::binary) << bytes;
    std::ofstream(t.file("empty.txt"));
    std::filesystem::create_directories(t.file("folder"));

    std::string out, why;
    ASSERT_TRUE(rb::readFileBytes(t.file("blob.bin"), out, why)) << why;
    EXPECT_EQ(out, bytes);
    ASSERT_TRUE(rb::readFileBytes(t.file("empty.txt"), out, why)) << why;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(rb::fileReadable(t.file("blob.bin")));

    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case& c : {Case{"missing.json", "no such file"}, Case{"folder", "is a folder, not a file"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(rb::readFileBytes(t.file(c.name), out, why));
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(rb::fileReadable(t.file(c.name)));
        EXPECT_FALSE(rb::readTextFile(t.file(c.name), out)) << "the text reader is the same seam";
    }
}

}  // namespace
