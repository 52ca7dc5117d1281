#pragma once

#include <QChar>
#include <QString>

// Outputs go by letters, A for output 1; inputs by their numbers.
inline QChar OutputLetter(int output)
{
    return QChar(u'A' + (output - 1));
}

// "2" for input 2, "C" for output 3: how files and people name a port.
inline QString PortKey(bool input, int port)
{
    return input ? QString::number(port) : QString(OutputLetter(port));
}

// The output a letter names ("C" or "c" is 3); 0 when it is no letter.
inline int OutputOfLetter(const QString& letter)
{
    if (letter.size() != 1 || !letter[0].isLetter())
        return 0;
    return letter[0].toUpper().unicode() - u'A' + 1;
}
