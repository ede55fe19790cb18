#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Start-up to first frame of the real controller window, and its resident
# memory after a minute of polling a simulated 24-port switch.
#
#   bench/run-startup-bench.sh [BUILD_DIR] [RUNS] [SOAK_SECONDS]
#
# BUILD_DIR defaults to build (what `make build` makes), RUNS to 5,
# SOAK_SECONDS to 60. Needs Xvfb, xdotool, ImageMagick and python3
# (scripts/install-deps installs all but python3, which Debian brings).
#
# Everything runs on a private Xvfb server (the real xcb platform, Mesa's
# software OpenGL), a simulated CBS350-24P-4G on loopback and a temporary
# profile; all of it is stopped and removed at the end.
# QT_QUICK_BACKEND=software in the environment measures the software scene graph.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-5}"
soak="${3:-60}"
build="$(cd "$build" && pwd)"
app="$build/src/app/lumeno-avmesh"
sim="$build/src/sim/lumeno-switch-sim"
setup="$build/src/setup/lumeno-avmesh-setup"
for program in "$app" "$sim" "$setup"; do
  [ -x "$program" ] || { echo "run-startup-bench: $program not built (make build)" >&2; exit 2; }
done
for tool in Xvfb xdotool import identify python3; do
  command -v "$tool" >/dev/null || { echo "run-startup-bench: $tool not installed (scripts/install-deps)" >&2; exit 2; }
done

title="Lumeno AVMESH Controller"
work="$(mktemp -d)"
xvfb_pid=""
sim_pid=""
app_pid=""
stop() {
  local pid="$1"
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$app_pid"
  stop "$sim_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $1 seconds (in 50 ms steps) for the command after it to succeed.
wait_for() {
  local seconds="$1"; shift
  local step
  for step in $(seq 1 $((seconds * 20))); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# --- X server: a display number it picks itself, so parallel runs never clash.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || { echo "run-startup-bench: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# --- The simulated switch on loopback, on free ports it announces.
model="CBS350-24P-4G"
tx=4
rx=16
"$sim" --model "$model" --tx "$tx" --rx "$rx" --listen 127.0.0.1 --cli-port 0 --snmp-port 0 \
  > "$work/sim.log" 2>&1 &
sim_pid=$!
sim_ports() {
  cli_port=$(sed -n 's/^CLI (telnet) on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/sim.log" | head -n 1)
  snmp_port=$(sed -n 's/^SNMP v2c on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/sim.log" | head -n 1)
  [ -n "$cli_port" ] && [ -n "$snmp_port" ]
}
wait_for 10 sim_ports || { echo "run-startup-bench: the simulated switch did not start" >&2; cat "$work/sim.log" >&2; exit 1; }

# --- A demo-like profile: the switch, three zones, sixteen displays, four
# sources. The controller loads the zones at start, so the first frame is
# the zone overview with its buttons, as on a real site.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME/lumeno-avmesh" "$XDG_CONFIG_HOME/lumeno-avmesh" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
displays=""
for id in $(seq 1 "$rx"); do
  if [ "$id" -le 6 ]; then zone=1; name=Lobby
  elif [ "$id" -le 12 ]; then zone=2; name=Restaurant
  else zone=3; name=Conference; fi
  displays+="${displays:+,}{\\\"zoneID\\\":$zone,\\\"rxID\\\":$id,\\\"zoneName\\\":\\\"$name\\\",\\\"displayName\\\":\\\"Screen $id\\\"}"
done
cat > "$XDG_DATA_HOME/lumeno-avmesh/settings.json" <<EOF
{
  "ip_mdf": "127.0.0.1",
  "model": "$model",
  "rxCount": $rx,
  "txCount": $tx,
  "zoneInfo": "[{\"zoneID\":1,\"zoneName\":\"Lobby\"},{\"zoneID\":2,\"zoneName\":\"Restaurant\"},{\"zoneID\":3,\"zoneName\":\"Conference\"}]",
  "displayInfo": "[$displays]",
  "sourceInfo": "[{\"sourceID\":1,\"sourceName\":\"Cable TV\"},{\"sourceID\":2,\"sourceName\":\"Media Player\"},{\"sourceID\":3,\"sourceName\":\"Camera\"},{\"sourceID\":4,\"sourceName\":\"Laptop\"}]"
}
EOF
installation="$XDG_CONFIG_HOME/lumeno-avmesh/installation.json"
admin_password=$(LC_ALL=C tr -dc 'a-z' < /dev/urandom 2>/dev/null | head -c 12 || true)
printf '%s\n' "$admin_password" | "$setup" --file "$installation" set admin-password > /dev/null
"$setup" --file "$installation" set switch-user cisco > /dev/null
printf '%s\n' cisco | "$setup" --file "$installation" set switch-password > /dev/null
"$setup" --file "$installation" set telnet-port "$cli_port" > /dev/null
"$setup" --file "$installation" set snmp-port "$snmp_port" > /dev/null

# Starts the controller in the background (app_pid) after writing the
# CLOCK_MONOTONIC time of the exec to $1; the exec keeps the pid.
launch() {
  local stamp="$1"; shift
  python3 -c 'import os, sys, time
with open(sys.argv[1], "w") as f: f.write("%.6f\n" % time.monotonic())
os.execv(sys.argv[2], sys.argv[2:])' "$stamp" "$app" "$@" &
  app_pid=$!
}

# Prints "<first frame> <exposed>" (monotonic seconds) from a Qt scene graph
# log: the first "frame rendered" line of a render that was not skipped, and
# when the window was first exposed ("-" where the render loop does not say).
frame_times() {
  awk '
    / qt\.scenegraph\.renderloop exposureChanged\(\) .*\(0x[0-9a-f]+ exposed/ && exposed == "" { exposed = $1 }
    /skipping render/ { skipped = 1 }
    /[Ff]rame rendered / { if (!skipped) { print $1, (exposed == "" ? "-" : exposed); found = 1; exit } skipped = 0 }
    END { if (!found) exit 1 }
  ' "$1"
}

visible_window() {
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

echo "machine: $(nproc) cores, $(awk '{print "load " $1 " " $2 " " $3}' /proc/loadavg), $(uname -r)"
echo "switch:  simulated $model, $tx transmitters, $rx receivers (SNMP 127.0.0.1:$snmp_port)"
echo "display: Xvfb $DISPLAY 1280x800x24, platform xcb"
echo

# --- Start-up: time from the exec to the first frame swapped, as the scene
# graph's render loop logs it right after the swap.
exposed_ms=()
frame_ms=()
for run in $(seq 1 "$runs"); do
  log="$work/app-$run.log"
  QT_QPA_PLATFORM=xcb \
  QT_LOGGING_RULES="qt.scenegraph.general.debug=true;qt.scenegraph.renderloop.debug=true;qt.scenegraph.time.renderloop.debug=true" \
  QT_MESSAGE_PATTERN="%{time boot} %{category} %{message}" \
    launch "$work/stamp-$run" > "$work/app-$run.out" 2> "$log"
  if ! wait_for 60 frame_times "$log" > /dev/null; then
    echo "run-startup-bench: run $run: no frame within 60 s" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  read -r frame exposed < <(frame_times "$log")
  start=$(cat "$work/stamp-$run")
  f=$(awk -v a="$start" -v b="$frame" 'BEGIN { printf "%d", (b - a) * 1000 + 0.5 }')
  frame_ms+=("$f")
  e="-"
  if [ "$exposed" != "-" ]; then
    e=$(awk -v a="$start" -v b="$exposed" 'BEGIN { printf "%d", (b - a) * 1000 + 0.5 }')
    exposed_ms+=("$e")
  fi
  loop=$(sed -n -e 's/.* qt\.scenegraph\.general \([a-z]*\) render loop.*/\1/p' \
                -e "s/.*Frame rendered with '\([a-z]*\)' renderloop.*/\1/p" "$log" | head -n 1)
  rhi=$(sed -n -e 's/.*Using QRhi with backend \([A-Za-z0-9]*\).*/\1/p' \
               -e 's/.*Loading backend \([A-Za-z0-9]*\).*/\1 backend/p' "$log" | head -n 1)

  # Outside check that the frame is on the screen: the window is mapped and
  # a grab of it is not one flat colour.
  wait_for 10 visible_window || { echo "run-startup-bench: run $run: no visible window titled \"$title\"" >&2; exit 1; }
  import -window "$window" "$work/grab-$run.png"
  geometry=$(identify -format '%wx%h' "$work/grab-$run.png")
  colours=$(identify -format '%k' "$work/grab-$run.png")
  if [ "$colours" -lt 2 ]; then
    echo "run-startup-bench: run $run: the window grab is blank" >&2
    exit 1
  fi
  printf 'run %d: window exposed %5s ms, first frame %5d ms  (%s render loop, %s; grab %s, %s colours)\n' \
    "$run" "$e" "$f" "${loop:-?}" "${rhi:-?}" "$geometry" "$colours"
  stop "$app_pid"; app_pid=""
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
echo
exposed_summary=""
if [ "${#exposed_ms[@]}" -gt 0 ]; then
  exposed_summary=", window exposed median $(median "${exposed_ms[@]}") ms (range $(range "${exposed_ms[@]}"))"
fi
echo "start-up, $runs runs: first frame median $(median "${frame_ms[@]}") ms (range $(range "${frame_ms[@]}"))$exposed_summary"

# --- Memory: one more start without any logging, then SOAK_SECONDS of the
# five-second poll against the simulated switch.
ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%d", ($12 + $13) * 1000 / t }' "/proc/$1/stat"; }
status() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
fds() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
# Of the resident set: anonymous memory, and what the OpenGL driver's own
# libraries (Mesa, LLVM for llvmpipe) keep resident.
anon_kb() { awk '$1 == "Anonymous:" { print $2 }' "/proc/$1/smaps_rollup"; }
gl_kb() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 } $1 == "Rss:" && name ~ /(libLLVM|_dri\.so|libgallium|libGLX_mesa|libglapi)/ { kb += $2 } END { print kb + 0 }' "/proc/$1/smaps"
}
memory_line() {
  printf '%-22s VmRSS=%s kB VmHWM=%s kB (anon %s kB, GL driver libs %s kB) threads=%s fds=%s cpu=%s ms\n' "$1" \
    "$(status "$app_pid" VmRSS)" "$(status "$app_pid" VmHWM)" "$(anon_kb "$app_pid")" "$(gl_kb "$app_pid")" \
    "$(status "$app_pid" Threads)" "$(fds "$app_pid")" "$(cpu_ms "$app_pid")"
}

QT_QPA_PLATFORM=xcb launch "$work/stamp-soak" > "$work/app-soak.out" 2> "$work/app-soak.log"
wait_for 60 visible_window || { echo "run-startup-bench: soak run: no visible window" >&2; exit 1; }
sleep 1
echo
memory_line "window up (+1 s):"
sim_cpu_before=$(cpu_ms "$sim_pid")
elapsed=0
while [ "$elapsed" -lt "$soak" ]; do
  step=$(( soak - elapsed < 20 ? soak - elapsed : 20 ))
  sleep "$step"
  elapsed=$((elapsed + step))
  kill -0 "$app_pid" 2>/dev/null || { echo "run-startup-bench: the controller ended during the soak" >&2; cat "$work/app-soak.log" >&2; exit 1; }
  memory_line "after ${elapsed} s polling:"
done
sim_cpu=$(( $(cpu_ms "$sim_pid") - sim_cpu_before ))
echo "switch simulator CPU during the soak: $sim_cpu ms (answering the polls; 0 would mean no poll reached it)"
if [ -s "$work/app-soak.log" ]; then
  echo "controller stderr:"; sed 's/^/  /' "$work/app-soak.log"
fi
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
