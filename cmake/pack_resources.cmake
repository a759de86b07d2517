# Packs the files of a folder into the program's resource container and writes it as a C++
# source that defines one function returning the container's bytes.
#
#   cmake -DINPUT_DIR=<folder> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P pack_resources.cmake
#
# Each file is one entry; its name is the entry's decimal identifier (other files, such as a
# README, are left out). Container layout, little-endian: 4 bytes reserved (0), 4 bytes entry
# count n (at most 100), 100 signed 32-bit sizes, 100 signed 32-bit identifiers (the first n
# used, the rest 0), then the entries' bytes back to back in table order. The table order is
# that of the identifiers, rising.

cmake_minimum_required(VERSION 3.25)

foreach(required INPUT_DIR OUTPUT FUNCTION)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "pack_resources: ${required} is not set; see the script's head")
    endif()
endforeach()
if(NOT IS_DIRECTORY "${INPUT_DIR}")
    message(FATAL_ERROR "pack_resources: cannot read '${INPUT_DIR}': no such folder")
endif()

set(max_entries 100)

# hex_le32(<out> <value>): the value's four bytes, low first, as "0x..," items.
function(hex_le32 out value)
    math(EXPR word "${value} & 0xFFFFFFFF" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${word}" 2 -1 digits)
    string(LENGTH "${digits}" length)
    while(length LESS 8)
        string(PREPEND digits "0")
        math(EXPR length "${length} + 1")
    endwhile()
    set(items "")
    foreach(at 6 4 2 0)
        string(SUBSTRING "${digits}" ${at} 2 byte)
        string(APPEND items "0x${byte},")
    endforeach()
    set(${out} "${items}" PARENT_SCOPE)
endfunction()

file(GLOB candidates RELATIVE "${INPUT_DIR}" "${INPUT_DIR}/*")
set(ids "")
foreach(name ${candidates})
    if(IS_DIRECTORY "${INPUT_DIR}/${name}")
        continue()
    endif()
    if(NOT name MATCHES "^[0-9]+$")
        continue()
    endif()
    if(name GREATER 2147483647)
        message(FATAL_ERROR "pack_resources: entry '${name}' is above the largest identifier "
                            "2147483647; rename the file")
    endif()
    list(APPEND ids ${name})
endforeach()
list(SORT ids COMPARE NATURAL)
list(LENGTH ids count)
if(count GREATER max_entries)
    message(FATAL_ERROR "pack_resources: ${count} entries in '${INPUT_DIR}' exceed the "
                        "container's ${max_entries}; remove some")
endif()

set(sizes "")
set(table_ids "")
set(data "")
foreach(id ${ids})
    file(SIZE "${INPUT_DIR}/${id}" size)
    if(size GREATER 2147483647)
        message(FATAL_ERROR "pack_resources: entry ${id} has ${size} bytes, more than a "
                            "container entry holds")
    endif()
    hex_le32(size_bytes ${size})
    hex_le32(id_bytes ${id})
    string(APPEND sizes "${size_bytes}")
    string(APPEND table_ids "${id_bytes}")
    if(size GREATER 0)
        file(READ "${INPUT_DIR}/${id}" hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND data "${bytes}\n")
    endif()
endforeach()
math(EXPR unused "${max_entries} - ${count}")
string(REPEAT "0x00,0x00,0x00,0x00," ${unused} padding)
hex_le32(count_bytes ${count})

file(WRITE "${OUTPUT}.tmp"
"// Written by cmake/pack_resources.cmake from the files of a folder; rebuilt with it.\n"
"#include <cstdint>\n#include <span>\n\n"
"std::span<const std::uint8_t> ${FUNCTION}() {\n"
"    static const std::uint8_t kBytes[] = {\n"
"0x00,0x00,0x00,0x00,${count_bytes}\n${sizes}${padding}\n${table_ids}${padding}\n${data}"
"    };\n"
"    return kBytes;\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
