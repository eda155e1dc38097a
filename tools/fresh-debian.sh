#!/usr/bin/env bash
# The README's two commands as a new user meets them: makes a minimal Debian 12
# root (mmdebstrap, with Debian's own python3, venv, pip, git and CA
# certificates), clones this repository's HEAD into it, and runs there, under
# chroot with nothing of this shell's environment, `bash tools/install.sh`
# and `bash tools/test.sh`; then the armhf stage once more, from the
# project's virtual environment activated, with PYTHONPATH, PYTHONHOME,
# PYTHONSTARTUP and PYTHONUSERBASE pointing into it (`bash tools/armhf.sh`),
# which must change nothing. Each command is a stage: the summary at the end
# gives its wall and processor time. Stops at the first failure, with its
# status.
#
# Needs root, mmdebstrap and the network access the commands need (Debian's
# archive, which mmdebstrap takes by default with the suite's updates and
# security parts, and PyPI); the machine's /etc/hosts, /etc/resolv.conf and
# CA bundle are copied into the root. Takes about 9 minutes on 8 cores, 13 on
# two; it runs on as many cores as it is given (`taskset -c 0,1 bash
# tools/fresh-debian.sh` for two).
#   ULVO23_FRESH_ROOT   where the root is made (default: a new folder in /var/tmp): a
#                       new or empty folder, or one this script made and left (it is
#                       made anew); another folder is refused. Emptied at the end
#                       (the default one removed) unless ULVO23_KEEP_ROOT=1
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/stages.sh
source tools/folders.sh

KIND="Debian root"
if [ -n "${ULVO23_FRESH_ROOT:-}" ]; then
    check_folder "$ULVO23_FRESH_ROOT" ULVO23_FRESH_ROOT "$KIND"
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "tools/fresh-debian.sh: needs root (mmdebstrap, mount, chroot)" >&2
    exit 1
fi
if ! command -v mmdebstrap >/dev/null 2>&1; then
    echo "tools/fresh-debian.sh: mmdebstrap is missing (apt-get install mmdebstrap)" >&2
    exit 1
fi

SUITE=bookworm
REPOSITORY=$PWD
PROJECT=/root/ulvo23_xtensor
if [ -n "${ULVO23_FRESH_ROOT:-}" ]; then
    ROOT=$(realpath -m "$ULVO23_FRESH_ROOT")
    remove_root=0
else
    ROOT=$(mktemp -d /var/tmp/ulvo23-fresh-debian.XXXXXX)
    remove_root=1
fi
claim_folder "$ROOT" ULVO23_FRESH_ROOT "$KIND"

# unmount_root: unmounts all that is mounted in the root, deepest first (a
# run that was stopped may have left its mounts); fails when anything stays.
unmount_root() {
    local target
    mounted_in_root | sort -r | while read -r target; do
        umount -R "$target" 2>/dev/null || umount -lR "$target" || true
    done
    [ -z "$(mounted_in_root)" ]
}
mounted_in_root() {
    findmnt -rn -o TARGET | awk -v root="$ROOT/" 'index($0, root) == 1'
}

cleanup() {
    if ! unmount_root; then
        echo "tools/fresh-debian.sh: something is still mounted in $ROOT: the root stays there"
    elif [ "${ULVO23_KEEP_ROOT:-}" = 1 ]; then
        echo "tools/fresh-debian.sh: the root stays in $ROOT"
    elif [ "$remove_root" = 1 ]; then
        remove_folder "$ROOT" "$KIND"
    else
        clear_folder "$ROOT" "$KIND" && rm -f "$ROOT/$ULVO23_MARK"
    fi
}
stages_on_exit cleanup

stage "Debian 12 root"
if ! unmount_root; then
    echo "tools/fresh-debian.sh: something is still mounted in $ROOT, left by an earlier run" >&2
    exit 1
fi
clear_folder "$ROOT" "$KIND"
echo "tools/fresh-debian.sh: making a minimal Debian 12 in $ROOT"
mmdebstrap --variant=minbase --include=python3,python3-venv,python3-pip,git,ca-certificates --skip=check/empty \
    "$SUITE" "$ROOT"
cp /etc/hosts /etc/resolv.conf "$ROOT/etc/"
cp /etc/ssl/certs/ca-certificates.crt "$ROOT/etc/ssl/certs/ca-certificates.crt"
git clone --quiet --no-hardlinks "$REPOSITORY" "$ROOT$PROJECT"
git -C "$ROOT$PROJECT" log -1 --format='tools/fresh-debian.sh: testing %h %s'
mount -t proc proc "$ROOT/proc"
mount -t sysfs sysfs "$ROOT/sys"
mount --rbind /dev "$ROOT/dev"
mount --make-rslave "$ROOT/dev"

# in_root COMMAND: runs the bash command in the project's clone in the root,
# with a login's environment and nothing of this one.
in_root() {
    env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        chroot "$ROOT" bash -c "cd $PROJECT && $1"
}

stage "bash tools/install.sh"
in_root "bash tools/install.sh"

stage "bash tools/test.sh"
in_root "bash tools/test.sh"

stage "armhf.sh from the venv"
in_root 'printf "raise SystemExit(\"PYTHONSTARTUP was run\")\n" >/tmp/startup.py
    source .venv/bin/activate
    site=$(python -c "import sysconfig; print(sysconfig.get_path(\"purelib\"))")
    PYTHONPATH=$site PYTHONHOME=$VIRTUAL_ENV PYTHONSTARTUP=/tmp/startup.py PYTHONUSERBASE=$VIRTUAL_ENV \
        bash tools/armhf.sh'
stages_end
