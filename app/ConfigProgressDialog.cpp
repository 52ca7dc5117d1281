/*
 * Shows the configuring popup. Open starts a 500 ms dot animation and a 10 s give-up. SetFinalText
 * stops both and leaves the caller's text showing. When the give-up fires first, GiveUp shows
 * success or failure from the shared configOk flag and arms a 2 s close. All three timers run on
 * one host made for this dialog, and Close stops every one of them.
 */
#include "ConfigProgressDialog.h"

#include "UserTexts.h"

ConfigProgressDialog::ConfigProgressDialog(PopupState& state, TimerHostFactory& timers,
                                           QWidget* parent)
    : PopupWindow({QSize(168, 55), QRect(1, 23, 166, 9), 5, 210}, parent), state_(state),
      timers_(timers.CreateTimerHost()), animation_(*timers_, [this] { Animate(); }),
      giveUp_(*timers_, [this] { GiveUp(); }), close_(*timers_, [this] { Close(); })
{
}

void ConfigProgressDialog::Open(const QRect& mainClientRect)
{
    SetLabelText(UserTexts::kConfiguring);
    animation_.Start(kAnimationMs);
    giveUp_.Start(kGiveUpMs);
    CentreOn(mainClientRect);
    show();
}

void ConfigProgressDialog::SetFinalText(const QString& text)
{
    animation_.Stop();
    giveUp_.Stop();
    SetLabelText(text);
}

void ConfigProgressDialog::Close()
{
    // A pending close of this showing must not close the next one.
    animation_.Stop();
    giveUp_.Stop();
    close_.Stop();
    hide();
}

void ConfigProgressDialog::Animate()
{
    // The step lives in PopupState and cycles 1, 2, 3, then back to 1. For example, a stored 3
    // takes the default branch, which shows one dot and stores 1.
    switch (state_.configAnimStep) {
    case 1:
        SetLabelText(QStringLiteral("Configuring . .  "));
        state_.configAnimStep = 2;
        break;
    case 2:
        SetLabelText(QStringLiteral("Configuring . . ."));
        state_.configAnimStep = 3;
        break;
    default:
        SetLabelText(QStringLiteral("Configuring .    "));
        state_.configAnimStep = 1;
        break;
    }
    animation_.Start(kAnimationMs);
}

void ConfigProgressDialog::GiveUp()
{
    animation_.Stop();
    // The flag is consumed here, so the next opening reports failure unless an acceptance sets it
    // again.
    if (state_.configOk) {
        state_.configOk = false;
        SetLabelText(UserTexts::kConfigurationCompleted);
    } else {
        SetLabelText(UserTexts::kConfigureFailed);
    }
    close_.Start(kCloseMs);
}
