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
