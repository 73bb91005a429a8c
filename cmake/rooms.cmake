# The program's libraries, one folder each, and the arrows between them:
# the one list. The program's build and the fuzz project both add the
# rooms from here, every room's links to the other rooms are made from
# these arrows and from nothing else, and tests/layout checks that the
# pictures of docs/ARCHITECTURE.md and the README draw the same arrows.
#
# The rooms in an order where every room comes after the rooms it uses.
set(RAROVAR_ROOMS runtime terminal interp itm engine frontend inputs loader gdal terrain propagation maps places
    contour study cli)

# What each room may include directly, besides itself. What those may
# include is allowed too (the links are PUBLIC, so the arrows are followed
# to the end).
set(RAROVAR_USES_runtime "")
set(RAROVAR_USES_terminal runtime)
set(RAROVAR_USES_interp runtime)
set(RAROVAR_USES_itm runtime)
set(RAROVAR_USES_engine interp runtime)
set(RAROVAR_USES_frontend engine terminal runtime)
set(RAROVAR_USES_inputs runtime)
set(RAROVAR_USES_loader "")
set(RAROVAR_USES_gdal loader)
set(RAROVAR_USES_terrain inputs gdal)
set(RAROVAR_USES_propagation engine itm terrain)
set(RAROVAR_USES_maps gdal loader)
set(RAROVAR_USES_places maps)
set(RAROVAR_USES_contour propagation terrain inputs maps places)
set(RAROVAR_USES_study contour maps loader)
set(RAROVAR_USES_cli runtime interp itm engine inputs loader gdal terrain propagation contour study maps places)

get_filename_component(RAROVAR_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
# The find modules of ours (cmake/Find*.cmake): GeographicLib.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

# Adds every room from the source tree at ROOT (a macro, so that what the
# rooms find stays visible to the tests and benchmarks added after them),
# then checks that no room links another room but along its arrows.
macro(rarovar_add_rooms root)
  foreach(room IN LISTS RAROVAR_ROOMS)
    add_subdirectory(${root}/${room} ${CMAKE_CURRENT_BINARY_DIR}/${room})
  endforeach()
  rarovar_check_room_links()
endmacro()

# rarovar_room(ROOM [SOURCE...]): the library rarovar_ROOM of the room in
# the current folder, a static library of the sources given, or an
# INTERFACE library when there are none. Its public headers are those under
# ROOM/include/ROOM/, seen by every room that links it; the headers beside
# the sources are its own (private). Both are included as "ROOM/x.h". It
# links the rooms its arrows point to, and the repository root is on no
# room's include path: an include across a missing arrow does not compile.
function(rarovar_room room)
  set(target rarovar_${room})
  if(ARGN)
    add_library(${target} STATIC ${ARGN})
    set(scope PUBLIC)
    rarovar_private_headers(${target} ${room})
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  endif()
  foreach(used IN LISTS RAROVAR_USES_${room})
    target_link_libraries(${target} ${scope} rarovar_${used})
  endforeach()
endfunction()

# rarovar_private_headers(TARGET ROOM): lets TARGET include the private
# headers of ROOM as "ROOM/x.h": a folder of the build holding one link,
# named ROOM, to the room's folder. (The repository root would do the same
# but would show every room's private headers at once.)
function(rarovar_private_headers target room)
  set(dir ${CMAKE_BINARY_DIR}/private_headers/${room})
  if(NOT IS_SYMLINK ${dir}/${room})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${RAROVAR_SOURCE_ROOT}/${room} ${dir}/${room} SYMBOLIC)
  endif()
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# A room that links another room outside its arrows (by hand, in its own
# CMakeLists) would widen its include path past them: refused here.
function(rarovar_check_room_links)
  set(room_targets "")
  foreach(room IN LISTS RAROVAR_ROOMS)
    list(APPEND room_targets rarovar_${room})
  endforeach()
  foreach(room IN LISTS RAROVAR_ROOMS)
    set(allowed "")
    foreach(used IN LISTS RAROVAR_USES_${room})
      list(APPEND allowed rarovar_${used})
    endforeach()
    get_target_property(type rarovar_${room} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links rarovar_${room} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links rarovar_${room} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      if(link IN_LIST room_targets AND NOT link IN_LIST allowed)
        list(JOIN RAROVAR_USES_${room} " " allowed_text)
        message(FATAL_ERROR "rarovar_${room} links ${link}, but ${room}/ may use only: ${allowed_text}")
      endif()
    endforeach()
  endforeach()
endfunction()
