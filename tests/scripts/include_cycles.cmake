# No two units of these directories include each other, directly or through
# other units (tests/scripts/include_cycles.py says what a unit is). The
# includes are resolved as the build resolves them: beside the including
# file, then under src/ and tools/. Every folder of the engine and the tools
# is checked, with its sub-folders.
set(ZEMBRA_CIRCLE_FREE_DIRS src tools)
find_program(PYTHON3 python3)
if(PYTHON3)
  add_test(NAME include_cycles
           COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/include_cycles.py -I src -I tools ${ZEMBRA_CIRCLE_FREE_DIRS}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # The checker itself, on small trees it writes.
  add_test(NAME include_cycles.checker
           COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/include_cycles_test.py)
  set_tests_properties(include_cycles include_cycles.checker PROPERTIES TIMEOUT 60)
endif()
