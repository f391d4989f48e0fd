#include "protocol/RequestAssembler.h"

#include "protocol/Checksum.h"
#include "protocol/Frame.h"

std::vector<Request> RequestAssembler::Feed(std::span<const std::uint8_t> chunk) {
    std::vector<Request> completed;
    for (const std::uint8_t b : chunk) {
        if (escaped) {
            escaped = false;
            TakeData(b);
        } else if (b == Frame::DLE) {
            escaped = true;
        } else if (b == Frame::STX) {
            stage = Stage::WantLen;
        } else if (b == Frame::ETX) {
            TakeEtx(completed);
        } else {
            TakeData(b);
        }
    }
    return completed;
}

void RequestAssembler::TakeData(std::uint8_t b) {
    switch (stage) {
    case Stage::Hunting:
        return;
    case Stage::WantLen:
        len = b;
        body.clear();
        stage = len < Frame::RequestFields ? Stage::Hunting : Stage::InBody;
        return;
    case Stage::InBody:
        body.push_back(b);
        if (body.size() == len)
            stage = Stage::WantEtx;
        return;
    case Stage::WantEtx:
        stage = Stage::Hunting; // a frame longer than its LEN says: not to be trusted
        return;
    }
}

void RequestAssembler::TakeEtx(std::vector<Request> &completed) {
    if (stage == Stage::WantEtx)
        completed.push_back(Finished());
    stage = Stage::Hunting;
}

Request RequestAssembler::Finished() const {
    Request request;
    request.cmd = body.front();
    request.payload.assign(body.begin() + 1, body.end() - 1);
    request.checksumOk = (len ^ XorChecksum(body)) == 0;
    return request;
}
