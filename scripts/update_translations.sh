#!/usr/bin/env bash
# Brings translations/*.ts up to date with the texts in the sources: new texts
# arrive untranslated, texts no longer used go. Translate the new ones in
# Qt Linguist (linguist translations/skarvel_ja.ts) or in the file itself;
# the build compiles the .ts files with lrelease.
set -euo pipefail
cd "$(dirname "$0")/.."
LUPDATE=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
# The core marks its texts with SKARVEL_TRANSLATE_NOOP, as it links no Qt.
"$LUPDATE" -silent -locations none -no-obsolete \
    -tr-function-alias QT_TRANSLATE_NOOP+=SKARVEL_TRANSLATE_NOOP \
    -extensions cpp,h src -ts translations/*.ts
