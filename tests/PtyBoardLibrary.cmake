# pty_board starts quorvan-board on a pseudo-terminal for a test or a benchmark, and ser2net_server Debian's ser2net
# in front of it; whichever of tests/ and bench/ is configured first defines them.
if(TARGET pty_board)
    return()
endif()
add_library(pty_board STATIC ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.cpp ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.h)
target_include_directories(pty_board PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pty_board PUBLIC Qt6::Core)
target_compile_definitions(pty_board PRIVATE QUORVAN_BOARD_EXECUTABLE="$<TARGET_FILE:quorvan-board>")
add_dependencies(pty_board quorvan-board)

add_library(ser2net_server STATIC ${CMAKE_CURRENT_LIST_DIR}/Ser2netServer.cpp ${CMAKE_CURRENT_LIST_DIR}/Ser2netServer.h)
target_include_directories(ser2net_server PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ser2net_server PUBLIC Qt6::Network)
