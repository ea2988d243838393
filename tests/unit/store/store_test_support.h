#pragma once
// Helpers for store tests: a private folder per test, and a child process that does some
// work and is then killed without a chance to clean up.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

namespace rb::test {

using rbtest::TempDir;

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs body in a forked child, then SIGKILLs the child as soon as body has returned, so no
// destructor, atexit handler or buffered write of the child runs. The parent must not
// hold the store open across the fork. False if the child died before finishing body.
inline bool runThenKill(const std::function<void()>& body) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(ready[0]);
        alarm(30);  // never outlive a parent that failed to kill us
        body();
        const char done = 1;
        if (write(ready[1], &done, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char done = 0;
    const bool finished = read(ready[0], &done, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return finished && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace rb::test
