#!/usr/bin/env bash
# Installs what building, testing and running the editor need on Debian 12; does nothing when all
# of it is already there.
set -euo pipefail
packages=(cmake g++ ninja-build make pkg-config qt6-base-dev qt6-svg-dev libjpeg62-turbo-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-liberation xvfb xauth
          qt6-translations-l10n xclip poppler-utils libcups2-dev libspng-dev
          netpbm time # pnmtopng and pngtopnm, timed: the baselines of the PNG benchmarks
          libjpeg-turbo-progs # cjpeg: the baseline of the JPEG optimizer's benchmark
          xdotool x11-apps desktop-file-utils # the end-to-end and install tests (x11-apps: xwd)
          cups-daemon cups-client # the print tests' private print server and lpadmin
          locales) # localedef's sources of the Polish locale below
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The editor's users have a Polish locale, whose decimal point is a comma; the tests run under it
# too. Debian has none until it is made.
locales=$(locale -a 2>/dev/null || true)
if ! grep -qiE '^pl_PL\.utf-?8$' <<<"$locales"; then
    echo "Making the pl_PL.UTF-8 locale"
    $sudo localedef -i pl_PL -f UTF-8 pl_PL.UTF-8
fi
