#pragma once
// The event log of both analytics services: one JSON object per line in
// <data folder>/analytics.jsonl, appended and flushed line by line so a crash loses
// nothing already logged. Each line: {"time":run seconds,"utc":"...","service":...,
// "name":...,"params":{...}}.
#include <cstdio>
#include <string>

#include "platform/analytics.h"
#include "runtime/core/engine.h"

namespace rb {

inline constexpr const char* kAnalyticsFileName = "analytics.jsonl";

class AnalyticsLog final : public EngineSystem, public Analytics, public Measurement {
public:
    explicit AnalyticsLog(std::string dataDir);
    ~AnalyticsLog() override;

    using Analytics::logEvent;
    void logEvent(std::string_view name, std::span<const EventParam> params) override;
    void trackAppOpen() override;
    void trackAdImpression(const AdImpression& impression) override;

    const std::string& path() const { return path_; }
    void shutdown() override;

private:
    void write(std::string_view service, std::string_view name, std::string_view paramsJson);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool openFailed_ = false;
    std::string params_, line_, debug_;  // reused for every event
};

// Which log rb::analytics() and rb::measurement() use; null clears it.
void setActiveAnalytics(AnalyticsLog* log);

}  // namespace rb
