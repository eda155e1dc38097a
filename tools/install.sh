#!/usr/bin/env bash
# Installs everything that building and testing need (Debian packages, the
# armhf cross compiler and qemu for tools/armhf.sh included, and the Python
# packages of tools/requirements-dev.txt), then builds and installs the module
# with pip.
#   PYTHON   the interpreter to install for (default: python3)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

PYTHON=${PYTHON:-python3}

if command -v apt-get >/dev/null 2>&1; then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        g++ xtensor-dev libgtest-dev \
        g++-arm-linux-gnueabihf qemu-user-static mmdebstrap
fi

install=("$PYTHON" -m pip --disable-pip-version-check install)
if [ "$(id -u)" -eq 0 ]; then
    install+=(--root-user-action=ignore)
fi
"${install[@]}" -r tools/requirements-dev.txt
"${install[@]}" .
