#!/usr/bin/env bash
# Checks the Debian packages that scripts/package.sh built into build-deb/: lintian, the modes
# and owners of what they install, the debugging symbols, the menu entry, the AppStream
# metainfo and the manual pages as installed, both programs run from the package unpacked into
# a temporary root (their help, and morvin's window with its class and icon under Xvfb), the
# bash completions, and that a second build in a clone at another path, in another time zone
# and umask, gives the same packages byte for byte.
#
#   scripts/check_package.sh [--no-rebuild]   (without the second build)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${PACKAGE_CHECK_PACKAGES[@]}"
rebuild=true
[[ ${1:-} == --no-rebuild ]] && rebuild=false
shopt -s nullglob
arch=$(dpkg --print-architecture)
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
deb=build-deb/morvin_${version}_$arch.deb
dbgsym=build-deb/morvin-dbgsym_${version}_$arch.deb
changes=build-deb/morvin_${version}_$arch.changes
for file in "$deb" "$dbgsym" "$changes"; do
  [[ -f $file ]] || { echo "no $file: run scripts/package.sh"; exit 1; }
done
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# Warnings count as failures: the overrides in debian/ explain each one left.
lintian --fail-on error,warning --pedantic --display-info "$changes" || fail "lintian"

# Whatever the umask of the build, the packages install directories of 0755 and files of 0644
# or, for the programs, 0755, all root's.
for package in "$deb" "$dbgsym"; do
  while read -r mode owner _ _ _ path _; do
    case $mode:$path in
      l*) continue ;;
      d*) expected=drwxr-xr-x ;;
      *:./usr/bin/*) expected=-rwxr-xr-x ;;
      *) expected=-rw-r--r-- ;;
    esac
    [[ $mode == "$expected" ]] || fail "$package: $path is $mode, not $expected"
    [[ $owner == root/root ]] || fail "$package: $path belongs to $owner"
  done < <(dpkg-deb -c "$package")
done

unpacked=$(mktemp -d)
xvfb=
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$unpacked"
}
trap cleanup EXIT
dpkg -x "$deb" "$unpacked"
dpkg -x "$dbgsym" "$unpacked/dbgsym"
share=$unpacked/usr/share

# The programs stripped, position independent and bound now; their symbols in morvin-dbgsym,
# found by their build ids as a debugger looks for them.
for program in morvin morvin-convert; do
  binary=$unpacked/usr/bin/$program
  sections=$(readelf -SW "$binary")
  [[ $sections != *.debug_info* && $sections != *.symtab* ]] || fail "$program is not stripped"
  [[ $(readelf -hW "$binary") =~ Type:\ *DYN ]] || fail "$program is not position independent"
  [[ $(readelf -dW "$binary") =~ FLAGS[^$'\n']*BIND_NOW ]] || fail "$program is not bound now"
  id=$(readelf -nW "$binary" | sed -n 's/.*Build ID: *//p')
  symbols=$unpacked/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  if [[ -z $id || ! -f $symbols ]]; then
    fail "$program: no debugging symbols for build id '$id' in $dbgsym"
  else
    # The compiler's description of the program: its line table names the program's main.cpp.
    lines=$(readelf --debug-dump=rawline "$symbols" 2>/dev/null | grep -c ': main\.cpp$' || true)
    ((lines > 0)) || fail "$program: $symbols has no line table of its sources"
  fi
done

for desktop in "$share"/applications/*.desktop; do
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
  grep -qx 'StartupWMClass=morvin' "$desktop" || fail "$desktop: no StartupWMClass=morvin"
done
metainfos=("$share"/metainfo/*.metainfo.xml)
((${#metainfos[@]} == 1)) || fail "expected one metainfo file, found ${#metainfos[@]}"
for metainfo in "${metainfos[@]}"; do
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate $metainfo"
  id=$(basename "$metainfo" .metainfo.xml)
  [[ $id == "${id,,}" ]] || fail "the AppStream id $id has upper-case letters"
  [[ -f $share/applications/$id.desktop ]] || fail "no menu entry $id.desktop for $id"
  grep -q "<release version=\"$upstream\" date=\"$(date -u -d "@$(dpkg-parsechangelog -S Timestamp)" +%F)\"/>" \
    "$metainfo" || fail "$metainfo: no release $upstream of debian/changelog's date"
done
for size in 16 32 48 64 128 256 512; do
  icon=$share/icons/hicolor/${size}x$size/apps/morvin.png
  [[ $(identify -format '%wx%h' "$icon" 2>/dev/null) == "${size}x$size" ]] ||
    fail "no icon of $size pixels"
done
for page in morvin morvin-convert; do
  file=$share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man --warnings $page: $warnings"
  lexgrog "$file" || fail "lexgrog $page"
  # The footer of the page as shown: the source, "MORVIN VERSION".
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | tail -n 1 | grep -q "^MORVIN $upstream " ||
    fail "$page's manual page does not show MORVIN $upstream"
done
for doc in MORVIN.DOC.gz copyright changelog.Debian.gz; do
  [[ -f $share/doc/morvin/$doc ]] || fail "no /usr/share/doc/morvin/$doc"
done

# Both programs from the package: their version, their help within 80 columns, exit statuses.
for program in morvin morvin-convert; do
  shown=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/$program" --version) || true
  [[ $shown == "$program $upstream" ]] || fail "$program --version shows '$shown'"
  help=$("$unpacked/usr/bin/$program" --help) || fail "$program --help fails"
  [[ $help == *"Usage: $program "* ]] || fail "$program --help shows no usage"
  wide=0
  while IFS= read -r line; do
    ((${#line} <= 80)) || wide=$((wide + 1))
  done < <(LC_ALL=C.UTF-8 expand <<<"$help")
  ((wide == 0)) || fail "$program --help: $wide lines wider than 80 columns"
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

# The window as a desktop sees it: the class the menu entry names, and the icon of 64 pixels
# the package installs, pixel for pixel (_NET_WM_ICON holds each as 0xAARRGGBB).
window_icon() {
  local display
  if [[ -n ${MORVIN_TEST_DISPLAY:-} ]]; then
    display=$MORVIN_TEST_DISPLAY
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
  else
    # A display free on this machine, its number written once it listens (the file made first:
    # the reads below may come before Xvfb's shell has opened it).
    : >"$unpacked/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$unpacked/display" >/dev/null 2>&1 &
    xvfb=$!
    local wait
    for ((wait = 0; wait < 100; wait++)); do
      display=$(<"$unpacked/display")
      [[ -n $display ]] && break
      sleep 0.1
    done
    [[ -n $display ]] || { fail "Xvfb did not start"; return; }
  fi
  export DISPLAY=:$display
  local tries
  for ((tries = 0; tries < 50; tries++)); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  SDL_VIDEODRIVER=x11 "$unpacked/usr/bin/morvin" "$pictures" >/dev/null 2>&1 &
  local program=$! window='' w
  for ((tries = 0; tries < 100; tries++)); do
    [[ -n $window ]] && break
    sleep 0.1
    for w in $(xwininfo -root -children 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
      xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '= "morvin", "morvin"$' && window=$w
    done
  done
  if [[ -z $window ]]; then
    fail "no window of class morvin"
  else
    local shown expected
    shown=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= *//')
    expected=$(convert "$share/icons/hicolor/64x64/apps/morvin.png" -depth 8 rgba:- |
      od -An -v -tu1 -w4 | {
        local r g b a values="64, 64"
        while read -r r g b a; do values+=", $(((a << 24) | (r << 16) | (g << 8) | b))"; done
        echo "$values"
      })
    [[ $shown == "$expected" ]] || fail "the window's icon is not the package's 64-pixel icon"
  fi
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
  xvfb=
}
window_icon

# The completions offer the options and their values, and at each place the files or
# directories it takes.
complete_at() {  # the program, the command line typed so far, its last word being completed
  (
    cd "$unpacked/files"
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion
    # shellcheck disable=SC1090
    source "$share/bash-completion/completions/$1"
    # The words as bash makes them: split at blanks, and "=" a word of its own.
    local line=$2
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *[\ =] ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#COMP_LINE}
    "_${1//-/_}"
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  )
}
mkdir -p "$unpacked/files/sprites" "$unpacked/files/more"
touch "$unpacked/files/"{a.png,B.BSV,c.txt,d.Gpl,e.mrg,f.bas,g.PAL,h.jpg,i.dat,j.hex}
while IFS='|' read -r line expected; do
  got=$(complete_at "${line%% *}" "$line")
  [[ $got == "$expected" ]] || fail "completing '$line': '$got', not '$expected'"
done <<'CASES'
morvin |more sprites 
morvin s|sprites 
morvin -|-- --help --pictures --version 
morvin --|-- --help --pictures --version 
morvin --p|--pictures 
morvin --pictures |
morvin --pictures -|
morvin sprites |
morvin sprites -|
morvin -- |more sprites 
morvin -- -|
morvin --help |
morvin --version -|
morvin-convert |B.BSV a.png g.PAL h.jpg i.dat j.hex more sprites 
morvin-convert a.png |B.BSV a.png e.mrg more sprites 
morvin-convert h.jpg --data |B.BSV a.png e.mrg f.bas more sprites 
morvin-convert B.BSV |a.png e.mrg f.bas more sprites 
morvin-convert i.dat |g.PAL i.dat j.hex more sprites 
morvin-convert c.txt |B.BSV a.png e.mrg f.bas g.PAL i.dat j.hex more sprites 
morvin-convert - --from dat |g.PAL i.dat j.hex more sprites 
morvin-convert --from=bsv - |a.png e.mrg f.bas more sprites 
morvin-convert --dither a.png --scale 3 |B.BSV a.png e.mrg more sprites 
morvin-convert --tiles 16x16 a.png |B.BSV a.png e.mrg more sprites 
morvin-convert --gap=1 a.png |B.BSV a.png e.mrg more sprites 
morvin-convert -- -x |B.BSV a.png e.mrg f.bas g.PAL i.dat j.hex more sprites 
morvin-convert a.png B.BSV |
morvin-convert --out sprites a.png B.BSV |B.BSV a.png g.PAL h.jpg i.dat j.hex more sprites 
morvin-convert a.png B.BSV --palette |g.PAL i.dat j.hex more sprites 
morvin-convert a.png B.BSV --palette=|g.PAL i.dat j.hex more sprites 
morvin-convert --out |more sprites 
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

# The same packages from a clone elsewhere, built in another time zone, locale and umask (and
# without the tests, which add nothing to the packages): only the committed tree is cloned.
if $rebuild; then
  if [[ -n $(git status --porcelain) ]]; then
    fail "the working tree has changes: commit them to compare with a build from a clone"
  else
    other=$(mktemp -d /tmp/morvin-reproducible.XXXXXX)
    clone=$other/a/longer/path/morvin
    git clone -q "$ROOT" "$clone"
    if (cd "$clone" && umask 022 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
      DEB_BUILD_PROFILES=nocheck DEB_BUILD_OPTIONS=nocheck bash scripts/package.sh \
      >"$other/build.log" 2>&1); then
      same=true
      for package in "$deb" "$dbgsym"; do
        ours=$(sha256sum <"$package") theirs=$(sha256sum <"$clone/$package")
        [[ $ours == "$theirs" ]] && continue
        same=false
        fail "$package differs when built in $clone (diffoscope shows how)"
      done
      $same && echo "the same packages from $clone" && rm -rf "$other"
    else
      tail -n 30 "$other/build.log"
      fail "the build in $clone failed (its log: $other/build.log)"
    fi
  fi
fi

exit "$status"
