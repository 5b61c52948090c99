# The browser build (emcmake, from scripts/build-web.sh): the game alone, with SDL2 and Dear ImGui
# built for the browser from Debian's source packages. Header-only libraries come from the
# machine's own packages through a folder of links, so no other system header is seen.
set(QL_WEB_SDL_PREFIX "" CACHE PATH "Where SDL2 for the browser is installed")
set(QL_WEB_IMGUI_DIR "" CACHE PATH "Dear ImGui's unpacked source package")
if(NOT EXISTS "${QL_WEB_SDL_PREFIX}/lib/libSDL2.a" OR NOT EXISTS "${QL_WEB_IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "The browser build needs QL_WEB_SDL_PREFIX and QL_WEB_IMGUI_DIR (run scripts/build-web.sh)")
endif()

set(QL_WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${QL_WEB_HEADERS})
foreach(pair "nlohmann=/usr/include/nlohmann" "glm=/usr/include/glm" "CLI=/usr/include/CLI" "stb=/usr/include/stb")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 target)
  if(NOT EXISTS ${target})
    message(FATAL_ERROR "${target} is missing (run scripts/install-deps.sh)")
  endif()
  if(NOT EXISTS ${QL_WEB_HEADERS}/${name})
    file(CREATE_LINK ${target} ${QL_WEB_HEADERS}/${name} SYMBOLIC)
  endif()
endforeach()

# What emscripten 3.1.6's C++ library lacks (coroutine types in std, floating-point to_chars).
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/platform/web/include)
# The frame tasks hand over from one coroutine to the next as tail calls.
add_compile_options(-mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)

add_library(nlohmann_json_web INTERFACE)
target_include_directories(nlohmann_json_web SYSTEM INTERFACE ${QL_WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_web)
add_library(glm_web INTERFACE)
target_include_directories(glm_web SYSTEM INTERFACE ${QL_WEB_HEADERS})
add_library(glm::glm ALIAS glm_web)
add_library(CLI11_web INTERFACE)
target_include_directories(CLI11_web SYSTEM INTERFACE ${QL_WEB_HEADERS})
add_library(CLI11::CLI11 ALIAS CLI11_web)
add_library(Threads::Threads INTERFACE IMPORTED)
# The engine names /usr/include/stb; here that folder is the link's.
set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} -isystem ${QL_WEB_HEADERS}/stb")
# The game catches what its parsers throw (a broken level, a broken settings file).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# SDL2 and Dear ImGui for the browser.
add_library(ql_web_sdl2 STATIC IMPORTED)
set_target_properties(ql_web_sdl2 PROPERTIES IMPORTED_LOCATION ${QL_WEB_SDL_PREFIX}/lib/libSDL2.a
                      INTERFACE_INCLUDE_DIRECTORIES ${QL_WEB_SDL_PREFIX}/include/SDL2)
set(d ${QL_WEB_IMGUI_DIR})
add_library(ql_web_imgui STATIC ${d}/imgui.cpp ${d}/imgui_draw.cpp ${d}/imgui_tables.cpp ${d}/imgui_widgets.cpp
                                ${d}/backends/imgui_impl_opengl3.cpp)
target_include_directories(ql_web_imgui SYSTEM PUBLIC ${d} ${d}/backends)
target_compile_definitions(ql_web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(ql_web_imgui PRIVATE -w)
unset(d)

add_subdirectory(engine)
add_subdirectory(game)
add_subdirectory(platform)
add_subdirectory(app)
