/*
 * Runs shell commands and reads files for the tests; each call waits until the command has ended.
 */
#include "tests/support/process.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rbtest {

int runStatus(const std::string& cmd) {
    int rc = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code; a command ended by a signal gives -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string runOutput(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// command -v is built into the shell and exits with 0 when the name is found.
bool haveTool(const std::string& name) { return runStatus("command -v " + name + " >/dev/null 2>&1") == 0; }

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace rbtest
