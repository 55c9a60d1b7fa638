include(${CMAKE_CURRENT_LIST_DIR}/UnityBuild.cmake)

# kvx_layer(folder DEPS ... [PROGRAM_ONLY files...]): a static library of every .cpp below the
# layer's folder, named after the folder ("game/world" makes game_world), but for the files the
# game program compiles itself (given relative to the repository). Headers are included
# relative to the repository root ("foundation/KFString.h").
function(kvx_layer folder)
  cmake_parse_arguments(L "" "" "DEPS;PROGRAM_ONLY" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  foreach(file IN LISTS L_PROGRAM_ONLY)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    kvx_unity_sources(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    # A layer not written yet still exists, so the layers above can name it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()
