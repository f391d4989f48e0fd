# pty_board starts quorvan-board on a pseudo-terminal for a test or a benchmark; whichever of tests/ and bench/ is
# configured first defines it.
if(TARGET pty_board)
    return()
endif()
add_library(pty_board STATIC ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.cpp ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.h)
target_include_directories(pty_board PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pty_board PUBLIC Qt6::Core)
target_compile_definitions(pty_board PRIVATE QUORVAN_BOARD_EXECUTABLE="$<TARGET_FILE:quorvan-board>")
add_dependencies(pty_board quorvan-board)
