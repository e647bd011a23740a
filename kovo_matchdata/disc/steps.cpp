/*
 * Reads the step-program text into one program per table row, then gives rows that have a native
 * script the motion of that script. The loader works line by line: a table name opens a row, later
 * lines collect in it, and the next header, a template or the end of the text closes it and turns
 * its words into steps. Shared programs are copied once every row is in. The build then decodes
 * each native script and merges the row's authored events into its motion by frame. A fault in the
 * text stops the whole build, while a script that cannot be used leaves the row its authored
 * program and is listed with the reason.
 */
#include "kovo_matchdata/disc/steps.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/timing.hpp"

#include <fmt/format.h>

#include "embedded/kovo_matchdata_files.hpp"

namespace kovo_matchdata::disc::steps {

namespace {

using kovo_base::fail;
using kovo_base::error::Error;
using kovo_sim::body::steps::Contents;
using kovo_sim::body::steps::info;
using kovo_sim::body::steps::kTableCount;
using kovo_sim::body::steps::kTables;
using kovo_sim::body::steps::TableInfo;
using kovo_sim::body::trick::Step;
namespace pb = kovo_assets::playback;

// Bounds both an authored row and a merged program. Label pcs are stored in 8 bits and a label may
// stand one past the last step, so a limit above 255 would make late labels wrap to low pcs.
constexpr std::size_t kMaxSteps = kovo_sim::body::trick::kMaxProgramSteps;
// A `use` in a row runs at depth 0 and one inside a template body a level deeper, so eight nested
// uses expand and a ninth is refused. Template names are looked up at expansion, so a template can
// name itself; this limit is what ends that recursion.
constexpr std::size_t kTemplateDepth = 8;

std::size_t index_of(Table t) { return static_cast<std::size_t>(t); }

// --- Native scripts of the rows compiled from the disc --------------------------------------------

// The move, jump-shot, pass and dive rows take their scripts from the simulation's own tables.
// Catch rows 0..38.
constexpr std::array<std::uint32_t, 39> kCatchScripts{
    0x44319A, 0x4431E7, 0x443240, 0x443298, 0x44327C, 0x4432F1, 0x44331B, 0x443372, 0x443356, 0x4433CB,
    0x4433F5, 0x44344C, 0x443430, 0x4434A5, 0x4434CF, 0x44350B, 0x443562, 0x443546, 0x4435BF, 0x4435E9,
    0x443640, 0x443624, 0x44369D, 0x4436C7, 0x44371E, 0x443702, 0x443777, 0x442F92, 0x442FDF, 0x44302C,
    0x443079, 0x4430A6, 0x4430F3, 0x443120, 0x44316D, 0x4437F2, 0x4437A1, 0x443870, 0x44381F,
};

// --- Messages -------------------------------------------------------------------------------------

struct Where {
  std::uint32_t line = 0;
  // Empty when the text at fault stands outside a row; error_at then leaves the row out of the
  // message.
  std::optional<Row> row;
};

Error error_at(const Where& w, const std::string& what) {
  if (w.row) return Error::text(fmt::format("step programs line {}: {}: {}", w.line, row_text(*w.row), what));
  return Error::text(fmt::format("step programs line {}: {}", w.line, what));
}

std::string shown(std::string_view s) { return kovo_base::debug_quote(s); }

// --- Tokens ---------------------------------------------------------------------------------------

bool space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line's tokens: white-space separated, a double-quoted text one token, `#` at a token's
// start a comment to the line's end. A quoted text keeps its quotes.
Result<std::vector<std::string>> tokens(std::string_view line, const Where& where) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (space(line[i])) {
      ++i;
      continue;
    }
    // Tested only where a token starts, so `clip=#12` keeps its `#`, which clip_of reads as a
    // record number.
    if (line[i] == '#') break;
    std::size_t j = i;
    // Only a quote at a token's start opens a quoted text. A quote further into a word is an
    // ordinary character there, so the value of a `name=value` field cannot hold a space.
    if (line[i] == '"') {
      j = line.find('"', i + 1);
      if (j == std::string_view::npos) return fail(error_at(where, "a name without its closing quote"));
      ++j;
    } else {
      while (j < line.size() && !space(line[j])) ++j;
    }
    out.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

std::optional<std::int64_t> parse_term(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The length test leaves a bare `0x` to the decimal reader, which stops at the x and so refuses
  // it.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole term has to be consumed, so `12ab` is refused. The cap of 2^40 leaves room for every
  // 32-bit value and keeps the negation and the sums in parse_int far inside 64 bits.
  if (ec != std::errc() || end != s.data() + s.size() || v > (std::uint64_t{1} << 40)) return std::nullopt;
  const auto value = static_cast<std::int64_t>(v);
  return negative ? -value : value;
}

// An integer, or a sum of integers written with + and - between them (template parameters make
// frames such as 57-24).
std::optional<std::int64_t> parse_int(std::string_view s) {
  std::int64_t total = 0;
  std::size_t start = 0;
  bool minus = false;
  // The scan starts at the second character so that a leading sign stays with the first term. For
  // `57-24` the minus at index 2 closes the term 57, the next term starts at index 3, and the end
  // of the text closes 24, which gives 33. For `5+-3` the sign after the operator is skipped over,
  // the second term is -3 and the sum is 2.
  for (std::size_t i = 1; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != '+' && s[i] != '-') continue;
    const auto term = parse_term(s.substr(start, i - start));
    if (!term) return std::nullopt;
    total += minus ? -*term : *term;
    if (i < s.size()) {
      minus = s[i] == '-';
      start = i + 1;
      ++i;  // a sign right after an operator belongs to the next term
    }
  }
  return total;
}

std::optional<float> parse_float(std::string_view s) {
  // std::from_chars takes a minus but no plus, so the plus is dropped first. It also reads inf and
  // nan, which is why the finite test below is needed.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Yields at least one part: an empty text gives one empty part, and `a,,b` gives three with an
// empty middle one. The parts are views into the caller's text and live no longer than it does.
std::vector<std::string_view> split_list(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = s.find(',', i);
    out.push_back(s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) return out;
    i = j + 1;
  }
}

// --- Kinds ----------------------------------------------------------------------------------------

struct KindName {
  std::string_view name;
  std::uint8_t kind;
  // step_of writes it before it reads the fields, so an `a=` or `sub=` on the same line replaces
  // it.
  std::optional<std::uint8_t> a;  // a fixed `a`, for the names of kind 13's flags
};

// Several names can stand for one kind: `cue4`, `toss` and `follow` all give kind 4. Only the
// number reaches the step, so the name used in the text cannot be recovered from a program.
constexpr KindName kKindNames[] = {
    {"mark", 0, {}},          {"release", 1, {}},       {"blend", 2, {}},      {"blend_pick", 3, {}},
    {"cue4", 4, {}},          {"toss", 4, {}},          {"follow", 4, {}},     {"cue5", 5, {}},
    {"cue6", 6, {}},          {"cue7", 7, {}},          {"sweep", 8, {}},      {"play", 9, {}},
    {"land", 10, {}},         {"fly", 11, {}},          {"jump", 12, {}},      {"flag", 13, {}},
    {"face_opponent", 13, 0}, {"face_ball", 13, 5},     {"stop", 13, 7},       {"follow_root", 13, 16},
    {"drift", 13, 27},        {"flag53", 13, 53},       {"side_fade", 13, 18}, {"nop", 14, {}},
    {"end", 15, {}},          {"flight_flags", 16, {}}, {"vertical", 17, {}},  {"launch", 18, {}},
    {"hop", 19, {}},          {"drag", 20, {}},         {"takeoff", 21, {}},   {"reach", 22, {}},
    {"carry", 23, {}},        {"face", 24, {}},         {"plant", 25, {}},     {"unplant", 26, {}},
    {"if_clip", 27, {}},      {"if_hang", 28, {}},      {"loop", 29, {}},      {"goto", 30, {}},
    {"every", 31, {}},        {"if_right", 32, {}},     {"if_shown", 33, {}},  {"if_asked", 34, {}},
};

const KindName* kind_named(std::string_view name) {
  for (const KindName& k : kKindNames) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// Kind 29 is not among them although it is called a loop: it ends the tick and names no pc.
// compile refuses an authored program with any of these kinds, because their pcs would no longer
// fit once the motion steps are replaced.
bool is_branch(std::uint8_t kind) { return kind == 27 || kind == 28 || (kind >= 30 && kind <= 34); }

// Steps after which the tick ends (a blend of length 0 goes on).
bool ends_tick(const Step& s) {
  switch (s.kind) {
    case 2:
    case 3:
      // motion_of depends on the zero-length case: it writes a script's single-frame step as such
      // a blend followed by a kind 8, and both then belong to one tick.
      return s.a != 0;
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
    case 29:
      return true;
    default:
      return false;
  }
}

// --- Rows as read ---------------------------------------------------------------------------------

struct Item {
  // For a step that came out of a template this is the line of the `use` in the row, not the line
  // in the template's body.
  std::uint32_t line = 0;
  std::string label;               // a label line when set
  std::vector<std::string> words;  // a step line otherwise
};

// Body lines are kept as raw text and split into tokens only after the arguments are put in, so an
// argument can supply part of a word. A parameter without a default has to be given by every
// `use`.
struct Template {
  std::uint32_t line = 0;
  std::vector<std::pair<std::string, std::optional<std::string>>> params;  // name, default
  std::vector<std::pair<std::uint32_t, std::string>> body;
};

// Lives from a row's header until finish_row takes it. The `columns` and `toss` lines are not kept
// here, since they write to the contents as soon as they are read.
struct PendingRow {
  Row where;
  std::uint32_t line = 0;
  std::optional<std::string> name;
  std::optional<Row> share;
  std::vector<Item> items;
};

// A step being read from its fields: the step so far, where its line stands, the row's labels,
// and what the fields that act only once all are read have given (the high clip, the branch
// labels of kinds 27 and 28).
struct Draft {
  Draft(const Where& at, const std::map<std::string, std::uint8_t, std::less<>>& row_labels,
        std::uint8_t next_pc)
      : where(at), labels(row_labels), next(next_pc) {}

  Step s;
  Where where;
  // Held by reference, so the map has to outlive the draft. It does, because finish_row owns the
  // map and each draft ends inside step_of, which finish_row calls.
  const std::map<std::string, std::uint8_t, std::less<>>& labels;
  std::uint8_t next = 0;              // the pc of the step after this one
  std::optional<std::uint8_t> to_pc;  // kinds 27, 28: the `to` label, for `skip`
  std::optional<std::uint8_t> skip_pc;
  std::optional<std::uint16_t> hi_clip;
  // Set by `left` or `other`, so that a `clip` read afterwards leaves the high half alone.
  // `left=#6 clip=#5` and `clip=#5 left=#6` therefore give the same step.
  bool hi_set = false;

  [[nodiscard]] Result<std::int64_t> number(std::string_view key, std::string_view value, std::int64_t lo,
                                            std::int64_t hi) const {
    const auto v = parse_int(value);
    if (!v) return fail(error_at(where, fmt::format("bad value {} for {}", shown(value), key)));
    if (*v < lo || *v > hi)
      return fail(error_at(where, fmt::format("{} {} out of range ({}..{})", key, *v, lo, hi)));
    return *v;
  }
  [[nodiscard]] Result<std::uint8_t> u8(std::string_view key, std::string_view value) const {
    KOVO_TRY(const std::int64_t v, number(key, value, 0, 255));
    return static_cast<std::uint8_t>(v);
  }
  [[nodiscard]] Result<std::uint16_t> u16(std::string_view key, std::string_view value) const {
    KOVO_TRY(const std::int64_t v, number(key, value, 0, 0xFFFF));
    return static_cast<std::uint16_t>(v);
  }
  [[nodiscard]] Result<float> real(std::string_view key, std::string_view value) const {
    const auto v = parse_float(value);
    if (!v) return fail(error_at(where, fmt::format("bad value {} for {}", shown(value), key)));
    return *v;
  }
  // A `@name` label's pc.
  [[nodiscard]] Result<std::uint8_t> label(std::string_view key, std::string_view value) const {
    if (value.size() < 2 || value[0] != '@') {
      return fail(error_at(where, fmt::format("bad value {} for {}: a label", shown(value), key)));
    }
    const auto found = labels.find(value.substr(1));
    if (found == labels.end())
      return fail(error_at(where, fmt::format("unknown label {}", shown(value.substr(1)))));
    return found->second;
  }
  // Byte `byte` (0 the lowest) of the bits of d.
  void set_d_byte(int byte, std::uint8_t v) {
    // Works on the bit pattern because some kinds keep small integers in the float. Writing 0x0A
    // to byte 1 turns 0x00000005 into 0x00000A05 and leaves the other bytes as they were. A later
    // `d=` or `dw=` on the line replaces the whole word.
    std::uint32_t bits = s.d_bits();
    bits = (bits & ~(0xFFu << (8 * byte))) | (std::uint32_t{v} << (8 * byte));
    s.d = std::bit_cast<float>(bits);
  }
  [[nodiscard]] bool kind_in(std::initializer_list<std::uint8_t> kinds) const {
    return std::find(kinds.begin(), kinds.end(), s.kind) != kinds.end();
  }
};

// Good for one text, since run moves the result out at its end. At most one of open_template_ and
// pending_ is set: a `template` line closes the open row first, and no header is recognised inside
// a template. A step after `endtemplate` therefore needs a new row header.
class Loader {
 public:
  explicit Loader(std::span<const kovo_assets::timeline::Animation> records) : record_count_(records.size()) {
    // Stops before index 0xFFFF, which in a step means "keep the clip". emplace does not replace
    // an entry, so of several records with one name the lowest is found.
    for (std::size_t i = 0; i < records.size() && i < 0xFFFF; ++i) {
      if (records[i].name) by_name_.emplace(*records[i].name, static_cast<std::uint16_t>(i));
    }
    // All rows exist from the start with an empty program, so a row number that passed row_of can
    // index any of these vectors directly. Whether the text really gave the row is known only from
    // seen_.
    for (const TableInfo& t : kTables) {
      const std::size_t i = index_of(t.table);
      authored_.contents.programs[i].assign(t.rows, Program{});
      authored_.contents.names[i].assign(t.rows, std::nullopt);
      authored_.lines[i].assign(t.rows, 0);
      seen_[i].assign(t.rows, false);
      shares_[i].assign(t.rows, std::nullopt);
    }
    auto& toss = authored_.contents.toss;
    // These values stand for every toss row whose `toss` line is absent or leaves a field out.
    toss.forward.fill(2.0f);
    toss.up.fill(3.5f);
    toss.side.fill(1.0f);
  }

  Result<Authored> run(std::string_view text) {
    std::uint32_t line_no = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
      const std::size_t nl = text.find('\n', at);
      const std::string_view line =
          text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
      ++line_no;
      KOVO_TRY_VOID(line_in(line, line_no));
      if (nl == std::string_view::npos) break;
      at = nl + 1;
    }
    // Checked before the rows are, because an unclosed template swallows all the lines after it,
    // headers included. Otherwise the message would be about rows without a program instead of the
    // real cause.
    if (open_template_) {
      return fail(error_at({open_template_->first, {}},
                           fmt::format("template {} has no endtemplate", shown(open_template_->second))));
    }
    // No header follows the last row, so it is closed here. The shares come after that because
    // they copy finished programs and may point at any row.
    KOVO_TRY_VOID(finish_row());
    KOVO_TRY_VOID(resolve_shares());
    return std::move(authored_);
  }

 private:
  // --- Lines ---
  Result<void> line_in(std::string_view line, std::uint32_t line_no) {
    // Inside a template only a lone `endtemplate` has a meaning; table names and even `template`
    // are stored as body text. The line is still split into tokens here, so a missing closing
    // quote is reported at its own line rather than at some later `use`.
    if (open_template_) {
      KOVO_TRY(const std::vector<std::string> words, tokens(line, {line_no, {}}));
      if (words.size() == 1 && words[0] == "endtemplate") {
        open_template_.reset();
      } else {
        templates_[open_template_->second].body.emplace_back(line_no, std::string(line));
      }
      return {};
    }
    const Where where{line_no, pending_ ? std::optional<Row>(pending_->where) : std::nullopt};
    KOVO_TRY(const std::vector<std::string> words, tokens(line, where));
    if (words.empty()) return {};
    if (words[0] == "template") return template_start(words, where);
    if (words[0] == "endtemplate") return fail(error_at(where, "endtemplate outside a template"));
    // Table names are tried before step kinds, so a word that named both would open a row.
    if (kovo_sim::body::steps::table_named(words[0])) return header(words, line_no);
    if (!pending_) {
      // This only picks the message: a word that would be valid inside a row is reported as a step
      // outside one, anything else as a misspelt table.
      if (kind_named(words[0]) == nullptr && words[0] != "use" && words[0][0] != '@' &&
          words[0] != "columns" && words[0] != "toss") {
        return fail(error_at(where, fmt::format("unknown table {}", shown(words[0]))));
      }
      return fail(error_at(where, "a step outside a row"));
    }
    return row_line(words, where, 0);
  }

  // A word `name=value` is a parameter with a default, split at its first equals sign, and a plain
  // word is a required parameter. A row's `use` is expanded as soon as it is read, so the template
  // has to stand above it in the text.
  Result<void> template_start(const std::vector<std::string>& words, const Where& where) {
    KOVO_TRY_VOID(finish_row());
    const Where outside{where.line, {}};
    if (words.size() < 2) return fail(error_at(outside, "a template needs a name"));
    if (templates_.contains(words[1])) {
      return fail(error_at(outside, fmt::format("template {} given twice", shown(words[1]))));
    }
    Template t;
    t.line = where.line;
    for (std::size_t i = 2; i < words.size(); ++i) {
      const std::size_t eq = words[i].find('=');
      if (eq == std::string::npos) {
        t.params.emplace_back(words[i], std::nullopt);
      } else {
        t.params.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
      }
    }
    templates_.emplace(words[1], std::move(t));
    open_template_ = std::pair{where.line, words[1]};
    return {};
  }

  Result<void> header(const std::vector<std::string>& words, std::uint32_t line_no) {
    // The row before has to be stored before pending_ is replaced at the end of this method. Its
    // label and step errors therefore come up when the next header is read, with their own line
    // numbers.
    KOVO_TRY_VOID(finish_row());
    const Where outside{line_no, {}};
    const Table table = *kovo_sim::body::steps::table_named(words[0]);
    KOVO_TRY(const Row where, row_of(words, 0, outside));
    PendingRow row;
    row.where = where;
    row.line = line_no;
    const Where inside{line_no, where};
    std::size_t i = 2;
    if (i < words.size() && words[i].front() == '"') {
      // tokens keeps the quotes and insists on the closing one, so the word has at least two
      // characters and the subtraction cannot wrap.
      const std::string name = words[i].substr(1, words[i].size() - 2);
      if (!by_name_.contains(name)) {
        return fail(
            error_at(inside, fmt::format("clip {} is not among the disc's animation records", shown(name))));
      }
      row.name = name;
      ++i;
    }
    if (i < words.size()) {
      // Exactly three words may remain here: the equals sign, a table and a row.
      if (words[i] != "=" || i + 3 != words.size())
        return fail(error_at(inside, "a row header is <table> <row> [\"name\"] [= <table> <row>]"));
      if (!kovo_sim::body::steps::table_named(words[i + 1])) {
        return fail(error_at(inside, fmt::format("unknown table {}", shown(words[i + 1]))));
      }
      KOVO_TRY(const Row shared, row_of(words, i + 1, inside));
      // Only noted, not followed: the row shared may stand further down in the text, so
      // resolve_shares looks it up after all rows are read.
      row.share = shared;
    }
    const std::size_t t = index_of(table);
    if (seen_[t][where.row]) return fail(error_at(outside, fmt::format("{} given twice", row_text(where))));
    seen_[t][where.row] = true;
    pending_ = std::move(row);
    return {};
  }

  // The caller has to have checked that words[i] names a table, since the lookup is dereferenced
  // without a test. The row number may be written as a sum, and the bound below keeps both the
  // cast and the later indexing within the table.
  Result<Row> row_of(const std::vector<std::string>& words, std::size_t i, const Where& where) const {
    const Table table = *kovo_sim::body::steps::table_named(words[i]);
    if (i + 1 >= words.size()) return fail(error_at(where, "a row header needs a table and a row"));
    const auto n = parse_int(words[i + 1]);
    if (!n || *n < 0) return fail(error_at(where, fmt::format("bad row {}", shown(words[i + 1]))));
    if (*n >= info(table).rows) {
      return fail(error_at(
          where, fmt::format("{} {} past the table ({} rows)", info(table).name, *n, info(table).rows)));
    }
    return Row{table, static_cast<std::uint16_t>(*n)};
  }

  // Takes one non-empty line of the open row, either straight from the text or from an expanded
  // template. A template may thus hold labels, columns, toss offsets and further uses as well as
  // steps.
  Result<void> row_line(const std::vector<std::string>& words, const Where& where, std::size_t depth) {
    PendingRow& row = *pending_;
    if (words[0][0] == '@') {
      if (words.size() != 1 || words[0].size() == 1)
        return fail(error_at(where, "a label line holds one @label"));
      // Expanding a template with a fixed label twice in one row gives that label twice, which
      // finish_row refuses. A label built from a parameter, such as `@$name`, avoids this.
      row.items.push_back({where.line, words[0].substr(1), {}});
      return {};
    }
    if (words[0] == "use") return use(words, where, depth);
    if (words[0] == "columns") return columns(words, where);
    if (words[0] == "toss") return toss(words, where);
    // Tested after `columns` and `toss`, so a row that shares a program can still set columns and
    // offsets of its own.
    if (row.share)
      return fail(error_at(where, "a row that shares another's program has no steps of its own"));
    row.items.push_back({where.line, {}, words});
    return {};
  }

  Result<void> use(const std::vector<std::string>& words, const Where& where, std::size_t depth) {
    if (depth >= kTemplateDepth) return fail(error_at(where, "templates nest too deep"));
    if (words.size() < 2) return fail(error_at(where, "use needs a template"));
    const auto found = templates_.find(words[1]);
    if (found == templates_.end())
      return fail(error_at(where, fmt::format("unknown template {}", shown(words[1]))));
    const Template& t = found->second;
    std::map<std::string, std::string, std::less<>> args;
    for (std::size_t i = 2; i < words.size(); ++i) {
      const std::size_t eq = words[i].find('=');
      // Without an equals sign the key is the whole word, which the message below then shows.
      const std::string key = words[i].substr(0, eq);
      const bool known =
          std::any_of(t.params.begin(), t.params.end(), [&](const auto& p) { return p.first == key; });
      if (eq == std::string::npos || !known) {
        return fail(
            error_at(where, fmt::format("template {} has no parameter {}", shown(words[1]), shown(key))));
      }
      // A parameter given twice takes the later value.
      args[key] = words[i].substr(eq + 1);
    }
    for (const auto& [name, fallback] : t.params) {
      if (!args.contains(name)) {
        if (!fallback)
          return fail(error_at(where, fmt::format("template {} needs {}", shown(words[1]), shown(name))));
        args[name] = *fallback;
      }
    }
    // A parameter's name runs over letters, digits and underscores and stops at anything else.
    // With from=57 and len=24 the text `frame=$from-$len` becomes `frame=57-24`, which parse_int
    // reads as 33. This happens before comments are dropped, so a `$word` in a body line's comment
    // has to name a parameter too.
    for (const auto& [body_line, text] : t.body) {
      std::string expanded;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
          expanded += text[i];
          continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) != 0 || text[j] == '_'))
          ++j;
        const auto arg = args.find(std::string_view(text).substr(i + 1, j - i - 1));
        if (arg == args.end()) {
          return fail(error_at(where, fmt::format("template {} line {} names no parameter {}",
                                                  shown(words[1]), body_line, shown(text.substr(i, j - i)))));
        }
        expanded += arg->second;
        // Steps back by one because the loop's own increment then lands on the character after the
        // name.
        i = j - 1;
      }
      KOVO_TRY(const std::vector<std::string> inner, tokens(expanded, where));
      // row_line looks at the first word without a test, so a body line that is blank or only a
      // comment has to stop here.
      if (inner.empty()) continue;
      KOVO_TRY_VOID(row_line(inner, where, depth + 1));
    }
    return {};
  }

  Result<void> columns(const std::vector<std::string>& words, const Where& where) {
    if (pending_->where.table != Table::Trick) return fail(error_at(where, "columns belong to trick rows"));
    // Written as the line is read, so a field that is left out keeps its former value and a later
    // `columns` line of the same row overrides an earlier one field by field.
    kovo_sim::body::steps::TrickColumns& c = authored_.contents.tricks[pending_->where.row];
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::size_t eq = words[i].find('=');
      const std::string key = words[i].substr(0, eq);
      const std::string_view value =
          eq == std::string::npos ? std::string_view() : std::string_view(words[i]).substr(eq + 1);
      if (key == "offsets") {
        // Takes exactly four numbers, filled in as two pairs: `offsets=1,2,3,4` gives {1, 2} and
        // {3, 4}. Nothing is stored when one of them does not read.
        const auto parts = split_list(value);
        std::array<float, 4> f{};
        bool ok = parts.size() == 4;
        for (std::size_t k = 0; ok && k < 4; ++k) {
          const auto v = parse_float(parts[k]);
          ok = v.has_value();
          if (ok) f[k] = *v;
        }
        if (!ok) return fail(error_at(where, fmt::format("bad value {} for offsets", shown(value))));
        c.offsets = {{{f[0], f[1]}, {f[2], f[3]}}};
      } else if (key == "flags" || key == "mask") {
        const auto v = parse_int(value);
        if (!v) return fail(error_at(where, fmt::format("bad value {} for {}", shown(value), key)));
        if (*v < 0 || *v > 255)
          return fail(error_at(where, fmt::format("{} {} out of range (0..255)", key, *v)));
        (key == "flags" ? c.flags : c.mask) = static_cast<std::uint8_t>(*v);
      } else {
        return fail(error_at(where, fmt::format("unknown field {} for columns", shown(key))));
      }
    }
    return {};
  }

  Result<void> toss(const std::vector<std::string>& words, const Where& where) {
    const Row r = pending_->where;
    // Has to come before the subtraction below: the offsets are indexed from the first toss trick
    // as slot 0, and a lower row would wrap to a huge index.
    if (r.table != Table::Trick || r.row < kovo_sim::body::steps::kFirstTossTrick ||
        r.row >= kovo_sim::body::steps::kFirstTossTrick + kovo_sim::body::steps::kTossRows) {
      return fail(error_at(where, "toss offsets belong to trick rows 21..69"));
    }
    const std::size_t k = r.row - kovo_sim::body::steps::kFirstTossTrick;
    auto& t = authored_.contents.toss;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::size_t eq = words[i].find('=');
      const std::string key = words[i].substr(0, eq);
      const std::string_view value =
          eq == std::string::npos ? std::string_view() : std::string_view(words[i]).substr(eq + 1);
      float* slot = key == "forward" ? &t.forward[k]
                    : key == "up"    ? &t.up[k]
                    : key == "side"  ? &t.side[k]
                                     : nullptr;
      if (slot == nullptr) return fail(error_at(where, fmt::format("unknown field {} for toss", shown(key))));
      const auto v = parse_float(value);
      if (!v) return fail(error_at(where, fmt::format("bad value {} for {}", shown(value), key)));
      *slot = *v;
    }
    return {};
  }

  // --- A row's program ---
  Result<void> finish_row() {
    // Headers, templates and the end of the text all call this, whether or not a row is open.
    if (!pending_) return {};
    PendingRow row = std::move(*pending_);
    pending_.reset();
    const std::size_t t = index_of(row.where.table);
    authored_.lines[t][row.where.row] = row.line;
    authored_.contents.names[t][row.where.row] = row.name;
    // The collected items are dropped here, and the program slot stays empty until resolve_shares
    // fills it.
    if (row.share) {
      shares_[t][row.where.row] = row.share;
      return {};
    }

    // Two passes over the items: this one gives every label its pc, so that the second can resolve
    // a branch to a label further down. A label takes no pc itself. In the lines `mark`, `@a`,
    // `end` the label a stands for pc 1, and a label after the last step gets the number of steps,
    // one past the end.
    std::map<std::string, std::uint8_t, std::less<>> labels;
    std::size_t pc = 0;
    for (const Item& item : row.items) {
      const Where where{item.line, row.where};
      if (item.label.empty()) {
        if (++pc > kMaxSteps) return fail(error_at(where, fmt::format("more than {} steps", kMaxSteps)));
        continue;
      }
      if (!labels.emplace(item.label, static_cast<std::uint8_t>(pc)).second) {
        return fail(error_at(where, fmt::format("label {} given twice", shown(item.label))));
      }
    }
    Program program;
    program.reserve(pc);
    for (const Item& item : row.items) {
      if (!item.label.empty()) continue;
      KOVO_TRY(const Step s, step_of(item, row.where, labels, program.size()));
      program.push_back(s);
    }
    // A circle of steps without one that ends the tick would keep the program running inside a
    // single tick for good. Checking the authored form is enough, since compile takes no program
    // with branches and so cannot bring in a new circle.
    if (const auto loop = in_tick_loop(program)) {
      return fail(error_at({row.line, row.where},
                           fmt::format("its steps can loop within one tick (from pc {})", *loop)));
    }
    authored_.contents.programs[t][row.where.row] = std::move(program);
    return {};
  }

  Result<std::uint16_t> clip_of(std::string_view value, const Where& where, std::string_view field) const {
    // The value 0xFFFF means "keep" in a step, so the record bound below stays under it even when
    // the disc has more records. A value is either `keep`, a `#` with a record number, or a
    // record's name.
    if (value == "keep") return std::uint16_t{0xFFFF};
    if (!value.empty() && value[0] == '#') {
      const auto n = parse_int(value.substr(1));
      if (!n) return fail(error_at(where, fmt::format("bad value {} for {}", shown(value), field)));
      if (*n < 0 || static_cast<std::size_t>(*n) >= std::min<std::size_t>(record_count_, 0xFFFF)) {
        return fail(error_at(
            where, fmt::format("record {} past the disc's {} animation records", *n, record_count_)));
      }
      return static_cast<std::uint16_t>(*n);
    }
    const auto found = by_name_.find(value);
    if (found == by_name_.end()) {
      return fail(
          error_at(where, fmt::format("clip {} is not among the disc's animation records", shown(value))));
    }
    return found->second;
  }

  // An item's step: its kind with the kind's fixed fields, then each `name=value` field in turn,
  // then what the fields that act at the end say.
  Result<Step> step_of(const Item& item, const Row& row,
                       const std::map<std::string, std::uint8_t, std::less<>>& labels, std::size_t pc) const {
    const Where where{item.line, row};
    const KindName* k = kind_named(item.words[0]);
    if (k == nullptr) return fail(error_at(where, fmt::format("unknown kind {}", shown(item.words[0]))));
    Draft d(where, labels, static_cast<std::uint8_t>(pc + 1));
    d.s.kind = k->kind;
    if (k->a) d.s.a = *k->a;
    // Set before the fields are read, so that giving one of the two clips leaves the other at its
    // default.
    if (d.s.kind == 21) d.s.e[0] = d.s.e[1] = 0xFFFF;  // the take-off aims with the default clips

    for (std::size_t i = 1; i < item.words.size(); ++i) {
      const std::string& word = item.words[i];
      const std::size_t eq = word.find('=');
      if (eq == std::string::npos || eq == 0) {
        return fail(error_at(where, fmt::format("a field is <name>=<value>, not {}", shown(word))));
      }
      const std::string_view key = std::string_view(word).substr(0, eq);
      const std::string_view value = std::string_view(word).substr(eq + 1);
      KOVO_TRY(const bool known, field(d, key, value));
      if (!known)
        return fail(error_at(where, fmt::format("unknown field {} for {}", shown(key), item.words[0])));
    }
    KOVO_TRY_VOID(finish(d));
    return d.s;
  }

  // One field, set by the first group of fields that knows its name for the step's kind; false
  // when none does.
  Result<bool> field(Draft& d, std::string_view key, std::string_view value) const {
    using Group = Result<bool> (Loader::*)(Draft&, std::string_view, std::string_view) const;
    // The order decides: word_field comes first, so the raw names such as `a`, `b` or `e0` work
    // for every kind. Named fields and raw words can share storage, and fields act in the order
    // written. On a kind 2 step `ticks=4 a=0` ends with a of 0.
    for (const Group group : {&Loader::word_field, &Loader::clip_field, &Loader::take_off_field,
                              &Loader::kind_field, &Loader::branch_field, &Loader::shown_field}) {
      KOVO_TRY(const bool done, (this->*group)(d, key, value));
      if (done) return true;
    }
    return false;
  }

  // The step's words as they stand, for any kind: a, b, c (bits for kinds 0, 1 and 16), c as a
  // float (first; speed for kinds 9, 12, 18, 29), d (second; rise for kinds 12 and 18), d's bits
  // (dw) and bytes (d8..d10), e0..e7.
  Result<bool> word_field(Draft& d, std::string_view key, std::string_view value) const {
    Step& s = d.s;
    if (key == "a") {
      KOVO_TRY(s.a, d.u8(key, value));
    } else if (key == "b") {
      KOVO_TRY(s.b, d.u16(key, value));
    } else if (key == "c" || (key == "bits" && d.kind_in({0, 1, 16}))) {
      // The range covers signed and unsigned writing of the same 32 bits: -1 and 0xFFFFFFFF both
      // store all ones.
      KOVO_TRY(const std::int64_t v,
               d.number(key, value, std::numeric_limits<std::int32_t>::min(), 0xFFFFFFFFll));
      s.c = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    } else if (key == "first" || (key == "speed" && d.kind_in({9, 12, 18, 29}))) {
      KOVO_TRY(const float v, d.real(key, value));
      // c is an integer word, so the float is stored by its bits and not converted; 1.0 becomes
      // 0x3F800000.
      s.c = std::bit_cast<std::int32_t>(v);
    } else if (key == "d" || key == "second" || (key == "rise" && d.kind_in({12, 18}))) {
      KOVO_TRY(s.d, d.real(key, value));
    } else if (key == "dw") {
      KOVO_TRY(const std::int64_t v, d.number(key, value, 0, 0xFFFFFFFFll));
      s.d = std::bit_cast<float>(static_cast<std::uint32_t>(v));
    } else if (key == "d8" || key == "d9" || key == "d10") {
      KOVO_TRY(const std::uint8_t v, d.u8(key, value));
      d.set_d_byte(key == "d8" ? 0 : key == "d9" ? 1 : 2, v);
    } else if (key.size() == 2 && key[0] == 'e' && key[1] >= '0' && key[1] <= '7') {
      KOVO_TRY(s.e[static_cast<std::size_t>(key[1] - '0')], d.u16(key, value));
    } else {
      return false;
    }
    return true;
  }

  // The clips and timings of the playing and moving kinds: clip (kinds 2, 3, 27; its high half
  // from left or other unless they are given), frame, by and ticks of kinds 2 and 3, ticks of
  // kinds 8 and 9, to of kinds 8..11, frames of kind 29, angle of kinds 12, 18, 24, n of kind 31.
  Result<bool> clip_field(Draft& d, std::string_view key, std::string_view value) const {
    Step& s = d.s;
    if (key == "clip" && d.kind_in({2, 3, 27})) {
      KOVO_TRY(const std::uint16_t clip, clip_of(value, d.where, key));
      // The low half holds the clip and the high half the one for `left` or `other`. `blend
      // clip=#5` ends as 0x00050005, and with `left=#6` as 0x00060005. Only the low half is
      // written here; finish adds the high one. Kind 27 gets no high half.
      s.c = static_cast<std::int32_t>((static_cast<std::uint32_t>(s.c) & 0xFFFF0000u) | clip);
      if (s.kind != 27 && !d.hi_set) d.hi_clip = clip;
    } else if ((key == "left" && s.kind == 2) || (key == "other" && s.kind == 3)) {
      KOVO_TRY(const std::uint16_t clip, clip_of(value, d.where, key));
      d.hi_clip = clip;
      d.hi_set = true;
    } else if (key == "frame" && d.kind_in({2, 3})) {
      KOVO_TRY(const std::uint8_t v, d.u8(key, value));
      // The frame is the low byte of b and `by` is bit 8, and each leaves the other's bits alone,
      // so their order does not matter. `frame=10 by=side` gives 0x10A.
      s.b = static_cast<std::uint16_t>((s.b & 0xFF00) | v);
    } else if (key == "by" && s.kind == 3) {
      if (value == "side") {
        s.b = static_cast<std::uint16_t>(s.b | 0x100);
      } else if (value == "handed") {
        s.b = static_cast<std::uint16_t>(s.b & ~0x100);
      } else {
        return fail(error_at(d.where, fmt::format("bad value {} for by: side or handed", shown(value))));
      }
    } else if (key == "ticks" && d.kind_in({2, 3})) {
      KOVO_TRY(s.a, d.u8(key, value));
    } else if (key == "ticks" && s.kind == 8) {
      KOVO_TRY(const std::uint8_t v, d.u8(key, value));
      s.b = v;
    } else if (key == "ticks" && s.kind == 9) {
      KOVO_TRY(s.b, d.u16(key, value));
    } else if (key == "to" && d.kind_in({8, 9, 10, 11})) {
      KOVO_TRY(s.a, d.u8(key, value));
    } else if (key == "frames" && s.kind == 29) {
      KOVO_TRY(s.a, d.u8(key, value));
    } else if (key == "angle" && d.kind_in({12, 18, 24})) {
      KOVO_TRY(s.b, d.u16(key, value));
    } else if (key == "n" && s.kind == 31) {
      KOVO_TRY(s.a, d.u8(key, value));
    } else {
      return false;
    }
    return true;
  }

  // The take-off's (kind 21) fields: its two aim clips ("default" or a clip), lead (-1..1), its
  // frames turn, meet, frame, forearm and both in e3..e7, and the countdown in d's low byte.
  Result<bool> take_off_field(Draft& d, std::string_view key, std::string_view value) const {
    Step& s = d.s;
    if (s.kind != 21) return false;
    if (key == "aim_clip" || key == "aim_clip2") {
      std::uint16_t clip = 0xFFFF;  // the default clip
      if (value != "default") {
        KOVO_TRY(clip, clip_of(value, d.where, key));
      }
      s.e[key == "aim_clip" ? 0 : 1] = clip;
    } else if (key == "lead") {
      KOVO_TRY(const std::int64_t v, d.number(key, value, -1, 1));
      // A negative lead is stored in two's complement, so -1 is kept as 0xFFFF.
      s.e[2] = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    } else if (key == "turn" || key == "meet" || key == "frame" || key == "forearm" || key == "both") {
      KOVO_TRY(const std::uint8_t v, d.u8(key, value));
      const std::size_t slot = key == "turn"      ? 3
                               : key == "meet"    ? 4
                               : key == "frame"   ? 5
                               : key == "forearm" ? 6
                                                  : 7;
      s.e[slot] = v;
    } else if (key == "countdown") {
      KOVO_TRY(const std::uint8_t v, d.u8(key, value));
      d.set_d_byte(0, v);
    } else {
      return false;
    }
    return true;
  }

  // The fields of one kind each: ahead, frame and cap of kind 22 in d's bytes, sub of any kind,
  // keep and rule of kind 25 in b's bytes and its bone_a and bone_b in c's low bytes.
  Result<bool> kind_field(Draft& d, std::string_view key, std::string_view value) const {
    Step& s = d.s;
    // These three fill bytes 0, 1 and 2 of d: `ahead=3 frame=10 cap=1` gives the bits 0x00010A03.
    // The raw names `d8`, `d9` and `d10` write the same bytes.
    if (s.kind == 22 && (key == "ahead" || key == "frame" || key == "cap")) {
      KOVO_TRY(const std::uint8_t v, d.u8(key, value));
      d.set_d_byte(key == "ahead" ? 0 : key == "frame" ? 1 : 2, v);
    } else if (key == "sub") {
      KOVO_TRY(s.a, d.u8(key, value));
    } else if (s.kind == 25 && (key == "keep" || key == "rule")) {
      KOVO_TRY(const std::uint8_t v, d.u8(key, value));
      s.b = key == "keep" ? static_cast<std::uint16_t>((s.b & 0xFF00) | v)
                          : static_cast<std::uint16_t>((s.b & 0x00FF) | (v << 8));
    } else if (s.kind == 25 && (key == "bone_a" || key == "bone_b")) {
      KOVO_TRY(const std::uint8_t v, d.u8(key, value));
      const auto c = static_cast<std::uint32_t>(s.c);
      s.c = static_cast<std::int32_t>(key == "bone_a" ? (c & ~0xFFu) | v
                                                      : (c & ~0xFF00u) | (std::uint32_t{v} << 8));
    } else {
      return false;
    }
    return true;
  }

  // A branch's `to` label: for kinds 27 and 28 a distance forward from the next step (their
  // `skip` label kept for the end), for kind 31 in b, for the others in a.
  Result<bool> branch_field(Draft& d, std::string_view key, std::string_view value) const {
    Step& s = d.s;
    if (key == "to" && is_branch(s.kind)) {
      KOVO_TRY(const std::uint8_t target, d.label(key, value));
      if (s.kind == 27 || s.kind == 28) {
        // Kinds 27 and 28 store an unsigned distance from the following step, so they can only
        // branch forward. A step at pc 4 with its label at pc 9 stores 9 - 5 = 4. The other branch
        // kinds store the label's pc itself and may go backward.
        if (target < d.next) {
          return fail(
              error_at(d.where, fmt::format("label {} lies before the step after this one", shown(value))));
        }
        d.to_pc = target;
        s.a = static_cast<std::uint8_t>(target - d.next);
      } else if (s.kind == 31) {
        s.b = target;
      } else {
        s.a = target;
      }
    } else if (key == "skip" && (s.kind == 27 || s.kind == 28)) {
      KOVO_TRY(d.skip_pc, d.label(key, value));
    } else {
      return false;
    }
    return true;
  }

  // The clips kind 33 tests for (at most 12): in b, c's halves, e0..e6, then d's two halves.
  Result<bool> shown_field(Draft& d, std::string_view key, std::string_view value) const {
    Step& s = d.s;
    if (key != "clips" || s.kind != 33) return false;
    const auto names = split_list(value);
    if (names.size() > 12) return fail(error_at(d.where, "if_shown tests at most 12 clips"));
    std::array<std::uint16_t, 12> slots{};
    for (std::size_t n = 0; n < names.size(); ++n) {
      KOVO_TRY(slots[n], clip_of(names[n], d.where, key));
    }
    // Layout of the twelve slots over the step's words: slot 0 in b, 1 and 2 in c, 3 to 9 in e, 10
    // and 11 in d. `clips=#7,#8,#9` gives b = 7 and c = 0x00090008, and the slots not named hold
    // 0.
    s.b = slots[0];
    s.c = static_cast<std::int32_t>(std::uint32_t{slots[1]} | (std::uint32_t{slots[2]} << 16));
    for (std::size_t n = 0; n < 7; ++n) s.e[n] = slots[3 + n];
    s.d = std::bit_cast<float>(std::uint32_t{slots[10]} | (std::uint32_t{slots[11]} << 16));
    return true;
  }

  // What acts once every field is read: the high clip in c's upper half, and the skip label of
  // kinds 27 and 28 as its distance past the `to` label, in b.
  static Result<void> finish(Draft& d) {
    Step& s = d.s;
    // Done last because `clip` cannot tell whether `left` or `other` still follows. It also
    // replaces the high half of a `c=` given on the same line.
    if (d.hi_clip) {
      s.c = static_cast<std::int32_t>((static_cast<std::uint32_t>(s.c) & 0xFFFFu) |
                                      (std::uint32_t{*d.hi_clip} << 16));
    }
    // With the step at pc 4, `to` at pc 9 and `skip` at pc 12, a is 4 and b is 3. One outcome
    // jumps to pc 9; the other runs pcs 5 to 8 and on reaching 9 goes on at 12, so the two labels
    // frame an if and its else.
    if (d.skip_pc) {
      if (!d.to_pc) return fail(error_at(d.where, "skip needs a `to` label"));
      if (*d.skip_pc < *d.to_pc) return fail(error_at(d.where, "the skip label lies before the `to` label"));
      s.b = static_cast<std::uint16_t>(*d.skip_pc - *d.to_pc);
    }
    return {};
  }

  // A pc from which the steps can come back to themselves without a step that ends the tick, none
  // when no such loop exists. Branches are followed both ways, together with the redirect each
  // pending join of kinds 27 and 28 makes when the pc first reaches it; a search starts from every
  // pc with every redirect that might be pending there.
  static std::optional<std::size_t> in_tick_loop(const Program& p) {
    // A state is a pc together with the redirects still pending, because the same pc can lead to
    // different places depending on them. A depth-first search over these states finds a circle
    // when it meets a state that is still on its own path.
    const std::size_t n = p.size();
    // Index 0 is a placeholder for "no join pending", so real kind-27 steps start at index 1. At
    // most one join of each kind is pending in a state: a later one takes the place of the
    // earlier.
    std::vector<std::size_t> joins{n};   // the kind-27 steps whose join may be pending; n: none
    std::vector<std::size_t> outers{n};  // the same for kind 28
    for (std::size_t pc = 0; pc < n; ++pc) {
      if (p[pc].kind == 27) joins.push_back(pc);
      if (p[pc].kind == 28) outers.push_back(pc);
    }
    struct State {
      std::size_t pc;
      std::size_t join;   // index into joins
      std::size_t outer;  // index into outers
    };
    // Numbers the states without gaps for the colour table. With two entries in joins and one in
    // outers, pc 3 with join 1 and outer 0 is (3 * 2 + 1) * 1 + 0 = 7.
    const auto id = [&](const State& st) {
      return (st.pc * joins.size() + st.join) * outers.size() + st.outer;
    };
    // The pc at which the setter's join fires and the pc it sends the program to. Raw `a=` and
    // `b=` fields can point far past the row, so both are capped at 255.
    const auto redirect = [&](std::size_t setter) {
      const Step& s = p[setter];
      const std::size_t u = std::min<std::size_t>(setter + 1 + s.a, 255);
      return std::pair{u, std::min<std::size_t>(u + s.b_lo(), 255)};
    };
    // The successors of a state within its tick (none past the end or after a tick-ending step).
    const auto successors = [&](State st, std::vector<State>& out) {
      out.clear();
      // Redirects act before the step at the pc is looked at, the kind-27 one first. A join that
      // lands on the outer target is therefore redirected again at once, but not the other way
      // round.
      if (st.join != 0 && st.pc == redirect(joins[st.join]).first) {
        st.pc = redirect(joins[st.join]).second;
        st.join = 0;
      }
      if (st.outer != 0 && st.pc == redirect(outers[st.outer]).first) {
        st.pc = redirect(outers[st.outer]).second;
        st.outer = 0;
      }
      if (st.pc >= n || ends_tick(p[st.pc])) return;
      const Step& s = p[st.pc];
      const auto to = [&](std::size_t pc, std::size_t join, std::size_t outer) {
        // Everything past the end becomes the one state pc n, which keeps the ids inside the
        // colour table.
        out.push_back({std::min(pc, n), join, outer});
      };
      switch (s.kind) {
        case 27: {
          const std::size_t self =
              static_cast<std::size_t>(std::find(joins.begin(), joins.end(), st.pc) - joins.begin());
          // Taking the branch leaves whatever join was pending before. Only the way that falls
          // through to the next step sets this step's own join, which is the one that must later
          // leap over the other arm.
          to(redirect(st.pc).first, st.join, st.outer);
          to(st.pc + 1, self, st.outer);
          break;
        }
        case 28: {
          const std::size_t self =
              static_cast<std::size_t>(std::find(outers.begin(), outers.end(), st.pc) - outers.begin());
          to(redirect(st.pc).first, st.join, st.outer);
          to(st.pc + 1, st.join, self);
          break;
        }
        case 30:
          to(s.a, st.join, st.outer);
          break;
        case 31:
          to(s.b_lo(), st.join, st.outer);
          to(st.pc + 1, st.join, st.outer);
          break;
        case 32:
        case 33:
        case 34:
          to(s.a, st.join, st.outer);
          to(st.pc + 1, st.join, st.outer);
          break;
        default:
          to(st.pc + 1, st.join, st.outer);
          break;
      }
    };
    // Depth-first over the states; the pc past the end is a state with no successors.
    std::vector<std::uint8_t> colour((n + 1) * joins.size() * outers.size(), 0);  // 1 on the path, 2 done
    std::vector<State> next;
    // A tick can begin wherever the one before it stopped, so a circle matters even when it cannot
    // be reached from pc 0. States already coloured are skipped, so each one is expanded once.
    for (std::size_t pc = 0; pc < n; ++pc) {
      for (std::size_t j = 0; j < joins.size(); ++j) {
        for (std::size_t o = 0; o < outers.size(); ++o) {
          const State start{pc, j, o};
          if (colour[id(start)] != 0) continue;
          std::vector<std::pair<State, std::vector<State>>> path;
          colour[id(start)] = 1;
          successors(start, next);
          path.emplace_back(start, next);
          while (!path.empty()) {
            // These are references into the last path entry, and adding to the path below may move
            // it. The next state is copied out and removed from the list before that, and neither
            // name is used after the path grows.
            auto& [state, pending] = path.back();
            if (pending.empty()) {
              colour[id(state)] = 2;
              path.pop_back();
              continue;
            }
            const State to = pending.back();
            pending.pop_back();
            // Colour 1 marks a state on the current path, so reaching one again closes a circle. A
            // state of colour 2 is finished and known to lead to none.
            if (colour[id(to)] == 1) return to.pc;
            if (colour[id(to)] == 0) {
              colour[id(to)] = 1;
              successors(to, next);
              path.emplace_back(to, next);
            }
          }
        }
      }
    }
    return std::nullopt;
  }

  // --- Sharing ---
  Result<void> resolve_shares() {
    // All rows are checked before any share is followed, so every row named in a share is known to
    // have been given.
    for (const TableInfo& t : kTables) {
      const std::size_t i = index_of(t.table);
      for (std::uint16_t r = 0; r < t.rows; ++r) {
        if (!seen_[i][r])
          return fail(Error::text(fmt::format("step programs: {} has no program", row_text({t.table, r}))));
      }
    }
    for (const TableInfo& t : kTables) {
      const std::size_t i = index_of(t.table);
      for (std::uint16_t r = 0; r < t.rows; ++r) {
        if (!shares_[i][r]) continue;
        Row at{t.table, r};
        std::size_t hops = 0;
        // Follows the chain to the first row with a program of its own: if A shares B and B shares
        // C, both get C's steps. shares_ is never cleared, so the order of the rows does not
        // matter. A circle through the starting row is caught by the comparison, and a chain that
        // runs into a circle further on by the hop limit.
        while (shares_[index_of(at.table)][at.row]) {
          at = *shares_[index_of(at.table)][at.row];
          if (++hops > kovo_sim::body::steps::kTables.size() * 256) {
            return fail(error_at({authored_.lines[i][r], Row{t.table, r}}, "shares in a circle"));
          }
          if (at == Row{t.table, r})
            return fail(error_at({authored_.lines[i][r], Row{t.table, r}}, "shares in a circle"));
        }
        // Only the steps are copied. The sharing row keeps its own name, columns and toss offsets,
        // and its program can be replaced later without touching the row it came from.
        authored_.contents.programs[i][r] = authored_.contents.programs[index_of(at.table)][at.row];
      }
    }
    return {};
  }

  std::size_t record_count_;
  std::map<std::string, std::uint16_t, std::less<>> by_name_;  // the lowest record of each name
  std::map<std::string, Template, std::less<>> templates_;
  // The line of the open `template` and its name; the name is the key under which line_in adds the
  // body lines.
  std::optional<std::pair<std::uint32_t, std::string>> open_template_;
  std::optional<PendingRow> pending_;
  Authored authored_;
  // Tells a row given with no steps from one the text never gave, and catches a row given twice.
  std::array<std::vector<bool>, kTableCount> seen_;
  std::array<std::vector<std::optional<Row>>, kTableCount> shares_;
};

// --- The compiler ---------------------------------------------------------------------------------

// Authored steps that carry no motion: merged into a compiled program.
bool merged_kind(std::uint8_t kind) {
  // Left out are the moving kinds 2, 3 and 8 to 11, the ending and looping kinds 15 and 29, and
  // the branches. compile drops the first two sorts because the script supplies its own, and
  // refuses branches beforehand.
  return kind == 0 || kind == 1 || (kind >= 4 && kind <= 7) || (kind >= 12 && kind <= 14) ||
         (kind >= 16 && kind <= 26);
}

struct Motion {
  Step step;
  // The key by which compile places the authored events between the motion steps.
  std::int32_t reaches = 0;  // the frame the step leaves the body at
};

Step make(std::uint8_t kind, std::uint8_t a, std::uint16_t b, std::int32_t c) {
  Step s;
  s.kind = kind;
  s.a = a;
  s.b = b;
  s.c = c;
  return s;
}

// The right-hand clip goes in the low half and the left-hand clip in the high half, the layout the
// authored blends use: both(5, 6) is 0x00060005.
std::int32_t both(std::uint16_t lo, std::uint16_t hi) {
  return static_cast<std::int32_t>(std::uint32_t{lo} | (std::uint32_t{hi} << 16));
}

constexpr std::int32_t kKeepBoth = static_cast<std::int32_t>(0xFFFFFFFFu);

// Why a script cannot be written as steps, for the row's fallback.
Error unfit(const std::string& why) { return Error::text(why); }

// The motion of a script, or why it cannot be written as steps.
Result<std::vector<Motion>> motion_of(const pb::Program& script, const FrameCount& frames) {
  // Walks the script's operations and keeps the current frame in cur, so that relative moves
  // become absolute frames. Frames are stored in 8 bits here, so a frame outside 0 to 255 makes
  // the whole script unfit instead of being cut short.
  std::vector<Motion> out;
  std::optional<std::uint16_t> clip;   // the record shown, as the right-hand program plays it
  std::optional<std::uint32_t> count;  // its frame count
  std::int32_t cur = 0;
  bool shows_clip = false;
  const auto fits = [](std::int64_t v, std::int64_t hi) { return v >= 0 && v <= hi; };
  // Has no value until a clip is shown, and targets are then left unclamped at the top. A clip of
  // 30 frames gives 29.
  const auto last = [&]() -> std::optional<std::int32_t> {
    if (!clip) return std::nullopt;
    return std::max<std::int32_t>(static_cast<std::int32_t>(*count) - 1, 0);
  };
  const auto record_of = [](const kovo_assets::scripts::ClipTarget& t) -> Result<std::uint16_t> {
    if (t.index == kovo_assets::scripts::kKeepAnimation) return std::uint16_t{0xFFFF};
    // Index 0xFFFF is refused along with the larger ones, because in a step it would read as
    // "keep".
    if (t.index >= 0xFFFF) return fail(unfit(fmt::format("clip {} does not fit a step", t.index)));
    return static_cast<std::uint16_t>(t.index);
  };
  const auto frame_unfit = [](std::int64_t f) {
    return fail(unfit(fmt::format("frame {} does not fit a step (0..255)", f)));
  };

  for (const pb::Op& op : script.ops) {
    if (const auto* b = std::get_if<pb::Blend>(&op)) {
      std::uint16_t k = 0xFFFF;
      std::uint16_t k_left = 0xFFFF;
      if (!b->clips.empty()) {
        const auto main = record_of(b->clips[0]);
        if (!main) return fail(main.error());
        k = k_left = *main;
        // The modifier at position j belongs to clip j + 1. With 0xF8 as the first modifier and
        // clips 5 and 6, the right hand shows 5 and the left 6. Without that modifier, or without
        // a clip to go with it, both hands show the first clip.
        const auto f8 = std::find(b->modifiers.begin(), b->modifiers.end(), std::uint8_t{0xF8});
        const auto j = static_cast<std::size_t>(f8 - b->modifiers.begin());
        if (f8 != b->modifiers.end() && j + 1 < b->clips.size()) {
          const auto alt = record_of(b->clips[j + 1]);
          if (!alt) return fail(alt.error());
          k_left = *alt;
        }
      }
      if (k != 0xFFFF) {
        const auto n = frames(k);
        if (!n || *n == 0) return fail(unfit(fmt::format("clip {} has no frame count", k)));
        // Later targets and loop lengths are worked out once, from the right-hand clip's frame
        // count, so the left-hand clip has to be of the same length.
        if (k_left != k && (k_left == 0xFFFF || frames(k_left) != n)) {
          return fail(unfit(fmt::format("its left-hand clip {} is not as long as clip {}", k_left, k)));
        }
        clip = k;
        count = n;
        shows_clip = true;
      } else if (k_left != 0xFFFF) {
        // Kept on the right, a new clip on the left: two programs.
        return fail(unfit(fmt::format("it shows left-hand clip {} over a kept right-hand clip", k_left)));
      }
      const std::int32_t f = std::max<std::int32_t>(b->frame, 0);
      if (!fits(f, 255)) return frame_unfit(f);
      out.push_back({make(2, b->fade, static_cast<std::uint16_t>(f), both(k, k_left)), f});
      cur = f;
    } else if (const auto* st = std::get_if<pb::Step>(&op)) {
      // Becomes two steps: from frame 10 with 3 ticks, a zero-length blend sets frame 11 and a
      // kind 8 to frame 11 takes the 3 ticks.
      const std::int32_t f = cur + 1;
      if (!fits(f, 255)) return frame_unfit(f);
      out.push_back({make(2, 0, static_cast<std::uint16_t>(f), kKeepBoth), f});
      out.push_back({make(8, static_cast<std::uint8_t>(f), st->ticks, 0), f});
      cur = f;
    } else if (const auto* mv = std::get_if<pb::Move>(&op)) {
      // Summed in 64 bits, so a large relative value cannot overflow before the range test. From
      // frame 20 a relative move of 15 in a clip of 30 frames aims at 35 and is held to 29. A
      // target below 0 is not clamped and makes the script unfit.
      std::int64_t target = mv->relative != 0 ? std::int64_t{cur} + mv->value : std::int64_t{mv->value};
      if (const auto l = last()) target = std::min<std::int64_t>(target, *l);
      if (!fits(target, 255)) return frame_unfit(target);
      const auto a = static_cast<std::uint8_t>(target);
      switch (mv->timing) {
        case 0:
          out.push_back({make(8, a, mv->count, 0), a});
          break;
        case 1:
          out.push_back({make(11, a, 0, 0), a});
          break;
        case 2:
          out.push_back({make(10, a, 0, 0), a});
          break;
        default:
          out.push_back({make(8, a, 1, 0), a});
          break;
      }
      cur = a;
    } else if (const auto* pe = std::get_if<pb::PlayToEnd>(&op)) {
      const std::int32_t end = last().value_or(cur);
      const std::int32_t target = std::max(end, cur);
      // The speed counts ticks per frame, and a part of a tick is rounded up. From frame 10 of a
      // 30-frame clip at speed 1.5 that is 19 * 1.5 = 28.5, so 29 ticks. When the frame is already
      // at or past the end the result is not positive and the length becomes 0.
      const float ticks = std::ceil(static_cast<float>(end - cur) * pe->speed);
      const std::int32_t length = std::max<std::int32_t>(kovo_base::sat_cast<std::int32_t>(ticks), 0);
      if (!fits(target, 255)) return frame_unfit(target);
      if (!fits(length, 0xFFFF))
        return fail(unfit(fmt::format("a length of {} ticks does not fit a step", length)));
      const auto a = static_cast<std::uint8_t>(target);
      // Kind 9 ends the tick even when there is nothing to play, so a length of 0 is written as a
      // zero-length blend, which lets the next step run in the same tick.
      if (length == 0) {
        out.push_back({make(2, 0, a, kKeepBoth), target});
      } else {
        out.push_back(
            {make(9, a, static_cast<std::uint16_t>(length), std::bit_cast<std::int32_t>(pe->speed)), target});
      }
      cur = target;
    } else if (const auto* lp = std::get_if<pb::Loop>(&op)) {
      // The step stores the clip's frame count, which is unknown until a clip has been shown.
      if (!clip) return fail(unfit("it loops before it shows a clip"));
      if (!fits(*count, 255))
        return fail(unfit(fmt::format("a loop of {} frames does not fit a step", *count)));
      out.push_back(
          {make(29, static_cast<std::uint8_t>(*count), 0, std::bit_cast<std::int32_t>(lp->speed)), 0});
      break;  // a loop never ends: what follows is never reached
    } else if (const auto* m = std::get_if<pb::Marker>(&op)) {
      // Marker value 1 ends the program just as an end operation does; other markers add no step.
      if (m->value == 1) {
        out.push_back({make(15, 0, 0, 0), cur});
        break;
      }
    } else if (std::holds_alternative<pb::End>(op)) {
      out.push_back({make(15, 0, 0, 0), cur});
      break;
    }
  }
  // Such a script would move through whatever clip was showing before, whose length is not known
  // here, so the row keeps its authored program.
  if (!shows_clip) return fail(unfit("it shows no clip"));
  return out;
}

// The frame at which a straight-line authored program runs each of its steps.
std::vector<std::int32_t> authored_frames(const Program& p) {
  // Each entry is taken before its step acts, so it is the frame the step finds. For a blend to
  // frame 5, a mark, a sweep to 12 and a cue the result is 0, 5, 5, 12. The program must not
  // branch, which compile has checked before it calls this.
  std::vector<std::int32_t> at;
  std::int32_t frame = 0;
  for (const Step& s : p) {
    at.push_back(frame);
    switch (s.kind) {
      case 2:
      case 3:
        frame = s.b_lo();
        break;
      case 8:
      case 9:
      case 10:
      case 11:
        frame = s.a;
        break;
      default:
        break;
    }
  }
  return at;
}

}  // namespace

std::string row_text(const Row& r) { return fmt::format("{} {}", info(r.table).name, r.row); }

// The view points into the embedded data and stays valid for the whole run. It is empty when no
// embedded file has that name.
std::string_view shipped_text() {
  for (const auto& f : kovo_matchdata_files::files) {
    if (f.name == "step_programs.txt") return f.text;
  }
  return {};
}

Result<Authored> load(std::string_view text, std::span<const kovo_assets::timeline::Animation> records) {
  return Loader(records).run(text);
}

Result<Program> compile(const pb::Program& script, const Program& authored, const FrameCount& frames) {
  // Has to come first: authored_frames reads the program as a straight line, and the pcs in a
  // branch would point at the wrong steps once the motion is merged in.
  for (const Step& s : authored) {
    if (is_branch(s.kind)) return fail(unfit("the authored program branches, which the script cannot carry"));
  }
  auto motion = motion_of(script, frames);
  if (!motion) return fail(motion.error());

  // Events in order, each before the first motion step from the last insertion on that reaches
  // its frame; the ones never reached go before the final step that ends or loops.
  const std::vector<std::int32_t> at = authored_frames(authored);
  const bool terminal =
      !motion->empty() && (motion->back().step.kind == 15 || motion->back().step.kind == 29);
  // Keeps the final end or loop out of reach of the cursor, so events whose frame never comes are
  // put in front of it. Behind it they would never run. A script without such a step takes them
  // after its last motion step.
  const std::size_t limit = terminal ? motion->size() - 1 : motion->size();
  // One slot in front of each motion step and one more for events after the last.
  std::vector<std::vector<Step>> before(motion->size() + 1);
  // Moves only forward, so events keep their authored order even where a later blend goes back to
  // an earlier frame. With motion steps that reach 0, 10 and 20, an event at frame 5 passes the
  // first and goes before the second, and an event at frame 10 joins it there.
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < authored.size(); ++i) {
    if (!merged_kind(authored[i].kind)) continue;
    while (cursor < limit && (*motion)[cursor].reaches < at[i]) ++cursor;
    before[cursor].push_back(authored[i]);
  }
  Program out;
  for (std::size_t m = 0; m <= motion->size(); ++m) {
    for (const Step& s : before[m]) out.push_back(s);
    if (m < motion->size()) out.push_back((*motion)[m].step);
  }
  // Tested again here, because the script's steps and the authored events can each be within the
  // limit and still exceed it together.
  if (out.size() > kMaxSteps) {
    return fail(unfit(
        fmt::format("it comes to {} steps with the authored events (at most {})", out.size(), kMaxSteps)));
  }
  return out;
}

// Gives nothing for a row past the end of its native table or for a table without native scripts;
// build then leaves the authored program as it is and lists no fallback.
std::optional<std::uint32_t> native_script(Table table, std::size_t row,
                                           const kovo_assets::scripts::MoveScripts& move_scripts) {
  switch (table) {
    case Table::Trick: {
      if (row >= kovo_assets::scripts::kTrickCount) return std::nullopt;
      const auto* script = move_scripts.playback_script(2, row);
      if (script == nullptr) return std::nullopt;
      return script->address;
    }
    case Table::Move: {
      // Capped before the cast, so that a row such as 256 does not wrap round to row 0 and take
      // its script.
      const auto* r =
          kovo_sim::body::timing::move_row(static_cast<std::uint8_t>(std::min<std::size_t>(row, 255)));
      return r != nullptr ? std::optional(r->script) : std::nullopt;
    }
    case Table::JumpShot:
      return row < kovo_sim::body::timing::kShotRowCount
                 ? std::optional(kovo_sim::body::timing::shot_row(row).script)
                 : std::nullopt;
    case Table::Pass:
      return row < kovo_sim::body::timing::kPassRowCount
                 ? std::optional(kovo_sim::body::timing::pass_script(static_cast<std::uint8_t>(row)))
                 : std::nullopt;
    case Table::Catch:
      return row < kCatchScripts.size() ? std::optional(kCatchScripts[row]) : std::nullopt;
    case Table::Dive:
      return row < kovo_sim::body::held::kDiveScripts.size()
                 ? std::optional(kovo_sim::body::held::kDiveScripts[row])
                 : std::nullopt;
    default:
      return std::nullopt;
  }
}

// Only a fault in the text makes this fail. A script that does not decode, or does not fit into
// steps, is recorded in the fallbacks with its reason, and the row goes on with its authored
// program.
Result<Built> build(std::string_view text, kovo_assets::bytes::Bytes executable,
                    std::span<const kovo_assets::timeline::Animation> records,
                    const kovo_assets::scripts::MoveScripts& move_scripts,
                    const kovo_sim::body::pose::Poses& poses) {
  KOVO_TRY(Authored authored, load(text, records));
  Contents contents = std::move(authored.contents);
  // Turns a count of 0 into no value, so motion_of refuses a script that shows such a clip. It
  // holds the poses by reference and is used only within this call.
  const FrameCount frames = [&](std::uint16_t record) -> std::optional<std::uint32_t> {
    const std::size_t n = poses.frame_count(record);
    if (n == 0 || n > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(n);
  };

  Built built;
  // A script is compiled once however many rows play it; a script that does not read keeps its
  // reader's message.
  std::map<std::uint32_t, Result<pb::Program>> compiled;
  for (const TableInfo& t : kTables) {
    const std::size_t i = index_of(t.table);
    for (std::uint16_t row = 0; row < t.rows; ++row) {
      const auto address = native_script(t.table, row, move_scripts);
      if (!address) continue;
      // Set before the script is decoded, so a trick row that falls back still carries its
      // script's address.
      if (t.table == Table::Trick) contents.tricks[row].script = *address;
      auto found = compiled.find(*address);
      if (found == compiled.end())
        found = compiled.emplace(*address, pb::compile(executable, *address, 0)).first;
      if (!found->second) {
        built.fallbacks.push_back({{t.table, row},
                                   fmt::format("its script at {:#x} does not read: {}", *address,
                                               found->second.error().to_string())});
        continue;
      }
      // Merged for every row even when the decoded script is the same, since the authored events
      // differ from row to row. Replacing this program does not touch rows that share it, because
      // load has already given each its own copy.
      auto merged = compile(*found->second, contents.programs[i][row], frames);
      if (!merged) {
        built.fallbacks.push_back({{t.table, row}, merged.error().to_string()});
        continue;
      }
      contents.programs[i][row] = std::move(*merged);
      built.from_disc.push_back({t.table, row});
    }
  }
  // Comes last, since the contents are moved into tables that can no longer be changed.
  built.tables = std::make_shared<const kovo_sim::body::steps::StepTables>(std::move(contents));
  return built;
}

}  // namespace kovo_matchdata::disc::steps
