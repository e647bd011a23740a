// The pages of the source tree (README.md and docs/*.md) as the tests read them: the options
// table of a program's page, to be held against the program's usage text, the commands of its
// shell blocks, to be run, and the relative links and heading anchors of every page, to be held
// against the tree.
//
// Markdown as these pages write it: a heading is a line of one to six '#' and a space outside a
// fenced block (```); a table row begins with '|'; a link is [text](target) or an <img src="...">.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// Each option's text, by option name: of a usage, the text beside an entry's names ("  --port N
// UDP port (default 7375)") and the lines under it, words joined by single spaces; of a page's
// table under `heading` (as first_cells), the row's other cells with inline code marks and link
// targets taken out ("[the save](x.md)" reads "the save"). An entry that names two options ("--v3,
// --v1") gives both the same text.
[[nodiscard]] std::map<std::string, std::string> usage_entries(std::string_view usage);
[[nodiscard]] std::map<std::string, std::string> table_entries(std::string_view page,
                                                               std::string_view heading);
// The columns at which a usage's entries begin their text: one column when they line up.
[[nodiscard]] std::set<std::size_t> text_columns(std::string_view usage);
// The default an option's text gives: the words after its first "default", "defaults" or
// "Default:", up to a ';', '(', ')', a full stop or the end ("UDP port (default 7375; 0 ...)"
// gives "7375"); empty when it names none.
[[nodiscard]] std::string default_of(std::string_view text);
// Where a usage's defaults and a page's disagree, for the options both list: one line each,
// "--port: the usage's default is \"7375\", the page's \"7000\""; empty when they agree.
[[nodiscard]] std::string default_disagreement(const std::map<std::string, std::string>& usage,
                                               const std::map<std::string, std::string>& page);

// A command of a page's shell blocks (```sh, ```bash or a bare ```): a line, or lines joined at a
// closing backslash, split into words as the shell splits them (quotes taken out), its leading
// NAME=value words apart, and the comment after a word that begins with '#'. Lines that are
// empty or only a comment are no commands.
struct Command {
  std::size_t line = 0;   // its first line, from 1
  std::size_t block = 0;  // its shell block, from 0
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> words;  // the program and its arguments
  std::string comment;             // without the '#'; empty when there is none
};
[[nodiscard]] std::vector<Command> commands(std::string_view page);

// What a command's comment says it does where the page's example disc is the test kit's sample
// disc: "runs until stopped" (it keeps running until a signal ends it, then exits 0); "exits N",
// and after it `: "text"` a part of what it prints (`# needs a roster mod there, else exits 1:
// "no xdbplyr.adf there"`); without either it exits 0.
struct Outcome {
  bool until_stopped = false;
  int exit = 0;
  std::string says;  // empty: anything
};
[[nodiscard]] Outcome outcome_of(const Command& command);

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
