#pragma once
#include "platform/engine.h"

// Boot scene: waits, then hands over to the next scene in the build order.
class introLoader : public rb::Component {
public:
    float LoadingTime = 15;  ///< seconds the boot scene stays

    void onStart() override;
    void LoadScene();

    static void describe(rb::TypeBuilder<introLoader>& t);
};
