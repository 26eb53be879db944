# Ships a transparent picture: FROM (a full-colour PNG outside the assets folder) becomes TO with
# a palette of at most 256 colours and alpha (pngquant), which is a third of the bytes or less and
# looks the same where the game draws it. Where no palette keeps it close enough (pngquant's
# quality floor), or the palette would not be smaller, TO is FROM as it is.
#   cmake -DPNGQUANT=... -DFROM=in.png -DTO=out.png -P quantise.cmake
# The same FROM gives the same TO, byte for byte, with the same pngquant (no metadata is kept, and
# its result does not depend on the number of threads it runs on).
foreach(v PNGQUANT FROM TO)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "quantise.cmake needs -D${v}=...")
  endif()
endforeach()
set(tmp "${TO}.tmp")
file(REMOVE "${tmp}")
execute_process(
  COMMAND "${PNGQUANT}" --strip --speed 1 --quality 85-100 --skip-if-larger --force --output "${tmp}" -- "${FROM}"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 AND EXISTS "${tmp}")
  file(RENAME "${tmp}" "${TO}")
elseif(rc EQUAL 98 OR rc EQUAL 99)
  # 98: the palette picture would be larger; 99: no palette is close enough. Kept as drawn.
  file(REMOVE "${tmp}")
  file(COPY_FILE "${FROM}" "${TO}")
else()
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "pngquant could not make ${TO} from ${FROM} (${rc}): ${err}")
endif()
