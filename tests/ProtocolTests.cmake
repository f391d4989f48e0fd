# Tests of the board frame code (encoder, decoder and receive assembler), the command set's layouts and the frame
# trace. Included from tests/CMakeLists.txt.
foreach(test tst_FrameProtocol tst_ReceiveAssembler tst_ReceiveProperties)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/WorkedFrames.h)
    target_link_libraries(${test} PRIVATE Qt6::Test receive_assembler protocol)
    add_test(NAME ${test} COMMAND ${test})
endforeach()

add_executable(tst_CommandSet ${CMAKE_CURRENT_LIST_DIR}/tst_CommandSet.cpp)
target_link_libraries(tst_CommandSet PRIVATE Qt6::Test receive_assembler protocol)
add_test(NAME tst_CommandSet COMMAND tst_CommandSet)

add_executable(tst_FrameTrace ${CMAKE_CURRENT_LIST_DIR}/tst_FrameTrace.cpp)
target_link_libraries(tst_FrameTrace PRIVATE Qt6::Test link)
add_test(NAME tst_FrameTrace COMMAND tst_FrameTrace)
