/*
 * Grabs the main window on each of its four pages, then each popup, both matrix dialogs, the
 * matrix page's menu and the about box, writing one PNG per view into a directory created on
 * demand. Each view is opened, grabbed, then closed or hidden before the next one opens, so no
 * shot shows an earlier window. Written paths go to standard output and failures to standard
 * error. The combined result becomes the process exit code.
 */
#include "Screenshots.h"

#include "AboutBox.h"
#include "GeneralPage.h"
#include "MainWindow.h"
#include "MatrixPage.h"
#include "NetConfigDialog.h"
#include "UserTexts.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>

namespace {
// Renders the widget as it now looks into a PNG named `name` inside `dir`; true only when the file
// was written.
bool Save(QWidget& widget, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    if (widget.grab().save(path, "PNG")) {
        QTextStream(stdout) << path << "\n";
        return true;
    }
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
}
} // namespace

int WriteScreenshots(MainWindow& window, const QString& dir)
{
    QDir target(dir);
    // mkpath with "." creates the directory and any missing parents, and also succeeds when the
    // directory already exists.
    if (!target.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << dir << "\n";
        return 1;
    }
    window.show();
    bool ok = true;
    const std::array<std::pair<PageId, const char*>, 4> pages{
        {{PageId::General, "page-general.png"},
         {PageId::Edid, "page-edid.png"},
         {PageId::Matrix, "page-matrix.png"},
         {PageId::Upgrade, "page-upgrade.png"}}};
    for (const auto& [page, file] : pages) {
        window.SelectTab(page);
        // Save comes before && so every shot is still attempted after one fails; once any Save
        // fails, ok stays false.
        ok = Save(window, target, QString::fromLatin1(file)) && ok;
    }
    // The window is left on the General page before the popups and dialogs are grabbed.
    window.SelectTab(PageId::General);

    ShellPopups& popups = window.Popups();
    popups.ShowMessage(NoticeKind::ConnectToMatrixFailed);
    ok = Save(popups.Message(), target, QStringLiteral("popup-message.png")) && ok;
    popups.CloseMessage();
    popups.OpenWait(WaitFamily::PleaseWait);
    ok = Save(popups.Wait(), target, QStringLiteral("popup-wait.png")) && ok;
    popups.CloseWait();
    // The configuring dialog is placed from the main client rect kept in the shared popup state.
    popups.Config().Open(popups.State().mainClientRect);
    ok = Save(popups.Config(), target, QStringLiteral("popup-configuring.png")) && ok;
    popups.Config().Close();
    window.General().OpenConfigDialog();
    ok = Save(*window.General().ConfigDialog(), target,
              QStringLiteral("dialog-configuration.png")) &&
         ok;
    window.General().ConfigDialog()->hide();
    PortNamesDialog& names = window.Matrix().OpenNames();
    ok = Save(names, target, QStringLiteral("dialog-port-names.png")) && ok;
    names.hide();
    ScenesDialog& scenes = window.Matrix().OpenScenes();
    ok = Save(scenes, target, QStringLiteral("dialog-scenes.png")) && ok;
    scenes.hide();
    // The page's menu, where names, scenes and live routing are reached.
    QMenu menu;
    // Only visible actions go into the menu; because the menu is never shown, adjustSize gives it
    // a size before the grab.
    for (QAction* action : window.Matrix().actions()) {
        if (action->isVisible())
            menu.addAction(action);
    }
    menu.adjustSize();
    ok = Save(menu, target, QStringLiteral("menu-matrix.png")) && ok;
    window.ShowAboutBox();
    ok = Save(window.About(), target, QStringLiteral("about.png")) && ok;
    window.About().close();
    // 1 when any file could not be written, including a single failed shot among many.
    return ok ? 0 : 1;
}
