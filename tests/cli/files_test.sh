# -o and --in-place: the file is replaced only by a complete result, keeps its
# permissions and links, and a failure leaves it as it was with no leftovers.
. "$(dirname "$0")/lib.sh"

# A temporary file is hidden beside its target: .<name>.<random>.tmp
leftovers() { ls -A "$1" | grep -c '^\..*\.[0-9a-f]*\.tmp$' ; }

printf 'Caf=E9' >"$WORK/mail"
"$BIN" hex-to-char -o "$WORK/fixed" "$WORK/mail" >"$WORK/stdout" || fail "-o: exit $?"
[ "$(hex <"$WORK/fixed")" = "436166e9" ] || fail "-o content"
[ ! -s "$WORK/stdout" ] || fail "-o also wrote standard output"
[ "$(hex <"$WORK/mail")" = "4361663d4539" ] || fail "-o changed the input"

# -o onto the input itself reads it completely before replacing it.
"$BIN" hex-to-char -o "$WORK/mail" "$WORK/mail" || fail "-o onto input: exit $?"
[ "$(hex <"$WORK/mail")" = "436166e9" ] || fail "-o onto input content"

printf 'abc' >"$WORK/keep"
chmod 640 "$WORK/keep"
"$BIN" rot13 --in-place "$WORK/keep" || fail "--in-place: exit $?"
[ "$(cat "$WORK/keep")" = "nop" ] || fail "--in-place content"
[ "$(stat -c %a "$WORK/keep")" = "640" ] || fail "--in-place permissions $(stat -c %a "$WORK/keep")"

# A new -o file follows the umask; an existing one keeps its permissions.
(umask 027 && "$BIN" rot13 -o "$WORK/new" "$WORK/keep") || fail "-o new: exit $?"
[ "$(stat -c %a "$WORK/new")" = "640" ] || fail "-o new file permissions $(stat -c %a "$WORK/new")"
chmod 604 "$WORK/new"
"$BIN" rot13 -o "$WORK/new" "$WORK/keep" || fail "-o existing: exit $?"
[ "$(stat -c %a "$WORK/new")" = "604" ] || fail "-o existing permissions $(stat -c %a "$WORK/new")"

# A device is written to, never replaced.
"$BIN" rot13 -o /dev/null "$WORK/keep" || fail "-o /dev/null: exit $?"
[ -c /dev/null ] || fail "/dev/null is no longer a device"
"$BIN" rot13 -o /dev/stdout "$WORK/keep" | grep -qx abc || fail "-o /dev/stdout"
# Standard output named as a file is the shell's: appended to, never replaced.
printf 'log\n' >"$WORK/log"
for fd_path in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
    "$BIN" rot13 -o "$fd_path" "$WORK/keep" >>"$WORK/log" || fail "-o $fd_path: exit $?"
done
[ "$(cat "$WORK/log")" = "$(printf 'log\nabcabcabc')" ] || fail "-o /dev/stdout: log is '$(cat "$WORK/log")'"
dir_message=$("$BIN" rot13 -o "$WORK" "$WORK/keep" 2>&1)
[ $? -eq 1 ] && [[ $dir_message == *"Is a directory"* ]] || fail "-o directory: $dir_message"

ln -s keep "$WORK/link"
"$BIN" rot13 --in-place "$WORK/link" || fail "--in-place via link: exit $?"
[ -L "$WORK/link" ] || fail "--in-place replaced the link itself"
[ "$(cat "$WORK/keep")" = "abc" ] || fail "--in-place via link content"
# A link to a file not made yet: the file is made and the link stays.
ln -s later "$WORK/dangling"
"$BIN" rot13 -o "$WORK/dangling" "$WORK/keep" || fail "-o dangling link: exit $?"
[ -L "$WORK/dangling" ] || fail "-o replaced a dangling link itself"
[ "$(cat "$WORK/later")" = "nop" ] || fail "-o dangling link: target content"
rm "$WORK/dangling" "$WORK/later"

"$BIN" insert-escape --caret 1 --in-place "$WORK/keep" --show-selection 2>"$WORK/err" ||
    fail "in-memory --in-place: exit $?"
[ "$(hex <"$WORK/keep")" = "611b6263" ] || fail "in-memory --in-place content"
[ "$(cat "$WORK/err")" = "selection 2 2" ] || fail "in-memory --in-place selection"
[ "$(leftovers "$WORK")" -eq 0 ] || fail "temporary files left"

# A write that fails half-way (file size limit) leaves the original intact.
head -c 100000 /dev/zero | tr '\0' 'a' >"$WORK/big"
cp "$WORK/big" "$WORK/big.orig"
for cmd in rot13 insert-escape; do
    (
        ulimit -f 8
        "$BIN" $cmd --in-place "$WORK/big"
    ) 2>"$WORK/err"
    rc=$?
    [ "$rc" -eq 1 ] || fail "$cmd: failed write gave exit $rc"
    grep -q "$WORK/big: File too large" "$WORK/err" || fail "$cmd: message $(cat "$WORK/err")"
    cmp -s "$WORK/big" "$WORK/big.orig" || fail "$cmd: original changed by a failed write"
    [ "$(leftovers "$WORK")" -eq 0 ] || fail "$cmd: temporary file left after failure"
done

# Ended by a signal half-way: no temporary file stays behind, nothing replaced.
# The new bytes go to an unnamed file (the process holds it open, the folder
# shows nothing) unless the named fallback is forced; a named one is removed
# by the signal handler.
cp "$WORK/keep" "$WORK/keep.orig"
mkfifo "$WORK/fifo"
exec 3<>"$WORK/fifo"
printf 'partial' >&3
"$BIN" rot13 -o "$WORK/keep" "$WORK/fifo" &
pid=$!
writing() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -q -- "-> $WORK/\(\.keep\..*\.tmp\|#\)"; }
for _ in $(seq 50); do
    writing && break
    sleep 0.1
done
writing || fail "signal: output file never opened"
if [ -n "${SKARVEL_NAMED_TEMP_FILE:-}" ]; then
    [ "$(leftovers "$WORK")" -eq 1 ] || fail "signal: no named temporary file while writing"
else
    [ "$(leftovers "$WORK")" -eq 0 ] || fail "signal: a named temporary file while writing"
fi
kill -TERM "$pid"
wait "$pid"
rc=$?
exec 3>&-
[ "$rc" -eq 143 ] || fail "signal: exit $rc, want 143"
[ "$(leftovers "$WORK")" -eq 0 ] || fail "signal: temporary file left behind"
cmp -s "$WORK/keep" "$WORK/keep.orig" || fail "signal: target replaced"
rm -f "$WORK/fifo"

# A directory the user may not write to: the file stays as it was. Root may
# write anywhere, so the case runs as an unprivileged user where possible.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
    ro=$(mktemp -d /tmp/skarvel-ro.XXXXXX)
    printf 'abc' >"$ro/doc"
    chmod 644 "$ro/doc"
    chmod 555 "$ro"
    [ ${#as_user[@]} -gt 0 ] && chown -R nobody "$ro"
    cp "$BIN" "$ro/../skarvel-repair-ro.$$" && chmod 755 "$ro/../skarvel-repair-ro.$$"
    "${as_user[@]}" "$ro/../skarvel-repair-ro.$$" rot13 --in-place "$ro/doc" 2>"$WORK/err"
    rc=$?
    [ "$rc" -eq 1 ] || fail "read-only directory: exit $rc"
    grep -q "$ro/doc: Permission denied" "$WORK/err" || fail "read-only message: $(cat "$WORK/err")"
    [ "$(cat "$ro/doc")" = "abc" ] || fail "read-only directory: file changed"
    # A read-only file in a writable directory is not replaced either.
    chmod 755 "$ro" && chmod 444 "$ro/doc"
    "${as_user[@]}" "$ro/../skarvel-repair-ro.$$" rot13 --in-place "$ro/doc" 2>"$WORK/err"
    rc=$?
    [ "$rc" -eq 1 ] || fail "read-only file: exit $rc"
    [ "$(cat "$ro/doc")" = "abc" ] || fail "read-only file changed"
    rm -f "$ro/../skarvel-repair-ro.$$"
    chmod 755 "$ro" && rm -rf "$ro"
else
    echo "skipped: read-only directory (running as root without setpriv)"
fi

# A text longer than one read buffer: streaming and the in-memory path agree,
# with escapes and designations cut by the buffer boundaries.
LC_ALL=C awk 'BEGIN {
    srand(7); a = "=0123456789ABCDEFaz$@B(J\033\200\351\r\n "; n = length(a)
    for (i = 0; i < 1200000; i++) printf "%s", substr(a, int(rand() * n) + 1, 1)
}' >"$WORK/mixed"
for cmd in hex-to-char jis rot13 high-bit-toggle; do
    "$BIN" $cmd "$WORK/mixed" >"$WORK/streamed" || fail "$cmd streamed: exit $?"
    "$BIN" $cmd "$WORK/mixed" --show-selection >"$WORK/whole" 2>/dev/null || fail "$cmd: exit $?"
    cmp -s "$WORK/streamed" "$WORK/whole" || fail "$cmd: streamed and in-memory results differ"
done

# A selection streams as its prefix, its repaired middle and its suffix, cut
# anywhere by the read buffer: the same bytes as the command on the middle
# alone between the untouched rest; from a pipe as from a file.
for sel in 262140:262150 1:1048577 700001:1200000; do
    s=${sel%:*} e=${sel#*:}
    head -c "$s" "$WORK/mixed" >"$WORK/prefix"
    head -c "$e" "$WORK/mixed" | tail -c +$((s + 1)) >"$WORK/middle"
    tail -c +$((e + 1)) "$WORK/mixed" >"$WORK/suffix"
    for cmd in hex-to-char jis rot13 high-bit-toggle; do
        "$BIN" $cmd "$WORK/middle" | cat "$WORK/prefix" - "$WORK/suffix" >"$WORK/want"
        "$BIN" $cmd --select "$sel" "$WORK/mixed" >"$WORK/got" || fail "$cmd --select $sel: exit $?"
        cmp -s "$WORK/got" "$WORK/want" || fail "$cmd --select $sel: not prefix, repaired middle, suffix"
        "$BIN" $cmd --select "$sel" <"$WORK/mixed" | cmp -s - "$WORK/want" || fail "$cmd --select $sel from a pipe"
    done
    "$BIN" analyse "$WORK/middle" | tail -n +2 >"$WORK/want"
    "$BIN" analyse --select "$sel" "$WORK/mixed" | tail -n +2 | cmp -s - "$WORK/want" ||
        fail "analyse --select $sel: not the middle's counts"
    tail -c +$((s + 1)) "$WORK/mixed" | "$BIN" candidates --tool general >"$WORK/want"
    "$BIN" candidates --tool general --caret "$s" "$WORK/mixed" | cmp -s - "$WORK/want" ||
        fail "candidates --caret $s: not the bytes at the caret"
done
# From a pipe, a selection past the end is refused before anything is written.
run_rc=0
"$BIN" rot13 --select 5:1300000 <"$WORK/mixed" >"$WORK/got" 2>"$WORK/err" || run_rc=$?
[ "$run_rc" -eq 3 ] && [ ! -s "$WORK/got" ] || fail "pipe, selection past the end: exit $run_rc, $(wc -c <"$WORK/got") bytes"
grep -q "(1200000 bytes)" "$WORK/err" || fail "pipe, selection past the end: message $(cat "$WORK/err")"

finish
