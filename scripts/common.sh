# Shared by the scripts: paths, the build step and the session keyring.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"

# configure_and_build DIR BUILD_TYPE [extra cmake args...] [-- targets...]
configure_and_build() {
  local dir="$1" type="$2"; shift 2
  local args=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
    args+=("$1"); shift
  done
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${args[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}

keyring_answers() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

# Re-runs the calling script inside a private session bus with an unlocked keyring when no keyring
# answers, so secrets always go to a real keyring and never to a file.
ensure_keyring() {
  if keyring_answers; then return 0; fi
  if [ -z "${PELVORA_IN_KEYRING_SESSION:-}" ]; then
    export PELVORA_IN_KEYRING_SESSION=1
    exec dbus-run-session -- bash "$0" "$@"
  fi
  local password
  password="$(head -c 24 /dev/urandom | base64)"
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
  export HOME="${HOME:-$(mktemp -d)}"
  eval "$(printf '%s' "$password" | gnome-keyring-daemon --unlock --components=secrets)"
  for _ in $(seq 50); do keyring_answers && return 0; sleep 0.1; done
  echo "The session keyring did not start." >&2
  return 1
}
