#!/usr/bin/env bash
# Runs a command with an X display. Without one it starts a private Xvfb and
# prepares it for JUCE: a bare server has no window manager, so atoms such as
# WM_PROTOCOLS or _NET_WM_STATE do not exist yet, JUCE only looks them up
# (it does not create them) and its first window then fails with BadAtom.
# Interning them on the root window first, on a server that keeps them
# (-noreset), lets every later client find them.
#   scripts/with-display.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi

for tool in Xvfb xprop xdpyinfo; do
  if ! command -v "$tool" > /dev/null; then
    echo "with-display.sh: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

# The atoms JUCE's X11 code asks for without creating them.
atoms=(
  WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE
  _NET_SUPPORTED _NET_ACTIVE_WINDOW _NET_WORKAREA _NET_FRAME_EXTENTS
  _NET_WM_PING _NET_WM_PID _NET_WM_USER_TIME _NET_WM_ICON _NET_WM_NAME
  _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN
  _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE
  _NET_WM_STATE_MAXIMIZED_HORZ _NET_WM_STATE_MAXIMIZED_VERT
  _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO
  _NET_WM_ALLOWED_ACTIONS _NET_WM_ACTION_RESIZE _NET_WM_ACTION_FULLSCREEN
  _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_CLOSE
  _MOTIF_WM_HINTS _WIN_HINTS KWM_WIN_DECORATION _KDE_NET_WM_WINDOW_TYPE_OVERRIDE
  XdndAware _XEMBED _XEMBED_INFO UTF8_STRING CLIPBOARD TARGETS
)

# The screen holds the plug-in's window at twice its size (2070 x 1662) in one
# piece, so that tests read it from the screen without moving it about.
# A free display number: no lock file and no socket for it. Another run may
# take the same number at the same moment; then its server exits and the next
# number is tried.
log=$(mktemp)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2> /dev/null || true
    wait "$server" 2> /dev/null || true
  fi
  rm -f "$log"
}
trap cleanup EXIT

number=99
for _ in $(seq 1 50); do
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
    number=$((number + 1))
  done
  Xvfb ":${number}" -noreset -nolisten tcp -screen 0 2560x1800x24 > "$log" 2>&1 &
  server=$!
  export DISPLAY=":${number}"
  for _ in $(seq 1 100); do
    if xdpyinfo > /dev/null 2>&1 || ! kill -0 "$server" 2> /dev/null; then
      break
    fi
    sleep 0.1
  done
  if kill -0 "$server" 2> /dev/null && xdpyinfo > /dev/null 2>&1; then
    break
  fi
  wait "$server" 2> /dev/null || true
  server=
  number=$((number + 1))
done
if [ -z "$server" ]; then
  echo "with-display.sh: Xvfb did not start:" >&2
  cat "$log" >&2
  exit 1
fi

# Setting a root property to an atom value interns the atom; xprop takes one
# value per call.
for atom in "${atoms[@]}"; do
  xprop -root -f WENDROSIL_ATOM 32a -set WENDROSIL_ATOM "$atom"
done
xprop -root -remove WENDROSIL_ATOM

set +e
"$@"
status=$?
exit $status
