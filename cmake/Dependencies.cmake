# Every library the engine uses comes from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The C++ build of Lua: a script error unwinds the C++ frames it passes instead of jumping over them.
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1-c++)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)

find_library(TINYXML_LIBRARY NAMES tinyxml REQUIRED)
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(B64_LIBRARY NAMES b64 REQUIRED)
find_path(B64_INCLUDE_DIR b64/cencode.h REQUIRED)
find_path(STB_INCLUDE_DIR stb/stb_vorbis.h PATHS /usr/include REQUIRED)
# Debian builds the stb implementations into one library; the headers are then used as headers.
find_library(STB_LIBRARY NAMES stb REQUIRED)

add_library(kvx_deps_foundation INTERFACE)
target_link_libraries(kvx_deps_foundation INTERFACE Threads::Threads ${TINYXML_LIBRARY} ${B64_LIBRARY} PkgConfig::CJSON)
# Debian's tinyxml is built with STL support; the header must agree or the classes differ in layout.
target_compile_definitions(kvx_deps_foundation INTERFACE TIXML_USE_STL)
target_include_directories(kvx_deps_foundation INTERFACE ${TINYXML_INCLUDE_DIR} ${B64_INCLUDE_DIR})
add_library(kvx::deps_foundation ALIAS kvx_deps_foundation)

add_library(kvx_deps_render INTERFACE)
target_link_libraries(kvx_deps_render INTERFACE PkgConfig::GLES2 PkgConfig::SDL2)
add_library(kvx::deps_render ALIAS kvx_deps_render)

add_library(kvx_deps_graphics INTERFACE)
target_link_libraries(kvx_deps_graphics INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB Freetype::Freetype)
add_library(kvx::deps_graphics ALIAS kvx_deps_graphics)

add_library(kvx_deps_app INTERFACE)
target_link_libraries(kvx_deps_app INTERFACE PkgConfig::SDL2 ${STB_LIBRARY})
target_include_directories(kvx_deps_app INTERFACE ${STB_INCLUDE_DIR})
add_library(kvx::deps_app ALIAS kvx_deps_app)

add_library(kvx_deps_game INTERFACE)
target_link_libraries(kvx_deps_game INTERFACE PkgConfig::LUA51)
add_library(kvx::deps_game ALIAS kvx_deps_game)
