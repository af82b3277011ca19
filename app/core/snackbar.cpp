/*
 * Keeps the one snackbar's state for its QML singleton. show() stores the options, starts a
 * single-shot timer and emits changed; the timer, the back action or dismiss() hides the bar
 * again. Without an attached view, show only logs.
 */
#include "core/snackbar.h"

#include "core/colour_contrast.h"
#include "core/log.h"
#include "core/navigator.h"

Snackbar* Snackbar::instance()
{
    static Snackbar* snackbar = new Snackbar();
    return snackbar;
}

Snackbar::Snackbar()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { dismiss(); });
    // The interceptor returns dismiss's result, which is true only when a bar was open.
    Navigator::instance()->addBackInterceptor([this] { return dismiss(); });
}

QColor Snackbar::shownBackgroundColor() const
{
    using namespace colour_contrast;
    // A see-through bar keeps its opacity: it is shaded until the text
    // reads whatever lies under it, white or black.
    const QColor text = m_options.textColor;
    const QColor asked = m_options.backgroundColor;
    const double alpha = asked.alphaF();
    const bool lightText = luminance(text) > luminance(asked);
    QColor shown = shadeUntil(asked, !lightText, [&](const QColor& shade) {
        return ratio(text, over(shade, alpha, Qt::white)) >= kReadable
               && ratio(text, over(shade, alpha, Qt::black)) >= kReadable;
    });
    // The asked opacity is set back on the chosen shade, so a see-through bar stays see-through.
    shown.setAlphaF(float(alpha));
    return shown;
}

void Snackbar::show(const SnackbarOptions& options)
{
    if (!m_viewAttached) {
        debugLog(options.title + QStringLiteral(": ") + options.message);
        return;
    }
    m_options = options;
    m_showing = true;
    // qMax keeps a zero or negative duration at 1 ms, so such a bar still hides on its own, at
    // once.
    m_timer.start(qMax(1, options.durationMs));
    emit changed();
}

void Snackbar::show(const QString& title, const QString& message)
{
    SnackbarOptions options;
    options.title = title;
    options.message = message;
    show(options);
}

bool Snackbar::dismiss()
{
    if (!m_showing)
        return false;
    m_timer.stop();
    m_showing = false;
    emit changed();
    return true;
}

void Snackbar::setViewAttached(bool attached)
{
    m_viewAttached = attached;
    // Detaching closes any open bar and stops its timer.
    if (!attached)
        dismiss();
}
