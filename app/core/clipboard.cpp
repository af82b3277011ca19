/*
 * Static wrappers over the application's clipboard that do nothing when no GUI application runs.
 * setSecretText sets the text and then schedules clearIfHolds on a timer tied to the application
 * object.
 */
#include "core/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {
QClipboard* board()
{
    // The cast fails for a plain QCoreApplication or for no application at all, so every call then
    // returns false or an empty value.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
}

bool Clipboard::setText(const QString& text)
{
    QClipboard* c = board();
    if (!c)
        return false;
    c->setText(text);
    return true;
}

bool Clipboard::setSecretText(const QString& text, int lifetimeMs)
{
    if (!setText(text))
        return false;
    // The text is captured by value and compared when the timer fires, so anything copied since
    // then stays on the clipboard.
    QTimer::singleShot(lifetimeMs, QCoreApplication::instance(), [text] { clearIfHolds(text); });
    return true;
}

void Clipboard::clearIfHolds(const QString& text)
{
    QClipboard* c = board();
    // An empty text never clears the clipboard.
    if (c && !text.isEmpty() && c->text() == text)
        c->clear();
}

bool Clipboard::setImage(const QImage& image)
{
    QClipboard* c = board();
    if (!c || image.isNull())
        return false;
    c->setImage(image);
    return true;
}

QString Clipboard::text()
{
    QClipboard* c = board();
    return c ? c->text() : QString();
}

QImage Clipboard::image()
{
    QClipboard* c = board();
    return c ? c->image() : QImage();
}
