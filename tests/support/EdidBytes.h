#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A display's EDID as a test makes it: DEL A0C5 "DELL U2415", preferred mode
// 1920×1200 at 154 MHz (59.95 Hz), with or without an extension block.
inline QByteArray MakeEdid(bool withExtension, char extensionFill = 0x02)
{
    QByteArray edid(256, '\0');
    const char header[] = {0x00,       char(0xFF), char(0xFF), char(0xFF),
                           char(0xFF), char(0xFF), char(0xFF), 0x00};
    edid.replace(0, 8, QByteArray(header, 8));
    edid[8] = 0x10; // D E L in five-bit letters: 00100 00101 01100
    edid[9] = char(0xAC);
    edid[10] = char(0xC5); // product code A0C5, low byte first
    edid[11] = char(0xA0);
    edid[18] = 1;
    edid[19] = 4;
    const char timing[] = {0x28, 0x3C, char(0x80), char(0xA0), 0x70, char(0xB0), 0x23, 0x40};
    edid.replace(54, 8, QByteArray(timing, 8));
    const QByteArray name = QByteArray("\x00\x00\x00\xFC\x00", 5) + "DELL U2415\n  ";
    edid.replace(72, 18, name);
    edid[126] = withExtension ? 1 : 0;
    auto seal = [&edid](int from) {
        unsigned sum = 0;
        for (int i = from; i < from + 127; ++i)
            sum += static_cast<unsigned char>(edid[i]);
        edid[from + 127] = static_cast<char>((256 - sum % 256) % 256);
    };
    seal(0);
    if (withExtension) {
        edid[128] = extensionFill;
        seal(128);
    }
    return edid;
}

inline QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}
