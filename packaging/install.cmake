# What `cmake --install` puts under the prefix beside the program and the shared libraries
# (their folders install those): the libraries' pkg-config files, the desktop entry with its
# icon, the file types of the data, data-set, method and batch files, and the udev rule.

# The pkg-config files find the prefix from their own place, so that a tree installed into a
# staging folder (DESTDIR) is used where it lies.
file(RELATIVE_PATH KELVO_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KELVO_PC_TO_PREFIX "${KELVO_PC_TO_PREFIX}")
foreach(library kxhid kelvo_remdriver)
    if((library STREQUAL kxhid AND TARGET kxhid) OR
       (library STREQUAL kelvo_remdriver AND TARGET KELVO_remdriver))
        configure_file(${CMAKE_CURRENT_LIST_DIR}/pkgconfig/${library}.pc.in
                       ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc @ONLY)
        install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc
                DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    endif()
endforeach()

if(TARGET kelvosoft)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/kelvosoft.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/kelvosoft.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/kelvosoft-mime.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kelvosoft.xml)
endif()

# udev reads <prefix>/lib/udev/rules.d only for the prefix /usr; under another prefix the rule
# is copied into /etc/udev/rules.d by hand.
set(KELVO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the instruments' udev rule is installed, relative to the prefix or absolute")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/udev/70-kelvosoft.rules
        DESTINATION ${KELVO_UDEV_RULES_DIR})
