/*
 * Builds a factory that captures the paths and, at each call, tries them in order. It returns the
 * transports of the first plug-in that loads, and otherwise collects one reason per path into the
 * problem.
 */
#include "TransportsLoader.h"

#include "TransportsPlugin.h"

#include <QPluginLoader>

TransportsFactory TransportsFromModule(QStringList paths)
{
    return [paths](Transports::Events events, QString& problem) -> std::unique_ptr<Transports> {
        QStringList failures;
        for (const QString& path : paths) {
            // Kept loaded for the program's life: its code runs until exit.
            QPluginLoader loader(path);
            loader.setLoadHints(QLibrary::PreventUnloadHint);
            if (auto* plugin = qobject_cast<TransportsPlugin*>(loader.instance()))
                return plugin->Create(std::move(events));
            // A library that loaded but is not a TransportsPlugin is named by its path; one that
            // did not load gives Qt's own error.
            failures << (loader.isLoaded()
                             ? QStringLiteral("%1 is not the transports plug-in").arg(path)
                             : loader.errorString());
        }
        problem = QStringLiteral("The network and serial transports could not be loaded (%1).")
                      .arg(failures.join(QStringLiteral("; ")));
        return nullptr;
    };
}
