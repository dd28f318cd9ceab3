# px_add_library(<name> <folder> DEPS <targets...>)
# One static library per folder: every .cpp below the folder is part of it, so adding a
# file needs no build change. The project root is the include root ("model/notes/Note.h").
function(px_add_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c
    ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.ui
    ${CMAKE_SOURCE_DIR}/${folder}/*.qrc)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    # Written only when its text changes: a rewrite at each configure would rebuild the
    # library and relink everything that uses it.
    file(CONFIGURE OUTPUT ${stub} CONTENT "// ${name} has no sources yet.\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# px_add_test_folder(<folder> DEPS <targets...>)
# One GoogleTest executable per folder of tests/, each test case its own CTest test.
function(px_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE px_testmain ${ARG_DEPS})
  target_compile_definitions(${target} PRIVATE
    PX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PX_SHARED_DIR="${PARTIVOX_SHARED_DIR}"
    PX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Listing the tests starts the executable: a sanitizer build (PX_TEST_TIME_FACTOR) starts slower.
  math(EXPR discovery_limit "60 * ${PX_TEST_TIME_FACTOR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${folder}
    DISCOVERY_TIMEOUT ${discovery_limit})
endfunction()
