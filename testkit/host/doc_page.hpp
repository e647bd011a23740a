// The pages of the source tree (README.md and docs/*.md) as the tests read them: the options
// table of a program's page, to be held against the program's usage text, and the relative
// links and heading anchors of every page, to be held against the tree.
//
// Markdown as these pages write it: a heading is a line of one to six '#' and a space outside a
// fenced block (```); a table row begins with '|'; a link is [text](target) or an <img src="...">.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovo_testkit::doc_page {

// The source tree: $KOVO_SOURCE_DIR (CTest sets it). Throws std::runtime_error when it is unset.
[[nodiscard]] std::filesystem::path source_dir();
// A page's text by its path in the tree ("docs/game.md"). Throws std::runtime_error naming the
// page when it cannot be read.
[[nodiscard]] std::string read(std::string_view relative);

// The option names ("--iso") in a text, in order, repeats kept.
[[nodiscard]] std::vector<std::string> option_names(std::string_view text);

// The first cell of each table row under `heading` (the heading's whole line, "## Options"), up
// to the next heading of its level or above, header rows included. Throws std::runtime_error when
// the page has no such heading.
[[nodiscard]] std::vector<std::string> first_cells(std::string_view page, std::string_view heading);
// The option names of those cells ("| `--iso <path>` | ..." gives "--iso").
[[nodiscard]] std::vector<std::string> table_options(std::string_view page, std::string_view heading);

// How a usage's option names and a page table's disagree: "in the usage, not on the page: ...",
// "on the page, not in the usage: ..." and "listed twice on the page: ...", one line each; empty
// when they agree. Repeats in the usage do not count (a usage names an option in its synopsis
// and again in its entry).
[[nodiscard]] std::string disagreement(std::span<const std::string> usage, std::span<const std::string> page);

// One link of a page: its target as written ("game.md#options", "#the-save") and its line (from 1).
struct Link {
  std::string target;
  std::size_t line = 0;
};
// The links of a page outside fenced blocks and inline code, in order.
[[nodiscard]] std::vector<Link> links(std::string_view page);

// The anchors a page's headings get ("## The save" -> "the-save"): lower case, letters, digits,
// '-' and '_' kept, spaces made '-', everything else dropped; a repeated anchor gets "-1", "-2"...
[[nodiscard]] std::set<std::string> anchors(std::string_view page);

// What is wrong with a link of the page at `page_path` (a path in the tree): the file it names is
// missing, or the heading it names is not on that page; empty for a link that holds, and for links
// that leave the tree (a scheme such as "https:").
[[nodiscard]] std::string broken(const std::filesystem::path& page_path, std::string_view page,
                                 const Link& link);

}  // namespace kovo_testkit::doc_page
