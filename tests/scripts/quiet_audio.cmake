# A show without a sound device prints one line about it, under Xvfb.
find_program(XVFB Xvfb)
if(XVFB AND TARGET engine AND TARGET zembra-pack)
  add_test(NAME quiet_audio.one_line
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/quiet_audio_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(quiet_audio.one_line PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
# FluidSynth's warnings of a MIDI track: one line, all of them with --verbose.
if(XVFB AND TARGET engine AND TARGET zembra-pack AND TARGET zembra-demo-media)
  add_test(NAME quiet_audio.fluidsynth
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/quiet_fluidsynth_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(quiet_audio.fluidsynth PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
endif()
