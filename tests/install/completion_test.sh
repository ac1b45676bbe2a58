#!/usr/bin/env bash
# Drives the skarvel-repair completion the way bash does on Tab: sets the
# words and the cursor, calls the function, reads COMPREPLY.
# Usage: completion_test.sh COMPLETION_SCRIPT
set -u
SCRIPT=$1
for f in /usr/share/bash-completion/bash_completion; do
    [ -f "$f" ] || { echo "bash-completion is not installed" >&2; exit 1; }
done
# bash_completion reads unset variables and returns nonzero on purpose.
source /usr/share/bash-completion/bash_completion
source "$SCRIPT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" && touch mail.eml mail.txt
FAILS=0

# complete WANT WORD... : the last word is the one being completed.
complete_case() {
    local want=$1
    shift
    COMP_WORDS=(skarvel-repair "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _skarvel_repair
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$want" ]; then
        echo "FAIL: skarvel-repair $*<Tab>: got '$got', want '$want'" >&2
        FAILS=$((FAILS + 1))
    fi
}

complete_case "high-bit-clear high-bit-set high-bit-toggle" high
complete_case "hex-to-char high-bit-clear high-bit-set high-bit-toggle" h
complete_case "recover rot13" r
complete_case "analyse archive auto" a
complete_case "euc-jp iso-2022-jp shift_jis utf-8" unmojibake --from ""
complete_case "euc general sjis" candidates --tool ""
complete_case "big5 euc-jp euc-kr gb2312 koi8-r shift_jis windows-1252" recover --encoding ""
complete_case "--in-place" jis --in
complete_case "--select --show-selection" --s
# After the command, words are files.
complete_case "mail.eml mail.txt" jis mail
# The value of an option is not the command: the next word still is.
complete_case "candidates" --tool sjis cand
complete_case "mail.eml mail.txt" -o mail
complete_case "" --caret ""

[ "$FAILS" -eq 0 ] || exit 1
echo "completion: all cases passed"
