/*
 * Keeps a tree of volume groups as a flat list and turns each group's decibels into a linear gain
 * that includes its ancestors. Groups refer to their parent by index, and exposed parameters refer
 * to a group the same way, so positions in the list must stay fixed. Adding a group or setting a
 * volume runs recompute(). loadMixerFile() builds such a tree from JSON through the same
 * addGroup() and expose() calls, and returns a mixer only when it found no problem in the file.
 */
#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/engine/app.h"
#include "runtime/core/file_seam.h"
#include "runtime/core/json_text.h"
#include "platform/engine/audio.h"

namespace rb {

AudioMixer::AudioMixer() {
    // Index 0 is the root that findGroup() returns for an empty name; as it exists from the start,
    // a file that lists "master" itself is refused as a duplicate.
    groups_.push_back({"master", -1, 0});
    recompute();
}

int AudioMixer::findGroup(std::string_view name) const {
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AudioMixer::addGroup(std::string name, std::string_view parent, float volumeDb) {
    // The parent must already be in the list, which gives it a lower index than the child;
    // recompute() depends on that order.
    int p = findGroup(parent);
    if (p < 0 || findGroup(name) >= 0 || name.empty()) return -1;
    groups_.push_back({std::move(name), p, std::clamp(volumeDb, kSilentDb, 20.0f)});
    recompute();
    return static_cast<int>(groups_.size() - 1);
}

bool AudioMixer::expose(std::string parameter, std::string_view group) {
    int g = findGroup(group);
    if (g < 0) return false;
    // Exposing a known parameter again moves it to the new group instead of adding a second entry
    // that the lookups would never reach.
    for (auto& p : params_)
        if (p.name == parameter) { p.group = g; return true; }
    params_.push_back({std::move(parameter), g});
    return true;
}

bool AudioMixer::setFloat(std::string_view parameter, float db) {
    for (auto& p : params_) {
        if (p.name != parameter) continue;
        // std::clamp would let NaN through, since its comparisons are all false.
        if (db != db) db = kSilentDb;  // NaN
        groups_[static_cast<std::size_t>(p.group)].volumeDb = std::clamp(db, kSilentDb, 20.0f);
        recompute();
        return true;
    }
    logWarn("audio", "mixer " + path() + " has no parameter '" + std::string(parameter) + "'");
    return false;
}

bool AudioMixer::getFloat(std::string_view parameter, float& db) const {
    for (auto& p : params_)
        if (p.name == parameter) {
            db = groups_[static_cast<std::size_t>(p.group)].volumeDb;
            return true;
        }
    return false;
}

void AudioMixer::recompute() {
    // Parents come before their children, so one pass suffices.
    gains_.resize(groups_.size());
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        float g = dbToGain(groups_[i].volumeDb);
        // The 20 dB limit holds per group and not for the product: a group at 20 dB has gain 10,
        // and under a parent with gain 10 it ends at 100. A parent with gain 0 silences its whole
        // subtree.
        if (groups_[i].parent >= 0) g *= gains_[static_cast<std::size_t>(groups_[i].parent)];
        gains_[i] = g;
    }
}

// {"groups": [{"name", "parent" (default "master"), "volume" dB}], "exposed": {"param": "group"}}
std::unique_ptr<Asset> loadMixerFile(const std::string& full, const std::string& rel, std::string& error) {
    std::string text;
    if (!readFileBytes(full, text, error)) return nullptr;
    nlohmann::json j;
    if (!parseJson(text, j, error)) return nullptr;
    if (!j.is_object()) { error = "expected an object, found " + describeJson(j); return nullptr; }
    auto m = std::make_unique<AudioMixer>();
    std::string problems;
    // Problems are collected so that one load reports them together; a group refused below is
    // missing for later entries, so its children and exposed parameters are reported too.
    auto problem = [&](const std::string& p, const std::string& msg) {
        if (!problems.empty()) problems += "; ";
        problems += p + ": " + msg;
    };
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "groups" && it.key() != "exposed") problem("/" + it.key(), "unknown key");
    if (j.contains("groups")) {
        const auto& gs = j["groups"];
        if (!gs.is_array()) problem("/groups", "expected a list");
        else for (std::size_t i = 0; i < gs.size(); ++i) {
            std::string p = "/groups/" + std::to_string(i);
            const auto& g = gs[i];
            if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) { problem(p, "expected {\"name\": text, ...}"); continue; }
            std::string parent = g.value("parent", std::string("master"));
            float vol = 0;
            if (g.contains("volume")) {
                if (!g["volume"].is_number()) { problem(p + "/volume", "expected dB as a number"); continue; }
                vol = g["volume"].get<float>();
            }
            if (m->addGroup(g["name"].get<std::string>(), parent, vol) < 0)
                problem(p, "duplicate group or unknown parent '" + parent + "' (list parents first)");
        }
    }
    if (j.contains("exposed")) {
        const auto& ex = j["exposed"];
        if (!ex.is_object()) problem("/exposed", "expected {\"parameter\": \"group\"}");
        else for (auto it = ex.begin(); it != ex.end(); ++it) {
            if (!it.value().is_string() || !m->expose(it.key(), it.value().get<std::string>()))
                problem("/exposed/" + it.key(), "expected the name of a group");
        }
    }
    if (!problems.empty()) { error = problems; return nullptr; }
    m->setPath(rel);
    return m;
}

}  // namespace rb
