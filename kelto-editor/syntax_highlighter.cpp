#include "kelto-editor/syntax_highlighter.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
// A first parse of a text this large would not fit the UI thread's budget (a megabyte of code
// takes 200 to 500 ms), so it goes to the worker at once instead of after a try.
constexpr std::size_t kBackgroundOnOpen = 256 * 1024;
// The text parsed before and after what is on screen, so that the constructs it sits in
// (a class body, a block comment) are mostly seen whole.
constexpr std::size_t kWindowContext = 4 * 1024;

struct ParseBudget {
    Clock::time_point deadline;
    // Sooner once the parse has met a syntax error: text a grammar keeps failing on (prose under
    // a code name) is also the text that parses slowest.
    Clock::time_point error_deadline;
    std::stop_token stop;
    bool seen_error = false;
};

bool over_budget(TSParseState* state) {
    auto* budget = static_cast<ParseBudget*>(state->payload);
    budget->seen_error = budget->seen_error || state->has_error;
    return budget->stop.stop_requested() ||
           Clock::now() > (budget->seen_error ? budget->error_deadline : budget->deadline);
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

TSPoint to_point(TextPoint p) { return {static_cast<std::uint32_t>(p.row), static_cast<std::uint32_t>(p.column)}; }

ParserPtr make_parser(const TSLanguage* language) {
    if (language == nullptr) {
        return {nullptr, ts_parser_delete};
    }
    ParserPtr parser(ts_parser_new(), ts_parser_delete);
    ts_parser_set_language(parser.get(), language);
    return parser;
}

TSInputEdit to_input_edit(const TextEdit& edit) {
    return TSInputEdit{static_cast<std::uint32_t>(edit.start), static_cast<std::uint32_t>(edit.old_end),
                       static_cast<std::uint32_t>(edit.new_end), to_point(edit.start_point),
                       to_point(edit.old_end_point), to_point(edit.new_end_point)};
}

// Where a byte offset goes when an edit is made: kept before it, shifted after it.
std::size_t follow_edit(std::size_t offset, const TextEdit& edit) {
    if (offset <= edit.start) {
        return offset;
    }
    return offset >= edit.old_end ? offset - edit.old_end + edit.new_end : edit.new_end;
}



void apply_edit(Trees& trees, const TextEdit& edit) {
    TSInputEdit input_edit = to_input_edit(edit);
    if (trees.block != nullptr) {
        ts_tree_edit(trees.block.get(), &input_edit);
    }
    for (auto& batch : trees.inlines) {
        ts_tree_edit(batch.tree.get(), &input_edit);
        batch.start = follow_edit(batch.start, edit);
        batch.end = follow_edit(batch.end, edit);
    }
}

Trees copy_trees(const Trees& trees) {
    Trees copy{copy_tree(trees.block), {}};
    for (const auto& batch : trees.inlines) {
        copy.inlines.push_back({copy_tree(batch.tree), batch.start, batch.end});
    }
    return copy;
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

// Bytes of inline content per batch of markdown's inline parse: large enough that the batches
// stay few, small enough that a batch's ranges stay few.
constexpr std::size_t kInlineBatchBytes = 16 * 1024;

// The bytes whose syntax differs, as the runtime reports them after a parse that started from
// an old (edited) tree; empty when there was no old tree.
struct ChangedBytes {
    std::size_t start = std::numeric_limits<std::size_t>::max();
    std::size_t end = 0;

    void add(std::size_t from, std::size_t to) {
        start = std::min(start, from);
        end = std::max(end, to);
    }
    void add(TSTree* old_tree, TSTree* new_tree) {
        std::uint32_t count = 0;
        TSRange* ranges = ts_tree_get_changed_ranges(old_tree, new_tree, &count);
        for (std::uint32_t i = 0; i < count; ++i) {
            add(ranges[i].start_byte, ranges[i].end_byte);
        }
        free(ranges);
    }
};

// Parses the text behind input with the old trees as a guide; nothing when the budget ran out.
// Adds to changed what differs from the old trees (everything a tree was new for).
std::optional<Trees> parse_trees(TSParser* parser, TSParser* inline_parser, TSInput input, const Trees& old,
                                 ParseBudget budget, ChangedBytes& changed) {
    TSParseOptions options{&budget, over_budget};
    TreePtr block = own(ts_parser_parse_with_options(parser, old.block.get(), input, options));
    if (block == nullptr) {
        ts_parser_reset(parser);
        return std::nullopt;
    }
    auto note_change = [&](const TreePtr& old_tree, const TreePtr& new_tree) {
        if (old_tree != nullptr) {
            changed.add(old_tree.get(), new_tree.get());
        } else {
            TSNode root = ts_tree_root_node(new_tree.get());
            changed.add(ts_node_start_byte(root), ts_node_end_byte(root));
        }
    };
    note_change(old.block, block);
    Trees trees{block, {}};
    if (inline_parser == nullptr) {
        return trees;
    }
    const std::vector<TSRange> ranges = inline_ranges(block.get());
    auto guide = old.inlines.begin();
    for (std::size_t first = 0; first < ranges.size();) {
        std::size_t last = first + 1;
        while (last < ranges.size() && ranges[last].end_byte - ranges[first].start_byte <= kInlineBatchBytes) {
            ++last;
        }
        const std::size_t start = ranges[first].start_byte;
        const std::size_t end = ranges[last - 1].end_byte;
        // The old batch that held these bytes guides the parse.
        while (guide != old.inlines.end() && guide->end <= start) {
            ++guide;
        }
        const TreePtr old_tree = guide != old.inlines.end() && guide->start < end ? guide->tree : nullptr;
        ts_parser_set_included_ranges(inline_parser, &ranges[first], static_cast<std::uint32_t>(last - first));
        TreePtr tree = own(ts_parser_parse_with_options(inline_parser, old_tree.get(), input, options));
        if (tree == nullptr) {
            ts_parser_reset(inline_parser);
            return std::nullopt;
        }
        note_change(old_tree, tree);
        trees.inlines.push_back({std::move(tree), start, end});
        first = last;
    }
    return trees;
}

}  // namespace

SyntaxHighlighter::SyntaxHighlighter(std::string_view language_id, const TextBuffer& buffer, HighlightLimits limits,
                                     QObject* parent)
    : QObject(parent),
      buffer_(buffer),
      limits_(limits),
      language_(find_syntax_language(language_id)),
      diff_lines_(language_id == "diff"),
      parser_(make_parser(language_ != nullptr ? language_->grammar : nullptr)),
      inline_parser_(make_parser(language_ != nullptr ? language_->inline_grammar : nullptr)),
      window_parser_(make_parser(language_ != nullptr ? language_->grammar : nullptr)),
      window_inline_parser_(make_parser(language_ != nullptr ? language_->inline_grammar : nullptr)) {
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
    window_ = {};
    current_ = false;
    gave_up_ = false;
    windows_only_ = buffer_.size() > limits_.whole_tree_bytes;
    if (!windows_only_ && buffer_.size() >= kBackgroundOnOpen) {
        start_background();
        return;
    }
    reparse(true);
}

void SyntaxHighlighter::edited(const TextEdit& edit) {
    if (language_ == nullptr) {
        return;
    }
    apply_edit(trees_, edit);
    apply_edit(window_.trees, edit);
    window_.start = follow_edit(window_.start, edit);
    window_.end = follow_edit(window_.end, edit);
    window_.current = false;
    if (job_running_) {
        edits_since_snapshot_.push_back(edit);
    }
    current_ = false;
    if (!gave_up_ && !windows_only_) {
        reparse_timer_.start();
    }
}

std::chrono::milliseconds SyntaxHighlighter::whole_parse_budget(bool with_errors) const {
    constexpr std::int64_t kMiB = 1 << 20;
    const auto per_mib = with_errors ? limits_.whole_per_mib_with_errors : limits_.whole_per_mib;
    return limits_.whole_base + per_mib * static_cast<std::int64_t>(buffer_.size()) / kMiB;
}

void SyntaxHighlighter::reparse(bool bounded) {
    if (language_ == nullptr || job_running_ || current_ || gave_up_ || windows_only_) {
        return;
    }
    if (bounded && buffer_.size() >= kLargeText) {
        start_background();
        return;
    }
    const auto started = Clock::now();
    auto limit = [&](bool with_errors) {
        const auto whole = whole_parse_budget(with_errors);
        return started + (bounded ? std::min<Clock::duration>(kSyncParseBudget, whole) : whole);
    };
    const ParseBudget budget{limit(false), limit(true)};
    TSInput input{const_cast<TextBuffer*>(&buffer_), read_buffer, TSInputEncodingUTF8, nullptr};
    ChangedBytes changed;
    if (trees_.block == nullptr) {
        changed.add(0, buffer_.size());
    }
    if (auto trees = parse_trees(parser_.get(), inline_parser_.get(), input, trees_, budget, changed)) {
        trees_ = std::move(*trees);
        window_ = {};
        current_ = true;
        if (changed.start < changed.end) {
            emit highlighting_changed(changed.start, changed.end);
        }
        return;
    }
    if (bounded) {
        start_background();
    } else {
        give_up();
    }
}

void SyntaxHighlighter::start_background() {
    job_running_ = true;
    edits_since_snapshot_.clear();
    const auto now = Clock::now();
    const ParseBudget budget{now + whole_parse_budget(false), now + whole_parse_budget(true)};
    worker_ = std::jthread([this, language = language_, text = buffer_.text(), budget,
                            old = copy_trees(trees_)](std::stop_token stop) {
        ParserPtr parser = make_parser(language->grammar);
        ParserPtr inline_parser = make_parser(language->inline_grammar);
        TSInput input{const_cast<std::string*>(&text), read_string, TSInputEncodingUTF8, nullptr};
        ChangedBytes changed;  // the whole text is reported as changed when the trees come in
        ParseBudget stoppable = budget;
        stoppable.stop = stop;
        auto trees = parse_trees(parser.get(), inline_parser.get(), input, old, stoppable, changed);
        if (stop.stop_requested()) {
            return;  // the highlighter is going away or starting over
        }
        {
            std::lock_guard lock(result_mutex_);
            result_ = BackgroundResult{std::move(trees)};
        }
        QMetaObject::invokeMethod(this, [this] { adopt_background_result(); }, Qt::QueuedConnection);
    });
}

void SyntaxHighlighter::adopt_background_result() {
    std::optional<BackgroundResult> result;
    {
        std::lock_guard lock(result_mutex_);
        result.swap(result_);
    }
    if (!result || !job_running_) {
        return;
    }
    job_running_ = false;
    if (!result->trees) {
        give_up();
        return;
    }
    trees_ = std::move(*result->trees);
    window_ = {};
    for (const TextEdit& edit : edits_since_snapshot_) {
        apply_edit(trees_, edit);
    }
    current_ = edits_since_snapshot_.empty();
    edits_since_snapshot_.clear();
    emit highlighting_changed(0, buffer_.size());
    if (!current_) {
        reparse_timer_.start();
    }
}

void SyntaxHighlighter::give_up() {
    // Old trees would drift further from the text with every edit: what is on screen is parsed
    // on its own from now on.
    gave_up_ = true;
    trees_ = {};
    window_ = {};
    reparse_timer_.stop();
    emit highlighting_changed(0, buffer_.size());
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

void SyntaxHighlighter::show_range(std::size_t start, std::size_t end) {
    end = std::min(end, buffer_.size());
    if (language_ == nullptr || trees_.block != nullptr || start > end) {
        return;
    }
    const bool covered = window_.start <= start && end <= window_.end;
    if (covered && window_.current) {
        return;
    }
    // Edited since: the same bytes again, so that the edited trees are reused whole but where
    // the edit was (a window moved by a byte is parsed anew from its start). Not once edits grew
    // it far past the context a new window takes.
    if (covered && window_.start < window_.end && window_.end - window_.start <= end - start + 4 * kWindowContext) {
        parse_window(window_.start, window_.end);
        return;
    }
    std::size_t from = start > kWindowContext ? start - kWindowContext : 0;
    const std::size_t line_start = buffer_.line_start(buffer_.line_of(from));
    if (from - line_start <= kWindowContext) {
        from = line_start;  // whole lines, unless the line is a huge one
    }
    parse_window(from, std::min(buffer_.size(), end + kWindowContext));
}

void SyntaxHighlighter::parse_window(std::size_t from, std::size_t to) {
    TSRange range{to_point(buffer_.point_at(from)), to_point(buffer_.point_at(to)), static_cast<std::uint32_t>(from),
                  static_cast<std::uint32_t>(to)};
    ts_parser_set_included_ranges(window_parser_.get(), &range, 1);
    // The last window's trees guide the parse when they still describe these bytes.
    const bool overlaps = window_.trees.block != nullptr && window_.start < to && from < window_.end;
    const Trees& old = overlaps ? window_.trees : Trees{};
    TSInput input{const_cast<TextBuffer*>(&buffer_), read_buffer, TSInputEncodingUTF8, nullptr};
    ChangedBytes changed;  // drawn right after this parse
    auto trees = parse_trees(window_parser_.get(), window_inline_parser_.get(), input, old,
                             ParseBudget{Clock::now() + limits_.window, Clock::now() + limits_.window}, changed);
    window_ = {trees.value_or(Trees{}), from, to, true};
}

void SyntaxHighlighter::append_tree_spans(const Trees& trees, std::size_t start, std::size_t end,
                                          std::vector<HighlightCapture>& captures) const {
    if (trees.block != nullptr) {
        language_->highlights->collect(ts_tree_root_node(trees.block.get()), start, end, buffer_, captures);
    }
    // Inline captures come after the block ones so they paint over them.
    std::size_t block_count = captures.size();
    for (const auto& batch : trees.inlines) {
        if (batch.start < end && start < batch.end) {
            language_->inline_highlights->collect(ts_tree_root_node(batch.tree.get()), start, end, buffer_, captures);
        }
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

    const bool whole = trees_.block != nullptr;
    if (!whole) {
        // Only what the last window parsed has colours.
        start = std::max(start, window_.start);
        end = std::min(end, window_.end);
        if (window_.trees.block == nullptr || start >= end) {
            return result;
        }
    }
    std::vector<HighlightCapture> captures;
    append_tree_spans(whole ? trees_ : window_.trees, start, end, captures);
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
