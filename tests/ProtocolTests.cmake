# Tests of the board frame code: encoder, decoder and receive assembler. Included from tests/CMakeLists.txt.
foreach(test tst_FrameProtocol tst_ReceiveAssembler tst_ReceiveProperties)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/WorkedFrames.h)
    target_link_libraries(${test} PRIVATE Qt6::Test receive_assembler protocol)
    add_test(NAME ${test} COMMAND ${test})
endforeach()
