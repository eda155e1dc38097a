# The Python environment of the build, test and install scripts, sourced by
# them. The interpreter (PYTHON) is the first of:
#   - PYTHON, when it is set: that interpreter, as it is;
#   - the active virtual environment's (VIRTUAL_ENV);
#   - the project's own virtual environment, .venv at the project root, which
#     tools/install.sh makes (when it exists, or when the caller asks for it);
#   - python3 from the PATH.
# When it runs in a virtual environment, that environment's scripts (CMake,
# Ninja and pytest from pip) come first on the PATH.
#
# The scripts that source this file run from the project root.

ULVO23_PROJECT_VENV=.venv

# use_python [make]: sets PYTHON and python_executable (sys.executable); with
# `make`, makes the project's virtual environment when it would be chosen and
# does not exist yet.
use_python() {
    if [ -n "${PYTHON:-}" ]; then
        :
    elif [ -n "${VIRTUAL_ENV:-}" ]; then
        PYTHON=$VIRTUAL_ENV/bin/python
    elif [ -x "$ULVO23_PROJECT_VENV/bin/python" ]; then
        PYTHON=$PWD/$ULVO23_PROJECT_VENV/bin/python
    elif [ "${1:-}" = make ]; then
        echo "${0##*/}: making the virtual environment $PWD/$ULVO23_PROJECT_VENV"
        python3 -m venv "$ULVO23_PROJECT_VENV" || {
            rm -rf "$ULVO23_PROJECT_VENV"
            return 1
        }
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
