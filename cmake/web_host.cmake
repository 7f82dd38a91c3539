# The web host: the game compiled to WebAssembly as game.js + game.wasm, the
# assets packed into game.data, and the page (index.html) that loads them.
# host/web/README.md says how the pieces meet.
file(GLOB_RECURSE HOST_SRCS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/host/common/*.cpp ${CMAKE_SOURCE_DIR}/host/headless/*.cpp ${CMAKE_SOURCE_DIR}/host/web/*.cpp)
list(FILTER HOST_SRCS EXCLUDE REGEX "/host/web/web_(main|rand|memcpy)\\.cpp$")
add_library(ds_host STATIC ${HOST_SRCS})
target_link_libraries(ds_host PUBLIC ds_game)

set(WEB_DIR ${CMAKE_SOURCE_DIR}/host/web)
add_executable(game ${WEB_DIR}/web_main.cpp ${WEB_DIR}/web_rand.cpp ${WEB_DIR}/web_memcpy.cpp)
set_source_files_properties(${WEB_DIR}/web_memcpy.cpp PROPERTIES COMPILE_OPTIONS "-fno-builtin;-mbulk-memory")
target_link_libraries(game PRIVATE ds_host)
# The assets keep their folder name, so "res" resolves from the app's folder /app.
target_link_options(game PRIVATE
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/res@/app/res"
  "SHELL:--js-library ${WEB_DIR}/web_library.js"
  "SHELL:--pre-js ${WEB_DIR}/pre.js"
  -lidbfs.js
  -sMODULARIZE=1 -sEXPORT_NAME=createDrawingSchool
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ccall,callMain,UTF8ToString
  -sINVOKE_RUN=0)
set_property(TARGET game APPEND PROPERTY LINK_DEPENDS
  ${WEB_DIR}/web_library.js ${WEB_DIR}/pre.js)
# A change to any asset repacks the data file.
file(GLOB_RECURSE RES_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*)
set_property(TARGET game APPEND PROPERTY LINK_DEPENDS ${RES_FILES})

# The page, its warm-up worker and its server sit beside the program in the
# build folder (copied again whenever one of them changes).
foreach(f index.html serve.py warmup.js warmup.txt)
  configure_file(${WEB_DIR}/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
endforeach()

# The browser tests (tests/web): Chromium through playwright-core, against
# this build and the desktop program of the default preset.
set(DS_DESKTOP_PROGRAM "${CMAKE_SOURCE_DIR}/build/default/drawing-school" CACHE FILEPATH
    "The desktop program whose frames the browser tests compare with")
enable_testing()
file(GLOB WEB_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/*.test.mjs)
foreach(t ${WEB_TESTS})
  get_filename_component(tname ${t} NAME_WE)
  add_test(NAME web_${tname} COMMAND ${CMAKE_SOURCE_DIR}/tests/web/run.sh ${tname}.test.mjs)
  set_tests_properties(web_${tname} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
    ENVIRONMENT "DS_WEB_DIR=${CMAKE_BINARY_DIR};DS_DESKTOP_PROGRAM=${DS_DESKTOP_PROGRAM};DS_TEST_OUT=${CMAKE_BINARY_DIR}/browser-test/${tname}")
endforeach()
