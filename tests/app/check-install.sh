#!/bin/sh
# Installs the build into a temporary prefix and packs it with CPack, then checks what both hold: the program,
# the desktop entry (valid, with its two actions and the engine's MIME types), the icons, and the file managers'
# entries, each of which must hand the selected files to "morphlane --convert" or "morphlane --shrink".
#   check-install.sh BUILD_DIR
set -eu
build="$(cd "$1" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/morphlane-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
cd "$work/prefix"

libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")/morphlane"
installed="
bin/morphlane
$libdir/libmorphlane-engine.so
$libdir/libmorphlane-image.so
$libdir/libmorphlane-pdf.so
$libdir/libmorphlane-pdfpages.so
$libdir/libmorphlane-media.so
$libdir/libmorphlane-document.so
share/applications/morphlane.desktop
share/icons/hicolor/scalable/apps/morphlane.svg
share/icons/hicolor/symbolic/apps/morphlane-symbolic.svg
share/icons/hicolor/16x16/apps/morphlane.png
share/icons/hicolor/22x22/apps/morphlane.png
share/icons/hicolor/24x24/apps/morphlane.png
share/icons/hicolor/32x32/apps/morphlane.png
share/icons/hicolor/48x48/apps/morphlane.png
share/icons/hicolor/64x64/apps/morphlane.png
share/icons/hicolor/128x128/apps/morphlane.png
share/icons/hicolor/256x256/apps/morphlane.png
share/icons/hicolor/512x512/apps/morphlane.png
share/nemo/actions/morphlane-convert.nemo_action
share/nemo/actions/morphlane-shrink.nemo_action
share/file-manager/actions/morphlane-convert.desktop
share/file-manager/actions/morphlane-shrink.desktop
share/kio/servicemenus/morphlane.desktop
share/morphlane/thunar/uca.xml
share/morphlane/scripts/Convert with Morphlane
share/morphlane/scripts/Shrink with Morphlane
"
echo "$installed" | while IFS= read -r file; do
    [ -z "$file" ] || [ -f "$file" ] || { echo "FAIL: not installed: $file"; echo x >>"$work/missing"; }
done
[ ! -e "$work/missing" ] || failures=$((failures + 1))
[ -x bin/morphlane ] || fail "bin/morphlane is not executable"
# The program finds the engine's library in the prefix and starts without the heavy libraries: libvips, qpdf,
# poppler and FFmpeg come with the engine's modules, loaded when first needed.
ldd bin/morphlane >"$work/ldd" 2>&1 || fail "ldd bin/morphlane"
engine="$(sed -n 's/^[[:space:]]*libmorphlane-engine.so => \(.*\) (0x.*/\1/p' "$work/ldd")"
[ -n "$engine" ] && [ "$(realpath "$engine")" = "$(realpath "$libdir/libmorphlane-engine.so")" ] ||
    { fail "bin/morphlane does not find its engine library in the prefix:"; cat "$work/ldd"; }
grep -q "not found" "$work/ldd" && { fail "bin/morphlane misses libraries:"; cat "$work/ldd"; }
for library in libvips libqpdf libpoppler libavcodec libavformat libgsf libzip; do
    grep -q "$library" "$work/ldd" && fail "bin/morphlane loads $library at start"
done
for kind in image pdf pdfpages media document; do
    ldd "$libdir/libmorphlane-$kind.so" | grep -q "not found" && fail "libmorphlane-$kind.so misses libraries"
done
# The tool mode converts with the installed modules.
mkdir -p "$work/tool/home"
printf 'P6\n4 2\n255\n%024d' 0 >"$work/tool/pixmap.ppm"
result="$(HOME="$work/tool/home" XDG_CONFIG_HOME="$work/tool/home/.config" bin/morphlane --run crop.1x1 \
    "$work/tool/pixmap.ppm" 2>/dev/null)" || true
[ "$result" = "OK $work/tool/pixmap (1x1).png" ] || fail "the installed tool mode: $result"
# Nothing else: no test programs, no build helpers.
find . -type f | sed 's|^\./||' | sort >"$work/all"
echo "$installed" | sed '/^$/d' | sort >"$work/expected"
if ! cmp -s "$work/all" "$work/expected"; then
    fail "installed files differ from the expected list:"
    diff "$work/expected" "$work/all" || true
fi

# The desktop entry.
entry=share/applications/morphlane.desktop
if ! desktop-file-validate "$entry" >"$work/validate" 2>&1 || [ -s "$work/validate" ]; then
    fail "desktop-file-validate:"
    cat "$work/validate"
fi
# The program by absolute path (KWin grants its input emulation only so), and the interface it asks for.
for line in "Name=Morphlane" "Icon=morphlane" "Exec=$work/prefix/bin/morphlane %F" "Actions=convert;shrink;" \
    "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input" \
    "Name=Convert with Morphlane" "Exec=morphlane --convert %F" "Name=Shrink with Morphlane" \
    "Exec=morphlane --shrink %F"; do
    grep -qxF "$line" "$entry" || fail "$entry has no line \"$line\""
done
for type in image/jpeg image/png image/heif application/pdf text/markdown audio/mpeg video/mp4 \
    application/vnd.openxmlformats-officedocument.wordprocessingml.document; do
    grep -q "^MimeType=\(.*;\)\?$type;" "$entry" || fail "$entry does not declare $type"
done
grep -q "@" "$entry" && fail "$entry keeps a template placeholder"

# Each file manager's entry runs the program's switch on the selection.
for action in convert shrink; do
    grep -qxF "Exec=morphlane --$action %F" "share/nemo/actions/morphlane-$action.nemo_action" ||
        fail "Nemo action for $action"
    grep -qxF "Exec=morphlane --$action %F" "share/file-manager/actions/morphlane-$action.desktop" ||
        fail "Caja action for $action"
    grep -qxF "Exec=morphlane --$action %F" share/kio/servicemenus/morphlane.desktop || fail "Dolphin menu for $action"
    grep -qF "<command>morphlane --$action %F</command>" share/morphlane/thunar/uca.xml || fail "Thunar action for $action"
done

# The scripts hand their arguments, in order and unchanged, to the program found on PATH.
mkdir -p "$work/fake" "$work/folder"
cat >"$work/fake/morphlane" <<FAKE
#!/bin/sh
pwd >"$work/args"
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/args"
FAKE
chmod +x "$work/fake/morphlane"
for pair in "Convert:convert" "Shrink:shrink"; do
    script="$work/prefix/share/morphlane/scripts/${pair%%:*} with Morphlane"
    (cd "$work/folder" && PATH="$work/fake:$PATH" "$script" "b c.jpg" "Sub Folder" "/abs/a.pdf")
    printf '%s\n' "$work/folder" "--${pair#*:}" "b c.jpg" "Sub Folder" "/abs/a.pdf" >"$work/expected-args"
    cmp -s "$work/args" "$work/expected-args" || { fail "script ${pair%%:*}:"; cat "$work/args"; }
done

# The Debian package holds the same files under /usr and depends on run-time packages only.
cd "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb="$(find "$work/package" -maxdepth 1 -name '*.deb' | head -n 1)"
if [ -z "$deb" ]; then
    fail "no .deb produced"
else
    dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//' | grep -v '/$' | sed 's|^\./usr/||' | sort >"$work/deb"
    if ! cmp -s "$work/deb" "$work/expected"; then
        fail "the package's files differ from the expected list:"
        diff "$work/expected" "$work/deb" || true
    fi
    depends="$(dpkg-deb -f "$deb" Depends)"
    echo "Depends: $depends"
    echo "$depends" | grep -q -- '-dev\b' && fail "the package depends on development packages"
    for package in libqt6widgets6 libvips42 libqpdf29 libavcodec59 shared-mime-info; do
        echo "$depends" | grep -q "$package" || fail "the package does not depend on $package"
    done
    for package in googletest libgtest xvfb openbox cmake; do
        echo "$depends" | grep -q "$package" && fail "the package depends on $package"
    done
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install and package: all checks passed"
