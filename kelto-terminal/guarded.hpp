#pragma once
// A value behind a mutex whose lock breaks for good when a holder fails (throws) while holding
// it. Callers then skip the work that needs the value instead of failing themselves.

#include <mutex>
#include <utility>

namespace kelto {

template <class T>
class Guarded {
public:
    template <class... Args>
    explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

    // Runs fn(value) under the lock; false (and fn not run) when the lock is broken. An exception
    // from fn breaks the lock and is swallowed.
    template <class Fn>
    bool with(Fn&& fn) {
        std::lock_guard lock(mutex_);
        if (broken_) return false;
        try {
            std::forward<Fn>(fn)(value_);
            return true;
        } catch (...) {
            broken_ = true;
            return false;
        }
    }

private:
    std::mutex mutex_;
    bool broken_ = false;
    T value_;
};

}  // namespace kelto
