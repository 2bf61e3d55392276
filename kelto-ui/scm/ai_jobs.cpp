// The main view's AI jobs: the receiver of a streamed commit message, the start-up model list and
// Free VRAM. The jobs run on the view's async runtime with copies of what they need; their
// messages come back over channels and are applied on the UI thread while the view lives.

#include "kelto-ai/ollama.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QCoreApplication>
#include <QString>

#include <fmt/format.h>

#include <memory>
#include <utility>

namespace kelto {
namespace {

QString qt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void KeltoAppView::spawn_ai_commit_receiver(AiEventReceiver events) {
    struct Stream {
        std::string received;
        bool ended = false;  // Done or Failed has arrived
    };
    auto stream = std::make_shared<Stream>();
    receive_on_ui<AiEvent>(
        *this, std::move(events),
        [this, stream](AiEvent event) {
            // The generation is over at its first Done or Failed: what follows is not read.
            if (stream->ended) return;
            stream->ended = event.kind == AiEvent::Kind::Done || event.kind == AiEvent::Kind::Failed;
            apply_ai_commit_stream(std::move(event), stream->received);
        },
        [this, stream] {
            // A job that ended without a word must not leave the panel generating for ever; the
            // pieces that did arrive stay in the box.
            if (stream->ended) return;
            apply_ai_commit_stream(AiEvent::failed("the generation ended without a result"), stream->received);
        });
}

void KeltoAppView::apply_ai_commit_stream(AiEvent event, std::string& received) {
    switch (event.kind) {
        case AiEvent::Kind::Status: ai_status = std::move(event.text); break;
        case AiEvent::Kind::Token:
            received += event.text;
            commit_input->set_value(qt(received));
            break;
        case AiEvent::Kind::Done:
            ai_generating = false;
            ai_status = "Generated";
            commit_input->set_value(qt(event.text));
            set_status_text("AI commit message ready.", false);
            break;
        case AiEvent::Kind::Failed:
            ai_generating = false;
            ai_status = "Error";
            set_status(fmt::format("AI commit failed: {}", event.text), true);
            break;
    }
    notify();
}

void KeltoAppView::fetch_ollama_models() {
    auto [result, receiver] = make_channel<ModelList>();
    runtime.spawn([url = settings.ollama_url, timings = services_.ai.timings, result = std::move(result)](const TaskContext& ctx) {
        model_list_job(url, timings, result, ctx);
    });
    spawn_model_list(std::move(receiver));
}

void KeltoAppView::model_list_job(const std::string& url, const AiTimings& timings, const Sender<ModelList>& result,
                                  const TaskContext& ctx) {
    result.send(list_ollama_models(url, timings, ctx.stop_token()));
}

void KeltoAppView::spawn_model_list(Receiver<ModelList> result) {
    receive_on_ui<ModelList>(*this, std::move(result), [this](ModelList outcome) { apply_model_list(std::move(outcome)); });
}

void KeltoAppView::stop_ai_on_quit() {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        runtime.shutdown();
        (void)stop_sidecar(sidecar);
    });
}

void KeltoAppView::apply_model_list(ModelList outcome) {
    ollama_online = outcome.has_value();
    if (outcome) {
        ai_models = std::move(*outcome);
    } else {
        ai_models.clear();
    }
    notify();
}

void KeltoAppView::free_ai_vram() {
    Result<bool> stopped = stop_sidecar(sidecar);
    auto [done, receiver] = make_channel<UnloadOutcome>();
    runtime.spawn([url = settings.ollama_url, model = settings.ai_model, online = ollama_online, timings = services_.ai.timings,
                   done = std::move(done)](const TaskContext& ctx) { unload_job(url, model, online, timings, done, ctx); });
    spawn_free_vram(std::move(stopped), std::move(receiver));
}

void KeltoAppView::unload_job(const std::string& url, const std::string& model, bool online, const AiTimings& timings,
                              const Sender<UnloadOutcome>& done, const TaskContext& ctx) {
    UnloadOutcome outcome;
    if (online) outcome = unload_ollama_model(url, model, timings, ctx.stop_token());
    done.send(std::move(outcome));
}

void KeltoAppView::spawn_free_vram(Result<bool> stopped, Receiver<UnloadOutcome> done) {
    // The first of the message and the channel's end reports; the other finds it done.
    auto reported = std::make_shared<bool>(false);
    auto shared_stopped = std::make_shared<Result<bool>>(std::move(stopped));
    receive_on_ui<UnloadOutcome>(
        *this, std::move(done),
        [this, shared_stopped, reported](UnloadOutcome outcome) {
            if (!std::exchange(*reported, true)) on_vram_released(*shared_stopped, outcome);
        },
        [this, shared_stopped, reported] {
            if (!std::exchange(*reported, true)) on_vram_released(*shared_stopped, std::nullopt);
        });
}

void KeltoAppView::on_vram_released(const Result<bool>& stopped, const UnloadOutcome& unloaded) {
    const bool server_stopped = stopped && *stopped;
    const bool model_unloaded = unloaded && unloaded->has_value();
    if (server_stopped || model_unloaded) {
        set_status_text("Released AI VRAM / RAM.", false);
    } else if (!stopped) {
        set_status(fmt::format("Free VRAM failed: {}", stopped.error().outermost()), true);
    } else if (unloaded) {
        set_status(fmt::format("Free VRAM failed: {}", unloaded->error().outermost()), true);
    } else {
        set_status_text("No local AI model was loaded.", false);
    }
}

}  // namespace kelto
