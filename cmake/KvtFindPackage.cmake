# kvt_find_package(NAME DEBIAN PACKAGE [find_package arguments...]): find_package, and where
# the package cannot be found, a stop that names the Debian package that provides it and the
# set-up that installs it.
macro(kvt_find_package name)
  cmake_parse_arguments(_kvt_fp "" "DEBIAN" "" ${ARGN})
  if(NOT ${name}_FOUND)
    find_package(${name} ${_kvt_fp_UNPARSED_ARGUMENTS} QUIET)
  endif()
  string(TOUPPER ${name} _kvt_fp_upper)
  if(NOT ${name}_FOUND AND NOT ${_kvt_fp_upper}_FOUND)
    message(FATAL_ERROR
      "${name} was not found: it comes with the Debian package ${_kvt_fp_DEBIAN}.\n"
      "As root: apt-get install ${_kvt_fp_DEBIAN} (setup/deps.sh installs what the build "
      "needs). Without root: unpack the package into a prefix and name it in "
      "CMAKE_PREFIX_PATH (README.md, \"Without root\").")
  endif()
endmacro()
