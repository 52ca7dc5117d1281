#include "ShellPopups.h"

ShellPopups::ShellPopups(PopupState& state, TimerHostFactory& timers, QWidget* parent)
    : PopupHost(state, timers), message_(parent), wait_(parent), config_(state, timers, parent)
{
}

void ShellPopups::OpenMessageWindow(const QString& text)
{
    message_.Open(text, State().mainClientRect);
}

void ShellPopups::OpenWaitWindow(const QString& text)
{
    wait_.Open(text, State().mainClientRect);
}
