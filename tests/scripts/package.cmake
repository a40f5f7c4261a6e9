# The Debian package made from this build, installed into an empty root with
# dpkg, used there and purged.
if(TARGET engine AND TARGET zembra-pack AND TARGET zembra-render AND TARGET zembra-demo-show)
  add_test(NAME package.deb
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/package_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(package.deb PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()

# The manual pages render and describe every option the programs' --help
# names.
if(TARGET zembra-man AND TARGET zembra-pack AND TARGET zembra-render AND TARGET engine)
  add_test(NAME manpages.options COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/manpages_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(manpages.options PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)
endif()
