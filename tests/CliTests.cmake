# Tests of quorvan-cli against the virtual board on a pseudo-terminal. Included from tests/CMakeLists.txt.
foreach(test tst_CliCommands tst_CliOutput tst_CliTrace tst_CliFaults tst_CliStation)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/CliSupport.h)
    target_link_libraries(${test} PRIVATE Qt6::Test pty_board)
    target_include_directories(${test} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_compile_definitions(${test} PRIVATE QUORVAN_CLI_EXECUTABLE="$<TARGET_FILE:quorvan-cli>"
        QUORVAN_DUMP_DATA="${CMAKE_CURRENT_LIST_DIR}/data/dumps")
    add_dependencies(${test} quorvan-cli)
    add_test(NAME ${test} COMMAND ${test})
    set_tests_properties(${test} PROPERTIES TIMEOUT 180)
endforeach()
target_link_libraries(tst_CliTrace PRIVATE pty_support virtual_board)
target_link_libraries(tst_CliStation PRIVATE pseudo_terminal virtual_board)
