#pragma once

#include "PseudoTerminal.h"
#include "board/VirtualBoard.h"
#include "protocol/RequestAssembler.h"

#include <QObject>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <cstdint>
#include <vector>

// The virtual board served in-process on a pseudo-terminal, with line faults mixed into its replies:
// damaged checksums, bursts of noise before a reply, and replies written in several pieces.
class NoisyBoard : public QObject {
    Q_OBJECT
public:
    struct Faults {
        int corruptPercent = 10;
        int noisePercent = 20;
        int splitPercent = 30;
    };

    NoisyBoard(quint32 seed, Faults faults);

    QString Path() const { return line.SlavePath(); }
    int CorruptedReplies() const { return corrupted; }
    int NoiseBursts() const { return noiseBursts; }
    int SplitReplies() const { return splitReplies; }

private:
    void ReadRequests();
    void Answer(const Request &request);
    void WriteInPieces(const std::vector<std::uint8_t> &bytes);
    QByteArray Noise();
    bool Chance(int percent) { return static_cast<int>(random.bounded(100)) < percent; }

    PseudoTerminal line;
    QSocketNotifier readable;
    VirtualBoard board;
    RequestAssembler assembler;
    QRandomGenerator random;
    Faults faults;
    int corrupted = 0;
    int noiseBursts = 0;
    int splitReplies = 0;
};
