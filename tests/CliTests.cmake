# Tests of the command set's layouts and of quorvan-cli. Included from tests/CMakeLists.txt.
add_executable(tst_CommandSet ${CMAKE_CURRENT_LIST_DIR}/tst_CommandSet.cpp)
target_link_libraries(tst_CommandSet PRIVATE Qt6::Test receive_assembler protocol)
add_test(NAME tst_CommandSet COMMAND tst_CommandSet)
