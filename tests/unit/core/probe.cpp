/*
 * Registers the two test components under the names content files use.
 */
#include "tests/unit/core/probe.h"

namespace coretest {

void registerTypes() {
    rb::registerComponent<Probe>("Probe");
    rb::registerComponent<Kinds>("Kinds");
}

}  // namespace coretest
