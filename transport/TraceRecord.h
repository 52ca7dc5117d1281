#pragma once

#include <QByteArray>
#include <QString>

// Where a record happened: the serial port, the TCP connection, or the
// search and configuration datagrams.
enum class TraceChannel : quint8 { Tcp, Serial, Udp };
// Sent to the matrix, received from it, or something the link did.
enum class TraceKind : quint8 { Sent, Received, Event };

// One frame, block, datagram or link event, as the trace keeps it: the
// bytes as they went, their meaning worked out only when someone reads it.
struct TraceRecord {
    // Milliseconds on a steady clock, and since the epoch for people.
    qint64 steadyMs = 0;
    qint64 wallMs = 0;
    TraceChannel channel = TraceChannel::Tcp;
    TraceKind kind = TraceKind::Event;
    QByteArray bytes;
    // An event's words.
    QString event;
    // A datagram's UDP port.
    quint16 port = 0;
    // Where the record happened: "192.168.1.50:8000", "/dev/ttyUSB0".
    QString place;
    // A received frame whose checksum the engine taking it tests.
    bool checksumTested = false;
};

// "tcp", "serial", "udp".
QString ChannelText(TraceChannel channel);
// "tcp 192.168.1.50:8000", "serial /dev/ttyUSB0", "udp 30600".
QString LinkText(const TraceRecord& record);
// "->", "<-", "--".
QString DirectionText(TraceKind kind);
// "A5 5B 02 01 ...".
QString HexOf(const QByteArray& bytes);
// What the record means: "route C <- 2", "reply: refused", "block of 290
// bytes", an event's own words.
QString MeaningOf(const TraceRecord& record);
// "tcp -> A5 5B ... route C <- 2": one line, as --trace prints it.
QString TraceText(const TraceRecord& record);
// What the record is about, for a filter.
enum class TraceTopic : quint8 {
    Device,
    Routing,
    Edid,
    Settings,
    Firmware,
    Standby,
    Network,
    Link
};
TraceTopic TopicOf(const TraceRecord& record);
