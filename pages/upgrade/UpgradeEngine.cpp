/*
 * Activation calls CheckLinkThen with an empty follow-up. Showing any page marks a page change,
 * and showing the Upgrade page also clears its refresh and upgrade-mode flags.
 */
#include "UpgradeEngine.h"

UpgradeEngine::UpgradeEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::Upgrade, parent)
{
}

void UpgradeEngine::ActivatePage()
{
    CheckLinkThen([] {});
}

void UpgradeEngine::OnPageShown(PageId page)
{
    if (page == PageId::Upgrade) {
        upgrade.refreshSent = false;
        upgrade.upgradeMode = false;
    }
    upgrade.pageChanged = true;
}
