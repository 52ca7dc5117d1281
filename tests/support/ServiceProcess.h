#pragma once

#include "Loopback.h"
#include "ProcessMemory.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// matrix-service run for one test on a loopback address and a port of its
// own, with a settings folder of its own, stopped when the object goes.
class ServiceProcess {
public:
    explicit ServiceProcess(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(MATRIX_SERVICE_PATH),
                       arguments +
                           QStringList{"--listen", RandomLoopback() + QStringLiteral(":0")});
        process_.waitForStarted(10000);
        // "matrix-service: serving ... on http://ADDR:PORT/"
        for (int waited = 0; waited < 10000 && url_.isEmpty(); waited += 100) {
            if (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                url_ = line.mid(line.indexOf(QStringLiteral("http://")));
            } else if (!process_.waitForReadyRead(100) &&
                       process_.state() == QProcess::NotRunning) {
                break;
            }
        }
    }
    ~ServiceProcess()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // "http://127.x.y.z:PORT/"; empty when it did not start.
    const QString& Url() const { return url_; }
    QString ConfigPath() const { return config_.path(); }
    QProcess& Process() { return process_; }
    qint64 ResidentKib() const { return ResidentKibOf(process_.processId()); }

private:
    QTemporaryDir config_;
    QProcess process_;
    QString url_;
};

// One HTTP exchange, waited for.
struct HttpResult {
    int status = 0;
    QByteArray body;
    QJsonValue Json() const
    {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
};

inline HttpResult Http(const QString& url, const QByteArray& method, const QByteArray& body = {},
                       const QList<std::pair<QByteArray, QByteArray>>& headers = {},
                       int timeoutMs = 30000)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->readAll()};
    delete reply;
    return result;
}

// Waits until the service at `api` (its /api/v1/ address) has a request
// under way at the matrix.
inline bool WaitForRequestUnderWay(const QString& api,
                                   const QList<std::pair<QByteArray, QByteArray>>& headers = {})
{
    return QTest::qWaitFor(
        [&] {
            const HttpResult link = Http(api + QStringLiteral("link"), "GET", {}, headers);
            return link.Json().toObject().value(QStringLiteral("waiting")).toInt() >= 1;
        },
        10000);
}

// A client of the event stream, reading while the test waits.
class EventClient {
public:
    explicit EventClient(const QString& url) : reply_(network_.get(QNetworkRequest(QUrl(url))))
    {
        QObject::connect(reply_.get(), &QNetworkReply::readyRead,
                         [this] { text_ += QString::fromUtf8(reply_->readAll()); });
        QObject::connect(reply_.get(), &QNetworkReply::finished, [this] { ended_ = true; });
    }
    // The service ended the stream.
    bool WaitForEnd(int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] { return ended_; }, timeoutMs);
    }
    // Everything received so far.
    const QString& Text() const { return text_; }
    // Waits until the stream has said `needle`.
    bool WaitFor(const QString& needle, int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] { return text_.contains(needle); }, timeoutMs);
    }
    void Forget() { text_.clear(); }

private:
    QNetworkAccessManager network_;
    std::unique_ptr<QNetworkReply> reply_;
    QString text_;
    bool ended_ = false;
};
