#include "kovo_sim/ball/passing.hpp"

namespace kovo_sim::ball::passing {

std::string_view name(PassStyle style) {
  switch (style) {
    case PassStyle::Normal:
      return "Normal";
    case PassStyle::GiveAndGo:
      return "GiveAndGo";
    case PassStyle::Kick:
      return "Kick";
    case PassStyle::Zarozo:
      return "Zarozo";
    case PassStyle::Glass:
      return "Glass";
    case PassStyle::Oop:
      return "Oop";
  }
  return "?";
}

}  // namespace kovo_sim::ball::passing
