#include "testkit/host/doc_page.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kovo_testkit::doc_page {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool fence(const std::string& line) { return line.starts_with("```"); }

// The level of a heading line (1 to 6), 0 for any other line.
std::size_t heading_level(const std::string& line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == '#') ++n;
  return n >= 1 && n <= 6 && n < line.size() && line[n] == ' ' ? n : 0;
}

// The line without its inline code spans (`...`), whose brackets are no links. A span may go on
// to the next line of its paragraph: `in_code` carries it over.
std::string without_code(const std::string& line, bool& in_code) {
  std::string out;
  for (const char c : line) {
    if (c == '`') {
      in_code = !in_code;
    } else if (!in_code) {
      out += c;
    }
  }
  return out;
}

// The text with each run of white space made one space, none at either end.
std::string squeezed(std::string_view text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

// The lines of the section under `heading` (the heading's whole line), up to the next heading of
// its level or above, outside fenced blocks. Throws std::runtime_error when there is no such
// heading.
std::vector<std::string> section(std::string_view page, std::string_view heading) {
  std::vector<std::string> out;
  std::size_t level = 0;  // the heading's, once found
  bool found = false;
  bool in_fence = false;
  for (const std::string& line : lines_of(page)) {
    if (fence(line)) in_fence = !in_fence;
    if (in_fence || fence(line)) continue;
    if (const std::size_t l = heading_level(line); l > 0) {
      if (found && l <= level) break;
      if (line == heading) {
        found = true;
        level = l;
      }
      continue;
    }
    if (found) out.push_back(line);
  }
  if (!found) throw std::runtime_error("no heading \"" + std::string(heading) + "\" on the page");
  return out;
}

// The cells of a table row, a '|' inside inline code kept in its cell.
std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> out;
  std::string cell;
  bool in_code = false;
  for (std::size_t i = 1; i < row.size(); ++i) {
    const char c = row[i];
    if (c == '`') in_code = !in_code;
    if (c == '|' && !in_code) {
      out.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  if (!squeezed(cell).empty()) out.push_back(cell);
  return out;
}

// A cell's words as a reader sees them: inline code marks taken out, a link's target too.
std::string plain(const std::string& cell) {
  static const std::regex link(R"(\[([^\]]*)\]\([^()\s]*\))");
  std::string out = std::regex_replace(cell, link, "$1");
  std::erase(out, '`');
  return squeezed(out);
}

std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

}  // namespace

fs::path source_dir() {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  if (root == nullptr || *root == '\0')
    throw std::runtime_error("KOVO_SOURCE_DIR names the source tree (CTest sets it)");
  return fs::path(root);
}

std::string read(std::string_view relative) {
  const fs::path path = source_dir() / relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> option_names(std::string_view text) {
  static const std::regex option("--[a-z0-9][a-z0-9-]*");
  const std::string s(text);
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), option); it != std::sregex_iterator(); ++it) {
    out.push_back(it->str());
  }
  return out;
}

std::vector<std::string> first_cells(std::string_view page, std::string_view heading) {
  std::vector<std::string> out;
  for (const std::string& line : section(page, heading)) {
    if (!line.starts_with("|")) continue;
    const std::size_t end = line.find('|', 1);
    out.push_back(line.substr(1, end == std::string::npos ? end : end - 1));
  }
  return out;
}

std::vector<std::string> table_options(std::string_view page, std::string_view heading) {
  std::vector<std::string> out;
  for (const std::string& cell : first_cells(page, heading)) {
    for (const std::string& o : option_names(cell)) out.push_back(o);
  }
  return out;
}

std::string disagreement(std::span<const std::string> usage, std::span<const std::string> page) {
  const std::set<std::string> in_usage(usage.begin(), usage.end());
  std::set<std::string> on_page, twice, missing, extra;
  for (const std::string& o : page) {
    if (!on_page.insert(o).second) twice.insert(o);
  }
  for (const std::string& o : in_usage) {
    if (!on_page.contains(o)) missing.insert(o);
  }
  for (const std::string& o : on_page) {
    if (!in_usage.contains(o)) extra.insert(o);
  }
  std::string out;
  if (!missing.empty()) out += "in the usage, not on the page: " + joined(missing) + "\n";
  if (!extra.empty()) out += "on the page, not in the usage: " + joined(extra) + "\n";
  if (!twice.empty()) out += "listed twice on the page: " + joined(twice) + "\n";
  return out;
}

namespace {

// Where the text of a usage entry's line begins: after its names and their values, which end at
// the first run of two spaces, or before a word that is neither an option nor a value (a
// capital NAME or a <name>) where one space comes first; the line's end when it has no text.
std::size_t text_start(const std::string& line) {
  static const std::regex value("^(--[a-z0-9][a-z0-9-]*,?|[A-Z][A-Z0-9_]*|<[^>]*>,?)$");
  const std::size_t gap = line.find("  ", 2);
  std::size_t at = 2;
  while (at < line.size() && (gap == std::string::npos || at < gap)) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (!std::regex_match(line.substr(at, end - at), value)) return at;
    at = end + 1;
  }
  if (at >= line.size()) return line.size();
  const std::size_t text = line.find_first_not_of(' ', at);
  return text == std::string::npos ? line.size() : text;
}

}  // namespace

std::set<std::size_t> text_columns(std::string_view usage) {
  std::set<std::size_t> out;
  for (const std::string& line : lines_of(usage)) {
    if (!line.starts_with("  --")) continue;
    if (const std::size_t at = text_start(line); at < line.size()) out.insert(at);
  }
  return out;
}

std::map<std::string, std::string> usage_entries(std::string_view usage) {
  std::map<std::string, std::string> out;
  std::vector<std::string> entry;  // the names of the entry being read
  for (const std::string& line : lines_of(usage)) {
    if (line.starts_with("  --")) {
      const std::size_t at = text_start(line);
      entry = option_names(line.substr(0, at));
      const std::string text = squeezed(line.substr(at));
      for (const std::string& name : entry) out[name] = text;
    } else if (!entry.empty() && line.starts_with("   ") && !squeezed(line).empty()) {
      for (const std::string& name : entry) out[name] = squeezed(out[name] + " " + line);
    } else {
      entry.clear();
    }
  }
  return out;
}

std::map<std::string, std::string> table_entries(std::string_view page, std::string_view heading) {
  std::map<std::string, std::string> out;
  for (const std::string& line : section(page, heading)) {
    if (!line.starts_with("|")) continue;
    const std::vector<std::string> cells = cells_of(line);
    if (cells.empty()) continue;
    std::string text;
    for (std::size_t i = 1; i < cells.size(); ++i) text += cells[i] + " ";
    for (const std::string& name : option_names(cells[0])) out[name] = plain(text);
  }
  return out;
}

std::string default_of(std::string_view text) {
  static const std::regex word(R"(\b[Dd]efaults?\b:?)");
  const std::string s(text);
  std::smatch m;
  if (!std::regex_search(s, m, word)) return "";
  std::string rest = m.suffix().str();
  std::size_t end = rest.find_first_of(";()");
  for (std::size_t dot = rest.find('.'); dot != std::string::npos && dot < end;
       dot = rest.find('.', dot + 1)) {
    if (dot + 1 == rest.size() || std::isspace(static_cast<unsigned char>(rest[dot + 1])) != 0) {
      end = dot;
      break;
    }
  }
  return squeezed(rest.substr(0, end));
}

std::string default_disagreement(const std::map<std::string, std::string>& usage,
                                 const std::map<std::string, std::string>& page) {
  std::string out;
  for (const auto& [name, text] : usage) {
    const auto row = page.find(name);
    if (row == page.end()) continue;
    const std::string said = default_of(text);
    const std::string written = default_of(row->second);
    if (said != written)
      out += name + ": the usage's default is \"" + said + "\", the page's \"" + written + "\"\n";
  }
  return out;
}

namespace {

// A command line's words as the shell splits them, its NAME=value words apart and its comment;
// none when it holds no words.
std::optional<Command> command_of(const std::string& text, std::size_t line, std::size_t block) {
  static const std::regex assignment("^[A-Za-z_][A-Za-z0-9_]*=");
  Command c{line, block, {}, {}, {}};
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (quote == '\'') {
      if (ch == '\'') {
        quote = 0;
      } else {
        word += ch;
      }
    } else if (quote == '"') {
      if (ch == '"') {
        quote = 0;
      } else if (ch == '\\' && i + 1 < text.size() &&
                 std::string_view("\"\\$`").find(text[i + 1]) != std::string_view::npos) {
        word += text[++i];
      } else {
        word += ch;
      }
    } else if (std::isspace(static_cast<unsigned char>(ch)) != 0) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else if (ch == '#' && !in_word) {
      c.comment = squeezed(text.substr(i + 1));
      break;
    } else {
      in_word = true;
      if (ch == '\'' || ch == '"') {
        quote = ch;
      } else if (ch == '\\' && i + 1 < text.size()) {
        word += text[++i];
      } else {
        word += ch;
      }
    }
  }
  if (in_word) words.push_back(word);
  std::size_t first = 0;
  while (first < words.size() && std::regex_search(words[first], assignment)) {
    const std::size_t eq = words[first].find('=');
    c.env.emplace_back(words[first].substr(0, eq), words[first].substr(eq + 1));
    ++first;
  }
  c.words.assign(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
  if (c.words.empty()) return std::nullopt;
  return c;
}

}  // namespace

std::vector<Command> commands(std::string_view page) {
  std::vector<Command> out;
  bool in_fence = false;
  bool shell = false;
  std::size_t blocks = 0;
  std::size_t number = 0;
  std::string pending;
  std::size_t first_line = 0;
  for (const std::string& raw : lines_of(page)) {
    ++number;
    if (fence(raw)) {
      if (!in_fence) {
        const std::string info = squeezed(raw.substr(3));
        shell = info.empty() || info == "sh" || info == "bash";
        if (shell) ++blocks;
      }
      in_fence = !in_fence;
      pending.clear();
      continue;
    }
    if (!in_fence || !shell) continue;
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const bool goes_on = !line.empty() && line.back() == '\\';
    if (goes_on) line.pop_back();
    if (pending.empty()) first_line = number;
    pending += line;
    if (goes_on) continue;
    if (auto c = command_of(pending, first_line, blocks - 1)) out.push_back(std::move(*c));
    pending.clear();
  }
  return out;
}

Outcome outcome_of(const Command& command) {
  static const std::regex exits(R"re(\bexits (\d+)(?::\s*"([^"]*)")?)re");
  Outcome out;
  std::smatch m;
  if (command.comment.find("runs until stopped") != std::string::npos) {
    out.until_stopped = true;
  } else if (std::regex_search(command.comment, m, exits)) {
    out.exit = std::stoi(m[1].str());
    out.says = m[2].str();
  }
  return out;
}

std::vector<Link> links(std::string_view page) {
  static const std::regex markdown(R"(\]\(([^()\s]+)\))");
  static const std::regex image(R"re(<img\s[^>]*src="([^"]+)")re");
  std::vector<Link> out;
  bool in_fence = false;
  bool in_code = false;
  std::size_t number = 0;
  for (const std::string& raw : lines_of(page)) {
    ++number;
    if (fence(raw)) in_fence = !in_fence;
    if (in_fence || fence(raw)) continue;
    if (raw.empty()) in_code = false;
    const std::string line = without_code(raw, in_code);
    for (const std::regex* pattern : {&markdown, &image}) {
      for (auto it = std::sregex_iterator(line.begin(), line.end(), *pattern); it != std::sregex_iterator();
           ++it)
        out.push_back({(*it)[1].str(), number});
    }
  }
  return out;
}

std::set<std::string> anchors(std::string_view page) {
  std::set<std::string> out;
  std::map<std::string, std::size_t> seen;
  bool in_fence = false;
  for (const std::string& line : lines_of(page)) {
    if (fence(line)) in_fence = !in_fence;
    if (in_fence || fence(line)) continue;
    const std::size_t level = heading_level(line);
    if (level == 0) continue;
    std::string anchor;
    for (const char c : line.substr(level + 1)) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) != 0 || c == '-' || c == '_') {
        anchor += static_cast<char>(std::tolower(u));
      } else if (c == ' ') {
        anchor += '-';
      }
    }
    const std::size_t n = seen[anchor]++;
    out.insert(n == 0 ? anchor : anchor + "-" + std::to_string(n));
  }
  return out;
}

std::string broken(const fs::path& page_path, std::string_view page, const Link& link) {
  static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
  if (std::regex_search(link.target, scheme)) return "";
  const std::size_t hash = link.target.find('#');
  const std::string file = link.target.substr(0, hash);
  const std::string anchor = hash == std::string::npos ? "" : link.target.substr(hash + 1);
  const std::string where = page_path.string() + ":" + std::to_string(link.line) + ": " + link.target + ": ";

  std::string text(page);
  fs::path target = page_path;
  if (!file.empty()) {
    target = (page_path.parent_path() / file).lexically_normal();
    std::error_code ec;
    if (!fs::exists(source_dir() / target, ec)) return where + "no such file " + target.string();
    if (anchor.empty()) return "";
    if (target.extension() != ".md") return where + "a heading of a file that is no page";
    text = read(target.string());
  }
  if (!anchor.empty() && !anchors(text).contains(anchor))
    return where + "no heading \"" + anchor + "\" on " + target.string();
  return "";
}

}  // namespace kovo_testkit::doc_page
