// Any topic and payload a broker hands the service is a command on its
// ports or scenes within the matrix, bad input with a reason, or nothing
// for it; never a port outside the matrix or a scene it does not have.
#include "FuzzCheck.h"
#include "MqttCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const MatrixSize matrix{data[0] % 8 + 1, data[0] / 8 % 8 + 1};
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = rest.indexOf('\n');
    const QString topic = QString::fromUtf8(split < 0 ? rest : rest.left(split));
    const QByteArray payload = split < 0 ? QByteArray() : rest.mid(split + 1);
    PortNames names;
    names.inputs = {{1, QStringLiteral("Blu-ray")}, {2, QStringLiteral("blu-ray")}};
    names.outputs = {{2, QStringLiteral("Projector")}, {8, QStringLiteral("Stage")}};
    const QStringList scenes{QStringLiteral("Evening"), QStringLiteral("Movie night")};

    const MqttCommand command = ReadMqttCommand(topic, payload, names, matrix, scenes);
    Check(command.command == topic);
    switch (command.kind) {
    case MqttCommand::Kind::Ignored:
        Check(command.wanted.isEmpty() && command.scene.isEmpty());
        break;
    case MqttCommand::Kind::BadInput:
        Check(!command.problem.isEmpty() && command.wanted.isEmpty());
        break;
    case MqttCommand::Kind::Switch:
        Check(!command.wanted.isEmpty());
        for (const auto& [output, input] : command.wanted)
            Check(output >= 1 && output <= matrix.outputs && input >= 1 && input <= matrix.inputs);
        break;
    case MqttCommand::Kind::Scene:
        Check(scenes.contains(command.scene));
        break;
    }
    const QString text = PayloadText(payload);
    for (const QChar c : text)
        Check(c.category() != QChar::Other_Control);
    return 0;
}
