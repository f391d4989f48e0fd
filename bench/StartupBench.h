#pragma once

struct StartupFigures {
    double seconds = 0; // from launch to the window shown
    double peakResidentMB = 0;
};

struct StartupComparison {
    int launches = 0; // of each program; the figures are medians
    StartupFigures tool;
    StartupFigures floor; // a bare window of the same size with one label
    StartupFigures cutecom;
};

// Starts the tool, the floor window and cutecom in turn, the same way, and times each until its window is
// shown: the first moment the process has used no processor time for 200 ms, less those 200 ms.
StartupComparison MeasureStartup();
