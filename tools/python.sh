# The Python environment of the build, test and install scripts, sourced by
# them. The interpreter (PYTHON) is the first of:
#   - PYTHON, when it is set: that interpreter, as it is;
#   - the active virtual environment's (VIRTUAL_ENV);
#   - the project's own virtual environment, .venv at the project root, which
#     tools/install.sh makes (when it exists, or when the caller asks for it;
#     one that tools/install.sh left unfinished is an error, until it runs again);
#   - python3 from the PATH.
# When it runs in a virtual environment, that environment's scripts (CMake,
# Ninja and pytest from pip) come first on the PATH.
#
# The scripts that source this file run from the project root.

source tools/folders.sh

ULVO23_PROJECT_VENV=.venv
# The mark of a .venv that tools/install.sh has begun and not finished: it is
# made anew by the next run. A finished one carries no mark and is never removed.
ULVO23_VENV_UNFINISHED="unfinished virtual environment"

# use_python [make]: sets PYTHON and python_executable (sys.executable); with
# `make`, makes the project's virtual environment when it would be chosen
# (make_project_venv, tools/install.sh).
use_python() {
    if [ -n "${PYTHON:-}" ]; then
        :
    elif [ -n "${VIRTUAL_ENV:-}" ]; then
        PYTHON=$VIRTUAL_ENV/bin/python
    elif [ "${1:-}" = make ]; then
        make_project_venv || return 1
        PYTHON=$PWD/$ULVO23_PROJECT_VENV/bin/python
    elif folder_marked "$ULVO23_PROJECT_VENV" "$ULVO23_VENV_UNFINISHED"; then
        echo "${0##*/}: $PWD/$ULVO23_PROJECT_VENV was left unfinished by tools/install.sh: run bash tools/install.sh again" >&2
        return 1
    elif [ -x "$ULVO23_PROJECT_VENV/bin/python" ]; then
        PYTHON=$PWD/$ULVO23_PROJECT_VENV/bin/python
    else
        PYTHON=python3
    fi
    local answer
    answer=$("$PYTHON" -c 'import sys, sysconfig
print(sys.executable, sysconfig.get_path("scripts"), int(sys.prefix != sys.base_prefix), sep="\n")') || {
        echo "${0##*/}: the interpreter $PYTHON does not run" >&2
        return 1
    }
    local lines
    mapfile -t lines <<<"$answer"
    python_executable=${lines[0]}
    local scripts=${lines[1]} in_venv=${lines[2]}
    if [ "$in_venv" = 1 ]; then
        PATH=$scripts:$PATH
    fi
    export PYTHON PATH
}
