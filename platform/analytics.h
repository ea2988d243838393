#pragma once
// Two analytics services. rb::analytics() takes the game's custom events with integer
// parameters; rb::measurement() takes the standard app-open and ad-impression events of
// the second service. Both write to one event log in the data folder, each entry saying
// which service sent it; an entry is on disk before the call returns.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace rb {

struct EventParam {
    std::string_view name;
    int value = 0;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void logEvent(std::string_view name, std::span<const EventParam> params) = 0;

    void logEvent(std::string_view name) { logEvent(name, std::span<const EventParam>{}); }
    void logEvent(std::string_view name, std::string_view param, int value) {
        const EventParam p{param, value};
        logEvent(name, std::span<const EventParam>(&p, 1));
    }
    void logEvent(std::string_view name, std::initializer_list<EventParam> params) {
        logEvent(name, std::span<const EventParam>(params.begin(), params.size()));
    }
};
Analytics& analytics();

struct AdImpression {
    std::string_view network;  // "primary" or "video"
    std::string_view format;   // adFormatName() of the ad
    std::string_view adUnit;
    std::int64_t valueMicros = 0;
    std::string_view currency;
};

class Measurement {
public:
    virtual ~Measurement() = default;
    virtual void trackAppOpen() = 0;
    virtual void trackAdImpression(const AdImpression& impression) = 0;
};
Measurement& measurement();

}  // namespace rb
