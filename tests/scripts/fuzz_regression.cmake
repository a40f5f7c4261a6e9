# The JPEG control's fuzz target replayed over its seed corpus and the
# findings kept from fuzzing, without libFuzzer: part of the normal test run.
add_executable(jpgimg_fuzz_replay
               ${PROJECT_SOURCE_DIR}/fuzz/jpgimg_fuzz.cpp
               ${PROJECT_SOURCE_DIR}/fuzz/jpgimg_fuzz_replay.cpp)
target_link_libraries(jpgimg_fuzz_replay PRIVATE zembra_show zembra_warnings)
add_test(NAME jpgimg_fuzz_regression
         COMMAND jpgimg_fuzz_replay ${CMAKE_CURRENT_SOURCE_DIR}/data/jpeg-corpus)
set_tests_properties(jpgimg_fuzz_regression PROPERTIES TIMEOUT 300)

# The other fuzz targets, each replayed over its corpus in tests/data.
# make_fuzz_corpora writes the seeds (with the tests' show builder).
add_executable(make_fuzz_corpora ${PROJECT_SOURCE_DIR}/fuzz/make_fuzz_corpora.cpp)
target_link_libraries(make_fuzz_corpora PRIVATE zembra_test_support zembra_warnings)
foreach(target media package show manifest registry)
  add_executable(${target}_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/${target}_fuzz.cpp
                 ${PROJECT_SOURCE_DIR}/fuzz/fuzz_replay.cpp)
  target_link_libraries(${target}_fuzz_replay PRIVATE zembra_warnings)
  set(_each "")
  if(target STREQUAL "show")
    set(_each "--each-in-child")
  endif()
  add_test(NAME ${target}_fuzz_regression
           COMMAND ${target}_fuzz_replay ${_each} ${CMAKE_CURRENT_SOURCE_DIR}/data/${target}-corpus)
  set_tests_properties(${target}_fuzz_regression PROPERTIES TIMEOUT 300)
endforeach()
target_link_libraries(media_fuzz_replay PRIVATE zembra_platform_mediafiles)
target_link_libraries(package_fuzz_replay PRIVATE zembra_show zembra_platform_headless)
target_link_libraries(show_fuzz_replay PRIVATE zembra_show zembra_platform_headless)
target_link_libraries(manifest_fuzz_replay PRIVATE zembra_packlib)
target_link_libraries(registry_fuzz_replay PRIVATE zembra_platform)
