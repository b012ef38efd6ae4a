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
cp -R "$prefix/share/nux/sample-root/." "$root"
export NUX_PLATFORM_ROOT="$root" NUX_DISPLAY=none
run "$prefix/bin/svhost" lookup NSTR32349
expect_status "svhost lookup" 0
expect_in "svhost lookup" "$work/out" "NSTR32349"
expect_in "svhost lookup" "$work/out" "Sirius"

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

# The desktop entry, and its launcher's first start: without a platform root named it copies
# the sample content into the user's data folder (without a screen svhost view then says so).
desktop="$prefix/share/applications/nux-viewer.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null; then
  run desktop-file-validate "$desktop"
  expect_status "desktop-file-validate" 0
fi
grep -q '^Exec=/usr/libexec/nux/view' "$desktop" || fail "the desktop entry does not start the launcher: $(grep Exec "$desktop")"
unset NUX_PLATFORM_ROOT
run env HOME="$work/home" XDG_DATA_HOME= "$prefix/libexec/nux/view"
expect_status "the launcher without a screen" 1
expect_in "the launcher without a screen" "$work/err" "needs a screen"
[ -f "$work/home/.local/share/nux/sample-root/registry/HKLM.reg" ] || fail "the launcher made no sample root"

[ "$failures" -eq 0 ] && echo "install: all checks passed"
exit $((failures > 0))
