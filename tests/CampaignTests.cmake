# The fault campaign: random scenarios against the virtual board, every claim of the tools checked against the
# board's journal. A fixed set of seeds, about four minutes; docs/testing.md says how to run more. Included from
# tests/CMakeLists.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Seeds of every kind of scenario; among them 246, 331 and 476 (a card swapped while card-restore or the station
# writes it), 31 (a card dump to our format), 126 and 147 (a restore of a tag with 8-byte blocks), and 15, 36, 42 and
# 52 (an NDEF format, and NDEF writes stopped by Ctrl+C, a swapped tag and a tag taken away and put back). Faults tied
# to requests: 538, 380 and 385 (a weak tag or card under write --verify, restore and program), 427 (a restore's
# read-back failing after a good write), 1371 (a card swapped right after a card-restore's 31st read-back), 500 (the
# board hanging up where a card-restore's read-back reply is due); 23 and 12 (a station run whose serial block's reply
# is lost, or written weakly, resumed on its log with the same --serial-start for a new card: its number must not
# go to it) and 1037 (the same after a run that went well); 527, 881 and 861 (a weak write whose read-back then fails,
# under write --verify, restore and card-restore: only a failed read-back counted as verified claims the block);
# 2072 (a card taken away mid-program while the log's disk is full: the error that the log did not take the card
# must still say which blocks were written, may be written and verified); 5985 (a card swapped right after the
# read-back of the station's second last block: only the serial number read after the last block sees it).
# NDEF stations (on a board of their own, after the steps above): 123 (a formatted tag given its message), 128 (a
# blank one with --force, swapped and swapped back), 61 (a weak write the read-back finds), 6 and 12 (a tag holding
# another message or a container denying writing, under a template), 31 and 126 (runs resumed with --again), 113 (a
# new tag on the same log, and tags swapped), 380 and 5985 (a template with a serial block, its write lost or hung up
# on), 427 (Ctrl+C, then a tag whose container denies writing), 1378 (a run cut after two blocks of a message, resumed
# with --again), 1018 (a tag taken away mid-message and put back, then a new tag on the same log), 1221 (the other tag
# swapped in before a message's length is written: the refused write leaves the block verified as it was), 1177 (the
# board hung up on at the serial block's write while the log's disk is full: the error still names the tag's number),
# 1189 (two tags put by actions on one request: the board's journal names each), 1025 (the NDEF station's board
# killed mid-run: its journal's lines stay whole).
set(QUORVAN_CAMPAIGN_SEEDS 1 2 4 5 6 7 12 15 23 31 36 42 52 126 147 246 331 380 385 427 476 500 527 538 861 881 1037 2072
    1371 5985 123 128 61 113 1378 1018 1221 1177 1189 1025)
list(JOIN QUORVAN_CAMPAIGN_SEEDS "," seeds)
# Stations of several readers (readers.py), one behind ser2net where it is installed: a tag taken away (2), a local
# board killed (8), the board behind ser2net killed (13), a stop (5); a number a failed tag or card may hold that
# must not go to the next one on another reader: a tag taken away after its serial block was written (17), a card's
# serial block reply lost (19); a tag taken away before its serial block was written, put back and then followed by
# a new one, another reader's tag failed meanwhile: the number it gave back goes to one of the two only (89); and a
# second run on the log through a symbolic link (6).
set(reader_seeds 2,5,6,8,13,17,19,89)
add_test(NAME fault_campaign
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/campaign/campaign.py --cli $<TARGET_FILE:quorvan-cli>
        --board $<TARGET_FILE:quorvan-board> --key ${QUORVAN_DEFAULT_KEY} --seeds ${seeds} --reader-seeds ${reader_seeds})
set_tests_properties(fault_campaign PROPERTIES TIMEOUT 600)
# The checker itself on small fixtures: how it reads a station's results and log, and what it must find.
add_test(NAME campaign_checker COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/campaign/test_checker.py)
