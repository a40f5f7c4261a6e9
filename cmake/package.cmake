# The Debian package (./build.sh package, cpack): the engine, zembra-pack,
# zembra-render, the Windows engine when it has been built, the demo show,
# the manual pages, the README and the docs. Linux builds with the tools
# only.
include(GNUInstallDirs)

# Manual pages from their scdoc sources, compressed as Debian installs them.
find_program(ZEMBRA_SCDOC scdoc)
set(ZEMBRA_MAN_PAGES zembra.1 zembra-pack.1 zembra-render.1 zembra-manifest.5)
if(ZEMBRA_SCDOC)
  set(_man_outputs)
  foreach(page ${ZEMBRA_MAN_PAGES})
    set(_src ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd)
    set(_out ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND sh -c "\"$0\" < \"$1\" | gzip -9n > \"$2\"" ${ZEMBRA_SCDOC} ${_src} ${_out}
      DEPENDS ${_src}
      VERBATIM)
    list(APPEND _man_outputs ${_out})
    string(REGEX REPLACE ".*\\." "" _section ${page})
    install(FILES ${_out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section})
  endforeach()
  add_custom_target(zembra-man ALL DEPENDS ${_man_outputs})
else()
  message(STATUS "scdoc not found: no manual pages (./build.sh deps installs it)")
endif()

# The Debian changelog, compressed where dpkg and lintian look for it. Its
# newest entry is the project's version, which the package carries.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog _changelog_top LIMIT_COUNT 1)
string(REGEX MATCH "^zembra \\(([^)]+)\\)" _ "${_changelog_top}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is '${CMAKE_MATCH_1}', the project's version ${PROJECT_VERSION}: add an entry")
endif()
set(_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/changelog ${_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(zembra-changelog ALL DEPENDS ${_changelog})

# The demo show, packed onto this build's engine. A sanitizer build's engine
# is too big to carry a show, and a fuzzing build makes no package.
if(NOT ZEMBRA_SANITIZE AND NOT ZEMBRA_FUZZ)
  set(_demo_media ${PROJECT_BINARY_DIR}/packaging/demo-media)
  set(_demo ${PROJECT_BINARY_DIR}/packaging/demo.scr)
  add_custom_command(OUTPUT ${_demo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_demo_media}
    COMMAND $<TARGET_FILE:zembra-demo-media> ${_demo_media}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/demo/demo.toml ${_demo_media}/demo.toml
    COMMAND $<TARGET_FILE:zembra-pack> build ${_demo_media}/demo.toml -o ${_demo} --engine $<TARGET_FILE:engine>
    DEPENDS engine zembra-pack zembra-demo-media ${PROJECT_SOURCE_DIR}/demo/demo.toml
    VERBATIM)
  add_custom_target(zembra-demo-show ALL DEPENDS ${_demo})
  install(PROGRAMS ${_demo} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zembra)
endif()

# The Windows engine (tools/CMakeLists.txt), when ./build.sh win32 has made
# it, where zembra-pack build --engine windows finds it. build.sh configures
# again before every build, so an engine built after the last configure is
# found at the next one.
if(EXISTS ${ZEMBRA_WIN32_ENGINE})
  install(FILES ${ZEMBRA_WIN32_ENGINE} DESTINATION ${CMAKE_INSTALL_DATADIR}/zembra/windows)
else()
  message(STATUS "no Windows engine at ${ZEMBRA_WIN32_ENGINE}: the package carries none")
endif()

# Zembra Studio's entry in the desktop's menus (its page is installed with
# the tools).
install(FILES packaging/zembra-studio.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

install(FILES README.md docs/manifest.md docs/example.toml packaging/copyright ${_changelog}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zembra)
install(DIRECTORY docs/example/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zembra/example
        FILES_MATCHING PATTERN "*.jpg" PATTERN "*.mid" PATTERN "*.avi")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zembra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Zembra developers")
set(CPACK_PACKAGE_CONTACT "Zembra developers <zembra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen-saver engine that plays shows appended to it")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "One engine executable plays every show that is appended to a copy of it:
 a start-up picture, a slideshow with 39 transition effects, up to 11
 animated logos, a music playlist and a looping video clip. zembra-pack
 builds such a screen saver from a TOML manifest, for Linux or Windows, and
 lists it for xscreensaver; zembra-render plays a show without a screen and
 writes its pictures.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# zembra-render's export loads its libraries when it starts (tools/), so
# their packages are named here; shlibdeps adds the rest. A package that a
# packaged program also links comes from shlibdeps (with its version), so
# that Depends names every package once: which ones, the packaging step
# works out from the programs as built (packaging/cpack_depends.cmake).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ZEMBRA_RENDER_EXPORT_PACKAGES}")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/cpack_depends.cmake CONTENT
"# Made by cmake/package.cmake; read by cpack.
set(_programs \"$<TARGET_FILE:engine>\" \"$<TARGET_FILE:zembra-pack>\" \"$<TARGET_FILE:zembra-render>\")
set(_depends \"\")
foreach(_pair ${ZEMBRA_RENDER_EXPORT_SONAMES})
  string(REPLACE \"=\" \";\" _pair \"\${_pair}\")
  list(GET _pair 0 _package)
  list(GET _pair 1 _soname)
  string(REPLACE \".\" \"\\\\.\" _pattern \"\${_soname}\")
  set(_linked FALSE)
  foreach(_program \${_programs})
    execute_process(COMMAND objdump -p \${_program} OUTPUT_VARIABLE _dynamic ERROR_QUIET)
    if(_dynamic MATCHES \"NEEDED +\${_pattern}\\n\")
      set(_linked TRUE)
    endif()
  endforeach()
  if(NOT _linked)
    list(APPEND _depends \${_package})
  endif()
endforeach()
list(JOIN _depends \", \" CPACK_DEBIAN_PACKAGE_DEPENDS)
")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/cpack_depends.cmake)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
