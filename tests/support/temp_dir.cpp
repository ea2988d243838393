#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace rbtest {

namespace {

namespace fs = std::filesystem;

// Children inherit the environment, and so the root.
constexpr const char* kRootVariable = "RB_TEST_TEMP_ROOT";

std::string makeUnique(const fs::path& parent, const std::string& prefix) {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        fs::path p = parent / (prefix + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p.string();
    }
    throw std::runtime_error("cannot create a temporary folder in " + parent.string());
}

struct Root {
    std::string path;
    pid_t owner = 0;  // the process that made it; a fork shares this and must not remove it
    ~Root() { remove(); }
    void remove() {
        if (path.empty() || owner != getpid()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
        unsetenv(kRootVariable);
        path.clear();
        owner = 0;
    }
};

Root& root() {
    static Root r;
    return r;
}

}  // namespace

const std::string& tempRoot() {
    Root& r = root();
    std::error_code ec;
    if (!r.path.empty() && fs::is_directory(r.path, ec)) return r.path;
    if (const char* inherited = std::getenv(kRootVariable); inherited && *inherited && fs::is_directory(inherited, ec)) {
        r.path = inherited;  // a child's: the test process that made it removes it
        r.owner = 0;
        return r.path;
    }
    r.path = makeUnique(fs::temp_directory_path(), "ridgeback-tests-");
    r.owner = getpid();
    setenv(kRootVariable, r.path.c_str(), 1);
    return r.path;
}

void removeTempRoot() { root().remove(); }

TempDir::TempDir() : path_(makeUnique(tempRoot(), "ridgeback-test-")) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace rbtest
