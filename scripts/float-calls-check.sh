#!/usr/bin/env bash
# Fails when the code whose numbers reach the simulation's world or the disc data's fingerprint
# calls a C library function whose result differs between C libraries, compilers or optimisation
# levels: a transcendental (sin, cos, tan, asin, acos, atan, atan2, sinh, cosh, tanh, exp, exp2,
# expm1, log, log2, log10, log1p, pow, hypot, cbrt; as std:: or global, with or without the f or l
# suffix), or std::fmin, std::fmax, fminf, fmaxf (their signed zeros differ). Those calls go
# through kovo_base: math:: for the portable functions, min_number/max_number/clamp_number for the
# min/max rule. The exact functions (sqrt, fabs, fmod, floor, ceil, trunc, round, copysign,
# nextafter, ldexp) are allowed, and so is anything qualified by another namespace or called as a
# member.
#
# Usage: float-calls-check.sh [FILE...]; without files it checks the list below under the
# repository root (or KOVO_SOURCE_DIR). Comments and string literals are not code. A line that
# must call the C library (the console computed that value in double, and we do as it did) ends
# with the comment "// float-calls: C library".
# Prints "path:line: call" for each call found; exits 1 when there is any.
set -euo pipefail
root=${KOVO_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}

# The code checked: the simulation whole; the float code of base/; the match's disc data whole
# (kovo_matchdata: the disc data and the match set-up); and the decoders whose numbers reach the
# disc data (animations, clips, timelines, gait data, the ordinary and playback animations, the
# move scripts, the bone, skeleton and player skeleton readers).
checked=(
  kovo_sim
  base/math.hpp base/math.cpp base/console_math.hpp base/console_math.cpp base/console_float.hpp
  base/num.hpp base/vec.hpp
  kovo_matchdata
  kovo_assets/motion/anim.hpp kovo_assets/motion/anim.cpp kovo_assets/motion/clip.hpp
  kovo_assets/motion/clip.cpp kovo_assets/motion/timeline.hpp kovo_assets/motion/timeline.cpp
  kovo_assets/motion/gait.hpp kovo_assets/motion/gait.cpp kovo_assets/motion/ordinary.hpp
  kovo_assets/motion/ordinary.cpp kovo_assets/motion/playback.hpp kovo_assets/motion/playback.cpp
  kovo_assets/anim_scripts
  kovo_assets/models/qwml/bone.hpp kovo_assets/models/qwml/model.hpp kovo_assets/models/qwml/model.cpp
  kovo_assets/models/player.hpp kovo_assets/models/player.cpp
)

files=()
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  for entry in "${checked[@]}"; do
    path="$root/$entry"
    if [[ -d "$path" ]]; then
      while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$path" \( -name '*.cpp' -o -name '*.hpp' \) -not -path '*/tests/*' -not -path '*/fuzz/*' -print0 | sort -z)
    elif [[ -f "$path" ]]; then
      files+=("$path")
    else
      echo "float-calls-check: $entry is missing" >&2
      exit 2
    fi
  done
fi

perl -e '
  my $names = "sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|exp|exp2|expm1|log|log2|log10|log1p|pow|hypot|cbrt";
  my $found = 0;
  for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "float-calls-check: cannot read $file\n";
    local $/;
    my $text = <$fh>;
    close $fh;
    # Blank out comments and literals, keeping the line breaks, so that line numbers stay.
    my $marked = "\x{1}";
    $text =~ s{//\s*float-calls: C library[^\n]*}{$marked}g;
    $text =~ s{(/\*.*?\*/|//[^\n]*|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)}{
      my $s = $1; $s =~ s/[^\n]/ /g; $s }gse;
    my $line = 0;
    for my $code (split /\n/, $text, -1) {
      ++$line;
      next if index($code, $marked) >= 0;
      while ($code =~ m{(\w*)(\s*)(?<![\w:.>])((?:std)?::)?((?:$names)[fl]?|fminf|fmaxf|fmin|fmax)\s*\(}g) {
        my ($before, $qual, $name) = ($1, $3 // "", $4);
        # A word before the name (a return type) makes it a declaration or definition, not a call.
        next if $before ne "" && $qual eq "" && $before !~ /^(return|co_return|throw|case|else|do)$/;
        # fmin and fmax themselves are forbidden only as std::; fminf and fmaxf in any form.
        next if ($name eq "fmin" || $name eq "fmax") && $qual ne "std::";
        next if ($name =~ /^(fminl|fmaxl)$/);
        print "$file:$line: $qual$name\n";
        $found = 1;
      }
    }
  }
  exit $found;
' "${files[@]}"
