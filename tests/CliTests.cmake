# Tests of quorvan-cli against the virtual board on a pseudo-terminal. Included from tests/CMakeLists.txt.
foreach(test tst_CliCommands tst_CliOutput tst_CliFaults)
    quorvan_add_test(${test} ${test}.cpp CliSupport.h LIBRARIES pty_board RUNS quorvan-cli TIMEOUT 180)
endforeach()
quorvan_add_test(tst_CliTrace tst_CliTrace.cpp CliSupport.h LIBRARIES pty_board pty_support virtual_board
    RUNS quorvan-cli TIMEOUT 180)
quorvan_add_test(tst_CliStation tst_CliStation.cpp CliSupport.h ControlledBoard.h LIBRARIES pty_board pseudo_terminal virtual_board ser2net_server
    RUNS quorvan-cli TIMEOUT 180)
quorvan_add_test(tst_CliStationNdef tst_CliStationNdef.cpp CliSupport.h ControlledBoard.h LIBRARIES pty_board
    RUNS quorvan-cli TIMEOUT 180)
target_compile_definitions(tst_CliFaults PRIVATE QUORVAN_NDEF_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/ndef")
target_compile_definitions(tst_CliCommands PRIVATE QUORVAN_DUMP_DATA="${QUORVAN_DUMP_DATA}"
    QUORVAN_CLI_DOC="${QUORVAN_CLI_DOC}")
quorvan_add_test(tst_CliTimeouts tst_CliTimeouts.cpp CliSupport.h LIBRARIES cli_commands pty_board pseudo_terminal
    RUNS quorvan-cli TIMEOUT 180)
quorvan_add_test(tst_CliNdef tst_CliNdef.cpp CliSupport.h ControlledBoard.h TagDumpJson.h LIBRARIES pty_board pseudo_terminal protocol RUNS quorvan-cli TIMEOUT 300)
target_compile_definitions(tst_CliNdef PRIVATE QUORVAN_NDEF_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/ndef")
quorvan_add_test(tst_CliSession tst_CliSession.cpp LIBRARIES cli_commands pseudo_terminal)
# The same against the board behind ser2net, on 127.0.0.1.
quorvan_add_test(tst_NetworkPort tst_NetworkPort.cpp CliSupport.h LIBRARIES pty_board ser2net_server
    RUNS quorvan-cli TIMEOUT 240)
# A program on a local port loads no network library: the maps of quorvan-cli and of the window, on Linux.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    quorvan_add_test(tst_LocalPortLibraries tst_LocalPortLibraries.cpp CliSupport.h LIBRARIES pty_board
        RUNS quorvan-cli quorvan-host)
endif()
quorvan_add_test(tst_StationEngine tst_StationEngine.cpp ControlledBoard.h LIBRARIES board_operations pty_board
    RUNS quorvan-board TIMEOUT 180)
