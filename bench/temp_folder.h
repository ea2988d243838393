#pragma once
// A private temporary folder for one benchmark run: content/ written from text, data/ for
// the store, anything else (scripts, loose scenes) beside them. Removed with everything in
// it when the object goes. A folder that cannot be made or written stops the benchmark:
// a figure measured over missing content would be meaningless.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "runtime/runtime.h"

namespace rbbench {

class TempFolder {
public:
    explicit TempFolder(std::string_view tag) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / ("rb-" + std::string(tag) + "-bench-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) fail("cannot make a temporary folder from " + tmpl);
        path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string content() const { return (path_ / "content").string(); }
    std::string data() const { return (path_ / "data").string(); }

    // Writes <folder>/<rel>, making the folders on the way.
    void write(const std::string& rel, const std::string& text) const {
        std::filesystem::path p = path_ / rel;
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        std::ofstream f(p, std::ios::binary);
        f << text;
        if (!f.flush()) fail("cannot write " + p.string());
    }
    void writeContent(const std::string& rel, const std::string& text) const { write("content/" + rel, text); }

    // content/ as a folder of links to the game's content folders: scenes a benchmark
    // writes there sit inside a content folder, as every scene must. Made once.
    std::string linkedContent() const {
        namespace fs = std::filesystem;
        const fs::path mine = path_ / "content";
        std::error_code ec;
        if (!fs::exists(mine / "scenes", ec)) {
            fs::create_directories(mine, ec);
            for (const auto& e : fs::directory_iterator(fs::absolute(rb::defaultContentDir())))
                fs::create_directory_symlink(e.path(), mine / e.path().filename(), ec);
        }
        return mine.string();
    }

    // A runtime over this folder's content/ and data/.
    rb::RuntimeOptions options(bool headless = true) const {
        rb::RuntimeOptions o;
        o.contentDir = content();
        o.dataDir = data();
        o.headless = headless;
        return o;
    }

private:
    [[noreturn]] static void fail(const std::string& what) {
        std::fprintf(stderr, "bench: %s\n", what.c_str());
        std::abort();
    }
    std::filesystem::path path_;
};

}  // namespace rbbench
