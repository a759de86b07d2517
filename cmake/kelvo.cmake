# Helpers shared by the folder CMakeLists files.

# The standard headers nearly every unit includes, parsed once per target (KELVO_PCH).
set(KELVO_STD_PCH <algorithm> <array> <cstdint> <cstddef> <functional> <map> <memory> <optional>
                  <stdexcept> <string> <string_view> <utility> <vector>)

# The Qt headers most windows include; the whole QtWidgets module would make a precompiled
# header of several hundred megabytes that costs more to load than it saves.
set(KELVO_QT_PCH <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QKeyEvent>
                 <QLabel> <QLineEdit> <QPushButton> <QString> <QVBoxLayout> <QWidget>)

# kelvo_precompile(<target> <headers>...): the headers as the target's precompiled header.
function(kelvo_precompile target)
    if(KELVO_PCH)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()

# kelvo_add_library(<folder> [DEPENDS <targets>...])
# Builds every .cpp of the folder into the static library kelvo_<folder>.
function(kelvo_add_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(kelvo_${folder} STATIC ${sources})
    target_include_directories(kelvo_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(kelvo_${folder} PUBLIC ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY KELVO_LIBRARIES kelvo_${folder})
    kelvo_precompile(kelvo_${folder} ${KELVO_STD_PCH})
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
    kelvo_precompile(kelvo_${folder}_ui ${KELVO_STD_PCH} ${KELVO_QT_PCH})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/resource_container.cmake)
