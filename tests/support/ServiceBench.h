#pragma once

#include "EventStream.h"
#include "MatrixService.h"
#include "ModelBench.h"
#include "ServiceApi.h"

#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

inline ServiceTarget TargetOn(Transport transport)
{
    return ServiceTarget{transport, transport == Transport::Tcp ? QStringLiteral("127.0.0.1")
                                                                : QStringLiteral("ttyUSB0")};
}

// The store as it is once the matrix's size was read: the service asks
// nothing at its start, and a fault meets the first request a test sends.
// The model is made that size.
inline MatrixStore& Sized(MatrixStore& store, Transport transport, MatrixModel& model,
                          MatrixSize size)
{
    QString problem;
    store.RememberSize(MatrixStore::LinkKey(transport == Transport::Tcp, TargetOn(transport).where),
                       size, problem);
    model.State().inputs = size.inputs;
    model.State().outputs = size.outputs;
    return store;
}

struct Reply {
    int status = 0;
    QJsonValue body;
};

// The service on the device model, on virtual time: its API called as the
// HTTP front door calls it, its event stream followed by one client.
struct ServiceBench : ModelBench {
    QTemporaryDir dir;
    MatrixStore store{dir.filePath(QStringLiteral("matrices.json"))};
    MatrixService service;
    EventStream events;
    ServiceApi api{service};
    QList<QByteArray> messages;

    explicit ServiceBench(Transport transport, LineFault fault = LineFault::None, int followMs = 0,
                          MatrixSize size = {})
        : ModelBench(fault, Messages::Headless),
          service(context, TargetOn(transport), Sized(store, transport, model, size), followMs),
          events(service, clock, QStringLiteral("main"))
    {
        events.Add([this](const QByteArray& message) {
            messages << message;
            return true;
        });
        service.Start();
        if (transport == Transport::Tcp)
            link.FinishConnect(true);
        Run(1000);
    }
    void Run(int ms) { RunUntil(clock.Now() + ms); }

    // Starts a call; its reply lands in the result once it is answered.
    std::shared_ptr<Reply> Send(const QByteArray& method, const QString& path,
                                const QByteArray& body = {})
    {
        auto reply = std::make_shared<Reply>();
        api.Handle(method, path, body, [reply](int status, const QJsonValue& json) {
            QCOMPARE(reply->status, 0); // answered once
            *reply = {status, json};
        });
        return reply;
    }
    // A call answered, or 60 s of matrix time gone.
    Reply Call(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        const auto reply = Send(method, path, body);
        for (int ms = 0; ms < 60000 && reply->status == 0; ms += 50)
            Run(50);
        return *reply;
    }
    // The events sent since the last look, by name.
    QStringList TakeEvents()
    {
        QStringList names;
        for (const QByteArray& message : std::exchange(messages, {})) {
            for (const QByteArray& line : message.split('\n')) {
                if (line.startsWith("event: "))
                    names << QString::fromUtf8(line.mid(7));
            }
        }
        return names;
    }
    QList<int> ModelRouting() const
    {
        QList<int> routing;
        for (int output = 0; output < 4; ++output)
            routing << model.State().routing[std::size_t(output)];
        return routing;
    }
};
