/*
 * Turns each event into one JSON line appended to a file, and a shorter line for the debug log.
 * The public calls build or pass a parameter object, and write() wraps it with the times, service
 * and name. The text buffers are members shared by all calls, so two events must not be built at
 * once. The free functions hand out the log given to setActiveAnalytics(), which therefore has to
 * come first.
 */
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

// Writes the UTC time as 2026-12-24T10:06:03.120Z into b (at least 32 bytes).
void utcNow(char* b, std::size_t n) {
    using namespace std::chrono;
    // Seconds and milliseconds come from one reading of the clock; two readings could fall on
    // either side of a second.
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 11 print as 2024-12.
    std::snprintf(b, n, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
}

}  // namespace

void setActiveAnalytics(AnalyticsLog* log) { g_active = log; }

Analytics& analytics() {
    return serviceOrStop<Analytics>(g_active, "analytics");
}

Measurement& measurement() {
    return serviceOrStop<Measurement>(g_active, "measurement");
}

AnalyticsLog::AnalyticsLog(std::string dataDir) : path_(std::move(dataDir) + "/" + kAnalyticsFileName) {
    // An event is logged in play (a level's end, an ad shown): its line is built in
    // buffers made here, so logging one allocates nothing.
    params_.reserve(512);
    line_.reserve(1024);
    debug_.reserve(1024);
}

AnalyticsLog::~AnalyticsLog() {
    shutdown();
    // Another log may have been registered since; only this log's own registration is cleared.
    if (g_active == this) g_active = nullptr;
}

void AnalyticsLog::shutdown() {
    if (file_) std::fclose(file_);
    // Lets the destructor run shutdown() again without closing twice. An event logged after this
    // opens the file again, for appending.
    file_ = nullptr;
}

void AnalyticsLog::logEvent(std::string_view name, std::span<const EventParam> params) {
    params_.clear();
    params_ += '{';
    for (std::size_t i = 0; i < params.size(); ++i) {
        // A comma goes before all but the first, so a=1 and b=2 give {"a":1,"b":2}, and no
        // parameters give {}.
        if (i) params_ += ',';
        appendJsonQuoted(params_, params[i].name);
        char v[24];
        std::snprintf(v, sizeof v, ":%d", params[i].value);
        params_ += v;
    }
    params_ += '}';
    write("analytics", name, params_);
}

void AnalyticsLog::trackAppOpen() { write("measurement", "app_open", "{}"); }

void AnalyticsLog::trackAdImpression(const AdImpression& i) {
    params_.clear();
    params_ += "{\"network\":";
    appendJsonQuoted(params_, i.network);
    params_ += ",\"format\":";
    appendJsonQuoted(params_, i.format);
    params_ += ",\"ad_unit\":";
    appendJsonQuoted(params_, i.adUnit);
    char v[48];
    std::snprintf(v, sizeof v, ",\"value_micros\":%lld", static_cast<long long>(i.valueMicros));
    params_ += v;
    params_ += ",\"currency\":";
    appendJsonQuoted(params_, i.currency);
    params_ += '}';
    write("measurement", "ad_impression", params_);
}

// paramsJson goes in unescaped, so it must already be valid JSON. It may be a view of params_,
// which must stay unchanged in here.
void AnalyticsLog::write(std::string_view service, std::string_view name, std::string_view paramsJson) {
    Engine* e = Engine::current();
    char t[32], utc[40];
    // Without a running engine the time is logged as 0.000.
    std::snprintf(t, sizeof t, "%.3f", e ? e->timeState().unscaledTime() : 0.0);
    utcNow(utc, sizeof utc);
    line_.clear();
    line_ += "{\"time\":";
    line_ += t;
    line_ += ",\"utc\":\"";
    line_ += utc;
    line_ += "\",\"service\":";
    appendJsonQuoted(line_, service);
    line_ += ",\"name\":";
    appendJsonQuoted(line_, name);
    line_ += ",\"params\":";
    line_ += paramsJson;
    line_ += "}\n";
    debug_.clear();
    debug_ += service;
    debug_ += ' ';
    debug_ += name;
    debug_ += ' ';
    debug_ += paramsJson;
    logDebug("analytics", debug_);
    // Opened at the first event. A failed open is remembered, so it warns once and is not tried
    // for every event.
    if (!file_ && !openFailed_) {
        file_ = std::fopen(path_.c_str(), "a");
        if (!file_) {
            openFailed_ = true;
            logWarn("analytics", "cannot open " + path_ + ": " + std::strerror(errno) + "; events go to the debug log only");
        }
    }
    if (!file_) return;
    // A failed write only warns; the file stays open and the next event tries again.
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size() || std::fflush(file_) != 0)
        logWarn("analytics", "cannot write to " + path_ + ": " + std::strerror(errno));
}

}  // namespace rb
