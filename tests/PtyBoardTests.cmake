# quorvan-board, the virtual board, run as a program on a pseudo-terminal. Included from tests/CMakeLists.txt.

# Starts quorvan-board on a pseudo-terminal for a test; end-to-end tests of the tool use it too.
add_library(pty_board STATIC ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.cpp ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.h)
target_include_directories(pty_board PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pty_board PUBLIC Qt6::Core)
target_compile_definitions(pty_board PRIVATE QUORVAN_BOARD_EXECUTABLE="$<TARGET_FILE:quorvan-board>")
add_dependencies(pty_board quorvan-board)

add_executable(tst_VirtualBoardProcess ${CMAKE_CURRENT_LIST_DIR}/tst_VirtualBoardProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/WorkedFrames.h)
target_link_libraries(tst_VirtualBoardProcess PRIVATE Qt6::Test virtual_board dumps receive_assembler pty_board
    pseudo_terminal)
add_test(NAME tst_VirtualBoardProcess COMMAND tst_VirtualBoardProcess)
set_tests_properties(tst_VirtualBoardProcess PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)

add_executable(tst_VirtualBoardPace ${CMAKE_CURRENT_LIST_DIR}/tst_VirtualBoardPace.cpp)
target_link_libraries(tst_VirtualBoardPace PRIVATE Qt6::Test receive_assembler pty_board)
add_test(NAME tst_VirtualBoardPace COMMAND tst_VirtualBoardPace)
set_tests_properties(tst_VirtualBoardPace PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
