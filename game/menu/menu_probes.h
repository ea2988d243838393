#pragma once
// Script probes of the menu: `print showroom`, `print coins` (see README).
void registerMenuProbes();
