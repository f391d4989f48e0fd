#pragma once

// quorvan-cli program with several paced readers at once, beside the same run with one: tags per minute.
struct StationRateFigures {
    int baud = 0;
    int readers = 0;
    int networkReaders = 0;        // of them, those behind one ser2net on 127.0.0.1 (rfc2217://)
    int tagsPerReader = 0;         // each put, programmed and taken away in turn
    double oneReaderPerMinute = 0; // tags per minute, from the first tag put to the last OK line
    double readersPerMinute = 0;
};

// Four local readers programming a 64-block template with a serial number.
StationRateFigures MeasureStationRate();
// Eight readers, four local and four behind one ser2net, programming an NDEF URI made for each tag on blank tags;
// the one reader is local.
StationRateFigures MeasureNdefStationRate();
