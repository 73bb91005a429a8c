# The program's libraries, one folder each, in an order where every room
# comes after the rooms it uses. The program's build and the fuzz project
# both add them from this one list.
set(RAROVAR_ROOMS runtime terminal interp itm engine frontend inputs gdal terrain propagation maps places contour study cli)

# Adds every room from the source tree at ROOT (a macro, so that what the
# rooms find stays visible to the tests and benchmarks added after them).
macro(rarovar_add_rooms root)
  foreach(room IN LISTS RAROVAR_ROOMS)
    add_subdirectory(${root}/${room} ${CMAKE_CURRENT_BINARY_DIR}/${room})
  endforeach()
endmacro()
