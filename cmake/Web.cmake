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
  # The first screen's assets go into tiltball.data; the rest into the site's later.HASH.bin,
  # which the page fetches once the menu is up (web/split_assets.py). Done at every build (it
  # takes a moment); the stamp changes, and the link packs again, only when the first screen's
  # files do.
  set(_first ${PROJECT_BINARY_DIR}/first-assets)
  set(_stamp ${PROJECT_BINARY_DIR}/first-assets.stamp)
  add_custom_target(tilt_web_assets
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TILT_WEB_SITE}
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/web/split_assets.py ${TILT_WEB_ASSETS} ${TILT_WEB_SITE} ${_first} ${_stamp}
    BYPRODUCTS ${_stamp}
    COMMENT "Splitting the assets into the first screen's and the rest"
    VERBATIM)
  # The text fonts, where the game looks for them on Debian (fonts-dejavu-core), cut down to
  # the scripts a player's name is likely written in (Latin, Greek, Cyrillic, Armenian, Hebrew)
  # and the symbols: a fifth of their size.
  set(_subset ${PROJECT_BINARY_DIR}/fonts)
  set(_unicodes "U+0020-007E,U+00A0-052F,U+0530-058F,U+0590-05FF,U+1E00-1FFF,U+2000-2BFF,U+FB00-FB4F,U+FFFD")
  set(_font_files)
  foreach(f DejaVuSans DejaVuSans-Bold)
    add_custom_command(OUTPUT ${_subset}/${f}.ttf
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_subset}
      COMMAND /usr/bin/python3 -m fontTools.subset ${_fonts}/${f}.ttf --unicodes=${_unicodes}
              --layout-features=* --output-file=${_subset}/${f}.ttf
      DEPENDS ${_fonts}/${f}.ttf
      COMMENT "Cutting ${f}.ttf down for the browser"
      VERBATIM)
    list(APPEND _font_files ${_subset}/${f}.ttf)
  endforeach()
  add_custom_target(tilt_web_fonts DEPENDS ${_font_files})
  add_dependencies(${target} tilt_web_assets tilt_web_fonts)
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB
    -sENVIRONMENT=web,node -sEXIT_RUNTIME=0 -sEXPORTED_RUNTIME_METHODS=FS -lidbfs.js
    "SHELL:--js-library ${_lib}" "SHELL:--js-library ${_phone_lib}"
    "SHELL:--preload-file ${_first}@/assets"
    "SHELL:--preload-file ${_subset}/DejaVuSans.ttf@${_fonts}/DejaVuSans.ttf"
    "SHELL:--preload-file ${_subset}/DejaVuSans-Bold.ttf@${_fonts}/DejaVuSans-Bold.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_lib} ${_phone_lib} ${_stamp} ${_font_files})
  # The home-screen icon in the sizes phones ask for, from the game's own icon drawing.
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(_icon ${PROJECT_SOURCE_DIR}/assets/ui/icon.svg)
  set(_icons)
  foreach(px 180 192 512)
    list(APPEND _icons COMMAND ${RSVG_CONVERT} -w ${px} -h ${px} ${_icon} -o ${TILT_WEB_SITE}/icons/icon-${px}.png)
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/phone.js
            ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest ${TILT_WEB_ASSETS}/ui/icon.png ${TILT_WEB_SITE}/
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TILT_WEB_SITE}/icons
    ${_icons}
    # Last: the page, told the sizes of the code and the first screen, and the offline copy's
    # version, a hash of everything above.
    COMMAND ${CMAKE_COMMAND} -DSITE=${TILT_WEB_SITE} -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/sw.js
            -DPAGE=${PROJECT_SOURCE_DIR}/web/index.html -P ${PROJECT_SOURCE_DIR}/web/site-version.cmake
    VERBATIM)
  # The page's files are not linked in: a change to one alone still rebuilds the site.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html
               ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/phone.js ${PROJECT_SOURCE_DIR}/web/sw.js
               ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest)
endfunction()
