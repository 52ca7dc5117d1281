#include "FakeLink.h"

void FakeLink::WriteTcp(QByteArrayView bytes)
{
    sent.append({Transport::Tcp, bytes.toByteArray()});
}

void FakeLink::WriteSerial(QByteArrayView bytes)
{
    sent.append({Transport::Serial, bytes.toByteArray()});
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
    emit serialLost(QStringLiteral("unplugged"));
}
