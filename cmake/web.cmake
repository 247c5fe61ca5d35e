# Quillfen for the browser (emscripten): the player page and the
# presentation page, each one HTML file with its WebAssembly and data
# inside. The asset generators run on the build machine, so a native build
# makes them first and passes its assets folder in QF_HOST_ASSETS
# (scripts/build-web.sh does both).
set(QF_HOST_ASSETS "" CACHE PATH "The assets folder of a native build")
if(NOT EXISTS "${QF_HOST_ASSETS}/song_data.cpp")
  message(FATAL_ERROR "QF_HOST_ASSETS must name a native build's assets folder (scripts/build-web.sh sets it)")
endif()

# The player without the x86 kernels: WebAssembly has none of them.
set(QF_WEB_PLAYER_SOURCES ${QF_PLAYER_SOURCES})
list(FILTER QF_WEB_PLAYER_SOURCES EXCLUDE REGEX "_avx(2|512)\\.cpp$")
add_library(qf_web_player STATIC ${QF_WEB_PLAYER_SOURCES} src/platform/heap.cpp)
target_include_directories(qf_web_player PUBLIC src include)
target_compile_options(qf_web_player PRIVATE ${QF_WARNINGS})
target_compile_definitions(qf_web_player PRIVATE QF_VERSION="${PROJECT_VERSION}")

add_library(qf_web_song STATIC ${QF_HOST_ASSETS}/song_data.cpp)

# What every page's module is linked with: one JavaScript file holding the
# WebAssembly, made into a factory the page calls after its first click.
set(QF_WEB_LINK_OPTIONS
  -sMODULARIZE=1 -sSINGLE_FILE=1 -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMINIFY_HTML=0)

# The page around a module: the shell, the shared platform script, the
# sound worklet and the module itself, in one file.
function(qf_web_page page module_target shell)
  set(output ${CMAKE_BINARY_DIR}/${page})
  set(inputs ${CMAKE_SOURCE_DIR}/web/${shell} ${CMAKE_SOURCE_DIR}/web/platform.js
             ${CMAKE_SOURCE_DIR}/web/sound_worklet.js ${ARGN})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSHELL=${CMAKE_SOURCE_DIR}/web/${shell} -DWEB=${CMAKE_SOURCE_DIR}/web
            -DMODULE=$<TARGET_FILE:${module_target}> -DOUTPUT=${output} -DSCRIPTS="${ARGN}"
            -P ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake
    DEPENDS ${module_target} ${inputs} ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake
    COMMENT "Packing ${page}")
  add_custom_target(${page}_page ALL DEPENDS ${output})
endfunction()

# player.html: the library behind the page's own controls.
add_executable(quillfen-player-module
  apps/quillfen-web-player/player_song.cpp
  apps/quillfen-web-player/player_audio.cpp
  src/platform/web/web_waveout.cpp
)
target_compile_options(quillfen-player-module PRIVATE ${QF_WARNINGS})
target_include_directories(quillfen-player-module PRIVATE src include)
target_link_libraries(quillfen-player-module PRIVATE qf_web_player qf_web_song)
target_link_options(quillfen-player-module PRIVATE ${QF_WEB_LINK_OPTIONS} -sEXPORT_NAME=QuillfenPlayerModule
                    -sEXPORTED_FUNCTIONS=_malloc,_free -sEXPORTED_RUNTIME_METHODS=UTF8ToString)
qf_web_page(player.html quillfen-player-module player_shell.html ${CMAKE_SOURCE_DIR}/web/player_page.js)

# The mixer's speed in WebAssembly, under Node (bench/web_mixer_bench.cpp).
add_library(qf_web_xm_writer STATIC tools/xm_writer/xm_writer.cpp)
target_include_directories(qf_web_xm_writer PUBLIC tools/xm_writer)
add_executable(web_mixer_bench bench/web_mixer_bench.cpp bench/bench_songs.cpp)
target_compile_options(web_mixer_bench PRIVATE ${QF_WARNINGS})
target_link_libraries(web_mixer_bench PRIVATE qf_web_player qf_web_xm_writer)
target_link_options(web_mixer_bench PRIVATE -sSINGLE_FILE=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1)
