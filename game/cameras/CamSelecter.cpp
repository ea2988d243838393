#include "game/cameras/CamSelecter.h"

void CamSelecter::onCreate() { camIndex = rb::store().getInt("CAM", 0); }

void CamSelecter::onStart() {
    // A stored index beyond this scene's list (fewer views than when it was stored)
    // falls back to the first view rather than showing none.
    if (camIndex < 0 || camIndex >= static_cast<int>(camList.size())) camIndex = 0;
    show();
}

void CamSelecter::show() {
    for (rb::Node* c : camList)
        if (c) c->setActive(false);
    if (camIndex >= 0 && camIndex < static_cast<int>(camList.size()) && camList[camIndex])
        camList[camIndex]->setActive(true);
}

void CamSelecter::onFrame() {
    if (rb::time().timeScale() > 0 && rb::input().keyDown(rb::Key::C)) NextCam();
}

void CamSelecter::NextCam() {
    if (camList.empty()) return;
    camIndex = camIndex >= static_cast<int>(camList.size()) - 1 ? 0 : camIndex + 1;
    show();
    rb::store().setInt("CAM", camIndex);
}

void CamSelecter::describe(rb::TypeBuilder<CamSelecter>& t) {
    t.field("camList", &CamSelecter::camList);
    t.field("camIndex", &CamSelecter::camIndex);
    t.op("NextCam", &CamSelecter::NextCam);
}
