#!/usr/bin/env bash
# check-package.sh BUILD_DIR SOURCE_DIR VERSION PROBE
# Builds the Debian package from an already built tree with CPack, then checks its control fields
# and file list, unpacks it and runs the unpacked programs: plenwick-render renders an installed
# example, and PROBE (placed beside the programs) shows where a first start's file dialog opens.
set -euo pipefail

build=$1
source=$2
version=$3
probe=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB did not build the package" >&2
    exit 1
}
deb="$work/out/plenwick_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    echo "FAIL: no $(basename "$deb"); cpack wrote:" >&2
    ls "$work/out" >&2
    exit 1
fi

# Control fields. Depends comes from dpkg-shlibdeps, so it names the libraries the programs link.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = plenwick ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
for f in Maintainer Section Description; do
    [ -n "$(field "$f")" ] || fail "no $f field"
done
depends=$(field Depends)
tr ',' '\n' <<<"$depends" | awk '{ print $1 }' >"$work/depends"
for lib in libc6 libqt5core5a libqt5gui5 libqt5widgets5 libqt5network5 libqt5script5 libquazip1-qt5-1 \
    libqt5keychain1; do
    grep -qxF "$lib" "$work/depends" || fail "Depends lacks $lib: $depends"
done

# The file list: programs, desktop entry, icons, manual pages, documentation, examples; all under /usr.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
expected=(
    /usr/bin/plenwick
    /usr/bin/plenwick-render
    /usr/share/applications/plenwick.desktop
    /usr/share/icons/hicolor/scalable/apps/plenwick.svg
    /usr/share/man/man1/plenwick.1.gz
    /usr/share/man/man1/plenwick-render.1.gz
    /usr/share/doc/plenwick/copyright
    /usr/share/doc/plenwick/changelog.gz
    /usr/share/doc/plenwick/README.md
    /usr/share/plenwick/plenwick-examples.zip
    /usr/share/plenwick/examples/README.md
    /usr/share/plenwick/examples/pack/SBC/velmorin-sbc.template
    /usr/share/plenwick/examples/pack/SBC/velmorin-sbc.ui
    /usr/share/plenwick/examples/pack/Router/velmorin-router.template
    /usr/share/plenwick/examples/pack/Gateway/velmorin-gw-pair.template
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/plenwick.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" "$work/files" || fail "the package lacks $path"
done
outside=$(grep -v '^/usr/' "$work/files" | grep -vx '/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
! grep -q '^/usr/local/' "$work/files" || fail "files under /usr/local"
! grep -q 'CMakeLists.txt$' "$work/files" || fail "a CMakeLists.txt was packaged"

root="$work/root"
dpkg-deb -x "$deb" "$root"

for program in plenwick plenwick-render; do
    if ! file -b "$root/usr/bin/$program" | grep -q ', stripped'; then
        fail "/usr/bin/$program is not stripped: $(file -b "$root/usr/bin/$program")"
    fi
done

for page in plenwick plenwick-render; do
    gzip -9n -c "$source/docs/$page.1" | cmp -s - "$root/usr/share/man/man1/$page.1.gz" \
        || fail "$page.1.gz is not docs/$page.1 compressed with gzip -9n"
done

desktop="$root/usr/share/applications/plenwick.desktop"
grep -qx 'Exec=plenwick' "$desktop" || fail "the desktop entry does not start plenwick"
grep -qx 'Icon=plenwick' "$desktop" || fail "the desktop entry does not name the plenwick icon"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
else
    echo "desktop-file-validate not found (desktop-file-utils): desktop entry not validated"
fi

# The unpacked plenwick-render renders an installed example with its defaults.
if ! "$root/usr/bin/plenwick-render" "$root/usr/share/plenwick/examples/pack/Router/velmorin-router.template" \
    >"$work/router.cfg" 2>"$work/router.err"; then
    fail "the packaged plenwick-render did not render the router example: $(cat "$work/router.err")"
elif [ ! -s "$work/router.cfg" ]; then
    fail "the packaged plenwick-render rendered nothing for the router example"
fi

# A first start looks beside the program first, so the packaged layout must lead it to the examples.
cp "$probe" "$root/usr/bin/"
found=$("$root/usr/bin/$(basename "$probe")")
[ "$found" = "$root/usr/share/plenwick/examples/pack" ] \
    || fail "a first start's file dialog would open in '$found', not in the installed examples"

if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error "$deb" || fail "lintian reports errors"
else
    echo "lintian not found: package not checked with it"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed for $(basename "$deb")" >&2
    exit 1
fi
echo "$(basename "$deb"): $(wc -l <"$work/files") entries checked"
