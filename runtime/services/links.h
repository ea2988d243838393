#pragma once
// Opening links (store pages, more games, cross-promotion, web share). Engine::openUrl
// takes web links only (rb::isWebLink, the one rule for every link) and records each in
// Engine::openedUrls; a windowed run also hands it to the system through SDL, which
// starts the desktop's opener directly (no shell, so a link cannot inject a command).
// Headless runs and tests only record.
#include "runtime/core/engine.h"

namespace rb {

// Wires the system opener into the engine when it is not headless.
void installLinkOpener(Engine& e);
// The "print links" script probe: {"links":[...]} in the order opened.
void registerLinkProbes();

}  // namespace rb
