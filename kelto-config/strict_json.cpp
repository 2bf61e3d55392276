/*
 * Flattens JSON text into events through nlohmann's SAX interface, then walks them with one
 * position that only moves forward. A cursor's readers check the kind at that position before
 * consuming, so a type mismatch fails with the position still on the offending value. Events from
 * a successful parse have balanced containers and a value after each key; the cursor relies on
 * this, as it indexes without bounds checks. Nothing may be read once the last event is consumed.
 */
#include "kelto-config/strict_json.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kelto {
namespace {

using json = nlohmann::json;
using Kind = JsonEvent::Kind;

class EventCollector final : public nlohmann::json_sax<json> {
public:
    std::vector<JsonEvent> events;
    // Stays empty when a handler ends the parse by returning false, since the parser reports only
    // its own errors; read_strict_json then supplies a general message.
    std::string error;

    bool null() override { return add(Kind::Null); }
    bool boolean(bool value) override { return add(Kind::Boolean, value ? "true" : "false"); }
    // The number itself is dropped: the cursor has no reader for numbers, so the kind is enough to
    // skip one or to name it in an error.
    bool number_integer(number_integer_t) override { return add(Kind::Number); }
    bool number_unsigned(number_unsigned_t) override { return add(Kind::Number); }
    bool number_float(number_float_t, const string_t&) override { return add(Kind::Number); }
    // The parser passes its text by mutable reference, so it can be moved out instead of copied.
    bool string(string_t& s) override { return add(Kind::String, std::move(s)); }
    bool binary(binary_t&) override { return false; }  // never produced by text JSON
    bool start_object(std::size_t) override { return add(Kind::ObjectStart); }
    bool key(string_t& s) override { return add(Kind::Key, std::move(s)); }
    bool end_object() override { return add(Kind::ObjectEnd); }
    bool start_array(std::size_t) override { return add(Kind::ArrayStart); }
    bool end_array() override { return add(Kind::ArrayEnd); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }

private:
    // Appends in document order and returns true so that the parser goes on. `{"a": [1]}` becomes
    // ObjectStart, Key "a", ArrayStart, Number, ArrayEnd, ObjectEnd.
    bool add(Kind kind, std::string text = {}) {
        events.push_back({kind, std::move(text)});
        return true;
    }
};

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Boolean: return "a boolean";
        case Kind::Number: return "a number";
        case Kind::String: return "a string";
        case Kind::ObjectStart: return "an object";
        case Kind::ArrayStart: return "an array";
        default: return "the end of a container";
    }
}

}  // namespace

Result<std::vector<JsonEvent>> read_strict_json(std::string_view text) {
    // The JSON reader would skip a byte-order mark; strict JSON does not allow one.
    if (text.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark before the JSON value");
    EventCollector collector;
    // The last two arguments make text after the value an error and refuse comments.
    const bool ok = json::sax_parse(text.begin(), text.end(), &collector, json::input_format_t::json, true, false);
    if (!ok) return fail(collector.error.empty() ? std::string("invalid JSON") : collector.error);
    return std::move(collector.events);
}

// Consumes one whole value without recursion, by counting open containers. `[1, {}]` takes the
// depth through 1, 1, 2, 1, 0; a scalar leaves it at 0, so the loop body runs once.
void JsonCursor::skip_value() {
    int depth = 0;
    do {
        const Kind kind = events_[pos_++].kind;
        if (kind == Kind::ObjectStart || kind == Kind::ArrayStart) ++depth;
        if (kind == Kind::ObjectEnd || kind == Kind::ArrayEnd) --depth;
    } while (depth > 0);
}

std::unexpected<Error> JsonCursor::unexpected_value(std::string_view expected) const {
    return fail(fmt::format("invalid type: {}, expected {}", kind_name(peek().kind), expected));
}

Status JsonCursor::read_record(std::span<const std::string_view> fields,
                               const std::function<Status(std::size_t)>& read_field) {
    // In the array form position stands for the key. With three fields, `["/w"]` calls
    // read_field(0) alone and the other two keep what the caller gave them, while a fourth element
    // fails.
    if (peek().kind == Kind::ArrayStart) {
        ++pos_;
        for (std::size_t index = 0; peek().kind != Kind::ArrayEnd; ++index) {
            if (index == fields.size())
                return fail(fmt::format("invalid length, expected at most {} elements", fields.size()));
            KELTO_CHECK(read_field(index));
        }
        ++pos_;
        return {};
    }
    if (peek().kind != Kind::ObjectStart) return unexpected_value("an object or an array");
    ++pos_;
    std::vector<bool> seen(fields.size());
    // Works only if read_field consumed exactly its value: the next event is then another key or
    // the object's end.
    while (peek().kind == Kind::Key) {
        const std::string& key = events_[pos_++].text;
        const auto field = std::find(fields.begin(), fields.end(), key);
        if (field == fields.end()) {
            // Unknown keys never reach `seen`, so repeating one is not an error.
            skip_value();
            continue;
        }
        const auto index = static_cast<std::size_t>(field - fields.begin());
        if (seen[index]) return fail(fmt::format("duplicate field `{}`", key));
        seen[index] = true;
        KELTO_CHECK(read_field(index));
    }
    ++pos_;  // the object's end
    return {};
}

Status JsonCursor::read_array(const std::function<Status()>& read_element) {
    if (peek().kind != Kind::ArrayStart) return unexpected_value("an array");
    ++pos_;
    while (peek().kind != Kind::ArrayEnd) KELTO_CHECK(read_element());
    ++pos_;
    return {};
}

Result<std::string> JsonCursor::read_string() {
    if (peek().kind != Kind::String) return unexpected_value("a string");
    return events_[pos_++].text;
}

// EventCollector stores a boolean as the word `true` or `false`, which is compared here.
Result<bool> JsonCursor::read_bool() {
    if (peek().kind != Kind::Boolean) return unexpected_value("a boolean");
    return events_[pos_++].text == "true";
}

bool JsonCursor::take_null() {
    if (peek().kind != Kind::Null) return false;
    ++pos_;
    return true;
}

Result<std::optional<std::string>> JsonCursor::read_optional_string() {
    if (peek().kind == Kind::Null) {
        ++pos_;
        return std::optional<std::string>();
    }
    return KELTO_TRY(read_string());
}

// One element that is not a string fails the whole list; the items gathered so far are discarded.
Result<std::vector<std::string>> JsonCursor::read_string_array() {
    std::vector<std::string> items;
    KELTO_CHECK(read_array([&]() -> Status {
        items.push_back(KELTO_TRY(read_string()));
        return {};
    }));
    return items;
}

}  // namespace kelto
