#!/usr/bin/env bash
# Renders the main window off screen with an editor tab holding a Rust file and with that file's
# diff in the split layout, into docs/kelto-editor-tab.png and docs/kelto-diff-tab.png (or the
# folder given).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshot_common.sh"
out="${1:-$root/docs}"
screenshot_prepare debug kelto-tab-screenshots

repo="$work/words"
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
git init -q -b main "$repo"
git -C "$repo" -c user.name=Kelto -c user.email=kelto@kelto.invalid commit -q --allow-empty -m start
mkdir -p "$repo/src"
cat >"$repo/src/words.rs" <<'RUST'
use std::collections::HashMap;

/// Counts how often each word occurs.
#[derive(Debug, Default)]
pub struct WordCount {
    counts: HashMap<String, usize>,
}

impl WordCount {
    pub fn add(&mut self, text: &str) -> usize {
        let mut added = 0;
        for word in text.split(' ') {
            *self.counts.entry(word.to_string()).or_insert(0) += 1;
            added += 1;
        }
        added
    }

    pub fn most_common(&self) -> Option<(&str, usize)> {
        self.counts.iter().map(|(w, n)| (w.as_str(), *n)).max_by_key(|&(_, n)| n)
    }
}

fn main() {
    let mut words = WordCount::default();
    let n = words.add("the quick brown fox jumps over the lazy dog");
    println!("{n} words, {} distinct", words.counts.len());
}
RUST
git -C "$repo" add -A
git -C "$repo" -c user.name=Kelto -c user.email=kelto@kelto.invalid commit -q -m "Count words"
sed -i -e 's/let mut added = 0;/let mut added = 0usize;/' \
       -e "s/text.split(' ')/text.split_whitespace()/" \
       -e 's/entry(word.to_string())/entry(word.to_lowercase())/' \
       -e 's/"the quick brown fox jumps over the lazy dog"/"The quick brown fox  jumps over the lazy dog"/' \
       "$repo/src/words.rs"
printf '\n#[cfg(test)]\nmod tests {\n    #[test]\n    fn counts_words() {\n        let mut w = super::WordCount::default();\n        assert_eq!(w.add("a b  a"), 3);\n    }\n}\n' >>"$repo/src/words.rs"

mkdir -p "$out"
screenshot_run "$root/build/debug/kelto-app/kelto-tab-screenshots" "$repo" src/words.rs "$out"
