#!/usr/bin/env bash
# The built program as scripts/run starts it, as a user meets it.
#   program_test.sh signals SOURCE_DIR BUILD_DIR: offscreen on an empty data folder it is still running
#     after 3 s with its index made, and SIGTERM, SIGINT and SIGHUP each end it cleanly (status 0).
#   program_test.sh install SOURCE_DIR BUILD_DIR: cmake --install puts the program in bin/, the desktop
#     entry in share/applications/ (valid for desktop-file-validate) and each icon size in
#     share/icons/hicolor/<size>/apps/.
#   program_test.sh display SOURCE_DIR BUILD_DIR: with DISPLAY naming no X server it says why it cannot
#     start on standard error and ends with status 0, instead of the toolkit aborting it.
set -uo pipefail
what=$1
source_dir=$2
build_dir=$3

fail() {
  echo "FAIL: $*"
  exit 1
}

# The program scripts/run starts, taken from the script itself, in this build folder.
line=$(grep -E '^exec build/release/' "$source_dir/scripts/run") || fail "scripts/run starts no build/release/ program"
relative=${line#exec build/release/}
relative=${relative%% *}
program="$build_dir/$relative"
[ -x "$program" ] || fail "scripts/run starts build/release/$relative, which the build does not make ($program is missing)"

# The exit status is what is checked here. The sanitizers' leak check stays off for the program
# itself: Qt Quick's software scene graph leaves its textures behind once the application object is
# destroyed at exit (the window test programs keep theirs to the end of the process for that reason);
# the shell's own leaks are checked by its tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Waits up to $2 seconds for process $1 to end; leaves its status in $ended_with.
wait_bounded() {
  local pid=$1 limit=$2 waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge $((limit * 10)) ]; then
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$pid"
  ended_with=$?
  return 0
}

case "$what" in
  signals)
    for signal in TERM INT HUP; do
      data="$scratch/data-$signal"
      mkdir "$data"
      env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LARKSPAN_DATA="$data" "$program" \
        >"$scratch/out-$signal" 2>&1 &
      pid=$!
      sleep 3
      if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "SIG$signal case: the program ended within 3 s (status $?): $(cat "$scratch/out-$signal")"
      fi
      # A loaded machine may take longer than that to start the sanitized build: the index is waited
      # for, bounded, while the program keeps running.
      waited=0
      while [ ! -f "$data/index.db" ] && [ "$waited" -lt 300 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
      done
      [ -f "$data/index.db" ] || fail "SIG$signal case: no index.db in the data folder 33 s after the start"
      kill -0 "$pid" 2>/dev/null || fail "SIG$signal case: the program ended before the signal"
      kill "-$signal" "$pid"
      wait_bounded "$pid" 30 || fail "SIG$signal: still running 30 s later"
      [ "$ended_with" -eq 0 ] || fail "SIG$signal ended the program with status $ended_with: $(cat "$scratch/out-$signal")"
      echo "SIG$signal: ended with status 0"
    done
    ;;
  display)
    display=""
    for number in $(seq 1000 1999); do
      if [ ! -e "/tmp/.X11-unix/X$number" ]; then
        display=":$number"
        break
      fi
    done
    mkdir "$scratch/data"
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE DISPLAY="$display" LARKSPAN_DATA="$scratch/data" \
      "$program" >"$scratch/out" 2>"$scratch/err" &
    pid=$!
    wait_bounded "$pid" 60 || fail "still running 60 s later with DISPLAY=$display"
    [ "$ended_with" -eq 0 ] || fail "ended with status $ended_with: $(cat "$scratch/err")"
    grep -q "^无法启动：无法连接图形显示 DISPLAY=$display" "$scratch/err" ||
      fail "no start-up failure text on standard error: $(cat "$scratch/err")"
    echo "DISPLAY=$display: $(head -n 1 "$scratch/err")"
    ;;
  install)
    prefix="$scratch/prefix"
    cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 || fail "cmake --install: $(cat "$scratch/install.log")"
    [ -x "$prefix/bin/larkspan" ] || fail "no bin/larkspan"
    desktop="$prefix/share/applications/larkspan.desktop"
    [ -f "$desktop" ] || fail "no share/applications/larkspan.desktop"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
    fi
    grep -qx "Exec=larkspan" "$desktop" || fail "the desktop entry does not start larkspan"
    grep -qx "Icon=larkspan" "$desktop" || fail "the desktop entry names another icon"
    for size in 16 24 32 48 64 128 256; do
      [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/larkspan.png" ] || fail "no ${size}x${size} icon"
    done
    echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
    ;;
  *)
    fail "unknown case $what"
    ;;
esac
echo "passed"
