# Makes the build id a replay carries: a digest of the game's sources (every file named in
# LIST, with its path) and of the compiler and its flags, after a prefix naming the platform
# ("desktop-", "web-"). Run at build time (cmake -P) whenever one of those files changes; the
# output is rewritten only when the id changes.
#   -DLIST=file with one source path a line  -DROOT=source root  -DOUT=header to write
#   -DPREFIX=desktop|web  -DCOMPILER=id, version and flags
file(STRINGS "${LIST}" _files)
set(_all "${PREFIX}\n${COMPILER}\n")
foreach(f ${_files})
  if(EXISTS "${f}")
    file(SHA256 "${f}" _h)
    file(RELATIVE_PATH _rel "${ROOT}" "${f}")
    string(APPEND _all "${_rel} ${_h}\n")
  endif()
endforeach()
string(SHA256 _digest "${_all}")
string(SUBSTRING "${_digest}" 0 16 _short)
set(_text "// Made by cmake/BuildId.cmake at build time.\n#define TILT_BUILD_ID \"${PREFIX}-${_short}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
else()
  set(_old "")
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUT}" "${_text}")
endif()
