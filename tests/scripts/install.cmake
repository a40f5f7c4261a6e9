# cmake --install into a temporary prefix, and the installed tools at work.
if(TARGET engine AND TARGET zembra-pack AND TARGET zembra-render AND TARGET zembra-demo-media)
  add_test(NAME install.prefix
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install.prefix PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
