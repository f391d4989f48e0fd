#pragma once

// quorvan-cli program with several paced readers at once, beside the same run with one: tags per minute.
struct StationRateFigures {
    int baud = 0;
    int readers = 0;
    int tagsPerReader = 0;         // each put, programmed and taken away in turn
    double oneReaderPerMinute = 0; // tags per minute, from the first tag put to the last OK line
    double readersPerMinute = 0;
};

StationRateFigures MeasureStationRate();
