# The JPEG control's fuzz target replayed over its seed corpus and the
# findings kept from fuzzing, without libFuzzer: part of the normal test run.
add_executable(jpgimg_fuzz_replay
               ${PROJECT_SOURCE_DIR}/fuzz/jpgimg_fuzz.cpp
               ${PROJECT_SOURCE_DIR}/fuzz/jpgimg_fuzz_replay.cpp)
target_link_libraries(jpgimg_fuzz_replay PRIVATE zembra_show zembra_warnings)
add_test(NAME jpgimg_fuzz_regression
         COMMAND jpgimg_fuzz_replay ${CMAKE_CURRENT_SOURCE_DIR}/data/jpeg-corpus)
set_tests_properties(jpgimg_fuzz_regression PROPERTIES TIMEOUT 300)
