// window.json: what a start reads back, what a broken entry costs, and how exit writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/render/window_settings.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// A bad entry costs itself and its partner, while the rest of the file still counts: with a width
// of 800.5 the height goes too, but x and y are kept.
TEST(WindowSettings, EntriesAreReadCheckedAndALoneHalfOfAPairIsDropped) {
    struct Case {
        const char* text;
        std::optional<int> w, h, x, y;
        std::optional<bool> full;
        // An empty pointer means the document as a whole, as when it is not an object or does not
        // parse.
        std::vector<std::string> errors;  // pointers
    };
    // A width without a height is dropped silently, and a width of 15 gives one error although
    // both halves go. Errors are matched by position: /depth comes before /fullscreen, the reverse
    // of their order in the text.
    const Case cases[] = {
        {R"({"width": 1024, "height": 600, "x": -20, "y": 0, "fullscreen": true})", 1024, 600, -20, 0, true, {}},
        {R"({"width": 1024})", {}, {}, {}, {}, {}, {}},
        {R"({"width": 15, "height": 600})", {}, {}, {}, {}, {}, {"/width"}},
        {R"({"width": 800.5, "height": 600, "x": 3, "y": 4})", {}, {}, 3, 4, {}, {"/width"}},
        {R"({"width": 800, "height": 600, "y": 99999})", 800, 600, {}, {}, {}, {"/y"}},
        {R"({"fullscreen": "yes", "depth": 3})", {}, {}, {}, {}, {}, {"/depth", "/fullscreen"}},
        {R"([1, 2])", {}, {}, {}, {}, {}, {""}},
        {R"({"width": )", {}, {}, {}, {}, {}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        rb::WindowPlacement p;
        std::vector<rb::LoadError> errors;
        p.parse(c.text, "window.json", errors);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.fullscreen, c.full);
        // Fatal, because the loop below indexes both lists with one counter.
        ASSERT_EQ(errors.size(), c.errors.size());
        for (std::size_t i = 0; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].file, "window.json");
            EXPECT_EQ(errors[i].path, c.errors[i]) << errors[i].str();
        }
    }
}

TEST(WindowSettings, SaveMakesTheFolderReplacesTheFileWholeAndReadsBackTheSame) {
    rbtest::TempDir t;
    const std::string file = t.file("config/ridgeback/window.json");
    rb::WindowPlacement p;
    p.width = 900;
    p.height = 560;
    p.x = 40;
    p.y = 30;
    p.fullscreen = false;
    std::string err;
    ASSERT_TRUE(p.save(file, err)) << err;
    // This second save meets an existing file. The changed flag shows that what is read back comes
    // from it and not from the first.
    p.fullscreen = true;
    ASSERT_TRUE(p.save(file, err)) << err;
    rb::WindowPlacement back;
    std::vector<rb::LoadError> errors;
    back.load(file, errors);
    EXPECT_TRUE(errors.empty());
    // Comparing the JSON text covers every field that is written.
    EXPECT_EQ(back.json(), p.json());
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t.file("config/ridgeback"))) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file left behind";

    // A folder where the file should be: refused with the reason, nothing else touched.
    std::filesystem::create_directories(t.file("blocked/window.json"));
    EXPECT_FALSE(p.save(t.file("blocked/window.json"), err));
    EXPECT_NE(err.find("window.json"), std::string::npos) << err;
}

}  // namespace
