// The file index and content search jobs: what comes back to the view, the texts the search shows,
// and that an older job's result never replaces a newer one's.

#include "kelto-kit/text_input.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QLabel>
#include <QTest>

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace kelto::testing {
namespace {

class SearchJobsTest : public ViewTest {
protected:
    std::vector<std::string> displays(const KeltoAppView& view) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < view.file_index.size(); ++i) out.emplace_back(view.file_index.display(i));
        std::ranges::sort(out);
        return out;
    }
    void search(KeltoAppView& view, const QString& query) {
        view.search_input->set_value(query);
        QTest::keyClick(view.search_input, Qt::Key_Return);
    }
    // Drawn at once, so a job that finishes meanwhile cannot be applied before the text is read.
    QString status_text(KeltoAppView& view) {
        view.render();
        return element<QLabel>("search-status")->text();
    }
};

TEST_F(SearchJobsTest, OpeningAWorkspaceIndexesItInTheBackground) {
    files.write("app/src/main.rs", "fn main() {}\n");
    files.write("app/node_modules/dep/index.js", "x\n");
    files.write("app/.env", "KEY=1\n");
    auto& view = make_view(files / "app");
    EXPECT_TRUE(view.file_index.empty());  // the window does not wait for the walk
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.file_index.empty(); }));
    EXPECT_EQ(displays(view), (std::vector<std::string>{".env", "src/main.rs"}));

    view.toggle_ignored_files();  // the index follows the setting
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.file_index.size() == 3; }));
    EXPECT_EQ(displays(view), (std::vector<std::string>{".env", "node_modules/dep/index.js", "src/main.rs"}));
}

TEST_F(SearchJobsTest, AnIndexOfAWorkspaceNoLongerOpenIsDropped) {
    // A slow walk of a larger tree, then a second workspace opened at once.
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 100; ++f) files.write(fmt::format("big/d{}/f{}.txt", d, f), "x");
    files.write("small/only.txt", "x");
    auto& view = make_view(files / "big");
    view.open_workspace(files / "small");
    ASSERT_TRUE(QTest::qWaitFor([&] { return displays(view) == std::vector<std::string>{"only.txt"}; }));
    view.jobs.wait_until_idle();  // the walk of the first workspace has ended too
    EXPECT_EQ(displays(view), (std::vector<std::string>{"only.txt"}));
}

TEST_F(SearchJobsTest, SearchTextsCountsAndCap) {
    auto& view = make_view();
    view.on_focus_search();
    EXPECT_EQ(status_text(view), "0 result(s) (capped at 250)");

    search(view, "foo");  // no workspace
    ASSERT_TRUE(view.status);
    EXPECT_EQ(view.status->text, "Open a workspace before searching.");
    EXPECT_TRUE(view.status->status_is_error);
    EXPECT_FALSE(view.search_running);

    std::string many;
    for (int i = 0; i < 300; ++i) many += "needle\n";
    files.write("w/many.txt", many);
    files.write("w/one.txt", "a Needle here\n");
    view.open_workspace(files / "w");
    search(view, "  Needle ");
    EXPECT_TRUE(view.search_running);
    EXPECT_EQ(status_text(view), "Searching workspace...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.search_running; }));
    EXPECT_EQ(view.search_results.size(), 250u);  // case-insensitive: the 300 lines reach the cap
    EXPECT_EQ(status_text(view), "250 result(s) (capped at 250)");

    view.on_search_case_toggle();  // the same query again, now matching case
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.search_running; }));
    ASSERT_EQ(view.search_results.size(), 1u);
    EXPECT_EQ(view.search_results[0].preview, "a Needle here");
    EXPECT_EQ(status_text(view), "1 result(s) (capped at 250)");
}

TEST_F(SearchJobsTest, ANewerSearchWinsAndABlankQueryEmptiesTheListForGood) {
    files.write("w/a.txt", "alpha\nbeta\n");
    auto& view = make_view(files / "w");
    search(view, "alpha");
    search(view, "beta");
    view.jobs.wait_until_idle();  // whichever walk ends last, the newer search's hits stand
    EXPECT_FALSE(view.search_running);
    ASSERT_EQ(view.search_results.size(), 1u);
    EXPECT_EQ(view.search_results[0].preview, "beta");

    view.search_input->set_value(" ");
    view.on_search_case_toggle();  // with a blank query the toggle flips and the list empties
    EXPECT_TRUE(view.search_case_sensitive);
    EXPECT_TRUE(view.search_results.empty());

    view.status.reset();
    search(view, "alpha");
    search(view, "   ");  // empties the list at once; the search still running never refills it
    EXPECT_TRUE(view.search_results.empty());
    EXPECT_FALSE(view.search_running);
    view.jobs.wait_until_idle();
    EXPECT_TRUE(view.search_results.empty());
    EXPECT_FALSE(view.status);  // a blank query shows nothing
}

}  // namespace
}  // namespace kelto::testing
