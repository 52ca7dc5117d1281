#pragma once

#include <QString>

// Accepts only a dotted-quad IPv4 address ("192.168.0.80").
bool IsDottedIpv4(const QString& text);
// A dotted-quad address in 127.0.0.0/8.
bool IsLoopbackIpv4(const QString& text);
