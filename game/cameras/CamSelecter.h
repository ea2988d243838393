#pragma once
#include <vector>

#include "platform/engine.h"

// Cycles the gameplay camera views; the choice is kept under "CAM".
class CamSelecter : public rb::Component {
public:
    std::vector<rb::Node*> camList;
    int camIndex = 0;

    void onCreate() override;
    void onStart() override;
    // C (a pad's Y) switches the view in play.
    void onFrame() override;
    void NextCam();
    static void describe(rb::TypeBuilder<CamSelecter>& t);

private:
    void show();
};
