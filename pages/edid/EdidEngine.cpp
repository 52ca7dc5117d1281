/*
 * Activating the page only checks the link, and showing the EDID page sets replyMask again.
 */
#include "EdidEngine.h"

EdidEngine::EdidEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::Edid, parent)
{
}

void EdidEngine::ActivatePage()
{
    CheckLinkThen([] {});
}

void EdidEngine::OnPageShown(PageId page)
{
    if (page == PageId::Edid)
        replyMask = true;
}
