# Stages of the build and test scripts, sourced by them: `stage NAME` prints
# a heading and starts timing the stage (ending the one before), and
# `stages_end`, the script's last command, ends the last one. At exit the
# script that started the record prints one line per stage with its wall time,
# the processor time of its commands (user and system, all cores together)
# and its result, and exits with the status it had (a failed stage's).
#
# A stage is failed when the script exits with another status than 0, and
# also when it exits before `stages_end` with status 0, as it does when a
# signal stops it (SIGTERM, SIGHUP: bash then exits with the signal's status
# after this record is written). A script that fails outside its stages (before
# the first) gets a line of its own, unless a stage already failed.
#
# A signal that stops the script leaves the command it was running going on
# (bash does not wait for it): at exit, every process the script started that
# still runs gets SIGTERM, and the script waits for them (SIGKILL after 20
# seconds) before it writes its record. A script of stages among them (the
# child of the next paragraph) so records its stopped stage first. SIGKILL
# cannot be caught: it leaves the commands running and the record behind.
#
# A script started by another one (tools/test.sh runs tools/armhf.sh) adds its
# stages to its parent's record (ULVO23_STAGE_RECORD), so that the parent's
# summary shows them all.

if [ -z "${ULVO23_STAGE_RECORD:-}" ]; then
    ULVO23_STAGE_RECORD=$(mktemp "${TMPDIR:-/tmp}/ulvo23-stages.XXXXXX")
    export ULVO23_STAGE_RECORD
    _stages_owner=1
else
    _stages_owner=0
fi
_stage_name=
_stages_finished=0
_stages_exit_command=
_stage_start=0
_stage_cpu_start=0

# Processor seconds used so far by the commands this shell ran (`times`, run
# in this shell: a subshell would count its own commands only).
_stages_cpu() {
    times >"$ULVO23_STAGE_RECORD.cpu"
    _stages_cpu_now=$(awk 'NR == 2 {
        total = 0
        for (i = 1; i <= 2; ++i) { split($i, t, "m"); total += t[1] * 60 + t[2] }
        printf "%d", total }' "$ULVO23_STAGE_RECORD.cpu")
    rm -f "$ULVO23_STAGE_RECORD.cpu"
}

_stages_end_current() {
    local result=$1
    if [ -n "$_stage_name" ]; then
        _stages_cpu
        printf '%s\t%s\t%s\t%s\n' "$_stage_name" "$((SECONDS - _stage_start))" \
            "$((_stages_cpu_now - _stage_cpu_start))" "$result" >>"$ULVO23_STAGE_RECORD"
        _stage_name=
    fi
}

# stage NAME: ends the running stage (passed) and starts NAME.
stage() {
    _stages_end_current passed
    printf '\n==== %s: %s\n' "${0##*/}" "$1"
    _stage_name=$1
    _stage_start=$SECONDS
    _stages_cpu
    _stage_cpu_start=$_stages_cpu_now
}

# stage_done: ends the running stage (passed), before the stages of a script
# that this one starts.
stage_done() {
    _stages_end_current passed
}

# stages_end: ends the running stage (passed) and marks the script finished.
stages_end() {
    _stages_end_current passed
    _stages_finished=1
}

# stage_skipped NAME REASON: records a stage that does not run.
stage_skipped() {
    _stages_end_current passed
    printf '\n==== %s: %s skipped (%s)\n' "${0##*/}" "$1" "$2"
    printf '%s\t-\t-\tskipped (%s)\n' "$1" "$2" >>"$ULVO23_STAGE_RECORD"
}

# stages_on_exit COMMAND: runs COMMAND at exit, once the script's processes
# have stopped, before the record is written (a clean-up that must not race
# with them).
stages_on_exit() {
    _stages_exit_command=$1
}

# _stages_alive PID: the process runs (it exists and has not ended as a zombie).
_stages_alive() {
    local line
    read -r line 2>/dev/null <"/proc/$1/stat" && line=${line##*) } && [ "${line%% *}" != Z ]
}

# The processes started by this shell that still run, children and their
# children, into _stages_running: read from /proc with builtins only, so that
# the search starts no process of its own.
_stages_find_running() {
    local stat line pid ppid child queue
    local -A children=()
    for stat in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null <"$stat" || continue
        pid=${line%% *}
        line=${line##*) }  # after the command's name: state, parent, ...
        ppid=${line#* }
        ppid=${ppid%% *}
        [ "${line%% *}" = Z ] || children[$ppid]+=" $pid"
    done
    _stages_running=()
    queue=" $$"
    while [ -n "$queue" ]; do
        pid=${queue##* }
        queue=${queue% *}
        for child in ${children[$pid]:-}; do
            _stages_running+=("$child")
            queue+=" $child"
        done
    done
}

# _stages_stop_running: SIGTERM to each process still running, then waits for
# them to end (SIGKILL to those left after 20 seconds).
_stages_stop_running() {
    local pid tries alive
    _stages_find_running
    [ "${#_stages_running[@]}" -eq 0 ] && return 0
    kill -TERM "${_stages_running[@]}" 2>/dev/null || true
    for ((tries = 0; tries < 200; ++tries)); do
        alive=0
        for pid in "${_stages_running[@]}"; do
            _stages_alive "$pid" && alive=1 && break
        done
        [ "$alive" -eq 0 ] && return 0
        sleep 0.1
    done
    kill -KILL "${_stages_running[@]}" 2>/dev/null || true
}

_stages_duration() {
    printf '%4dm %02ds' "$(($1 / 60))" "$(($1 % 60))"
}

_stages_exit() {
    local status=$1 result=passed
    # A script that got through its stages runs nothing more.
    [ "$_stages_finished" -eq 1 ] || _stages_stop_running
    if [ -n "$_stages_exit_command" ]; then
        eval "$_stages_exit_command" || true
    fi
    if [ "$status" -ne 0 ]; then
        result="FAILED (exit status $status)"
    elif [ "$_stages_finished" -ne 1 ]; then
        result="FAILED (stopped by a signal)"
        status=1
    fi
    if [ -n "$_stage_name" ]; then
        _stages_end_current "$result"
    elif [ "$status" -ne 0 ] && ! cut -f4 "$ULVO23_STAGE_RECORD" | grep -q '^FAILED'; then
        printf '%s\t-\t-\t%s\n' "${0##*/}" "$result outside its stages" >>"$ULVO23_STAGE_RECORD"
    fi
    if [ "$_stages_owner" -eq 1 ]; then
        printf '\n==== %s: summary\n' "${0##*/}"
        printf '  %-22s %9s %9s\n' "stage" "wall" "CPU"
        local name wall cpu result
        while IFS=$'\t' read -r name wall cpu result; do
            if [ "$wall" = - ]; then
                printf '  %-22s %9s %9s  %s\n' "$name" "" "" "$result"
            else
                printf '  %-22s %s %s  %s\n' "$name" "$(_stages_duration "$wall")" \
                    "$(_stages_duration "$cpu")" "$result"
            fi
        done <"$ULVO23_STAGE_RECORD"
        _stages_cpu
        printf '  %-22s %s %s\n' "total" "$(_stages_duration "$SECONDS")" "$(_stages_duration "$_stages_cpu_now")"
        rm -f "$ULVO23_STAGE_RECORD"
    fi
    exit "$status"
}
trap '_stages_exit $?' EXIT
