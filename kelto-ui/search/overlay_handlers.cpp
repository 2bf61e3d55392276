// Handlers of the overlay cards: quick open's and the palette's rows, the settings card's buttons.
// A card's action closes the overlay before it acts, so an action that opens another overlay
// leaves that one open.

#include "kelto-ui/search/settings_rules.hpp"
#include "kelto-ui/shell/view.hpp"

namespace kelto {

void KeltoAppView::close_overlay() {
    overlay = OverlayKind::None;
    notify();
}

void KeltoAppView::on_quick_open_row(std::filesystem::path path) {
    overlay = OverlayKind::None;
    notify();
    open_file(std::move(path));
}

void KeltoAppView::on_palette_row(std::string_view id) {
    overlay = OverlayKind::None;
    notify();
    run_command(id);
}

void KeltoAppView::on_set_ignored() { toggle_ignored_files(); }

void KeltoAppView::on_font_dec() {
    settings.font_size = font_size_decreased(settings.font_size);
    (void)save_settings(settings);  // the new value holds in memory even when it cannot be saved
    notify();
}

void KeltoAppView::on_font_inc() {
    settings.font_size = font_size_increased(settings.font_size);
    (void)save_settings(settings);
    notify();
}

void KeltoAppView::on_keep_alive(std::uint64_t secs) {
    settings.keep_alive_secs = secs;
    (void)save_settings(settings);
    notify();
}

void KeltoAppView::on_engine(BackendMode mode) {
    settings.backend_mode = mode;
    (void)save_settings(settings);
    notify();
}

void KeltoAppView::on_free_vram() { free_ai_vram(); }

}  // namespace kelto
