#include "HttpConnection.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <sys/socket.h>

QByteArray HttpConnection::Reason(int status)
{
    static const QHash<int, QByteArray> kReasons{
        {200, "OK"},
        {204, "No Content"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {409, "Conflict"},
        {413, "Content Too Large"},
        {421, "Misdirected Request"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
    };
    return kReasons.value(status, "Unknown");
}

QByteArray HttpConnection::Wire(const HttpAnswer& answer, int minorVersion, bool close, bool head)
{
    QByteArray wire = "HTTP/1." + QByteArray::number(minorVersion) + ' ' +
                      QByteArray::number(answer.status) + ' ' + Reason(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        wire += name + ": " + value + "\r\n";
    if (!answer.stream)
        wire += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (close)
        wire += "Connection: close\r\n";
    wire += "\r\n";
    if (!head)
        wire += answer.body;
    return wire;
}

HttpConnection::HttpConnection(QTcpSocket* socket, TimerHost& timers, Handler handler,
                               Numbering numbering)
    : QObject(socket), socket_(socket), handler_(std::move(handler)),
      numbering_(std::move(numbering)), idle_(
                                            timers, [this] { Idle(); }, Timer::Standby::Survives)
{
    idle_.Start(kIdleMs);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::OnReadyRead);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (refused_)
            HalfCloseWhenSent();
    });
}

void HttpConnection::Idle()
{
    socket_->abort();
}

void HttpConnection::OnReadyRead()
{
    // What a client sends once it is not read on is read and dropped.
    if (closing_ || streaming_) {
        socket_->readAll();
        return;
    }
    parser_.Feed(socket_->readAll());
    ReadRequests();
}

void HttpConnection::ReadRequests()
{
    for (;;) {
        const HttpRequestParser::Step step = parser_.Next();
        if (step == HttpRequestParser::Step::NeedMore) {
            if (parser_.TakeContinue())
                socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
            return;
        }
        if (step == HttpRequestParser::Step::Refused) {
            const HttpRefusal& refusal = parser_.Refusal();
            closing_ = refused_ = true;
            const QByteArray json =
                QJsonDocument(QJsonObject{{"error", refusal.word}, {"message", refusal.message}})
                    .toJson(QJsonDocument::Compact);
            HttpAnswer answer{refusal.status,
                              {{"Content-Type", "application/json"},
                               {"X-Answer-Number", QByteArray::number(numbering_())}},
                              json};
            slots_.push_back(
                {std::make_shared<std::optional<HttpAnswer>>(std::move(answer)), 1, true, false});
            WriteReady();
            return;
        }
        HttpRequest request = parser_.Request();
        request.client = socket_->peerAddress().toString();
        closing_ = !request.KeepsAlive();
        // The client waits on us now, it is not idle.
        idle_.Stop();
        auto cell = std::make_shared<std::optional<HttpAnswer>>();
        slots_.push_back({cell, request.minorVersion, closing_, request.method == "HEAD"});
        QPointer<HttpConnection> alive(this);
        handler_(request, *this, [alive, cell](HttpAnswer made) {
            if (!alive || cell->has_value())
                return;
            *cell = std::move(made);
            alive->WriteReady();
        });
        if (!alive || closing_ || streaming_)
            return;
    }
}

void HttpConnection::WriteReady()
{
    while (!slots_.empty() && slots_.front().answer->has_value()) {
        const Slot slot = slots_.front();
        slots_.pop_front();
        const HttpAnswer& answer = **slot.answer;
        socket_->write(Wire(answer, slot.minorVersion, slot.close, slot.head));
        if (answer.stream && !slot.head) {
            streaming_ = true;
            socket_->write(std::exchange(backlog_, {}));
            return;
        }
        if (slot.close && refused_) {
            HalfCloseWhenSent();
            idle_.Start(kIdleMs);
            return;
        }
        if (slot.close) {
            socket_->disconnectFromHost();
            return;
        }
    }
    if (socket_->bytesToWrite() > kMostUnsentBytes) {
        socket_->abort();
        return;
    }
    if (slots_.empty() && !closing_)
        idle_.Start(kIdleMs);
}

bool HttpConnection::Stream(const QByteArray& bytes)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    if (!streaming_) {
        backlog_ += bytes;
        return backlog_.size() <= kMostUnsentBytes;
    }
    if (socket_->bytesToWrite() > kMostUnsentBytes) {
        socket_->abort();
        return false;
    }
    socket_->write(bytes);
    return true;
}

void HttpConnection::HalfCloseWhenSent()
{
    // Closed at once, the connection would be reset by what the client is
    // still sending, and the client could lose the answer: the answer ends
    // with a half-close, what the client still sends is dropped, and the
    // client closes, or the idle time lets it go.
    if (slots_.empty() && socket_->bytesToWrite() == 0)
        ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
}
