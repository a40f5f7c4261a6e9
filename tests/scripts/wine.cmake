# The Windows engine under Wine and Xvfb. ./build.sh test builds the
# Windows engine (build-win32) before this build is configured.
find_program(WINE wine)
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
set(ZEMBRA_WIN32_BUILD ${PROJECT_SOURCE_DIR}/build-win32)
if(WINE AND XVFB AND XDOTOOL AND EXISTS ${ZEMBRA_WIN32_BUILD}/src/engine/engine.exe)
  foreach(case show_and_key video_panel config_dialog preview wav_playlist brush_resources unplayable_media video_codecs fit large_show stale_temp_dirs truncated_show blend_bytes text_blend clock signed_show installer installer_per_user monitors_one)
    add_test(NAME wine.${case}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine_test.sh ${case} ${PROJECT_BINARY_DIR} ${ZEMBRA_WIN32_BUILD})
    # 77: the case cannot run here (wav_playlist without PulseAudio).
    set_tests_properties(wine.${case} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
  endforeach()
endif()
