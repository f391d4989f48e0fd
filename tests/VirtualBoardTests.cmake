# Tests of the virtual board's frames and commands, driven in the process. Included from tests/CMakeLists.txt.
foreach(test tst_VirtualBoardFrames tst_VirtualBoardCommands)
    quorvan_add_test(${test} ${test}.cpp FrameTestSupport.h WorkedFrames.h LIBRARIES virtual_board receive_assembler)
endforeach()
