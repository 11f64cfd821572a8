#!/usr/bin/env bash
# Runs the Windows host's window test under Wine on a private X server.
# Usage: run_under_wine.sh TEST_EXE WINE_PREFIX
set -euo pipefail
exe="$1"
export WINEPREFIX="$2"
export WINEDEBUG=-all
# No Mono or Gecko installers: the prefix is made offline and the test needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

work="$(mktemp -d)"
xvfb=""
cleanup() {
  timeout 20 "$wineserver" -k >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 240 "$wine" wineboot --init >/dev/null 2>&1
fi
# The title bar follows this value; the test changes it itself as it goes.
timeout 60 "$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
  /v AppsUseLightTheme /t REG_DWORD /d 0 /f >/dev/null 2>&1
timeout 120 "$wine" "$exe" --one "two words"
