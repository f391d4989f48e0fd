#include "ndef/NdefMessage.h"

#include "ndef/NdefError.h"

namespace NdefMessage {
namespace {
constexpr std::size_t MaxShortPayload = 0xFF;

// Reads a message's bytes in order; every read past the end is an error at the offset it would start.
class Reader {
public:
    Reader(ByteView bytes, std::size_t base) : bytes(bytes), base(base) {}

    bool AtEnd() const { return at == bytes.size(); }
    std::size_t Offset() const { return base + at; }
    std::size_t Left() const { return bytes.size() - at; }

    // `missing` names the field the message ended before.
    std::uint8_t Byte(NdefProblem missing) {
        if (AtEnd())
            throw NdefError(Offset(), missing);
        return bytes[at++];
    }
    std::size_t Number(std::size_t size, NdefProblem missing) {
        std::size_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = value << 8 | Byte(missing);
        return value;
    }
    Bytes Take(std::size_t count) {
        const Bytes taken(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
        return taken;
    }

private:
    ByteView bytes;
    std::size_t base;
    std::size_t at = 0;
};

struct RawRecord {
    std::uint8_t flags;
    NdefRecord record;
};

RawRecord ReadRecord(Reader &reader) {
    const std::size_t offset = reader.Offset();
    const std::uint8_t header = reader.Byte(NdefProblem::EndsBeforeHeader);
    RawRecord raw{static_cast<std::uint8_t>(header & ~TnfMask), {}};
    NdefRecord &record = raw.record;
    record.offset = offset;
    record.tnf = header & TnfMask;
    const std::size_t typeLength = reader.Byte(NdefProblem::EndsBeforeTypeLength);
    const std::size_t payloadLength = reader.Number(header & ShortRecord ? 1 : 4, NdefProblem::EndsBeforePayloadLength);
    const std::size_t idLength = header & IdLength ? reader.Byte(NdefProblem::EndsBeforeIdLength) : 0;
    const std::size_t wanted = typeLength + idLength + payloadLength; // at most 2^32 + 510: no overflow
    if (wanted > reader.Left())
        throw NdefError(offset, NdefProblem::RecordPastMessage,
                        {std::to_string(wanted), std::to_string(reader.Left())});
    record.type = reader.Take(typeLength);
    record.id = reader.Take(idLength);
    record.payloadOffset = reader.Offset();
    record.payload = reader.Take(payloadLength);
    return raw;
}

[[noreturn]] void Refuse(const NdefRecord &record, NdefProblem problem, std::vector<std::string> details = {}) {
    throw NdefError(record.offset, problem, std::move(details));
}

// The rules a record's type name format sets, outside a chunked record.
void CheckTnf(const NdefRecord &record) {
    switch (record.tnf) {
    case NdefRecord::Empty:
        if (!record.type.empty() || !record.id.empty() || !record.payload.empty())
            Refuse(record, NdefProblem::EmptyRecordWithContent);
        break;
    case NdefRecord::Unknown:
        if (!record.type.empty())
            Refuse(record, NdefProblem::UnknownTypeWithType);
        break;
    case NdefRecord::Unchanged:
        Refuse(record, NdefProblem::UnchangedTypeAlone);
    case NdefRecord::Reserved:
        Refuse(record, NdefProblem::ReservedTypeNameFormat);
    default:
        if (record.type.empty())
            Refuse(record, NdefProblem::RecordWithoutType, {std::to_string(record.tnf)});
    }
}

// A chunk after the first: no type of its own, no identifier.
void CheckFollowingChunk(const RawRecord &chunk) {
    if (chunk.record.tnf != NdefRecord::Unchanged || !chunk.record.type.empty() || !chunk.record.id.empty())
        throw NdefError(chunk.record.offset, NdefProblem::ChunkWithTypeOrId);
}
} // namespace

std::vector<NdefRecord> Parse(ByteView message, std::size_t offset) {
    Reader reader(message, offset);
    std::vector<NdefRecord> records;
    bool inChunks = false;
    while (!reader.AtEnd()) {
        const bool first = records.empty() && !inChunks;
        RawRecord raw = ReadRecord(reader);
        if (first != static_cast<bool>(raw.flags & MessageBegin))
            throw NdefError(raw.record.offset,
                            first ? NdefProblem::FirstRecordWithoutBegin : NdefProblem::LaterRecordWithBegin);
        if (inChunks) {
            CheckFollowingChunk(raw);
            NdefRecord &whole = records.back();
            whole.payload.insert(whole.payload.end(), raw.record.payload.begin(), raw.record.payload.end());
            ++whole.chunks;
        } else {
            CheckTnf(raw.record);
            records.push_back(std::move(raw.record));
        }
        inChunks = raw.flags & Chunk;
        if (raw.flags & MessageEnd) {
            if (inChunks)
                throw NdefError(records.back().offset, NdefProblem::EndsInsideChunks);
            if (!reader.AtEnd())
                throw NdefError(reader.Offset(), NdefProblem::GoesOnAfterEnd);
            return records;
        }
    }
    throw NdefError(reader.Offset(), message.empty() ? NdefProblem::NoRecord : NdefProblem::NoMessageEnd);
}

Bytes Encode(const std::vector<NdefRecord> &records) {
    Bytes bytes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const NdefRecord &record = records[i];
        const bool shortRecord = record.payload.size() <= MaxShortPayload;
        std::uint8_t header = record.tnf & TnfMask;
        if (i == 0)
            header |= MessageBegin;
        if (i + 1 == records.size())
            header |= MessageEnd;
        if (shortRecord)
            header |= ShortRecord;
        if (!record.id.empty())
            header |= IdLength;
        bytes.push_back(header);
        bytes.push_back(static_cast<std::uint8_t>(record.type.size()));
        const std::size_t size = record.payload.size();
        if (shortRecord)
            bytes.push_back(static_cast<std::uint8_t>(size));
        else
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                                       static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
        if (!record.id.empty())
            bytes.push_back(static_cast<std::uint8_t>(record.id.size()));
        bytes.insert(bytes.end(), record.type.begin(), record.type.end());
        bytes.insert(bytes.end(), record.id.begin(), record.id.end());
        bytes.insert(bytes.end(), record.payload.begin(), record.payload.end());
    }
    return bytes;
}
} // namespace NdefMessage
