# The libraries the engine links, built for WebAssembly from their Debian
# sources (scripts/web-sources.sh fetches them into DS_WEB_SOURCES). They get
# the same target names the desktop build finds through pkg-config and
# find_package, so the module list in CMakeLists.txt is the same for both.
set(DS_WEB_SOURCES "${CMAKE_SOURCE_DIR}/build/web-src" CACHE PATH "Unpacked library sources for the web build")
foreach(lib pugixml libspng zlib libdeflate)
  if(NOT EXISTS "${DS_WEB_SOURCES}/${lib}/.unpacked")
    message(FATAL_ERROR "The web build needs the ${lib} sources in ${DS_WEB_SOURCES}/${lib}: run scripts/web-sources.sh")
  endif()
endforeach()

# Header-only libraries come from the Debian packages the desktop build uses;
# only their own folders are put on the include path (not /usr/include, whose
# C library headers are not emscripten's).
set(DS_WEB_HEADERS "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${DS_WEB_HEADERS}")
foreach(dir nlohmann stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup-deps.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${DS_WEB_HEADERS}/${dir}" SYMBOLIC)
endforeach()

# Third-party code: its own warnings are not ours to fix.
function(ds_web_lib name)
  cmake_parse_arguments(L "" "" "SOURCES;INCLUDES;DEFINES;DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} SYSTEM PUBLIC ${L_INCLUDES})
  target_compile_definitions(${name} PUBLIC ${L_DEFINES})
  target_compile_options(${name} PRIVATE -w)
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

set(Z "${DS_WEB_SOURCES}/zlib")
ds_web_lib(ds_web_zlib
  SOURCES ${Z}/adler32.c ${Z}/crc32.c ${Z}/deflate.c ${Z}/inffast.c ${Z}/inflate.c
          ${Z}/inftrees.c ${Z}/trees.c ${Z}/zutil.c ${Z}/compress.c ${Z}/uncompr.c
  INCLUDES ${Z})
ds_web_lib(ds_web_spng
  SOURCES ${DS_WEB_SOURCES}/libspng/spng/spng.c
  INCLUDES ${DS_WEB_SOURCES}/libspng/spng
  DEFINES SPNG_STATIC
  DEPS ds_web_zlib)
file(GLOB DEFLATE_SRCS ${DS_WEB_SOURCES}/libdeflate/lib/*.c)
ds_web_lib(ds_web_deflate
  SOURCES ${DEFLATE_SRCS}
  INCLUDES ${DS_WEB_SOURCES}/libdeflate)
ds_web_lib(ds_web_pugixml
  SOURCES ${DS_WEB_SOURCES}/pugixml/src/pugixml.cpp
  INCLUDES ${DS_WEB_SOURCES}/pugixml/src)
add_library(ds_web_headers INTERFACE)
target_include_directories(ds_web_headers SYSTEM INTERFACE "${DS_WEB_HEADERS}")

add_library(PkgConfig::DEFLATE ALIAS ds_web_deflate)
add_library(PkgConfig::SPNG ALIAS ds_web_spng)
add_library(PkgConfig::ZLIB ALIAS ds_web_zlib)
add_library(pugixml::pugixml ALIAS ds_web_pugixml)
add_library(nlohmann_json::nlohmann_json ALIAS ds_web_headers)
