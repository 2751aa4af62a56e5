# Shared by scripts/run and scripts/test: packages, build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev
  qt6-svg-dev qt6-5compat-dev qt6-image-formats-plugins libsndfile1-dev libsoxr-dev libsoundtouch-dev libebur128-dev pulseaudio pulseaudio-utils
  espeak-ng lame sox xvfb xauth fonts-arphic-ukai fonts-arphic-uming fonts-wqy-zenhei fonts-dejavu-core
  libpulse-dev clang libclang-rt-14-dev libzip-dev dpkg-dev file desktop-file-utils appstream
  poppler-utils fonttools help2man man-db lintian nsis binutils-mingw-w64-x86-64)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}

# A private PulseAudio server with a null sink "nullsink" and a source "virtmic" that records what
# the sink plays; needs XDG_RUNTIME_DIR to point at a private folder. The server's PID is in its
# pid file and the keep-alive stream's beside it, so stop_test_audio ends both by PID also when a
# test (which sources this file) has stopped and started them again.
PA_PID="" KEEPALIVE_PID=""
start_test_audio() {
  pulseaudio -D -n --exit-idle-time=-1 --disallow-exit --use-pid-file=yes \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=nullsink rate=48000 channels=2" \
    --load="module-remap-source master=nullsink.monitor source_name=virtmic" 2>/dev/null || true
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  PA_PID="$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null || true)"
  if [ -z "$PA_PID" ]; then
    echo "PulseAudio did not start; sound tests will fail." >&2
    return 0
  fi
  pactl set-default-sink nullsink
  pactl set-default-source virtmic
  # Without a stream the idle null sink renders in 2 s blocks and capture comes back patchy.
  pacat --playback --latency-msec=20 --raw --format=s16le --rate=48000 --channels=2 \
    --device=nullsink /dev/zero >/dev/null 2>&1 &
  KEEPALIVE_PID=$!
  echo "$KEEPALIVE_PID" >"$XDG_RUNTIME_DIR/yd-keepalive.pid"
  # Tests that take the server away and bring it back do it through this file.
  export YD_TEST_AUDIO_SERVER="$ROOT/scripts/common.sh"
  echo "PulseAudio test server running (pid $PA_PID)."
}

# Ends the process if it is still the named program (a PID from a stale file may be reused),
# with SIGTERM first or, given "now", at once with SIGKILL.
end_if() {
  local pid="$1" name="$2" how="${3:-}"
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] || return 0
  [ "$how" = now ] && kill -9 "$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
}

# stop_test_audio now: the server dies at once, as in a crash.
stop_test_audio() {
  local keepalive="$KEEPALIVE_PID" server="$PA_PID" how="${1:-}"
  [ -f "$XDG_RUNTIME_DIR/yd-keepalive.pid" ] && keepalive="$(cat "$XDG_RUNTIME_DIR/yd-keepalive.pid")"
  [ -f "$XDG_RUNTIME_DIR/pulse/pid" ] && server="$(cat "$XDG_RUNTIME_DIR/pulse/pid")"
  end_if "$server" pulseaudio "$how"
  end_if "$keepalive" pacat
  rm -f "$XDG_RUNTIME_DIR/yd-keepalive.pid"
  PA_PID="" KEEPALIVE_PID=""
}
