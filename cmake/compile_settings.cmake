# The language, the default build type and the flags every build of the
# code shares: the program's and the fuzz project's.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# Single-precision results must be the same on every machine: no fused
# multiply-add contraction, and never -ffast-math.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
