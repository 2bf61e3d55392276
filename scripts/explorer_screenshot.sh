#!/usr/bin/env bash
# Renders the main window off screen with the explorer on a small project and the context menu of
# one of its files open, into docs/kelto-explorer-menu.png (or the file given).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshot_common.sh"
out="${1:-$root/docs/kelto-explorer-menu.png}"
screenshot_prepare debug kelto-explorer-screenshot

project="$work/inventory"
mkdir -p "$project/src/store" "$project/src/api" "$project/tests" "$project/docs" "$project/node_modules/left-pad"
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
git init -q -b main "$project"
printf '# Inventory\n\nA small stock-keeping service.\n' >"$project/README.md"
printf 'node_modules/\ndist/\n' >"$project/.gitignore"
printf '{\n  "name": "inventory",\n  "version": "0.3.0"\n}\n' >"$project/package.json"
printf 'export const VERSION = "0.3.0";\n' >"$project/src/index.ts"
printf 'export interface Item {\n  sku: string;\n  count: number;\n}\n' >"$project/src/store/item.ts"
cat >"$project/src/store/stock.ts" <<'TS'
import { Item } from "./item";

export class Stock {
  private items = new Map<string, Item>();

  add(sku: string, count: number): Item {
    const item = this.items.get(sku) ?? { sku, count: 0 };
    item.count += count;
    this.items.set(sku, item);
    return item;
  }

  remove(sku: string, count: number): boolean {
    const item = this.items.get(sku);
    if (!item || item.count < count) return false;
    item.count -= count;
    return true;
  }
}
TS
printf 'export function route(path: string) {\n  return path.split("/");\n}\n' >"$project/src/api/routes.ts"
printf 'import { Stock } from "../src/store/stock";\n' >"$project/tests/stock.test.ts"
printf 'Design notes.\n' >"$project/docs/design.md"

mkdir -p "$(dirname "$out")"
screenshot_run "$root/build/debug/kelto-app/kelto-explorer-screenshot" "$project" src/store/stock.ts "$out"
