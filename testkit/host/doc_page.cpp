#include "testkit/host/doc_page.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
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
    if (!found || !line.starts_with("|")) continue;
    const std::size_t end = line.find('|', 1);
    out.push_back(line.substr(1, end == std::string::npos ? end : end - 1));
  }
  if (!found) throw std::runtime_error("no heading \"" + std::string(heading) + "\" on the page");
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
