#!/usr/bin/env bash
# Installs everything that building and testing need: the Debian packages
# (the compiler, Python's headers and venv module, xtensor, GoogleTest, and the
# armhf cross compiler, qemu and mmdebstrap for tools/armhf.sh), then the
# Python packages of tools/requirements-dev.txt and the module itself (pip
# install .) into the Python environment that tools/python.sh chooses: the
# interpreter named by PYTHON or an active virtual environment as they are,
# otherwise the project's own virtual environment, .venv, made here from
# python3 when it does not exist yet.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/python.sh

if command -v apt-get >/dev/null 2>&1; then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        ca-certificates g++ python3 python3-dev python3-venv xtensor-dev libgtest-dev \
        g++-arm-linux-gnueabihf qemu-user-static mmdebstrap
fi

use_python make
echo "${0##*/}: installing into the environment of $python_executable"
install=("$PYTHON" -m pip --disable-pip-version-check install)
if [ "$(id -u)" -eq 0 ]; then
    install+=(--root-user-action=ignore)
fi
"${install[@]}" -r tools/requirements-dev.txt
"${install[@]}" .
