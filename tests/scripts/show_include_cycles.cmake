# No include circle among the files of src/show. A unit is a file name
# without its extension (logo.h and logo.cpp are the unit logo); unit A uses
# unit B when a file of A includes a header of B with #include "...". Units
# that use each other, directly or through others, are one part split over
# several names: the check lists every such circle and fails.
#
# Registered as a test per folder when this file is included by the tests'
# CMakeLists; run as the check itself with
#   cmake -DDIR=<folder> -DROOT=<include root> -P show_include_cycles.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
  if(NOT IS_DIRECTORY "${DIR}")
    message(FATAL_ERROR "show_include_cycles: no folder ${DIR}")
  endif()
  get_filename_component(_dir "${DIR}" ABSOLUTE)
  file(GLOB _files LIST_DIRECTORIES false "${_dir}/*.h" "${_dir}/*.hpp" "${_dir}/*.c" "${_dir}/*.cpp")
  set(_units "")
  foreach(_file IN LISTS _files)
    get_filename_component(_unit "${_file}" NAME_WLE)
    list(APPEND _units "${_unit}")
    # The units this file's unit uses, in _uses_<unit>.
    file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _included "${_line}")
      set(_path "")
      if(EXISTS "${_dir}/${_included}")
        set(_path "${_dir}/${_included}")
      elseif(ROOT AND EXISTS "${ROOT}/${_included}")
        set(_path "${ROOT}/${_included}")
      endif()
      if(_path STREQUAL "")
        continue()
      endif()
      get_filename_component(_path "${_path}" ABSOLUTE)
      get_filename_component(_includedDir "${_path}" DIRECTORY)
      if(NOT _includedDir STREQUAL _dir)
        continue()
      endif()
      get_filename_component(_usedUnit "${_path}" NAME_WLE)
      if(NOT _usedUnit STREQUAL _unit)
        list(APPEND "_uses_${_unit}" "${_usedUnit}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _units)

  # Units that use no unit still left cannot lie on a circle: take them away
  # until none is left to take. What stays lies on a circle or leads to one.
  set(_left ${_units})
  set(_removed TRUE)
  while(_removed)
    set(_removed FALSE)
    foreach(_unit IN LISTS _left)
      set(_usesLeft FALSE)
      foreach(_used IN LISTS "_uses_${_unit}")
        if(_used IN_LIST _left)
          set(_usesLeft TRUE)
          break()
        endif()
      endforeach()
      if(NOT _usesLeft)
        list(REMOVE_ITEM _left "${_unit}")
        set(_removed TRUE)
      endif()
    endforeach()
  endwhile()

  if(_left)
    # Every unit left uses another one left. Units that reach each other
    # form one circle; each is reported once, with its units.
    foreach(_unit IN LISTS _left)
      set(_reach "")
      set(_todo "${_unit}")
      while(_todo)
        list(POP_FRONT _todo _at)
        foreach(_used IN LISTS "_uses_${_at}")
          if(_used IN_LIST _left AND NOT _used IN_LIST _reach)
            list(APPEND _reach "${_used}")
            list(APPEND _todo "${_used}")
          endif()
        endforeach()
      endwhile()
      set("_reach_${_unit}" ${_reach})
    endforeach()
    set(_report "")
    set(_reported "")
    foreach(_unit IN LISTS _left)
      if(_unit IN_LIST _reported OR NOT _unit IN_LIST "_reach_${_unit}")
        continue()
      endif()
      set(_circle "")
      foreach(_other IN LISTS "_reach_${_unit}")
        if(_unit IN_LIST "_reach_${_other}")
          list(APPEND _circle "${_other}")
        endif()
      endforeach()
      list(SORT _circle)
      list(APPEND _reported ${_circle})
      string(REPLACE ";" ", " _text "${_circle}")
      string(APPEND _report "\n  include circle: ${_text}")
    endforeach()
    message(FATAL_ERROR "Units of ${_dir} that include each other:${_report}")
  endif()
  list(LENGTH _units _count)
  message(STATUS "${_count} units of ${_dir}, no include circle")
else()
  add_test(NAME show_include_cycles
           COMMAND ${CMAKE_COMMAND} -DDIR=${PROJECT_SOURCE_DIR}/src/show -DROOT=${PROJECT_SOURCE_DIR}/src
                   -P ${CMAKE_CURRENT_LIST_FILE})
  # The check finds a circle that is there: a uses b through its header, b's
  # source uses a.
  set(_fixture ${CMAKE_CURRENT_BINARY_DIR}/include_cycle_fixture/lib)
  file(WRITE ${_fixture}/a.h "#pragma once\n#include \"lib/b.h\"\n")
  file(WRITE ${_fixture}/b.h "#pragma once\n")
  file(WRITE ${_fixture}/b.cpp "#include \"lib/b.h\"\n#include \"lib/a.h\"\n")
  file(WRITE ${_fixture}/c.cpp "#include \"lib/a.h\"\n")
  add_test(NAME show_include_cycles.finds_a_circle
           COMMAND ${CMAKE_COMMAND} -DDIR=${_fixture} -DROOT=${CMAKE_CURRENT_BINARY_DIR}/include_cycle_fixture
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(show_include_cycles.finds_a_circle PROPERTIES
                       PASS_REGULAR_EXPRESSION "include circle: a, b\n")
endif()
