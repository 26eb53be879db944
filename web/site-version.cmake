# Writes the site's service worker with this build's version: a hash over the site's files, so
# that any change to the game gives the cache a new name. cmake -DSITE=DIR -DTEMPLATE=sw.js -P
file(READ "${SITE}/later.json" _later)
string(REGEX MATCH "later\\.[0-9a-f]+\\.bin" TILT_LATER_BUNDLE "${_later}")
foreach(f index.html page.js phone.js tiltball.js tiltball.wasm tiltball.data manifest.webmanifest icon.png later.json)
  file(SHA256 "${SITE}/${f}" _h)
  string(APPEND _all "${f}=${_h}\n")
endforeach()
string(SHA256 _version "${_all}")
string(SUBSTRING "${_version}" 0 16 TILT_SITE_VERSION)
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
