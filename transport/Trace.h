#pragma once

#include "CommandFrame.h"
#include "LinkState.h"
#include "TraceRing.h"

#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>

#include <functional>

// Frames on the wire, with what they mean ("matrix.frames"), and what the
// link does: open, close, lost, resend, time-out ("matrix.link"). Both are
// off unless switched on by --trace or QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcFrames)
Q_DECLARE_LOGGING_CATEGORY(lcLink)

// Switches both categories on; QT_LOGGING_RULES still has the last word.
void EnableTrace();

// What was written on `transport`: a frame with its meaning, or a raw block.
void TraceSent(Transport transport, QByteArrayView bytes);
// A frame an engine took from the matrix; `checksumTested` says whether that
// engine judges this reply by its checksum.
void TraceReceived(Transport transport, const CommandFrame& frame, bool checksumTested);
// Bytes as they came, before any framing.
void TraceRaw(Transport transport, QByteArrayView bytes);
void TraceLink(Transport transport, const QString& event);
// A search or configuration datagram, broadcast or received.
void TraceDatagram(bool sent, quint16 port, QByteArrayView datagram);

// Where the records of `transport` happen from now on: the matrix's address
// or the serial port's path.
void SetTracePlace(Transport transport, const QString& place);

// The last records of the run, kept whatever else listens: what a support
// report shows.
constexpr qsizetype kRecentTraceRecords = 500;
const TraceRing& RecentTrace();

// Hands every record to `listener` from now on (the traffic console), until
// the returned number is given back.
using TraceListener = std::function<void(const TraceRecord&)>;
int ListenToTrace(TraceListener listener);
void StopListeningToTrace(int id);
