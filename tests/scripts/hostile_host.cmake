# The Linux host against a hostile or mistaken environment, under Xvfb.
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
find_program(CONVERT convert)
if(XVFB AND XDOTOOL AND CONVERT AND TARGET engine AND TARGET zembra-pack)
  foreach(case lock_unusable lock_shared_tmp kill_then_start dialog_signals short_clip)
    add_test(NAME hostile_host.${case}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/hostile_host_test.sh ${case} ${PROJECT_BINARY_DIR})
    set_tests_properties(hostile_host.${case} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
