#pragma once
// Android system services as the game sees them: the current activity, its package
// manager and the intents it starts. The calls are the platform's own (names included),
// reduced to what the game uses: the installed packages, a send intent with its action,
// type, text extras and target package, and the chooser that wraps it.
//
// All calls come from the main thread. startActivity returns at once; what the intent
// opens (a chooser, another app) comes to the front and takes the input focus from the
// game until the player returns (Component::onFocus, App::focused).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rb {

class Intent {
public:
    static constexpr std::string_view ACTION_SEND = "android.intent.action.SEND";
    static constexpr std::string_view ACTION_CHOOSER = "android.intent.action.CHOOSER";
    static constexpr std::string_view EXTRA_SUBJECT = "android.intent.extra.SUBJECT";
    static constexpr std::string_view EXTRA_TEXT = "android.intent.extra.TEXT";
    static constexpr std::string_view EXTRA_TITLE = "android.intent.extra.TITLE";

    Intent& setAction(std::string_view a) { action_ = a; return *this; }
    Intent& setType(std::string_view t) { type_ = t; return *this; }
    // A text extra; putting a key again replaces its value.
    Intent& putExtra(std::string_view key, std::string_view value);
    // Only this package may receive the intent (empty: any).
    Intent& setPackage(std::string_view p) { package_ = p; return *this; }

    const std::string& getAction() const { return action_; }
    const std::string& getType() const { return type_; }
    const std::string& getPackage() const { return package_; }
    // The extra's value, or empty when absent.
    std::string getStringExtra(std::string_view key) const;
    bool hasExtra(std::string_view key) const;

    // A chooser asking the player which app handles target, under the title.
    static Intent createChooser(const Intent& target, std::string_view title);
    // The intent a chooser wraps, or null.
    const Intent* chooserTarget() const { return target_.get(); }

private:
    std::string action_, type_, package_;
    std::vector<std::pair<std::string, std::string>> extras_;
    std::shared_ptr<const Intent> target_;
};

struct PackageInfo {
    std::string packageName;
};

class PackageManager {
public:
    static constexpr int GET_ACTIVITIES = 1;
    virtual ~PackageManager() = default;
    // The packages installed on the device (flags as the platform defines them).
    virtual std::vector<PackageInfo> getInstalledPackages(int flags) = 0;
};

class Activity {
public:
    virtual ~Activity() = default;
    virtual PackageManager& getPackageManager() = 0;
    virtual void startActivity(const Intent& intent) = 0;
};

class AndroidRuntime {
public:
    virtual ~AndroidRuntime() = default;
    // The activity the game runs in ("currentActivity"), or null where there is none.
    virtual Activity* currentActivity() = 0;
};
AndroidRuntime& android();

// ---- inline bodies ----

inline Intent& Intent::putExtra(std::string_view key, std::string_view value) {
    for (auto& [k, v] : extras_)
        if (k == key) {
            v = value;
            return *this;
        }
    extras_.emplace_back(key, value);
    return *this;
}

inline std::string Intent::getStringExtra(std::string_view key) const {
    for (const auto& [k, v] : extras_)
        if (k == key) return v;
    return {};
}

inline bool Intent::hasExtra(std::string_view key) const {
    for (const auto& kv : extras_)
        if (kv.first == key) return true;
    return false;
}

inline Intent Intent::createChooser(const Intent& target, std::string_view title) {
    Intent c;
    c.setAction(ACTION_CHOOSER);
    c.putExtra(EXTRA_TITLE, title);
    c.target_ = std::make_shared<const Intent>(target);
    return c;
}

}  // namespace rb
