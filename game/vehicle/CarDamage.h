#pragma once
#include <vector>

#include "platform/engine.h"

// Listeners of damaging impacts, called with the rounded impact value. Subscribing
// allocates; raising does not.
class OnDamage {
public:
    using Fn = void (*)(void* self, float damage);
    // Once per self; a repeat is ignored.
    void subscribe(void* self, Fn fn) {
        for (auto& l : listeners_)
            if (l.self == self) return;
        listeners_.push_back({self, fn});
    }
    void unsubscribe(void* self) {
        std::erase_if(listeners_, [self](const Listener& l) { return l.self == self; });
    }
    bool empty() const { return listeners_.empty(); }
    void operator()(float damage) const {
        for (const auto& l : listeners_) l.fn(l.self, damage);
    }

private:
    struct Listener { void* self; Fn fn; };
    std::vector<Listener> listeners_;
};

// The player's vehicle damage: hard impacts fill the health bar, a wreck or the finish
// ends the run.
class CarDamage : public rb::Component {
public:
    static inline OnDamage _OnDamage;
    static inline float carDamage = 0;   ///< 0 intact, above 100 wrecked

    rb::Node* CarSoundSystem = nullptr;  ///< engine sound, silenced when the run ends
    rb::Vec3 arrowPos{0, 2, -1.5f};      ///< checkpoint pointer's local position

    void onStart() override;
    void onContact(const rb::Contact& c) override;
    void onTrigger(const rb::TriggerEvent& e) override;
    void onDisable() override;
    void WinDelay();
    void FailedDelay();

    // The impact rule on its own: relative speed in, damage added and run ended.
    void impact(float relativeSpeed);
    void trigger(rb::Node& volume);

    static void describe(rb::TypeBuilder<CarDamage>& t);
};
