#include "components/masked_text_accessible.h"

#include <QAccessible>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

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
}

} // namespace MaskedTextAccessible
