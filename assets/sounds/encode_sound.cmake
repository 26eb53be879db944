# One sound into the form the game ships: cmake -DWAV=in.wav -DOUT_DIR=dir -DNAME=name
# -DOGGENC=oggenc -DSTAMP=file -P encode_sound.cmake. Longer than a second: OUT_DIR/NAME.ogg,
# Ogg Vorbis at quality 3 with a fixed stream serial, so the same WAV gives the same bytes;
# otherwise the WAV is copied as OUT_DIR/NAME.wav. The other form is removed, so a sound that
# grows or shrinks past a second never ships twice.
foreach(v WAV OUT_DIR NAME OGGENC STAMP)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "encode_sound.cmake: ${v} is not set")
  endif()
endforeach()
file(SIZE "${WAV}" _size)
file(READ "${WAV}" _head LIMIT 44 HEX)
string(LENGTH "${_head}" _len)
if(_len LESS 88 OR NOT _head MATCHES "^52494646........57415645")
  message(FATAL_ERROR "encode_sound.cmake: ${WAV} is not a WAV file")
endif()
# Bytes per second: the fmt chunk's little-endian 32-bit field at byte 28.
string(SUBSTRING "${_head}" 56 8 _rate)
string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" _rate "${_rate}")
math(EXPR _rate "0x${_rate}")
if(_rate LESS_EQUAL 0)
  message(FATAL_ERROR "encode_sound.cmake: ${WAV} has no byte rate")
endif()
math(EXPR _data "${_size} - 44")
file(MAKE_DIRECTORY "${OUT_DIR}")
if(_data GREATER _rate)
  execute_process(COMMAND "${OGGENC}" --quiet --quality 3 --serial 1
                          -o "${OUT_DIR}/${NAME}.ogg.tmp" "${WAV}"
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    file(REMOVE "${OUT_DIR}/${NAME}.ogg.tmp")
    message(FATAL_ERROR "encode_sound.cmake: oggenc failed on ${WAV}")
  endif()
  file(RENAME "${OUT_DIR}/${NAME}.ogg.tmp" "${OUT_DIR}/${NAME}.ogg")
  file(REMOVE "${OUT_DIR}/${NAME}.wav")
else()
  file(COPY_FILE "${WAV}" "${OUT_DIR}/${NAME}.wav")
  file(REMOVE "${OUT_DIR}/${NAME}.ogg")
endif()
file(TOUCH "${STAMP}")
