#pragma once
// Fixed-size blocks for sequence coroutine frames. The engine sizes the pool when it is
// made; the storage then lives as long as the process, so a frame freed after its engine
// is gone still goes back to the right place.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace rb {

class SequencePool {
public:
    static constexpr std::size_t kBlockSize = 1024;  // the game's largest frame is well under
    static constexpr std::size_t kDefaultBlocks = 32;

    // Grows to `blocks` blocks; kept as it is while any block is taken.
    void reserve(std::size_t blocks);
    void* take(std::size_t size);
    void give(void* p, std::size_t size) noexcept;

    std::size_t capacity() const { return blocks_; }
    std::size_t inUse() const { return blocks_ - freeCount_; }
    // Frames that came from the heap instead: larger than a block, or the pool was full.
    std::uint64_t heapFrames() const { return heapFrames_; }

private:
    bool owns(const void* p) const;
    std::unique_ptr<std::byte[]> storage_;
    std::unique_ptr<std::uint32_t[]> free_;  // stack of free block indices
    std::size_t blocks_ = 0;
    std::size_t freeCount_ = 0;
    std::uint64_t heapFrames_ = 0;
    bool warned_ = false;
};

// The process's pool; sequences run on the main thread only.
SequencePool& sequencePool();

}  // namespace rb
