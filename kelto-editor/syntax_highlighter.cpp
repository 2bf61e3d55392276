#include "kelto-editor/syntax_highlighter.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stop_token>
#include <string>

namespace kelto {

namespace {

using Clock = std::chrono::steady_clock;
using Trees = SyntaxHighlighter::Trees;
using TreePtr = SyntaxHighlighter::TreePtr;

// The time an edit may spend re-parsing on the UI thread before the parse moves to the worker.
constexpr auto kSyncParseBudget = std::chrono::milliseconds(15);
// Texts this large re-parse on the worker only: even an incremental parse of one can take tens
// of milliseconds (a flat file of many top-level items), too long for a frame.
constexpr std::size_t kLargeText = 1 << 20;

struct ParseBudget {
    Clock::time_point deadline = Clock::time_point::max();
    std::stop_token stop;
};

bool over_budget(TSParseState* state) {
    const auto* budget = static_cast<const ParseBudget*>(state->payload);
    return budget->stop.stop_requested() || Clock::now() > budget->deadline;
}

const char* read_buffer(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* bytes_read) {
    std::string_view chunk = static_cast<const TextBuffer*>(payload)->chunk_at(byte);
    *bytes_read = static_cast<std::uint32_t>(chunk.size());
    return chunk.data();
}

const char* read_string(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* bytes_read) {
    const auto* text = static_cast<const std::string*>(payload);
    if (byte >= text->size()) {
        *bytes_read = 0;
        return "";
    }
    *bytes_read = static_cast<std::uint32_t>(text->size() - byte);
    return text->data() + byte;
}

TreePtr own(TSTree* tree) { return tree == nullptr ? nullptr : TreePtr(tree, ts_tree_delete); }

TreePtr copy_tree(const TreePtr& tree) { return tree == nullptr ? nullptr : own(ts_tree_copy(tree.get())); }

using ParserPtr = std::unique_ptr<TSParser, void (*)(TSParser*)>;

ParserPtr make_parser(const TSLanguage* language) {
    if (language == nullptr) {
        return {nullptr, ts_parser_delete};
    }
    ParserPtr parser(ts_parser_new(), ts_parser_delete);
    ts_parser_set_language(parser.get(), language);
    return parser;
}

TSInputEdit to_input_edit(const TextEdit& edit) {
    auto point = [](TextPoint p) {
        return TSPoint{static_cast<std::uint32_t>(p.row), static_cast<std::uint32_t>(p.column)};
    };
    return TSInputEdit{static_cast<std::uint32_t>(edit.start), static_cast<std::uint32_t>(edit.old_end),
                       static_cast<std::uint32_t>(edit.new_end), point(edit.start_point),
                       point(edit.old_end_point), point(edit.new_end_point)};
}

void apply_edit(Trees& trees, const TextEdit& edit) {
    TSInputEdit input_edit = to_input_edit(edit);
    for (TSTree* tree : {trees.block.get(), trees.inlines.get()}) {
        if (tree != nullptr) {
            ts_tree_edit(tree, &input_edit);
        }
    }
}

// The ranges that markdown's inline grammar parses: the block tree's inline nodes.
std::vector<TSRange> inline_ranges(TSTree* block) {
    std::vector<TSRange> ranges;
    TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(block));
    bool more = true;
    while (more) {
        TSNode node = ts_tree_cursor_current_node(&cursor);
        std::string_view type = ts_node_type(node);
        if (type == "inline" || type == "pipe_table_cell") {
            ranges.push_back({ts_node_start_point(node), ts_node_end_point(node), ts_node_start_byte(node),
                              ts_node_end_byte(node)});
        } else if (ts_tree_cursor_goto_first_child(&cursor)) {
            continue;
        }
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                more = false;
                break;
            }
        }
    }
    ts_tree_cursor_delete(&cursor);
    return ranges;
}

// Parses the text behind input with the old trees as a guide; nothing when the budget ran out.
std::optional<Trees> parse_trees(TSParser* parser, TSParser* inline_parser, TSInput input, const Trees& old,
                                 const ParseBudget& budget) {
    TSParseOptions options{const_cast<ParseBudget*>(&budget), over_budget};
    TreePtr block = own(ts_parser_parse_with_options(parser, old.block.get(), input, options));
    if (block == nullptr) {
        ts_parser_reset(parser);
        return std::nullopt;
    }
    Trees trees{block, nullptr};
    if (inline_parser != nullptr) {
        std::vector<TSRange> ranges = inline_ranges(block.get());
        if (!ranges.empty()) {
            ts_parser_set_included_ranges(inline_parser, ranges.data(), static_cast<std::uint32_t>(ranges.size()));
            trees.inlines = own(ts_parser_parse_with_options(inline_parser, old.inlines.get(), input, options));
            if (trees.inlines == nullptr) {
                ts_parser_reset(inline_parser);
                return std::nullopt;
            }
        }
    }
    return trees;
}

}  // namespace

SyntaxHighlighter::SyntaxHighlighter(std::string_view language_id, const TextBuffer& buffer, QObject* parent)
    : QObject(parent),
      buffer_(buffer),
      language_(find_syntax_language(language_id)),
      diff_lines_(language_id == "diff"),
      parser_(make_parser(language_ != nullptr ? language_->grammar : nullptr)),
      inline_parser_(make_parser(language_ != nullptr ? language_->inline_grammar : nullptr)) {
    reparse_timer_.setSingleShot(true);
    reparse_timer_.setInterval(0);
    connect(&reparse_timer_, &QTimer::timeout, this, [this] { reparse(true); });
    reset();
}

SyntaxHighlighter::~SyntaxHighlighter() {
    worker_.request_stop();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SyntaxHighlighter::reset() {
    if (language_ == nullptr) {
        return;
    }
    worker_.request_stop();
    if (worker_.joinable()) {
        worker_.join();
    }
    job_running_ = false;
    result_.reset();
    edits_since_snapshot_.clear();
    trees_ = {};
    current_ = false;
    reparse(true);
}

void SyntaxHighlighter::edited(const TextEdit& edit) {
    if (language_ == nullptr) {
        return;
    }
    apply_edit(trees_, edit);
    if (job_running_) {
        edits_since_snapshot_.push_back(edit);
    }
    current_ = false;
    reparse_timer_.start();
}

void SyntaxHighlighter::reparse(bool bounded) {
    if (language_ == nullptr || job_running_ || current_) {
        return;
    }
    if (bounded && buffer_.size() >= kLargeText) {
        start_background();
        return;
    }
    ParseBudget budget;
    if (bounded) {
        budget.deadline = Clock::now() + kSyncParseBudget;
    }
    TSInput input{const_cast<TextBuffer*>(&buffer_), read_buffer, TSInputEncodingUTF8, nullptr};
    if (auto trees = parse_trees(parser_.get(), inline_parser_.get(), input, trees_, budget)) {
        trees_ = std::move(*trees);
        current_ = true;
        emit highlighting_changed();
        return;
    }
    start_background();
}

void SyntaxHighlighter::start_background() {
    job_running_ = true;
    edits_since_snapshot_.clear();
    worker_ = std::jthread([this, language = language_, text = buffer_.text(),
                            old = Trees{copy_tree(trees_.block), copy_tree(trees_.inlines)}](std::stop_token stop) {
        ParserPtr parser = make_parser(language->grammar);
        ParserPtr inline_parser = make_parser(language->inline_grammar);
        TSInput input{const_cast<std::string*>(&text), read_string, TSInputEncodingUTF8, nullptr};
        auto trees = parse_trees(parser.get(), inline_parser.get(), input, old, ParseBudget{Clock::time_point::max(), stop});
        if (!trees) {
            return;  // stopped: the highlighter is going away or starting over
        }
        {
            std::lock_guard lock(result_mutex_);
            result_ = std::move(*trees);
        }
        QMetaObject::invokeMethod(this, [this] { adopt_background_result(); }, Qt::QueuedConnection);
    });
}

void SyntaxHighlighter::adopt_background_result() {
    std::optional<Trees> result;
    {
        std::lock_guard lock(result_mutex_);
        result.swap(result_);
    }
    if (!result || !job_running_) {
        return;
    }
    job_running_ = false;
    trees_ = std::move(*result);
    for (const TextEdit& edit : edits_since_snapshot_) {
        apply_edit(trees_, edit);
    }
    current_ = edits_since_snapshot_.empty();
    edits_since_snapshot_.clear();
    emit highlighting_changed();
    if (!current_) {
        reparse_timer_.start();
    }
}

void SyntaxHighlighter::finish_parsing() {
    while (parsing()) {
        if (job_running_) {
            worker_.join();
            adopt_background_result();
        } else {
            reparse(false);
        }
    }
    reparse_timer_.stop();
}

void SyntaxHighlighter::append_tree_spans(std::size_t start, std::size_t end,
                                          std::vector<HighlightCapture>& captures) const {
    if (trees_.block != nullptr) {
        language_->highlights->collect(ts_tree_root_node(trees_.block.get()), start, end, buffer_, captures);
    }
    // Inline captures come after the block ones so they paint over them.
    std::size_t block_count = captures.size();
    if (trees_.inlines != nullptr) {
        language_->inline_highlights->collect(ts_tree_root_node(trees_.inlines.get()), start, end, buffer_, captures);
    }
    // Outer nodes first, then inner ones over them; for one node the winning pattern paints last.
    auto order = [](const HighlightCapture& a, const HighlightCapture& b) {
        if (a.start != b.start) {
            return a.start < b.start;
        }
        if (a.end != b.end) {
            return a.end > b.end;
        }
        return a.rank < b.rank;
    };
    std::stable_sort(captures.begin(), captures.begin() + static_cast<std::ptrdiff_t>(block_count), order);
    std::stable_sort(captures.begin() + static_cast<std::ptrdiff_t>(block_count), captures.end(), order);
}

std::vector<StyleSpan> SyntaxHighlighter::spans(std::size_t start, std::size_t end) const {
    end = std::min(end, buffer_.size());
    std::vector<StyleSpan> result;
    if (start >= end) {
        return result;
    }
    if (diff_lines_) {
        for (std::size_t line = buffer_.line_of(start); line < buffer_.line_count(); ++line) {
            std::size_t line_start = buffer_.line_start(line);
            if (line_start >= end) {
                break;
            }
            std::size_t line_end = buffer_.line_end(line);
            HighlightKind kind = diff_line_kind(buffer_.slice(line_start, std::min<std::size_t>(line_end - line_start, 16)));
            if (kind != HighlightKind::Plain) {
                result.push_back({std::max(start, line_start), std::min(end, line_end), kind});
            }
        }
        return result;
    }
    if (language_ == nullptr) {
        return result;
    }

    std::vector<HighlightCapture> captures;
    append_tree_spans(start, end, captures);
    constexpr auto kUnstyled = std::numeric_limits<std::uint8_t>::max();
    std::vector<std::uint8_t> kinds(end - start, kUnstyled);
    for (const HighlightCapture& capture : captures) {
        std::size_t from = std::max<std::size_t>(capture.start, start);
        std::size_t to = std::min<std::size_t>(capture.end, end);
        if (from < to) {
            std::fill(kinds.begin() + static_cast<std::ptrdiff_t>(from - start),
                      kinds.begin() + static_cast<std::ptrdiff_t>(to - start), static_cast<std::uint8_t>(capture.kind));
        }
    }
    for (std::size_t i = 0; i < kinds.size();) {
        std::size_t j = i + 1;
        while (j < kinds.size() && kinds[j] == kinds[i]) {
            ++j;
        }
        if (kinds[i] != kUnstyled && static_cast<HighlightKind>(kinds[i]) != HighlightKind::Plain) {
            result.push_back({start + i, start + j, static_cast<HighlightKind>(kinds[i])});
        }
        i = j;
    }
    return result;
}

}  // namespace kelto
