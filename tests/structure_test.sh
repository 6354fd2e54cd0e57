#!/bin/sh
# Keeps three promises: includes point only downwards, documents name files that are there, and the
# library exports its list and no more.
# Usage: structure_test.sh SOURCE_DIR LIBRARY
set -eu
cd "$1"
library=$2
failed=0

# For the files of each folder (the first word), the folders that they may name in an include.
rules=$(cat <<'FOLDERS'
base base
platform/include none
platform/include/base none
platform/sim platform/sim|base
platform/skeleton base
log log|base
display_source display_source|log
interface interface|log
vmp vmp|interface|log|base
vmp/url vmp|vmp/url|interface|display_source|log|base
vmp/mse vmp|vmp/mse|interface|log|base
vmp/drm vmp|vmp/drm|interface|log|base
trace trace|interface
trace/recorder trace(/recorder)?|interface|display_source|log|base
platform/gstreamer/base platform/gstreamer/base|base
platform/gstreamer/system platform/gstreamer/system|base
platform/gstreamer/screen platform/gstreamer/(screen|base)|base
platform/gstreamer/url platform/gstreamer/(url|screen|system|base)|base
platform/gstreamer/mse platform/gstreamer/(mse|screen|base)|base
platform/gstreamer/drm platform/gstreamer/(drm|base)|base
apps apps
apps/play apps/play|apps|interface|display_source|log
apps/log_control apps/log_control|apps|log
apps/platform_check apps/platform_check
apps/trace apps/trace(/check)?|apps|trace
apps/trace/check apps/trace(/check)?|trace
apps/trace/replay apps/trace(/replay)?|trace(/recorder)?|interface|display_source|log|base
apps/browser apps/browser(/page)?|apps
apps/browser/page apps/browser/page(/.*)?|apps|interface|display_source|log|base
apps/browser/page/mse apps/browser/page(/mse)?|interface|base
FOLDERS
)
upward=$(
  echo "$rules" | while read -r folder allowed; do
    for file in "$folder"/*.h "$folder"/*.cpp; do
      [ -e "$file" ] || continue
      sed -n 's/^ *# *include *"\(.*\)".*/\1/p' "$file" | while read -r include; do
        case $include in
          */*) echo "${include%/*}" | grep -Eqx "$allowed" || echo "$file includes $include" ;;
          # Without a folder: a neighbour, or what the platform offers.
          *) [ -e "$folder/$include" ] || [ -e "platform/include/$include" ] ||
               echo "$file includes $include" ;;
        esac
      done
    done
  done | grep -v '^interface/media_player\.cpp includes vmp/'
) || true
if [ -n "$upward" ]; then
  echo "includes that do not point downwards:"
  echo "$upward"
  failed=1
fi
unruled=$(
  find base log display_source interface vmp trace platform apps -name '*.h' -o -name '*.cpp' |
    sed 's,/[^/]*$,,' | sort -u | while read -r folder; do
      echo "$rules" | grep -q "^$folder " || echo "$folder"
    done
)
if [ -n "$unruled" ]; then
  echo "folders without a rule for their includes:"
  echo "$unruled"
  failed=1
fi
if grep -ln 'include ["<]\(tests\|bench\|vmp\)/' platform/*/*.h platform/*/*.cpp platform/*/*/*.h platform/*/*/*.cpp apps/*/*.h apps/*/*.cpp; then
  echo "... reach past the interface"
  failed=1
fi

# Links, and paths from the root in back quotes; one of them is a header of the browser's.
lost=$(
  for document in *.md docs/*.md; do
    grep -oE '\]\([^)#:]+[)#]' "$document" | sed 's/^](//; s/.$//' | while read -r link; do
      [ -e "$(dirname "$document")/$link" ] || echo "$document: $link"
    done
    # shellcheck disable=SC2016
    grep -oE '`(abi|apps|base|bench|cmake|docs|interface|log|platform|scripts|tests|trace|vmp)/[^` *]+`' \
      "$document" | tr -d '`' | grep -E '/$|\.[a-z]+$' | while read -r path; do
      [ -e "$path" ] || [ "$path" = base/logging.h ] || echo "$document: $path"
    done
  done
)
if [ -n "$lost" ]; then
  echo "documents name what is not there:"
  echo "$lost"
  failed=1
fi

expected='VexaDisplaySourceMsg::VBchangeDisplaySourceTo_DTV()
VexaDisplaySourceMsg::changeDisplaySource(vexaDisplayerSource)
VexaDisplaySourceMsg::changeDisplaySourceTo_DTV()
VexaDisplaySourceMsg::changeDisplaySourceTo_VOD()
VexaDisplaySourceMsg::displaySourceMsg_instance
VexaDisplaySourceMsg::getCurrentSource(int&)
VexaDisplaySourceMsg::getInstance()
VexaDisplaySourceMsg::playerhasload(void*)
VexaDisplaySourceMsg::playerhasplay(void*)
VexaDisplaySourceMsg::registerChangeDisplaySourceCallback(int (*)(vexaDisplayerSource))
VexaDisplaySourceMsg::removePlayer(void*)
clear_modules_list
g_modules_info
get_modules_list
insert_modules_list
reset_media_log
typeinfo for vexa::IMediaPlayer
typeinfo for vexa::IMseDataSink
typeinfo for vexa::IVmpDrmAgent
typeinfo name for vexa::IMediaPlayer
typeinfo name for vexa::IMseDataSink
typeinfo name for vexa::IVmpDrmAgent
vexa::IMediaPlayer::create(int, vexa::VexaLoadType)
vexa::IVmpDrmAgent::GetDrmSystem()
vexa::IVmpDrmAgent::GetInstance()
vexa_log
vexa_log_finalize
vexa_log_getLevel
vexa_log_initialize
vexa_log_print
vexa_media_log
vtable for vexa::IVmpDrmAgent'
# readelf, unlike nm, reads the libraries of every machine.
exported=$(readelf --dyn-syms --demangle --wide "$library" |
  awk '$1 ~ /^[0-9]+:$/ && $5 != "LOCAL" && $7 != "UND"' |
  sed -E 's/^ *([^ ]+ +){7}//' | LC_ALL=C sort)
if [ "$exported" != "$expected" ]; then
  echo "The library exports:"
  echo "$exported"
  failed=1
fi
exit $failed
