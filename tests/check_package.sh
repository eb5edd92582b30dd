#!/bin/sh
# Makes the Debian package, checks what it holds and what lintian says of it, installs it into a
# scratch root, runs both programs and a manual from there and removes it again.
# usage: check_package.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin  # dpkg looks there for ldconfig and start-stop-daemon
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps dpkg-source file lintian man; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "installing into a scratch root with dpkg needs root: skipped"; exit 77; }
set -e
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$scratch/package/velkaresonyth_${version}_$(dpkg --print-architecture).deb"
test -s "$deb" || { echo "no $deb:"; ls "$scratch/package"; exit 1; }

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' >"$scratch/contents"
for file in usr/bin/velkaresonyth usr/bin/velkaresonyth-midi usr/share/man/man1/velkaresonyth.1.gz \
            usr/share/man/man1/velkaresonyth-midi.1.gz usr/share/doc/velkaresonyth/copyright \
            usr/share/doc/velkaresonyth/changelog.gz usr/share/doc/velkaresonyth/examples/README.md \
            usr/share/doc/velkaresonyth/examples/chorale.mid usr/share/velkaresonyth/scl/WerckmeisterIII-1691.scl \
            usr/share/velkaresonyth/scl/a4-440.kbm usr/share/bash-completion/completions/velkaresonyth \
            usr/share/bash-completion/completions/velkaresonyth-midi; do
  grep -qx "$file" "$scratch/contents" || { echo "the package lacks $file"; exit 1; }
done
# The package's description and the manual's NAME line name every tone the program has.
tones=$("$build/velkaresonyth" --help | sed -n 's/^  --tone=NAME *//p' | tr -c 'a-z' '\n' | grep -vx 'default\|or\|')
summary=$(dpkg-deb -f "$deb" Description | head -1)
name_line=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/velkaresonyth.1.gz | zcat |
  sed -n '/^\.SH NAME/,/^\.SH SYNOPSIS/p')
for tone in $tones; do
  case $summary in *"$tone"*) ;; *) echo "the package's summary does not name the $tone tone: $summary"; exit 1 ;; esac
  case $name_line in *"$tone"*) ;; *) echo "the manual's NAME does not name the $tone tone: $name_line"; exit 1 ;; esac
done
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  *libc6*libstdc++6*) ;;
  *) echo "Depends does not name the libraries the programs use: $depends"; exit 1 ;;
esac

lintian --display-info "$deb" >"$scratch/lintian.log" 2>&1 || true
sed -n '/^[EWI]: /p' "$scratch/lintian.log"
if grep -q '^E: ' "$scratch/lintian.log"; then echo "lintian reports errors"; exit 1; fi

# lintian reads the machine-readable form of a copyright file only in a source package: the
# package's own file goes into a scratch one. No tag of any level may be about it.
source="$scratch/source/velkaresonyth-$version"
mkdir -p "$source/debian/source"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/velkaresonyth/copyright >"$source/debian/copyright"
echo "3.0 (native)" >"$source/debian/source/format"
printf 'velkaresonyth (%s) unstable; urgency=medium\n\n  * Copyright check.\n\n -- %s  %s\n' \
  "$version" "Velkaresonyth authors <velkaresonyth@example.org>" "Fri, 25 Dec 2026 12:00:00 +0000" >"$source/debian/changelog"
printf 'Source: velkaresonyth\nMaintainer: %s\nSection: sound\nPriority: optional\nStandards-Version: 4.6.2\n%s\n\n%s\n' \
  "Velkaresonyth authors <velkaresonyth@example.org>" "Build-Depends: debhelper-compat (= 13)" \
  "Package: velkaresonyth
Architecture: any
Depends: \${misc:Depends}
Description: copyright check
 A scratch source package that holds the package's copyright file." >"$source/debian/control"
printf '#!/usr/bin/make -f\n%%:\n\tdh $@\n' >"$source/debian/rules"
chmod +x "$source/debian/rules"
(cd "$scratch/source" && dpkg-source -b "velkaresonyth-$version" >"$scratch/dpkg-source.log" 2>&1) ||
  { cat "$scratch/dpkg-source.log"; exit 1; }
lintian --pedantic --display-info --display-experimental "$deb" "$scratch/source/"*.dsc \
  >"$scratch/lintian-all.log" 2>&1 || true
if grep -E '^[EWIPX]: .*(copyright|licen[cs]e|dep5)' "$scratch/lintian-all.log"; then
  echo "lintian says the above of the copyright file"; exit 1
fi

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The scratch root holds no libraries to depend on: the programs run against this machine's.
dpkg --root="$root" --force-depends -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log"; exit 1; }
cp "$root/usr/share/doc/velkaresonyth/examples/cadence_c.txt" "$scratch/"
"$root/usr/bin/velkaresonyth" M "$scratch/cadence_c.txt" >/dev/null
test -s "$scratch/cadence_c_PietroAaron(1523).wav"
"$root/usr/bin/velkaresonyth-midi" --scl "$root/usr/share/velkaresonyth/scl/WerckmeisterIII-1691.scl" --right t5 \
  -o "$scratch/chorale_scl.txt" "$root/usr/share/doc/velkaresonyth/examples/chorale.mid" 2>/dev/null
test "$(wc -l <"$scratch/chorale_scl.txt")" -eq 32
MANWIDTH=80 man -M "$root/usr/share/man" velkaresonyth-midi 2>/dev/null | grep -q "^SEE ALSO"
zcat "$root/usr/share/man/man1/velkaresonyth.1.gz" | grep -q "^\.I /usr/share/doc/velkaresonyth/examples$"

dpkg --root="$root" --purge velkaresonyth >>"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log"; exit 1; }
left=$(find "$root/usr" -mindepth 1 2>/dev/null | head -5)
[ -z "$left" ] || { echo "left after removal: $left"; exit 1; }
echo "package: $(basename "$deb"), $(wc -l <"$scratch/contents") entries, Depends: $depends;" \
     "lintian: $(grep -c '^W: ' "$scratch/lintian.log") warnings, no errors, nothing about the copyright file;" \
     "installs, runs and removes cleanly"
