# quorvan-board, the virtual board, run as a program on a pseudo-terminal. Included from tests/CMakeLists.txt.

# Starts quorvan-board on a pseudo-terminal for a test; end-to-end tests of the tool use it too.
add_library(pty_board STATIC ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.cpp ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.h)
target_include_directories(pty_board PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pty_board PUBLIC Qt6::Core)
target_compile_definitions(pty_board PRIVATE QUORVAN_BOARD_EXECUTABLE="$<TARGET_FILE:quorvan-board>")
add_dependencies(pty_board quorvan-board)

quorvan_add_test(tst_VirtualBoardProcess tst_VirtualBoardProcess.cpp FrameTestSupport.h WorkedFrames.h
    LIBRARIES virtual_board dumps receive_assembler pty_board pseudo_terminal)
quorvan_add_test(tst_VirtualBoardPace tst_VirtualBoardPace.cpp LIBRARIES receive_assembler pty_board)
