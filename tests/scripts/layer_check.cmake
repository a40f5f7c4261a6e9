# Every include of the engine and the tools points down a layer: the table
# in tests/scripts/layer_check.py names, for each folder, the folders it may
# include. The includes are resolved as the build resolves them: beside the
# including file, then under src/ and tools/, and under tests/support/, so
# that a shipped program reaching into the tests' kit shows as an edge.
find_program(PYTHON3 python3)
if(PYTHON3)
  add_test(NAME layer_check
           COMMAND ${PYTHON3} -B ${CMAKE_CURRENT_SOURCE_DIR}/scripts/layer_check.py -I src -I tools -I tests/support
                   src tools
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # The checker itself, on small trees it writes.
  add_test(NAME layer_check.checker
           COMMAND ${PYTHON3} -B ${CMAKE_CURRENT_SOURCE_DIR}/scripts/layer_check_test.py)
  set_tests_properties(layer_check layer_check.checker PROPERTIES TIMEOUT 60)
endif()
