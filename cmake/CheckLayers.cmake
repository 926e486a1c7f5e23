# The layer check: every include of the system's own code and of the tool is held against the
# table below, so that a lower layer never includes a higher one. Run as a test (tests/), or by
# hand: cmake -DKVT_SOURCE_DIR=<source tree> -P cmake/CheckLayers.cmake
#
# A folder may include its own headers and those of the folders its row names, each by its
# folder ("reslib/ldrfile.h"), the tool's as "kvt_rlb/show.h". Above
# platform/, no folder includes a host header (POSIX, curses, Linux): the host is reached
# through the platform's seams.
cmake_minimum_required(VERSION 3.25)
if(NOT KVT_SOURCE_DIR)
  message(FATAL_ERROR "KVT_SOURCE_DIR is not set")
endif()

# folder | the folders it may use
set(KVT_LAYERS
  "src/platform|platform"
  "src/reslib|reslib platform"
  "src/config|config reslib platform"
  "src/forms|forms platform"
  "src/ui|ui forms config reslib platform"
  "src/editor|editor ui forms config reslib platform"
  "src/updater|updater config reslib platform"
  "tools/kvt_rlb|kvt_rlb config reslib platform")
# Folders whose files include their own headers by bare name: none.
set(KVT_BARE_NAMES "")
# Includes that go against the table today, each with the file that has it. A row here is a
# debt: it is taken out when the include is.
set(KVT_LAYER_EXCEPTIONS "")
# Host headers that only platform/ includes.
set(KVT_HOST_HEADERS
  "^(unistd|fcntl|dirent|termios|signal|poll|pwd|grp|dlfcn|pthread|spawn|glob|ftw|libgen)\\.h$"
  "^(sys|linux|asm|netinet|arpa)/"
  "^n?cursesw?\\.h$" "^ncursesw?/" "^term\\.h$" "^errno\\.h$" "^cerrno$" "^csignal$")

set(problems "")
foreach(row IN LISTS KVT_LAYERS)
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  list(FIND KVT_BARE_NAMES "${folder}" bareIndex)
  file(GLOB_RECURSE files RELATIVE "${KVT_SOURCE_DIR}"
       "${KVT_SOURCE_DIR}/${folder}/*.h" "${KVT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT files)
    list(APPEND problems "${folder}: no files (is the table out of date?)")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${KVT_SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      if(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(name "${CMAKE_MATCH_1}")
        if(name MATCHES "^([a-z_0-9]+)/")
          set(top "${CMAKE_MATCH_1}")
          list(FIND allowed "${top}" allowedIndex)
          if(allowedIndex LESS 0 AND NOT "${file}|${name}" IN_LIST KVT_LAYER_EXCEPTIONS)
            list(APPEND problems "${file}: includes \"${name}\", but ${folder} may not use ${top}/")
          endif()
        elseif(bareIndex LESS 0 AND NOT "${file}|${name}" IN_LIST KVT_LAYER_EXCEPTIONS)
          list(APPEND problems "${file}: includes \"${name}\" by a bare name, not by its folder")
        endif()
      elseif(line MATCHES "include[ \t]*<([^>]+)>" AND NOT folder STREQUAL "src/platform")
        set(name "${CMAKE_MATCH_1}")
        foreach(pattern IN LISTS KVT_HOST_HEADERS)
          if(name MATCHES "${pattern}")
            list(APPEND problems "${file}: includes the host header <${name}> above platform/")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endforeach()

# Every folder of src/ has its row.
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${KVT_SOURCE_DIR}" "${KVT_SOURCE_DIR}/src/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${KVT_SOURCE_DIR}/${folder}")
    set(found FALSE)
    foreach(row IN LISTS KVT_LAYERS)
      if(row MATCHES "^${folder}\\|")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND problems "${folder}: no row in the layer table")
    endif()
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The layers are broken:\n  ${text}")
endif()
message(STATUS "Every include follows the layer table.")
