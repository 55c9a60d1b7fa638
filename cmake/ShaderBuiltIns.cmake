# The engine's built-in shader sources, taken from the shipped shader files at configure time:
# a shipped shader that is damaged on a player's disk still has its same source in the program,
# and the two cannot drift apart (an edited shader configures the build again).
function(kvx_shader_built_ins target)
  file(GLOB shader_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/engine/kvx_*.shader)
  list(SORT shader_files)
  set(entries "")
  foreach(file IN LISTS shader_files)
    get_filename_component(name ${file} NAME)
    file(READ ${file} text)
    string(APPEND entries "    {\"${name}\", R\"kvxshader(${text})kvxshader\"},\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shader_files})
  set(folder ${CMAKE_BINARY_DIR}/generated/render)
  file(CONFIGURE OUTPUT ${folder}/KCShaderBuiltInTable.inc
       CONTENT "// Made by cmake/ShaderBuiltIns.cmake from resources/engine/kvx_*.shader.\n${entries}" @ONLY)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
