# Checks that each operation's handler lives in its manager's file:
#   cmake -DSOURCE_DIR=<tree> -P check_handlers.cmake
# A definition of handler::PfxName (PenSetInking, FrmDrawForm) in a source file of penlib/ must
# lie in a file named pfx_ops.cpp (pen_ops.cpp, frm_ops.cpp), the manager prefix in lower case.
# Fails with the list of what lies elsewhere.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P check_handlers.cmake")
endif()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/penlib/*.cpp)
list(SORT sources)
set(problems)
set(count 0)
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} definitions REGEX "^[A-Za-z].* handler::[A-Z][a-z]+[A-Z][A-Za-z]*\\(")
  get_filename_component(name ${source} NAME)
  foreach(line IN LISTS definitions)
    string(REGEX MATCH "handler::([A-Z][a-z]+)([A-Z][A-Za-z]*)\\(" found "${line}")
    set(manager "${CMAKE_MATCH_1}")
    string(TOLOWER "${manager}" prefix)
    math(EXPR count "${count} + 1")
    if(NOT name STREQUAL "${prefix}_ops.cpp")
      list(APPEND problems "${source}: handler::${manager}${CMAKE_MATCH_2} belongs in ${prefix}_ops.cpp")
    endif()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no handler definitions found below ${SOURCE_DIR}/penlib")
endif()
if(problems)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "handlers outside their manager's file:\n  ${text}")
endif()
message(STATUS "${count} handlers, each in its manager's file")
