# A home of the test's own for the real program, sourced by the gui tests. gui_fixed_home HOME
# points HOME and the XDG folders into it and writes a Preferences.ini that fixes the
# built-in viewer and names as outside viewer a file that is no program, so no notation
# program or browser the machine has installed starts. The desktop's openers are stood in for
# by scripts that only note what they were asked to open, in HOME/opened.txt.
# A sanitizer build of the program runs several times slower: the tests' waits for it stretch by
# PX_TEST_TIME_FACTOR (1 in a plain build; the build's tests set it).
gui_time_factor=${PX_TEST_TIME_FACTOR:-1}
gui_home_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# gui_nap SECONDS: a pause for the window to take what was just done, stretched by the factor.
gui_nap() { sleep "$(awk -v s="$1" -v f="$gui_time_factor" 'BEGIN { print s * f }')"; }
# below_exchange_timeout MS: a bound stretched by the factor but kept under the web exchange's
# own 15 s time-out, so that a program waiting for that time-out fails it in a slow build too.
below_exchange_timeout() {
  local ms=$(($1 * gui_time_factor))
  [ "$ms" -lt 14000 ] || ms=14000
  echo "$ms"
}

gui_fixed_home() {
  local home=$1 opener
  export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
  mkdir -p "$XDG_DATA_HOME/Partivox" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$home/bin"
  echo "[General]" >"$XDG_DATA_HOME/Partivox/Preferences.ini"
  gui_fixed_preferences "$XDG_DATA_HOME/Partivox/Preferences.ini"
  for opener in xdg-open x-www-browser sensible-browser; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/opened.txt"\n' "$opener" "$home" >"$home/bin/$opener"
    chmod +x "$home/bin/$opener"
  done
  export PATH=$home/bin:$PATH BROWSER=$home/bin/x-www-browser
  gui_fixed_fonts "$XDG_CONFIG_HOME/fontconfig/fonts.conf"
}

# gui_fixed_fonts FILE: the fonts the program sees, fixed whatever the machine's or the user's
# font settings prefer (tests/common/fixed_fonts.conf.in, which every test's home has): the
# generic families DejaVu Sans, and a font cache of the home's alone. The tests click fixed
# places of the window, which is laid out after its font's widths: a wider sans-serif moves the
# side panel's controls.
gui_fixed_fonts() {
  local file=$1 sans
  mkdir -p "$(dirname "$file")" "$XDG_CACHE_HOME/fontconfig"
  sed "s|@CACHE_DIR@|$XDG_CACHE_HOME/fontconfig|" "$gui_home_here/../common/fixed_fonts.conf.in" >"$file" || {
    echo "FAIL: the gui tests' fontconfig could not be written to $file"
    exit 1
  }
  export FONTCONFIG_FILE=$file
  unset FONTCONFIG_PATH FONTCONFIG_SYSROOT
  # Qt's own say in the font: a platform theme takes the desktop's, QT_FONT_DPI scales it.
  unset QT_QPA_PLATFORMTHEME QT_FONT_DPI
  # Without the font, every click would miss for no reason the test could tell.
  if ! command -v fc-match >/dev/null; then
    echo "FAIL: the gui tests check their font with fc-match (fontconfig), which is not installed"
    exit 1
  fi
  sans=$(fc-match -f '%{family[0]}' sans-serif 2>/dev/null)
  if [ "$sans" != "DejaVu Sans" ]; then
    echo "FAIL: the gui tests need the font DejaVu Sans (fonts-dejavu-core); sans-serif is '$sans'"
    exit 1
  fi
}

# gui_fixed_preferences FILE: the viewer choices appended to FILE's [General] part (HOME set).
gui_fixed_preferences() {
  echo "not a program" >"$HOME/no-outside-viewer"
  printf 'use_internal_viewer=true\nuse_local_browser=false\nexternal_viewer_path=%s\n' \
    "$HOME/no-outside-viewer" >>"$1"
}

# gui_outside_check HOME: fails (prints why) when a program started from this home still
# runs outside this shell's own children (a program started detached is no child of ours),
# ending those programs, or when anything was handed to the desktop's openers.
gui_outside_check() {
  local home=$1 dir pid left=
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$pid" = "$$" ] && continue
    tr '\0' '\n' 2>/dev/null <"$dir/environ" | grep -qxF "HOME=$home" || continue
    gui_descends_from_shell "$pid" && continue
    left="$left $pid ($(cat "$dir/comm" 2>/dev/null))"
    kill -9 "$pid" 2>/dev/null
  done
  if [ -n "$left" ]; then
    echo "programs left running:$left"
    return 1
  fi
  if [ -s "$home/opened.txt" ]; then
    echo "an outside program was asked to open: $(tr '\n' ';' <"$home/opened.txt")"
    return 1
  fi
  return 0
}
gui_descends_from_shell() {
  local p=$1
  while [ -n "$p" ] && [ "$p" -gt 1 ]; do
    [ "$p" = "$$" ] && return 0
    p=$(sed 's/.*) [A-Za-z] \([0-9]*\) .*/\1/' "/proc/$p/stat" 2>/dev/null) || return 1
  done
  return 1
}
