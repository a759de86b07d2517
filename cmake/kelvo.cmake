# Helpers shared by the folder CMakeLists files.

# The standard headers nearly every unit includes, parsed once per build (KELVO_PCH).
set(KELVO_STD_PCH <algorithm> <array> <cstdint> <cstddef> <functional> <map> <memory> <optional>
                  <stdexcept> <string> <string_view> <utility> <vector>)

# The Qt headers most windows include; the whole QtWidgets module would make a precompiled
# header of several hundred megabytes that costs more to load than it saves.
set(KELVO_QT_PCH <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QKeyEvent>
                 <QLabel> <QLineEdit> <QPushButton> <QString> <QVBoxLayout> <QWidget>)

# kelvo_precompile(<target> <kind>): <target> compiles against the precompiled header of <kind>:
# CORE (the standard headers) for the core libraries, CORE_PIC for those built
# position-independent, UI (and Qt's) for the window libraries,
# TEST and TEST_UI (and GoogleTest's) for the test programs. Each is made once, by the target
# kelvo_pch_<kind>, and shared by every target of its kind instead of each making its own. GCC
# takes a precompiled header only in a unit compiled with the code-generation flags it was made
# with (-fPIC among them) and the same definitions of the macros its headers test, so a kind's
# target links what its users link, and a user that differs makes its own or does without
# (-Winvalid-pch reports a header refused).
function(kelvo_precompile target kind)
    if(NOT KELVO_PCH)
        return()
    endif()
    string(TOLOWER ${kind} name)
    set(pch kelvo_pch_${name})
    if(NOT TARGET ${pch})
        set(gtest_pch <gmock/gmock.h> <gtest/gtest.h>)
        if(kind STREQUAL "CORE")
            set(headers ${KELVO_STD_PCH})
        elseif(kind STREQUAL "UI")
            set(headers ${KELVO_STD_PCH} ${KELVO_QT_PCH})
            set(links Qt6::Widgets)
        elseif(kind STREQUAL "TEST")
            set(headers ${gtest_pch} ${KELVO_STD_PCH})
            set(links GTest::gmock GTest::gtest)
        elseif(kind STREQUAL "TEST_UI")
            set(headers ${gtest_pch} ${KELVO_STD_PCH} ${KELVO_QT_PCH})
            set(links GTest::gmock GTest::gtest Qt6::Widgets)
        elseif(kind STREQUAL "CORE_PIC")
            set(headers ${KELVO_STD_PCH})
        else()
            message(FATAL_ERROR "kelvo_precompile: no kind ${kind}")
        endif()
        # kelvo_pch: every precompiled header, which the check of units compiled alone
        # (cmake/check_units.cmake) needs before it parses a unit.
        if(NOT TARGET kelvo_pch)
            add_custom_target(kelvo_pch)
        endif()
        set(anchor ${CMAKE_BINARY_DIR}/kelvo_pch/${name}.cpp)
        file(CONFIGURE OUTPUT ${anchor} CONTENT "")
        add_library(${pch} OBJECT ${anchor})
        target_link_libraries(${pch} PRIVATE ${links})
        if(kind MATCHES "UI$")
            target_compile_definitions(${pch} PRIVATE QT_NO_KEYWORDS)
        endif()
        if(kind MATCHES "_PIC$")
            set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        endif()
        target_precompile_headers(${pch} PRIVATE ${headers})
        add_dependencies(kelvo_pch ${pch})
        if(kind MATCHES "^TEST")
            target_compile_options(${pch} PRIVATE ${KELVO_TEST_CODE_OPTIONS})
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# kelvo_add_library(<folder> [POSITION_INDEPENDENT] [DEPENDS <targets>...])
# Builds every .cpp of the folder into the static library kelvo_<folder>, with
# position-independent code when a shared library takes its units too.
function(kelvo_add_library folder)
    cmake_parse_arguments(ARG "POSITION_INDEPENDENT" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(kelvo_${folder} STATIC ${sources})
    target_include_directories(kelvo_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(kelvo_${folder} PUBLIC ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY KELVO_LIBRARIES kelvo_${folder})
    if(ARG_POSITION_INDEPENDENT)
        set_target_properties(kelvo_${folder} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        kelvo_precompile(kelvo_${folder} CORE_PIC)
    else()
        kelvo_precompile(kelvo_${folder} CORE)
    endif()
endfunction()

# kelvo_add_ui_library(<folder> [DEPENDS <targets>...])
# Builds every .cpp of <folder>/ui into the Qt library kelvo_<folder>_ui. Window code lives
# only here, so the core library kelvo_<folder> never links Qt.
function(kelvo_add_ui_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
    add_library(kelvo_${folder}_ui STATIC ${sources})
    set_target_properties(kelvo_${folder}_ui PROPERTIES AUTOMOC ON)
    target_compile_definitions(kelvo_${folder}_ui PUBLIC QT_NO_KEYWORDS)
    target_include_directories(kelvo_${folder}_ui PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(kelvo_${folder}_ui PUBLIC kelvo_${folder} Qt6::Widgets ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY KELVO_LIBRARIES kelvo_${folder}_ui)
    kelvo_precompile(kelvo_${folder}_ui UI)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/resource_container.cmake)

# Unity builds (KELVO_UNITY): every target compiles its units KELVO_UNITY_BATCH to a compiler
# run, so the headers they share are parsed once per run instead of once per unit. Units of one
# run share one translation unit, so two of them must not define the same name in an anonymous
# namespace (or one that another brings in with a using-directive).
set(KELVO_UNITY_BATCH 8)
macro(kelvo_unity_build)
    if(KELVO_UNITY)
        set(CMAKE_UNITY_BUILD ON)
        set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KELVO_UNITY_BATCH})
        # A class with a member of an anonymous-namespace type is sound in its own unit, but GCC
        # warns about it whenever that unit is not the file it was started on, as in a unity
        # batch. The release build, compiled unit by unit, still reports the real cases.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
        endif()
    endif()
endmacro()

# The units that are compiled alone, relative to the source folder: none at present. A unit that
# defines a helper under the same name as another unit of its target goes here, or better, its
# helper gets a name of its own, so that it can join its target's batches.
set(KELVO_UNITY_ALONE)

# kelvo_optimise_in_sanitizer_builds(<unit>...): units of the calling folder whose small
# accessors, uninlined, take most of the tests' time. In the sanitizer builds they are compiled
# with -O1, still instrumented, and without the shared precompiled header, which is made
# unoptimised; the other builds compile them as every unit.
function(kelvo_optimise_in_sanitizer_builds)
    if(KELVO_SANITIZE OR KELVO_TSAN)
        set_source_files_properties(${ARGN} PROPERTIES
                                    COMPILE_OPTIONS -O1 SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# kelvo_unity_exclude(<unit>...): the units (relative to the source folder) compiled alone by
# every target that builds them; some are built by targets of other folders too (the shared
# libraries carry platform units).
function(kelvo_unity_exclude)
    if(NOT ARGN)
        return()
    endif()
    get_directory_property(folders DIRECTORY ${CMAKE_SOURCE_DIR} SUBDIRECTORIES)
    list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE units)
    set_source_files_properties(${units} DIRECTORY ${CMAKE_SOURCE_DIR} ${folders}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
