#!/bin/sh
# A memo being recorded when the host is ended by a signal: the host reads
# kill-mid-memo.txt from a pipe, and once it has recorded four seconds and
# printed the store ("memos: 0") it waits for its next command, when it is
# sent SIGNAL (TERM: the system ends the app; KILL: nothing of the app runs
# again). Then the app is launched twice on the same data folder
# (quit-mid-memo-again.txt), each time listing the memo.
#   kill-mid-memo.sh QUORVO SCRIPTS DATA SIGNAL
set -u
quorvo=$1 scripts=$2 data=$3 signal=$4
rm -rf "$data"
"$quorvo" --data "$data" --script "$scripts/phone-login.txt" || exit 1
pipes=$(mktemp -d)
mkfifo "$pipes/in" "$pipes/out"
"$quorvo" --data "$data" --script - < "$pipes/in" > "$pipes/out" 2>&1 &
host=$!
exec 3> "$pipes/in"   # the host's input stays open until it ends
cat "$scripts/kill-mid-memo.txt" >&3
while IFS= read -r line; do
    printf '%s\n' "$line"
    case $line in
        "memos: 0") kill -s "$signal" "$host" ;;
    esac
done < "$pipes/out"
status=0
wait "$host" || status=$?
exec 3>&-
rm -rf "$pipes"
echo "kill-mid-memo: the host ended with status $status"
for launch in 1 2; do
    "$quorvo" --data "$data" --script "$scripts/quit-mid-memo-again.txt" || exit 1
    echo "kill-mid-memo: memo files: $(ls "$data/container/Documents" | grep -c '\.m4a$' || true)"
done
