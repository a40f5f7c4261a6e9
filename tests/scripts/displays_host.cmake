# The Linux host on a desktop of two displays (Xorg's dummy driver with two
# RandR outputs), each case its own test with its own X server.
find_program(XORG Xorg)
find_program(XVFB Xvfb)
find_program(XRANDR xrandr)
find_program(XDOTOOL xdotool)
find_program(CONVERT convert)
# xwindow_helper comes with the Linux host tests, on the same condition
# and Xvfb.
if(XORG AND XVFB AND XRANDR AND XDOTOOL AND CONVERT AND TARGET engine)
  foreach(case key_on_second button_on_second key_on_primary move_across focus sigterm display_removed display_added
               mirror span each each_key_on_primary without_key)
    add_test(NAME linux_displays.${case}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/displays_test.sh ${case} ${PROJECT_BINARY_DIR}
                     $<TARGET_FILE:xwindow_helper>)
    set_tests_properties(linux_displays.${case} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
