#!/bin/sh
# What the loader of a box finds in the library's file, of whichever machine.
# Usage: elf_test.sh UNVERSIONED_LINK VERSION
set -eu
link=$1
version=$2
name=libmediaplayer_adaptor.so
failed=0

# check WHAT COMMAND...: notes the failure and goes on.
check() {
  what=$1
  shift
  if ! "$@"; then
    echo "not so: $what"
    failed=1
  fi
}
# The dynamic section, and the program headers.
dynamic=$(readelf --dynamic --wide "$link")
headers=$(readelf --program-headers --wide "$link")
has() { printf '%s\n' "$1" | grep -Eq "$2"; }
lacks() { ! has "$@"; }

check "the file carries the project's version" \
  [ "$(basename "$(readlink -f "$link")")" = "$name.$version" ]
check "browsers find it by its unversioned name" [ "$(basename "$link")" = "$name" ]
check "SONAME is $name.0" has "$dynamic" "SONAME.*\\[$name\\.0\\]"
check "the loader binds everything at once" has "$dynamic" 'FLAGS_1.* NOW'
check "it is never unmapped" has "$dynamic" 'FLAGS_1.* NODELETE'
check "no relocation writes into the text" lacks "$dynamic" 'TEXTREL'
check "it brings no search path" lacks "$dynamic" 'R(UN)?PATH'
check "what is relocated becomes read-only" has "$headers" 'GNU_RELRO'
check "the stack is not executable" has "$headers" 'GNU_STACK.* RW '
check "nothing is writable and executable" lacks "$headers" ' R?WE '

# The compiler's own frame_dummy, a pointer of 4 or 8 bytes: none of our objects initialises itself.
word=8
readelf --file-header "$link" | grep -q 'ELF32' && word=4
check "nothing of ours runs while it is loaded" has "$dynamic" "INIT_ARRAYSZ\\) +$word \\(bytes"
exit $failed
