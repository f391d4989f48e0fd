# The fault campaign: random scenarios against the virtual board, every claim of the tools checked against the
# board's journal. A fixed set of seeds, about a minute; docs/testing.md says how to run more. Included from
# tests/CMakeLists.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Seeds of every kind of scenario; among them 246, 331 and 476 (a card swapped while card-restore or the station
# writes it), 31 (a card dump to our format), 126 and 147 (a restore of a tag with 8-byte blocks), and 15, 36, 42 and
# 52 (an NDEF format, and NDEF writes stopped by Ctrl+C, a swapped tag and a tag taken away and put back).
set(QUORVAN_CAMPAIGN_SEEDS 1 2 4 5 6 7 15 31 36 42 52 126 147 246 331 476)
list(JOIN QUORVAN_CAMPAIGN_SEEDS "," seeds)
# Stations of several readers (readers.py), one behind ser2net where it is installed: a tag taken away (2), a local
# board killed (8), the board behind ser2net killed (13), a stop (5).
set(reader_seeds 2,5,8,13)
add_test(NAME fault_campaign
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/campaign/campaign.py --cli $<TARGET_FILE:quorvan-cli>
        --board $<TARGET_FILE:quorvan-board> --key ${QUORVAN_DEFAULT_KEY} --seeds ${seeds} --reader-seeds ${reader_seeds})
set_tests_properties(fault_campaign PROPERTIES TIMEOUT 300)
