# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails on a colour value or a settings key written into a screen: colours
# come from Theme.qml, the one file allowed to hold them, and settings are
# read and written through typed C++ operations.
#   cmake -DFILES=a.qml|b.qml -P check_theme.cmake
if(NOT DEFINED FILES OR "${FILES}" STREQUAL "")
  message(FATAL_ERROR "check_theme: FILES is not set")
endif()
string(REPLACE "|" ";" files "${FILES}")

# A hex colour, a colour made by a Qt function, or a quoted colour name.
set(color_names
  aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown
  burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan
  darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid
  darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet
  deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro
  ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki
  lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow
  lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray
  lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine
  mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise
  mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab
  orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru
  pink plum powderblue purple red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell
  sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan teal thistle tomato
  transparent turquoise violet wheat white whitesmoke yellow yellowgreen)
list(JOIN color_names "|" names)
set(color_pattern "\"#[0-9A-Fa-f]+\"|Qt\\.(rgba|hsla|hsva|lighter|darker|tint)\\(|\"(${names})\"")
set(key_pattern "\"(ip_mdf|model|txCount|rxCount|zoneInfo|displayInfo|sourceInfo)\"")

set(found 0)
list(LENGTH files count)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  # One list entry per line: the list separator and brackets (which would
  # hide separators) become harmless characters first.
  file(READ "${file}" text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT name STREQUAL "Theme.qml" AND line MATCHES "${color_pattern}")
      message(STATUS "${file}:${line_number}: a colour outside Theme.qml: ${CMAKE_MATCH_0}")
      math(EXPR found "${found} + 1")
    endif()
    if(line MATCHES "${key_pattern}")
      message(STATUS "${file}:${line_number}: a settings key: ${CMAKE_MATCH_0}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "check_theme: ${found} colour value(s) or settings key(s) in the screens (above); ${count} files checked")
endif()
message(STATUS "check_theme: ${count} files, no colour value outside Theme.qml, no settings key")
