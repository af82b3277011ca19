#include "components/masked_text_accessible.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// A text input's accessible as the toolkit makes it, with the typed text
// replaced by its mask while the input hides it: one mask character per
// character typed (none when nothing is echoed), so that a reader can tell
// how much was typed and nothing more.
class MaskedTextInputAccessible : public QAccessibleQuickItem {
public:
    explicit MaskedTextInputAccessible(QQuickTextInput* input) : QAccessibleQuickItem(input) {}

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleQuickItem::state();
        if (masked())
            st.passwordEdit = true;
        return st;
    }
    QString text(QAccessible::Text type) const override
    {
        if (masked() && type == QAccessible::Value)
            return mask();
        // The field's name (its label) is no secret, but the toolkit's
        // accessible name reads empty for a password field: the field
        // repeats it as `spokenName` (AppTextField does), read here.
        if (masked() && type == QAccessible::Name) {
            const QString name = QAccessibleQuickItem::text(type);
            return name.isEmpty() ? item()->property("spokenName").toString() : name;
        }
        return QAccessibleQuickItem::text(type);
    }
    QString text(int startOffset, int endOffset) const override
    {
        if (!masked())
            return QAccessibleQuickItem::text(startOffset, endOffset);
        const QString m = mask();
        startOffset = qBound(0, startOffset, int(m.size()));
        endOffset = qBound(startOffset, endOffset, int(m.size()));
        return m.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override
    {
        return masked() ? int(mask().size()) : QAccessibleQuickItem::characterCount();
    }
    // Words and lines are not told apart in a mask: the whole mask is one.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        if (!masked())
            return QAccessibleQuickItem::textAtOffset(offset, boundary, startOffset, endOffset);
        return piece(offset, boundary, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        if (!masked())
            return QAccessibleQuickItem::textBeforeOffset(offset, boundary, startOffset, endOffset);
        if (boundary == QAccessible::CharBoundary)
            return piece(offset - 1, boundary, startOffset, endOffset);
        return nothing(startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        if (!masked())
            return QAccessibleQuickItem::textAfterOffset(offset, boundary, startOffset, endOffset);
        if (boundary == QAccessible::CharBoundary)
            return piece(offset + 1, boundary, startOffset, endOffset);
        return nothing(startOffset, endOffset);
    }

private:
    QQuickTextInput* input() const { return static_cast<QQuickTextInput*>(item()); }
    bool masked() const { return input() && input()->echoMode() != QQuickTextInput::Normal; }
    QString mask() const
    {
        QQuickTextInput* in = input();
        if (in->echoMode() == QQuickTextInput::NoEcho)
            return {};
        const QString character = in->passwordCharacter().isEmpty() ? QStringLiteral("*") : in->passwordCharacter().left(1);
        return character.repeated(in->text().size());
    }
    QString piece(int offset, QAccessible::TextBoundaryType boundary, int* startOffset, int* endOffset) const
    {
        const QString m = mask();
        if (offset < 0 || offset >= m.size() || m.isEmpty())
            return nothing(startOffset, endOffset);
        if (boundary == QAccessible::CharBoundary) {
            *startOffset = offset;
            *endOffset = offset + 1;
            return m.mid(offset, 1);
        }
        *startOffset = 0;
        *endOffset = int(m.size());
        return m;
    }
    static QString nothing(int* startOffset, int* endOffset)
    {
        *startOffset = -1;
        *endOffset = -1;
        return {};
    }
};

// `count` mask characters of a field that hides its text (none when it
// echoes nothing).
QString maskOf(const QQuickTextInput* input, qsizetype count)
{
    if (input->echoMode() == QQuickTextInput::NoEcho)
        return {};
    const QString character = input->passwordCharacter().isEmpty() ? QStringLiteral("*") : input->passwordCharacter().left(1);
    return character.repeated(count);
}

// Where the events go once masked: the handler installed before ours, else
// the platform's accessibility (a screen reader's bridge); a test may record
// them instead.
QAccessible::UpdateHandler& previousHandler()
{
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}
QAccessible::UpdateHandler& recorder()
{
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

void forward(QAccessibleEvent* event)
{
    if (recorder())
        recorder()(event);
    else if (previousHandler())
        previousHandler()(event);
    else if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* accessibility = platform->accessibility())
            accessibility->notifyAccessibilityUpdate(event);
}

// The toolkit tells a listening reader what was inserted, removed or
// replaced in a text input, and its new value, in clear: for a field that
// hides its text these go on with the mask in their place.
void maskedUpdate(QAccessibleEvent* event)
{
    const auto* input = qobject_cast<const QQuickTextInput*>(event->object());
    if (!input || input->echoMode() == QQuickTextInput::Normal) {
        forward(event);
        return;
    }
    QObject* object = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* e = static_cast<const QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent masked(object, e->changePosition(), maskOf(input, e->textInserted().size()));
        masked.setCursorPosition(e->cursorPosition());
        forward(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* e = static_cast<const QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent masked(object, e->changePosition(), maskOf(input, e->textRemoved().size()));
        masked.setCursorPosition(e->cursorPosition());
        forward(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* e = static_cast<const QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent masked(object, e->changePosition(), maskOf(input, e->textRemoved().size()),
                                          maskOf(input, e->textInserted().size()));
        masked.setCursorPosition(e->cursorPosition());
        forward(&masked);
        return;
    }
    case QAccessible::ValueChanged: {
        QAccessibleValueChangeEvent masked(object, maskOf(input, input->text().size()));
        forward(&masked);
        return;
    }
    default:
        forward(event);
        return;
    }
}

QAccessibleInterface* textInputFactory(const QString&, QObject* object)
{
    auto* input = qobject_cast<QQuickTextInput*>(object);
    // As the toolkit's own factory: an item is in the tree once it is
    // accessible.
    if (!input || !QQuickItemPrivate::get(input)->isAccessible)
        return nullptr;
    return new MaskedTextInputAccessible(input);
}

} // namespace

namespace MaskedTextAccessible {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Asked before the factories installed earlier (the toolkit's).
    QAccessible::installFactory(textInputFactory);
    previousHandler() = QAccessible::installUpdateHandler(maskedUpdate);
}

void recordEvents(QAccessible::UpdateHandler handler)
{
    recorder() = handler;
}

} // namespace MaskedTextAccessible
