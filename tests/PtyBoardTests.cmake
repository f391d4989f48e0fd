# quorvan-board, the virtual board, run as a program on a pseudo-terminal. Included from tests/CMakeLists.txt.

include(${CMAKE_CURRENT_LIST_DIR}/PtyBoardLibrary.cmake)

quorvan_add_test(tst_VirtualBoardProcess tst_VirtualBoardProcess.cpp FrameTestSupport.h WorkedFrames.h
    LIBRARIES virtual_board dumps receive_assembler pty_board pseudo_terminal)
target_compile_definitions(tst_VirtualBoardProcess PRIVATE QUORVAN_BOARD_DOC="${PROJECT_SOURCE_DIR}/docs/virtual-board.md")
quorvan_add_test(tst_VirtualBoardPace tst_VirtualBoardPace.cpp LIBRARIES receive_assembler pty_board)
