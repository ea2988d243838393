/*
 * Schedules one call on start that loads the scene after the active one: position 0 leads to 1.
 */
#include "game/flow/introLoader.h"

void introLoader::onStart() { invoke<&introLoader::LoadScene>(LoadingTime); }

void introLoader::LoadScene() { rb::scenes().load(rb::scenes().activePosition() + 1); }

void introLoader::describe(rb::TypeBuilder<introLoader>& t) {
    t.field("LoadingTime", &introLoader::LoadingTime).range(0, 600);
    t.op("LoadScene", &introLoader::LoadScene);
}
