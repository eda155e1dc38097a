"""Runs a statement in a fresh interpreter, so that a crash of the module
fails one test instead of ending the whole run."""

import subprocess
import sys
import textwrap

SCRIPT = """
import sys
sys.path.insert(0, sys.argv[1])
import ulvo23_xtensor as ulvo
{setup}
try:
{body}
except (TypeError, ValueError, RuntimeError) as error:
    print("raised", type(error).__name__)
else:
    print("returned")
{after}
"""


def assert_raises_in_child(module_dir, body, setup="", after="", error=None):
    """Runs `body` (after `setup`, then `after`) with the module of `module_dir`
    and checks that it raised TypeError, ValueError or RuntimeError (the one
    named by `error`, when given) and that the interpreter ended normally."""
    script = SCRIPT.format(setup=setup, body=textwrap.indent(body, "    "), after=after)
    result = subprocess.run([sys.executable, "-c", script, str(module_dir)], capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, f"interpreter ended with {result.returncode}: {result.stderr[-2000:]}"
    assert result.stdout.startswith("raised" if error is None else f"raised {error}\n"), result.stdout
