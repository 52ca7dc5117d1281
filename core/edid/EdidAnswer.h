#pragma once

#include "Answer.h"

#include <QMap>
#include <QString>

// What an input presents: the value the matrix reported, and its words.
struct EdidPresented {
    int setting = -1;
    QString text;
};

// What an EDID read found, or what the inputs present after a change: the
// inputs the matrix told, by number.
class EdidAnswer : public Answer {
public:
    QMap<int, EdidPresented> presents;
};
