#pragma once

#include "ndef/RecordTypes.h"
#include "operations/TagNdef.h"

#include <QCoreApplication>
#include <QString>

#include <vector>

class Session;

// The NDEF message of the ISO15693 tag in the field, for the window's NDEF page: the procedure of TagNdef, its
// failures said in the window's language. Failures throw std::runtime_error naming the tag and, for a write cut
// short, the blocks it verified.
class NdefTag {
    Q_DECLARE_TR_FUNCTIONS(NdefTag)
public:
    // Finds the tag in the field and the size of its memory.
    explicit NdefTag(Session &session);

    QString Name() const;

    // What the tag holds: no container at all, or the records of its message (none for an empty one).
    struct Message {
        bool formatted = false;
        std::vector<RecordTypes::Decoded> records;
    };
    Message Read();
    // Each returns the blocks written and verified, in order; none where the tag held it already.
    std::vector<std::size_t> Write(const Bytes &message);
    // Refuses a tag whose block 0 is not blank, or whose information does not give its memory size.
    std::vector<std::size_t> Format();

private:
    // Runs a step of the procedure, saying its failures; `what` names its writes ("格式化").
    template <typename Step> auto Said(const QString &what, Step &&step);

    TagNdef tag;
};
