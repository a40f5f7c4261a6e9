# A show listed for xscreensaver and started as xscreensaver starts it, under
# Xvfb. Uses the Linux host tests' window helper.
if(TARGET xwindow_helper AND TARGET zembra-pack AND TARGET engine)
  foreach(case root preview)
    add_test(NAME xscreensaver_host.${case}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/xscreensaver_host_test.sh ${case}
                     ${PROJECT_BINARY_DIR} $<TARGET_FILE:xwindow_helper>)
    set_tests_properties(xscreensaver_host.${case} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
