# Quillfen for 64-bit Windows: the same host, effects, toolkit and player on
# the real platform (d3d8.dll, WinMM, Win32). The asset generators run on the
# build machine, so a native build makes them first and passes its assets
# folder in QF_HOST_ASSETS (scripts/build-windows.sh does both).
set(QF_HOST_ASSETS "" CACHE PATH "The assets folder of a native build")
if(NOT EXISTS "${QF_HOST_ASSETS}/song_data.cpp")
  message(FATAL_ERROR "QF_HOST_ASSETS must name a native build's assets folder (scripts/build-windows.sh sets it)")
endif()

# GCC keeps 32- and 64-byte vector spills on a stack that Windows aligns to
# 16 bytes only; unaligned moves make those spills safe.
add_compile_options(-Wa,-muse-unaligned-vector-move)
# Each program runs alone: no MinGW runtime DLLs beside it.
add_link_options(-static)

add_library(qf_win_player STATIC ${QF_PLAYER_SOURCES} src/platform/heap.cpp)
target_include_directories(qf_win_player PUBLIC src include)
target_compile_options(qf_win_player PRIVATE ${QF_WARNINGS})
target_compile_definitions(qf_win_player PRIVATE QF_VERSION="${PROJECT_VERSION}")

set(QF_WIN_ASSET_SOURCES)
foreach(symbol song_data background_image mesh_data mesh_texture_a_image mesh_texture_b_image particle_image
        font_pixels scroll_text glyph_table)
  list(APPEND QF_WIN_ASSET_SOURCES ${QF_HOST_ASSETS}/${symbol}.cpp)
endforeach()
add_library(qf_win_assets STATIC ${QF_WIN_ASSET_SOURCES})
target_include_directories(qf_win_assets PRIVATE src)

add_executable(quillfen WIN32
  ${QF_PRESENTATION_SOURCES}
  # The texture sizes the toolkit's upload reads; the real Direct3D 8 needs no other rules.
  src/platform/d3d8_rules/texture_formats.cpp
  src/platform/win32/direct3d_library.cpp
  src/platform/win32/threads_win32.cpp
  src/platform/win32/counter_win32.cpp
  src/platform/test_clock.cpp
  src/platform/win32/stop_signals_win32.cpp
)
target_compile_options(quillfen PRIVATE ${QF_WARNINGS})
target_compile_definitions(quillfen PRIVATE QF_VERSION="${PROJECT_VERSION}")
target_link_libraries(quillfen PRIVATE qf_win_player qf_win_assets winmm)

add_executable(quillfen-xm ${QF_XM_APP_SOURCES} apps/quillfen-xm/play_system_windows.cpp tools/common/wav_file.cpp
                           src/platform/win32/stop_signals_win32.cpp)
target_include_directories(quillfen-xm PRIVATE include src tools/common)
target_compile_options(quillfen-xm PRIVATE ${QF_WARNINGS})
target_link_libraries(quillfen-xm PRIVATE qf_win_player qf_win_assets winmm)
