# The Windows engine under Wine at 96 and 144 DPI.
find_program(WINE wine)
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
set(ZEMBRA_WIN32_BUILD ${PROJECT_SOURCE_DIR}/build-win32)
if(WINE AND XVFB AND XDOTOOL AND EXISTS ${ZEMBRA_WIN32_BUILD}/src/engine/engine.exe)
  foreach(case manifest saver_pixels dialog)
    add_test(NAME wine_dpi.${case}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine_dpi_test.sh ${case} ${PROJECT_BINARY_DIR} ${ZEMBRA_WIN32_BUILD})
    set_tests_properties(wine_dpi.${case} PROPERTIES TIMEOUT 240)
  endforeach()
endif()
