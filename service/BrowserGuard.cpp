/*
 * Decides, from the Host and Origin headers, whether a request is served, and which origin a CORS
 * answer names. It also gives the headers that say who may frame the page. HostIsOurs reads Host
 * as a URL authority and checks its port against the one SetPort gave. Check runs the host test
 * first, then sorts the origin into own, allowed or foreign.
 */
#include "BrowserGuard.h"

#include <QUrl>

namespace {
// Requests that may alter state; OPTIONS is refused along with them for a foreign origin.
bool Changes(const QByteArray& method)
{
    return method == "PUT" || method == "POST" || method == "DELETE" || method == "PATCH";
}
} // namespace

bool BrowserGuard::HostIsOurs(const QByteArray& host) const
{
    // Parsed as the authority of a URL: "[::1]:8080", "name:8080", "name".
    const QUrl url(QStringLiteral("http://") + QString::fromLatin1(host), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        !url.path().isEmpty())
        return false;
    // -1 means no port was written. port_ is 0 until SetPort, so before then any explicit port
    // fails.
    if (url.port() != -1 && url.port() != port_)
        return false;
    const QString name = url.host().toLower();
    if (!QHostAddress(name).isNull())
        return true;
    return name == QStringLiteral("localhost") || hostNames_.contains(name, Qt::CaseInsensitive);
}

BrowserGuard::Verdict BrowserGuard::Check(const QByteArray& method, const QByteArray& host,
                                          const QByteArray& origin) const
{
    // Without a Host header (HTTP/1.0 from a script) there is nothing to
    // rebind; every browser sends one.
    if (!host.isEmpty() && !HostIsOurs(host))
        return {421,
                QStringLiteral("wrong-host"),
                QStringLiteral("this service does not answer to the name '%1'; give it with "
                               "--host")
                    .arg(QString::fromLatin1(host)),
                {}};
    if (origin.isEmpty())
        return {};
    const bool own = !host.isEmpty() && origin == "http://" + host;
    const bool allowed = allowedOrigins_.contains(QString::fromLatin1(origin));
    if (own)
        return {};
    if (allowed)
        return {0, {}, {}, origin};
    // A foreign GET is still served, but with no Access-Control-Allow-Origin, so the browser keeps
    // the answer from the page.
    if (Changes(method) || method == "OPTIONS")
        return {403,
                QStringLiteral("forbidden-origin"),
                QStringLiteral("pages from %1 may not change the matrix; allow them with "
                               "--allow-origin")
                    .arg(QString::fromLatin1(origin)),
                {}};
    return {};
}

QList<std::pair<QByteArray, QByteArray>> BrowserGuard::FramingHeaders() const
{
    // With no allowed origins, framing is denied in both header forms; otherwise CSP lists the
    // origins, separated by spaces.
    if (allowedOrigins_.isEmpty())
        return {{"X-Frame-Options", "DENY"}, {"Content-Security-Policy", "frame-ancestors 'none'"}};
    return {{"Content-Security-Policy",
             "frame-ancestors " + allowedOrigins_.join(QLatin1Char(' ')).toLatin1()}};
}
