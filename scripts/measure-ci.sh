#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times .ci/run on a fresh 2-core Debian 12: a copy of ROOT, a pristine
# Debian 12 root (`debootstrap --variant=minbase bookworm ROOT`), with the
# host's local CA certificates, npm settings, resolver and hosts file, and
# a clone of HEAD's branch, run as CI runs it (CI=true, no input) on CPUs
# 0 and 1.  Prints each step's start, the total and the machine's load
# before and after (other work on the machine makes the figure an upper
# bound).  With --write, puts the figure into CONTRIBUTING.md.  The copy
# is removed afterwards unless --keep.  As root.
#   scripts/measure-ci.sh [--write] [--keep] ROOT [WORK]   (WORK: ROOT-ci)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
write=0 keep=0
while [ $# -gt 0 ]; do
    case $1 in
        --write) write=1 ;;
        --keep) keep=1 ;;
        *) break ;;
    esac
    shift
done
[ $# -ge 1 ] || { sed -n 's/^#   //p' "$0"; exit 2; }
pristine=$1
root=${2:-${pristine%/}-ci}
[ -e "$root" ] && { echo "$root exists"; exit 1; }

mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || umount -l "${mounted[i]}"; done
    # Never across a file system boundary: a mount left behind stays intact.
    if [ "$keep" = 0 ] && ! findmnt -rn -o TARGET | grep -q "^$root/"; then
        rm -rf --one-file-system "$root"
    fi
}
trap cleanup EXIT
cp -a "$pristine" "$root"
# A minbase root has no ca-certificates yet: provisioning installs it,
# and its update then takes these in.
mkdir -p "$root/usr/local/share/ca-certificates"
cp /usr/local/share/ca-certificates/* "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf"
[ -e "$root/etc/hosts" ] || cp /etc/hosts "$root/etc/hosts"
[ -e "$HOME/.npmrc" ] && cp "$HOME/.npmrc" "$root/root/"
git clone -q "$repo" "$root/root/tunepitch"
for fs in proc sys dev dev/pts; do
    mount --bind "/$fs" "$root/$fs"
    mounted+=("$root/$fs")
done
mount -t tmpfs tmpfs "$root/dev/shm"
mounted+=("$root/dev/shm")

commit=$(git -C "$repo" rev-parse --short HEAD)
before=$(uptime)
start=$SECONDS
status=0
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CI=true NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt \
    taskset -c 0,1 bash -c 'cd /root/tunepitch && bash .ci/run' </dev/null || status=$?
total=$((SECONDS - start))
after=$(uptime)
figure="$((total / 60)) min $((total % 60)) s"
echo "measure-ci: .ci/run of $commit exited $status after $figure on 2 cores of a fresh Debian 12"
echo "measure-ci: load before: ${before##*load average: }; after: ${after##*load average: }"
if [ "$write" = 1 ] && [ "$status" = 0 ]; then
    text="$figure on $(date -u +%Y-%m-%d) (commit $commit; load averages before and after: ${before##*load average: }; ${after##*load average: })"
    python3 - "$repo/CONTRIBUTING.md" "$text" <<'PY'
import re, sys
path, text = sys.argv[1], sys.argv[2]
doc = open(path, encoding="utf-8").read()
new, n = re.subn(r"(<!-- measure-ci\.sh -->).*?(<!-- end of measure-ci\.sh -->)", lambda m: m[1] + text + m[2], doc, flags=re.S)
if n != 1:
    sys.exit("CONTRIBUTING.md has no measure-ci.sh markers")
open(path, "w", encoding="utf-8").write(new)
PY
fi
exit "$status"
