#pragma once
// A fresh folder for a test, removed with all it holds on destruction. Needs nothing but
// the standard library, so any test can use it.
//
// Every folder is made inside one root per test process, which that process removes at
// exit. A child the test starts (a death test re-running its body, a fork that is killed)
// finds the root through the environment and makes its folders there too: it dies without
// running destructors, and the parent's exit still takes what it left.
#include <string>

namespace rbtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // A path inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The root the folders are made in (under the system's temporary folder), made on first use.
const std::string& tempRoot();
// Removes the root and everything in it now, if this process made it (done at exit); the
// next folder makes a new one.
void removeTempRoot();

}  // namespace rbtest
