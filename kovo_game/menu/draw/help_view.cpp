/*
 * Turns a help page's key into a centred box of button pictures and explanations. The page's rows
 * are cut from a compiled-in table, and each is measured first: its pictures looked up, its text
 * wrapped and its height taken. The box can only be sized and centred once the widest and summed
 * sizes are known, so drawing is a second pass over the stored measurements. Both passes must
 * agree on font 1 and on the spacing constants, or text and panel drift apart.
 */
#include "kovo_game/menu/draw/help_view.hpp"

#include <algorithm>
#include <array>

#include "base/num.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/look/writer.hpp"

namespace kovo_game::help_view {

namespace {

// Page key, button, text id; each page's rows together, in the order they are drawn.
constexpr std::array<HelpRow, 291> kTable{{
    {3, 18, 613},   {3, 2, 665},    {5, 18, 613},   {5, 2, 665},    {5, 5, 545},    {5, 10, 545},
    {105, 18, 613}, {105, 2, 665},  {105, 5, 561},  {105, 10, 545}, {102, 18, 613}, {102, 2, 665},
    {102, 5, 545},  {102, 10, 545}, {103, 18, 613}, {103, 2, 665},  {103, 5, 562},  {103, 10, 545},
    {104, 18, 613}, {104, 2, 665},  {104, 5, 562},  {104, 10, 545}, {6, 18, 613},   {6, 2, 665},
    {6, 5, 545},    {6, 10, 545},   {11, 18, 613},  {11, 2, 665},   {11, 5, 567},   {11, 10, 545},
    {12, 18, 613},  {12, 2, 665},   {12, 5, 566},   {12, 10, 545},  {26, 18, 622},  {26, 2, 668},
    {26, 5, 543},   {26, 10, 545},  {29, 18, 616},  {29, 2, 667},   {29, 5, 552},   {29, 10, 545},
    {33, 18, 597},  {33, 2, 656},   {33, 5, 537},   {33, 10, 545},  {39, 18, 625},  {39, 2, 521},
    {39, 5, 530},   {39, 10, 545},  {43, 18, 616},  {43, 2, 667},   {43, 5, 552},   {43, 10, 545},
    {25, 18, 622},  {25, 2, 668},   {25, 5, 554},   {25, 10, 545},  {41, 18, 612},  {41, 2, 664},
    {41, 5, 539},   {41, 10, 545},  {41, 9, 690},   {42, 18, 612},  {42, 2, 664},   {42, 5, 543},
    {42, 10, 545},  {42, 9, 690},   {54, 18, 593},  {54, 2, 654},   {54, 5, 552},   {54, 10, 545},
    {61, 18, 613},  {61, 2, 572},   {61, 5, 555},   {61, 10, 545},  {56, 18, 613},  {56, 2, 572},
    {56, 5, 556},   {56, 10, 545},  {56, 9, 690},   {57, 18, 613},  {57, 2, 572},   {57, 5, 546},
    {57, 8, 669},   {57, 6, 669},   {57, 10, 545},  {49, 2, 517},   {49, 5, 548},   {49, 10, 545},
    {50, 2, 526},   {50, 5, 548},   {50, 10, 545},  {51, 2, 517},   {51, 5, 548},   {51, 10, 545},
    {53, 18, 616},  {53, 2, 667},   {53, 5, 560},   {53, 8, 677},   {53, 6, 680},   {53, 10, 545},
    {98, 18, 616},  {98, 2, 667},   {98, 5, 542},   {98, 10, 545},  {24, 18, 623},  {24, 11, 584},
    {24, 8, 679},   {24, 6, 681},   {24, 10, 545},  {20, 18, 591},  {20, 2, 634},   {20, 11, 584},
    {20, 8, 679},   {20, 6, 681},   {20, 10, 545},  {21, 18, 671},  {21, 2, 553},   {21, 5, 553},
    {21, 10, 545},  {22, 18, 671},  {22, 2, 553},   {22, 5, 553},   {22, 4, 586},   {22, 10, 545},
    {23, 18, 671},  {23, 2, 675},   {23, 5, 553},   {23, 10, 545},  {40, 18, 588},  {40, 2, 665},
    {40, 5, 545},   {40, 11, 19},   {40, 4, 578},   {40, 10, 545},  {97, 18, 613},  {97, 2, 665},
    {97, 5, 551},   {97, 10, 545},  {55, 18, 592},  {55, 5, 646},   {55, 4, 19716}, {55, 10, 545},
    {55, 11, 576},  {48, 18, 613},  {48, 2, 689},   {48, 5, 551},   {48, 11, 19},   {48, 10, 545},
    {10, 18, 670},  {10, 2, 545},   {10, 5, 545},   {10, 8, 678},   {10, 6, 682},   {10, 10, 545},
    {0, 18, 629},   {0, 2, 630},    {0, 11, 631},   {77, 18, 622},  {77, 2, 668},   {63, 18, 589},
    {63, 2, 652},   {63, 5, 552},   {63, 20, 687},  {63, 12, 648},  {63, 10, 545},  {65, 18, 590},
    {65, 2, 653},   {65, 5, 552},   {65, 6, 514},   {65, 12, 648},  {65, 10, 545},  {66, 18, 603},
    {66, 2, 659},   {66, 5, 552},   {66, 20, 688},  {66, 12, 648},  {66, 10, 545},  {67, 18, 609},
    {67, 2, 662},   {67, 5, 552},   {67, 20, 688},  {67, 12, 648},  {67, 10, 545},  {68, 18, 601},
    {68, 2, 658},   {68, 5, 552},   {68, 20, 688},  {68, 12, 648},  {68, 10, 545},  {69, 18, 599},
    {69, 2, 657},   {69, 5, 552},   {69, 20, 688},  {69, 12, 648},  {69, 10, 545},  {70, 18, 594},
    {70, 2, 655},   {70, 5, 552},   {70, 20, 688},  {70, 12, 648},  {70, 10, 545},  {71, 18, 619},
    {71, 2, 641},   {71, 5, 552},   {71, 20, 688},  {71, 12, 648},  {71, 10, 545},  {72, 18, 587},
    {72, 2, 651},   {72, 5, 552},   {72, 8, 513},   {72, 12, 648},  {72, 10, 545},  {73, 2, 512},
    {73, 5, 552},   {73, 12, 648},  {73, 4, 581},   {73, 10, 545},  {80, 18, 594},  {80, 2, 635},
    {80, 11, 584},  {80, 20, 687},  {80, 12, 648},  {80, 4, 582},   {80, 10, 545},  {81, 18, 618},
    {81, 2, 638},   {81, 11, 584},  {81, 20, 687},  {81, 12, 647},  {81, 4, 582},   {81, 10, 545},
    {82, 18, 601},  {82, 2, 658},   {82, 11, 584},  {82, 20, 687},  {82, 12, 648},  {82, 4, 582},
    {82, 10, 545},  {83, 18, 599},  {83, 2, 657},   {83, 11, 584},  {83, 20, 687},  {83, 12, 648},
    {83, 4, 582},   {83, 10, 545},  {84, 18, 620},  {84, 2, 641},   {84, 11, 584},  {84, 20, 687},
    {84, 12, 648},  {84, 4, 582},   {84, 10, 545},  {85, 18, 611},  {85, 2, 570},   {85, 11, 584},
    {85, 20, 687},  {85, 4, 633},   {85, 10, 545},  {101, 18, 611}, {101, 2, 633},  {101, 5, 552},
    {101, 20, 687}, {101, 10, 545}, {86, 18, 611},  {86, 2, 570},   {86, 5, 5},     {86, 4, 633},
    {86, 10, 545},  {96, 18, 616},  {96, 2, 667},   {96, 5, 674},   {79, 18, 614},  {79, 2, 665},
    {79, 5, 643},   {79, 10, 643},  {88, 2, 577},   {88, 5, 558},   {88, 10, 545},  {89, 2, 577},
    {89, 5, 558},   {89, 10, 545},  {94, 2, 577},   {94, 5, 558},   {94, 10, 545},  {90, 2, 577},
    {90, 5, 545},   {90, 10, 545},  {91, 2, 577},

}};

// Indexed by a row's button value, giving the icon index: button 2 shows icon 3, button 18 icon 4.
// Several buttons share a picture, such as 0, 1 and 18, so the lookup can't be reversed.
constexpr std::array<std::size_t, 19> kFrames{4, 4, 3, 1, 0, 2, 6, 7, 5, 8, 18, 9, 17, 17, 17, 16, 19, 20, 4};

// Wrapping limit for a row's text and also the most it may add to the panel's width.
constexpr float kTextWidth = 220.0f;
constexpr float kPictureGap = 40.0f;  // from the picture column's centre to the text
constexpr float kRowGap = 10.0f;
constexpr float kPanelMargin = 30.0f;
constexpr std::uint32_t kTitleColour = 0xFFD7F4F6;
constexpr std::uint32_t kTextColour = 0xFFB9A898;

// The line feed is left out because wrap has already cut the text there. Comparing characters
// directly also keeps bytes above 127 out of isspace, which is undefined for negative values.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

float width_of(const engine::PixelRect& r) { return r.max.x - r.min.x; }
float height_of(const engine::PixelRect& r) { return r.max.y - r.min.y; }

}  // namespace

std::span<const HelpRow> table() { return kTable; }

// Returns a view into the static table, so it stays valid and costs no copy. Only the first
// unbroken run of the key is taken: key 5 gives its four rows, while rows added for it elsewhere
// in the table would not be found. For an unknown key both searches stop at the end and the span
// is empty.
std::span<const HelpRow> rows(std::int32_t key) {
  const auto first =
      std::find_if(kTable.begin(), kTable.end(), [&](const HelpRow& r) { return r.key == key; });
  const auto last = std::find_if(first, kTable.end(), [&](const HelpRow& r) { return r.key != key; });
  return {first, last};
}

std::vector<std::size_t> frames_of(std::uint8_t button) {
  if (button < kFrames.size()) return {kFrames[button]};
  // The same two icons that buttons 8 and 6 show singly, drawn side by side by pieces.
  if (button == 20) return {5, 6};
  return {};
}

std::vector<std::string> wrap(const look::Look& look, std::size_t font, std::string_view text, float width) {
  // Leaves before unescape, so backslash-n pairs are still in the returned text here.
  if (font >= look.fonts.size()) return {std::string(text)};
  const auto& f = look.fonts[font];
  // Must come before the split below, which looks for real line feeds only. The views taken later
  // point into this string, so it has to stay unchanged until the loop ends.
  const std::string plain = look::unescape(text);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    // Without a further line feed find gives npos, which min turns into the text's end. Empty text
    // therefore still passes once through the loop and yields one empty line.
    const std::size_t end = std::min(plain.find('\n', start), plain.size());
    const std::string_view line = std::string_view(plain).substr(start, end - start);
    std::string current;
    bool any = false;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && is_blank(line[i])) ++i;
      std::size_t j = i;
      while (j < line.size() && !is_blank(line[j])) ++j;
      // Only trailing blanks were left, so there is no word to add.
      if (j == i) break;
      const std::string_view word = line.substr(i, j - i);
      i = j;
      if (!any) {
        current = word;  // a first word is always taken
        any = true;
        continue;
      }
      std::string joined = current + " " + std::string(word);
      // The joined line is measured whole rather than by adding word widths. With 10 units a
      // character and a width of 100, "back to" (70) fits, "back to menu" (120) doesn't, so "back
      // to" is stored and "menu" opens the next line.
      if (static_cast<float>(f.measure(joined)) > width) {
        out.push_back(std::move(current));
        current = word;
      } else {
        current = std::move(joined);
      }
    }
    // Stores the rest of the line even when it is empty, which keeps blank lines and guarantees
    // callers at least one line. A text ending in a line feed gets a final empty line.
    out.push_back(std::move(current));
    if (end >= plain.size()) break;
    start = end + 1;
  }
  return out;
}

Row measure(const look::Look& look, const HelpRow& row) {
  Row out;
  const auto& icons = look.buttons->icons;
  // Icons the look doesn't have are dropped, so a row may end up with fewer pictures or none and
  // still show its text.
  for (std::size_t frame : frames_of(row.button))
    if (frame < icons.size()) out.pictures.push_back(icons[frame]);
  const auto& font = look.fonts[1];
  out.lines = wrap(look, 1, look.text_full(row.text).value_or(""), kTextWidth);
  float widest = 0.0f;
  for (const std::string& line : out.lines)
    widest = kovo_base::max_number(widest, static_cast<float>(font.measure(line)));
  // The cap only matters for a single word wider than the limit, which wrap leaves whole.
  out.text_width = kovo_base::min_number(kTextWidth, widest);
  float tallest = 0.0f;
  for (const auto& p : out.pictures) tallest = kovo_base::max_number(tallest, height_of(p));
  // The last line counts with its glyph height, not the full line step: three lines take two
  // line_height plus one text_height. wrap never returns an empty list, so size() - 1 can't wrap
  // around.
  const float text_height = static_cast<float>(font.line_height) * static_cast<float>(out.lines.size() - 1) +
                            static_cast<float>(font.text_height);
  out.height = kovo_base::max_number(tallest, text_height);
  return out;
}

std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                engine::Assets<engine::Image>& images, boards::Panels& panels,
                                std::int32_t key) {
  std::vector<look::Piece> out;
  const auto page = rows(key);
  // measure reads fonts[1] and the button picture unchecked, so this test has to come first.
  // Ruling out an empty page also keeps measured.size() - 1 below from wrapping around.
  if (look.fonts.size() < 2 || !look.buttons || page.empty()) return out;

  std::vector<Row> measured;
  float widest_text = 0.0f, widest_picture = 0.0f, height = 0.0f;
  for (const HelpRow& r : page) {
    measured.push_back(measure(look, r));
    const Row& m = measured.back();
    widest_text = kovo_base::max_number(widest_text, m.text_width);
    for (const auto& p : m.pictures) widest_picture = kovo_base::max_number(widest_picture, width_of(p));
    height += m.height;
  }
  // Gaps lie between rows only, hence one fewer than the rows.
  height += kRowGap * static_cast<float>(measured.size() - 1);
  // Only half the widest picture counts because the gap runs from the picture column's centre.
  // With text 200 and picture 40 wide, width is 260, left 191.5, the column 211.5, and the text
  // runs from 251.5 to 451.5, exactly left + width.
  const float width = widest_text + kPictureGap + widest_picture / 2.0f;
  const float left = 321.5f - width / 2.0f;
  const float top = 239.5f - height / 2.0f;

  // The margin surrounds the contents on each side, so position moves by one margin and size grows
  // by two.
  const boards::Box panel{left - kPanelMargin, top - kPanelMargin, width + 2.0f * kPanelMargin,
                          height + 2.0f * kPanelMargin};
  out.push_back(panels.get_inked(panel, 255, boards::kCommonInk, gm, images));
  if (look.fonts.size() >= 6) {
    const std::string title = look.text("help.txt", 171).value_or("Help");
    // Sits above the panel's top edge, outside the box: with the panel at 100 and a text height of
    // 20, y is 66.5.
    const float y = panel.y - 13.5f - static_cast<float>(look.fonts[5].text_height);
    if (auto t = labels.text(look, images, 5, title, panel.x - 1.5f, y, kTitleColour, std::nullopt, 0))
      out.push_back(*t);
  }

  hud::Writer writer{labels, look, images};
  hud::TextStyle style;
  // Has to be the font measure used, or the wrapped lines no longer match the panel's size.
  style.font = 1;
  style.colour = hud::bytes(kTextColour);
  constexpr std::uint8_t kLeftMiddle = 0 | 1 << 2;
  const float column = left + widest_picture / 2.0f;
  float y = top;
  for (const Row& m : measured) {
    // Pictures and text share this centre line, so whichever is lower sits in the middle of the
    // taller.
    const float middle = y + m.height / 2.0f;
    const auto place = [&](const engine::PixelRect& r, float cx) {
      look::Piece p;
      p.image = look.buttons->image;
      p.source = r;
      const float w = width_of(r), h = height_of(r);
      p.rect = {cx - w / 2.0f, middle - h / 2.0f, cx + w / 2.0f, middle + h / 2.0f};
      out.push_back(p);
    };
    if (m.pictures.size() == 1) {
      place(m.pictures[0], column);
    } else if (m.pictures.size() == 2) {
      // A quarter of the summed widths makes the two pictures meet edge to edge: two of width 32
      // give q = 16 and span column - 32 to column + 32. With unequal widths they still touch, but
      // not exactly at the column.
      const float q = (width_of(m.pictures[0]) + width_of(m.pictures[1])) / 4.0f;
      place(m.pictures[0], column - q);
      place(m.pictures[1], column + q);
    }
    std::string text;
    // The lines are joined again so that the writer places them as one block around `middle`.
    for (std::size_t i = 0; i < m.lines.size(); ++i) {
      if (i > 0) text += '\n';
      text += m.lines[i];
    }
    writer.text(out, text, style, kLeftMiddle, column + kPictureGap, middle, 1.0f);
    // Advances by the same height and gap that were summed for the panel, which makes the last row
    // end at its inner bottom edge.
    y += m.height + kRowGap;
  }
  return out;
}

}  // namespace kovo_game::help_view
