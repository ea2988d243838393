#pragma once
// Running the real program from tests: exit status, captured output, files it wrote.
#include <string>

namespace rbtest {

// Runs cmd through the shell; its exit status, or -1 when it did not exit normally.
int runStatus(const std::string& cmd);
// Runs cmd through the shell and returns what it wrote to stdout.
std::string runOutput(const std::string& cmd);
// Whether a program is on PATH.
bool haveTool(const std::string& name);
// The whole file, or empty when it cannot be read.
std::string slurp(const std::string& path);

}  // namespace rbtest
