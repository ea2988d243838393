/*
 * Hands out coroutine frames from an array of equal blocks with a stack of free indices, and falls
 * back to the heap when a frame is too large or no block is free. On return, the address alone
 * decides where a frame came from.
 */
#include "runtime/core/sequence_pool.h"

#include <functional>
#include <new>
#include <string>

#include "platform/engine/app.h"
#include "platform/engine/time.h"

namespace rb {

SequencePool& sequencePool() {
    static SequencePool pool;
    return pool;
}

void SequencePool::reserve(std::size_t blocks) {
    // Replacing the storage would leave taken blocks dangling, so it only grows while idle.
    if (blocks <= blocks_ || inUse() != 0) return;
    storage_.reset(new std::byte[blocks * kBlockSize]);
    free_.reset(new std::uint32_t[blocks]);
    blocks_ = blocks;
    freeCount_ = blocks;
    // Lowest index on top, so a quiet run reuses the same few blocks.
    for (std::size_t i = 0; i < blocks; ++i) free_[i] = static_cast<std::uint32_t>(blocks - 1 - i);
}

bool SequencePool::owns(const void* p) const {
    // Compared as integers: the pointer may belong to no array of ours at all.
    auto a = reinterpret_cast<std::uintptr_t>(p);
    auto lo = reinterpret_cast<std::uintptr_t>(storage_.get());
    return storage_ && a >= lo && a < lo + blocks_ * kBlockSize;
}

void* SequencePool::take(std::size_t size) {
    // After reserve(32) the top entry, free_[31], is 0, so the first frame gets block 0 and the
    // next one block 1, at byte 1024.
    if (size <= kBlockSize && freeCount_ > 0) return storage_.get() + std::size_t{free_[--freeCount_]} * kBlockSize;
    ++heapFrames_;
    // Warns once per process, while heapFrames_ goes on counting.
    if (!warned_) {
        warned_ = true;
        logWarn("sequence", size > kBlockSize
                                ? "a sequence frame of " + std::to_string(size) + " bytes is larger than a pool block (" +
                                      std::to_string(kBlockSize) + "): taken from the heap"
                                : "every one of the " + std::to_string(blocks_) +
                                      " sequence frame blocks is taken: frames now come from the heap");
    }
    return ::operator new(size);
}

void SequencePool::give(void* p, std::size_t size) noexcept {
    if (!owns(p)) {
        ::operator delete(p, size);
        return;
    }
    // Byte offset to block number: 3072 / 1024 is block 3.
    auto index = static_cast<std::uint32_t>((static_cast<std::byte*>(p) - storage_.get()) / kBlockSize);
    free_[freeCount_++] = index;
}

namespace detail {
void* sequenceFrameAlloc(std::size_t size) { return sequencePool().take(size); }
void sequenceFrameFree(void* p, std::size_t size) noexcept { sequencePool().give(p, size); }
}  // namespace detail

}  // namespace rb
