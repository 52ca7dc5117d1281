/*
 * Installs a message handler once that drops warnings starting with one fixed phrase and passes
 * every other message to the handler it replaced.
 */
#include "PlatformNotes.h"

#include <QtGlobal>

namespace {
QtMessageHandler previous = nullptr;

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    previous(type, context, message);
}
} // namespace

void QuietPlatformLimits()
{
    previous = qInstallMessageHandler(Filter);
}
