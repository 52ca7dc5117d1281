/*
 * Reads the device information as three questions in turn: type, then size, then firmware version.
 * Each question is asked once with a kDeviceAnswerMs wait, and each accepted answer asks the next.
 * The type fills deviceText, the size builds deviceName and emits deviceSizeRead, and the version
 * emits deviceRead and deviceDescribed before concluding Done. No answer to any question concludes
 * with a no-answer outcome.
 */
#include "DeviceInfoReader.h"

#include "FirmwareEngine.h"
#include "Requests.h"
#include "Trace.h"

DeviceInfoReader::DeviceInfoReader(FirmwareEngine& engine)
    : engine_(engine), exchange_(engine.Timers())
{
    exchange_.OnTimeOut([this] {
        engine_.ConcludeNoAnswer(QStringLiteral("the question for the device information"), false);
    });
}

void DeviceInfoReader::Ask(Command query)
{
    exchange_.Start(
        {{FirmwareEngine::kDeviceAnswerMs}},
        [this, query] { engine_.Send(Request::DeviceQuery(query)); },
        [query](const CommandFrame& reply) {
            const auto device = DecodeDeviceReply(reply);
            return device && device->query == query;
        });
}

void DeviceInfoReader::OnReply(const CommandFrame& frame, const DeviceReply& reply)
{
    // Only the answer to the question asked moves the reading on; a late one
    // would start it over.
    if (!exchange_.Takes(frame)) {
        TraceLink(engine_.State().transport, QStringLiteral("device reply not asked for, dropped"));
        return;
    }
    exchange_.Finish();
    switch (reply.query) {
    case Command::DeviceType:
        // A type other than 1 to 3 leaves deviceText as it was.
        if (reply.first == 1)
            engine_.upgrade_.deviceText = QStringLiteral("HDMI MATRIX");
        else if (reply.first == 2)
            engine_.upgrade_.deviceText = QStringLiteral("HDBT MATRIX");
        else if (reply.first == 3)
            engine_.upgrade_.deviceText = QStringLiteral("HDMI+HDBT etc MATRIX");
        Ask(Command::DeviceSize);
        break;
    case Command::DeviceSize:
        // Type 1 with size 4 and 4 gives "HDMI MATRIX 4x4", and deviceText becomes "Device: HDMI
        // MATRIX 4x4".
        engine_.upgrade_.deviceName = QStringLiteral("%1 %2x%3")
                                          .arg(engine_.upgrade_.deviceText)
                                          .arg(reply.first)
                                          .arg(reply.second);
        engine_.upgrade_.deviceText = QStringLiteral("Device: ") + engine_.upgrade_.deviceName;
        emit engine_.deviceSizeRead(reply.first, reply.second);
        Ask(Command::FirmwareVersion);
        break;
    // Any answer other than type or size is taken as the version; first 1 and second 2 give "1.2".
    default: {
        const QString version = QStringLiteral("%1.%2").arg(reply.first).arg(reply.second);
        emit engine_.deviceRead(engine_.upgrade_.deviceName, version);
        // Ten spaces separate the device from its version on the one line.
        emit engine_.deviceDescribed(engine_.upgrade_.deviceText + QString(10, QLatin1Char(' ')) +
                                     QStringLiteral("Version: ") + version);
        engine_.Conclude(OutcomeKind::Done);
        break;
    }
    }
}
