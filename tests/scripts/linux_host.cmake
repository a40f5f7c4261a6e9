# The Linux host under Xvfb: the engine's real window, input, audio and
# video, each case its own test with its own X server.
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
find_program(CONVERT convert)
if(XVFB AND XDOTOOL AND CONVERT AND TARGET engine)
  add_executable(xwindow_helper ${CMAKE_CURRENT_SOURCE_DIR}/host/xwindow_helper.c)
  target_link_libraries(xwindow_helper PRIVATE PkgConfig::X11)
  # The Wine tests watch a pixel of the screen through it.
  add_executable(xpixel_watch ${CMAKE_CURRENT_SOURCE_DIR}/host/xpixel_watch.c)
  target_link_libraries(xpixel_watch PRIVATE PkgConfig::X11)
  foreach(case show_and_key mouse_threshold second_instance window_id sigterm disk_audio disk_audio_playlist people_media opus_module unplayable_media no_audio video_panel preview config_dialog config_during_show photo_folder)
    add_test(NAME linux_host.${case}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/linux_host_test.sh ${case}
                     ${PROJECT_BINARY_DIR} $<TARGET_FILE:xwindow_helper>)
    set_tests_properties(linux_host.${case} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
