/*
 * Builds the ads configuration by laying the values of a JSON file over built-in defaults, so a
 * missing file, an absent key or a refused value still leaves usable settings. Loading runs from
 * finding the file, through reading it, to parseAdsConfig, where a Parser walks the tree and
 * writes into the config in place. Problems are appended to the caller's error list with a path
 * such as /primary/banner/fill, and parsing goes on with the next key. The adapter and placement
 * lists are the exception to overlaying: a list given in the file replaces the default one.
 */
#include "runtime/services/ads/ads_config.h"

#include "runtime/core/json_text.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

namespace rb {

using json = nlohmann::ordered_json;  // keeps placements in file order

// Also the complete configuration when there is no file. Fields not named here keep the initial
// values of their structs.
AdsConfig defaultAdsConfig() {
    AdsConfig c;
    PrimaryAdsConfig& p = c.primary;
    p.adapters = {{"rb.ads.HouseAdapter", true, "house creatives", 0.1f}};
    p.banner = {.fill = 0.95f, .latency = {0.3f, 1.0f}, .valueMicros = 150};
    p.interstitial = {.fill = 0.9f, .latency = {0.5f, 2.0f}, .showFailure = 0.02f, .duration = 5, .closeAfter = 3,
                      .valueMicros = 2500};
    p.rewarded = {.fill = 0.85f, .latency = {1.0f, 3.0f}, .showFailure = 0.02f, .duration = 15, .skipAfter = 5,
                  .valueMicros = 9000};
    p.rewardedInterstitial = {.fill = 0.8f, .latency = {1.0f, 3.0f}, .showFailure = 0.02f, .duration = 10,
                              .skipAfter = 5, .valueMicros = 6000};
    p.appOpen = {.fill = 0.9f, .latency = {0.5f, 1.5f}, .showFailure = 0.02f, .duration = 5, .closeAfter = 2,
                 .valueMicros = 1800};
    // The last value of each placement is its rewarded flag. These two entries also serve as
    // templates in Parser::video, found there by name.
    VideoPlacementConfig v{"video", {.fill = 0.9f, .latency = {0.5f, 2.0f}, .showFailure = 0.02f, .duration = 5,
                                     .skipAfter = 3, .valueMicros = 2000}, false};
    VideoPlacementConfig r{"rewardedVideo", {.fill = 0.9f, .latency = {1.0f, 3.0f}, .showFailure = 0.02f,
                                             .duration = 15, .skipAfter = 5, .valueMicros = 8000}, true};
    c.video.placements = {v, r};
    return c;
}

namespace {

class Parser {
public:
    // Both arguments are kept by reference, so the file name and the error list must outlive the
    // parser.
    Parser(const std::string& file, std::vector<LoadError>& errors) : file_(file), errors_(errors) {}

    void error(const std::string& path, const std::string& msg) { errors_.push_back({file_, path, msg}); }

    // Reports every key of obj not in allowed; false when obj is not an object.
    bool object(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
        // Only a value that is not an object gives false. Unknown keys are reported and the result
        // is still true, so the known keys beside them are read.
        if (!obj.is_object()) {
            error(path, "expected an object, found " + describeJson(obj));
            return false;
        }
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            // Keys found in the file are escaped because they may hold characters that mean
            // something in a path; the fixed key names used elsewhere need no escaping.
            if (!ok) error(path + "/" + escapePointer(it.key()), "unknown key");
        }
        return true;
    }

    void number(const json& obj, const std::string& path, const char* key, float& out, double lo, double hi) {
        auto it = obj.find(key);
        // The readers below share this pattern: an absent key leaves out untouched without an
        // error, and a refused value leaves it untouched with one.
        if (it == obj.end()) return;
        std::string p = path + "/" + key;
        if (!it->is_number()) return error(p, "expected a number, found " + describeJson(*it));
        double v = it->get<double>();
        // Both ends are allowed, so a fill of 0 or 1 passes.
        if (v < lo || v > hi) return error(p, "expected a number in [" + fmt(lo) + ", " + fmt(hi) + "], found " + fmt(v));
        out = static_cast<float>(v);
    }

    void integer(const json& obj, const std::string& path, const char* key, long long& out, long long lo, long long hi) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        std::string p = path + "/" + key;
        // Decided by how the number is written: 5 passes, 5.0 is refused.
        if (!it->is_number_integer()) return error(p, "expected an integer, found " + describeJson(*it));
        long long v = it->get<long long>();
        if (v < lo || v > hi) return error(p, "expected an integer in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
        out = v;
    }

    void boolean(const json& obj, const std::string& path, const char* key, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_boolean()) return error(path + "/" + key, "expected true or false, found " + describeJson(*it));
        out = it->get<bool>();
    }

    void text(const json& obj, const std::string& path, const char* key, std::string& out, bool nonEmpty) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_string()) return error(path + "/" + key, "expected a text, found " + describeJson(*it));
        // Refusing the empty text keeps the value that out already had.
        if (nonEmpty && it->get<std::string>().empty()) return error(path + "/" + key, "expected a non-empty text");
        out = it->get<std::string>();
    }

    // A number, or [min, max] with 0 <= min <= max.
    void latency(const json& obj, const std::string& path, LatencyRange& out) {
        auto it = obj.find("latency");
        if (it == obj.end()) return;
        std::string p = path + "/latency";
        constexpr double kMax = 600;
        if (it->is_number()) {
            double v = it->get<double>();
            if (v < 0 || v > kMax) return error(p, "expected seconds in [0, 600], found " + fmt(v));
            // A single number is a fixed delay: 2 becomes the range 2 to 2.
            out.min = out.max = static_cast<float>(v);
            return;
        }
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return error(p, "expected seconds or [min, max] seconds, found " + describeJson(*it));
        double a = (*it)[0].get<double>(), b = (*it)[1].get<double>();
        // Three comparisons cover both ends, since 0 <= a, a <= b and b <= 600 bound each of them.
        // [0.5, 2] passes; [2, 0.5] is refused whole, so min never ends up above max through half
        // an update.
        if (a < 0 || b > kMax || a > b) return error(p, "expected 0 <= min <= max <= 600, found [" + fmt(a) + ", " + fmt(b) + "]");
        out.min = static_cast<float>(a);
        out.max = static_cast<float>(b);
    }

    // skipAfter: seconds, or null for "never".
    void skip(const json& obj, const std::string& path, float& out) {
        auto it = obj.find("skipAfter");
        if (it == obj.end()) return;
        // Null has to be handled before number(), which would report it as a wrong type. It is
        // stored as -1, a value the file cannot give as a number because the range there starts at
        // 0.
        if (it->is_null()) { out = -1; return; }
        number(obj, path, "skipAfter", out, 0, 3600);
    }

    // frequencyCap: {"impressions": N, "seconds": S}.
    void cap(const json& obj, const std::string& path, FrequencyCap& out) {
        auto it = obj.find("frequencyCap");
        if (it == obj.end()) return;
        const std::string cp = path + "/frequencyCap";
        if (!object(*it, cp, {"impressions", "seconds"})) return;
        // integer() works on a long long, so the count goes through a local that starts at the
        // current value; an absent or refused key then writes the same count back.
        long long n = out.impressions;
        integer(*it, cp, "impressions", n, 0, FrequencyCap::kMaxImpressions);
        out.impressions = static_cast<int>(n);
        // From one second to one day, 86400 seconds.
        number(*it, cp, "seconds", out.seconds, 1, 24 * 3600.0);
    }

    // Picks the list of keys that format() accepts without an error. Rewarded covers both the
    // rewarded and the rewarded interstitial formats.
    enum class Kind { Banner, Interstitial, Rewarded, AppOpen, Video };

    // The switch checks the keys for the given kind, then one shared series of reads fills f,
    // where an absent key changes nothing. maxAgeHours and rewardedFlag point at settings kept
    // outside AdFormatConfig and are null for formats that have none.
    void format(const json& obj, const std::string& path, Kind k, AdFormatConfig& f, float* maxAgeHours, bool* rewardedFlag) {
        bool ok = false;
        switch (k) {
            case Kind::Banner: ok = object(obj, path, {"fill", "latency", "valueMicros"}); break;
            case Kind::Interstitial:
                ok = object(obj, path, {"fill", "latency", "showFailure", "duration", "closeAfter", "expiry", "valueMicros"});
                break;
            case Kind::Rewarded:
                ok = object(obj, path, {"fill", "latency", "showFailure", "duration", "skipAfter", "expiry", "valueMicros", "reward"});
                break;
            case Kind::AppOpen:
                ok = object(obj, path, {"fill", "latency", "showFailure", "duration", "closeAfter", "maxAgeHours", "valueMicros"});
                break;
            case Kind::Video:
                ok = object(obj, path, {"fill", "latency", "showFailure", "duration", "skipAfter", "valueMicros", "rewarded"});
                break;
        }
        // Reached with false only when the value is not an object; the format then keeps the
        // settings it came with.
        if (!ok) return;
        number(obj, path, "fill", f.fill, 0, 1);
        latency(obj, path, f.latency);
        number(obj, path, "showFailure", f.showFailure, 0, 1);
        number(obj, path, "duration", f.duration, 0, 3600);
        number(obj, path, "closeAfter", f.closeAfter, 0, 3600);
        skip(obj, path, f.skipAfter);
        // The lower bound is above zero, so an expiry of 0 is refused; the upper one is seven
        // days, 604800 seconds.
        number(obj, path, "expiry", f.expiry, 0.001, 7 * 24 * 3600.0);
        integer(obj, path, "valueMicros", f.valueMicros, 0, 1000000000LL);
        // From 0.0001 hours, which is 0.36 seconds, to 720 hours, which is thirty days.
        if (maxAgeHours) number(obj, path, "maxAgeHours", *maxAgeHours, 0.0001, 24 * 30);
        if (rewardedFlag) boolean(obj, path, "rewarded", *rewardedFlag);
        if (auto it = obj.find("reward"); it != obj.end()) {
            std::string rp = path + "/reward";
            if (object(*it, rp, {"type", "amount"})) {
                text(*it, rp, "type", f.rewardType, true);
                // Same detour through a long long as in cap(); the limit of 1000000 makes the cast
                // back to int lossless.
                long long amount = f.rewardAmount;
                integer(*it, rp, "amount", amount, 0, 1000000);
                f.rewardAmount = static_cast<int>(amount);
            }
        }
    }

    void primary(const json& obj, const std::string& path, PrimaryAdsConfig& p) {
        if (!object(obj, path, {"initialization", "deviceId", "inspectorOpens", "currency", "banner", "interstitial",
                                "rewarded", "rewardedInterstitial", "appOpen", "frequencyCap"}))
            return;
        cap(obj, path, p.frequencyCap);
        if (auto it = obj.find("initialization"); it != obj.end()) {
            std::string ip = path + "/initialization";
            if (object(*it, ip, {"succeeds", "latency", "adapters"})) {
                boolean(*it, ip, "succeeds", p.initSucceeds);
                number(*it, ip, "latency", p.initLatency, 0, 600);
                if (auto a = it->find("adapters"); a != it->end()) {
                    if (!a->is_array()) {
                        error(ip + "/adapters", "expected a list, found " + describeJson(*a));
                    } else {
                        // A list in the file replaces the default adapters, and an empty one
                        // leaves none. A value that is not a list is reported above and the
                        // defaults stay.
                        p.adapters.clear();
                        for (std::size_t i = 0; i < a->size(); ++i) {
                            // The index counts skipped entries as well, so the path points at the
                            // entry's real position in the file.
                            std::string ap = ip + "/adapters/" + std::to_string(i);
                            const json& e = (*a)[i];
                            AdapterConfig ad;
                            if (!object(e, ap, {"name", "ready", "description", "latency"})) continue;
                            // Reported without dropping the entry, which is still added with its
                            // other values.
                            if (!e.contains("name")) error(ap, "missing key 'name'");
                            text(e, ap, "name", ad.name, true);
                            boolean(e, ap, "ready", ad.ready);
                            text(e, ap, "description", ad.description, false);
                            number(e, ap, "latency", ad.latency, 0, 600);
                            p.adapters.push_back(ad);
                        }
                    }
                }
            }
        }
        text(obj, path, "deviceId", p.deviceId, true);
        boolean(obj, path, "inspectorOpens", p.inspectorOpens);
        text(obj, path, "currency", p.currency, true);
        auto sub = [&](const char* key, Kind k, AdFormatConfig& f, float* maxAge) {
            // A format missing from the file keeps its defaults. The rewarded flag is null here
            // because only video placements carry one.
            if (auto it = obj.find(key); it != obj.end()) format(*it, path + "/" + key, k, f, maxAge, nullptr);
        };
        sub("banner", Kind::Banner, p.banner, nullptr);
        sub("interstitial", Kind::Interstitial, p.interstitial, nullptr);
        sub("rewarded", Kind::Rewarded, p.rewarded, nullptr);
        sub("rewardedInterstitial", Kind::Rewarded, p.rewardedInterstitial, nullptr);
        sub("appOpen", Kind::AppOpen, p.appOpen, &p.appOpenMaxAgeHours);
    }

    // defaults is a separate copy because v.placements is emptied before the built-in entries are
    // looked up.
    void video(const json& obj, const std::string& path, VideoAdsConfig& v, const VideoAdsConfig& defaults) {
        if (!object(obj, path, {"initialization", "placements", "frequencyCap"})) return;
        cap(obj, path, v.frequencyCap);
        if (auto it = obj.find("initialization"); it != obj.end()) {
            std::string ip = path + "/initialization";
            if (object(*it, ip, {"succeeds", "latency", "error", "message"})) {
                boolean(*it, ip, "succeeds", v.initSucceeds);
                number(*it, ip, "latency", v.initLatency, 0, 600);
                std::string e;
                // e stays empty when the key is absent or refused, and text() has already reported
                // a refusal. The last branch therefore complains only about a non-empty unknown
                // word, and initError keeps its value in all these cases.
                text(*it, ip, "error", e, true);
                if (e == "internal") v.initError = VideoAdsInitError::Internal;
                else if (e == "invalid-argument") v.initError = VideoAdsInitError::InvalidArgument;
                else if (e == "network-unavailable") v.initError = VideoAdsInitError::NetworkUnavailable;
                else if (!e.empty())
                    error(ip + "/error", "expected \"internal\", \"invalid-argument\" or \"network-unavailable\", found \"" + e + "\"");
                text(*it, ip, "message", v.initMessage, false);
            }
        }
        if (auto it = obj.find("placements"); it != obj.end()) {
            std::string pp = path + "/placements";
            if (!it->is_object()) {
                error(pp, "expected an object of placements by name, found " + describeJson(*it));
            } else {
                // Only the placements named in the file remain: one that lists just "video" drops
                // "rewardedVideo".
                v.placements.clear();
                for (auto p = it->begin(); p != it->end(); ++p) {
                    VideoPlacementConfig pc;
                    pc.name = p.key();
                    for (auto& d : defaults.placements)
                        if (d.name == pc.name) pc = d;
                    format(p.value(), pp + "/" + escapePointer(p.key()), Kind::Video, pc.ad, nullptr, &pc.rewarded);
                    // Added even when format() refused the value, so a known name with a broken
                    // body keeps its built-in settings.
                    v.placements.push_back(pc);
                }
            }
        }
    }

    static std::string fmt(double v) {
        // A stream prints 0.5 as "0.5", where std::to_string would give "0.500000" in the
        // messages.
        std::ostringstream s;
        s << v;
        return s.str();
    }

private:
    const std::string& file_;
    std::vector<LoadError>& errors_;
};

}  // namespace

AdsConfig parseAdsConfig(const std::string& text, const std::string& file, std::vector<LoadError>& errors) {
    AdsConfig c = defaultAdsConfig();
    // Copied before anything is parsed, so video() can look up built-in placements while c is
    // being changed.
    const AdsConfig defaults = c;
    // Set before parsing starts, so the early returns below carry the source too.
    c.source = file;
    json root;
    std::string msg;
    if (!parseJson(text, root, msg)) {
        // Text that is not valid JSON gives one error with an empty path, and the defaults are
        // returned whole.
        errors.push_back({file, "", msg});
        return c;
    }
    Parser p(file, errors);
    // The root's path is empty, so an unknown top-level key x is reported as /x. A root that is
    // not an object ends here with the defaults.
    if (!p.object(root, "", {"primary", "video", "autoComplete"})) return c;
    if (auto it = root.find("primary"); it != root.end()) p.primary(*it, "/primary", c.primary);
    if (auto it = root.find("video"); it != root.end()) p.video(*it, "/video", c.video, defaults.video);
    p.boolean(root, "", "autoComplete", c.autoComplete);
    return c;
}

AdsConfig loadAdsConfig(const std::string& path, std::vector<LoadError>& errors) {
    std::string text;
    if (!readTextFile(path, text)) {
        errors.push_back({path, "", "cannot open file"});
        // A file that cannot be read is an error, yet the caller still gets a full configuration,
        // with source naming the file that was tried.
        AdsConfig c = defaultAdsConfig();
        c.source = path;
        return c;
    }
    return parseAdsConfig(text, path, errors);
}

AdsConfig loadContentAdsConfig(const std::string& contentDir, std::vector<LoadError>& errors) {
    const std::string path = contentDir + "/config/ads.json";
    std::error_code ec;
    // Having no file is normal and adds no error. With the error_code form a failed check does not
    // throw and counts as no file.
    if (!std::filesystem::exists(path, ec)) return defaultAdsConfig();
    return loadAdsConfig(path, errors);
}

}  // namespace rb
