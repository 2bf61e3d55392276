#pragma once
// The records of the panels that the main view holds. Each holds what the frame reads of it;
// the panels that own them add the rest.

#include "kelto-git/diff.hpp"
#include "kelto-git/status.hpp"
#include "kelto-editor/code_editor.hpp"
#include "kelto-editor/diff_view.hpp"
#include "kelto-search/content_search.hpp"
#include "kelto-search/file_index.hpp"
#include "kelto-terminal/session.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelto {

// A widget that a tab owns: dropping the tab hides it at once and deletes it on the next turn of
// the event loop, so a signal of the widget that is being delivered finishes first.
struct DeferredDelete {
    void operator()(QWidget* widget) const {
        widget->hide();
        widget->deleteLater();
    }
};
template <class W>
using WidgetHandle = std::unique_ptr<W, DeferredDelete>;

// The connections a tab holds to its widget's signals; they end when the tab is dropped.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::vector<QMetaObject::Connection> connections) : connections_(std::move(connections)) {}
    Subscription(Subscription&& other) noexcept : connections_(std::exchange(other.connections_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            end();
            connections_ = std::exchange(other.connections_, {});
        }
        return *this;
    }
    ~Subscription() { end(); }

private:
    void end() {
        for (const auto& c : connections_) QObject::disconnect(c);
        connections_.clear();
    }
    std::vector<QMetaObject::Connection> connections_;
};

struct EditorTab {
    std::uint64_t id = 0;
    // As it was opened: not made absolute or canonical.
    std::filesystem::path path;
    std::string title;
    std::string_view language;
    WidgetHandle<CodeEditor> editor;
    Subscription subscription;
    bool crlf = false;
    bool dirty = false;
};

struct FileDiffTab {
    std::filesystem::path repo_path;
    std::string path;  // repository-relative, "/"-separated as git reports it
    std::string title;
    std::vector<DiffHunk> hunks;
    WidgetHandle<DiffView> diff;
    std::uint64_t id = 0;
    bool staged = false;
    // A working-tree diff of a file git does not track yet (read from the file itself).
    bool untracked = false;
    bool unified = true;
};

struct CommitDiffTab {
    std::filesystem::path repo_path;
    CommitInfo commit;
    std::string title;
    WidgetHandle<DiffView> diff;
    std::uint64_t id = 0;
    bool unified = true;
};

using Tab = std::variant<EditorTab, FileDiffTab, CommitDiffTab>;

inline std::uint64_t tab_id(const Tab& tab) {
    return std::visit([](const auto& t) { return t.id; }, tab);
}
inline const std::string& tab_title(const Tab& tab) {
    return std::visit([](const auto& t) -> const std::string& { return t.title; }, tab);
}

struct TerminalTab {
    std::string title;  // "{folder name} · {shell label}", fixed at creation
    std::filesystem::path cwd;  // the start folder as requested
    std::shared_ptr<TerminalSession> session;
    std::uint64_t id = 0;
};

// Where the pointer was pressed: window coordinates in logical pixels, fractions kept.
struct MenuPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const MenuPoint&, const MenuPoint&) = default;
};
inline MenuPoint menu_point(QPointF at) { return {static_cast<float>(at.x()), static_cast<float>(at.y())}; }

struct EntryMenu {
    std::filesystem::path path;
    bool is_dir = false;
    bool is_root = false;
    MenuPoint position;
};
struct RepoMenu {
    std::filesystem::path repo;
    MenuPoint position;
};
using ContextMenu = std::variant<EntryMenu, RepoMenu>;

enum class FsPromptKind : std::uint8_t { NewFile, NewFolder, Rename, Delete };

struct FsPrompt {
    FsPromptKind kind = FsPromptKind::NewFile;
    // The folder to create in, or the target of a rename or delete.
    std::filesystem::path path;
    bool target_is_dir = false;
};

}  // namespace kelto
