# Fails when a CMake file of the tree needs something (find_package,
# find_dependency, pkg_check_modules, pkg_search_module, find_library,
# find_program) whose Debian package packages.txt does not list, or lists
# only for the tests when a file outside tests/ and bench/ REQUIREs it.
#   cmake -DSOURCE=<tree> -P packages_test.cmake
# It first runs the same check on a small tree of its own that lacks one
# package of each kind, and fails unless that tree is refused for each.
cmake_minimum_required(VERSION 3.25)

# What CMake looks for, by the name CMake is given, and the Debian package
# that provides it ("a|b": either will do). An empty package: part of the
# toolchain or of this project, nothing to install.
set(KNOWN
    # find_package and find_dependency
    "CLI11=libcli11-dev" "nlohmann_json=nlohmann-json3-dev" "GeographicLib=libgeographiclib-dev"
    "GTest=libgtest-dev" "GMock=libgmock-dev" "benchmark=libbenchmark-dev" "tinyxml2=libtinyxml2-dev"
    "PNG=libpng-dev" "ZLIB=zlib1g-dev" "GDAL=libgdal-dev" "GEOS=libgeos-dev" "libzip=libzip-dev"
    "GSL=libgsl-dev" "PkgConfig=pkgconf|pkg-config" "CURL=libcurl4-openssl-dev" "SQLite3=libsqlite3-dev"
    "PROJ=libproj-dev" "EXPAT=libexpat1-dev" "LibXml2=libxml2-dev" "Python3=python3" "Git=git"
    "Threads=" "rarovar=" "GoogleTest="
    # pkg-config modules
    "pkg:libzip=libzip-dev" "pkg:geos=libgeos-dev" "pkg:gdal=libgdal-dev" "pkg:gsl=libgsl-dev"
    "pkg:tinyxml2=libtinyxml2-dev" "pkg:libpng=libpng-dev" "pkg:zlib=zlib1g-dev" "pkg:proj=libproj-dev"
    "pkg:sqlite3=libsqlite3-dev" "pkg:benchmark=libbenchmark-dev" "pkg:gtest=libgtest-dev"
    "pkg:geographiclib=libgeographiclib-dev" "pkg:cairo-pdf=libcairo2-dev" "pkg:librsvg-2.0=librsvg2-dev"
    # libraries, by the name find_library is given
    "lib:GeographicLib=libgeographiclib-dev" "lib:Geographic=libgeographiclib-dev" "lib:geos_c=libgeos-dev"
    "lib:geos=libgeos-dev" "lib:gdal=libgdal-dev" "lib:zip=libzip-dev" "lib:gsl=libgsl-dev"
    "lib:gslcblas=libgsl-dev" "lib:tinyxml2=libtinyxml2-dev" "lib:png=libpng-dev" "lib:z=zlib1g-dev"
    "lib:proj=libproj-dev" "lib:benchmark=libbenchmark-dev" "lib:gtest=libgtest-dev" "lib:m=" "lib:dl="
    "lib:pthread=" "lib:rt=" "lib:cairo=libcairo2-dev" "lib:rsvg-2=librsvg2-dev"
    # programs
    "bin:tmux=tmux" "bin:rsvg-convert=librsvg2-bin" "bin:chromium=chromium" "bin:chromium-browser=chromium"
    "bin:google-chrome=chromium" "bin:npm=npm" "bin:npx=npm" "bin:node=nodejs" "bin:nodejs=nodejs"
    "bin:clang=clang" "bin:clang++=clang" "bin:ninja=ninja-build" "bin:git=git" "bin:python3=python3"
    "bin:xmllint=libxml2-utils" "bin:ogrinfo=gdal-bin" "bin:ogr2ogr=gdal-bin" "bin:gdalinfo=gdal-bin"
    "bin:gdal_translate=gdal-bin" "bin:zip=zip" "bin:unzip=unzip" "bin:tidy=tidy" "bin:sh=" "bin:bash=" "bin:nm=binutils"
    "bin:pdftotext=poppler-utils" "bin:pdftoppm=poppler-utils" "bin:pdfinfo=poppler-utils")

# The options of the calls, which are not names to look up.
set(KEYWORDS
    REQUIRED QUIET CONFIG MODULE NO_MODULE OPTIONAL_COMPONENTS COMPONENTS EXACT GLOBAL IMPORTED_TARGET
    NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH NO_SYSTEM_ENVIRONMENT_PATH NO_DEFAULT_PATH NO_CACHE NAMES
    NAMES_PER_DIR HINTS PATHS PATH_SUFFIXES DOC ENV VALIDATOR REGISTRY_VIEW NO_CMAKE_FIND_ROOT_PATH)

# The package for `key` in `result`, or NOTFOUND.
function(debian_package key result)
  foreach(entry IN LISTS KNOWN)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} name)
    if(name STREQUAL key)
      math(EXPR from "${eq} + 1")
      string(SUBSTRING "${entry}" ${from} -1 package)
      set(${result} "${package}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} NOTFOUND PARENT_SCOPE)
endfunction()

# Checks the CMake files under `tree` against `tree`/packages.txt and sets
# `faults` to one line per fault.
function(check_tree tree faults)
  set(found "")
  file(STRINGS "${tree}/packages.txt" lines)
  set(program "")
  set(listed "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    if(line MATCHES "^[ \t]*(program|test)[ \t]+([^ \t]+)")
      list(APPEND listed "${CMAKE_MATCH_2}")
      if(CMAKE_MATCH_1 STREQUAL "program")
        list(APPEND program "${CMAKE_MATCH_2}")
      endif()
    endif()
  endforeach()

  # The tree's CMake files, leaving out build folders (any folder that holds
  # a CMakeCache.txt) and .git.
  file(GLOB_RECURSE caches "${tree}/*/CMakeCache.txt")
  set(builds "")
  foreach(cache IN LISTS caches)
    get_filename_component(dir "${cache}" DIRECTORY)
    list(APPEND builds "${dir}/")
  endforeach()
  file(GLOB_RECURSE files "${tree}/CMakeLists.txt" "${tree}/*.cmake" "${tree}/*.cmake.in")
  foreach(f IN LISTS files)
    set(skip OFF)
    foreach(b IN LISTS builds)
      string(FIND "${f}" "${b}" at)
      if(at EQUAL 0)
        set(skip ON)
      endif()
    endforeach()
    if(f MATCHES "/\\.git/" OR skip OR f STREQUAL CMAKE_CURRENT_LIST_FILE)
      continue()
    endif()
    file(RELATIVE_PATH rel "${tree}" "${f}")
    set(test_only OFF)
    if(rel MATCHES "^(tests|bench)/")
      set(test_only ON)
    endif()
    file(READ "${f}" text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    string(REGEX MATCHALL
           "(find_package|find_dependency|pkg_check_modules|pkg_search_module|find_library|find_program)[ \t\n]*\\([^)]*\\)"
           calls "${text}")
    foreach(call IN LISTS calls)
      string(REGEX MATCH "^([a-z_]+)[ \t\n]*\\(([^)]*)\\)" _ "${call}")
      set(command "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "[ \t\n]+" ";" args "${CMAKE_MATCH_2}")
      list(REMOVE_ITEM args "")
      list(LENGTH args n)
      if(n EQUAL 0)
        continue()
      endif()
      set(required OFF)
      if("REQUIRED" IN_LIST args)
        set(required ON)
      endif()
      # The names looked up, each with its prefix in KNOWN.
      set(names "")
      if(command MATCHES "^find_(package|dependency)$")
        list(GET args 0 name)
        set(names "${name}")
        set(prefix "")
      else()
        list(REMOVE_AT args 0)  # the variable or prefix set
        if(command MATCHES "^pkg_")
          set(prefix "pkg:")
        elseif(command STREQUAL "find_library")
          set(prefix "lib:")
        else()
          set(prefix "bin:")
        endif()
        foreach(a IN LISTS args)
          if(a IN_LIST KEYWORDS)
            # After HINTS, PATHS and the like come folders, not names.
            if(NOT a MATCHES "^(REQUIRED|QUIET|NAMES|NAMES_PER_DIR|GLOBAL|IMPORTED_TARGET|NO_CACHE)$")
              break()
            endif()
            continue()
          endif()
          string(REGEX REPLACE "[<>=].*" "" a "${a}")  # pkg-config versions: gdal>=3
          if(a MATCHES "^[A-Za-z0-9_.+-]+$")
            list(APPEND names "${a}")
          endif()
        endforeach()
      endif()
      # Any one of the names will do for find_library and find_program.
      set(choices "")
      set(unknown "")
      foreach(name IN LISTS names)
        debian_package("${prefix}${name}" package)
        if(package STREQUAL "NOTFOUND")
          list(APPEND unknown "${name}")
        else()
          string(REPLACE "|" ";" alternatives "${package}")
          list(APPEND choices ${alternatives})
          if(package STREQUAL "")
            set(choices "")
            set(unknown "")
            set(names "")
            break()
          endif()
        endif()
      endforeach()
      if(NOT names)
        continue()
      endif()
      list(REMOVE_DUPLICATES choices)
      list(JOIN names " " shown)
      list(JOIN unknown " " unknown)
      if(NOT choices)
        list(APPEND found "${rel}: ${command}(${unknown}): no Debian package known for it (add one to KNOWN in tests/cli/packages_test.cmake)")
        continue()
      endif()
      set(ok OFF)
      set(ok_for_program OFF)
      foreach(p IN LISTS choices)
        if(p IN_LIST listed)
          set(ok ON)
        endif()
        if(p IN_LIST program)
          set(ok_for_program ON)
        endif()
      endforeach()
      list(JOIN choices " or " wanted)
      if(NOT ok)
        list(APPEND found "${rel}: ${command}(${shown}) needs ${wanted}, which packages.txt does not list")
      elseif(required AND NOT test_only AND NOT ok_for_program AND NOT names MATCHES "^(GTest|GMock|benchmark)$")
        list(APPEND found "${rel}: ${command}(${shown}) is REQUIRED by the program's build: list ${wanted} as `program`, not `test`")
      endif()
    endforeach()
  endforeach()
  set(${faults} "${found}" PARENT_SCOPE)
endfunction()

# The check refuses a tree that lacks a package of each kind.
set(fixture "${CMAKE_CURRENT_BINARY_DIR}/packages_test_fixture")
file(REMOVE_RECURSE "${fixture}")
file(WRITE "${fixture}/packages.txt" "program cmake\ntest libgdal-dev\nprogram pkgconf\n")
file(WRITE "${fixture}/CMakeLists.txt"
     "find_package(Threads REQUIRED)\nfind_package(GDAL CONFIG REQUIRED)\n# find_package(GSL REQUIRED)\n")
file(WRITE "${fixture}/maps/CMakeLists.txt"
     "find_package(PkgConfig REQUIRED)\npkg_check_modules(GEOS REQUIRED IMPORTED_TARGET geos>=3.10)\n")
file(WRITE "${fixture}/tests/CMakeLists.txt"
     "find_program(BROWSER NAMES chromium chromium-browser)\nfind_library(Z_LIBRARY NAMES z PATHS /opt)\n"
     "find_package(FrobLib)\n")
file(WRITE "${fixture}/build/CMakeCache.txt" "")
file(WRITE "${fixture}/build/x.cmake" "find_package(NotLooked REQUIRED)\n")
check_tree("${fixture}" faults)
set(expected
    "CMakeLists.txt: find_package(GDAL) is REQUIRED by the program's build: list libgdal-dev as `program`, not `test`"
    "maps/CMakeLists.txt: pkg_check_modules(geos) needs libgeos-dev, which packages.txt does not list"
    "tests/CMakeLists.txt: find_program(chromium chromium-browser) needs chromium, which packages.txt does not list"
    "tests/CMakeLists.txt: find_library(z) needs zlib1g-dev, which packages.txt does not list"
    "tests/CMakeLists.txt: find_package(FrobLib): no Debian package known for it (add one to KNOWN in tests/cli/packages_test.cmake)")
list(SORT faults)
list(SORT expected)
if(NOT faults STREQUAL expected)
  string(REPLACE ";" "\n  " got "${faults}")
  message(FATAL_ERROR "the check of the fixture tree found:\n  ${got}")
endif()
file(REMOVE_RECURSE "${fixture}")

check_tree("${SOURCE}" faults)
if(faults)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "packages.txt does not cover what the CMake files need:\n  ${text}")
endif()
