#!/bin/bash
# End-to-end: view-demo shows a generated file in a detached 80x25 tmux
# session; keys are sent as a user would type them and the pane is read back.
set -u
demo="$(realpath "$1")"
work="$(mktemp -d)"
socket="view-demo-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

for i in $(seq 1 200); do printf 'Line %04d\r\n' "$i"; done > "$work/VIEW.TXT"
printf '%s\r\n' "$(printf '%.0s0123456789' $(seq 1 9))" >> "$work/VIEW.TXT"
printf 'Last line\r\n\x1a' >> "$work/VIEW.TXT"

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work' && TARSEL_DRIVE_C='$work' TERM=xterm-256color '$demo' view.txt; echo EXIT=\$?; sleep 60"

pane() { tmux -L "$socket" capture-pane -p -t 0; }
row() { pane | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }
fail() { echo "FAIL: $1"; echo "--- pane ---"; pane; exit 1; }
wait_for() {  # wait_for ROW TEXT
  for _ in $(seq 1 50); do
    [ "$(row "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "row $1 is '$(row "$1")', expected '$2'"
}
keys() { tmux -L "$socket" send-keys -t 0 "$@"; }

wait_for 0 "Line 0001"
wait_for 23 "Line 0024"
keys PageDown
wait_for 0 "Line 0025"
keys Down Down Down
wait_for 0 "Line 0025"          # the bar moves, the text stays
keys C-NPage
wait_for 23 "Last line"
wait_for 22 "$(printf '%.0s0123456789' $(seq 1 8))"    # columns 1 to 80 of the long line
keys End
wait_for 22 "9$(printf '%.0s0123456789' $(seq 1 7))012345678"  # columns 10 to 89
keys C-PPage
wait_for 0 "Line 0001"
keys Escape
for _ in $(seq 1 50); do pane | grep -q 'EXIT=0' && break; sleep 0.1; done
pane | grep -q 'view-demo: result 27' || fail "no result 27"
echo "PASS"
