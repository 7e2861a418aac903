#!/usr/bin/env bash
# The packages that cpack makes of this build: the Debian package clean
# under lintian, the RPM and the tarball; each holds exactly the program
# (stripped), its man page, changelog, copyright file or licence and the
# completions, where each belongs. The tarball's program runs where no
# library is installed at all.
set -uo pipefail
bin=$(realpath "${1:?usage: packages.sh path/to/teinvox}")
build=$(dirname "$bin")
src=$(cd "$(dirname "$0")/../.." && pwd)
data="$src/tests/e2e/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib/redirected_case.sh"
version=$(sed -n 's/^project(teinvox VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
for tool in lintian dpkg-parsechangelog rpmbuild rpm rpm2cpio cpio readelf; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done
((failures)) && finish packages

# The build's program is static unless the build says otherwise (a
# sanitizer build links the shared libraries).
static=false
grep -q '^TEINVOX_STATIC_RUNTIME:BOOL=ON' "$build/CMakeCache.txt" &&
  grep -q '^TEINVOX_LINKS_STATIC_PIE:INTERNAL=1' "$build/CMakeCache.txt" && static=true

# same_list EXPECTED-LINES ACTUAL-FILE LABEL
same_list() {
  diff <(printf '%s\n' "$1") "$2" >"$work/list.diff" || fail "$3: $(tr '\n' ' ' <"$work/list.diff")"
}

# check_program FILE: the packaged program is stripped and runs.
check_program() {
  readelf -SW "$1" >"$work/sections" 2>&1 || { fail "readelf: $(head -2 "$work/sections")"; return; }
  grep -qE '\.(symtab|debug_[a-z]+)\b' "$work/sections" && fail "the program is not stripped: $(grep -oE '\.(symtab|debug_[a-z]+)' "$work/sections" | tr '\n' ' ')"
  [[ $("$1" --version) == "teinvox $version" ]] || fail "the program says '$("$1" --version)'"
}

# check_docs DIR: the man page and the changelog, gzip -9n (no name, no
# time stamp: bytes 4..7 of the header are zero, no name flag), the page of
# this version, the changelog's last entry this version.
check_docs() {
  local page="$1/share/man/man1/teinvox.1.gz" changelog="$1/share/doc/teinvox/changelog.gz" f
  for f in "$page" "$changelog"; do
    [[ -f $f ]] || { fail "no ${f#"$1"/}"; continue; }
    gzip -t "$f" 2>/dev/null || { fail "${f#"$1"/} is not gzip"; continue; }
    [[ $(od -An -tx1 -j3 -N5 "$f" | tr -d ' ') == 0000000000 ]] || fail "${f#"$1"/} has a name or a time stamp in its gzip header"
  done
  [[ -f $page ]] && { [[ $(zcat "$page") == *"teinvox $version"* ]] || fail "the man page is not of version $version"; }
  if [[ -f $changelog ]]; then
    zcat "$changelog" >"$work/changelog"
    [[ $(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1) == "$version" ]] ||
      fail "the changelog's last entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1), not $version"
  fi
}

(cd "$work" && cpack -G "DEB;RPM;TGZ" --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(tail -5 "$work/cpack.log")"

case=deb
deb=$(ls "$work"/pkg/teinvox_"$version"_*.deb 2>/dev/null)
if [[ -f $deb ]]; then
  dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ {print $6}' | sort >"$work/deb.files"
  same_list "./usr/bin/teinvox
./usr/share/bash-completion/completions/teinvox
./usr/share/doc/teinvox/changelog.gz
./usr/share/doc/teinvox/copyright
./usr/share/fish/vendor_completions.d/teinvox.fish
./usr/share/lintian/overrides/teinvox
./usr/share/man/man1/teinvox.1.gz
./usr/share/zsh/vendor-completions/_teinvox" "$work/deb.files" "the files"
  dpkg-deb -x "$deb" "$work/deb"
  check_program "$work/deb/usr/bin/teinvox"
  check_docs "$work/deb/usr"
  copyright="$work/deb/usr/share/doc/teinvox/copyright"
  [[ $(head -1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "the copyright file is not in the machine-readable format: $(head -1 "$copyright")"
  grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
  grep -qx 'Copyright: 2027 The teinvox developers' "$copyright" || fail "the copyright file lacks LICENSE's notice"
  # The licence's text is LICENSE's, word for word.
  diff <(sed -n '/^Permission/,$p' "$src/LICENSE" | tr -s ' \n' ' ') \
    <(sed -n '/^License: Expat/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' | tr -s ' \n' ' ') >/dev/null ||
    fail "the copyright file's licence text is not LICENSE's"
  [[ $(dpkg-deb -f "$deb" Section) == graphics ]] || fail "section '$(dpkg-deb -f "$deb" Section)'"
  [[ $(dpkg-deb -f "$deb" Priority) == optional ]] || fail "priority '$(dpkg-deb -f "$deb" Priority)'"
  [[ $(dpkg-deb -f "$deb" Description | wc -l) -gt 3 ]] || fail "no long description: $(dpkg-deb -f "$deb" Description)"

  # lintian: no error and no warning; each tag it was told to override is
  # one that the README lists with its reason.
  lintian --show-overrides --fail-on none "$deb" >"$work/lintian.out" 2>"$work/lintian.err"
  rc=$?
  grep -E '^[EW]: ' "$work/lintian.out" >"$work/lintian.bad" && fail "lintian: $(cat "$work/lintian.bad")"
  ((rc == 0)) || fail "lintian exited with $rc: $(grep -v 'root privileges' "$work/lintian.err" | head -3)"
  for tag in $(sed -n 's/^O: teinvox: \([a-z0-9-]*\).*/\1/p' "$work/lintian.out" | sort -u); do
    grep -q "^| \`$tag\`" "$src/README.md" || fail "the override of $tag is not listed in the README"
  done
  if $static; then
    grep -q '^O: teinvox: shared-library-lacks-prerequisites' "$work/lintian.out" ||
      fail "lintian did not read the overrides: $(cat "$work/lintian.out")"
  fi
else
  fail "no Debian package: $(ls "$work/pkg")"
fi

case=rpm
rpm=$(ls "$work"/pkg/teinvox-"$version"-*.rpm 2>/dev/null)
if [[ -f $rpm ]]; then
  rpm -qlp "$rpm" 2>/dev/null | sort >"$work/rpm.files"
  same_list "/usr/bin/teinvox
/usr/share/bash-completion/completions/teinvox
/usr/share/doc/teinvox
/usr/share/doc/teinvox/LICENSE
/usr/share/doc/teinvox/changelog.gz
/usr/share/doc/teinvox/copyright
/usr/share/fish/vendor_completions.d/teinvox.fish
/usr/share/man/man1/teinvox.1.gz
/usr/share/zsh/site-functions/_teinvox" "$work/rpm.files" "the files"
  [[ $(rpm -qp --qf '%{LICENSE}' "$rpm" 2>/dev/null) == MIT ]] || fail "licence tag '$(rpm -qp --qf '%{LICENSE}' "$rpm" 2>/dev/null)'"
  [[ $(rpm -qLp "$rpm" 2>/dev/null) == /usr/share/doc/teinvox/LICENSE ]] || fail "licence files: $(rpm -qLp "$rpm" 2>&1)"
  [[ $(rpm -qp --qf '%{DESCRIPTION}' "$rpm" 2>/dev/null | wc -l) -gt 3 ]] || fail "no description"
  mkdir "$work/rpm" && (cd "$work/rpm" && rpm2cpio "$rpm" | cpio -idm --quiet 2>/dev/null)
  check_program "$work/rpm/usr/bin/teinvox"
  check_docs "$work/rpm/usr"
  cmp -s "$src/LICENSE" "$work/rpm/usr/share/doc/teinvox/LICENSE" || fail "LICENSE is not the source's"
else
  fail "no RPM: $(ls "$work/pkg")"
fi

case=tgz
tgz=$(ls "$work"/pkg/teinvox-"$version"-linux-*.tar.gz 2>/dev/null)
if [[ -f $tgz ]]; then
  top=$(basename "$tgz" .tar.gz)
  tar -tzf "$tgz" | grep -v '/$' | sort >"$work/tgz.files"
  same_list "$top/bin/teinvox
$top/share/bash-completion/completions/teinvox
$top/share/doc/teinvox/LICENSE
$top/share/doc/teinvox/changelog.gz
$top/share/doc/teinvox/copyright
$top/share/fish/vendor_completions.d/teinvox.fish
$top/share/man/man1/teinvox.1.gz
$top/share/zsh/site-functions/_teinvox" "$work/tgz.files" "the files"
  tar -xzf "$tgz" -C "$work"
  check_program "$work/$top/bin/teinvox"
  check_docs "$work/$top"
  cmp -s "$src/LICENSE" "$work/$top/share/doc/teinvox/LICENSE" || fail "LICENSE is not the source's"
  # Installed under a prefix and removed, as the README does it.
  mkdir "$work/local"
  tar -C "$work/local" --strip-components=1 -xzf "$tgz"
  [[ -x "$work/local/bin/teinvox" && -f "$work/local/share/man/man1/teinvox.1.gz" ]] || fail "not installed under the prefix"
  tar -tzf "$tgz" | grep -v '/$' | sed "s|^[^/]*|$work/local|" | xargs rm
  [[ -z $(find "$work/local" -type f) ]] || fail "left after the removal: $(find "$work/local" -type f)"

  # Static: nothing for a dynamic loader to do, and it works in a root that
  # holds nothing but itself: the wizard's file from `new`, its picture.
  if $static; then
    case=tgz-static
    prog="$work/$top/bin/teinvox"
    readelf -lW "$prog" | grep -q INTERP && fail "the program asks for a dynamic loader"
    readelf -dW "$prog" | grep -q NEEDED && fail "the program needs libraries: $(readelf -dW "$prog" | grep NEEDED)"
    root="$work/root"
    mkdir -p "$root" && cp "$prog" "$root/teinvox"
    chrooted=()
    if [[ $(id -u) == 0 ]]; then
      chrooted=(chroot "$root")
    elif unshare -r true 2>/dev/null; then
      chrooted=(unshare -r chroot "$root")
    fi
    if ((${#chrooted[@]})); then
      "${chrooted[@]}" /teinvox new -o /feu jaune rouge noir 2>"$work/chroot.err" || fail "new in an empty root: $(cat "$work/chroot.err")"
      same_bytes "$data/FEU.BAS" "$root/FEU.BAS" "FEU.BAS written in an empty root"
      "${chrooted[@]}" /teinvox export /FEU.BAS /feu.png 2>"$work/chroot.err" || fail "export in an empty root: $(cat "$work/chroot.err")"
      [[ $(od -An -tx1 -N8 "$root/feu.png" 2>/dev/null | tr -d ' ') == 89504e470d0a1a0a ]] || fail "no PNG written in an empty root"
    else
      echo "SKIP: neither root nor a user namespace here, so no empty root to run the program in"
    fi
  else
    echo "SKIP: this build links the shared libraries (TEINVOX_STATIC_RUNTIME off): the static checks are not for it"
  fi
else
  fail "no tarball: $(ls "$work/pkg")"
fi

finish packages
