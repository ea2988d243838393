#pragma once
// Registers every component type of the game with the runtime; safe to call repeatedly.
// Also hands the runtime the reset below.
void registerGameTypes();

// Puts the game's state that survives scene loads back as a fresh process has it: the
// menu's choices, the run flags, the launch options, the counters a run carries. The
// runtime calls it at start-up; tests that run game code without a runtime call it too.
// Pointers to live objects are left alone: each object clears its own when destroyed.
void resetGameStatics();

// The command line's choices: the vehicle to spawn (-1: the stored one) and whether the
// route driver takes the player's vehicle, and the frame-rate readout forced on; set before
// the first scene loads.
void setLaunchChoices(int vehicle, bool autodrive, bool showFps = false);
// Plays this level next in this mode (0 levels, 1 the checkpoint time trial): what the
// level grid and the mode panel leave.
void chooseLevel(int level, int mode = 0);
