/*
 * Starts the controller from its command line. Option parsing may end the run at once. Otherwise
 * it checks for a display, builds the application and a link over transports loaded from a shared
 * module, and creates the main window. With a screenshot folder, it runs offscreen when there is
 * no display, writes the pictures and exits without showing the window.
 */
#include "FirstFrameReport.h"
#include "GroupFrameStyle.h"
#include "Link.h"
#include "MainWindow.h"
#include "PlatformNotes.h"
#include "ProgramOptions.h"
#include "QtTimerHost.h"
#include "Screenshots.h"
#include "Trace.h"
#include "TransportsLoader.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>
#include <QTextStream>

namespace {
// Any one of the three non-empty counts, so a platform the user names explicitly, such as
// offscreen, passes even without an X or Wayland display.
bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("matrix-controller"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MATRIX_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    const ParsedOptions parsed = ParseProgramOptions(arguments);
    if (parsed.exitNow) {
        // Exit code 0, as for a help or version request, prints to standard output; any other code
        // prints to standard error.
        QTextStream(parsed.exitCode == 0 ? stdout : stderr) << parsed.output;
        return parsed.exitCode;
    }
    const ProgramOptions& options = parsed.options;
    if (options.trace)
        EnableTrace();
    if (!HasDisplay()) {
        if (options.screenshotDir.isEmpty()) {
            QTextStream(stderr)
                << "matrix-controller needs a display, and none is set (DISPLAY is empty).\n"
                   "Run it on a desktop, or under a virtual one: xvfb-run -a matrix-controller\n"
                   "(Debian package xvfb). Screenshots alone work without one: --screenshot DIR\n";
            return 2;
        }
        // This must happen before QApplication is constructed below, because that is where the
        // platform is chosen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    for (const QString& path : options.settings.portPaths) {
        // A missing port only warns; the path still reaches the link below.
        if (!QFileInfo::exists(path))
            QTextStream(stderr) << "matrix-controller: --port " << path
                                << " does not exist (yet); it is offered once it appears\n";
    }

    QuietPlatformLimits();
    QApplication app(argc, argv);
    QApplication::setStyle(new GroupFrameStyle(QApplication::style()->name()));
    ProgramSettings settings = options.settings;
    // Pictures show the program as it starts the first time.
    if (options.screenshotDir.isEmpty())
        settings.lastConnectionFile =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/matrix-controller/last-connection.conf");
    PopupState popupState;
    QtTimerFactory timers;
    // Beside the program in a build, in lib/matrix-controller once installed.
    const QString programDir = QCoreApplication::applicationDirPath();
    // The module beside the program is tried first, then the installed library folder.
    Link link(timers, TransportsFromModule({programDir + QStringLiteral("/matrix-transports.so"),
                                            programDir + QStringLiteral("/../lib/matrix-controller/"
                                                                        "matrix-transports.so")}));
    link.SetExtraPortPaths(settings.portPaths);
    link.SetBroadcastAddress(settings.broadcastAddress);
    MainWindow window(link, popupState, timers, settings);
    // This returns before show and exec, so the event loop never runs in screenshot mode.
    if (!options.screenshotDir.isEmpty())
        return WriteScreenshots(window, options.screenshotDir);
    ReportFirstFrameIfAsked(window);
    window.show();
    return app.exec();
}
