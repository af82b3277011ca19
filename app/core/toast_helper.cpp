/*
 * Turns a message kind and its text into snackbar options and hands them to the one Snackbar. The
 * kind picks a fill and text colour pair from MessageColor, and the look gives position, duration
 * and opacity. The named helpers fix the kind and the title.
 */
#include "core/toast_helper.h"

namespace {
struct KindColours {
    QRgb background;
    QRgb text;
};

// Each enumerator maps to its own pair; the return after the switch catches a value outside the
// enumerators, which gets the plain colours.
KindColours coloursOf(ToastHelper::Kind kind)
{
    switch (kind) {
    case MessageKind::Plain:
        return {MessageColor::plain, MessageColor::onPlain};
    case MessageKind::Success:
        return {MessageColor::success, MessageColor::onSuccess};
    case MessageKind::Error:
        return {MessageColor::error, MessageColor::onError};
    case MessageKind::Warning:
        return {MessageColor::warning, MessageColor::onWarning};
    case MessageKind::Info:
        return {MessageColor::info, MessageColor::onInfo};
    case MessageKind::Brand:
        return {MessageColor::brand, MessageColor::onBrand};
    }
    return {MessageColor::plain, MessageColor::onPlain};
}
} // namespace

SnackbarOptions ToastHelper::optionsFor(Kind kind, const QString& title, const QString& message,
                                        const MessageLook& look)
{
    const KindColours colours = coloursOf(kind);
    SnackbarOptions options;
    options.title = title;
    options.message = message;
    options.position = look.position;
    options.durationMs = look.durationMs;
    options.backgroundColor = QColor::fromRgba(colours.background);
    // Opacity is clamped into 0..1 before it becomes the fill's alpha: 1.5 gives an opaque bar and
    // -0.2 a fully clear one. The text colour keeps its own alpha.
    options.backgroundColor.setAlphaF(qBound(0.0f, look.opacity, 1.0f));
    options.textColor = QColor::fromRgba(colours.text);
    return options;
}

void ToastHelper::show(Kind kind, const QString& title, const QString& message, const MessageLook& look)
{
    // The options replace whatever the snackbar was showing and restart its timer.
    Snackbar::instance()->show(optionsFor(kind, title, message, look));
}

void ToastHelper::showError(const QString& message)
{
    show(MessageKind::Error, QStringLiteral("Error"), message);
}
void ToastHelper::showSuccess(const QString& message)
{
    show(MessageKind::Success, QStringLiteral("Success"), message);
}
void ToastHelper::showFailure(const QString& title, const QString& message)
{
    show(MessageKind::Error, title, message);
}
// `ok` also picks the fixed title: true shows "Success", false shows "Error".
void ToastHelper::showOutcome(bool ok, const QString& message)
{
    if (ok)
        showSuccess(message);
    else
        showError(message);
}
