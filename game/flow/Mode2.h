#pragma once
// Checkpoint time trial: the component of the checkpoint object. It places one
// checkpoint after another at random in the arena, counts the time down, turns toward
// the vehicle, sinks and shrinks as the vehicle comes close, points the vehicle's arrow
// at itself and ends the run when the time is up.
#include "platform/engine.h"
#include "platform/engine/ui.h"

class Mode2 : public rb::Component {
public:
    int difficultyLevel = 0;          ///< 0 easy, 1 medium, 2 hard
    rb::Node* CheckPoint = nullptr;   ///< the visible marker: second child, taken on the first frame
    rb::Text* miles = nullptr;        ///< distance display
    rb::Text* timer = nullptr;        ///< countdown display, taken on the first frame
    float timeLeft = 60;              ///< seconds
    rb::Node* arrow = nullptr;        ///< the pointer the vehicle carries, taken on the first frame

    // Time added and placement half-range by difficulty.
    static constexpr float kBonus[3] = {15, 25, 30};
    static constexpr int kRange[3] = {150, 250, 350};

    void SpawnCheckPoint();
    void onStart() override;
    void onFrame() override;
    static void describe(rb::TypeBuilder<Mode2>& t);

private:
    void CompleteDelay();
    void traffic();
};
