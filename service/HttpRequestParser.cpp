/*
 * Cuts the bytes fed to it into requests, one per call of Next. ReadHead parses and checks a head;
 * bodyBytes_ -1 means no head is pending, and otherwise request_ waits there until Content-Length
 * bytes are buffered. Bytes past one request stay in buffer_ for the next, so requests sent
 * together are read in order. A refusal is final: the buffer is cleared, later bytes are dropped
 * and Next gives Refused from then on, with refusal_ saying why. Lines must end with CR LF, one
 * Content-Length value and one Host are taken, and Transfer-Encoding is refused.
 */
#include "HttpRequestParser.h"

#include <algorithm>

namespace {
// The characters HTTP allows in a token; method names and header names must be made of these.
bool IsToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && !QByteArray("!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

bool IsDigits(const QByteArray& text)
{
    // At most 18 digits, so toLongLong cannot overflow: 999999999999999999 is below 2^63.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

const QString kTooLarge =
    QStringLiteral("a request may be %1 bytes at most").arg(HttpRequestParser::kMostRequestBytes);
} // namespace

// The first header of that name wins; names are stored lower-cased, so `lowerName` must be lower
// case too.
QByteArray HttpRequest::Header(const QByteArray& lowerName) const
{
    for (const auto& [name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

bool HttpRequest::KeepsAlive() const
{
    // HTTP/1.0 is never kept alive here, even with "Connection: keep-alive".
    if (minorVersion == 0)
        return false;
    for (const auto& [name, value] : headers) {
        if (name != "connection")
            continue;
        // Each comma-separated option is checked without regard to case: "keep-alive, Close"
        // closes.
        for (const QByteArray& option : value.split(',')) {
            if (option.trimmed().toLower() == "close")
                return false;
        }
    }
    return true;
}

void HttpRequestParser::Feed(const QByteArray& bytes)
{
    // After a refusal the bytes are thrown away, so the buffer stops growing.
    if (!refused_)
        buffer_ += bytes;
}

HttpRequestParser::Step HttpRequestParser::Refuse(int status, const QString& word,
                                                  const QString& message)
{
    refused_ = true;
    refusal_ = {status, word, message};
    buffer_.clear();
    return Step::Refused;
}

HttpRequestParser::Step HttpRequestParser::Next()
{
    if (refused_)
        return Step::Refused;
    // A head read on an earlier call whose body is still short is not read again.
    if (bodyBytes_ < 0) {
        const Step head = ReadHead();
        if (head != Step::Request)
            return head;
    }
    // For example, with Content-Length 10 and 4 body bytes buffered, Next waits for more.
    if (buffer_.size() < bodyBytes_)
        return Step::NeedMore;
    request_.body = buffer_.left(bodyBytes_);
    buffer_.remove(0, bodyBytes_);
    bodyBytes_ = -1;
    continueDue_ = false;
    return Step::Request;
}

HttpRequestParser::Step HttpRequestParser::ReadHead()
{
    // Empty lines before a request are a client's leftovers, and allowed.
    qsizetype start = 0;
    while (start < buffer_.size() && (buffer_[start] == '\r' || buffer_[start] == '\n'))
        ++start;
    buffer_.remove(0, start);
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    const qsizetype after = end + 4;
    // A line ended by a bare LF is read as a line by some servers and not
    // by others: where a request ends must not be in doubt.
    for (qsizetype at = buffer_.indexOf('\n'); at >= 0 && (end < 0 || at < end);
         at = buffer_.indexOf('\n', at + 1)) {
        if (at == 0 || buffer_[at - 1] != '\r')
            return Refuse(400, QStringLiteral("bad-request"),
                          QStringLiteral("every line of a request's head ends with CR LF"));
    }
    if (end < 0) {
        // With no end yet, the head is too large only once the buffer is past kMostHeadBytes;
        // until then more bytes are awaited.
        return buffer_.size() > kMostHeadBytes ? Refuse(413, QStringLiteral("too-large"), kTooLarge)
                                               : Step::NeedMore;
    }
    if (end > kMostHeadBytes)
        return Refuse(413, QStringLiteral("too-large"), kTooLarge);
    QList<QByteArray> lines = buffer_.left(end).split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Exactly three parts: a double space makes an empty part, so "GET  / HTTP/1.1" is refused.
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    const QString bad = QStringLiteral("bad-request");
    if (requestLine.size() != 3 || !IsToken(requestLine[0]) || !requestLine[1].startsWith('/'))
        return Refuse(400, bad, QStringLiteral("the request line is not METHOD /path HTTP/1.1"));
    const QByteArray& version = requestLine[2];
    // The shape is checked before the number, so "HTTP/2.0" gets 505 while "HTTP/1.10" gets 400.
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' ||
        !IsDigits(version.mid(5, 1)) || !IsDigits(version.mid(7, 1)))
        return Refuse(400, bad, QStringLiteral("the request line is not METHOD /path HTTP/1.1"));
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return Refuse(505, QStringLiteral("version-not-supported"),
                      QStringLiteral("HTTP/1.1 and HTTP/1.0 are served, not %1")
                          .arg(QString::fromLatin1(version)));

    HttpRequest request;
    request.method = requestLine[0];
    request.url = QUrl::fromEncoded(requestLine[1]);
    request.minorVersion = version[7] - '0';
    qint64 length = -1;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).toLower();
        // A folded line or a space before the colon is read two ways by
        // two servers: refused.
        if (colon <= 0 || !IsToken(name))
            return Refuse(400, bad, QStringLiteral("a header line is not Name: value"));
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding")
            return Refuse(501, QStringLiteral("not-implemented"),
                          QStringLiteral("Transfer-Encoding is not taken; send Content-Length"));
        if (name == "content-length") {
            // Repeated values must agree, both within one line and across lines: "5, 5" is 5, "5,
            // 6" is refused.
            for (const QByteArray& each : value.split(',')) {
                const QByteArray digits = each.trimmed();
                if (!IsDigits(digits) || (length >= 0 && digits.toLongLong() != length))
                    return Refuse(400, bad, QStringLiteral("Content-Length is not one number"));
                length = digits.toLongLong();
            }
        }
        request.headers.append({name, value});
    }
    // The Host header names the service a request is for (421 when it is
    // not this one): one, and for HTTP/1.1 always.
    const auto hosts = std::count_if(request.headers.begin(), request.headers.end(),
                                     [](const auto& header) { return header.first == "host"; });
    if (hosts > 1 || (hosts == 0 && request.minorVersion == 1))
        return Refuse(400, bad, QStringLiteral("a request names one Host (HTTP/1.1 always)"));
    // The limit covers the head up to its blank line (`after` bytes) and the body together.
    if (length > kMostRequestBytes - after)
        return Refuse(413, QStringLiteral("too-large"), kTooLarge);
    buffer_.remove(0, after);
    request_ = std::move(request);
    // No Content-Length means a body of 0 bytes.
    bodyBytes_ = qMax<qint64>(length, 0);
    // A 100 Continue is due only for HTTP/1.1, on "Expect: 100-continue", and while the body is
    // not all here yet.
    continueDue_ = buffer_.size() < bodyBytes_ &&
                   request_.Header("expect").toLower() == "100-continue" &&
                   request_.minorVersion == 1;
    return Step::Request;
}
