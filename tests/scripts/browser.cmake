# Zembra Studio in Debian's chromium, driven by playwright-core (pinned in
# tests/browser/package-lock.json and installed by `npm ci` into the build
# tree by the first test).
find_program(NODE node)
find_program(NPM npm)
find_program(CHROMIUM chromium PATHS /usr/bin NO_DEFAULT_PATH)
find_program(FFPROBE ffprobe)
find_program(CONVERT convert)
if(NODE AND NPM AND CHROMIUM AND FFPROBE AND CONVERT AND TARGET zembra-pack)
  set(_browser ${PROJECT_BINARY_DIR}/tests/browser)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/browser/package.json ${_browser}/package.json COPYONLY)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/browser/package-lock.json ${_browser}/package-lock.json COPYONLY)
  add_test(NAME browser.npm_ci COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error WORKING_DIRECTORY ${_browser})
  set_tests_properties(browser.npm_ci PROPERTIES FIXTURES_SETUP browser_modules TIMEOUT 300)
  foreach(_case drag_reorder effect_preview build_linux build_windows export_video missing_picture choose_folder two_tabs motion_path screenshot)
    add_test(NAME browser.${_case} COMMAND ${NODE} ${CMAKE_CURRENT_SOURCE_DIR}/browser/studio.test.mjs ${_case})
    set_tests_properties(browser.${_case} PROPERTIES FIXTURES_REQUIRED browser_modules TIMEOUT 300
      SKIP_RETURN_CODE 77
      ENVIRONMENT "ZEMBRA_BUILD=${PROJECT_BINARY_DIR};ZEMBRA_BROWSER_MODULES=${_browser}/node_modules;ZEMBRA_WINDOWS_ENGINE=${ZEMBRA_WIN32_ENGINE};ZEMBRA_SCREENSHOT=${_browser}/studio.png")
  endforeach()
else()
  message(STATUS "browser tests left out: they need node, npm, chromium, ffprobe and convert")
endif()
