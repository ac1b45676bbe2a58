#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what lands there: the
# exact file list, the validators of the desktop entry and metainfo, the
# manual pages, the icon sizes, and that the installed programs run.
# Usage: install_test.sh BUILD_DIR VERSION APP_ID gui|cli
BUILD=$1 VERSION=$2 APP_ID=$3 MODE=$4
source "$(dirname "$0")/lib.sh"

ROOT=$WORK/root
DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "cmake --install"; }

{
    echo usr/bin/skarvel-repair
    echo usr/share/bash-completion/completions/skarvel-repair
    echo usr/share/doc/skarvel/copyright
    echo usr/share/man/man1/skarvel-repair.1.gz
    if [ "$MODE" = gui ]; then
        echo usr/bin/skarvel
        echo "usr/share/applications/$APP_ID.desktop"
        for size in 16 22 24 32 48 64 128 256; do
            echo "usr/share/icons/hicolor/${size}x${size}/apps/skarvel.png"
        done
        echo usr/share/icons/hicolor/scalable/apps/skarvel.svg
        echo "usr/share/metainfo/$APP_ID.metainfo.xml"
        echo usr/share/man/man1/skarvel.1.gz
    fi
} | LC_ALL=C sort >"$WORK/expected"
(cd "$ROOT" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$WORK/installed"
diff -u "$WORK/expected" "$WORK/installed" || fail "installed files differ from the expected list"

# Manual pages render without a single warning.
for page in "$ROOT"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "skarvel $VERSION" ||
        fail "$(basename "$page") does not name version $VERSION"
done

check_programs "$ROOT/usr/bin" "$VERSION" "$MODE"

if [ "$MODE" = gui ]; then
    desktop=$ROOT/usr/share/applications/$APP_ID.desktop
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    # What the entry names must be what was installed.
    exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -x "$ROOT/usr/bin/$exec_cmd" ] || fail "Exec=$exec_cmd is not an installed program"
    [ -f "$ROOT/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not installed"

    metainfo=$ROOT/usr/share/metainfo/$APP_ID.metainfo.xml
    appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"
    grep -q "<release version=\"$VERSION\"" "$metainfo" || fail "metainfo lacks release $VERSION"
    # The screenshot it points at is one the repository publishes.
    shot=$(sed -n 's|.*<image>.*/\([^/]*\)</image>.*|\1|p' "$metainfo")
    [ -f "$(dirname "$0")/../../docs/screenshots/$shot" ] || fail "metainfo shows $shot, not in docs/screenshots"

    # Each bitmap is as large as the folder it lies in says.
    for png in "$ROOT"/usr/share/icons/hicolor/*x*/apps/skarvel.png; do
        want=$(basename "$(dirname "$(dirname "$png")")")
        # Width and height: big-endian words at bytes 16 and 20 of a PNG.
        read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
            awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
        [ "${w}x${h}" = "$want" ] || fail "$png is ${w}x${h}"
    done
fi

finish install
