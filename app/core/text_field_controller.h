#pragma once
// The text of one input field, shared by a page and its controller so the
// typed text survives the page being rebuilt (a window resize, a theme
// change). Pages bind their field to `text` and write it back on each edit.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class TextFieldController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a controller's field")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    using QObject::QObject;
    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged();
    }
    // Empties the field (a password when its page closes).
    Q_INVOKABLE void clear() { setText(QString()); }
signals:
    void textChanged();

private:
    QString m_text;
};
