// The status-bar message: an ordinary message clears itself after 4 seconds unless a newer one
// came in between; an error stays until replaced.

#include "kelto-ui/shell/view.hpp"

#include <QPointer>

#include <chrono>

namespace kelto {

namespace {
constexpr std::chrono::seconds kStatusLifetime{4};
}

void KeltoAppView::set_status(std::string text, bool is_error) {
    status_generation += 1;
    status = StatusMessage{std::move(text), is_error};
    notify();
    if (is_error) return;
    clear_status_after_timeout(status_generation);
}

void KeltoAppView::set_status_text(std::string_view text, bool is_error) { set_status(std::string(text), is_error); }

void KeltoAppView::clear_status_after_timeout(std::uint64_t generation) {
    // The generation stands in for cancelling the timer: only the newest message's timer clears.
    QPointer<KeltoAppView> weak(this);
    services_.run_after(*this, kStatusLifetime, [weak, generation] {
        if (!weak || weak->status_generation != generation) return;
        weak->status.reset();
        weak->notify();
    });
}

}  // namespace kelto
