// Any topic and payload a broker hands the service is a command on its
// ports or scenes within the matrix, bad input with a reason, or nothing
// for it; never a port outside the matrix or a scene it does not have.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "MqttCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const LineAndRest input = ReadLineAndRest(data, size);
    const MatrixSize& matrix = input.matrix;
    const QString& topic = input.line;
    const QByteArray& payload = input.rest;
    const PortNames names = FuzzPortNames();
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
