#pragma once
// Assembles the runtime: the engine with every system this build has, the store, and
// the registered component types. The app and the test harness both start here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/engine.h"

namespace rb {

class InputState;
class UiSystem;
class SqliteStore;

struct RuntimeOptions {
    std::string contentDir;     // default: the source tree's content/
    std::string dataDir;        // empty: the user's data folder
    bool headless = true;
    std::uint64_t seed = 1;
    std::string buildList;      // content-relative; empty: scenes/build.json
    std::vector<std::string> scenes;  // content-relative scene files in place of the build list file
};

class Runtime {
public:
    // Null with a message when the store cannot be opened at all.
    static std::unique_ptr<Runtime> create(const RuntimeOptions& opt, std::string& error);
    ~Runtime();

    Engine& engine() { return *engine_; }
    InputState& input() { return *input_; }
    UiSystem& uiSystem() { return *ui_; }
    SqliteStore& storeImpl() { return *store_; }
    const std::string& storeReport() const { return storeReport_; }

private:
    Runtime() = default;
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<Engine> engine_;
    InputState* input_ = nullptr;
    UiSystem* ui_ = nullptr;
    std::string storeReport_;
};

// Component types of the runtime (UI controls and the like); safe to call repeatedly.
void registerRuntimeTypes();
std::string defaultContentDir();

}  // namespace rb
