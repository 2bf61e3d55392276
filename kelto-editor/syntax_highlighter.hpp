#pragma once
// Keeps the syntax trees of one text up to date and answers which bytes of it have which style.
// Edits re-parse incrementally on the UI thread within a small time budget; a parse that needs
// longer, and every parse of a large text, runs on a worker thread while the old, edited trees
// keep serving the paint. Until the whole text has trees, the bytes on screen are parsed on
// their own, so colours show at once; a text too large for a whole tree is only ever parsed so.
// Every parse has a time budget: a whole-text parse that runs out of it is given up for good,
// and only what is shown is coloured from then on (or left plain when even that cannot be parsed
// in time).

#include <chrono>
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

// How long a parse may take, and how large a text gets a tree of its whole. A whole-text parse
// gets a few times what ordinary text of the slowest grammar needs (Markdown: about 1.6 s per MB
// here; code 0.3 to 0.6 s), and less once it has met a syntax error: a grammar that keeps failing
// on a text (prose under a code name: about 4 s per MB) is given up long before it would finish.
// A parse of what is on screen runs in the paint, so it gets about two frames. A whole tree
// takes about 35 bytes per byte of code (346 MiB for 10 MB of TypeScript), so texts past 2 MiB
// are only ever parsed where they are shown: an open file then costs the program at most about
// 110 MiB.
struct HighlightLimits {
    std::chrono::milliseconds whole_base{1000};
    std::chrono::milliseconds whole_per_mib{3000};
    std::chrono::milliseconds whole_per_mib_with_errors{500};
    std::chrono::milliseconds window{30};
    std::size_t whole_tree_bytes = 2 << 20;
};

class SyntaxHighlighter : public QObject {
    Q_OBJECT

public:
    // The buffer must outlive the highlighter. Parsing starts at once.
    SyntaxHighlighter(std::string_view language_id, const TextBuffer& buffer, HighlightLimits limits = {},
                      QObject* parent = nullptr);
    ~SyntaxHighlighter() override;

    // The buffer's whole text was replaced: parse it anew.
    void reset();
    // The buffer took this edit: the trees follow it and a re-parse is scheduled.
    void edited(const TextEdit& edit);

    // The bytes about to be drawn: while the whole text has no trees, they are parsed on their
    // own (with some text around them) unless the last such parse already covers them.
    void show_range(std::size_t start, std::size_t end);

    // Styled ranges meeting [start, end), in order, clipped to it and without overlap; bytes
    // without a style are left out.
    std::vector<StyleSpan> spans(std::size_t start, std::size_t end) const;

    // True while the trees lag behind the text (a re-parse is scheduled or running).
    bool parsing() const { return language_ != nullptr && !current_ && !gave_up_ && !windows_only_; }
    // True once a whole-text parse ran out of its time budget.
    bool gave_up() const { return gave_up_; }
    // Blocks until the trees match the text or the parse is given up; for tests and benchmarks.
    void finish_parsing();
    // For tests: the whole text's tree, null while there is none.
    const TSTree* tree() const { return trees_.block.get(); }

signals:
    // New trees are in: styles may differ in [start, end) (the whole text when a parse had no
    // old trees to start from).
    void highlighting_changed(std::size_t start, std::size_t end);

public:
    using TreePtr = std::shared_ptr<TSTree>;
    // Markdown's inline grammar parses the block tree's inline nodes in batches, each batch a
    // tree of its own, since one parse over all of them slows down with their number squared.
    struct InlineTree {
        TreePtr tree;
        std::size_t start = 0;  // the batch's bytes
        std::size_t end = 0;
    };
    struct Trees {
        TreePtr block;
        std::vector<InlineTree> inlines;
    };

private:
    // A parse of the bytes around what was shown, standing in for the whole text's trees.
    struct Window {
        Trees trees;  // empty when the parse ran out of time: these bytes stay plain
        std::size_t start = 0;
        std::size_t end = 0;
        bool current = false;  // parsed since the last edit
    };
    // What the worker hands back: no trees when its parse ran out of time.
    struct BackgroundResult {
        std::optional<Trees> trees;
    };

    std::chrono::milliseconds whole_parse_budget(bool with_errors) const;
    void reparse(bool bounded);
    void start_background();
    void adopt_background_result();
    void give_up();
    // Parses [from, to) on its own, guided by the last window's trees where they overlap.
    void parse_window(std::size_t from, std::size_t to);
    void append_tree_spans(const Trees& trees, std::size_t start, std::size_t end,
                           std::vector<HighlightCapture>& captures) const;

    const TextBuffer& buffer_;
    const HighlightLimits limits_;
    const SyntaxLanguage* language_ = nullptr;
    bool diff_lines_ = false;
    std::unique_ptr<TSParser, void (*)(TSParser*)> parser_;
    std::unique_ptr<TSParser, void (*)(TSParser*)> inline_parser_;
    // Parses what is on screen while the whole text has no trees.
    std::unique_ptr<TSParser, void (*)(TSParser*)> window_parser_;
    std::unique_ptr<TSParser, void (*)(TSParser*)> window_inline_parser_;
    Trees trees_;
    Window window_;
    bool current_ = true;
    bool gave_up_ = false;
    bool windows_only_ = false;  // the text was too large for a whole tree when it was set
    QTimer reparse_timer_;

    // Background parse: edits made since its snapshot are replayed on the trees it returns.
    bool job_running_ = false;
    std::vector<TextEdit> edits_since_snapshot_;
    std::mutex result_mutex_;
    std::optional<BackgroundResult> result_;
    std::jthread worker_;
};

}  // namespace kelto
