#pragma once

#include "HttpRequestParser.h"
#include "TimerHost.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ClientSocket;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// What the service answers one request.
struct HttpAnswer {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // The answer opens a stream: its head goes now, without a length, and
    // what follows is written with HttpConnection::Stream.
    bool stream = false;
    // The connection ends after it: a client refused (401, 429) gets no
    // more of its room.
    bool closes = false;
};

// One client's connection: its requests read off it one after another,
// each carried out and answered before the next is read, so that requests
// sent together act in the order they were sent; closed after an answer
// when the client asked for that (Connection: close, HTTP/1.0), when the
// answer says so, or when it cannot be read on. A client that shuts its
// sending side is still answered what it sent. A client that sends
// nothing whole for kIdleMs while nothing of its is under way is let go.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleMs = 30000;
    // A connection being ended waits this long for its client to close.
    static constexpr int kLingerMs = 5000;
    // A client that does not read its answers is let go at this much unsent.
    static constexpr qint64 kMostUnsentBytes = 256 * 1024;

    // Answers a request once; an answer given after the connection went is
    // dropped.
    using Respond = std::function<void(HttpAnswer answer)>;
    using Handler = std::function<void(const HttpRequest& request, HttpConnection& connection,
                                       Respond respond)>;
    // Numbers each answer as it is made (X-Answer-Number).
    using Numbering = std::function<quint64()>;

    // `onTrial`: the connection is closed after its first answer unless a
    // request of its has shown the token by then.
    HttpConnection(ClientSocket* socket, TimerHost& timers, Handler handler, Numbering numbering,
                   bool onTrial = false);

    ClientSocket& Socket() const { return *socket_; }
    // Writes to the stream this connection's answer opened; false once the
    // client is gone, or has fallen too far behind and is let go.
    bool Stream(const QByteArray& bytes);
    // Sends what is queued and ends the connection, without a reset: the
    // end of a stream.
    void End();
    // A request on it carried the service's token.
    void Prove();
    bool Proven() const { return proven_; }

    // The text of a status line: 404 "Not Found".
    static QByteArray Reason(int status);
    // An answer whole, as it goes on the wire.
    static QByteArray Wire(const HttpAnswer& answer, int minorVersion, bool close, bool head);

signals:
    void proven();

private:
    // The request under way.
    struct Slot {
        quint64 serial = 0;
        int minorVersion = 1;
        bool close = false;
        bool head = false;
    };
    void OnReadyRead();
    void ReadRequests();
    void PaceReading();
    void Answer(quint64 serial, HttpAnswer answer);
    void Idle();

    ClientSocket* socket_;
    Handler handler_;
    Numbering numbering_;
    HttpRequestParser parser_;
    std::optional<Slot> current_;
    quint64 serial_ = 0;
    Timer idle_;
    // No more requests are read: the last was refused, or asked to close.
    bool closing_ = false;
    bool streaming_ = false;
    bool reading_ = false;
    bool onTrial_;
    bool proven_ = false;
    // Stream bytes written before the stream's own head could go.
    QByteArray backlog_;
};
