#pragma once
// Game time, fixed steps, and timed sequences as coroutines.
//
// A sequence is started by a component (Component::startSequence) and runs at once up
// to its first co_await. Waits on game time, on the next frame and on a condition stand
// still while the time scale is 0; waits on real time do not.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace rb {

class Time {
public:
    float timeScale() const { return scale_; }
    void setTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
    // Frame duration in game time; inside a physics step, the fixed step.
    float deltaTime() const { return inPhysics_ ? fixedDelta_ * scaleIfRunning() : delta_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float fixedDeltaTime() const { return fixedDelta_; }
    void setFixedDeltaTime(float s) { if (s > 0) fixedDelta_ = s; }
    double time() const { return time_; }              // game seconds since start
    double unscaledTime() const { return unscaledTime_; }
    std::uint64_t frameCount() const { return frameCount_; }
    int targetFrameRate() const { return targetFrameRate_; }  // -1: no cap
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int maxStepsPerFrame() const { return maxSteps_; }
    void setMaxStepsPerFrame(int n) { if (n > 0) maxSteps_ = n; }
    bool inPhysicsStep() const { return inPhysics_; }

private:
    friend class Engine;
    float scaleIfRunning() const { return scale_ > 0 ? 1.0f : 0.0f; }
    float scale_ = 1;
    float delta_ = 0;
    float unscaledDelta_ = 0;
    float fixedDelta_ = 0.02f;
    double time_ = 0;
    double unscaledTime_ = 0;
    std::uint64_t frameCount_ = 0;
    int targetFrameRate_ = -1;
    int maxSteps_ = 8;
    bool inPhysics_ = false;
};
Time& time();

// Fixed steps owed for a frame: adds dt to the accumulator, returns how many steps to
// run, and drops owed time beyond the cap so a slow machine slows the game down
// instead of spiralling.
int fixedStepsOwed(double& accumulator, double dt, double step, int maxSteps);

// One seeded generator for every game draw.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint32_t next();
    int range(int minInclusive, int maxExclusive);     // [min, max); min when empty
    float range(float minInclusive, float maxInclusive); // [min, max]
    float value() { return range(0.0f, 1.0f); }
private:
    std::uint64_t state_ = 0, inc_ = 0;
};
Random& random();

// ---- sequences ----
enum class WaitKind : std::uint8_t { None, GameSeconds, RealSeconds, Frame, Condition };

namespace detail {
// Sequence frames come from the engine's pool of fixed-size blocks, so starting one in
// play allocates nothing; a frame too large for a block, or one asked for when every
// block is taken, comes from the heap.
void* sequenceFrameAlloc(std::size_t size);
void sequenceFrameFree(void* p, std::size_t size) noexcept;
}  // namespace detail

class Sequence {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;                 // game or real time at which the wait ends
        std::uint64_t frame = 0;          // frame count at which a frame wait was made
        void* cond = nullptr;
        bool (*condFn)(void*) = nullptr;
        std::exception_ptr error;

        static void* operator new(std::size_t size) { return detail::sequenceFrameAlloc(size); }
        static void operator delete(void* p, std::size_t size) noexcept { detail::sequenceFrameFree(p, size); }

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    ~Sequence() { reset(); }
    Handle release() { return std::exchange(h_, {}); }

private:
    void reset() { if (h_) h_.destroy(); h_ = {}; }
    Handle h_{};
};

namespace detail {
double gameTimeNow();
double realTimeNow();
std::uint64_t frameNow();
}  // namespace detail

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = WaitKind::GameSeconds;
        h.promise().until = detail::gameTimeNow() + seconds;
    }
    void await_resume() const noexcept {}
};
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = WaitKind::RealSeconds;
        h.promise().until = detail::realTimeNow() + seconds;
    }
    void await_resume() const noexcept {}
};
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = WaitKind::Frame;
        h.promise().frame = detail::frameNow();
    }
    void await_resume() const noexcept {}
};
template <class F>
struct WaitUntil {
    F fn;
    bool await_ready() { return fn(); }
    void await_suspend(Sequence::Handle h) noexcept {
        h.promise().wait = WaitKind::Condition;
        h.promise().cond = this;
        h.promise().condFn = [](void* p) -> bool { return static_cast<WaitUntil*>(p)->fn(); };
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds seconds(float s) { return {s}; }
inline WaitRealSeconds realSeconds(float s) { return {s}; }
inline WaitFrame nextFrame() { return {}; }
template <class F> WaitUntil<F> until(F f) { return {std::move(f)}; }

}  // namespace rb
