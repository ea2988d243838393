#include "runtime/services/analytics/analytics_log.h"
#include "runtime/core/service.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/services/script.h"

namespace rb {

namespace {

AnalyticsLog* g_active = nullptr;

std::string utcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[64];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return b;
}

}  // namespace

void setActiveAnalytics(AnalyticsLog* log) { g_active = log; }

Analytics& analytics() {
    return serviceOrStop<Analytics>(g_active, "analytics");
}

Measurement& measurement() {
    return serviceOrStop<Measurement>(g_active, "measurement");
}

AnalyticsLog::AnalyticsLog(std::string dataDir) : path_(std::move(dataDir) + "/" + kAnalyticsFileName) {}

AnalyticsLog::~AnalyticsLog() {
    shutdown();
    if (g_active == this) g_active = nullptr;
}

void AnalyticsLog::shutdown() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void AnalyticsLog::logEvent(std::string_view name, std::span<const EventParam> params) {
    std::string p = "{";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i) p += ',';
        p += jsonQuote(params[i].name);
        p += ':';
        p += std::to_string(params[i].value);
    }
    p += '}';
    write("analytics", name, p);
}

void AnalyticsLog::trackAppOpen() { write("measurement", "app_open", "{}"); }

void AnalyticsLog::trackAdImpression(const AdImpression& i) {
    std::string p = "{\"network\":" + jsonQuote(i.network) + ",\"format\":" + jsonQuote(i.format) +
                    ",\"ad_unit\":" + jsonQuote(i.adUnit) + ",\"value_micros\":" + std::to_string(i.valueMicros) +
                    ",\"currency\":" + jsonQuote(i.currency) + "}";
    write("measurement", "ad_impression", p);
}

void AnalyticsLog::write(std::string_view service, std::string_view name, const std::string& paramsJson) {
    Engine* e = Engine::current();
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", e ? e->timeState().unscaledTime() : 0.0);
    std::string line = std::string("{\"time\":") + t + ",\"utc\":\"" + utcNow() + "\",\"service\":" +
                       jsonQuote(service) + ",\"name\":" + jsonQuote(name) + ",\"params\":" + paramsJson + "}\n";
    logDebug("analytics", std::string(service) + " " + std::string(name) + " " + paramsJson);
    if (!file_ && !openFailed_) {
        file_ = std::fopen(path_.c_str(), "a");
        if (!file_) {
            openFailed_ = true;
            logWarn("analytics", "cannot open " + path_ + ": " + std::strerror(errno) + "; events go to the debug log only");
        }
    }
    if (!file_) return;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
        logWarn("analytics", "cannot write to " + path_ + ": " + std::strerror(errno));
}

}  // namespace rb
