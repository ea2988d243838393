#pragma once
#include "platform/engine.h"

// Bonnet view: rides on the vehicle's "CAR_BONNET" mount from its first active frame.
class BonnetCam : public rb::Component {
public:
    rb::Node* target = nullptr;

    void onStart() override;
    static void describe(rb::TypeBuilder<BonnetCam>& t);
};
