#pragma once

#include <QJsonObject>
#include <QString>

// What an input presents, for scripts and clients: the preset's name as
// `edid set` takes it back, or the output it was copied from, beside the
// words the controller shows.
QJsonObject EdidStatusJson(int setting, const QString& label);
