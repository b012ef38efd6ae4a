#!/usr/bin/env bash
# The installed tree stands alone: installs the build into a DESTDIR under a temporary folder and
# runs only the installed files, from another folder, with no library path set; then builds the
# Debian package and reads its control data.
#   install_test.sh BUILD_FOLDER [package]
set -uo pipefail
build="$(cd "${1:?usage: install_test.sh BUILD_FOLDER [package]}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs a command, keeping its status, standard output and standard error.
run() {
  "$@" >"$work/out" 2>"$work/err"
  status=$?
}

expect_status() {  # what status wanted
  [ "$status" -eq "$2" ] || fail "$1: status $status, wanted $2; stdout: $(head -c 600 "$work/out"); stderr: $(head -c 600 "$work/err")"
}

expect_in() {  # what file text
  grep -qF -- "$3" "$2" || fail "$1: no \"$3\" in $(basename "$2"): $(head -c 600 "$2")"
}

pkg_version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" | head -1)"

if [ "${2:-}" = package ]; then
  # The package: cpack in a folder of its own, then the control data and the files it holds.
  run cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package"
  expect_status "cpack -G DEB" 0
  deb="$(ls "$work"/package/*.deb 2>/dev/null | head -1)"
  if [ -z "$deb" ]; then
    fail "cpack made no package: $(tail -c 1500 "$work/out") $(tail -c 1500 "$work/err")"
  else
    run dpkg-deb -I "$deb"
    expect_status "dpkg-deb -I" 0
    expect_in "the package's dependencies" "$work/out" "Depends:"
    # Taken from the linked libraries (the C library, zlib, mdbtools' reader), and the two named by hand.
    for dep in libc6 zlib1g libsqlite3 libcurl4 fonts-liberation2 libmdb3; do
      grep -E '^ Depends:' "$work/out" | grep -qF "$dep" || fail "the package does not depend on $dep: $(grep -E '^ Depends:' "$work/out")"
    done
    run dpkg-deb -c "$deb"
    for f in ./usr/bin/svhost ./usr/bin/nuxsql ./usr/bin/nuxzip ./usr/bin/StarvaneUpdater ./usr/bin/Sv7UpdateApp \
             ./usr/share/applications/nux-viewer.desktop; do
      grep -qE " $f( |$)" "$work/out" || fail "the package lacks $f"
    done
    grep -qE '/nux/libNUXSV\.so$' "$work/out" || fail "the package lacks libNUXSV.so"
    grep -qE '/nux/nuxjetimport$' "$work/out" || fail "the package lacks the Jet import program"
    for page in svhost nuxsql nuxzip htmlroundtrip StarvaneUpdater Sv7UpdateApp; do
      grep -qE " ./usr/share/man/man1/$page\.1\.gz( |$)" "$work/out" || fail "the package lacks the manual page of $page"
    done
    run dpkg-deb -f "$deb" Version Recommends
    expect_in "the package's version" "$work/out" "Version: ${pkg_version:-1.0.0}-1"
    expect_in "the package's recommendations" "$work/out" "Recommends: xdg-utils, cups-client"

    # Debian's checker: no error, no warning but the one a first upload without a bug to close
    # gets, and, among the hints, none of the hardening ones in an optimised build.
    if command -v lintian >/dev/null; then
      lintian --no-cfg -I --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
      if grep -q '^E: ' "$work/lintian"; then fail "lintian reports errors: $(grep '^E: ' "$work/lintian" | head -20)"; fi
      if grep '^W: ' "$work/lintian" | grep -qv ': initial-upload-closes-no-bugs'; then
        fail "lintian warns: $(grep '^W: ' "$work/lintian" | grep -v ': initial-upload-closes-no-bugs' | head -20)"
      fi
      optimised=no
      grep -qE '^CMAKE_BUILD_TYPE:STRING=(Release|RelWithDebInfo|MinSizeRel)$' "$build/CMakeCache.txt" && optimised=yes
      for tag in no-copyright-file debian-changelog-file-missing arch-dependent-file-in-usr-share \
                 unstripped-binary-or-object no-manual-page package-has-unnecessary-activation-of-ldconfig-trigger \
                 synopsis-too-long extended-description-line-too-long hardening-no-relro \
                 hardening-no-bindnow hardening-no-pie manpage-has-errors-from-man; do
        case "$tag" in hardening-*) [ "$optimised" = yes ] || continue ;; esac
        if grep -q ": $tag" "$work/lintian"; then fail "lintian: $(grep ": $tag" "$work/lintian" | head -3)"; fi
      done
    fi

    # The manual pages as the installed package offers them to man.
    dpkg-deb -x "$deb" "$work/unpacked"
    run env MANWIDTH=80 man -M "$work/unpacked/usr/share/man" svhost
    expect_status "man svhost" 0
    expect_in "man svhost" "$work/out" "svhost lookup NSTR32349"
    grep -qF "MIT" "$work/unpacked/usr/share/doc/nux/copyright" || fail "the copyright file names no MIT licence"
    [ -f "$work/unpacked/usr/share/doc/nux/changelog.Debian.gz" ] || fail "the package has no changelog"
    if find "$work/unpacked/usr/share" -type f -exec file -b {} + | grep -q '^ELF'; then
      fail "a binary lies under /usr/share: $(find "$work/unpacked/usr/share" -type f -exec file {} + | grep ELF | head -3)"
    fi
  fi
  [ "$failures" -eq 0 ] && echo "package: all checks passed"
  exit $((failures > 0))
fi

stage="$work/stage"
run env DESTDIR="$stage" cmake --install "$build" --prefix /usr
expect_status "cmake --install" 0
prefix="$stage/usr"

# No installed binary may look into the build tree.
while IFS= read -r -d '' f; do
  if file -b "$f" | grep -q '^ELF'; then
    readelf -d "$f" | grep -E 'RPATH|RUNPATH' | grep -qF "$build" && fail "$f keeps a run path into the build folder"
  fi
done < <(find "$prefix" -type f -print0)

elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"
cd "$elsewhere" || exit 1

# Every command explains itself: usage on standard output with status 0, a version, and an
# unknown option's usage on standard error with status 2.
# Asked for their usage or version, the commands make no folder in the user's home (nor in
# the current folder for a relative XDG_DATA_HOME, which counts for nothing).
fresh_home="$work/fresh-home"
mkdir -p "$fresh_home"
for cmd in svhost nuxsql nuxzip htmlroundtrip StarvaneUpdater Sv7UpdateApp; do
  run env -u NUX_PLATFORM_ROOT HOME="$fresh_home" XDG_DATA_HOME=relative "$prefix/bin/$cmd" --help
  expect_status "$cmd --help" 0
  expect_in "$cmd --help" "$work/out" "usage: $cmd"
  expect_in "$cmd --help gives an example" "$work/out" "xample"
  run env -u NUX_PLATFORM_ROOT HOME="$fresh_home" XDG_DATA_HOME=relative "$prefix/bin/$cmd" --version
  expect_status "$cmd --version" 0
  expect_in "$cmd --version" "$work/out" "$cmd "
done
[ -z "$(ls -A "$fresh_home")" ] || fail "--help or --version made files in the home: $(find "$fresh_home" | head)"
[ ! -e relative ] || fail "a relative XDG_DATA_HOME was taken for a folder"

# Each of svhost's commands has its own usage after --help.
for sub in import-reg config lookup script view; do
  run "$prefix/bin/svhost" "$sub" --help
  expect_status "svhost $sub --help" 0
  expect_in "svhost $sub --help" "$work/out" "usage: svhost"
  expect_in "svhost $sub --help" "$work/out" " $sub"
  expect_in "svhost $sub --help" "$work/out" "xample"
done

for cmd in svhost nuxsql nuxzip htmlroundtrip; do
  run "$prefix/bin/$cmd" --help
  expect_status "$cmd --help" 0
  expect_in "$cmd --help" "$work/out" "usage: $cmd"
  run "$prefix/bin/$cmd" --version
  expect_status "$cmd --version" 0
  expect_in "$cmd --version" "$work/out" "$cmd "
  run "$prefix/bin/$cmd" --no-such-option
  expect_status "$cmd --no-such-option" 2
  expect_in "$cmd --no-such-option" "$work/err" "usage: $cmd"
  [ -s "$work/out" ] && fail "$cmd --no-such-option wrote to standard output"
done

# The Jet import program runs from the private folder, beside the platform library.
jetimport="$(find "$prefix/lib" -path '*/nux/nuxjetimport' -type f | head -1)"
if [ -z "$jetimport" ]; then
  fail "nuxjetimport is not installed in the private folder"
else
  run "$jetimport" --version
  expect_status "nuxjetimport --version" 0
  grep -qE '^[0-9]+$' "$work/out" || fail "nuxjetimport --version printed $(head -c 200 "$work/out")"
fi

# The host program on the installed sample content, in a platform root of the test's own.
root="$work/root"
cp -RL "$prefix/share/nux/sample-root/." "$root"
export NUX_PLATFORM_ROOT="$root" NUX_DISPLAY=none
run "$prefix/bin/svhost" lookup NSTR32349
expect_status "svhost lookup" 0
expect_in "svhost lookup" "$work/out" "NSTR32349"
expect_in "svhost lookup" "$work/out" "Sirius"
run "$prefix/bin/svhost" lookup NSTR32349 NOSUCH999
expect_status "svhost lookup of an unknown id" 1
expect_in "svhost lookup of an unknown id" "$work/err" "NOSUCH999 is not in the look-up table"
# The view's condition is looked at before anything is shown, screen or none.
for cond in "ID_QBZ_SV = 'nosuch'" "garbage((("; do
  run timeout 10 "$prefix/bin/svhost" view "$cond"
  expect_status "svhost view \"$cond\"" 1
  grep -qE "no page of SV_MODULE matches|is not valid" "$work/err" || fail "svhost view \"$cond\" did not say why: $(head -c 600 "$work/err")"
done

# The archive command on the sample archive, by a Linux and by a Windows path.
archive="$root/drive_c/Programme/Starvane7/Content/UI/Frames.nux"
run "$prefix/bin/nuxzip" -l "$archive"
expect_status "nuxzip -l" 0
expect_in "nuxzip -l" "$work/out" "frame.ads"
run "$prefix/bin/nuxzip" -l 'C:\Programme\Starvane7\Content\UI\Frames.nux'
expect_status "nuxzip -l with a Windows path" 0
expect_in "nuxzip -l with a Windows path" "$work/out" "frame.ads"
run "$prefix/bin/nuxzip" -P QuietOwlsDance -x 'Z:'"${archive//\//\\}" frame.ads -d 'Z:'"${elsewhere//\//\\}"'\out'
expect_status "nuxzip -x by Windows paths" 0
[ -s "$elsewhere/out/frame.ads" ] || fail "nuxzip -x by Windows paths extracted nothing"

# Given Linux paths, the maintainers' commands make no platform folder in the user's home.
run env -u NUX_PLATFORM_ROOT HOME="$fresh_home" "$prefix/bin/nuxzip" -l "$archive"
expect_status "nuxzip -l in a fresh home" 0
run env -u NUX_PLATFORM_ROOT HOME="$fresh_home" "$prefix/bin/nuxsql" --password 7C0E91AF3B58 \
  "$root/drive_c/Programme/Starvane7/Content/Data/Content.mdb" "SELECT proper_name FROM SV_MODULE WHERE ID_QBZ_SV = 'dict1'"
expect_status "nuxsql in a fresh home" 0
[ -z "$(ls -A "$fresh_home")" ] || fail "nuxzip or nuxsql made files in the home: $(find "$fresh_home" | head)"

# The database command on the sample content.
run "$prefix/bin/nuxsql" --password 7C0E91AF3B58 "$root/drive_c/Programme/Starvane7/Content/Data/Content.mdb" \
  "SELECT proper_name FROM SV_MODULE WHERE ID_QBZ_SV = 'dict1'"
expect_status "nuxsql" 0
expect_in "nuxsql" "$work/out" "Sirius"

# A maintainer's questions on the sample content, the password from the environment: the tables
# with their fields, a count, a grouping and a join.
content="$root/drive_c/Programme/Starvane7/Content/Data/Content.mdb"
run env NUXSQL_PASSWORD=7C0E91AF3B58 "$prefix/bin/nuxsql" --tables "$content"
expect_status "nuxsql --tables" 0
expect_in "nuxsql --tables" "$work/out" $'SV_MODULE\tproper_name\tTEXT(255)'
expect_in "nuxsql --tables" "$work/out" $'SV_LookUp_Table_Ref\tDC_objectId_Lookup\tLONG'
run env NUXSQL_PASSWORD=7C0E91AF3B58 "$prefix/bin/nuxsql" "$content" "SELECT COUNT(*) AS Pages FROM SV_MODULE" \
  "SELECT ID_TPL, COUNT(*) AS N FROM SV_MODULE GROUP BY ID_TPL ORDER BY ID_TPL" \
  "SELECT r.ID_QBZ_SV AS Object, m.proper_name FROM SV_LookUp_Table_Ref AS r INNER JOIN SV_MODULE AS m
     ON m.ID_QBZ_SV = 'dict' & r.DC_objectId_Lookup WHERE r.ID_QBZ_SV = 'NSTR32349'"
expect_status "nuxsql totals and a join" 0
grep -qxE '[1-9][0-9]*' "$work/out" || fail "nuxsql COUNT(*): no count in $(head -c 600 "$work/out")"
grep -qxE $'dict\t[1-9][0-9]*' "$work/out" || fail "nuxsql GROUP BY: no dict group in $(head -c 600 "$work/out")"
expect_in "nuxsql JOIN" "$work/out" $'NSTR32349\tSirius'

# The desktop entry, and its launcher.
desktop="$prefix/share/applications/nux-viewer.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null; then
  run desktop-file-validate "$desktop"
  expect_status "desktop-file-validate" 0
  [ -s "$work/out" ] && fail "desktop-file-validate: $(cat "$work/out")"
fi
grep -qx 'Exec="/usr/libexec/nux/view"' "$desktop" || fail "the desktop entry does not start the launcher: $(grep Exec "$desktop")"
grep -q '^Icon=nux-viewer$' "$desktop" || fail "the desktop entry has no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/nux-viewer.svg" ] || fail "the icon is not installed"
unset NUX_PLATFORM_ROOT
data="$work/home/.local/share"
# A display named that nobody serves: the launcher goes on to start svhost, which finds no
# screen there and says so (the display's library keeps a little memory the leak checker sees).
nowhere=":64999"
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp"

# Without a screen the launcher says so before it copies anything.
run env HOME="$work/home" XDG_DATA_HOME= NUX_DISPLAY=none "$prefix/libexec/nux/view"
expect_status "the launcher without a screen" 1
expect_in "the launcher without a screen" "$work/err" "needs a screen"
[ ! -e "$data/nux" ] || fail "the launcher copied before it said that it needs a screen"

# A first start copies the sample content into the user's root (the one svhost uses too),
# clearing the hidden half copies of interrupted starts and taking a relative XDG_DATA_HOME
# for nothing; the screen it names is not there, so svhost says so.
mkdir -p "$data/nux/.sample-root.AbC123/drive_c" "$data/nux/.root.XyZ789"
run env HOME="$work/home" XDG_DATA_HOME=relative NUX_DISPLAY= DISPLAY="$nowhere" WAYLAND_DISPLAY= "$prefix/libexec/nux/view"
expect_status "the launcher's first start" 1
expect_in "the launcher's first start" "$work/err" "needs a screen"
[ -f "$data/nux/root/registry/HKLM.reg" ] || fail "the launcher made no root in the user's data folder"
[ -z "$(find "$data/nux" -maxdepth 1 -name '.*root.*')" ] || fail "half copies are left: $(ls -A "$data/nux")"
control="$data/nux/root/drive_c/Programme/Starvane7/Controls/libZrImageCtrl.so.2.0.7.6"
[ -f "$control" ] && [ ! -L "$control" ] || fail "the user's copy has no image control of its own"
# svhost without NUX_PLATFORM_ROOT works on that same root.
run env HOME="$work/home" XDG_DATA_HOME= "$prefix/bin/svhost" lookup NSTR32349
expect_status "svhost on the user's root" 0
expect_in "svhost on the user's root" "$work/out" "Sirius"

# svhost view on a fresh home, from the search path: it says how to point it at content
# instead of the library's install-error box.
run env HOME="$work/home4" XDG_DATA_HOME= NUX_DISPLAY=none "$prefix/bin/svhost" view
expect_status "svhost view on a fresh home" 1
expect_in "svhost view on a fresh home" "$work/err" "NUX_PLATFORM_ROOT"
expect_in "svhost view on a fresh home" "$work/err" "libexec/nux/view"
if grep -qF "nicht ordnungsgem" "$work/err" "$work/out"; then fail "svhost view on a fresh home showed the install-error box"; fi

# The copy an older launcher made in nux/sample-root becomes the user's root, whole.
rm -rf "$work/home2" && mkdir -p "$work/home2/.local/share/nux/sample-root/registry"
echo "mine" >"$work/home2/.local/share/nux/sample-root/registry/HKLM.reg"
run env HOME="$work/home2" XDG_DATA_HOME= NUX_DISPLAY= DISPLAY="$nowhere" WAYLAND_DISPLAY= "$prefix/libexec/nux/view"
[ "$(cat "$work/home2/.local/share/nux/root/registry/HKLM.reg" 2>/dev/null)" = mine ] || fail "the older copy was not kept as the user's root"

# A prefix with a blank: the desktop entry still launches (as the desktop reads its Exec).
spaced="$work/pre fix"
run cmake --install "$build" --prefix "$spaced"
expect_status "cmake --install into a prefix with a blank" 0
if command -v gio >/dev/null; then
  rm -rf "$work/home3"
  env HOME="$work/home3" XDG_DATA_HOME= NUX_DISPLAY= DISPLAY="$nowhere" WAYLAND_DISPLAY= \
    gio launch "$spaced/share/applications/nux-viewer.desktop" >"$work/out" 2>"$work/err"
  for _ in $(seq 1 200); do
    [ -e "$work/home3/.local/share/nux/root/.sample-content" ] && break
    sleep 0.1
  done
  [ -e "$work/home3/.local/share/nux/root/.sample-content" ] || fail "gio launch did not start the launcher under a prefix with a blank: $(cat "$work/err")"
fi

[ "$failures" -eq 0 ] && echo "install: all checks passed"
exit $((failures > 0))
