/*
 * Builds benchmark input by repeating a short template until the text reaches the wanted size,
 * with a new number in each copy so that the copies are not identical. One table feeds both public
 * functions: sample_kinds() hands out its names and languages, and make_sample() takes such a name
 * back and finds the template by it. The generator keeps no state between calls, so the same name
 * and size give the same bytes and runs can be compared. JSON alone gets text around its copies,
 * since bare repetition would not be one document.
 */
#include "highlight_samples.hpp"

#include <string>

namespace kelto::bench {

namespace {

// The views point at string literals, which live as long as the program, so they can be copied
// into a SampleKind without owning anything.
struct Template {
    std::string_view name;
    std::string_view language;
    std::string_view text;  // "§" stands for a number that changes with each copy
};

// Names must stay unique, because make_sample() takes the first match; languages may repeat, as
// "rust" does for the code and the prose. Each text ends with a newline, so the next copy starts
// on a fresh line. The "~" delimiter is needed because a text may hold a parenthesis followed by a
// quote, as the HTML button does, which would end a plain raw string early.
constexpr Template kTemplates[] = {
    {"csharp", "csharp", R"~(namespace Shop.Orders§
{
    /// <summary>Keeps the orders of customer §.</summary>
    public sealed class OrderBook§ : IOrderBook
    {
        private readonly List<Order> _orders = new();
        public int Count => _orders.Count;

        public async Task<decimal> TotalAsync(CancellationToken token)
        {
            decimal total = 0m;
            foreach (var order in _orders.Where(o => o.Id > §))
            {
                total += await order.PriceAsync(token).ConfigureAwait(false);
            }
            return total; // "§ orders"
        }
    }
}
)~"},
    {"css", "css", R"~(/* Card § */
.card-§ > .title:hover,
#panel-§ .body::after {
  display: flex;
  margin: 0 auto §px;
  color: #1d222e;
  background: linear-gradient(90deg, rgba(12, 34, 56, 0.5), transparent);
  font: 600 0.75rem/1.4 "Inter", sans-serif;
}
@media (max-width: §px) {
  .card-§ { padding: calc(1rem + §px) !important; }
}
)~"},
    {"html", "html", R"~(<section class="card" id="card-§">
  <!-- card § -->
  <h2 data-index="§">Title §</h2>
  <p>Some <em>text</em> with a <a href="/items/§?sort=asc&amp;page=2">link</a>.</p>
  <ul>
    <li><input type="checkbox" checked> Item §</li>
    <li><button onclick="select(§)">Select</button></li>
  </ul>
</section>
)~"},
    {"javascript", "javascript", R"~(// Loads item § and renders it.
export async function load§(id, { retries = 3 } = {}) {
  const url = `/api/items/${id}?v=§`;
  for (let attempt = 0; attempt < retries; attempt++) {
    const response = await fetch(url, { method: 'GET' });
    if (response.ok) {
      const data = await response.json();
      return data.items.filter((item) => item.id !== §).map((item) => ({ ...item, seen: true }));
    }
  }
  throw new Error("failed " + id);
}
const view§ = <Card title="Item §" onClick={() => load§(§)} />;
)~"},
    {"json", "json", R"~(  {
    "id": §,
    "name": "item §",
    "price": 12.5,
    "tags": ["alpha", "beta", "gamma"],
    "active": true,
    "owner": { "id": §, "email": "user@example.com", "roles": [null, "admin"] }
  },
)~"},
    {"markdown", "markdown", R"~(## Section §

Some **bold** text, some *emphasis*, a `code span` and a [link](https://example.com/§).
A second line of the paragraph with an ![image](img/§.png) and a footnote.

- First item of list §
- Second item with `inline code`
  1. Nested *item*

> A quote about section §.

```rust
fn main() { println!("§"); }
```

| Column | Value |
|--------|-------|
| row §  | **§** |

)~"},
    {"php", "php", R"~(<?php
namespace App\Orders§;

/** Order repository §. */
final class Repository§ extends BaseRepository implements Countable
{
    private array $orders = [];

    public function total(int $minimum = §): float
    {
        $sum = 0.0;
        foreach ($this->orders as $key => $order) {
            if ($order->id > $minimum && isset($order->price)) {
                $sum += $order->price * 1.2; // tax
            }
        }
        return $sum ?: throw new \RuntimeException("empty §");
    }
}
?>
)~"},
    {"rust", "rust", R"~(/// Item § of the store.
#[derive(Debug, Clone, PartialEq)]
pub struct Item§ {
    id: u64,
    name: String,
    tags: Vec<&'static str>,
}

impl Item§ {
    pub fn new(name: &str) -> Self {
        Self { id: §, name: name.to_owned(), tags: vec!["a", "b"] }
    }

    pub fn score(&self) -> Option<u64> {
        match self.tags.len() {
            0 => None,
            n => Some(self.id * n as u64 + §), // weighted
        }
    }
}
)~"},
    {"sql", "sql", R"~(-- Report §
CREATE TABLE IF NOT EXISTS orders_§ (
    id INTEGER PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers(id),
    total DECIMAL(10, 2) DEFAULT 0,
    created_at TIMESTAMP
);
SELECT c.name, COUNT(o.id) AS orders, SUM(o.total) AS revenue
FROM customers AS c
LEFT JOIN orders_§ AS o ON o.customer_id = c.id
WHERE o.total > § AND c.name LIKE 'A%'
GROUP BY c.name
ORDER BY revenue DESC
LIMIT 10;
)~"},
    {"toml", "toml", R"~([package§]
name = "crate-§"
version = "1.§.0"
edition = "2021"
authors = ["Someone <someone@example.com>"]
published = 2024-05-01T10:00:00Z

[package§.dependencies]
serde = { version = "1.0", features = ["derive"] }
count = §
ratio = 0.75
enabled = true

)~"},
    {"tsx", "tsx", R"~(interface Props§ {
  id: number;
  title?: string;
}

// Card §
export function Card§({ id, title = "card" }: Props§): JSX.Element {
  const [open, setOpen] = useState<boolean>(false);
  const items = useMemo(() => list.filter((x) => x.id > §), [id]);
  return (
    <div className="card" onClick={() => setOpen(!open)}>
      <h2>{title} {id}</h2>
      {open && items.map((item) => <Row key={item.id} item={item} />)}
    </div>
  );
}
)~"},
    {"typescript", "typescript", R"~(export interface Record§ {
  id: number;
  name: string;
}

/** Loads record §. */
export async function load§(id: number): Promise<Record§> {
  const url = `/api/items/${id}`;
  const response = await fetch(url, { method: 'GET' });
  if (!response.ok) {
    throw new Error("failed " + id);
  }
  return (await response.json()) as Record§;
}

)~"},
    {"yaml", "yaml", R"~(service_§:
  image: "registry.example.com/app:§"
  replicas: 3
  enabled: true
  ports:
    - 80:8080
    - "443:8443"
  env:
    NAME: service-§ # the name
    RATIO: 0.5
  command: >
    run --id §
    --verbose
)~"},
    {"prose_as_rust", "rust", R"~(The committee met on the morning of the §th and spent most of the session on the budget. Nobody
had expected the discussion to take so long, but every member wanted to say something about the
roads, the library and the new school, and the chairman let each of them speak until they were done.
In the afternoon it rained, the lights went out twice, and the minutes were written by hand; they
were typed up the next day, read aloud, corrected in three places and signed by everyone present.

)~"},
};

// All marks in one copy get the same number, so names that refer to each other still match: with
// 12, both "struct Item§" and "impl Item§" become Item12.
std::string copy_with_number(std::string_view text, std::size_t number) {
    std::string out;
    const std::string digits = std::to_string(number);
    // The mark takes two bytes in UTF-8, so it is compared and skipped as a string, not as a
    // single char.
    constexpr std::string_view kMark = "\u00a7";
    for (std::size_t at = 0; at < text.size();) {
        // Near the end substr() returns a shorter view instead of reading past the text, and that
        // simply compares unequal.
        if (text.substr(at, kMark.size()) == kMark) {
            out += digits;
            at += kMark.size();
        } else {
            // Other text is copied byte by byte, which leaves any other multi-byte character
            // intact.
            out += text[at++];
        }
    }
    return out;
}

}  // namespace

// The list is built on the first call, in table order, and lives until the program ends, so
// callers may keep the reference.
const std::vector<SampleKind>& sample_kinds() {
    static const std::vector<SampleKind> kinds = [] {
        std::vector<SampleKind> out;
        for (const Template& t : kTemplates) {
            out.push_back({t.name, t.language});
        }
        return out;
    }();
    return kinds;
}

// The result is at least `size` bytes and usually a little more, as copies are never cut. An
// unknown name gives an empty string.
std::string make_sample(std::string_view name, std::size_t size) {
    for (const Template& t : kTemplates) {
        if (t.name != name) {
            continue;
        }
        // The JSON copies are elements of one array, opened here and closed after the loop.
        std::string out = t.name == "json" ? "[\n" : "";
        // The size is tested before a copy is added, so the last copy is the one that reaches or
        // crosses the limit. Numbering starts at 0, and a size of 0 adds no copies.
        for (std::size_t i = 0; out.size() < size; ++i) {
            out += copy_with_number(t.text, i);
        }
        if (t.name == "json") {
            // Every JSON copy ends with a comma, which may not stand before the closing bracket;
            // the empty object gives the last comma an element to precede. With a size of 0 the
            // result is still a valid array holding just that object.
            out += "  {}\n]\n";
        }
        return out;
    }
    return {};
}

}  // namespace kelto::bench
