#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks its control data and
# lintian's verdict, unpacks it into a scratch root and runs both programs
# from there.
# Usage: package_test.sh BUILD_DIR VERSION
BUILD=$(realpath "$1") VERSION=$2
source "$(dirname "$0")/lib.sh"

ARCH=$(dpkg --print-architecture)
DEB=$WORK/skarvel_${VERSION}_${ARCH}.deb
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log" >&2; fail "cpack"; }
[ -f "$DEB" ] || { ls "$WORK" >&2; fail "no $(basename "$DEB")"; exit 1; }

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = skarvel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$ARCH" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6; do
    [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] || fail "Depends lacks $lib"
done
gui=0
dpkg-deb -c "$DEB" >"$WORK/contents"
grep -q ' ./usr/bin/skarvel$' "$WORK/contents" && gui=1
if [ $gui = 1 ]; then
    for lib in libqt6widgets6 libqt6svg6 libicu72 qt6-qpa-plugins; do
        [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
    done
fi

# Lintian: no errors; its warnings are shown, not fatal.
if command -v lintian >/dev/null; then
    lintian --fail-on error --display-info "$DEB" >"$WORK/lintian.log" 2>&1 ||
        fail "lintian reports errors"
    cat "$WORK/lintian.log"
else
    fail "lintian is not installed"
fi

ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT" || fail "dpkg-deb -x"
for f in usr/share/doc/skarvel/copyright usr/share/doc/skarvel/changelog.gz; do
    [ -f "$ROOT/$f" ] || fail "package lacks /$f"
done
check_programs "$ROOT/usr/bin" "$VERSION" "$([ $gui = 1 ] && echo gui || echo cli)"

finish package
