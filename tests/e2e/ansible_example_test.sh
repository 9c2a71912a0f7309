#!/bin/sh
# The Ansible example of the user guide (docs/examples/corvel-site.yml) run by ansible-playbook
# on localhost against the virtual module: the first run finds a difference and saves the
# profile (two tasks changed), the second finds none (nothing changed, the save skipped), and
# a module that does not answer fails the host.
# Usage: ansible_example_test.sh CORVEL VMODULE PLAYBOOK
set -u
corvel=$1 vmodule=$2 playbook=$3
command -v ansible-playbook >/dev/null || { echo "ansible-playbook is missing (package ansible-core; scripts/deps installs it)"; exit 1; }
dir=$(mktemp -d)
module=
cleanup() {
    [ -n "$module" ] && kill "$module" 2>/dev/null && wait "$module" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$dir/config" CORVEL_PORTS_DIR="$dir/ports"
export ANSIBLE_HOME="$dir/ansible" ANSIBLE_LOCAL_TEMP="$dir/ansible/tmp" ANSIBLE_NOCOLOR=1
mkdir -p "$XDG_CONFIG_HOME" "$CORVEL_PORTS_DIR"
"$vmodule" --link COM7 >"$dir/module.out" 2>"$dir/module.err" &
module=$!
i=0
while [ ! -L "$CORVEL_PORTS_DIR/COM7" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -L "$CORVEL_PORTS_DIR/COM7" ] || { echo "the virtual module did not start"; cat "$dir/module.err"; exit 1; }
echo '{"can_rate": 500}' >"$dir/site.json"
cat >"$dir/vars.json" <<VARS
{"corvel": "$corvel", "corvel_port": "COM7", "corvel_profile": "$dir/site.json",
 "corvel_options": ["--baud", "9600"],
 "corvel_environment": {"XDG_CONFIG_HOME": "$XDG_CONFIG_HOME", "CORVEL_PORTS_DIR": "$CORVEL_PORTS_DIR"}}
VARS
play() {
    ansible-playbook -i localhost, -c local -e "@$dir/vars.json" "$playbook" >"$dir/play.out" 2>&1
}
recap() { grep -E '^localhost +:' "$dir/play.out" | tr -s ' '; }
failed=0
expect() {  # what the recap of the run just made must hold, and the run's status
    if ! recap | grep -q -- "$1" || [ "$2" != "$3" ]; then
        echo "expected '$1' and status $3, got status $2:"; cat "$dir/play.out"; failed=1
    fi
}

play; expect "ok=2 changed=2 unreachable=0 failed=0 skipped=0" $? 0
can_rate=$("$corvel" --port COM7 --baud 9600 read 2>/dev/null | sed -n 's/^ *"can_rate": *\([0-9]*\).*/\1/p')
[ "$can_rate" = 500 ] || { echo "the module's CAN rate is '$can_rate' after the play, not 500"; failed=1; }

play; expect "ok=1 changed=0 unreachable=0 failed=0 skipped=1" $? 0

kill "$module"; wait "$module" 2>/dev/null; module=
play; expect "failed=1" $? 2
grep -q "COM7" "$dir/play.out" || { echo "the failure does not name the port"; cat "$dir/play.out"; failed=1; }
exit $failed
