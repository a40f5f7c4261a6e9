# The GTK dialog's layout under Xvfb at GDK_SCALE 1 and 2.
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
find_program(CONVERT convert)
if(XVFB AND XDOTOOL AND CONVERT AND TARGET engine)
  foreach(scale 1 2)
    add_test(NAME linux_host.dialog_layout_scale${scale}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/dialog_layout_test.sh ${scale} ${PROJECT_BINARY_DIR})
    set_tests_properties(linux_host.dialog_layout_scale${scale} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
