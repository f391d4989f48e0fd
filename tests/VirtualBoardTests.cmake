# Tests of the virtual board, quorvan-board. Included from tests/CMakeLists.txt.

# Starts quorvan-board on a pseudo-terminal for a test; end-to-end tests of the tool use it too.
add_library(pty_board STATIC ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.cpp ${CMAKE_CURRENT_LIST_DIR}/PtyBoard.h)
target_include_directories(pty_board PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pty_board PUBLIC Qt6::Core)
target_compile_definitions(pty_board PRIVATE QUORVAN_BOARD_EXECUTABLE="$<TARGET_FILE:quorvan-board>")
add_dependencies(pty_board quorvan-board)

foreach(test tst_VirtualBoardFrames tst_VirtualBoardCommands tst_VirtualBoardProcess)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/WorkedFrames.h)
    target_link_libraries(${test} PRIVATE Qt6::Test virtual_board receive_assembler pty_board)
    add_test(NAME ${test} COMMAND ${test})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
endforeach()
target_link_libraries(tst_VirtualBoardProcess PRIVATE pseudo_terminal)
