// --validate on UI outside a canvas: the fixture's scene has a root named Canvas without
// the component, a UI element at the root, and one deep under a plain node; each is
// reported once, at the top of its subtree, with the file and JSON pointer. Elements
// under a real canvas, however deep, are fine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/validate.h"
#include "runtime/runtime.h"

namespace {

TEST(CanvasValidate, UiOutsideEveryCanvasIsReportedOnceAtTheTopOfItsSubtree) {
    rb::registerRuntimeTypes();
    std::vector<std::string> lines;
    for (const rb::LoadError& e : rb::validateContent(std::string(RB_TEST_FIXTURES) + "/ui_canvas")) lines.push_back(e.str());
    const std::string f = "scenes/canvases.json: ";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         f + "/nodes/1: node 'Canvas' holds UI elements ('Title') but has no Canvas component, so none of "
                             "them is drawn or pressed",
                         f + "/nodes/2: UI element 'Stray' is outside every canvas, so it is never drawn or pressed",
                         f + "/nodes/3/children/0: node 'Sign' holds UI elements ('Caption') but has no Canvas component, "
                             "so none of them is drawn or pressed",
                     }));
}

}  // namespace
