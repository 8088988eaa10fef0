# Runs the room check on small trees of its own and expects each refused with its message:
#   cmake -DCHECK=<check_rooms.cmake> -DWORK_DIR=<scratch folder> -P check_rooms_refusals.cmake
# Each tree has the rooms `low/` (may include nothing) and `high/` (may include `low/`) and one
# source file with the include under test.
cmake_minimum_required(VERSION 3.25)

set(table "## Rooms and who may include whom

| room | what it is | may include |
|---|---|---|
| `low/` | the bottom | nothing |
| `high/` | above it | `low/` |
")

# case, the file, its include, what the check says ("" for a tree it passes)
set(cases
  allowed    high/user.cpp "\"low/low.h\""          ""
  dots       high/user.cpp "\"../low/low.h\""       "includes ../low/low.h, written with . or .."
  dot        high/user.cpp "\"./user.h\""           "includes ./user.h, written with . or .."
  angle_dots high/user.cpp "<low/../high/user.h>"   "written with . or .."
  not_rooted high/user.cpp "\"sub/low.h\""          "written neither from the tree's root nor by a bare name"
  upwards    low/user.cpp  "\"high/user.h\""        "but low/ may not include high/"
  angle      low/user.cpp  "<high/user.h>"          "but low/ may not include high/"
)

set(failures)
while(cases)
  list(POP_FRONT cases name file include expected)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/DEVELOPERS.md "${table}")
  file(WRITE ${tree}/low/low.h "#pragma once\n")
  file(WRITE ${tree}/low/sub/low.h "#pragma once\n")
  file(WRITE ${tree}/high/user.h "#pragma once\n")
  file(WRITE ${tree}/${file} "#include ${include}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT code EQUAL 0)
      list(APPEND failures "${name}: refused, but the table allows it:\n${out}")
    endif()
  else()
    string(FIND "${out}" "${expected}" at)
    if(code EQUAL 0 OR at EQUAL -1)
      list(APPEND failures "${name}: expected a refusal saying \"${expected}\", got:\n${out}")
    endif()
  endif()
endwhile()
if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "every tree checked as the table says")
