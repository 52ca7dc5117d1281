#pragma once

#include <QString>

// What the message tells the operator. The engines say which notice;
// each front end has its own words for them (the desktop's are the texts the
// matrix tools have always shown, in app/NoticeTexts.cpp).
enum class NoticeKind {
    ConnectToMatrixFailed,
    OpenComFailed,
    TimeOut,
    SetSuccessfully,
    PleaseWait,
    CopySuccessfully,
    CopyFailed,
    SetEdid1111,
    WrongEdidFile,
    SelectTheFile,
    DownloadFailed,
    DownloadSuccessfully,
    UpgradeFailed,
    Standby,
    SearchFailed,
    OutputNotConnected, // subject: the output's letter
    PartWriteFailed,    // subject: the firmware part's name
    NotFirmware,
};

// How long the operator should have to read a message; each front end
// decides what that comes to, and a program without a display shows none.
enum class MessageLength {
    Usual,
    Brief, // a failure the operator can try again at once
    Long,  // a message that stands for a state (standby, the EDID warning)
};

struct Notice {
    Notice(NoticeKind kind = NoticeKind::TimeOut, QString subject = {})
        : kind(kind), subject(std::move(subject))
    {
    }

    NoticeKind kind;
    // What the notice is about, where its words name something.
    QString subject;

    bool operator==(const Notice&) const = default;
};
