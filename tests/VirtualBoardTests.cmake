# Tests of the virtual board's frames and commands, driven in the process. Included from tests/CMakeLists.txt.
foreach(test tst_VirtualBoardFrames tst_VirtualBoardCommands)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/WorkedFrames.h)
    target_link_libraries(${test} PRIVATE Qt6::Test virtual_board receive_assembler)
    add_test(NAME ${test} COMMAND ${test})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
endforeach()
