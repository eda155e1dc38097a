# Folders that the scripts make where a user can name the place (the armhf
# root and build directory, the fresh Debian root, the project's virtual
# environment), sourced by those scripts. Each such folder carries a mark, the
# file .ulvo23-made, written before anything else is put there; its one line
# says what the folder is ("armhf root", ...). A script removes or replaces
# only a folder that carries the mark of what it makes. A folder that exists,
# is not empty and carries no such mark is someone else's: it is refused, with
# one line, before anything is made or removed, and nothing in it changes.

ULVO23_MARK=.ulvo23-made

# folder_marked DIR KIND: DIR carries the mark of KIND.
folder_marked() {
    local line=
    [ -d "$1" ] && [ -f "$1/$ULVO23_MARK" ] && read -r line <"$1/$ULVO23_MARK" && [ "$line" = "$2" ]
}

# folder_empty DIR: DIR is a folder with nothing in it.
folder_empty() {
    [ -d "$1" ] && [ -z "$(ls -A -- "$1")" ]
}

# check_folder DIR VARIABLE KIND: refuses (exits with status 1) DIR when it
# exists and is neither empty nor marked as KIND. VARIABLE names what set DIR.
check_folder() {
    local dir=$1 variable=$2 kind=$3
    if [ -e "$dir" ] && ! folder_empty "$dir" && ! folder_marked "$dir" "$kind"; then
        echo "${0##*/}: refusing $variable=$dir: the folder is not empty and has no mark ($ULVO23_MARK) saying this script made it ($kind); name a new or empty folder" >&2
        exit 1
    fi
}

# mark_folder DIR KIND: marks the folder DIR as KIND.
mark_folder() {
    # Written whole or not at all: a stop here leaves the folder as it was.
    printf '%s\n' "$2" >"$1/$ULVO23_MARK.new"
    mv -f -- "$1/$ULVO23_MARK.new" "$1/$ULVO23_MARK"
}

# claim_folder DIR VARIABLE KIND: makes DIR when it is missing and marks it as
# KIND; refuses it as check_folder does.
claim_folder() {
    check_folder "$@"
    mkdir -p -- "$1"
    folder_marked "$1" "$3" || mark_folder "$1" "$3"
}

# clear_folder DIR KIND: removes all that the folder marked as KIND holds but
# its mark, so that a stop on the way leaves it still marked. Removal stays on
# DIR's file system: it never goes into anything mounted below it.
clear_folder() {
    local dir=$1
    folder_marked "$dir" "$2" || return 1
    find "$dir/" -mindepth 1 -maxdepth 1 ! -name "$ULVO23_MARK" -exec rm -rf --one-file-system -- {} +
}

# remove_folder DIR KIND: clears the folder marked as KIND, then removes its
# mark and the folder itself.
remove_folder() {
    clear_folder "$@" || return 1
    rm -f -- "$1/$ULVO23_MARK"
    rmdir -- "$1"
}
