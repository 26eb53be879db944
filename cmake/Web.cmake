# The browser build (emcmake cmake): the same engine and game, linked against libraries built
# for the browser by web/deps.sh (TILT_WEB_DEPS: its include/ and lib/) and emscripten's own
# OpenAL and WebGL 2. The art, sounds and materials come ready-made from a desktop build
# (TILT_WEB_ASSETS), since the tools that make them run on the build machine.
set(TILT_WEB_DEPS "" CACHE PATH "Bullet and SQLite built for the browser (web/deps.sh)")
set(TILT_WEB_ASSETS "" CACHE PATH "The built assets folder of a desktop build")
if(NOT EXISTS "${TILT_WEB_DEPS}/lib/libsqlite3.a")
  message(FATAL_ERROR "TILT_WEB_DEPS must name the folder web/deps.sh printed")
endif()
if(NOT EXISTS "${TILT_WEB_ASSETS}/materials")
  message(FATAL_ERROR "TILT_WEB_ASSETS must name a desktop build's assets folder")
endif()

# Headers the browser's C++ library lacks (web/include); its coroutines are the older,
# std::experimental ones, which clang 14 accepts with a warning.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# C++ exceptions are caught in the game (a failing game-services provider).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

function(tilt_web_lib name)
  add_library(${name} INTERFACE IMPORTED)
  foreach(lib ${ARGN})
    target_link_libraries(${name} INTERFACE ${TILT_WEB_DEPS}/lib/lib${lib}.a)
  endforeach()
endfunction()
tilt_web_lib(PkgConfig::BULLET BulletDynamics BulletCollision LinearMath)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE ${TILT_WEB_DEPS}/include/bullet)
tilt_web_lib(PkgConfig::SQLITE sqlite3)
target_include_directories(PkgConfig::SQLITE SYSTEM INTERFACE ${TILT_WEB_DEPS}/include)
tilt_web_lib(PkgConfig::OPENAL)
target_link_libraries(PkgConfig::OPENAL INTERFACE -lopenal)
# No SDL, libepoxy or EGL in the browser: the web platform files use the page directly.
tilt_web_lib(PkgConfig::SDL2)
tilt_web_lib(PkgConfig::EPOXY)
tilt_web_lib(PkgConfig::EGL)

# Header-only libraries from the build machine, without the rest of its /usr/include.
set(_host ${PROJECT_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${_host})
file(CREATE_LINK /usr/include/glm ${_host}/glm SYMBOLIC)
file(CREATE_LINK /usr/include/stb ${_host}/stb SYMBOLIC)
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${_host})
add_library(stb INTERFACE)
file(CREATE_LINK /usr/include/nlohmann ${_host}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_host})
target_include_directories(stb SYSTEM INTERFACE ${_host}/stb)
add_library(Threads::Threads INTERFACE IMPORTED)

set(TILT_ASSET_DIR /assets)
set(TILT_WEB_SITE ${PROJECT_BINARY_DIR}/site)

# The site: our page, the game's script and module, and the packed assets.
function(tilt_web_site target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME tiltball SUFFIX ".js"
                        RUNTIME_OUTPUT_DIRECTORY ${TILT_WEB_SITE})
  set(_lib ${PROJECT_SOURCE_DIR}/engine/platform/WebLibrary.js)
  set(_phone_lib ${PROJECT_SOURCE_DIR}/engine/platform/PhoneLibrary.js)
  set(_fonts /usr/share/fonts/truetype/dejavu)
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sEXPORTED_RUNTIME_METHODS=FS -lidbfs.js
    "SHELL:--js-library ${_lib}" "SHELL:--js-library ${_phone_lib}"
    "SHELL:--preload-file ${TILT_WEB_ASSETS}@/assets"
    "SHELL:--exclude-file '*.cmake'" "SHELL:--exclude-file CMakeFiles"
    # The text font, where the game looks for it on Debian (fonts-dejavu-core).
    "SHELL:--preload-file ${_fonts}/DejaVuSans.ttf@${_fonts}/DejaVuSans.ttf"
    "SHELL:--preload-file ${_fonts}/DejaVuSans-Bold.ttf@${_fonts}/DejaVuSans-Bold.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_lib} ${_phone_lib})
  # The home-screen icon in the sizes phones ask for, from the game's own icon drawing.
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(_icon ${PROJECT_SOURCE_DIR}/assets/ui/icon.svg)
  set(_icons)
  foreach(px 180 192 512)
    list(APPEND _icons COMMAND ${RSVG_CONVERT} -w ${px} -h ${px} ${_icon} -o ${TILT_WEB_SITE}/icons/icon-${px}.png)
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/index.html
            ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/phone.js
            ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest ${TILT_WEB_ASSETS}/ui/icon.png ${TILT_WEB_SITE}/
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TILT_WEB_SITE}/icons
    ${_icons}
    # Last: the offline copy's version is a hash of everything above.
    COMMAND ${CMAKE_COMMAND} -DSITE=${TILT_WEB_SITE} -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/sw.js
            -P ${PROJECT_SOURCE_DIR}/web/site-version.cmake
    VERBATIM)
  # The page's files are not linked in: a change to one alone still rebuilds the site.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html
               ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/phone.js ${PROJECT_SOURCE_DIR}/web/sw.js
               ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest)
endfunction()
