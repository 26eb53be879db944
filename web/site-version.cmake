# Writes the site's page (PAGE, index.html) with the sizes of the code and the first screen's
# files, which the loading screen counts against (a compressed answer's Content-Length is not the
# size the page receives), then the site's service worker with this build's version: a hash over
# the site's files, so that any change to the game gives the cache a new name.
#   cmake -DSITE=DIR -DTEMPLATE=sw.js -DPAGE=index.html -P site-version.cmake
file(SIZE "${SITE}/tiltball.wasm" TILT_WASM_BYTES)
file(SIZE "${SITE}/tiltball.data" TILT_DATA_BYTES)
configure_file("${PAGE}" "${SITE}/index.html" @ONLY)
file(READ "${SITE}/later.json" _later)
string(REGEX MATCH "later\\.[0-9a-f]+\\.bin" TILT_LATER_BUNDLE "${_later}")
foreach(f index.html page.js phone.js tiltball.js tiltball.wasm tiltball.data manifest.webmanifest icon.png later.json)
  file(SHA256 "${SITE}/${f}" _h)
  string(APPEND _all "${f}=${_h}\n")
endforeach()
string(SHA256 _version "${_all}")
string(SUBSTRING "${_version}" 0 16 TILT_SITE_VERSION)
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
