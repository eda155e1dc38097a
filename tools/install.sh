#!/usr/bin/env bash
# Installs everything that building and testing need (Debian packages and the
# Python packages of tools/requirements-dev.txt), then builds and installs the
# module with pip.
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
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
        g++ xtensor-dev libgtest-dev
fi

pip=("$PYTHON" -m pip --disable-pip-version-check)
if [ "$(id -u)" -eq 0 ]; then
    pip+=(--root-user-action=ignore)
fi
"${pip[@]}" install -r tools/requirements-dev.txt
"${pip[@]}" install .
