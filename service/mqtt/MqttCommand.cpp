/*
 * Turns a message on one of the matrix's `set` subtopics into an MqttCommand: outputs switched to
 * an input, a scene recalled, or bad input carrying its problem text. PayloadText reads the
 * payload as trimmed text, empty when it cannot be read. ReadMqttCommand first checks the
 * subtopic's shape, then reads the payload, and resolves ports through ResolvePort, whose 0 ends
 * the command with the problem it set.
 */
#include "MqttCommand.h"

#include "PortResolution.h"

#include <QStringDecoder>

// Empty when the bytes are not valid UTF-8 or hold a control, surrogate or non-character, so such
// a payload counts as nothing given.
QString PayloadText(const QByteArray& payload)
{
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(payload);
    if (decode.hasError())
        return {};
    for (const QChar c : text) {
        if (c.isNonCharacter() || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Surrogate)
            return {};
    }
    return text.trimmed();
}

MqttCommand ReadMqttCommand(const QString& subtopic, const QByteArray& payload,
                            const PortNames& names, const MatrixSize& size,
                            const QStringList& scenes)
{
    MqttCommand command;
    command.command = subtopic;
    const QStringList levels = subtopic.split(QLatin1Char('/'));
    const bool output = levels.size() == 3 && levels[0] == QStringLiteral("output") &&
                        levels[2] == QStringLiteral("set");
    const bool scene = subtopic == QStringLiteral("scene/set");
    // Any other subtopic comes back with its kind left as constructed.
    if (!output && !scene)
        return command;
    command.kind = MqttCommand::Kind::BadInput;
    const QString text = PayloadText(payload);
    if (text.isEmpty()) {
        command.problem = scene ? QStringLiteral("give a scene's name")
                                : QStringLiteral("give an input by number or name");
        return command;
    }
    if (scene) {
        if (!scenes.contains(text)) {
            command.problem = QStringLiteral("no scene '%1'").arg(text);
            return command;
        }
        command.kind = MqttCommand::Kind::Scene;
        command.scene = text;
        return command;
    }
    const int input = ResolvePort(text, true, names, size, command.problem);
    if (input == 0)
        return command;
    // "all", in any letter case, puts every output from 1 to size.outputs on the one input: with 8
    // outputs and input 3, eight pairs (1,3) to (8,3).
    if (levels[1].compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0) {
        for (int each = 1; each <= size.outputs; ++each)
            command.wanted << std::pair{each, input};
    } else {
        const int port = ResolvePort(levels[1], false, names, size, command.problem);
        if (port == 0)
            return command;
        command.wanted << std::pair{port, input};
    }
    command.kind = MqttCommand::Kind::Switch;
    return command;
}
