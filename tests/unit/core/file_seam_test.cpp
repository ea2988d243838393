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

// Read piece by piece (as a font face reads its file): any span, in any order, is the
// bytes stored there; past the end gives nothing and a short span is cut at the end.
TEST(FileSeam, AStreamReadsAnySpanAndNamesWhyItCannotOpen) {
    rbtest::TempDir t;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    std::ofstream(t.file("blob.bin"), std::ios::binary) << bytes;
    std::filesystem::create_directories(t.file("folder"));

    rb::FileStream f;
    std::string why;
    ASSERT_TRUE(f.open(t.file("blob.bin"), why)) << why;
    EXPECT_EQ(f.size(), bytes.size());
    struct Span {
        std::size_t offset, n, expected;
    };
    const Span spans[] = {{150000, 70000, 50000}, {0, 16, 16}, {199999, 1, 1}, {65530, 20, 20},
                          {200000, 4, 0}, {999999, 4, 0}, {10, 0, 0}};
    for (const Span& sp : spans) {
        SCOPED_TRACE(sp.offset);
        std::string buf(sp.n, '\0');
        ASSERT_EQ(f.readAt(sp.offset, buf.data(), sp.n), sp.expected);
        EXPECT_EQ(buf.substr(0, sp.expected), bytes.substr(std::min(sp.offset, bytes.size()), sp.expected));
    }

    for (const auto& [name, reason] : {std::pair{"missing.ttf", "no such file"}, std::pair{"folder", "is a folder, not a file"}}) {
        rb::FileStream g;
        EXPECT_FALSE(g.open(t.file(name), why)) << name;
        EXPECT_EQ(why, reason);
        char c = 0;
        EXPECT_EQ(g.readAt(0, &c, 1), 0u) << "an unopened stream reads nothing";
    }
}

}  // namespace
