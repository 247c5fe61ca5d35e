cmake_minimum_required(VERSION 3.20)
# Packs one page: the shell with its placeholders replaced by the scripts.
#   @SOUND_WORKLET@  web/sound_worklet.js (the page hands it to the browser as a data: URL)
#   @PLATFORM@       web/platform.js
#   @MODULE@         the emscripten module, its WebAssembly inside
#   @PAGE@           the page's own scripts (SCRIPTS, in order)
function(script_text path out)
  file(READ ${path} text)
  # Nothing inside a script element may close it early.
  string(REPLACE "</script" "<\\/script" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${SHELL} page)
script_text(${WEB}/sound_worklet.js worklet)
script_text(${WEB}/platform.js platform)
script_text(${MODULE} module)
set(scripts "")
separate_arguments(SCRIPTS)
foreach(script IN LISTS SCRIPTS)
  script_text(${script} text)
  string(APPEND scripts "${text}")
endforeach()
string(REPLACE "@SOUND_WORKLET@" "${worklet}" page "${page}")
string(REPLACE "@PLATFORM@" "${platform}" page "${page}")
string(REPLACE "@MODULE@" "${module}" page "${page}")
string(REPLACE "@PAGE@" "${scripts}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
