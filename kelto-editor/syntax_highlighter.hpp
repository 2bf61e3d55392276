#pragma once
// Keeps the syntax trees of one text up to date and answers which bytes of it have which style.
// Edits re-parse incrementally on the UI thread within a small time budget; a parse that needs
// longer, and every parse of a large text, runs on a worker thread while the old, edited trees
// keep serving the paint.

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <QObject>
#include <QTimer>

#include "kelto-text/highlight_kind.hpp"
#include "kelto-text/syntax_languages.hpp"
#include "kelto-text/text_buffer.hpp"

namespace kelto {

class SyntaxHighlighter : public QObject {
    Q_OBJECT

public:
    // The buffer must outlive the highlighter. Parsing starts at once.
    SyntaxHighlighter(std::string_view language_id, const TextBuffer& buffer, QObject* parent = nullptr);
    ~SyntaxHighlighter() override;

    // The buffer's whole text was replaced: parse it anew.
    void reset();
    // The buffer took this edit: the trees follow it and a re-parse is scheduled.
    void edited(const TextEdit& edit);

    // Styled ranges meeting [start, end), in order, clipped to it and without overlap; bytes
    // without a style are left out.
    std::vector<StyleSpan> spans(std::size_t start, std::size_t end) const;

    // True while the trees lag behind the text (a re-parse is scheduled or running).
    bool parsing() const { return language_ != nullptr && !current_; }
    // Blocks until the trees match the text; for tests and benchmarks.
    void finish_parsing();

signals:
    // New trees are in: styles may differ anywhere.
    void highlighting_changed();

public:
    using TreePtr = std::shared_ptr<TSTree>;
    struct Trees {
        TreePtr block;
        TreePtr inlines;  // markdown's inline tree
    };

private:
    void reparse(bool bounded);
    void start_background();
    void adopt_background_result();
    void append_tree_spans(std::size_t start, std::size_t end, std::vector<HighlightCapture>& captures) const;

    const TextBuffer& buffer_;
    const SyntaxLanguage* language_ = nullptr;
    bool diff_lines_ = false;
    std::unique_ptr<TSParser, void (*)(TSParser*)> parser_;
    std::unique_ptr<TSParser, void (*)(TSParser*)> inline_parser_;
    Trees trees_;
    bool current_ = true;
    QTimer reparse_timer_;

    // Background parse: edits made since its snapshot are replayed on the trees it returns.
    bool job_running_ = false;
    std::vector<TextEdit> edits_since_snapshot_;
    std::mutex result_mutex_;
    std::optional<Trees> result_;
    std::jthread worker_;
};

}  // namespace kelto
