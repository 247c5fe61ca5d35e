# Quillfen for the browser (emscripten): the player page and the
# presentation page, each one HTML file with its WebAssembly and data
# inside. The asset generators run on the build machine, so a native build
# makes them first and passes its assets folder in QF_HOST_ASSETS
# (scripts/build-web.sh does both).
set(QF_HOST_ASSETS "" CACHE PATH "The assets folder of a native build")
if(NOT EXISTS "${QF_HOST_ASSETS}/song_data.cpp")
  message(FATAL_ERROR "QF_HOST_ASSETS must name a native build's assets folder (scripts/build-web.sh sets it)")
endif()

# The player without the x86 kernels, which WebAssembly lacks; with its
# 128-bit vectors (every browser of the last years has them) the settled
# spans take their own kernel, and without them the portable one (for the
# comparison of the two under Node).
set(QF_WEB_PLAYER_SOURCES ${QF_PLAYER_SOURCES})
list(FILTER QF_WEB_PLAYER_SOURCES EXCLUDE REGEX "_avx(2|512)\\.cpp$")
function(qf_web_player_library name)
  add_library(${name} STATIC ${QF_WEB_PLAYER_SOURCES} src/platform/heap.cpp ${ARGN})
  target_include_directories(${name} PUBLIC src include)
  target_compile_options(${name} PRIVATE ${QF_WARNINGS})
  target_compile_definitions(${name} PRIVATE QF_VERSION="${PROJECT_VERSION}")
endfunction()
qf_web_player_library(qf_web_player src/music/mix_span_wasm_simd128.cpp)
target_compile_options(qf_web_player PRIVATE -msimd128)
qf_web_player_library(qf_web_player_portable)

add_library(qf_web_song STATIC ${QF_HOST_ASSETS}/song_data.cpp)

# What every page's module is linked with: a factory the page calls (the
# presentation after its first click, the player as it opens), given the
# WebAssembly that the page carries.
set(QF_WEB_LINK_OPTIONS -sMODULARIZE=1 -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMINIFY_HTML=0)

# The page around a module: the shell, the shared platform script, the
# sound worklet, the module's script and its WebAssembly, in one file. The
# WebAssembly, most of it the presentation's pictures, travels gzipped in
# base64 (a third of its size) and the browser unpacks it.
function(qf_web_page page module_target shell)
  set(output ${CMAKE_BINARY_DIR}/${page})
  set(packed ${CMAKE_BINARY_DIR}/${module_target}.wasm.gz.b64)
  add_custom_command(OUTPUT ${packed}
    COMMAND sh -c "gzip -9 -n -c \"$1\" | base64 -w 0 > \"$2\"" pack
            $<TARGET_FILE_DIR:${module_target}>/${module_target}.wasm ${packed}
    DEPENDS ${module_target}
    COMMENT "Packing the WebAssembly of ${page}" VERBATIM)
  set(inputs ${CMAKE_SOURCE_DIR}/web/${shell} ${CMAKE_SOURCE_DIR}/web/platform.js
             ${CMAKE_SOURCE_DIR}/web/sound_worklet.js ${ARGN})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSHELL=${CMAKE_SOURCE_DIR}/web/${shell} -DWEB=${CMAKE_SOURCE_DIR}/web
            -DMODULE=$<TARGET_FILE:${module_target}> -DWASM=${packed} -DOUTPUT=${output} -DSCRIPTS="${ARGN}"
            -P ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake
    DEPENDS ${module_target} ${packed} ${inputs} ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake
    COMMENT "Packing ${page}")
  add_custom_target(${page}_page ALL DEPENDS ${output})
endfunction()

# player.html: the library behind the page's own controls.
# The tracker view's cells are written as quillfen-xm play writes them.
add_executable(quillfen-player-module
  apps/quillfen-web-player/player_song.cpp
  apps/quillfen-web-player/player_audio.cpp
  apps/quillfen-xm/play_view.cpp
  src/platform/web/web_waveout.cpp
  src/platform/waveout_headers.cpp
)
target_compile_options(quillfen-player-module PRIVATE ${QF_WARNINGS})
target_include_directories(quillfen-player-module PRIVATE src include)
target_link_libraries(quillfen-player-module PRIVATE qf_web_player qf_web_song)
target_link_options(quillfen-player-module PRIVATE ${QF_WEB_LINK_OPTIONS} -sEXPORT_NAME=QuillfenPlayerModule
                    -sEXPORTED_FUNCTIONS=_malloc,_free -sEXPORTED_RUNTIME_METHODS=UTF8ToString)
qf_web_page(player.html quillfen-player-module player_shell.html ${CMAKE_SOURCE_DIR}/web/player_page.js)

# The mixer's speed in WebAssembly under Node (bench/song_render_bench.cpp),
# with the vector kernel and with the portable one.
add_library(qf_web_xm_writer STATIC tools/xm_writer/xm_writer.cpp)
target_include_directories(qf_web_xm_writer PUBLIC tools/xm_writer)
foreach(variant song_render_bench:qf_web_player song_render_bench_portable:qf_web_player_portable)
  string(REPLACE ":" ";" parts ${variant})
  list(GET parts 0 bench)
  list(GET parts 1 player)
  add_executable(${bench} bench/song_render_bench.cpp bench/bench_songs.cpp)
  target_compile_options(${bench} PRIVATE ${QF_WARNINGS})
  target_link_libraries(${bench} PRIVATE ${player} qf_web_xm_writer)
  target_link_options(${bench} PRIVATE -sSINGLE_FILE=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1)
endforeach()

# quillfen.html: the presentation, its host loop unchanged. The loop waits
# for the browser's next frame inside the host's once-a-frame message check,
# and the mixing thread runs as a fiber in those waits: both need Asyncify.
set(QF_WEB_ASSET_SOURCES)
foreach(symbol background_image mesh_data mesh_texture_a_image mesh_texture_b_image particle_image font_pixels
        scroll_text glyph_table)
  list(APPEND QF_WEB_ASSET_SOURCES ${QF_HOST_ASSETS}/${symbol}.cpp)
endforeach()
add_library(qf_web_assets STATIC ${QF_WEB_ASSET_SOURCES})
target_include_directories(qf_web_assets PRIVATE src)

# The device's table of entry points is declared with the Khronos header,
# which emscripten does not carry; Debian's copy (libgl-dev) serves.
set(QF_WEB_GL_HEADERS ${CMAKE_BINARY_DIR}/gl-headers)
configure_file(/usr/include/GL/glcorearb.h ${QF_WEB_GL_HEADERS}/GL/glcorearb.h COPYONLY)

add_executable(quillfen-module
  ${QF_PRESENTATION_SOURCES}
  ${QF_D3D8_RULES_SOURCES}
  ${QF_GL_DEVICE_SOURCES}
  src/platform/stop_signals.cpp
  src/platform/test_clock.cpp
  src/platform/web/web_counter.cpp
  src/platform/web/web_exit.cpp
  src/platform/web/web_gl_context.cpp
  src/platform/web/web_threads.cpp
  src/platform/web/web_waveout.cpp
  src/platform/web/web_window.cpp
  src/platform/waveout_headers.cpp
)
target_compile_options(quillfen-module PRIVATE ${QF_WARNINGS})
target_compile_definitions(quillfen-module PRIVATE QF_VERSION="${PROJECT_VERSION}")
target_include_directories(quillfen-module PRIVATE src include ${QF_WEB_GL_HEADERS})
target_link_libraries(quillfen-module PRIVATE qf_web_player qf_web_song qf_web_assets)
target_link_options(quillfen-module PRIVATE ${QF_WEB_LINK_OPTIONS} -sEXPORT_NAME=QuillfenModule
                    -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=ccall,ENV -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
                    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
qf_web_page(quillfen.html quillfen-module quillfen_shell.html ${CMAKE_SOURCE_DIR}/web/quillfen_page.js)
