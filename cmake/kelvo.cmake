# Helpers shared by the folder CMakeLists files.

# kelvo_add_library(<folder> [DEPENDS <targets>...])
# Builds every .cpp of the folder into the static library kelvo_<folder>.
function(kelvo_add_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(kelvo_${folder} STATIC ${sources})
    target_include_directories(kelvo_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(kelvo_${folder} PUBLIC ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY KELVO_LIBRARIES kelvo_${folder})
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
endfunction()
