#pragma once

#include "HttpRequestParser.h"
#include "TimerHost.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// What the service answers one request.
struct HttpAnswer {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // The answer opens a stream: its head goes now, without a length, and
    // what follows is written with HttpConnection::Stream.
    bool stream = false;
};

// One client's connection: requests read off it one after another, and
// answered in the order they came, whenever each answer is ready; closed
// after an answer when the client asked for that (Connection: close,
// HTTP/1.0), or when it cannot be read on. A client that sends nothing
// whole for kIdleMs while nothing of its is under way is let go.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleMs = 30000;
    // A client that does not read its answers is let go at this much unsent.
    static constexpr qint64 kMostUnsentBytes = 256 * 1024;

    // Answers a request once; an answer given after the connection went is
    // dropped.
    using Respond = std::function<void(HttpAnswer answer)>;
    using Handler = std::function<void(const HttpRequest& request, HttpConnection& connection,
                                       Respond respond)>;
    // Numbers each answer as it is made (X-Answer-Number).
    using Numbering = std::function<quint64()>;

    HttpConnection(QTcpSocket* socket, TimerHost& timers, Handler handler, Numbering numbering);

    QTcpSocket& Socket() const { return *socket_; }
    // Writes to the stream this connection's answer opened; false once the
    // client is gone, or has fallen too far behind and is let go.
    bool Stream(const QByteArray& bytes);

    // The text of a status line: 404 "Not Found".
    static QByteArray Reason(int status);
    // An answer whole, as it goes on the wire.
    static QByteArray Wire(const HttpAnswer& answer, int minorVersion, bool close, bool head);

private:
    struct Slot {
        // Empty until the answer is made.
        std::shared_ptr<std::optional<HttpAnswer>> answer;
        int minorVersion = 1;
        bool close = false;
        bool head = false;
    };
    void OnReadyRead();
    void ReadRequests();
    // Answers made go out, in their requests' order.
    void WriteReady();
    void HalfCloseWhenSent();
    void Idle();

    QTcpSocket* socket_;
    Handler handler_;
    Numbering numbering_;
    HttpRequestParser parser_;
    std::deque<Slot> slots_;
    Timer idle_;
    // No more requests are read: the last was refused, or asked to close.
    bool closing_ = false;
    bool refused_ = false;
    bool streaming_ = false;
    // Stream bytes written before the stream's own head could go.
    QByteArray backlog_;
};
