#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs: both programs, the
# desktop entry (valid, opening files, for BMP, JPEG, GIF, PCX and PNG) and the icon at every size.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for f in bin/rasto bin/rasto-cli share/applications/rasto.desktop \
         share/icons/hicolor/scalable/apps/rasto.svg; do
    [ -e "$prefix/$f" ] || { echo "missing: $f"; status=1; }
done
for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/rasto.png"
    [ -s "$png" ] || { echo "missing: $png"; status=1; continue; }
    # The PNG header's width and height (big-endian at bytes 16 and 20).
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
                    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || { echo "$png is ${w}x${h}"; status=1; }
done
[ -x "$prefix/bin/rasto" ] || { echo "bin/rasto is not executable"; status=1; }
entry="$prefix/share/applications/rasto.desktop"
for mime in image/bmp image/jpeg image/gif image/x-pcx image/png; do
    grep -q "^MimeType=.*$mime;" "$entry" || { echo "no $mime in MimeType"; status=1; }
done
grep -q '^Exec=rasto %F$' "$entry" || { echo "Exec does not pass the files"; status=1; }
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || status=1
else
    echo "desktop-file-validate is not installed: the entry's syntax was not checked"
    [ $status -eq 0 ] && exit 77
fi
exit $status
