#pragma once
// The one rule for every rb::xxx() accessor: a service that is not there stops the
// program with a message naming the accessor and what sets the service up. A silent
// stand-in would hide the fault (progress read as a fresh install, sounds dropped).
// Header only: the store library uses it without linking the core.
#include <cstdio>
#include <cstdlib>

namespace rb {

[[noreturn]] inline void serviceMissing(const char* accessor, const char* setUpBy = "Runtime::create") {
    std::fprintf(stderr, "rb::%s() used before %s\n", accessor, setUpBy);
    std::fflush(stderr);
    std::abort();
}

template <class T>
T& serviceOrStop(T* service, const char* accessor, const char* setUpBy = "Runtime::create") {
    if (!service) serviceMissing(accessor, setUpBy);
    return *service;
}

}  // namespace rb
