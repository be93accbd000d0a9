#!/usr/bin/env bash
# The bash completion of ravelind-extract as bash-completion runs it: options, method names after
# --method (also as --method=), folders after --directory, files elsewhere, nothing where a number
# is typed; and every option and method that the program's --help names. Usage:
# CompletionTest.sh COMPLETION-FILE PROGRAM
set -euo pipefail
completion=$1
program=$2
help=$(LC_ALL=C "$program" --help)
methods=$(sed -n 's/^ *-m, --method METHOD *\([a-z|]*\):.*$/\1/p' <<<"$help" | tr '|' '\n' | LC_ALL=C sort |
    tr '\n' ' ')
options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | LC_ALL=C sort -u | tr '\n' ' ')
[[ -n "$methods" && -n "$options" ]] || { echo "no methods or options in --help" >&2; exit 1; }
loader=/usr/share/bash-completion/bash_completion
[[ -f "$loader" ]] || { echo "no $loader: install the Debian package bash-completion" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set +eu
# shellcheck source=/dev/null
source "$loader"
# shellcheck source=/dev/null
source "$completion"
set -eu
cd "$work"
mkdir chains
touch P01.gb P02.gb.gz

# candidates WORD...: what completing the last WORD of the command line offers, sorted, on one
# line.
candidates() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    # As typed: bash splits "--method=c" into three words at the "=".
    local line="$*"
    COMP_LINE=${line// = /=}
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    set +eu
    _ravelind_extract ravelind-extract "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    set -eu
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
}

failures=0
expect() {
    local expected=$1 got
    shift
    got=$(candidates "$@")
    if [[ "$got" != "$expected" ]]; then
        echo "completing '$*' offers '$got', not '$expected'" >&2
        failures=$((failures + 1))
    fi
}

expect "$methods" ravelind-extract -m ""
expect "$options" ravelind-extract --
expect "filter " ravelind-extract --method f
expect "column " ravelind-extract --method = c
expect "--fasta " ravelind-extract --fa
expect "--block-length --block-separation " ravelind-extract --block
expect "--all-records " ravelind-extract -q --all
expect "P01.gb P02.gb.gz chains " ravelind-extract -f ""
expect "P01.gb " ravelind-extract P0 P01
expect "chains " ravelind-extract -d ""
expect "chains " ravelind-extract --directory c
expect "P01.gb P02.gb.gz chains " ravelind-extract -o ""
expect "" ravelind-extract -i ""
expect "" ravelind-extract --width ""
((failures == 0))
