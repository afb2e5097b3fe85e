#!/bin/sh
# Installs what is needed, builds Morphlane and runs it.
#   scripts/run.sh                  starts the application (on a machine without a display: shows the
#                                   command-line tool mode on sample files it makes instead)
#   scripts/run.sh ARGUMENTS…       runs morphlane with these arguments (e.g. --run crop.1x1 photo.jpg)
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD_DIR="${MORPHLANE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORPHLANE_BUILD_TESTS=OFF \
    -DMORPHLANE_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)" --target morphlane
MORPHLANE="$BUILD_DIR/morphlane"

if [ "$#" -gt 0 ]; then
    exec "$MORPHLANE" "$@"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting Morphlane: it keeps running in the tray; quit it from there."
    exec "$MORPHLANE"
fi

echo "There is no display here (DISPLAY is not set), so the application itself cannot start."
echo "Showing the command-line tool mode instead, which needs no display:"
echo

samples="$(mktemp -d "${TMPDIR:-/tmp}/morphlane-samples-XXXXXX")"
convert -size 1200x675 gradient:skyblue-navy "$samples/sunset.jpg"
# A one-page PDF written by hand; qpdf adds the cross-reference table (and warns that it had to). The trailer
# needs its /Size: without it the copy qpdf writes lacks it too and is still damaged.
printf '%%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R/Resources <</Font <</F1 5 0 R>> >> >> endobj\n4 0 obj <</Length 40>> stream\nBT /F1 40 Tf 60 720 Td (Morphlane) Tj ET\nendstream endobj\n5 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj\ntrailer <</Size 6/Root 1 0 R>>\n%%%%EOF\n' \
    > "$samples/letter-draft.pdf"
qpdf "$samples/letter-draft.pdf" "$samples/letter.pdf" 2>/dev/null || [ -s "$samples/letter.pdf" ]
rm -f "$samples/letter-draft.pdf"
ffmpeg -v error -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i sine=duration=2 \
    -shortest -pix_fmt yuv420p "$samples/clip.mp4"

for job in "crop.1x1 sunset.jpg" "resize.half size|sunset.jpg" "rotate.rotated letter.pdf" "mute clip.mp4" \
           "crop.16x9 letter.pdf" "rotate.left sunset.jpg"; do
    case "$job" in
        *"|"*) tool="${job%%|*}"; file="${job#*|}" ;;
        *) tool="${job%% *}"; file="${job#* }" ;;
    esac
    echo "\$ morphlane --run \"$tool\" $file"
    "$MORPHLANE" --run "$tool" "$samples/$file" || true
done
echo
echo "The sample files and the results are in $samples"
