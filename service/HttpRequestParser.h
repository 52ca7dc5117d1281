#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// One HTTP/1.x request as it came.
struct HttpRequest {
    QByteArray method;
    // The target: its path and query.
    QUrl url;
    // HTTP/1.<minor>.
    int minorVersion = 1;
    // Names in lower case, in the order sent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The client's address, as the connection knows it.
    QString client;

    // The first value of the header `lowerName`; empty when absent.
    QByteArray Header(const QByteArray& lowerName) const;
    // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 does not.
    bool KeepsAlive() const;
};

// Why a connection's bytes cannot be read as a request. The connection
// cannot be read on after it: where the next request starts is unknown.
struct HttpRefusal {
    int status = 400;
    QString word;
    QString message;
};

// Reads requests off one connection's bytes as they come, strictly: where a
// request ends must be beyond doubt, or a request smuggled inside another
// could pass every check. So one Content-Length (or several that agree), no
// Transfer-Encoding, HTTP/1.0 or 1.1, and a bound on every part.
class HttpRequestParser {
public:
    static constexpr qsizetype kMostHeadBytes = 16 * 1024;
    static constexpr qsizetype kMostRequestBytes = 64 * 1024;

    enum class Step { NeedMore, Request, Refused };

    void Feed(const QByteArray& bytes);
    // The next request when it is all in; Refused for good once refused.
    Step Next();
    const HttpRequest& Request() const { return request_; }
    const HttpRefusal& Refusal() const { return refusal_; }
    // True once for a request whose body the client waits to be asked for
    // (Expect: 100-continue), while that body is still to come.
    bool TakeContinue() { return std::exchange(continueDue_, false); }
    // Bytes fed and not yet read as a request.
    qsizetype Buffered() const { return buffer_.size(); }

private:
    Step ReadHead();
    Step Refuse(int status, const QString& word, const QString& message);

    QByteArray buffer_;
    HttpRequest request_;
    HttpRefusal refusal_;
    bool refused_ = false;
    // The head is read and the body of this many bytes is awaited; -1 none.
    qsizetype bodyBytes_ = -1;
    bool continueDue_ = false;
};
