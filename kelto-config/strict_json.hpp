#pragma once
// Strict JSON (no comments, no trailing commas, no byte-order mark, nothing after the value)
// read into a flat list of events, and a cursor that maps records from it. A record may be an
// object (fields by key, each known key at most once, other keys skipped) or an array of its
// field values in declaration order.

#include "kelto-platform/error.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct JsonEvent {
    enum class Kind : std::uint8_t { Null, Boolean, Number, String, Key, ObjectStart, ObjectEnd, ArrayStart, ArrayEnd };
    Kind kind;
    std::string text;  // the decoded text of a String or Key
};

Result<std::vector<JsonEvent>> read_strict_json(std::string_view text);

class JsonCursor {
public:
    explicit JsonCursor(std::vector<JsonEvent> events) : events_(std::move(events)) {}

    // Reads a record; `read_field` is called with the field's index with the cursor on its value
    // and must consume that value.
    Status read_record(std::span<const std::string_view> fields, const std::function<Status(std::size_t)>& read_field);
    // Reads an array, calling `read_element` with the cursor on each element.
    Status read_array(const std::function<Status()>& read_element);

    Result<std::string> read_string();
    Result<bool> read_bool();
    // Consumes a null and returns true; any other value is left for the caller.
    bool take_null();
    Result<std::optional<std::string>> read_optional_string();  // a string, or null for none
    Result<std::vector<std::string>> read_string_array();

private:
    const JsonEvent& peek() const { return events_[pos_]; }
    void skip_value();
    std::unexpected<Error> unexpected_value(std::string_view expected) const;

    std::vector<JsonEvent> events_;
    std::size_t pos_ = 0;
};

}  // namespace kelto
