# zembra-pack xscreensaver --install and --uninstall with Debian's
# xscreensaver under Xvfb, as an ordinary user.
find_program(XVFB Xvfb)
find_program(CONVERT convert)
if(XVFB AND CONVERT AND TARGET engine AND TARGET zembra-pack)
  add_test(NAME xscreensaver_install.select
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/xscreensaver_install_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(xscreensaver_install.select PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
