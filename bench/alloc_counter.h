#pragma once
// Counts heap allocations made by the whole process, for the zero-allocation figures.
// With RB_ALLOC_TRACE=1 in the environment, every allocation made while tracing is on
// (traceAllocations(true)) also prints its call stack to stderr, to find where it comes
// from: `addr2line -f -C -e BINARY OFFSET` names the frames of our own binary.
#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace rbbench {
inline std::atomic<long long> g_allocations{0};
inline std::atomic<bool> g_tracing{false};
inline long long allocations() { return g_allocations.load(std::memory_order_relaxed); }
void traceAllocations(bool on);
// While tracing: names a frame that allocated, after the stacks of its allocations.
void frameAllocations(long long frame, long long count);
}  // namespace rbbench

// Define RB_COUNT_ALLOCATIONS in exactly one source file of a benchmark or test.
#ifdef RB_COUNT_ALLOCATIONS
#include <execinfo.h>
#include <stdlib.h>

#include <cstdio>
#include <unistd.h>

#include <new>

namespace rbbench {
namespace {
thread_local bool t_inTrace = false;
bool traceWanted() {
    static const bool wanted = [] {
        const char* v = std::getenv("RB_ALLOC_TRACE");
        return v && *v && *v != '0';
    }();
    return wanted;
}
void printStack() {
    if (t_inTrace) return;
    t_inTrace = true;
    void* frames[48];
    int n = backtrace(frames, 48);
    static const char kHead[] = "== allocation\n";
    (void)!write(2, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(frames, n, 2);
    t_inTrace = false;
}
}  // namespace

void traceAllocations(bool on) {
    if (on && traceWanted()) {
        // The first backtrace loads the unwinder, which allocates: done before tracing.
        void* f[2];
        t_inTrace = true;
        backtrace(f, 2);
        t_inTrace = false;
    }
    g_tracing.store(on && traceWanted(), std::memory_order_relaxed);
}

void frameAllocations(long long frame, long long count) {
    if (!count || !g_tracing.load(std::memory_order_relaxed)) return;
    char line[64];
    int n = std::snprintf(line, sizeof line, "== frame %lld: %lld allocations\n", frame, count);
    if (n > 0) (void)!write(2, line, static_cast<std::size_t>(n));
}
}  // namespace rbbench

// Out of line, so the compiler does not pair the inlined free() with operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((noinline)) void* operator new(std::size_t n) {
    rbbench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (rbbench::g_tracing.load(std::memory_order_relaxed)) rbbench::printStack();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n) { return operator new(n); }
// Every form, so none is left to another allocator (a sanitizer's would see its blocks
// freed by free()) and none goes uncounted.
__attribute__((noinline)) void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    rbbench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (rbbench::g_tracing.load(std::memory_order_relaxed)) rbbench::printStack();
    return std::malloc(n ? n : 1);
}
__attribute__((noinline)) void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
__attribute__((noinline)) void* operator new(std::size_t n, std::align_val_t a) {
    rbbench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (rbbench::g_tracing.load(std::memory_order_relaxed)) rbbench::printStack();
    const std::size_t al = static_cast<std::size_t>(a) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(a);
    void* p = nullptr;
    if (posix_memalign(&p, al, n ? n : 1) == 0) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
__attribute__((noinline)) void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return operator new(n, a);
    } catch (...) {
        return nullptr;
    }
}
__attribute__((noinline)) void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept {
    return operator new(n, a, t);
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif
