# Installing a program: the binary, its run path to the project's private libraries, and its manual page.

# Libraries only the project's programs use live in a folder of their own under the library folder.
set(QUORVAN_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/quorvan)

if(UNIX)
    find_program(HELP2MAN help2man REQUIRED)
endif()

# Installs PROGRAM (a target) into the binary folder. On Unix, gives it a run path relative to itself, so that
# it finds the private libraries from wherever the prefix is, and writes its manual page with help2man from its
# --help and --version at build time; WHATIS is the page's one-line description. On Windows the libraries are
# installed beside the programs, where the loader looks first, and WHATIS is the program's file description.
function(quorvan_install_program program whatis)
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set_property(GLOBAL APPEND PROPERTY QUORVAN_INSTALLED_PROGRAMS ${program})
    if(WIN32)
        quorvan_add_windows_resources(${program} ${whatis})
    endif()
    if(NOT UNIX)
        return()
    endif()

    file(RELATIVE_PATH libdir_from_bindir /${CMAKE_INSTALL_BINDIR} /${QUORVAN_PRIVATE_LIBDIR})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${libdir_from_bindir}")

    set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1)
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${HELP2MAN} --no-info --name ${whatis} --output ${page} $<TARGET_FILE:${program}>
        COMMAND gzip -9nf ${page}
        DEPENDS ${program}
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
    add_custom_target(${program}-manual-page ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
