#pragma once
// Registers every component type of the game with the runtime; safe to call repeatedly.
void registerGameTypes();
