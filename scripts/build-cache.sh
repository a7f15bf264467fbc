# Sourced by the build scripts: one compiler cache outside the clone, shared by every
# clone and build folder of the user, so a fresh clone builds from the cache.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tessaro-ccache}"
# Paths inside the source tree are hashed relative to it, and the build folder is not
# hashed, so different clones and build folders share their objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Precompiled headers: the definitions they were made with and their file times do not
# change what a compile gives, and without this sloppiness ccache caches none of them.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
