#pragma once
// Script probes of the gameplay scene ("print gameplay"); see README.
void registerGameplayProbes();
