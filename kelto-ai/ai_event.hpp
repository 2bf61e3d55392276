#pragma once
// The messages a generation sends to the UI while it runs.

#include "kelto-platform/channel.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelto {

struct AiEvent {
    enum class Kind : std::uint8_t { Status, Token, Done, Failed };
    Kind kind;
    std::string text;

    static AiEvent status(std::string text) { return {Kind::Status, std::move(text)}; }
    static AiEvent token(std::string text) { return {Kind::Token, std::move(text)}; }
    static AiEvent done(std::string text) { return {Kind::Done, std::move(text)}; }
    static AiEvent failed(std::string text) { return {Kind::Failed, std::move(text)}; }
    bool operator==(const AiEvent&) const = default;
};

using AiEventSender = Sender<AiEvent>;
using AiEventReceiver = Receiver<AiEvent>;

// Puts the event on the channel; when the receiving side is gone it is dropped and the caller
// goes on.
inline void send_ai_event(const AiEventSender& events, AiEvent event) { events.send(std::move(event)); }
inline void send_status(const AiEventSender& events, std::string text) { events.send(AiEvent::status(std::move(text))); }
inline void send_token(const AiEventSender& events, std::string_view piece) { events.send(AiEvent::token(std::string(piece))); }

}  // namespace kelto
