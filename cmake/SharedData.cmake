# px_find_shared_data(<found_var>)
# The tests' shared data folder (fixtures, the MusicXML schema, the beat models): the one named
# with -DPARTIVOX_SHARED_DIR, else the folder "shared" beside the checkout, or beside the main
# checkout when this one is a git worktree. Sets PARTIVOX_SHARED_DIR to it (absolute), and
# <found_var> to TRUE when it holds what the tests read, else to FALSE and px_shared_lack to
# the first thing it lacks.
set(PARTIVOX_SHARED_DIR "" CACHE PATH "The shared data folder; empty: the folder 'shared' beside the checkout")
function(px_find_shared_data found_var)
  set(probe "${PARTIVOX_SHARED_DIR}")
  if("${probe}" STREQUAL "" OR "${probe}" STREQUAL "${CMAKE_SOURCE_DIR}/../shared")
    set(probe ${CMAKE_SOURCE_DIR}/../shared)
    find_package(Git QUIET)
    if(NOT EXISTS ${probe} AND GIT_EXECUTABLE)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-common-dir
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git_common
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
      if(NOT git_failed AND git_common)
        get_filename_component(main_checkout "${git_common}" DIRECTORY)
        if(EXISTS ${main_checkout}/../shared)
          set(probe ${main_checkout}/../shared)
        endif()
      endif()
    endif()
  endif()
  get_filename_component(probe "${probe}" ABSOLUTE)
  set(PARTIVOX_SHARED_DIR ${probe} PARENT_SCOPE)
  foreach(needed fixtures/beats/beat_clip_72.flac schemas/musicxml-3.0/musicxml-local.xsd models/downbeats)
    if(NOT EXISTS ${probe}/${needed})
      set(px_shared_lack ${needed} PARENT_SCOPE)
      set(${found_var} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${found_var} TRUE PARENT_SCOPE)
endfunction()
