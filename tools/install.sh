#!/usr/bin/env bash
# Installs everything that building and testing need: the Debian packages
# (the compiler, Python's headers and venv module, xtensor, GoogleTest, and the
# armhf cross compiler, qemu and mmdebstrap for tools/armhf.sh), then the
# Python packages of tools/requirements-dev.txt and the module itself (pip
# install .) into the Python environment that tools/python.sh chooses: the
# interpreter named by PYTHON or an active virtual environment as they are,
# otherwise the project's own virtual environment, .venv, made here from
# python3 when it does not exist yet.
#
# It can be stopped anywhere and run again. A .venv it has begun carries a
# mark until the first install into it is through; a run that finds that mark
# makes the environment anew. A .venv without the mark (finished, or the
# user's) is never removed: when it lacks pip, pip is put back (ensurepip).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/python.sh

PACKAGES=(ca-certificates g++ python3 python3-dev python3-venv xtensor-dev libgtest-dev
    g++-arm-linux-gnueabihf qemu-user-static mmdebstrap)

# The Debian packages, as root or through sudo. A dpkg run that was stopped
# is completed first, as apt-get would otherwise ask.
install_packages() {
    local sudo=()
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "${0##*/}: no apt-get here, so these Debian packages were not installed (install them or their equivalents yourself): ${PACKAGES[*]}" >&2
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            local missing=() package
            for package in "${PACKAGES[@]}"; do
                dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed ||
                    missing+=("$package")
            done
            if [ "${#missing[@]}" -eq 0 ]; then
                echo "${0##*/}: the Debian packages are installed (not updated: no root, no sudo)"
                return 0
            fi
            echo "${0##*/}: installing Debian packages needs root, and there is no sudo: as root, run \`apt-get install ${missing[*]}\`, then this script again" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive dpkg --configure -a
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${PACKAGES[@]}"
}

# The project's .venv, when it is the environment to use (use_python make):
# made from python3 under the unfinished mark, which the end of this script
# removes.
make_project_venv() {
    local venv=$ULVO23_PROJECT_VENV
    project_venv=1
    if folder_marked "$venv" "$ULVO23_VENV_UNFINISHED"; then
        echo "${0##*/}: $PWD/$venv was left unfinished by an earlier run: making it anew"
        clear_folder "$venv" "$ULVO23_VENV_UNFINISHED" || return
    elif [ -e "$venv" ] && ! folder_empty "$venv"; then
        if ! "$venv/bin/python" -c '' >/dev/null 2>&1; then
            echo "${0##*/}: $PWD/$venv is not a working virtual environment (its bin/python does not run) and this script did not leave it unfinished: remove it, or name an interpreter with PYTHON" >&2
            return 1
        fi
        if ! "$venv/bin/python" -m pip --version >/dev/null 2>&1; then
            echo "${0##*/}: $PWD/$venv has no pip: installing it (ensurepip)"
            "$venv/bin/python" -m ensurepip --upgrade --default-pip || return 1
        fi
        return 0
    fi
    echo "${0##*/}: making the virtual environment $PWD/$venv"
    claim_folder "$venv" "$venv" "$ULVO23_VENV_UNFINISHED" && python3 -m venv "$venv"
}

install_packages
use_python make
echo "${0##*/}: installing into the environment of $python_executable"
install=("$PYTHON" -m pip --disable-pip-version-check install)
if [ "$(id -u)" -eq 0 ]; then
    install+=(--root-user-action=ignore)
fi
"${install[@]}" -r tools/requirements-dev.txt
"${install[@]}" .
if [ "${project_venv:-}" = 1 ]; then
    rm -f "$ULVO23_PROJECT_VENV/$ULVO23_MARK"  # finished
fi
