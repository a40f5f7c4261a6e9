# The Linux engine without a display, and its command line.
if(TARGET engine AND TARGET zembra-pack)
  add_test(NAME linux_host.no_display
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/no_display_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(linux_host.no_display PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
