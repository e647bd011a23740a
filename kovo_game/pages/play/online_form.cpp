/*
 * Builds the rows of the online form, their texts and the arguments that start or join a match.
 * `row_list` is the one source of the row order: `rows`, `row` and `step` all derive from it, so
 * an index means the same in each as long as `lan` is unchanged. When LAN matches are found an
 * extra row shifts the later ones down, so callers should not tie a fixed index to a meaning.
 * `step` changes the form's choices, and `args` or `args_lan` turns them into an `OnlineArgs`.
 */
#include "kovo_game/pages/play/online_form.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "kovo_net/netplay/code.hpp"

#include <fmt/format.h>

namespace kovo_game::online {

namespace {

constexpr std::size_t kShownRows = 6;

}  // namespace

std::vector<Row> OnlineForm::row_list(std::size_t lan_count, std::size_t lan_index) {
  // The value of a Host row is its number of players, 2 or 6; that of a LAN row is an index into
  // `lan`.
  std::vector<Row> out{{Row::Kind::Host, 2}, {Row::Kind::Host, 6}};
  // The index is capped because the list may have shrunk since it was chosen: with 2 matches left,
  // index 4 becomes 1.
  if (lan_count != 0) out.push_back({Row::Kind::Lan, std::min(lan_count - 1, lan_index)});
  for (const Row::Kind kind : {Row::Kind::Code, Row::Kind::Servers, Row::Kind::Name, Row::Kind::Watch})
    out.push_back({kind, 0});
  // Without a LAN row there are exactly six rows. With one there are seven, and the last, Watch,
  // is cut; the `watch` setting itself is kept.
  out.resize(std::min(out.size(), kShownRows));
  return out;
}

std::vector<std::string> OnlineForm::rows() const {
  std::vector<std::string> out;
  for (const Row& row : row_list(lan.size(), lan_index)) {
    switch (row.kind) {
      case Row::Kind::Host:
        out.emplace_back(std::string(row.value == 2 ? "Host 1 vs 1" : "Host 3 vs 3") +
                         (local ? ": This Network" : ""));
        break;
      case Row::Kind::Lan:
        out.emplace_back("Join On Network");
        break;
      case Row::Kind::Code:
        out.emplace_back("Join With Code");
        break;
      case Row::Kind::Servers:
        out.emplace_back("Server Matches");
        break;
      case Row::Kind::Name:
        out.emplace_back("Change Name");
        break;
      case Row::Kind::Watch:
        out.emplace_back(watch ? "Watch Only: On" : "Watch Only: Off");
        break;
    }
  }
  return out;
}

Row OnlineForm::row(std::size_t i) const {
  const auto list = row_list(lan.size(), lan_index);
  // An index past the end reads as the first row, so callers get a usable row but cannot tell that
  // it was out of range.
  return i < list.size() ? list[i] : Row{Row::Kind::Host, 2};
}

std::string OnlineForm::help(std::size_t i) const {
  const Row r = row(i);
  switch (r.kind) {
    case Row::Kind::Host:
      if (local)
        return r.value == 2 ? "Play one other person on this network. Left/Right: online."
                            : "Up to six on this network, three a side. Left/Right: online.";
      return r.value == 2 ? "Play one other person online. Left/Right: this network alone."
                          : "Up to six people, three a side. Left/Right: this network alone.";
    case Row::Kind::Lan: {
      // In range because a LAN row exists only while `lan` has entries, and its value was capped
      // to the last one.
      const auto& beacon = lan[r.value].second;
      return fmt::format("{}'s {}, {} of {} in.{}", beacon.host, beacon.capacity < 3 ? "1 vs 1" : "3 vs 3",
                         beacon.people, beacon.capacity, lan.size() >= 2 ? " Left/Right for others." : "");
    }
    case Row::Kind::Code: {
      const auto typed = kovo_base::trim(text);
      return typed.empty() ? std::string("Type the code the host sees to join.")
                           : fmt::format("Join {}.", typed);
    }
    case Row::Kind::Name:
      return fmt::format("Your name online: {}.", name);
    case Row::Kind::Watch:
      return "Join to watch the match without playing.";
    case Row::Kind::Servers:
      return "The matches on the server typed under Join With Code.";
  }
  return {};
}

void OnlineForm::step(std::size_t i, int delta) {
  const Row r = row(i);
  // Needed although `row` accepts any index: its fallback is a Host row, so a step past the end
  // would otherwise toggle `local`.
  if (i >= row_list(lan.size(), lan_index).size()) return;
  if (r.kind == Row::Kind::Lan && !lan.empty()) {
    const auto n = static_cast<std::int64_t>(lan.size());
    // Signed, because the remainder keeps the sign of a step to the left: from 0 by -1 among 3
    // gives -1, and adding 3 wraps to 2.
    const std::int64_t next = (static_cast<std::int64_t>(lan_index) + delta) % n;
    lan_index = static_cast<std::size_t>(next < 0 ? next + n : next);
  } else if (r.kind == Row::Kind::Watch) {
    watch = !watch;
  } else if (r.kind == Row::Kind::Host) {
    local = !local;
  }
}

OnlineArgs OnlineForm::args(bool host) const {
  OnlineArgs out = OnlineArgs::make();
  const std::string typed(kovo_base::trim(text));
  if (host) {
    out.host = kDefaultPort;
    // A host has to take a side and gets 0 when none was chosen; someone joining passes the open
    // choice on.
    out.side = side.value_or(0);
    out.local = local;
  } else {
    std::string target = typed;
    // A code that a LAN host announces joins the address the host was heard from.
    if (const auto code = kovo_net::netplay::code::decode(typed)) {
      for (const auto& [address, beacon] : lan) {
        // Both codes are compared in decoded form rather than as typed. Without a match `target`
        // stays the typed text.
        if (kovo_net::netplay::code::decode(beacon.code) == code) {
          target = address.to_string();
          break;
        }
      }
    }
    out.join = target;
    out.side = side;
    out.watch = watch;
  }
  out.match_name = match_name;
  out.name = name;
  out.players = players;
  return out;
}

// Joins by the address the match was heard from, so no code is needed. The match name comes from
// the beacon, not from the form, and an index past the list gives nothing.
std::optional<OnlineArgs> OnlineForm::args_lan(std::size_t i) const {
  if (i >= lan.size()) return std::nullopt;
  OnlineArgs out = OnlineArgs::make();
  out.join = lan[i].first.to_string();
  out.match_name = lan[i].second.match_name;
  out.name = name;
  out.side = side;
  out.watch = watch;
  return out;
}

}  // namespace kovo_game::online
