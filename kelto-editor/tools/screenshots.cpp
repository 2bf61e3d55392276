// Renders the code editor and the diff view offscreen into PNG files for the documentation:
//   kelto-editor-screenshots OUTPUT_FOLDER

#include <QApplication>
#include <QDir>

#include "kelto-editor/code_editor.hpp"
#include "kelto-editor/diff_view.hpp"

namespace {

// The raw string ends at the first closing parenthesis followed by a double quote, so the sample
// must not contain that pair. Backslashes stay literal: the \t in it is two characters, not a tab.
constexpr const char* kRustSample = R"(use std::collections::HashMap;

/// Counts how often each word occurs.
#[derive(Debug, Default)]
pub struct WordCount {
    counts: HashMap<String, usize>,
}

impl WordCount {
    pub fn add(&mut self, text: &str) -> usize {
        let mut added = 0;
        for word in text.split_whitespace() {
            *self.counts.entry(word.to_lowercase()).or_insert(0) += 1;
            added += 1;
        }
        added
    }
}

fn main() {
    let mut words = WordCount::default();
    let n = words.add("the quick brown fox\tjumps over the lazy dog");
    println!("{n} words, {} distinct", words.counts.len());
}
)";

// The line counts must agree with the hunk header when this is edited: 8 context lines plus 4
// removed give 12 old, 8 plus 4 added give 12 new. The second file changes only its mode and has
// no hunk.
constexpr const char* kDiffSample = R"(diff --git a/src/words.rs b/src/words.rs
index 3b18e51..a2c4d07 100644
--- a/src/words.rs
+++ b/src/words.rs
@@ -8,12 +8,12 @@ pub struct WordCount {
 
 impl WordCount {
     pub fn add(&mut self, text: &str) -> usize {
-        let mut added = 0;
-        for word in text.split(' ') {
-            *self.counts.entry(word.to_string()).or_insert(0) += 1;
+        let mut added = 0usize;
+        for word in text.split_whitespace() {
+            let key = word.to_lowercase();
+            *self.counts.entry(key).or_insert(0) += 1;
             added += 1;
         }
         added
     }
 }
-
diff --git a/scripts/run.sh b/scripts/run.sh
old mode 100644
new mode 100755
)";

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    kelto::CodeEditor editor("rust", kRustSample, false);
    editor.resize(760, 520);
    editor.show();
    editor.focus();
    // Waits for the parse, so that the picture does not depend on how far highlighting had got.
    editor.highlighter().finish_parsing();
    editor.move_caret_to_line(12);
    QApplication::processEvents();
    editor.grab().save(out.filePath(QStringLiteral("editor-rust.png")));

    kelto::DiffView diff;
    diff.set_patches(kelto::patches_from_text(kDiffSample));
    diff.set_unified(false);
    diff.resize(1000, 420);
    diff.show();
    // Lets pending events from showing and resizing run before the widget is captured.
    QApplication::processEvents();
    diff.grab().save(out.filePath(QStringLiteral("diff-split.png")));
    return 0;
}
