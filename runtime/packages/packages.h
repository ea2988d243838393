#pragma once
namespace rb {
// Registers the component types of every package in this build; safe to call repeatedly.
void registerPackageTypes();
}  // namespace rb
