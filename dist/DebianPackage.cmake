# The Debian package quorvan, built by CPack's DEB generator (scripts/package).
set(CPACK_PACKAGE_NAME quorvan)

# Debian wants the package's documents in a folder named after it, the change log compressed.
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
set(compressed_changelog ${changelog}.gz)
add_custom_command(
    OUTPUT ${compressed_changelog}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/changelog ${changelog}
    COMMAND gzip -9nf ${changelog}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/changelog
    VERBATIM)
add_custom_target(compressed-changelog ALL DEPENDS ${compressed_changelog})
install(FILES copyright ${compressed_changelog} DESTINATION ${doc_folder})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR Quorvan)
set(CPACK_PACKAGE_CONTACT "Quorvan host tools <tools@quorvan.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host tool for the Quorvan-1 RFID reader development board")
# apt shows the description as it is written here: lines of at most 79 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "A window for the Quorvan-1 RFID reader development board. Connected to the
board over a serial line, it reads the serial number of the tag in the
reader's field, reads and writes ISO15693 tag blocks and tag information, and
reads and writes the blocks of a sector card with key A or key B. The window's
texts are Simplified Chinese.

The package also holds quorvan-cli, which runs the same operations from a
shell or a script (tag dump and restore, batches, a frame trace), and
quorvan-board, a simulated board on a pseudo-terminal, so the tools can be
tried without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORVAN_MAKER_PAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
