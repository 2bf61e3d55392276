#pragma once
// The settings card: soft wrap, ignored folders, font size, the AI model's keep-alive and the AI
// commit engine, each changed by a button; the configuration folder in the footer. It holds no
// copy of the settings: every frame shows the values it is given.

#include "kelto-config/settings.hpp"
#include "kelto-kit/surface.hpp"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;

namespace kelto {

class Button;

class SettingsCard : public Surface {
public:
    struct Listeners {
        std::function<void()> close;
        std::function<void()> toggle_wrap;
        std::function<void()> toggle_ignored;
        std::function<void()> font_dec;
        std::function<void()> font_inc;
        std::function<void(std::uint64_t secs)> keep_alive;
        std::function<void(BackendMode mode)> engine;
        std::function<void()> free_vram;
    };
    SettingsCard(Listeners listeners, QWidget* parent = nullptr);

    void show_state(const Settings& settings, const QString& config_dir);

private:
    Button* wrap_;
    Button* ignored_;
    QLabel* font_text_;
    QLabel* keep_alive_text_;
    std::vector<Button*> keep_alive_buttons_;
    std::vector<Button*> engine_buttons_;
    QLabel* footer_;
};

}  // namespace kelto
