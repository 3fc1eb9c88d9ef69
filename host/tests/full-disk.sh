#!/bin/sh
# The full-disk journey on a small file system made here: a 3 MB tmpfs holds
# the app's container (the data folder, with the built-in sandbox, stays on
# the build's disk). The mount needs a mount namespace: as root it is made
# at once, otherwise in a user namespace (unshare -rm), where the system
# allows those; where neither works the test is skipped (exit 77).
#   full-disk.sh QUORVO SCRIPTS WORKDIR
set -u
quorvo=$1 scripts=$2 work=$3
if [ "${QUORVO_FULL_DISK_INSIDE:-}" != 1 ]; then
    if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
        exec env QUORVO_FULL_DISK_INSIDE=1 unshare -m sh "$0" "$@"
    elif unshare -rm true 2>/dev/null; then
        exec env QUORVO_FULL_DISK_INSIDE=1 unshare -rm sh "$0" "$@"
    fi
    echo "full-disk: no mount namespace can be made here (unshare -rm refused): skipped"
    exit 77
fi
set -e
small=$work/small-disk
rm -rf "$work/data" "$small"
mkdir -p "$small"
mount -t tmpfs -o size=3m tmpfs "$small"
run() { "$quorvo" --data "$work/data" --container "$small/container" --script "$scripts/$1"; }
run demo-login.txt
# Fill the disk to its last byte.
head -c 8M /dev/zero > "$small/filler" 2>/dev/null || true
echo "full-disk: $(df -k "$small" | awk 'NR == 2 { print $4 }') KB free"
run full-disk.txt
echo "full-disk: left in the audio cache: $(ls "$small/container/Library/Caches/Audio" 2>/dev/null | wc -l) files"
echo "full-disk: memo files left: $(ls "$small/container/Documents" | grep -c '\.m4a$' || true)"
rm "$small/filler"
run full-disk-again.txt
echo "full-disk: in the audio cache after: $(ls "$small/container/Library/Caches/Audio" | grep -c '\.mp3$' || true) files"
