#pragma once
// Writes a small content folder for a test: a build list and the given files.
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "tests/support/harness.h"

namespace rbtest {

class ContentDir {
public:
    explicit ContentDir(const std::map<std::string, std::string>& files) {
        for (auto& [rel, text] : files) write(rel, text);
    }
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::path p = std::filesystem::path(dir_.path()) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p);
        f << text;
        // A fixture that did not land would fail the test for a misleading reason.
        if (!f.flush()) throw std::runtime_error("cannot write the test content file " + p.string());
    }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

}  // namespace rbtest
