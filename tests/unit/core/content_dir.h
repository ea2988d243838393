#pragma once
// The content-folder helper lives in tests/support; this name stays for the wheel rig.
#include "tests/support/content_dir.h"

namespace coretest {
using rbtest::ContentDir;
}  // namespace coretest
