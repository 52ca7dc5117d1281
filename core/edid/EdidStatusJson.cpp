/*
 * Builds the JSON form of what each EDID input presents, for scripts and clients.
 */
#include "EdidStatusJson.h"

#include "EdidEngine.h"
#include "EdidPresets.h"
#include "PortLetters.h"

QJsonObject EdidStatusJson(int setting, const QString& label)
{
    QJsonObject status{{"label", label}};
    // Setting 4 gives preset "1080p-dolby"; the default index, -1 for an unread input and unknown
    // values all give a null preset.
    if (setting >= 0 && setting < EdidEngine::kDefaultEdidIndex)
        status.insert("preset", EdidPresetNames()[setting]);
    else if (setting >= EdidEngine::kCopyOfOutputA && setting <= EdidEngine::kCopyOfOutputD)
        status.insert("copiedFrom",
                      QString(OutputLetter(setting - EdidEngine::kCopyOfOutputA + 1)));
    else
        status.insert("preset", QJsonValue::Null);
    return status;
}

QJsonObject PresentsJson(const EdidAnswer& answer)
{
    QJsonObject presents;
    // Each key is the input number as a string.
    for (auto it = answer.presents.begin(); it != answer.presents.end(); ++it)
        presents.insert(QString::number(it.key()),
                        EdidStatusJson(it.value().setting, it.value().text));
    return presents;
}
