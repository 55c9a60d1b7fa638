# Unity builds (CMAKE_UNITY_BUILD=ON, as test.sh builds): a target's sources are compiled a batch
# at a time, one file after another in one translation unit. Names with internal linkage then
# share a scope; the few files whose private names still clash with another file's are compiled
# on their own, listed here relative to the source folder.
include(${CMAKE_CURRENT_LIST_DIR}/UnityBuildAlone.cmake)

# kvx_unity_sources(target): marks the target's sources that must be compiled alone.
function(kvx_unity_sources target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(relative IN_LIST KVX_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
