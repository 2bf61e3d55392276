// The AI commit message off screen: the AI button streams a fake Ollama server's answer into the
// commit box, which a start empties and a failure leaves holding what had arrived, and Free VRAM
// reports what it did.

#include "kelto-ai/tests/fake_servers.hpp"
#include "kelto-kit/button.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-ui/scm/tests/scm_fixture.hpp"

#include <QTest>

#include <csignal>

#include <atomic>
#include <mutex>
#include <set>

namespace kelto::testing {
namespace {

using namespace std::chrono_literals;

// Fixture with a fake Ollama server: /api/tags lists two models, /api/chat streams `chat_lines` or
// fails with `chat_status`, and /api/generate records request bodies in `unloads`. A test calls
// view_with_change() first, because box() dereferences the view it stores, and sets the chat
// answer before it starts a generation.
class AiCommitTest : public ScmTest {
protected:
    void SetUp() override {
        ScmTest::SetUp();
        ollama.server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"models":[{"name":"llama3:latest"},{"name":"qwen2.5-coder:1.5b"}]})", "application/json");
        });
        // Handlers run on the server's threads and read the members at request time, so a test can
        // change the answer between two generations.
        ollama.server.Post("/api/chat", [this](const httplib::Request&, httplib::Response& res) {
            if (chat_status != 200) {
                res.status = chat_status;
                res.set_content("{\"error\":\"model not found\"}", "application/json");
                return;
            }
            // One line at a time, with a pause after each, so the box shows the message growing.
            res.set_chunked_content_provider("application/x-ndjson", [this](std::size_t, httplib::DataSink& sink) {
                for (const auto& line : chat_lines) {
                    sink.write(line.data(), line.size());
                    std::this_thread::sleep_for(80ms);
                }
                // Ends the chunked answer after the last line; without it the provider would be
                // called again and repeat the lines.
                sink.done();
                return true;
            });
        });
        ollama.server.Post("/api/generate", [this](const httplib::Request& req, httplib::Response& res) {
            // The server thread appends while the test thread reads, so both sides take the mutex.
            std::lock_guard lock(mutex);
            unloads.push_back(req.body);
            res.set_content("{}", "application/json");
        });
        ollama.start();
    }
    void TearDown() override {
        // Stopped here because `unloads`, `mutex` and the chat members are declared after `ollama`
        // and so are destroyed before it, while its handlers still refer to them.
        ollama.stop();
        ScmTest::TearDown();
    }

    // A repository with a change, in a view whose settings point at the fake server. The settings
    // file is written first, so the start-up model list reaches the fake server too.
    KeltoAppView& view_with_change() {
        Settings settings;
        settings.ollama_url = ollama.url();
        settings.backend_mode = BackendMode::Ollama;
        EXPECT_TRUE(save_settings(settings));
        auto& repo = add_repo("app");
        // The new file gives the repository a change, so the generation has a diff to work from.
        repo.write("a.txt", "one\ntwo\n");
        shown_view = &open_workspace_view();
        return *shown_view;
    }
    TextArea& box() { return *shown_view->commit_input; }
    void click_ai() {
        auto* button = find_element_as<Button>(*element("kelto-root"), "git-ai-gen");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Runs the UI thread until the generation ends, noting every text the box shows meanwhile.
    std::vector<std::string> run_generation(KeltoAppView& view) {
        // Holds a text only when it differs from the previous one. The text is noted before the
        // flag is tested, so the text at the end of the generation is included too.
        std::vector<std::string> seen;
        const bool ended = wait_until([&] {
            const auto text = box().value().toStdString();
            if (seen.empty() || seen.back() != text) seen.push_back(text);
            return !view.ai_generating;
        });
        // A timeout is recorded as a failure, but the texts seen so far are still returned for the
        // caller's checks.
        EXPECT_TRUE(ended);
        frame();
        return seen;
    }
    // Gives an empty string while no status is set, so a comparison fails instead of reading an
    // empty optional.
    static std::string status_text(const KeltoAppView& view) { return view.status ? view.status->text : std::string(); }

    KeltoAppView* shown_view = nullptr;
    FakeHttpServer ollama;
    int chat_status = 200;
    // One JSON object per line, each ending in a newline. The contents join to "feat: add the
    // second line", and the last object carries only the end mark.
    std::vector<std::string> chat_lines = {
        "{\"message\":{\"content\":\"feat: \"},\"done\":false}\n",
        "{\"message\":{\"content\":\"add the \"},\"done\":false}\n",
        "{\"message\":{\"content\":\"second line\"},\"done\":false}\n",
        "{\"done\":true}\n",
    };
    std::mutex mutex;
    std::vector<std::string> unloads;
};

TEST_F(AiCommitTest, TheAiButtonStreamsTokensIntoTheCommitBox) {
    auto& view = view_with_change();
    ASSERT_TRUE(wait_until([&] { return view.ollama_online; }));  // the start-up model list
    EXPECT_EQ(view.ai_models, (std::vector<std::string>{"llama3:latest", "qwen2.5-coder:1.5b"}));

    click_ai();
    // The click itself sets the flag, so it is checked without waiting; the button's label needs a
    // frame first.
    EXPECT_TRUE(view.ai_generating);
    frame();
    EXPECT_EQ(find_element_as<Button>(*element("kelto-root"), "git-ai-gen")->label(), "Generating...");
    const auto seen = run_generation(view);
    EXPECT_EQ(box().value().toStdString(), "feat: add the second line");
    // The message grew piece by piece before it was complete.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "feat: "), seen.end());
    // Seen only if the box is polled during the pauses between the server's lines.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "feat: add the "), seen.end());
    EXPECT_EQ(status_text(view), "AI commit message ready.");
    EXPECT_FALSE(view.status->status_is_error);
    EXPECT_EQ(view.ai_status, "Generated");
    EXPECT_EQ(find_element_as<Button>(*element("kelto-root"), "git-ai-gen")->label(), "AI Commit");
}

TEST_F(AiCommitTest, AStartEmptiesTheBoxAndAFailureKeepsWhatWasStreamed) {
    auto& view = view_with_change();
    box().set_value("my own draft");
    chat_status = 404;
    click_ai();
    EXPECT_EQ(box().value().toStdString(), "");  // emptied as soon as the diff was read
    run_generation(view);
    EXPECT_EQ(status_text(view), "AI commit failed: Ollama chat failed (404 Not Found): {\"error\":\"model not found\"}");
    EXPECT_TRUE(view.status->status_is_error);
    EXPECT_EQ(view.ai_status, "Error");
    // The request failed before any piece arrived, and the draft that the start removed is not
    // brought back.
    EXPECT_EQ(box().value().toStdString(), "");

    // Pieces streamed before a failure stay, and a new request is taken at once.
    chat_status = 200;
    // The second failure comes inside an answer with status 200: one piece arrives, then a line
    // with an error object.
    chat_lines = {"{\"message\":{\"content\":\"feat: half\"},\"done\":false}\n", "{\"error\":\"out of memory\"}\n"};
    box().set_value("another draft");
    click_ai();
    EXPECT_EQ(box().value().toStdString(), "");
    run_generation(view);
    EXPECT_EQ(status_text(view), "AI commit failed: Ollama error: out of memory");
    EXPECT_EQ(box().value().toStdString(), "feat: half");
}

TEST_F(AiCommitTest, AnAnswerThatCleansToNothingFailsWithThePiecesLeftInTheBox) {
    auto& view = view_with_change();
    box().set_value("typed before");
    chat_lines = {"{\"message\":{\"content\":\"```\"},\"done\":true}\n"};
    click_ai();
    run_generation(view);
    EXPECT_EQ(status_text(view), "AI commit failed: The model returned an empty commit message");
    // The box keeps the raw piece, since the cleaned message replaces the streamed text only on
    // success.
    EXPECT_EQ(box().value().toStdString(), "```");
}

// Feeds events straight into the receiver, without the server, to fix their order. In the first
// case the token shows "feat: " and the end replaces it with "feat: final"; in the second the
// failure leaves "feat: ". The late token, status and failure must change nothing in either case.
TEST_F(AiCommitTest, NothingAfterTheEndOfAGenerationIsApplied) {
    struct Case {
        const char* name;
        AiEvent end;
        std::string box_after;
        const char* status;
    };
    const Case cases[] = {
        {"done", AiEvent::done("feat: final"), "feat: final", "AI commit message ready."},
        {"failed", AiEvent::failed("boom"), "feat: ", "AI commit failed: boom"},
    };
    auto& view = view_with_change();
    // Both cases share one view, so the second starts with "feat: final" in the box. Ending with
    // "feat: " shows that streamed text replaces what was there and is not appended to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set by hand because no button or command starts this generation, and the waits below
        // watch for its return to false.
        view.ai_generating = true;
        auto [events, receiver] = make_channel<AiEvent>();
        view.spawn_ai_commit_receiver(std::move(receiver));
        events.send(AiEvent::token("feat: "));
        events.send(c.end);
        events.send(AiEvent::token("late"));
        events.send(AiEvent::status("late status"));
        events.send(AiEvent::failed("late failure"));
        ASSERT_TRUE(wait_until([&] { return !view.ai_generating; }));
        frame();
        EXPECT_EQ(box().value().toStdString(), c.box_after);
        EXPECT_EQ(status_text(view), c.status);
        EXPECT_NE(view.ai_status, "late status");
    }
}

TEST_F(AiCommitTest, CtrlAltGAndThePaletteStartTheSameGeneration) {
    auto& view = view_with_change();
    view.run_command("ai_generate_commit");
    // The command starts the generation before it returns, so no wait is needed here.
    EXPECT_TRUE(view.ai_generating);
    view.generate_ai_commit();  // a second request while one runs does nothing
    run_generation(view);
    EXPECT_EQ(box().value().toStdString(), "feat: add the second line");
}

TEST_F(AiCommitTest, FreeVramUnloadsTheConfiguredModelWhenOllamaWasOnline) {
    auto& view = view_with_change();
    ASSERT_TRUE(wait_until([&] { return view.ollama_online; }));
    // Taken before the command, so the wait below ends on a new status and not on one already
    // shown.
    const auto before = view.status_generation;
    view.run_command("ai_free_vram");
    ASSERT_TRUE(wait_until([&] { return view.status_generation != before; }));
    EXPECT_EQ(status_text(view), "Released AI VRAM / RAM.");
    EXPECT_FALSE(view.status->status_is_error);
    std::lock_guard lock(mutex);
    // A keep_alive of 0 asks Ollama to unload the model at once. The name expected is the second
    // one the server lists, so the first listed model is not simply taken.
    EXPECT_EQ(unloads, std::vector<std::string>{R"({"model":"qwen2.5-coder:1.5b","keep_alive":0})"});
}

TEST_F(AiCommitTest, TheSettingsCardsFreeVramButtonUnloadsToo) {
    auto& view = view_with_change();
    ASSERT_TRUE(wait_until([&] { return view.ollama_online; }));
    view.on_open_settings();
    // Draws the settings, so that their button exists to be found.
    frame();
    auto* button = find_element_as<Button>(*element("kelto-root"), "eng-free-vram");
    ASSERT_NE(button, nullptr);
    const auto before = view.status_generation;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(wait_until([&] { return view.status_generation != before; }));
    EXPECT_EQ(status_text(view), "Released AI VRAM / RAM.");
    std::lock_guard lock(mutex);
    EXPECT_EQ(unloads.size(), 1u);
}

TEST_F(AiCommitTest, FreeVramWithNothingLoadedSaysSo) {
    auto& view = view_with_change();
    // Waits for the start-up model list first, so that its answer cannot turn the flag back on
    // after the test clears it.
    ASSERT_TRUE(wait_until([&] { return view.ollama_online; }));
    view.ollama_online = false;  // as when Ollama did not answer at start-up
    const auto before = view.status_generation;
    view.on_free_vram();
    ASSERT_TRUE(wait_until([&] { return view.status_generation != before; }));
    EXPECT_EQ(status_text(view), "No local AI model was loaded.");
    std::lock_guard lock(mutex);
    // The fake server is still running and would have recorded a request, so an empty list shows
    // that none was sent.
    EXPECT_TRUE(unloads.empty());
}

TEST_F(AiCommitTest, FreeVramStopsTheManagedServerAndSaysSoEvenWithOllamaOffline) {
    auto& view = view_with_change();
    ASSERT_TRUE(wait_until([&] { return view.ollama_online; }));
    view.ollama_online = false;
    // A real child process stands for the managed server, so the test can ask the system whether
    // it is gone.
    auto server = start_process(ProcessSpec{.program = "sleep", .args = {"60"}, .capture_output = false});
    ASSERT_TRUE(server);
    // Read before the process is moved into the sidecar, because `server` no longer holds it
    // afterwards.
    const long pid = server->id();
    view.sidecar.record(SidecarProcess{.child = std::move(*server), .model_path = "m.gguf", .port = 1});
    const auto before = view.status_generation;
    view.on_free_vram();
    // Signal 0 delivers nothing and only tests whether the process exists. A child that has ended
    // but was not reaped still counts as existing, so a nonzero result covers both steps.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);  // stopped and reaped before the command returned
    ASSERT_TRUE(wait_until([&] { return view.status_generation != before; }));
    // The same text as after unloading a model: stopping the server alone counts as a release.
    EXPECT_EQ(status_text(view), "Released AI VRAM / RAM.");
}

TEST_F(AiCommitTest, QuittingTheApplicationStopsTheManagedServer) {
    auto& view = view_with_change();
    auto server = start_process(ProcessSpec{.program = "sleep", .args = {"60"}, .capture_output = false});
    ASSERT_TRUE(server);
    const long pid = server->id();
    view.sidecar.record(SidecarProcess{.child = std::move(*server), .model_path = "m.gguf", .port = 1});
    // As when the event loop ends while the window, and with it the view, still exists.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
    // Checked with no wait in between, so the stop must be finished by the time the signal's
    // handlers return.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
}

TEST_F(AiCommitTest, AGenerationThatEndsWithoutAWordStopsGenerating) {
    auto& view = view_with_change();
    // The draft shows whether streamed text replaces the box's content: "half" is expected at the
    // end, not "drafthalf".
    box().set_value("draft");
    view.ai_generating = true;
    {
        // Declared in an inner scope so that `events`, the only sender here, is destroyed before
        // the wait. That closes the channel, and the receiver must treat the closing as a failure
        // or `ai_generating` would stay true.
        auto [events, receiver] = make_channel<AiEvent>();
        view.spawn_ai_commit_receiver(std::move(receiver));
        events.send(AiEvent::token("half"));
    }  // the last sender goes without Done or Failed
    ASSERT_TRUE(wait_until([&] { return !view.ai_generating; }));
    EXPECT_EQ(status_text(view), "AI commit failed: the generation ended without a result");
    EXPECT_EQ(view.ai_status, "Error");
    EXPECT_EQ(box().value().toStdString(), "half");  // what had arrived stays
}

}  // namespace
}  // namespace kelto::testing
