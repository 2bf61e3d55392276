#pragma once
// Unbounded multi-producer, single-consumer channel. Senders never block; the receiver drains
// without blocking and learns when the last sender is gone. A wake-up callback, set by the
// receiving side, runs after every send and once at closure so a UI loop can schedule a drain
// instead of polling.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kelto {

template <class T>
class Sender;
template <class T>
class Receiver;

namespace channel_detail {

template <class T>
struct Shared {
    std::mutex mutex;
    std::deque<T> queue;
    int senders = 1;
    bool receiver_alive = true;
    std::shared_ptr<std::function<void()>> wakeup;  // shared so it can be called outside the lock

    void wake(std::unique_lock<std::mutex>& lock) {
        auto callback = wakeup;
        lock.unlock();
        if (callback && *callback) (*callback)();
    }
};

}  // namespace channel_detail

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel();

// Copyable: every copy counts as one sender. The channel closes when the last copy is destroyed.
template <class T>
class Sender {
public:
    Sender(const Sender& other) : shared_(other.shared_) {
        if (shared_) {
            std::lock_guard lock(shared_->mutex);
            ++shared_->senders;
        }
    }
    Sender(Sender&& other) noexcept : shared_(std::move(other.shared_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~Sender() { release(); }

    // Queues the value; false when the receiver is gone (the value is dropped).
    bool send(T value) const {
        std::unique_lock lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->queue.push_back(std::move(value));
        shared_->wake(lock);
        return true;
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();
    explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

    void release() {
        if (!shared_) return;
        std::unique_lock lock(shared_->mutex);
        if (--shared_->senders == 0) shared_->wake(lock);
        shared_.reset();
    }

    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// Move-only; one per channel.
template <class T>
class Receiver {
public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        shared_->receiver_alive = false;
        shared_->wakeup.reset();
        shared_->queue.clear();
    }

    // The oldest queued value, or nothing when the queue is empty right now.
    std::optional<T> try_receive() {
        std::lock_guard lock(shared_->mutex);
        if (shared_->queue.empty()) return std::nullopt;
        T value = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        return value;
    }

    // True once every sender is gone and every value has been received.
    bool is_closed() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->senders == 0 && shared_->queue.empty();
    }

    // Runs after every send and once when the last sender goes, on the thread that did it.
    // Runs once at once when values are already queued or the channel is already closed.
    void set_wakeup(std::function<void()> callback) {
        std::unique_lock lock(shared_->mutex);
        shared_->wakeup = std::make_shared<std::function<void()>>(std::move(callback));
        if (!shared_->queue.empty() || shared_->senders == 0) shared_->wake(lock);
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();
    explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace kelto
