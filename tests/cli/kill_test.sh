# Killed outright (SIGKILL, no handler runs) at random moments while replacing
# a file: the target is always either the old or the new text, and nothing else
# is ever left in its folder.
. "$(dirname "$0")/lib.sh"

mkdir "$WORK/ref" "$WORK/dir"
LC_ALL=C awk 'BEGIN { srand(11); for (i = 0; i < 400000; i++) printf "line %d =E9 abc\n", rand() * 1e9 }' \
    >"$WORK/ref/old"
"$BIN" rot13 "$WORK/ref/old" >"$WORK/ref/rot13"
"$BIN" hex-to-char "$WORK/ref/old" >"$WORK/ref/hex"
"$BIN" insert-escape --select 5:9 "$WORK/ref/old" >"$WORK/ref/escape"

# How long one run takes, so the kills spread over all of it.
start=$(date +%s%N)
cp "$WORK/ref/old" "$WORK/dir/doc"
"$BIN" rot13 --in-place "$WORK/dir/doc"
span_us=$((($(date +%s%N) - start) / 1000 + 2000))

# Sleeps in the shell itself: a sleep process would add its own start-up.
mkfifo "$WORK/never"
exec 9<>"$WORK/never"
pause() { read -r -t "$1" -u 9 || true; }

RANDOM=5
kills=0
for i in $(seq 60); do
    cp "$WORK/ref/old" "$WORK/dir/doc"
    case $((i % 3)) in
        0) cmd=(rot13) new=rot13 ;;
        1) cmd=(hex-to-char) new=hex ;;
        2) cmd=(insert-escape --select 5:9) new=escape ;;
    esac
    "$BIN" "${cmd[@]}" --in-place "$WORK/dir/doc" 2>/dev/null &
    pid=$!
    wait_us=$(((RANDOM * 32768 + RANDOM) % span_us))
    pause "$(printf '%d.%06d' $((wait_us / 1000000)) $((wait_us % 1000000)))"
    kill -KILL "$pid" 2>/dev/null && kills=$((kills + 1))
    wait "$pid" 2>/dev/null
    if ! cmp -s "$WORK/dir/doc" "$WORK/ref/old" && ! cmp -s "$WORK/dir/doc" "$WORK/ref/$new"; then
        fail "run $i (${cmd[*]}, killed after ${wait_us}us): target is neither old nor new"
    fi
    # A replacement the kill did not reach finishes its link and rename in a
    # child of its own, which may still be at it: give it a moment, longer on
    # a machine busy with the other tests.
    for _ in $(seq 60); do
        [ "$(ls -A "$WORK/dir")" = "doc" ] && break
        pause 0.05
    done
    if [ "$(ls -A "$WORK/dir")" != "doc" ]; then
        fail "run $i (${cmd[*]}): left $(ls -A "$WORK/dir" | tr '\n' ' ')"
        find "$WORK/dir" -mindepth 1 ! -name doc -delete
    fi
done
# Most runs must really have been cut short for the test to mean anything.
[ "$kills" -ge 15 ] || fail "only $kills of 60 runs were killed before they ended"

finish
