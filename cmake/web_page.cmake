cmake_minimum_required(VERSION 3.20)
# Packs one page: the shell's @SCRIPTS@ becomes, in this order,
#   web/sound_worklet.js as text (the page hands it to the browser as a data: URL),
#   the module's WebAssembly, gzipped, in base64 (WASM), as text,
#   web/platform.js, the emscripten module's script (MODULE),
#   and the page's own scripts (SCRIPTS, in order).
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
file(READ ${WASM} wasm)
set(scripts "")
separate_arguments(SCRIPTS)
foreach(script IN LISTS SCRIPTS)
  script_text(${script} text)
  string(APPEND scripts "${text}")
endforeach()
string(CONCAT tags
  "<script type=\"text/plain\" id=\"sound-worklet\">${worklet}</script>\n"
  "<script type=\"text/plain\" id=\"wasm\">${wasm}</script>\n"
  "<script>${platform}</script>\n<script>${module}</script>\n<script>${scripts}</script>")
string(REPLACE "@SCRIPTS@" "${tags}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
