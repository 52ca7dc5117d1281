#include "FakeLink.h"

namespace {
const QString kWriteRefused = QStringLiteral("Input/output error");
} // namespace

QString FakeLink::WriteTcp(QByteArrayView bytes)
{
    if (writesFail)
        return kWriteRefused;
    sent.append({Transport::Tcp, bytes.toByteArray()});
    return {};
}

QString FakeLink::WriteSerial(QByteArrayView bytes)
{
    if (writesFail && serialOpen_)
        return kWriteRefused;
    sent.append({Transport::Serial, bytes.toByteArray()});
    return {};
}

bool FakeLink::OpenSerial(const QString& name)
{
    openCalls << name;
    serialOpen_ = !busyPorts.contains(name);
    return serialOpen_;
}

void FakeLink::LoseSerial()
{
    serialOpen_ = false;
    NoteSerialLost(QStringLiteral("unplugged"));
}
