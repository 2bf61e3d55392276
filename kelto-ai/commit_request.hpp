#pragma once
// The input of one commit-message generation.

#include "kelto-ai/ai_event.hpp"
#include "kelto-ai/config.hpp"
#include "kelto-ai/hardware.hpp"
#include "kelto-ai/sidecar.hpp"
#include "kelto-config/settings.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kelto {

struct CommitRequest {
    HardwareInfo hardware;
    std::string diff;
    std::vector<std::string> untracked_files;
    std::string ollama_url;
    std::string model;
    std::uint64_t keep_alive_secs = 30;
    CommitLanguage language = CommitLanguage::English;
    CommitStyle style = CommitStyle::Conventional;
    BackendMode backend = BackendMode::Auto;
    AiEventSender events;
    // One more holder of the view's handle, released when the request goes.
    SidecarHandle sidecar;
    // Where the engine's services and files are, and how long it waits; the defaults are the product's.
    AiEngineConfig config;
};

}  // namespace kelto
