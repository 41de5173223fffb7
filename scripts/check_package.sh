#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built: lintian, the menu entry, the
# AppStream metainfo and the manual pages as installed, both programs run from the package
# unpacked into a temporary root, and morvin-convert's bash completion.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
shopt -s nullglob
debs=(build-deb/morvin_*.deb)
((${#debs[@]} == 1)) || { echo "expected one build-deb/morvin_*.deb, found ${#debs[@]}"; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[[ $deb == "build-deb/morvin_${version}_$(dpkg --print-architecture).deb" ]] ||
  { echo "$deb: not named for its version and architecture"; exit 1; }
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# Warnings count as failures: the overrides in the package explain each one left.
lintian --fail-on error,warning --pedantic --display-info "$deb" || fail "lintian"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "$deb" "$unpacked"
share=$unpacked/usr/share

for desktop in "$share"/applications/*.desktop; do
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
done
for metainfo in "$share"/metainfo/*.xml; do
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
done
for size in 16 32 48 64 128 256; do
  [[ -f $share/icons/hicolor/${size}x$size/apps/morvin.png ]] || fail "no icon of $size pixels"
done
for page in morvin morvin-convert; do
  file=$share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man --warnings $page: $warnings"
  lexgrog "$file" || fail "lexgrog $page"
done
for doc in MORVIN.DOC copyright changelog.gz; do
  [[ -f $share/doc/morvin/$doc ]] || fail "no /usr/share/doc/morvin/$doc"
done

# Both programs from the package: their version, their help, exit statuses.
for program in morvin morvin-convert; do
  shown=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/$program" --version) || true
  [[ $shown == "$program $version" ]] || fail "$program --version shows '$shown'"
  # Read whole before it is searched: grep -q may close the pipe before the program has written.
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/$program" --help) || true
  [[ $help == *"Usage: $program"* ]] || fail "$program --help"
done
code=0
"$unpacked/usr/bin/morvin" --bogus 2>/dev/null || code=$?
((code == 2)) || fail "morvin --bogus exits $code"
# The installed data files are found from the program's place, copied in before it looks for
# a window (the display named here answers nowhere).
pictures=$unpacked/pictures
mkdir "$pictures"
code=0
DISPLAY=:65000 SDL_VIDEODRIVER=x11 "$unpacked/usr/bin/morvin" "$pictures" 2>/dev/null || code=$?
((code == 1)) || fail "morvin without its display exits $code"
for file in TOOLS.ICO DEFAULT.PAL MORVIN.DOC; do
  cmp -s "$pictures/$file" "$share/morvin/$file" || fail "$file not copied in from the package"
done

# The completion offers the options and their values, and at each place the files of the kinds
# it takes.
complete_at() {  # the command line typed so far, its last word being completed
  (
    cd "$unpacked/files"
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion
    # shellcheck disable=SC1091
    source "$share/bash-completion/completions/morvin-convert"
    # The words as bash makes them: split at blanks, and "=" a word of its own.
    local line=$1
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *[\ =] ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#COMP_LINE}
    _morvin_convert
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  )
}
mkdir -p "$unpacked/files/sprites"
touch "$unpacked/files/"{a.png,B.BSV,c.txt,d.Gpl,e.mrg,f.bas,g.PAL,h.jpg,i.dat,j.hex}
while IFS='|' read -r line expected; do
  got=$(complete_at "$line")
  [[ $got == "$expected" ]] || fail "completing '$line': '$got', not '$expected'"
done <<'CASES'
morvin-convert |B.BSV a.png g.PAL h.jpg i.dat j.hex sprites 
morvin-convert a.png |B.BSV a.png e.mrg sprites 
morvin-convert h.jpg --data |B.BSV a.png e.mrg f.bas sprites 
morvin-convert B.BSV |a.png e.mrg f.bas sprites 
morvin-convert i.dat |g.PAL i.dat j.hex sprites 
morvin-convert c.txt |B.BSV a.png e.mrg f.bas g.PAL i.dat j.hex sprites 
morvin-convert - --from dat |g.PAL i.dat j.hex sprites 
morvin-convert --from=bsv - |a.png e.mrg f.bas sprites 
morvin-convert --dither a.png --scale 3 |B.BSV a.png e.mrg sprites 
morvin-convert --tiles 16x16 a.png |B.BSV a.png e.mrg sprites 
morvin-convert --gap=1 a.png |B.BSV a.png e.mrg sprites 
morvin-convert -- -x |B.BSV a.png e.mrg f.bas g.PAL i.dat j.hex sprites 
morvin-convert a.png B.BSV |
morvin-convert --out sprites a.png B.BSV |B.BSV a.png g.PAL h.jpg i.dat j.hex sprites 
morvin-convert a.png B.BSV --palette |g.PAL i.dat j.hex sprites 
morvin-convert a.png B.BSV --palette=|g.PAL i.dat j.hex sprites 
morvin-convert --out |sprites 
morvin-convert --tiles |
morvin-convert --colours |
morvin-convert --match |max-channel perceptual 
morvin-convert --match=p|perceptual 
morvin-convert --from |act bmp bsv dat gif gpl hex jpeg jpg pal png 
morvin-convert - - --to |act bas bmp bsv dat gif gpl hex mrg pal png 
morvin-convert --sc|--scale 
morvin-convert --ma|--mask --match 
morvin-convert --mask --ma|--match 
morvin-convert --help |
CASES

exit "$status"
