#pragma once

#include "EdidAnswer.h"

#include <QJsonObject>
#include <QString>

// What an input presents, for scripts and clients: the preset's name as
// `edid set` takes it back, or the output it was copied from, beside the
// words the controller shows.
QJsonObject EdidStatusJson(int setting, const QString& label);

// Every input an EDID answer told, by number.
QJsonObject PresentsJson(const EdidAnswer& answer);
