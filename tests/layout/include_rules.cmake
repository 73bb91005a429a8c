# Every #include "room/..." of every room against the arrows of
# docs/ARCHITECTURE.md: a room includes itself and the rooms it may use,
# and nothing above it.
#   cmake -DSOURCE=... -P include_rules.cmake
cmake_minimum_required(VERSION 3.25)

# What each room may include directly, besides itself. What those may
# include is allowed too (the arrows are followed to the end).
set(uses_runtime "")
set(uses_interp runtime)
set(uses_itm runtime)
set(uses_engine interp runtime)
set(uses_terminal runtime)
set(uses_inputs runtime)
set(uses_terrain inputs)
set(uses_propagation engine itm terrain)
set(uses_maps "")
set(uses_places maps)
set(uses_contour propagation terrain inputs maps places)
set(uses_study contour maps)
set(uses_cli runtime interp itm engine inputs terrain propagation contour study maps places)
set(uses_frontend engine terminal runtime)
set(rooms runtime interp itm engine terminal inputs terrain propagation maps places contour study cli frontend)

# Rooms outside the engine see only its public headers.
set(engine_public rarovar.h limits.h)
set(engine_insiders engine frontend)

# The program entry, a few lines that start the form or the command line.
set(program_entry frontend/main.cpp)

function(closure room out)
  set(seen "")
  set(todo ${uses_${room}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      list(APPEND todo ${uses_${next}})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(faults "")
set(checked 0)
foreach(room ${rooms})
  if(NOT IS_DIRECTORY ${SOURCE}/${room})
    continue()  # a room still to come
  endif()
  closure(${room} allowed)
  list(APPEND allowed ${room})
  string(REPLACE ";" " " allowed_text "${allowed}")
  file(GLOB_RECURSE sources RELATIVE ${SOURCE} ${SOURCE}/${room}/*.h ${SOURCE}/${room}/*.cpp)
  list(REMOVE_ITEM sources ${program_entry})
  foreach(source ${sources})
    file(STRINGS ${SOURCE}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/([^\"]*)\".*" "\\1;\\2" parts "${line}")
      list(GET parts 0 target)
      list(GET parts 1 header)
      if(NOT target IN_LIST rooms)
        continue()  # tests/, tools/ and the libraries' own folders are not rooms
      endif()
      math(EXPR checked "${checked} + 1")
      if(NOT target IN_LIST allowed)
        list(APPEND faults "${source}: includes ${target}/${header}, but ${room}/ may use only ${allowed_text}")
      elseif(target STREQUAL "engine" AND NOT room IN_LIST engine_insiders AND NOT header IN_LIST engine_public)
        list(APPEND faults "${source}: includes engine/${header}, but outside the engine only engine/rarovar.h and engine/limits.h")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no include of one room by another was found under ${SOURCE}")
endif()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "includes against the arrows:\n${text}")
endif()
message(STATUS "${checked} includes between rooms follow the arrows")
