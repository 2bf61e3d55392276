#!/usr/bin/env bash
# Renders the main window off screen with the source-control panel of a workspace holding two
# repositories (staged and unstaged changes, a few commits, the history open) into
# docs/kelto-git-panel.png (or the file given).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshot_common.sh"
out="${1:-$root/docs/kelto-git-panel.png}"
screenshot_prepare debug kelto-git-panel-screenshot

export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
commit() { git -C "$1" -c user.name="$2" -c user.email=dev@kelto.invalid commit -q -m "$3"; }

api="$work/shop/api"
git init -q -b main "$api"
mkdir -p "$api/src/routes" "$api/tests"
printf 'fn main() {}\n' >"$api/src/main.rs"
printf '# api\n' >"$api/README.md"
git -C "$api" add -A && commit "$api" "Mai Tran" "Start the order service"
printf 'pub fn list() {}\n' >"$api/src/routes/orders.rs"
git -C "$api" add -A && commit "$api" "Mai Tran" "Add the order routes"
printf 'pub fn list() {}\npub fn create() {}\n' >"$api/src/routes/orders.rs"
git -C "$api" add -A && commit "$api" "Lars Berg" "Create orders from the cart"
git -C "$api" branch feature/payments
git -C "$api" branch fix/rounding
printf 'fn main() { serve(); }\n' >"$api/src/main.rs"
printf 'pub fn pay() {}\n' >"$api/src/routes/payments.rs"
git -C "$api" add src/main.rs src/routes/payments.rs
printf '# api\n\nThe order service.\n' >"$api/README.md"
printf '#[test]\nfn lists() {}\n' >"$api/tests/orders.rs"

web="$work/shop/web"
git init -q -b main "$web"
printf '<!doctype html>\n' >"$web/index.html"
git -C "$web" add -A && commit "$web" "Ana Costa" "Start the storefront"
printf 'body { margin: 0; }\n' >"$web/style.css"

mkdir -p "$(dirname "$out")"
screenshot_run "$root/build/debug/kelto-app/kelto-git-panel-screenshot" "$work/shop" "$out"
