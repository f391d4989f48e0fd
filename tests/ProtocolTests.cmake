# Tests of the board frame code (encoder, decoder and receive assembler), the command set's layouts and the frame
# trace, and the Telnet and RFC 2217 codecs of network ports. Included from tests/CMakeLists.txt.
foreach(test tst_FrameProtocol tst_ReceiveAssembler tst_ReceiveProperties)
    quorvan_add_test(${test} ${test}.cpp FrameTestSupport.h WorkedFrames.h LIBRARIES receive_assembler protocol)
endforeach()
quorvan_add_test(tst_CommandSet tst_CommandSet.cpp DocTables.h LIBRARIES receive_assembler protocol)
target_compile_definitions(tst_CommandSet PRIVATE QUORVAN_PROTOCOL_DOC="${QUORVAN_PROTOCOL_DOC}")
quorvan_add_test(tst_FrameTrace tst_FrameTrace.cpp LIBRARIES link)
quorvan_add_test(tst_NdefLayouts tst_NdefLayouts.cpp DocTables.h LIBRARIES ndef)
quorvan_add_test(tst_MessagePlacement tst_MessagePlacement.cpp LIBRARIES ndef)
target_compile_definitions(tst_NdefLayouts PRIVATE QUORVAN_CLI_DOC="${QUORVAN_CLI_DOC}")
quorvan_add_test(tst_TelnetCodec tst_TelnetCodec.cpp LIBRARIES telnet_codec)
quorvan_add_test(tst_Rfc2217Codec tst_Rfc2217Codec.cpp LIBRARIES telnet_codec Qt6::Core)
