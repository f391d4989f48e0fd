# Tests of the command set's layouts, the frame trace and quorvan-cli. Included from tests/CMakeLists.txt.
add_executable(tst_CommandSet ${CMAKE_CURRENT_LIST_DIR}/tst_CommandSet.cpp)
target_link_libraries(tst_CommandSet PRIVATE Qt6::Test receive_assembler protocol)
add_test(NAME tst_CommandSet COMMAND tst_CommandSet)

foreach(test tst_CliCommands tst_CliOutput tst_CliTrace tst_CliFaults)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/CliSupport.h)
    target_link_libraries(${test} PRIVATE Qt6::Test pty_board)
    target_include_directories(${test} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_compile_definitions(${test} PRIVATE QUORVAN_CLI_EXECUTABLE="$<TARGET_FILE:quorvan-cli>")
    add_dependencies(${test} quorvan-cli)
    add_test(NAME ${test} COMMAND ${test})
    set_tests_properties(${test} PROPERTIES TIMEOUT 180)
endforeach()
target_link_libraries(tst_CliTrace PRIVATE pty_support virtual_board)

add_executable(tst_FrameTrace ${CMAKE_CURRENT_LIST_DIR}/tst_FrameTrace.cpp)
target_link_libraries(tst_FrameTrace PRIVATE Qt6::Test link)
add_test(NAME tst_FrameTrace COMMAND tst_FrameTrace)
