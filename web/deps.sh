#!/usr/bin/env bash
# Builds the C and C++ libraries the browser build links (Bullet and SQLite) with emscripten,
# from Debian's source packages of the versions this machine has installed, and prints the
# folder they went to (include/ and lib/).
#
# The result is kept in a cache shared by every clone on the machine, keyed by the source
# versions, the compiler's version and this script (which holds the build flags), so only the
# first build on a machine pays for it. Sources are fetched and built under build/web-deps/
# with a private apt folder there: the system's apt configuration is left alone.
#
# Usage: web/deps.sh ROOT   (ROOT: the repository; needs emcc, tclsh, dpkg-dev)
set -euo pipefail
ROOT=$(cd "${1:?usage: deps.sh ROOT}" && pwd)
WORK=$ROOT/build/web-deps
CACHE_ROOT=${XDG_CACHE_HOME:-$HOME/.cache}/tiltball/web-deps
# Debian's emscripten wants Debian's python and its own node modules (acorn).
export PATH=/usr/bin:$PATH NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3

version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
BULLET_VERSION=$(version_of libbullet-dev)
SQLITE_VERSION=$(version_of libsqlite3-dev)
[ -n "$BULLET_VERSION" ] && [ -n "$SQLITE_VERSION" ] || {
    echo "web/deps.sh: libbullet-dev and libsqlite3-dev must be installed (./run installs them)" >&2; exit 1; }
# (sed, not head: head leaves the pipe early and emcc, killed by SIGPIPE, would fail the script.)
EMCC_VERSION=$(emcc --version 2>/dev/null | sed -n 1p)
KEY=$( { echo "bullet=$BULLET_VERSION sqlite3=$SQLITE_VERSION $EMCC_VERSION"; cat "$0"; } | sha256sum | cut -c1-16)
PREFIX=$CACHE_ROOT/$KEY

if [ -f "$PREFIX/.complete" ]; then
    echo "$PREFIX"
    exit 0
fi

log() { echo "web deps: $*" >&2; }
log "building Bullet $BULLET_VERSION and SQLite $SQLITE_VERSION for the browser into $PREFIX"
mkdir -p "$WORK"
cd "$WORK"

# A private apt folder with deb-src entries for the archives the machine already uses.
APT=$WORK/apt
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/sources.list.d"
: > "$APT/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$APT/sources.list.d/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >> "$APT/sources.list" || true
fi
APT_OPTS=(-o "Dir::Etc::SourceList=$APT/sources.list" -o "Dir::Etc::SourceParts=$APT/sources.list.d"
          -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache" -o "Debug::NoLocking=1"
          -o "APT::Sandbox::User=root")
fetch_source() {  # NAME VERSION -> the unpacked folder
    local name=$1 version=$2 dir
    dir=$(find "$WORK/src-$name" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1)
    if [ -z "$dir" ]; then
        rm -rf "$WORK/src-$name" && mkdir -p "$WORK/src-$name"
        (cd "$WORK/src-$name" && apt-get "${APT_OPTS[@]}" source -qq "$name=$version" >&2)
        dir=$(find "$WORK/src-$name" -mindepth 1 -maxdepth 1 -type d | head -n1)
    fi
    echo "$dir"
}
if [ ! -d "$WORK/src-bullet" ] || [ ! -d "$WORK/src-sqlite3" ]; then
    log "apt-get update (deb-src, private lists)"
    apt-get "${APT_OPTS[@]}" update -qq >&2
fi
BULLET_SRC=$(fetch_source bullet "$BULLET_VERSION")
SQLITE_SRC=$(fetch_source sqlite3 "$SQLITE_VERSION")

mkdir -p "$CACHE_ROOT"
STAGE=$CACHE_ROOT/.stage-$KEY-$$
trap 'rm -rf "$STAGE"' EXIT
rm -rf "$STAGE" && mkdir -p "$STAGE/include/bullet" "$STAGE/lib"

# Four compiler calls, run side by side: Bullet's three libraries the engine links, each from
# Bullet's own one-file build of it (btLinearMathAll.cpp and the others; single precision, as
# Debian builds it), and SQLite's amalgamation.
OBJ=$WORK/obj
rm -rf "$OBJ" && mkdir -p "$OBJ"
pids=()
for lib in LinearMath BulletCollision BulletDynamics; do
    unity=$BULLET_SRC/src/bt${lib}All.cpp
    [ -f "$unity" ] || { echo "web/deps.sh: $unity is missing from Bullet's source" >&2; exit 1; }
    emcc -O2 -DNDEBUG -Wno-macro-redefined -I"$BULLET_SRC/src" -c "$unity" -o "$OBJ/$lib.o" >&2 &
    pids+=($!)
done

# SQLite: the amalgamation made from the source tree (tclsh), compiled for one thread. Every
# connection locks its file exclusively, so the write-ahead log keeps its index in memory: the
# browser's file system has no shared memory to map (one page is one player of its files).
if [ ! -f "$WORK/sqlite-build/sqlite3.c" ]; then
    mkdir -p "$WORK/sqlite-build"
    (cd "$WORK/sqlite-build" && "$SQLITE_SRC/configure" --disable-tcl >/dev/null && make -s sqlite3.c >&2)
fi
emcc -O2 -DNDEBUG -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_LOCKING_MODE=1 -DSQLITE_OMIT_LOAD_EXTENSION=1 \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -c "$WORK/sqlite-build/sqlite3.c" -o "$OBJ/sqlite3.o" &
pids+=($!)
for pid in "${pids[@]}"; do
    wait "$pid" || { echo "web/deps.sh: a library failed to compile (see above)" >&2; exit 1; }
done
for lib in LinearMath BulletCollision BulletDynamics sqlite3; do
    emar rcs "$STAGE/lib/lib$lib.a" "$OBJ/$lib.o"
done
(cd "$BULLET_SRC/src" && find . -name '*.h' -exec cp --parents {} "$STAGE/include/bullet/" \;)
cp "$WORK/sqlite-build/sqlite3.h" "$WORK/sqlite-build/sqlite3ext.h" "$STAGE/include/" 2>/dev/null ||
    cp "$WORK/sqlite-build/sqlite3.h" "$STAGE/include/"

for lib in LinearMath BulletCollision BulletDynamics sqlite3; do
    [ -f "$STAGE/lib/lib$lib.a" ] || { echo "web/deps.sh: lib$lib.a was not built" >&2; exit 1; }
done
echo "bullet=$BULLET_VERSION sqlite3=$SQLITE_VERSION $EMCC_VERSION" > "$STAGE/.complete"
rm -rf "$PREFIX"
mv "$STAGE" "$PREFIX"
log "done"
echo "$PREFIX"
