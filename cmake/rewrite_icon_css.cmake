# Copies the Bootstrap Icons style sheet with its font references stripped of their query
# string ("./fonts/bootstrap-icons.woff2?<hash>" becomes "./fonts/bootstrap-icons.woff2"):
# the static file route looks files up by the whole request target, so a query would find none.
#
#   cmake -DINPUT=<bootstrap-icons.css> -DOUTPUT=<rewritten copy> -P rewrite_icon_css.cmake

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DINPUT=<css> -DOUTPUT=<css> -P rewrite_icon_css.cmake")
endif()

file(READ "${INPUT}" css)
string(REGEX REPLACE "(\\./fonts/bootstrap-icons\\.woff2?)\\?[^\"')]*" "\\1" css "${css}")

# Refuse a style sheet whose font references no longer look as expected, rather than
# embedding one whose icons would not load.
foreach(font woff2 woff)
  string(FIND "${css}" "url(\"./fonts/bootstrap-icons.${font}\")" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${INPUT}: no reference to ./fonts/bootstrap-icons.${font} found")
  endif()
endforeach()
string(FIND "${css}" "bootstrap-icons.woff2?" query)
string(FIND "${css}" "bootstrap-icons.woff?" query2)
if(NOT query EQUAL -1 OR NOT query2 EQUAL -1)
  message(FATAL_ERROR "${INPUT}: a font reference still carries a query string")
endif()

file(WRITE "${OUTPUT}.tmp" "${css}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
