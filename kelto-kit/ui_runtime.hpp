#pragma once
// Running work on the UI thread and in the background.
//
// spawn_ui_task queues a callable on the UI thread from any thread. run_after is a one-shot UI
// timer that does nothing when its owner is gone. receive_on_ui drains a channel on the UI thread
// whenever something arrives. Background jobs go through JobRunner (job_runner.hpp).

#include "kelto-platform/channel.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelto {

// Runs task on the UI thread on a later turn of the event loop; callable from any thread.
void spawn_ui_task(std::function<void()> task);

// Runs task once on the UI thread after delay, unless owner has been destroyed by then.
void run_after(QObject& owner, std::chrono::milliseconds delay, std::function<void()> task);

// A call made at most once per turn of the event loop however often it is requested, the way a
// view coalesces its redraw requests into one render. UI thread only; destroyed with its owner.
class CoalescedTask : public QObject {
public:
    CoalescedTask(QObject& owner, std::function<void()> task) : QObject(&owner), task_(std::move(task)) {}

    void request();
    bool is_pending() const { return pending_; }

private:
    std::function<void()> task_;
    bool pending_ = false;
};

namespace detail {

// Owns a channel's receiving end for as long as its owner lives.
template <class T>
class ChannelPump : public QObject {
public:
    ChannelPump(QObject* owner, Receiver<T> receiver, std::function<void(T)> on_value, std::function<void()> on_closed)
        : QObject(owner), receiver_(std::move(receiver)), on_value_(std::move(on_value)), on_closed_(std::move(on_closed)) {}

    void drain() {
        const QPointer<QObject> self(this);  // a handler may destroy the owner, and this with it
        while (auto value = receiver_.try_receive()) {
            on_value_(std::move(*value));
            if (!self) return;
        }
        if (receiver_.is_closed() && !closed_) {
            closed_ = true;
            if (on_closed_) on_closed_();
            deleteLater();
        }
    }

    Receiver<T>& receiver() { return receiver_; }

private:
    Receiver<T> receiver_;
    std::function<void(T)> on_value_;
    std::function<void()> on_closed_;
    bool closed_ = false;
};

}  // namespace detail

// Delivers every value sent on the channel to on_value, in order, on the UI thread, then calls
// on_closed once the last sender is gone. Stops (and drops the receiver) when owner is destroyed.
template <class T>
void receive_on_ui(QObject& owner, Receiver<T> receiver, std::function<void(T)> on_value,
                   std::function<void()> on_closed = {}) {
    auto* pump = new detail::ChannelPump<T>(&owner, std::move(receiver), std::move(on_value), std::move(on_closed));
    QPointer<QObject> weak(pump);
    auto scheduled = std::make_shared<std::atomic<bool>>(false);
    // Many sends coalesce into one drain.
    pump->receiver().set_wakeup([weak, scheduled] {
        if (scheduled->exchange(true)) return;
        spawn_ui_task([weak, scheduled] {
            scheduled->store(false);
            if (weak) static_cast<detail::ChannelPump<T>*>(weak.data())->drain();
        });
    });
}

}  // namespace kelto
