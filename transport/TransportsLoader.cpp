#include "TransportsLoader.h"

#include <QLibrary>

namespace {
using CreateFunction = Transports* (*)(Transports::Events*);
} // namespace

TransportsFactory TransportsFromModule(QStringList paths)
{
    return [paths](Transports::Events events, QString& problem) -> std::unique_ptr<Transports> {
        QStringList failures;
        for (const QString& path : paths) {
            QLibrary module(path);
            // Kept loaded for the program's life: its code runs until exit.
            module.setLoadHints(QLibrary::PreventUnloadHint);
            const auto create =
                reinterpret_cast<CreateFunction>(module.resolve("matrix_create_transports"));
            if (create)
                return std::unique_ptr<Transports>(create(&events));
            failures << module.errorString();
        }
        problem = QStringLiteral("The network and serial transports could not be loaded (%1).")
                      .arg(failures.join(QStringLiteral("; ")));
        return nullptr;
    };
}
