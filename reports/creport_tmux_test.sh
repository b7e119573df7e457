#!/bin/sh
# End to end through the main menu on a real terminal: choice 0, then the
# type listing, the delimited conversion of all products and back out of
# both menus. The type listing's file is closed with its 1Ah byte when the
# program ends.
#   creport_tmux_test.sh TARSEL_EXECUTABLE FIXTURE_CATALOGUE_DIR
set -u
exe=$1
fixtures=$2
dir=$(mktemp -d)
session=tarsel-reports-$$
trap 'tmux kill-session -t $session 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; tmux capture-pane -p -t $session >&2 2>/dev/null; exit 1; }

# The program writes its reports into its own directory: run a copy there.
cp "$exe" "$dir/tarsel"
cp "$fixtures/TARSEL.DBF" "$fixtures/TARSEL.DBT" "$fixtures/DBTYPES.DBF" "$fixtures/DBTYPES.DBT" "$dir/"
tmux new-session -d -s $session -x 80 -y 25 "cd '$dir' && TERM=xterm ./tarsel; echo \$? >'$dir/exit'; sleep 30"

wait_for() {
  for _ in $(seq 1 50); do
    tmux capture-pane -p -t $session | grep -q "$1" && return 0
    sleep 0.2
  done
  fail "no \"$1\" on the screen"
}

wait_for "Enter selection:"
tmux send-keys -t $session 0
wait_for "Reports and Conversion Menu"
tmux send-keys -t $session 1
sleep 0.5
tmux send-keys -t $session 4
wait_for "Include only products in Library (L), or all products (A)?"
tmux send-keys -t $session A
sleep 0.5
wait_for "Reports and Conversion Menu"
tmux send-keys -t $session R
wait_for "Reports, documentation, and data conversion"
tmux send-keys -t $session R
for _ in $(seq 1 50); do [ -s "$dir/exit" ] && break; sleep 0.2; done
[ "$(cat "$dir/exit" 2>/dev/null)" = 0 ] || fail "program did not end with status 0"

[ -f "$dir/TYPELIST.TXT" ] || fail "no TYPELIST.TXT"
[ "$(tail -c 1 "$dir/TYPELIST.TXT" | od -An -tx1 | tr -d ' \n')" = 1a ] || fail "TYPELIST.TXT not closed with 1Ah"
head -c 80 "$dir/TYPELIST.TXT" | grep -q "PD/Shareware File Listings for Tarsel Utility Directory" ||
  fail "TYPELIST.TXT heading"
[ "$(tr -cd '\n' <"$dir/DATABASE.DEL" | wc -c)" -eq 60 ] || fail "DATABASE.DEL holds every product"
[ "$(tail -c 3 "$dir/DATABASE.DEL" | od -An -tx1 | tr -d ' \n')" = 0d0a1a ] || fail "DATABASE.DEL ending"
[ -f "$dir/TEMP.NTX" ] || fail "no TEMP.NTX"
echo "reports menu end to end: passed"
