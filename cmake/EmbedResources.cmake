# emberwatch_embed_resources(<target> FOLDER <dir> NAME <CppFunctionName>
#                            [ICON_SIZES <pixels>...])
#
# Builds every file under <dir> (relative to the current source folder) into
# <target>. A source generated at build time defines
#   toolkit::EmbeddedFiles <CppFunctionName>();
# (platform/toolkit/EmbeddedFiles.h) holding each file's path relative to
# <dir> and its bytes: exactly the file's, except for SVG art (.svg), which is
# rendered at build time (rsvg-convert) so that the program needs no SVG
# renderer. An SVG file is built in, under its own path, as an icon file
# (.ico layout) holding its renderings at each of the art scales below (its
# own size first), so that the program draws it sharp at any scale from the
# rendering that covers it; one that <dir>/index.xml names as an <icon>
# holds one PNG per ICON_SIZES size instead, square, when sizes are given. Editing a file regenerates the source; adding or removing one
# re-runs the configure step first, as does editing index.xml when ICON_SIZES
# are given. Call it in the folder that creates <target>; the target must see
# EmbeddedFiles.h (link emberwatch_toolkit). Files whose real path lies
# outside <dir> (symbolic links leading out) are left out.
#
# The build runs this same file with `cmake -P` to write the source.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# The scales SVG art is rendered at: 1x and 2x are the screens' common
# scales, and from 2x and 3x the scales between them come out closest to a
# rendering of their own (bench/README.md has the figures).
set(_EMBERWATCH_ART_SCALES 1x 2x 3x)

# Sets <out_var> to whether <file>, links resolved, lies inside <folder>.
function(_emberwatch_embed_is_inside folder file out_var)
  file(REAL_PATH "${folder}" real_folder)
  file(REAL_PATH "${file}" real_file)
  cmake_path(IS_PREFIX real_folder "${real_file}" NORMALIZE inside)
  if(inside AND NOT IS_DIRECTORY "${real_file}" AND NOT real_file STREQUAL real_folder)
    set(${out_var} TRUE PARENT_SCOPE)
  else()
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Sets <out_var> to <bytes_hex> (two hex digits a byte) as a C++ string
# literal of escaped bytes, so binary data survives, one "..." line per 64
# bytes. Bytes are escaped eight per match: CMake's regex costs per match.
function(_emberwatch_embed_literal bytes_hex out_var)
  string(LENGTH "${bytes_hex}" length)
  math(EXPR body_length "${length} / 16 * 16")
  string(SUBSTRING "${bytes_hex}" 0 ${body_length} body)
  string(SUBSTRING "${bytes_hex}" ${body_length} -1 tail)
  string(REPEAT "[0-9a-f]" 128 line)
  string(REGEX REPLACE "(${line})" "\\1\"\n    \"" body "${body}")
  string(REPEAT "([0-9a-f][0-9a-f])" 8 eight_bytes)
  set(eight_escaped "")
  foreach(group RANGE 1 8)
    string(APPEND eight_escaped "\\\\x\\${group}")
  endforeach()
  string(REGEX REPLACE "${eight_bytes}" "${eight_escaped}" body "${body}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" tail "${tail}")
  set(${out_var} "\"${body}${tail}\"" PARENT_SCOPE)
endfunction()

# Sets <out_var> to <value> as <count> bytes in hex, least significant first.
function(_emberwatch_embed_little_endian value count out_var)
  set(hex "")
  foreach(byte RANGE 1 ${count})
    math(EXPR low "${value} % 256 + 256" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${low}" 3 2 low)
    string(TOLOWER "${low}" low)
    string(APPEND hex "${low}")
    math(EXPR value "${value} / 256")
  endforeach()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

# Where the PNG rendering of the SVG file <path> at <size> lies (pixels
# square, or a scale of its own size such as "2x"), in <rendered_dir>.
function(_emberwatch_embed_rendering rendered_dir path size out_var)
  set(${out_var} "${rendered_dir}/${path}.${size}.png" PARENT_SCOPE)
endfunction()

# Sets <out_var> to the bytes (in hex) of an icon file holding the PNG
# renderings of <path> at each of <sizes>: a six-byte header (reserved, type 1
# for icons, count), one sixteen-byte entry per picture (width and height
# modulo 256, 0 for 256, no palette, one plane, 32 bits, byte count, offset),
# the pictures.
function(_emberwatch_embed_icon_hex rendered_dir path sizes out_var)
  list(LENGTH sizes count)
  _emberwatch_embed_little_endian(${count} 2 count_hex)
  set(directory "00000100${count_hex}")
  set(pictures "")
  math(EXPR offset "6 + 16 * ${count}")
  foreach(size IN LISTS sizes)
    _emberwatch_embed_rendering("${rendered_dir}" "${path}" ${size} png)
    file(READ "${png}" png_hex HEX)
    string(LENGTH "${png_hex}" png_hex_length)
    math(EXPR png_length "${png_hex_length} / 2")
    # The width and height of the PNG header, big-endian from byte 16 on.
    string(SUBSTRING "${png_hex}" 38 2 width_hex)
    string(SUBSTRING "${png_hex}" 46 2 height_hex)
    _emberwatch_embed_little_endian(${png_length} 4 length_hex)
    _emberwatch_embed_little_endian(${offset} 4 offset_hex)
    string(APPEND directory "${width_hex}${height_hex}000001002000${length_hex}${offset_hex}")
    string(APPEND pictures "${png_hex}")
    math(EXPR offset "${offset} + ${png_length}")
  endforeach()
  set(${out_var} "${directory}${pictures}" PARENT_SCOPE)
endfunction()

# Sets <out_var> to the bytes (in hex) built in for <path> under FOLDER, an
# SVG file's from its renderings in RENDERED; those in <icons> are icons.
function(_emberwatch_embed_bytes_hex path icons out_var)
  if(NOT path MATCHES "\\.svg$")
    file(READ "${FOLDER}/${path}" bytes_hex HEX)
  elseif(path IN_LIST icons)
    _emberwatch_embed_icon_hex("${RENDERED}" "${path}" "${ICON_SIZES}" bytes_hex)
  else()
    _emberwatch_embed_icon_hex("${RENDERED}" "${path}" "${_EMBERWATCH_ART_SCALES}" bytes_hex)
  endif()
  set(${out_var} "${bytes_hex}" PARENT_SCOPE)
endfunction()

# Script mode: FOLDER, LIST (a file holding the paths relative to FOLDER as a
# CMake list), ICONS (a file holding the paths of the SVG files built in as
# icons), ICON_SIZES (their sizes, comma-separated), RENDERED (the folder of
# the SVG files' renderings), NAME, OUTPUT.
function(_emberwatch_embed_write_source)
  file(READ "${LIST}" paths)
  file(READ "${ICONS}" icons)
  string(REPLACE "," ";" ICON_SIZES "${ICON_SIZES}")
  list(LENGTH paths count)
  file(WRITE "${OUTPUT}"
    "// Generated by cmake/EmbedResources.cmake as toolkit::${NAME}(); edits are lost.\n"
    "#include <array>\n\n#include \"EmbeddedFiles.h\"\n\nnamespace toolkit {\nnamespace {\n\n")
  set(entries "")
  set(index 0)
  foreach(path IN LISTS paths)
    _emberwatch_embed_is_inside("${FOLDER}" "${FOLDER}/${path}" inside)
    if(NOT inside)
      message(FATAL_ERROR "${FOLDER}/${path} is not a file inside ${FOLDER}")
    endif()
    _emberwatch_embed_bytes_hex("${path}" "${icons}" bytes_hex)
    _emberwatch_embed_literal("${bytes_hex}" bytes_literal)
    string(HEX "${path}" path_hex)
    _emberwatch_embed_literal("${path_hex}" path_literal)
    # The path shown for the reader only; unusual characters must not end the comment.
    string(REGEX REPLACE "[^A-Za-z0-9._/ -]" "_" shown "${path}")
    file(APPEND "${OUTPUT}" "// ${shown}\nconstexpr char kFile${index}[] =\n    ${bytes_literal};\n\n")
    string(APPEND entries "    {${path_literal}, {kFile${index}, sizeof(kFile${index}) - 1}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(APPEND "${OUTPUT}"
    "constexpr std::array<EmbeddedFile, ${count}> kFiles{{\n${entries}}};\n\n"
    "}  // namespace\n\n"
    "EmbeddedFiles ${NAME}();\n\n"
    "EmbeddedFiles ${NAME}() { return kFiles; }\n\n"
    "}  // namespace toolkit\n")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  _emberwatch_embed_write_source()
  return()
endif()

include_guard(GLOBAL)

# Writes <content> to <file> unless it holds it already, so that a file the
# build depends on changes only when its content does.
function(_emberwatch_embed_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old_content)
    if(old_content STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

# Sets <out_var> to the files that <folder>/index.xml names in <icon> entries.
function(_emberwatch_embed_icon_paths folder out_var)
  set(paths "")
  set(index "${folder}/index.xml")
  if(EXISTS "${index}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${index}")
    file(READ "${index}" text)
    string(REGEX MATCHALL "<[Ii][Cc][Oo][Nn][ \t\r\n][^>]*>" entries "${text}")
    foreach(entry IN LISTS entries)
      if(entry MATCHES "[ \t\r\n]file[ \t\r\n]*=[ \t\r\n]*(\"([^\"]*)\"|'([^']*)')")
        list(APPEND paths "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
      endif()
    endforeach()
  endif()
  set(${out_var} "${paths}" PARENT_SCOPE)
endfunction()

# Adds the build step that renders the SVG <file> to <png>, at <size>
# (pixels square, or a scale of its own size such as "2x").
function(_emberwatch_embed_render file png size)
  find_program(EMBERWATCH_RSVG_CONVERT rsvg-convert REQUIRED)
  if(size MATCHES "^([0-9]+)x$")
    set(size_options --zoom ${CMAKE_MATCH_1})
  else()
    set(size_options --width ${size} --height ${size})
  endif()
  get_filename_component(png_dir "${png}" DIRECTORY)
  add_custom_command(
    OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${png_dir}"
    COMMAND "${EMBERWATCH_RSVG_CONVERT}" ${size_options} --output "${png}" "${file}"
    DEPENDS "${file}"
    COMMENT "Rendering ${file} for embedding"
    VERBATIM)
endfunction()

function(emberwatch_embed_resources target)
  cmake_parse_arguments(ARG "" "FOLDER;NAME" "ICON_SIZES" ${ARGN})
  if(NOT ARG_NAME MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "emberwatch_embed_resources: NAME '${ARG_NAME}' is not a C++ name")
  endif()
  cmake_path(SET folder NORMALIZE "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}")
  if(ARG_FOLDER STREQUAL "" OR NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "emberwatch_embed_resources: FOLDER '${ARG_FOLDER}' is not a folder")
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "emberwatch_embed_resources: call it where ${target} is created")
  endif()
  foreach(size IN LISTS ARG_ICON_SIZES)
    if(NOT size MATCHES "^[1-9][0-9]*$" OR size GREATER 256)
      message(FATAL_ERROR "emberwatch_embed_resources: icon size '${size}' is not 1 to 256 pixels")
    endif()
  endforeach()
  set(icons "")
  if(ARG_ICON_SIZES)
    _emberwatch_embed_icon_paths("${folder}" icons)
  endif()

  set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  set(rendered_dir "${generated_dir}/${target}_${ARG_NAME}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/*")
  set(inputs "")
  set(paths "")
  set(svg_icons "")
  foreach(file IN LISTS files)
    _emberwatch_embed_is_inside("${folder}" "${file}" inside)
    if(NOT inside)
      message(WARNING "emberwatch_embed_resources: ${file} leads outside ${folder}; not embedded")
      continue()
    endif()
    file(RELATIVE_PATH path "${folder}" "${file}")
    list(APPEND paths "${path}")
    if(NOT path MATCHES "\\.svg$")
      list(APPEND inputs "${file}")
      continue()
    endif()
    set(sizes ${_EMBERWATCH_ART_SCALES})
    if(path IN_LIST icons)
      set(sizes ${ARG_ICON_SIZES})
      list(APPEND svg_icons "${path}")
    endif()
    foreach(size IN LISTS sizes)
      _emberwatch_embed_rendering("${rendered_dir}" "${path}" ${size} png)
      _emberwatch_embed_render("${file}" "${png}" ${size})
      list(APPEND inputs "${png}")
    endforeach()
  endforeach()

  # The lists are dependencies, rewritten only when they change, so removing
  # a file regenerates the source too.
  set(list_file "${generated_dir}/${target}_${ARG_NAME}.files")
  set(icons_file "${generated_dir}/${target}_${ARG_NAME}.icons")
  set(source "${generated_dir}/${target}_${ARG_NAME}.cpp")
  _emberwatch_embed_write_if_changed("${list_file}" "${paths}")
  _emberwatch_embed_write_if_changed("${icons_file}" "${svg_icons}")
  string(JOIN "," icon_sizes ${ARG_ICON_SIZES})

  add_custom_command(
    OUTPUT "${source}"
    COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${folder}" "-DLIST=${list_file}" "-DICONS=${icons_file}"
            "-DICON_SIZES=${icon_sizes}" "-DRENDERED=${rendered_dir}" "-DNAME=${ARG_NAME}"
            "-DOUTPUT=${source}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS ${inputs} "${list_file}" "${icons_file}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Embedding ${ARG_FOLDER} as toolkit::${ARG_NAME}()"
    VERBATIM)
  # Literals over 64 KiB are fine for both compilers; clang warns under -Wpedantic.
  set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS -Wno-overlength-strings)
  target_sources(${target} PRIVATE "${source}")
endfunction()
