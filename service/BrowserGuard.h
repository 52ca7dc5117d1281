#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// What a browser may do with the service. A page on another site can make a
// browser send requests here: a form or a no-cors fetch that changes the
// matrix, or, through DNS rebinding (a name of the attacker's that resolves
// to this machine), anything at all. So:
// - a request must name the service in its Host header: an address literal
//   (which no rebinding can forge), localhost, or a name given with --host;
//   with a port, the service's own;
// - a request that changes something (PUT, POST, DELETE) with an Origin
//   other than the service's own is refused, unless that origin was allowed
//   with --allow-origin; requests without one (curl, scripts, matrixctl)
//   are served;
// - an allowed origin gets CORS answers, preflights included;
// - the page may be framed by allowed origins alone.
class BrowserGuard {
public:
    BrowserGuard(QStringList hostNames, QStringList allowedOrigins)
        : hostNames_(std::move(hostNames)), allowedOrigins_(std::move(allowedOrigins))
    {
    }

    void SetPort(quint16 port) { port_ = port; }

    struct Verdict {
        int status = 0; // 0: served; else the refusal's HTTP status
        QString word;
        QString message;
        // The origin to name in Access-Control-Allow-Origin; empty for none.
        QByteArray allowOrigin;
    };
    // `method` as sent ("GET", "OPTIONS", ...), the Host and Origin headers
    // (empty when absent).
    Verdict Check(const QByteArray& method, const QByteArray& host, const QByteArray& origin) const;
    // What the page's answers carry so that no page elsewhere can frame it
    // and lure a click onto it: only the allowed origins may.
    QList<std::pair<QByteArray, QByteArray>> FramingHeaders() const;

private:
    bool HostIsOurs(const QByteArray& host) const;

    QStringList hostNames_;
    QStringList allowedOrigins_;
    quint16 port_ = 0;
};
