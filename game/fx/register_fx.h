#pragma once
// Registers the scene utilities' component types.
void registerFxTypes();
