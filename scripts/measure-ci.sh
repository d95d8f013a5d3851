#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times .ci/run on a fresh 2-core Debian 12: a copy of ROOT, a pristine
# Debian 12 root (`debootstrap --variant=minbase bookworm ROOT`), with the
# host's local CA certificates, npm settings, resolver and hosts file, and
# a clone of HEAD's branch, run as CI runs it (CI=true, no input) on CPUs
# 0 and 1 (TUNEPITCH_CI_CPUS, as taskset takes them).  Prints each step's
# start, the total and the machine's load before and after (other work on
# the machine makes the figure an upper bound).  With --write, puts the
# figure into CONTRIBUTING.md; with --record LOG, the figure of an earlier
# run, from what it printed.  The copy is removed afterwards unless
# --keep.  As root.
#   scripts/measure-ci.sh [--write] [--keep] ROOT [WORK]   (WORK: ROOT-ci)
#   scripts/measure-ci.sh --record LOG
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# CONTRIBUTING.md's figure from this script's last two lines of a run
# (in LOG) that passed, dated by LOG's time.
record() {
    python3 - "$repo/CONTRIBUTING.md" "$1" <<'PY'
import datetime, os, re, sys
path, log = sys.argv[1], sys.argv[2]
text = open(log, encoding="utf-8", errors="replace").read()
run = re.findall(r"^measure-ci: \.ci/run of (\w+) exited 0 after (.*?) on 2 cores", text, re.M)
load = re.findall(r"^measure-ci: load before: (.*); after: (.*)$", text, re.M)
if not run or not load:
    sys.exit(f"{log} has no run that passed")
day = datetime.datetime.fromtimestamp(os.path.getmtime(log), datetime.timezone.utc).strftime("%Y-%m-%d")
figure = f"{run[-1][1]} on {day} (commit {run[-1][0]}; load averages before and after: {load[-1][0]}; {load[-1][1]})"
doc = open(path, encoding="utf-8").read()
new, n = re.subn(r"(<!-- measure-ci\.sh -->).*?(<!-- end of measure-ci\.sh -->)", lambda m: m[1] + figure + m[2],
                 doc, flags=re.S)
if n != 1:
    sys.exit("CONTRIBUTING.md has no measure-ci.sh markers")
open(path, "w", encoding="utf-8").write(new)
print(f"CONTRIBUTING.md: {figure}")
PY
}
write=0 keep=0
while [ $# -gt 0 ]; do
    case $1 in
        --write) write=1 ;;
        --keep) keep=1 ;;
        --record)
            record "$2"
            exit ;;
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
    taskset -c "${TUNEPITCH_CI_CPUS:-0,1}" bash -c 'cd /root/tunepitch && bash .ci/run' </dev/null || status=$?
total=$((SECONDS - start))
after=$(uptime)
log=$(mktemp)
{
    echo "measure-ci: .ci/run of $commit exited $status after $((total / 60)) min $((total % 60)) s on 2 cores of a fresh Debian 12"
    echo "measure-ci: load before: ${before##*load average: }; after: ${after##*load average: }"
} | tee "$log"
[ "$write" = 1 ] && [ "$status" = 0 ] && record "$log"
rm -f "$log"
exit "$status"
