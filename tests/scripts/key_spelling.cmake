# No settings key is spelled outside the show format's list: the engine, the
# dialog and the tools name every key by its constant (format/keys.h).
# tests/scripts/key_spelling.py says what looks like a key and what is not
# scanned (tests/, the studio's page).
find_program(PYTHON3 python3)
if(PYTHON3)
  add_test(NAME key_spelling
           COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/key_spelling.py ${PROJECT_SOURCE_DIR})
  # The checker itself, on small trees it writes.
  add_test(NAME key_spelling.checker
           COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/key_spelling_test.py)
  set_tests_properties(key_spelling key_spelling.checker PROPERTIES TIMEOUT 60)
endif()
