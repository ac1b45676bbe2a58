#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build pkg-config clang \
    googletest libgtest-dev libgmock-dev libbenchmark-dev \
    qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-l10n-tools qt6-translations-l10n libgl-dev libicu-dev libx11-dev libfontconfig-dev \
    librsvg2-bin desktop-file-utils appstream man-db groff-base bash-completion dpkg-dev file lintian \
    xvfb xauth openbox xdotool x11-utils imagemagick \
    fonts-ipafont-gothic fonts-wqy-zenhei fonts-dejavu-core poppler-utils qprint python3 nkf \
    slurm-wlm munge parallel
