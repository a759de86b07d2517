# Every unit must compile on its own. A unity build compiles several units as one, so a unit that
# leans on an include of a unit before it in its batch builds there and fails in a build that
# compiles unit by unit (the release build). The precompiled header hides the same fault for the
# standard, Qt and GoogleTest headers it holds, and a build may go without it (-DKELVO_PCH=OFF).
# This script finds such a unit without generating code: it parses units alone (-fsyntax-only)
# with the compile command their build gives them, less the precompiled header.
#
#   cmake -DBUILD_DIR=<build> -P cmake/check_units.cmake
#       Writes <build>/check_units.ninja, run in the build directory with
#       `ninja -C <build> -f check_units.ninja -k 0`, and <build>/check_units.keys.
#   cmake -DBUILD_DIR=<build> -DSTAGE=record -P cmake/check_units.cmake
#       After that run: writes the key of every unit that parsed, now or with the same key
#       before, to cmake/units_parsed_alone.txt (the record).
#
# Parsing all ~800 units costs about 3,000 CPU-seconds, so the record keeps what earlier passes
# have shown. A unit's key hashes what its parse depends on: its normalised compile command, the
# compiler's version, and the text of the unit and of every file of this tree it includes,
# directly or through other files of the tree. A unit whose key is in the record parsed alone with
# exactly those inputs, so it still does; the others are parsed.
cmake_minimum_required(VERSION 3.25)

if(NOT BUILD_DIR)
    message(FATAL_ERROR "check_units: pass -DBUILD_DIR=<build directory>")
endif()
get_filename_component(build "${BUILD_DIR}" ABSOLUTE)
# SOURCE_DIR and RECORD_FILE let the script's own test run it on a project of its own.
if(NOT SOURCE_DIR)
    set(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/..")
endif()
get_filename_component(source "${SOURCE_DIR}" ABSOLUTE)
if(NOT RECORD_FILE)
    set(RECORD_FILE "${source}/cmake/units_parsed_alone.txt")
endif()
get_filename_component(record_file "${RECORD_FILE}" ABSOLUTE)
set(keys_file "${build}/check_units.keys")
set(stamps "${build}/check_units")

# read_record(): recorded_<relative path> is the unit's key in the record of earlier passes.
macro(read_record)
    if(EXISTS "${record_file}")
        file(STRINGS "${record_file}" lines REGEX "^[^#]")
        foreach(line IN LISTS lines)
            if(line MATCHES "^([^ ]+) ([0-9a-f]+)$")
                set("recorded_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
            endif()
        endforeach()
    endif()
endmacro()

# After the parse: the record takes the key of every unit whose stamp the parse left, and of
# every unit it held with the same key.
if(STAGE STREQUAL "record")
    file(STRINGS "${keys_file}" keys)
    read_record()
    set(out "# Units that parsed on their own, with the key of what each parse read. Written by\n")
    string(APPEND out "# tools/check_units.sh --record; cmake/check_units.cmake says how it is used.\n")
    set(recorded 0)
    set(failed "")
    foreach(line IN LISTS keys)
        string(REGEX MATCH "^([^ ]+) ([0-9a-f]+)$" matched "${line}")
        set(relative "${CMAKE_MATCH_1}")
        set(key "${CMAKE_MATCH_2}")
        # Parsed now, or parsed alone before with exactly these inputs.
        if(EXISTS "${stamps}/${relative}.parsed" OR "${recorded_${relative}}" STREQUAL "${key}")
            string(APPEND out "${line}\n")
            math(EXPR recorded "${recorded} + 1")
        else()
            list(APPEND failed "${relative}")
        endif()
    endforeach()
    file(WRITE "${record_file}" "${out}")
    message(STATUS "check_units: ${recorded} units recorded in ${record_file}")
    if(failed)
        list(JOIN failed "\n  " failed)
        message(FATAL_ERROR "check_units: these units did not parse alone and are not recorded:\n  ${failed}")
    endif()
    return()
endif()

set(database "${build}/compile_commands.json")
if(NOT EXISTS "${database}")
    message(FATAL_ERROR "check_units: no '${database}'; configure the build first")
endif()
file(READ "${database}" json)
string(JSON count LENGTH "${json}")

# ninja_escape(<var> <text>): $, blanks and colons are ninja's own in a build line.
function(ninja_escape var text)
    string(REPLACE "$" "$$" text "${text}")
    string(REPLACE " " "$ " text "${text}")
    string(REPLACE ":" "$:" text "${text}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# resolve_include(<var> <including file> <name> <quoted>): the file of this tree that an include
# names, or "" for a header from outside (the standard library, Qt, GoogleTest).
function(resolve_include var from name quoted)
    set(found "")
    if(quoted)
        get_filename_component(directory "${from}" DIRECTORY)
        if(EXISTS "${directory}/${name}" AND NOT IS_DIRECTORY "${directory}/${name}")
            get_filename_component(found "${directory}/${name}" ABSOLUTE)
        endif()
    endif()
    if(NOT found AND EXISTS "${source}/${name}" AND NOT IS_DIRECTORY "${source}/${name}")
        get_filename_component(found "${source}/${name}" ABSOLUTE)
    endif()
    set(${var} "${found}" PARENT_SCOPE)
endfunction()

# included_files(<var> <file>): the files of this tree that <file> includes itself. Every include
# line counts, conditional or not, so the closure holds at least what a parse reads.
function(included_files var file)
    get_property(known GLOBAL PROPERTY "check_units_known:${file}" SET)
    if(known)
        get_property(files GLOBAL PROPERTY "check_units_includes:${file}")
        set(${var} "${files}" PARENT_SCOPE)
        return()
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set(files "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            resolve_include(found "${file}" "${CMAKE_MATCH_1}" ON)
        elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
            resolve_include(found "${file}" "${CMAKE_MATCH_1}" OFF)
        else()
            set(found "")
        endif()
        if(found)
            list(APPEND files "${found}")
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY "check_units_known:${file}" ON)
    set_property(GLOBAL PROPERTY "check_units_includes:${file}" "${files}")
    set(${var} "${files}" PARENT_SCOPE)
endfunction()

# file_hash(<var> <file>): the file's SHA-256, read once.
function(file_hash var file)
    get_property(hash GLOBAL PROPERTY "check_units_hash:${file}")
    if(NOT hash)
        file(SHA256 "${file}" hash)
        set_property(GLOBAL PROPERTY "check_units_hash:${file}" "${hash}")
    endif()
    set(${var} "${hash}" PARENT_SCOPE)
endfunction()

# unit_key(<var> <unit> <command>): the hash of everything the unit's parse reads (see the top).
function(unit_key var unit command)
    set(closure "${unit}")
    set(pending "${unit}")
    while(pending)
        list(POP_FRONT pending file)
        included_files(files "${file}")
        foreach(included IN LISTS files)
            if(NOT included IN_LIST closure)
                list(APPEND closure "${included}")
                list(APPEND pending "${included}")
            endif()
        endforeach()
    endwhile()
    list(SORT closure)
    set(text "${compiler_version}\n${command}\n")
    foreach(file IN LISTS closure)
        file_hash(hash "${file}")
        cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${source}" OUTPUT_VARIABLE relative)
        string(APPEND text "${relative} ${hash}\n")
    endforeach()
    string(SHA256 key "${text}")
    set(${var} "${key}" PARENT_SCOPE)
endfunction()

# without_pch(<var> <command>): the command without the precompiled header it forces in.
function(without_pch var command)
    string(REGEX REPLACE " -Winvalid-pch" "" command "${command}")
    string(REGEX REPLACE " -include [^ ]+cmake_pch\\.hxx" "" command "${command}")
    set(${var} "${command}" PARENT_SCOPE)
endfunction()

# normalised(<var> <command>): the command as the key sees it, free of where the tree and
# the build lie and of the object file (a batch's, not the unit's).
function(normalised var command)
    string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
    string(REPLACE "${build}" "<build>" command "${command}")
    string(REPLACE "${source}" "<source>" command "${command}")
    set(${var} "${command}" PARENT_SCOPE)
endfunction()

read_record()

set(out "# Generated by cmake/check_units.cmake from ${database}\n")
string(APPEND out "rule parse\n  command = $cmd -fsyntax-only && touch $out\n")
string(APPEND out "  description = parse $in\n\n")
set(keys "")
set(seen "")
set(compiler_version "")
set(units 0)
set(to_parse 0)
set(unchanged 0)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    string(JSON command GET "${json}" ${i} command)
    if(NOT compiler_version)
        separate_arguments(words UNIX_COMMAND "${command}")
        list(GET words 0 compiler)
        execute_process(COMMAND "${compiler}" --version OUTPUT_VARIABLE compiler_version
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(REGEX REPLACE "\n.*" "" compiler_version "${compiler_version}")
    endif()
    # A unity batch lists its units in order.
    set(batch_units "")
    if(file MATCHES "/Unity/unity_[0-9]+_cxx\\.cxx$")
        file(STRINGS "${file}" lines REGEX "^#include \"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" unit "${line}")
            list(APPEND batch_units "${unit}")
        endforeach()
    else()
        # Units the build generates (the moc files, the precompiled headers' anchors, the
        # resource containers) are not ours to check, and the build tree may lie inside the
        # source tree.
        cmake_path(IS_PREFIX build "${file}" NORMALIZE generated)
        cmake_path(IS_PREFIX source "${file}" NORMALIZE ours)
        if(generated OR NOT ours)
            continue()
        endif()
        set(batch_units "${file}")
    endif()
    foreach(unit IN LISTS batch_units)
        # A unit that several targets compile is checked once, with the first target's command.
        if(unit IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${unit}")
        math(EXPR units "${units} + 1")
        string(REPLACE "${file}" "${unit}" unit_command "${command}")
        without_pch(unit_command "${unit_command}")
        normalised(key_command "${unit_command}")
        unit_key(key "${unit}" "${key_command}")
        cmake_path(RELATIVE_PATH unit BASE_DIRECTORY "${source}" OUTPUT_VARIABLE relative)
        string(APPEND keys "${relative} ${key}\n")
        if("${recorded_${relative}}" STREQUAL "${key}")
            math(EXPR unchanged "${unchanged} + 1")
            continue()
        endif()
        string(REPLACE "$" "$$" unit_command "${unit_command}")
        ninja_escape(stamp "check_units/${relative}.parsed")
        ninja_escape(input "${unit}")
        string(APPEND out "build ${stamp}: parse ${input}\n  cmd = ${unit_command}\n")
        math(EXPR to_parse "${to_parse} + 1")
    endforeach()
endforeach()
# Every parse starts from no stamp, so a run parses exactly the units listed.
file(REMOVE_RECURSE "${stamps}")
file(WRITE "${build}/check_units.ninja" "${out}")
file(WRITE "${keys_file}" "${keys}")
message(STATUS "check_units: ${units} units: ${unchanged} unchanged since their recorded parse, "
               "${to_parse} to parse")
