#!/usr/bin/env bash
# The USB tier's cases, run as root inside the guest that run-vm boots:
#   cases.sh OUT              every case, each in its own process, bounded
#   cases.sh OUT --case NAME  one case: exit 0 passed, 77 skipped, else failed;
#                             the last line on stderr says why
# Gadgets sit on dummy_hcd; the burners behind them are tovrin-burnersim.
set -uo pipefail

out=$1
bin=$TOVRIN_BIN
src=$TOVRIN_SRC
gadget=$src/scripts/usb-gadget
cli=$bin/tovrin-cli
sim=$bin/tovrin-burnersim
work=/tmp/cases
prog=$work/prog
demo=$prog/demo.hex
tester_uid=1000
plugdev_gid=$(getent group plugdev | cut -d: -f3)
# Every case in order; the window's case is last since it is the slowest.
all_cases=(uhid enumeration download udev unplug gang bad-input window)
case_limit_s=150

fail() {
  echo "$*" >&2
  exit 1
}
skip() {
  echo "$*" >&2
  exit 77
}

# A program directory the cases may write in (the build tree is read-only here).
make_program_dir() {
  mkdir -p "$prog"
  cp -r "$bin/Device" "$bin/Pats" "$bin/Version.TXT" "$bin/demo.hex" "$prog/"
  cp "$bin/LastSelChip.TXT" "$prog/" 2>/dev/null || true
  chmod -R a+rwX "$work"
}

tovrin() { "$cli" --program-dir "$prog" "$@"; }

# Waits until the burner with SERIAL is listed (or, with "absent", is not).
wait_burner() {
  local serial=$1 want=${2:-present}
  local until=$(($(date +%s) + 15))
  while [ "$(date +%s)" -le $until ]; do
    if tovrin burners --json | jq -e --arg s "$serial" '.burners[] | select(.serial == $s)' >/dev/null; then
      [ "$want" = present ] && return 0
    else
      [ "$want" = absent ] && return 0
    fi
    sleep 0.1
  done
  fail "burner $serial is not $want after 15 s: $(tovrin burners 2>&1 | tr '\n' ' ')"
}

# Makes gadget NAME with serial NAME on UDC, serves it with the simulator
# (extra switches after the UDC) and waits for its hidraw node.
pids=()
start_gadget() {
  local name=$1 udc=$2
  shift 2
  local node
  node=$("$gadget" add "$name" --udc "$udc") || fail "usb-gadget add $name failed"
  "$sim" --hidg "$node" "$@" 2>"$work/sim-$name.err" &
  pids+=($!)
  eval "pid_$name=$!"
  wait_burner "$name"
}

stop_all() {
  local p g
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pids=()
  for g in /sys/kernel/config/usb_gadget/*/; do
    [ -d "$g" ] && "$gadget" remove "$(basename "$g")"
  done
}

node_of() { tovrin burners --json | jq -r --arg s "$1" '.burners[] | select(.serial == $s) | .path'; }

as_tester() {
  local groups=$1
  shift
  setpriv --reuid=$tester_uid --regid=$tester_uid --groups="$groups" env HOME=/tmp/home-tester "$@"
}

# --- the cases ---------------------------------------------------------------

case_uhid() {
  [ -c /dev/uhid ] || skip "no /dev/uhid: the kernel lacks uhid"
  "$sim" --uhid --serial UHID1 --log "$work/uhid.log" &
  pids+=($!)
  wait_burner UHID1
  tovrin --burner usb:UHID1 download --source "$demo" --yes --verify-download ||
    fail "the download through --uhid failed"
  [ -s "$work/uhid.log" ] || fail "the uhid burner logged no request"
  echo "downloaded and verified through --uhid"
}

# Two gadgets started in both orders: usb:SERIAL follows the serial, not the
# hidraw number; the list carries serial, bus and ports.
case_enumeration() {
  local order first second
  for order in "GA GB" "GB GA"; do
    read -r first second <<<"$order"
    start_gadget "$first" dummy_udc.0 --id 0000$([ "$first" = GA ] && echo 0A || echo 0B)
    start_gadget "$second" dummy_udc.1 --id 0000$([ "$second" = GA ] && echo 0A || echo 0B)
    local listing
    listing=$(tovrin burners --json)
    echo "$listing"
    local s
    for s in GA GB; do
      echo "$listing" | jq -e --arg s "$s" \
        '.burners[] | select(.serial == $s) | select((.bus | tostring | length) > 0 and (.ports | length) > 0)' \
        >/dev/null || fail "burners --json lacks $s with its bus and ports (order $order)"
    done
    for s in GA GB; do
      local want=0000000${s: -1}
      local answer
      answer=$(tovrin --burner "usb:$s" burner 2>&1) || fail "usb:$s did not answer: $answer"
      echo "$answer" | grep -q "ID :$want" || fail "usb:$s reached another burner (order $order): $answer"
    done
    stop_all
  done
  echo "both orders: usb:GA and usb:GB reached their own burner"
}

# The packets the gadget receives are those the in-process model receives
# for the same download: the image and both test patterns, packet by packet.
case_download() {
  start_gadget GD dummy_udc.0 --log "$work/gadget.log"
  tovrin --burner usb:GD download --source "$demo" --yes --verify-download || fail "the download failed"
  tovrin --burner sim --sim-log "$work/model.log" download --source "$demo" --yes --verify-download ||
    fail "the in-process download failed"
  local packets=$(grep -c '^....01' "$work/gadget.log" || true)
  [ "$packets" -gt 0 ] || fail "the gadget received no download packet"
  local difference
  difference=$(diff <(grep '^....01' "$work/model.log" | cut -c7- | uniq) <(grep '^....01' "$work/gadget.log" | cut -c7- | uniq) | head -8)
  [ -z "$difference" ] || { echo "$difference"; fail "the gadget received other download packets than the model"; }
  echo "the gadget received $packets download packets, equal to the model's"
}

# Under a report's time-out (5 s): a refusal must not wait for one.
refused_bound_ms=3000
case_udev() {
  local udevd=/usr/lib/systemd/systemd-udevd
  [ -x "$udevd" ] || skip "systemd-udevd is not installed on the host (the udev package)"
  [ -n "$plugdev_gid" ] || skip "this machine has no plugdev group"
  echo "tester:x:$tester_uid:$tester_uid::/tmp/home-tester:/bin/sh" >>/etc/passwd
  echo "tester:x:$tester_uid:" >>/etc/group
  mkdir -p /tmp/home-tester && chown $tester_uid /tmp/home-tester
  cp "$src/packaging/70-tovrin.rules" /etc/udev/rules.d/
  "$udevd" --daemon || fail "systemd-udevd did not start"
  start_gadget GU dummy_udc.0
  "$sim" --uhid --serial UHID2 &
  pids+=($!)
  wait_burner UHID2
  udevadm settle --timeout=10
  local node uhidnode
  node=$(node_of GU)
  uhidnode=$(node_of UHID2)
  local mode
  for n in "$node" "$uhidnode"; do
    mode=$(stat -c '%G %a' "$n")
    [ "$mode" = "plugdev 660" ] || fail "the rule left $n as '$mode', not 'plugdev 660'"
  done
  as_tester "$plugdev_gid" "$cli" --program-dir "$prog" --burner usb:GU download --source "$demo" --yes ||
    fail "a user in plugdev could not download"

  # Outside plugdev: doctor names the fix, the download fails at once on access.
  local text started
  text=$(as_tester "$tester_uid" "$cli" --program-dir "$prog" doctor 2>&1) && fail "doctor passed outside plugdev"
  echo "$text"
  echo "$text" | grep -q "usermod -aG plugdev" || fail "doctor did not name the group fix: $text"
  # The program's own start is slow under emulation: the refusal may take
  # only the bound longer than listing the burners does.
  started=$(date +%s%N)
  as_tester "$tester_uid" "$cli" --program-dir "$prog" burners >/dev/null
  local start_ms=$((($(date +%s%N) - started) / 1000000))
  started=$(date +%s%N)
  text=$(as_tester "$tester_uid" "$cli" --program-dir "$prog" --burner usb:GU download --source "$demo" --yes 2>&1) &&
    fail "the download passed outside plugdev"
  echo "$text"
  local refused_ms=$((($(date +%s%N) - started) / 1000000))
  echo "refused after $refused_ms ms; listing the burners took $start_ms ms"
  [ $((refused_ms - start_ms)) -lt $refused_bound_ms ] || fail "the refused download took $refused_ms ms (a time-out?)"
  echo "$text" | grep -q "in time" && fail "the refused download reports a time-out: $text"
  echo "$text" | grep -qiE "may not open|permission|access" || fail "the download did not say why: $text"

  # Without the rule: root's node, and doctor says to install the rule.
  rm /etc/udev/rules.d/70-tovrin.rules
  udevadm control --reload
  "$gadget" unbind GU
  wait_burner GU absent
  "$gadget" bind GU dummy_udc.0
  wait_burner GU
  udevadm settle --timeout=10
  node=$(node_of GU)
  mode=$(stat -c '%G %a' "$node")
  [ "$mode" = "root 600" ] || fail "without the rule $node is '$mode', not 'root 600'"
  text=$(as_tester "$plugdev_gid" "$cli" --program-dir "$prog" doctor 2>&1) && fail "doctor passed without the rule"
  echo "$text"
  echo "$text" | grep -q "70-tovrin.rules" || fail "doctor did not name the missing rule: $text"
  text=$(as_tester "$plugdev_gid" "$cli" --program-dir "$prog" --burner usb:GU download --source "$demo" --yes 2>&1) &&
    fail "the download passed without the rule"
  echo "$text" | grep -qiE "may not open|permission|access" || fail "the download did not say why: $text"
  udevadm control --exit
  echo "plugdev 660 on gadget and uhid nodes; plugdev user downloads; outside it or without the rule doctor names the fix"
}

# The gadget goes after 40 requests (the model's unplug fault, then unbinding
# it): the download fails within the bound; once bound again it works.
unplug_bound_s=6
case_unplug() {
  start_gadget GP dummy_udc.0 --unplug-after 40
  local started ended status
  started=$(date +%s%N)
  tovrin --burner usb:GP download --source "$demo" --yes >"$work/unplug.out" 2>&1 &
  local download=$!
  wait "$pid_GP"
  "$gadget" unbind GP
  local unbound=$(date +%s%N)
  wait $download
  status=$?
  ended=$(date +%s%N)
  cat "$work/unplug.out"
  [ $status -ne 0 ] || fail "the download passed although the burner went away"
  local after_ms=$(((ended - unbound) / 1000000))
  echo "failed ${after_ms} ms after the unbind"
  [ $after_ms -lt $((unplug_bound_s * 1000)) ] || fail "the download failed only $after_ms ms after the unbind"
  grep -qiE "USB断开|went away|gone|disconnect" "$work/unplug.out" || fail "the failure does not say the burner went away"

  "$gadget" bind GP dummy_udc.0
  "$sim" --hidg "$("$gadget" node GP)" &
  pids+=($!)
  wait_burner GP
  tovrin --burner usb:GP download --source "$demo" --yes || fail "the download after re-binding failed"
  echo "failed ${after_ms} ms after the unbind (bound ${unplug_bound_s} s); after re-binding the download passed"
}

# Three gadgets by usb:*; the third goes away mid-gang: only it fails.
case_gang() {
  start_gadget G1 dummy_udc.0 --id 00000001
  start_gadget G2 dummy_udc.1 --id 00000002
  start_gadget G3 dummy_udc.2 --id 00000003 --unplug-after 40
  local gone=$(node_of G3)
  (wait "$pid_G3" 2>/dev/null; while kill -0 "$pid_G3" 2>/dev/null; do sleep 0.05; done; "$gadget" unbind G3) &
  local watcher=$!
  local status
  tovrin --burner 'usb:*' download --source "$demo" --yes --log "$work/gang.jsonl" >"$work/gang.out" 2>&1
  status=$?
  wait $watcher
  cat "$work/gang.out" "$work/gang.jsonl"
  [ $status -ne 0 ] || fail "the gang passed although one burner went away"
  local ok failed
  ok=$(jq -r 'select(.outcome == "ok") | .burnerId' "$work/gang.jsonl" | sort | tr '\n' ' ')
  failed=$(jq -r 'select(.outcome != "ok") | .burnerId' "$work/gang.jsonl" | tr '\n' ' ')
  [ "$ok" = "00000001 00000002 " ] || fail "the burners that succeeded were '$ok', not 00000001 and 00000002"
  [ "$failed" = "00000003 " ] || fail "the burners that failed were '$failed', not 00000003"
  # Went away, or no answer when the unbind came late: either way, why.
  local why
  why=$(grep "^tovrin-cli: \[usb:$gone\] [a-z]" "$work/gang.out" | tail -1)
  [ -n "$why" ] || fail "the gang's report does not say why usb:$gone (G3) failed"
  echo "only usb:$gone (G3) failed: ${why#*] }"
}

# A gadget with 32-byte reports, and a node gone between listing and use:
# each fails within a bound, with words.
case_bad_input() {
  local node started text elapsed
  node=$("$gadget" add GW --udc dummy_udc.0 --report-length 32) || fail "usb-gadget add GW failed"
  "$sim" --hidg "$node" 2>"$work/sim-GW.err" &
  pids+=($!)
  wait_burner GW
  started=$(date +%s)
  text=$(timeout 60 "$cli" --program-dir "$prog" --burner usb:GW download --source "$demo" --yes 2>&1)
  local status=$?
  elapsed=$(($(date +%s) - started))
  echo "$text"; cat "$work/sim-GW.err"
  [ $status -ne 0 ] || fail "a download to a gadget with 32-byte reports passed"
  [ $status -ne 124 ] || fail "a download to a gadget with 32-byte reports hung for 60 s"
  [ -n "$text" ] || fail "a download to a gadget with 32-byte reports failed without a word"
  echo "wrong report size: failed after ${elapsed} s"
  stop_all

  start_gadget GV dummy_udc.0
  node=$(node_of GV)
  "$gadget" unbind GV
  wait_burner GV absent
  started=$(date +%s)
  text=$(timeout 30 "$cli" --program-dir "$prog" --burner "usb:$node" burner 2>&1)
  status=$?
  echo "$text"
  [ $status -ne 0 ] && [ $status -ne 124 ] || fail "a vanished node gave status $status"
  echo "$text" | grep -q . || fail "a vanished node failed without a word"
  echo "wrong report size: failed in ${elapsed} s with words; a vanished node: $text"
}

# The window, offscreen, sees the gadget go and come back: its connection
# text, buttons and report follow within the bound, counted from the moment
# the kernel removes or makes the hidraw node. The window probes once a
# second after the previous probe ends, so the bound is that second plus
# one probe and a repaint under emulation. (hidapi reads sysfs, which may
# change before /dev does: then the figure is below 0.)
window_bound_ms=1500
case_window() {
  local watch=$bin/system_presence_watch
  [ -x "$watch" ] || skip "$watch is not built (the desktop parts are off)"
  start_gadget GWIN dummy_udc.0
  QT_QPA_PLATFORM=offscreen "$watch" "$prog" usb:GWIN 90 >"$work/watch.out" 2>"$work/watch.err" &
  pids+=($!)
  wait_line() { # PATTERN AFTER_MS: the time of the first such line after AFTER_MS
    local until=$(($(date +%s) + $3)) t line
    while [ "$(date +%s)" -le $until ]; do
      while read -r t line; do
        [ "$t" -ge "$2" ] && [[ $line =~ $1 ]] && { echo "$t"; return 0; }
      done <"$work/watch.out"
      sleep 0.05
    done
    return 1
  }
  local present='status=已连接.* download=0 checksum=1'
  local absent='status=未连接 download=0 checksum=0 report=No Burner Connected!'
  wait_line "$present" 0 60 >/dev/null || { cat "$work/watch.out" "$work/watch.err"; fail "the window never saw the burner"; }
  sleep 1.5
  local node unbound unplugged seen bound replugged back
  node=$(node_of GWIN)
  unbound=$(date +%s%3N)
  "$gadget" unbind GWIN
  while [ -e "$node" ]; do sleep 0.01; done
  unplugged=$(date +%s%3N)
  seen=$(wait_line "$absent" "$unbound" 10) || { cat "$work/watch.out"; fail "the window did not notice the unplug in 10 s"; }
  sleep 1.5
  bound=$(date +%s%3N)
  "$gadget" bind GWIN dummy_udc.0
  until [ -e "$node" ]; do sleep 0.01; done
  replugged=$(date +%s%3N)
  back=$(wait_line "$present" "$bound" 10) || { cat "$work/watch.out"; fail "the window did not notice the re-plug in 10 s"; }
  cat "$work/watch.out"
  local gone_ms=$((seen - unplugged)) back_ms=$((back - replugged))
  echo "node gone $((unplugged - unbound)) ms after the unbind, back $((replugged - bound)) ms after the bind"
  [ $gone_ms -le $window_bound_ms ] || fail "the window noticed the unplug after $gone_ms ms (bound $window_bound_ms)"
  [ $back_ms -le $window_bound_ms ] || fail "the window noticed the re-plug after $back_ms ms (bound $window_bound_ms)"
  echo "the window noticed the unplug $((seen - unbound)) ms after the unbind ($gone_ms ms after the node went), the re-plug $((back - bound)) ms after the bind ($back_ms ms after the node came)"
}

# --- the runner --------------------------------------------------------------

if [ "${2:-}" = --case ]; then
  name=$3
  mkdir -p "$work"
  [ -d "$prog" ] || make_program_dir
  trap stop_all EXIT
  "case_${name//-/_}"
  exit 0
fi

mkdir -p "$out/results" "$out/logs"
echo "kernel $(uname -r); controllers: $(ls /sys/class/udc | tr '\n' ' ')"
for name in ${TOVRIN_ONLY:-${all_cases[@]}}; do
  started=$(date +%s)
  timeout -k 5 $case_limit_s bash "$0" "$out" --case "$name" >"$out/logs/$name.log" 2>&1
  status=$?
  reason=$(tail -1 "$out/logs/$name.log")
  case $status in
    0) verdict=PASS ;;
    77) verdict=SKIP ;;
    124 | 137) verdict=FAIL reason="the case was stopped after $case_limit_s s" ;;
    *) verdict=FAIL ;;
  esac
  echo "$verdict $reason" >"$out/results/$name"
  echo "$name: $verdict in $(($(date +%s) - started)) s: $reason"
done
