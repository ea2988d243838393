// A label with shrinkToFit: a line wider than its rectangle is drawn smaller about the
// point its alignment keeps, so it stays inside; a line that fits keeps its size.
#include <gtest/gtest.h>

#include <string>

#include "runtime/render/registry.h"
#include "runtime/ui/ui_system.h"
#include "tests/support/content_dir.h"
#include "tests/support/harness.h"

namespace {

std::string label(const char* name, const char* align, bool shrink, float y) {
    return std::string(R"({"name": ")") + name +
           R"(", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [0, )" +
           std::to_string(int(y)) + R"(], "size": [220, 80]}, {"type": "Text", "text": "0", "fontSize": 40, "wrap": false, "alignment": ")" +
           align + R"(", "shrinkToFit": )" + (shrink ? "true" : "false") + "}]}";
}

const std::string kScene = R"({"name": "Fit", "nodes": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
                           label("Left", "middleLeft", true, 300) + "," + label("Centre", "middleCenter", true, 150) + "," +
                           label("Right", "middleRight", true, 0) + "," + label("Plain", "middleLeft", false, -150) + "]}]}";

struct TextFit : ::testing::Test {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/fit.json"]})"}, {"scenes/fit.json", kScene}}};
    std::unique_ptr<rbtest::Harness> h;
    void SetUp() override {
        rb::setScreenSize(1280, 720);  // a canvas scale below 1: fitting works in window pixels
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        h = std::make_unique<rbtest::Harness>(o);
        ASSERT_TRUE(h->start());
        h->frame();
    }
    void TearDown() override { rb::setScreenSize(1280, 720); }
    rb::UiSystem& ui() { return h->runtime().uiSystem(); }
    rb::UiSystem::TextFit show(const char* node, const std::string& text) {
        rb::Node* n = h->node(std::string("/Canvas/") + node);
        n->get<rb::Text>()->text = text;
        ui().layoutNow();
        return ui().measureText(*n);
    }
    rb::Rect laid(const char* node) {
        for (const auto& e : ui().elements())
            if (e.node == h->node(std::string("/Canvas/") + node)) return e.laid;
        ADD_FAILURE() << node << " not laid out";
        return {};
    }
};

TEST_F(TextFit, AWideAmountShrinksInsideItsRectangleAtItsAlignedEdge) {
    const std::string wide = "2,147,483,647";
    const rb::UiSystem::TextFit plain = show("Plain", wide);
    ASSERT_EQ(plain.lines, 1);
    ASSERT_GT(plain.width, 220) << "the amount must be too wide at full size for this test to mean anything";
    EXPECT_EQ(plain.fit, 1);
    EXPECT_GT(plain.ink.x + plain.ink.w, laid("Plain").x + 220) << "without the rule it runs past its rectangle";

    for (const char* node : {"Left", "Centre", "Right"}) {
        SCOPED_TRACE(node);
        const rb::UiSystem::TextFit f = show(node, wide);
        const rb::Rect r = laid(node);
        EXPECT_EQ(f.lines, 1);
        EXPECT_LT(f.fit, 1);
        EXPECT_NEAR(f.fit, 220 / plain.width, 0.02);
        EXPECT_LE(f.width, r.w + 0.5f);
        EXPECT_GE(f.ink.x, r.x - 0.5f);
        EXPECT_LE(f.ink.x + f.ink.w, r.x + r.w + 0.5f);
        // Smaller in height as well: the same face, not a squeezed one.
        EXPECT_NEAR(f.ink.h, plain.ink.h * f.fit, 1.0f);
        // Still vertically centred in its rectangle.
        EXPECT_NEAR(f.ink.y + f.ink.h * 0.5f, r.y + r.h * 0.5f, 6.0f);
    }
    // The edge the alignment names stays where it was (within a glyph's side bearing).
    const rb::UiSystem::TextFit left = show("Left", wide), centre = show("Centre", wide), right = show("Right", wide);
    EXPECT_NEAR(left.ink.x, laid("Left").x, 4);
    EXPECT_NEAR(right.ink.x + right.ink.w, laid("Right").x + 220, 4);
    EXPECT_NEAR(centre.ink.x + centre.ink.w * 0.5f, laid("Centre").x + 110, 4);
}

TEST_F(TextFit, AnAmountThatFitsKeepsItsSizeAndAShorterOneGrowsBack) {
    const rb::UiSystem::TextFit plain = show("Plain", "12,345");
    const rb::UiSystem::TextFit f = show("Left", "12,345");
    EXPECT_EQ(f.fit, 1);
    EXPECT_FLOAT_EQ(f.width, plain.width);
    EXPECT_FLOAT_EQ(f.ink.h, plain.ink.h);

    EXPECT_LT(show("Left", "2,147,483,647").fit, 1);
    const rb::UiSystem::TextFit back = show("Left", "12,345");
    EXPECT_EQ(back.fit, 1);
    EXPECT_FLOAT_EQ(back.width, plain.width);
}

TEST_F(TextFit, TheShrinkStopsAtHalfSize) {
    // Forty digits would need far less than half size: it stays readable and runs over,
    // which the screens' layout checks then catch.
    const rb::UiSystem::TextFit f = show("Left", std::string(40, '8'));
    EXPECT_FLOAT_EQ(f.fit, 0.5f);
    EXPECT_GT(f.width, 220);
}

}  // namespace
