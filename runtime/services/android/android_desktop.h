#pragma once
// Android system services on the desktop: a stand-in that behaves as a phone would for
// what the game asks of it, without any Android runtime.
//
// - The installed packages are the list in content/config/android.json (a missing file
//   gives the default: the one messaging app the menu shares through). A malformed file
//   is reported as "file: /pointer: message" and leaves no package installed.
// - startActivity records the intent. A chooser opens the share sheet: in the window it
//   is drawn over the game (ShareSheet) with "Copy", "Open" and "Cancel"; headless it is
//   an invisible state that the script's "share" verb closes. While the sheet is up the
//   game has no input focus, as on a phone while the chooser is in front; closing the
//   sheet gives it back. Any other intent is recorded and logged, and opens nothing.
// - "Copy" puts the shared text on the system clipboard (headless: kept for the probe);
//   "Open" hands the app's web share link, with the text URL-encoded into it, to the
//   link opener, only when the link is http or https.
// It does not deliver intents to other programs, check intent types, or know about
// package visibility rules.
#include <memory>
#include <string>
#include <vector>

#include "platform/android_services.h"
#include "runtime/core/engine.h"

namespace rb {

class ShareSheet;

struct InstalledApp {
    std::string packageName;
    std::string label;     ///< what the share sheet calls it
    std::string webShare;  ///< link with "{text}" where the URL-encoded text goes; may be empty
};

struct AndroidConfig {
    std::vector<InstalledApp> installed;
};

AndroidConfig defaultAndroidConfig();
AndroidConfig parseAndroidConfig(const std::string& text, const std::string& file, std::vector<LoadError>& errors);
// content/config/android.json, or the default when the file does not exist.
AndroidConfig loadContentAndroidConfig(const std::string& contentDir, std::vector<LoadError>& errors);

// Every byte but the unreserved ones (letters, digits, "-._~") as %XX.
std::string urlEncode(std::string_view text);

class AndroidDesktop final : public EngineSystem, public AndroidRuntime, public Activity, public PackageManager {
public:
    AndroidDesktop(AndroidConfig config, bool headless);
    ~AndroidDesktop() override;

    // AndroidRuntime, Activity, PackageManager
    Activity* currentActivity() override { return this; }
    PackageManager& getPackageManager() override { return *this; }
    void startActivity(const Intent& intent) override;
    std::vector<PackageInfo> getInstalledPackages(int flags) override;

    // EngineSystem
    void readInput() override;
    void afterFrameSteps() override;
    void shutdown() override;

    // The sheet's buttons, on screen or from a script. False with the reason when no
    // sheet is up (or, for Open, the app has no web share link).
    enum class Action { Copy, Open, Cancel };
    bool act(Action a, std::string& why);

    bool sheetOpen() const { return sheetOpen_; }
    // The last intent started, and the chooser around it (null before any).
    const Intent* lastIntent() const { return last_ ? last_.get() : nullptr; }
    const InstalledApp* sheetApp() const;  // the app the sheet offers, or null
    // Activities started so far.
    int startCount() const { return starts_; }
    // What "Copy" put on the clipboard last.
    const std::string& copied() const { return copied_; }
    // {"sheet":..,"intent":{..},"copied":..} for the "share" probe.
    std::string stateJson() const;
    ShareSheet* overlay() const { return sheet_.get(); }

private:
    void close();
    const Intent& shared() const;  // the chooser's target, or the intent itself

    AndroidConfig cfg_;
    bool headless_ = true;
    bool sheetOpen_ = false;
    bool blocking_ = false;
    std::unique_ptr<Intent> last_;
    int starts_ = 0;
    std::string copied_;
    std::unique_ptr<ShareSheet> sheet_;
};

void setActiveAndroid(AndroidDesktop* a);
AndroidDesktop* activeAndroid();

// "share copy|open|cancel" and "print share".
void registerAndroidScriptVerbs();

}  // namespace rb
