#pragma once
// A workspace folder of real repositories (and a bare remote beside it) for the source-control
// tests, and a main view whose git jobs the test waits for.

#include "kelto-git/tests/git_fixture.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <memory>
#include <string>

namespace kelto::testing {

class ScmTest : public ViewTest {
protected:
    void SetUp() override {
        KELTO_SKIP_WITHOUT_GIT();
        ViewTest::SetUp();
        isolate_git_from_user_config();
    }

    // A repository in the workspace folder with one committed file.
    GitRepo& add_repo(const std::string& name) {
        repos_.push_back(std::make_unique<GitRepo>(files / "ws" / name));
        GitRepo& repo = *repos_.back();
        repo.write("a.txt", "one\n");
        repo.commit_all("First commit of " + name);
        return repo;
    }

    // A bare remote that the repository pushes to and pulls from, with `main` tracking it.
    std::filesystem::path add_remote(GitRepo& repo) {
        const auto remote = files / (repo.path().filename().string() + "-remote.git");
        git_in(files.path(), {"init", "-q", "--bare", "-b", "main", remote.string()});
        repo.git({"remote", "add", "origin", remote.string()});
        repo.git({"push", "-q", "-u", "origin", "main"});
        return remote;
    }

    // A second clone of the remote, to make commits the repository does not have.
    GitRepo other_clone(const std::filesystem::path& remote, const std::string& name) {
        git_in(files.path(), {"clone", "-q", remote.string(), (files / name).string()});
        GitRepo clone(files / name);
        return clone;
    }

    KeltoAppView& open_workspace_view() {
        auto& view = make_view(files / "ws");
        view.on_focus_git();  // shows the panel; starts a second scan
        settle(view);
        return view;
    }

    // Runs the UI thread until no git job of the open workspace is running.
    static void settle(KeltoAppView& view) {
        QElapsedTimer waited;
        waited.start();
        while (view.git_busy() != 0 && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        ASSERT_EQ(view.git_busy(), 0u) << "git jobs did not finish";
        frame();
    }

    // Waits for `done` while the UI thread runs.
    template <class Condition>
    static bool wait_until(Condition done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return done();
    }

    static const RepoStatus& repo_at(const KeltoAppView& view, const std::filesystem::path& path) {
        const auto it = std::ranges::find_if(view.repos, [&](const RepoStatus& r) { return path_equal(r.path, std::filesystem::weakly_canonical(path)); });
        if (it == view.repos.end()) throw std::runtime_error("no such repository: " + path.string());
        return *it;
    }
    static std::size_t index_of(const KeltoAppView& view, const std::filesystem::path& path) {
        return static_cast<std::size_t>(&repo_at(view, path) - view.repos.data());
    }

    std::vector<std::unique_ptr<GitRepo>> repos_;
};

}  // namespace kelto::testing
