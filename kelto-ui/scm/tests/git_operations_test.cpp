// The main view's git operations on real repositories, with a local bare remote: each ends in its
// status text, a success rescans, and the jobs' results land only in the workspace they were
// started for.

#include "kelto-kit/button.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-git/tests/silent_server.hpp"
#include "kelto-platform/tests/live_processes.hpp"
#include "kelto-ui/scm/tests/scm_fixture.hpp"

#include <httplib.h>

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kelto::testing {
namespace {

// Runs the main view's git calls against temporary repositories and compares the status text, its
// error flag, the rescanned state and the busy count. The usual order is to build the
// repositories, open the view, set active_repo, start an operation and call settle(), which runs
// the event loop until git_busy() is zero; then results are read. Tests that need a job still
// running use wait_until() instead. The helpers prepare the remotes and the hook for those cases.
class GitOperationsTest : public ScmTest {
protected:
    std::string status_text(const KeltoAppView& view) { return view.status ? view.status->text : std::string(); }
    bool status_is_error(const KeltoAppView& view) { return view.status && view.status->status_is_error; }

    // A repository whose remote has a commit from another clone that it lacks: its own push is
    // rejected.
    GitRepo& repo_behind_its_remote() {
        GitRepo& repo = add_repo("app");
        // add_remote() pushes main first, so the clone starts from the same commit. The push below
        // moves the remote's main on, and as this repository never fetches here, its own main
        // stays one commit behind.
        GitRepo other = other_clone(add_remote(repo), "other");
        other.write("theirs.txt", "x\n");
        other.commit_all("Their commit");
        other.git({"push", "-q"});
        return repo;
    }

    // A repository whose only remote accepts the connection and never answers.
    KeltoAppView& view_with_a_silent_remote(const SilentServer& server) {
        GitRepo& repo = add_repo("app");
        repo.write("notes.txt", "a needle in the workspace\n");
        repo.git({"remote", "add", "origin", server.url("git")});
        auto& view = open_workspace_view();
        view.active_repo = 0;
        return view;
    }

    // The lock files git left under the repository's ".git".
    static std::vector<std::string> lock_files(const GitRepo& repo) {
        std::vector<std::string> locks;
        // Walks all of .git, so a lock beside a ref is found as well as the one of the index.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(repo.path() / ".git"))
            if (entry.path().extension() == ".lock") locks.push_back(entry.path().lexically_relative(repo.path()).string());
        return locks;
    }

    // A pre-commit hook that notes it has started, then takes a while.
    std::filesystem::path slow_pre_commit_hook(const GitRepo& repo) {
        // The marker lies outside the workspace folder, so it does not show up as an untracked
        // file in the status that the test compares.
        const auto started = files / "hook-started";
        // The marker is touched before the sleep: once it exists, git is inside the hook and the
        // commit has about two seconds still to go.
        const auto hook = repo.write(".git/hooks/pre-commit", "#!/bin/sh\ntouch '" + started.string() + "'\nsleep 2\n");
        // Git skips a hook that is not executable, and the marker would then never appear.
        std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
        return started;
    }

    bool remote_buttons_disabled() {
        frame();
        bool all = true;
        for (const char* id : {"git-commit-btn", "git-commit-push-btn", "git-pull", "git-push", "git-fetch"})
            all = all && find_element_as<Button>(*element("kelto-root"), id)->is_disabled();
        return all;
    }
};

// The steps share one repository and run in order, each starting from what the one before left.
// Moving one changes what later ones find: the return to main has to come before the push and pull
// steps, because main is the branch that add_remote() gave an upstream.
TEST_F(GitOperationsTest, EveryOperationEndsInItsStatusText) {
    GitRepo& repo = add_repo("app");
    add_remote(repo);
    repo.git({"branch", "feature"});
    auto& view = open_workspace_view();
    const auto path = repo.path();
    // Looks the repository up at each call instead of keeping a reference, since a rescan can
    // change the contents of view.repos.
    auto app = [&]() -> const RepoStatus& { return repo_at(view, path); };
    view.active_repo = index_of(view, path);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::string text;  // the expected status; a text ending in ": " is a prefix
        bool error;
        std::function<bool()> holds = [] { return true; };
    };
    // Set together with the error flag before operations that must say nothing, so that a new text
    // or a cleared flag would be noticed. The steps that unstage a file and stage or unstage
    // everything rely on it still standing from the step before.
    const std::string before = "(unchanged)";
    // File counts carry over. a.txt is staged and unstaged, new.txt joins it for two staged and
    // then two unstaged, and the two discards bring that to one and to none. The tree is then
    // clean, which is why the commit of "Nothing" fails. The commit of b.txt stages nothing
    // beforehand, yet leaves no unstaged change: with nothing staged, a commit takes the whole
    // working tree.
    const Step steps[] = {
        {"checkout", [&] { view.checkout_branch(path, "feature"); }, "Switched to branch feature", false,
         [&] { return app().branch == "feature"; }},
        {"checkout of a missing branch", [&] { view.checkout_branch(path, "missing"); }, "Checkout failed: ", true},
        {"blank branch name", [&] { view.set_status_text(before, true); view.branch_input->set_value("  \t "); view.create_branch(); },
         before, true},
        {"branch creation", [&] { view.branch_input->set_value("topic"); view.create_branch(); }, "Created branch topic", false,
         [&] { return app().branch == "topic" && view.branch_input->value().isEmpty(); }},
        {"back to main", [&] { view.checkout_branch(path, "main"); }, "Switched to branch main", false,
         [&] { return app().branch == "main"; }},
        {"branch that exists", [&] { view.branch_input->set_value("main"); view.create_branch(); }, "Branch create failed: ", true,
         [&] { return view.branch_input->value() == "main"; }},
        {"stage a file", [&] { view.set_status_text(before, true); repo.write("a.txt", "two\n"); view.stage_file(path, "a.txt", true); },
         before, true, [&] { return app().staged.size() == 1 && app().unstaged.empty(); }},
        {"unstage a file", [&] { view.stage_file(path, "a.txt", false); }, before, true,
         [&] { return app().staged.empty() && app().unstaged.size() == 1; }},
        {"stage everything (palette)", [&] { repo.write("new.txt", "new\n"); view.run_command("git_stage_all"); }, before, true,
         [&] { return app().staged.size() == 2 && app().unstaged.empty(); }},
        {"unstage everything", [&] { view.stage_all(path, false); }, before, true,
         [&] { return app().staged.empty() && app().unstaged.size() == 2; }},
        {"stage a path git does not know", [&] { view.stage_file(path, "nowhere.txt", true); }, "Git error: ", true},
        {"discard an untracked file", [&] { view.discard_file(path, "new.txt", true); }, "Discarded new.txt", false,
         [&] { return !std::filesystem::exists(path / "new.txt") && app().unstaged.size() == 1; }},
        {"discard a tracked file", [&] { view.discard_file(path, "a.txt", false); }, "Discarded a.txt", false,
         [&] { return repo.read("a.txt") == "one\n" && app().unstaged.empty(); }},
        {"discard outside the repository", [&] { view.discard_file(path, "../x", true); }, "Discard failed: ", true},
        {"empty commit message", [&] { view.commit_input->set_value(" \n\t\n"); view.commit_active_repo(false); },
         "Write or generate a commit message first.", true, [&] { return view.git_busy() == 0; }},
        {"commit with nothing to commit", [&] { view.commit_input->set_value("Nothing"); view.commit_active_repo(false); },
         "Commit failed: ", true, [&] { return view.commit_input->value() == "Nothing"; }},
        {"commit", [&] { repo.write("b.txt", "b\n"); view.commit_input->set_value("\n  Add b\n\n"); view.commit_active_repo(false); },
         fmt::format("Committed ("), false,
         [&] { return view.commit_input->value().isEmpty() && app().unstaged.empty() && app().commits.front().subject == "Add b"; }},
        {"push", [&] { view.git_push(); }, "Git push completed.", false, [&] { return app().ahead == 0; }},
        {"commit and push", [&] { repo.write("c.txt", "c\n"); view.commit_input->set_value("Add c"); view.commit_active_repo(true); },
         "Committed & pushed (", false, [&] { return app().ahead == 0 && app().commits.front().subject == "Add c"; }},
        {"fetch", [&] { view.git_fetch(); }, "Git fetch completed.", false},
        {"pull", [&] { view.git_pull(); }, "Git pull completed.", false},
        {"any other name fetches", [&] { view.run_remote_op("sync"); }, "Git sync completed.", false},
    };
    for (const Step& step : steps) {
        step.act();
        settle(view);
        const std::string shown = status_text(view);
        // Texts ending this way go on with an error message or a commit hash that the table cannot
        // know, so just the start is compared. An opening bracket marks a prefix too, as in
        // "Committed (".
        if (step.text.ends_with(": ") || step.text.ends_with('(')) {
            EXPECT_TRUE(shown.starts_with(step.text)) << step.what << ": " << shown;
        } else {
            EXPECT_EQ(shown, step.text) << step.what;
        }
        EXPECT_EQ(status_is_error(view), step.error) << step.what << ": " << shown;
        EXPECT_TRUE(step.holds()) << step.what;
    }
}

TEST_F(GitOperationsTest, RemoteFailureAndOperationsWithoutAnActiveRepository) {
    GitRepo& repo = repo_behind_its_remote();
    repo.write("mine.txt", "y\n");
    repo.commit_all("My commit");
    auto& view = open_workspace_view();
    view.active_repo = index_of(view, repo.path());

    view.git_push();
    settle(view);
    EXPECT_TRUE(status_text(view).starts_with("Git push failed: git [\"push\", \"--progress\"] failed: ")) << status_text(view);
    EXPECT_TRUE(status_is_error(view));

    view.active_repo = 5;  // no active repository: nothing runs, nothing is shown
    view.set_status_text("kept", true);
    view.git_fetch();
    view.commit_input->set_value("Message");
    view.commit_active_repo(true);
    view.branch_input->set_value("topic");
    view.create_branch();
    view.run_command("git_stage_all");
    EXPECT_EQ(view.git_busy(), 0u);
    EXPECT_EQ(status_text(view), "kept");
    // Unlike the calls above, generating a message reports the missing repository, so the kept
    // text is replaced.
    view.generate_ai_commit();
    EXPECT_EQ(status_text(view), "No active repository selected.");
    EXPECT_TRUE(status_is_error(view));
}

// The commit succeeds and the push fails. The status is an error that names both, but the message
// box empties and the repository is rescanned as after any successful commit.
TEST_F(GitOperationsTest, CommitThatCannotBePushedIsStillReportedAsACommit) {
    GitRepo& repo = repo_behind_its_remote();
    auto& view = open_workspace_view();
    view.active_repo = index_of(view, repo.path());

    repo.write("mine.txt", "y\n");
    view.commit_input->set_value("My commit");
    view.commit_active_repo(true);
    settle(view);
    // The cut drops the newline that ends git's output and keeps the seven characters that the
    // status shows.
    const std::string sha = repo.git({"rev-parse", "--short", "HEAD"}).substr(0, 7);
    EXPECT_TRUE(status_text(view).starts_with(fmt::format("Committed ({}), push failed: git [\"push\", \"--progress\"] failed: ", sha)))
        << status_text(view);
    EXPECT_TRUE(status_is_error(view));
    EXPECT_TRUE(view.commit_input->value().isEmpty());
    const RepoStatus& app = repo_at(view, repo.path());  // rescanned after the commit
    EXPECT_EQ(app.commits.front().subject, "My commit");
    EXPECT_TRUE(app.unstaged.empty());
    EXPECT_EQ(app.ahead, 1u);
}

TEST_F(GitOperationsTest, ActiveRepositoryIsKeptByItsPathAcrossARescan) {
    // repos_ holds the repositories by unique_ptr, so this reference stays valid while later
    // add_repo() calls grow the vector.
    GitRepo& first = add_repo("first");
    add_repo("second").write("dirty.txt", "x\n");
    auto& view = open_workspace_view();
    ASSERT_EQ(view.repos.size(), 2u);
    EXPECT_EQ(view.active_repo, index_of(view, files / "ws" / "second"));  // the first with changes

    // Picks the clean repository, so that the default choice of the first with changes cannot
    // explain the result after the rescan.
    view.on_select_repo(index_of(view, first.path()));
    // New entries can shift the others: in name order "fifth" comes before "first", so an index
    // kept as a bare number could end up at another repository.
    for (const char* name : {"third", "fourth", "fifth"}) add_repo(name);
    view.refresh_git();
    settle(view);
    ASSERT_EQ(view.repos.size(), 5u);
    EXPECT_TRUE(path_equal(view.repos[view.active_repo].path, std::filesystem::canonical(first.path())));

    std::filesystem::remove_all(first.path());
    view.refresh_git();
    settle(view);
    EXPECT_EQ(view.active_repo, index_of(view, files / "ws" / "second"));
}

TEST_F(GitOperationsTest, ResultsOfTheWorkspaceThatWasLeftAreDropped) {
    GitRepo& left = add_repo("left");
    add_remote(left);
    auto& view = open_workspace_view();
    view.active_repo = index_of(view, left.path());

    TempDir next;
    GitRepo right(next / "right");
    right.write("r.txt", "r\n");
    right.commit_all("Right");
    view.git_fetch();
    view.refresh_git();
    // The test has not run the event loop since the two calls, so neither result has been handled
    // and both jobs still count.
    EXPECT_EQ(view.git_busy(), 2u);
    view.open_workspace(next.path());  // before either result came back
    const std::string loaded = status_text(view);
    settle(view);
    ASSERT_EQ(view.repos.size(), 1u);
    EXPECT_TRUE(path_equal(view.repos[0].path, std::filesystem::canonical(right.path())));
    EXPECT_EQ(status_text(view), loaded);  // no "Git fetch completed." from the other workspace
    // settle() waits just for jobs of the open workspace, so results of the one that was left may
    // still arrive. These rounds give them a chance to, and the count must stay at zero rather
    // than be lowered for jobs it no longer includes.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(view.git_busy(), 0u);
}

// A remote that asks for credentials, slowly.
class AuthServer {
public:
    explicit AuthServer(std::chrono::milliseconds delay) {
        server_.Get(".*", [delay](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(delay);
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"kelto\"");
        });
        // Binding comes before the thread starts, so the port is known and url() is valid as soon
        // as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~AuthServer() {
        // listen_after_bind() returns once the server is stopped, so the join has to come second.
        // It also ends the thread before server_ is destroyed.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return fmt::format("http://127.0.0.1:{}/repo.git", port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(GitOperationsTest, BusyCountsEveryJobAndACredentialPromptFailsAtOnce) {
    GitRepo& repo = add_repo("app");
    // The delay leaves time for the scan of one small repository to finish while the fetch still
    // waits; the busy count going from two to one depends on that order.
    AuthServer server(std::chrono::milliseconds(1500));
    repo.git({"remote", "add", "origin", server.url()});
    // An askpass program that would answer: it must never be asked.
    const auto asked = files / "asked";
    const auto askpass = files.write("askpass.sh", fmt::format("#!/bin/sh\ntouch '{}'\necho user\n", asked.string()));
    std::filesystem::permissions(askpass, std::filesystem::perms::owner_all);
    repo.git({"config", "core.askPass", askpass.string()});
    auto& view = open_workspace_view();
    view.active_repo = 0;

    view.git_fetch();
    view.refresh_git();
    EXPECT_EQ(view.git_busy(), 2u);
    ASSERT_TRUE(wait_until([&] { return view.git_busy() == 1; }));  // the scan came back first
    frame();
    EXPECT_TRUE(find_element_as<Button>(*element("kelto-root"), "git-fetch")->is_disabled());
    settle(view);
    EXPECT_TRUE(status_text(view).starts_with("Git fetch failed: ")) << status_text(view);
    // This is git's own wording when it may not ask on the terminal. It tells a refused prompt
    // from other failures, such as a lost connection.
    EXPECT_NE(status_text(view).find("terminal prompts disabled"), std::string::npos) << status_text(view);
    EXPECT_FALSE(std::filesystem::exists(asked));
    EXPECT_FALSE(find_element_as<Button>(*element("kelto-root"), "git-fetch")->is_disabled());
}

// A fetch that hangs ends at the stall limit: the error says so, the busy count comes down and
// the buttons come back.
TEST_F(GitOperationsTest, AFetchThatNeverHearsBackEndsAtTheStallLimit) {
    SilentServer server;
    auto& view = view_with_a_silent_remote(server);
    view.jobs.stall_limit = std::chrono::milliseconds(300);
    view.git_fetch();
    // Checked before settle(), while the fetch is still out; the helper draws the frame that
    // brings the buttons up to date.
    EXPECT_TRUE(remote_buttons_disabled());
    settle(view);
    EXPECT_EQ(status_text(view), R"x(Git fetch failed: git ["fetch", "--all", "--prune", "--progress"] failed: no progress for 300 ms)x");
    EXPECT_TRUE(status_is_error(view));
    EXPECT_EQ(view.git_busy(), 0u);
    EXPECT_FALSE(find_element_as<Button>(*element("kelto-root"), "git-fetch")->is_disabled());
    frame();
    for (const char* id : {"git-commit-btn", "git-commit-push-btn", "git-pull", "git-push", "git-fetch"})
        EXPECT_FALSE(find_element_as<Button>(*element("kelto-root"), id)->is_disabled()) << id;
}

// Closing the window while a fetch hangs (here with no stall limit in sight) does not wait for it:
// its git is ended and nothing of it is left running.
TEST_F(GitOperationsTest, ClosingTheWindowEndsAHungFetch) {
    SilentServer server;
    auto& view = view_with_a_silent_remote(server);
    view.jobs.stall_limit = std::chrono::hours(1);
    view.git_fetch();
    ASSERT_TRUE(wait_until([&] { return server.accepted() >= 1; }));  // git is connected and waiting
    // Copied into a string because the view and its list of repositories are gone after
    // destroy_view().
    const std::string repo = view.repos[view.active_repo].path.string();  // in git's arguments
    // Shows that the search by path does find the git process; without this, the empty result at
    // the end would prove nothing.
    ASSERT_FALSE(running_processes_mentioning(repo).empty());

    QElapsedTimer closing;
    closing.start();
    destroy_view();
    EXPECT_LT(closing.elapsed(), 30000);  // a generous bound: without the cancellation it takes an hour
    EXPECT_TRUE(eventually_true([&] { return running_processes_mentioning(repo).empty(); }));
    EXPECT_EQ(lock_files(*repos_.front()), std::vector<std::string>{});
}

// Closing the view while a commit's hook still runs: the commit is made, of what was staged only,
// and git leaves no lock behind.
TEST_F(GitOperationsTest, ClosingTheViewWhileACommitRunsStillMakesIt) {
    GitRepo& repo = add_repo("app");
    // a.txt gets three versions: one line in the last commit, two in the index, three in the
    // working tree. The checks at the end can thus tell which of them was committed.
    repo.write("a.txt", "one\nstaged\n");
    repo.git({"add", "a.txt"});
    repo.write("a.txt", "one\nstaged\nnot staged\n");
    repo.write("new.txt", "untracked\n");
    const auto hook_started = slow_pre_commit_hook(repo);
    auto& view = open_workspace_view();
    view.active_repo = index_of(view, repo.path());
    view.commit_input->set_value("Commit the staged line");
    view.commit_active_repo(false);
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(hook_started); }));

    destroy_view();
    // Read without waiting, so destroy_view() may not return before the running commit has ended.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Commit the staged line\n");
    EXPECT_EQ(repo.git({"show", "--name-only", "--format=", "HEAD"}), "a.txt\n");
    EXPECT_EQ(repo.git({"show", "HEAD:a.txt"}), "one\nstaged\n");
    // The second column stands for the working tree: the unstaged line of a.txt is still a change
    // there, and new.txt is still untracked.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M a.txt\n?? new.txt\n");
    EXPECT_EQ(lock_files(repo), std::vector<std::string>{});
}

// What is staged is asked of the repository when the commit runs: a part staged behind the
// view's back (no rescan since) is committed alone, and nothing untracked comes with it.
TEST_F(GitOperationsTest, ACommitTakesWhatIsStagedNowNotWhatTheLastScanSaw) {
    GitRepo& repo = add_repo("app");
    auto& view = open_workspace_view();
    view.active_repo = index_of(view, repo.path());
    // This matters because a commit with nothing staged takes the whole working tree. Going by
    // this scan, it would have included b.txt.
    ASSERT_TRUE(view.repos[view.active_repo].staged.empty());
    repo.write("a.txt", "one\ntwo\n");
    repo.write("b.txt", "b\n");
    repo.git({"add", "a.txt"});
    view.commit_input->set_value("Only a");
    view.commit_active_repo(false);
    settle(view);
    EXPECT_EQ(repo.git({"show", "--name-only", "--format=%s", "HEAD"}), "Only a\n\na.txt\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? b.txt\n");
}

// Hung git work never holds the lane of the content search: ten fetches still hang when the search
// has come back.
TEST_F(GitOperationsTest, TenHungFetchesDoNotHoldUpAContentSearch) {
    SilentServer server;
    auto& view = view_with_a_silent_remote(server);
    view.jobs.stall_limit = std::chrono::hours(1);
    for (int i = 0; i < 10; ++i) view.git_fetch();
    // Ten connections mean that ten git processes are waiting at once, not just queued, before the
    // search starts.
    ASSERT_TRUE(wait_until([&] { return server.accepted() >= 10; }));
    view.search_input->set_value("needle");
    view.start_search();
    // settle() would not do here, as it waits for the fetches too, and the one-hour limit keeps
    // those alive.
    ASSERT_TRUE(wait_until([&] { return !view.search_running; }));
    ASSERT_EQ(view.search_results.size(), 1u);
    EXPECT_EQ(view.search_results[0].preview, "a needle in the workspace");
    EXPECT_EQ(view.git_busy(), 10u);  // every fetch is still waiting
}

// After a commit the open diff tabs of the repository show what is left: the staged side empties.
TEST_F(GitOperationsTest, ACommitRefreshesTheOpenDiffTabs) {
    GitRepo& repo = add_repo("app");
    repo.write("a.txt", "one\ntwo\n");
    repo.git({"add", "a.txt"});
    auto& view = open_workspace_view();
    view.active_repo = index_of(view, repo.path());
    const auto root = repo_at(view, repo.path()).path;
    view.open_file_diff(root, "a.txt", true, false);
    ASSERT_EQ(std::get<FileDiffTab>(view.tabs.back()).hunks.size(), 1u);

    view.commit_input->set_value("Add a line");
    view.commit_active_repo(false);
    settle(view);
    ASSERT_TRUE(status_text(view).starts_with("Committed (")) << status_text(view);
    // The tab is read from view.tabs again, not through a reference kept across the refresh. With
    // the line committed, the index and the last commit agree, so no hunk is left.
    EXPECT_TRUE(std::get<FileDiffTab>(view.tabs.back()).hunks.empty());
}

}  // namespace
}  // namespace kelto::testing
