# Shared by the scripts: paths, the build step and the session keyring.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Parallel jobs: one per core, but no more than the free memory carries (a sanitised compile of the
# larger files takes about 1 GB and a link of the test library more), so a machine with many cores and
# little memory is not driven into the out-of-memory killer. PELVORA_JOBS overrides it.
jobs_for_machine() {
  local cores mem_kb by_memory
  cores="$(nproc)"
  mem_kb="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)"
  by_memory=$(( mem_kb / 1536000 ))
  [ "$by_memory" -lt 1 ] && by_memory=1
  [ "$mem_kb" -eq 0 ] && by_memory="$cores"
  echo $(( cores < by_memory ? cores : by_memory ))
}
JOBS="${PELVORA_JOBS:-$(jobs_for_machine)}"
# ccache keys on paths relative to the checkout, so another clone of the project (CI's, a second
# work tree) reuses what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Both builds and the fuzz targets together pass ccache's default 5 GB: a smaller cache evicts the
# first build while the second compiles, and CI starts cold.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-25G}"

# configure_and_build DIR BUILD_TYPE [extra cmake args...] [-- targets...]
configure_and_build() {
  local dir="$1" type="$2"; shift 2
  local args=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
    args+=("$1"); shift
  done
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${args[@]}" >/dev/null
  local build=(cmake --build "$dir" -j "$JOBS")
  [ ${#targets[@]} -gt 0 ] && build+=(--target "${targets[@]}")
  if [ -z "${PELVORA_NO_WARNINGS:-}" ]; then
    "${build[@]}"
    return
  fi
  # The builds stay free of warnings: a compile that warns fails the run, naming the lines. ccache
  # replays a cached compile's warnings, so a build from the cache is judged like a fresh one.
  # (Checked here rather than with -Werror, which would change every compile command and so miss
  # every cached object.)
  "${build[@]}" 2>&1 | tee "$dir/build-output.log"
  if grep -a -E '^[^ ]+:[0-9]+:[0-9]+: warning: ' "$dir/build-output.log" >/dev/null; then
    echo "The build printed warnings; the builds must stay free of them:" >&2
    grep -a -E '^[^ ]+:[0-9]+:[0-9]+: warning: ' "$dir/build-output.log" | sort -u >&2
    return 1
  fi
}

# True when a running keyring answers on the session bus and its default collection is unlocked, so
# that a secret can be stored without a prompt. Only a running keyring counts: talking to the
# secrets name directly would start one through D-Bus activation, locked and without a collection,
# and that one wants a graphical password prompt.
keyring_answers() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" \
    || return 1
  local collection
  collection="$(dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null \
    | sed -n 's/.*object path "\(.*\)".*/\1/p')"
  [ -n "$collection" ] && [ "$collection" != "/" ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.secrets "$collection" \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null \
    | grep -q "boolean false"
}

# Re-runs the calling script inside a private session bus with an unlocked keyring when no keyring
# answers, so secrets always go to a real keyring and never to a file. The keyring's files live in a
# fresh folder: it is created and unlocked with a random password that no later run knows, so it
# must never be the user's own login keyring.
ensure_keyring() {
  if keyring_answers; then return 0; fi
  if [ -z "${PELVORA_IN_KEYRING_SESSION:-}" ]; then
    if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
      echo "No keyring answers and dbus-run-session or gnome-keyring-daemon is missing (run scripts/setup)." >&2
      return 1
    fi
    export PELVORA_IN_KEYRING_SESSION=1
    exec dbus-run-session -- bash "$0" "$@"
  fi
  local password keyring_home
  password="$(head -c 24 /dev/urandom | base64)"
  keyring_home="$(mktemp -d "${TMPDIR:-/tmp}/pelvora-keyring.XXXXXX")"
  # The throwaway keyring goes with the session (a script that ends in exec leaves the folder behind).
  trap "rm -rf '$keyring_home'" EXIT
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$keyring_home/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
  fi
  export HOME="${HOME:-$keyring_home}"
  # --unlock creates the "login" collection with this password; it becomes the default collection.
  eval "$(printf '%s' "$password" | XDG_DATA_HOME="$keyring_home/data" \
    gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  for _ in $(seq 50); do keyring_answers && return 0; sleep 0.1; done
  echo "The session keyring did not start: no unlocked default collection on the session bus." >&2
  return 1
}
