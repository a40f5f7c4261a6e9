# Signing a Windows .scr with osslsigncode (tests/host/sign_test.sh).
find_program(OSSLSIGNCODE osslsigncode)
find_program(OPENSSL openssl)
set(ZEMBRA_WIN32_BUILD ${PROJECT_SOURCE_DIR}/build-win32)
if(OSSLSIGNCODE AND OPENSSL AND TARGET zembra-pack AND TARGET zembra-render)
  add_test(NAME sign.build COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/sign_test.sh ${PROJECT_BINARY_DIR} ${ZEMBRA_WIN32_BUILD})
  set_tests_properties(sign.build PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
