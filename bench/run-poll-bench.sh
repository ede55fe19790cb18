#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Starts Net-SNMP snmpd on 127.0.0.1 (a free high port) with a 52-port switch
# layout, runs poll-bench against it and stops snmpd again.
#
#   bench/run-poll-bench.sh [BUILD_DIR] [POLLS] [ROUNDS] [DELAYS]
#
# BUILD_DIR defaults to build (what `make build` makes), POLLS to 1000 per
# side and round, ROUNDS to 5 (the side that goes first alternates).
# DELAYS (for example 0,5,20,50) runs instead, for each delay, POLLS polls of
# four sides through a relay that holds every answer that many ms: the
# program as installed and with one object per GET, Net-SNMP with one and
# with 13 objects per GET.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
polls="${2:-1000}"
rounds="${3:-5}"
delays="${4:-}"
bench="$build/bench/poll-bench"
[ -x "$bench" ] || { echo "run-poll-bench: $bench not built (make build)" >&2; exit 2; }
snmpd="$(command -v snmpd || echo /usr/sbin/snmpd)"
[ -x "$snmpd" ] || { echo "run-poll-bench: snmpd not installed (scripts/install-deps)" >&2; exit 2; }

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

model="CBS350-48P-4G"
# The switch's base layout: port 1 and the receivers 5-20 in VLAN 2, further
# transmitters 2-4 in VLANs 3-5, the rest in VLAN 1; every link up.
{
  echo "rocommunity public 127.0.0.1"
  echo "override 1.3.6.1.2.1.47.1.1.1.1.7.67109120 octet_str \"$model\""
  for port in $(seq 1 52); do
    if [ "$port" -eq 1 ] || { [ "$port" -ge 5 ] && [ "$port" -le 20 ]; }; then vlan=2
    elif [ "$port" -le 4 ]; then vlan=$((port + 1))
    else vlan=1; fi
    echo "override 1.0.8802.1.1.2.1.5.32962.1.2.1.1.1.$port integer $vlan"
    echo "override 1.3.6.1.2.1.2.2.1.8.$port integer 1"
  done
} > "$work/snmpd.conf"

free_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

started=0
for attempt in 1 2 3 4 5; do
  port="$(free_port)"
  # -C: only our config; -I -smux: no SMUX listener on the shared port 199.
  SNMP_PERSISTENT_DIR="$work/persist" MIBS="" "$snmpd" -f -C -c "$work/snmpd.conf" -I -smux \
    -Lf "$work/snmpd.log" "udp:127.0.0.1:$port" &
  pid=$!
  for _ in $(seq 1 50); do
    if snmpget -v2c -c public -t 0.2 -r 0 "127.0.0.1:$port" .1.3.6.1.2.1.47.1.1.1.1.7.67109120 >/dev/null 2>&1; then
      started=1; break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$started" -eq 1 ] && break
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=""
done
[ "$started" -eq 1 ] || { echo "run-poll-bench: snmpd did not start" >&2; cat "$work/snmpd.log" >&2 || true; exit 1; }

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "$delays" ]; then
  "$bench" --agent "127.0.0.1:$port" --community public --model "$model" --polls "$polls" --delays "$delays"
else
  "$bench" --agent "127.0.0.1:$port" --community public --model "$model" --polls "$polls" --rounds "$rounds"
fi
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
