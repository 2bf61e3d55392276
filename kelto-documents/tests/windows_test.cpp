// Saving under Windows names that the ANSI code page cannot hold.

#include "kelto-documents/document.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {
namespace fs = std::filesystem;

TEST(WindowsDocument, AFailedSaveUnderAFolderOutsideTheCodePageReportsTheWriteFailure) {
    testing::TempDir dir;
    // The wide literal fixes the name whatever the code page is. A hex escape takes every hex
    // digit that follows, so it matters that "n" and "t" are none.
    const fs::path folder = dir.mkdir(L"Ti\x1EBFng Vi\x1EC7t");
    // A save that works in this folder shows that the failure below comes from the missing parent
    // and not from the name.
    ASSERT_TRUE(save_document(folder / "saved.txt", "a\n", false));
    EXPECT_EQ(testing::read_all(folder / "saved.txt"), "a\n");

    const fs::path unwritable = folder / "missing" / "a.txt";
    const Status saved = save_document(unwritable, "a\n", false);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().outermost(), "failed to write " + path_display(unwritable));
    // The same name in UTF-8, where U+1EBF is E1 BA BF; a trip through the code page would have
    // lost it.
    EXPECT_NE(path_display(unwritable).find("Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"), std::string::npos);
}

}  // namespace
}  // namespace kelto
