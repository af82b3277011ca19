#pragma once
// The one snackbar of the window: a short message with a title, shown at the
// top or the bottom for a while. The shell's snackbar view draws it; without
// a view (no window) showing it only logs "title: message".
// The back action closes an open snackbar before it closes a route.

#include "core/qml_singleton.h"
#include <QColor>
#include <QObject>
#include <QTimer>

// The fills of the messages and the colour of their text, one pair per kind
// of message (core/toast_helper.h): the text reads at 4.5:1 or better on
// each. The theme's fills of the same meaning (AppColor) are these colours.
namespace MessageColor {
constexpr QRgb plain = 0xFF303030; // a dark grey
constexpr QRgb onPlain = 0xFFFFFFFF;
constexpr QRgb success = 0xFF2E7D32; // a deep green
constexpr QRgb onSuccess = 0xFFFFFFFF;
constexpr QRgb error = 0xFFD32F2F; // a deep red
constexpr QRgb onError = 0xFFFFFFFF;
constexpr QRgb warning = 0xFFFF9800; // orange, under black text
constexpr QRgb onWarning = 0xFF000000;
constexpr QRgb info = 0xFF1976D2; // blue
constexpr QRgb onInfo = 0xFFFFFFFF;
constexpr QRgb brand = 0xFF26776F; // the brand teal a shade darker
constexpr QRgb onBrand = 0xFFFFFFFF;
} // namespace MessageColor

struct SnackbarOptions {
    enum Position { Top = 0, Bottom = 1 };
    QString title;
    QString message;
    Position position = Bottom;
    QColor backgroundColor = QColor::fromRgba(MessageColor::plain);
    QColor textColor = QColor::fromRgba(MessageColor::onPlain);
    int durationMs = 3000;
    int margin = 16;
};

class Snackbar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Snackbar* create(QQmlEngine*, QJSEngine*) { return qmlSingleton(instance()); }

private:
    Q_PROPERTY(bool showing READ isShowing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int position READ position NOTIFY changed)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed)
    // What the bar is drawn in: the asked-for colour, or a shade of it on
    // which the text reads (4.5:1) where it does not.
    Q_PROPERTY(QColor shownBackgroundColor READ shownBackgroundColor NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(int margin READ margin NOTIFY changed)
public:
    static Snackbar* instance();

    void show(const SnackbarOptions& options);
    Q_INVOKABLE void show(const QString& title, const QString& message);
    bool isShowing() const { return m_showing; }
    // Closes the snackbar now; true when one was showing.
    Q_INVOKABLE bool dismiss();

    // The shell's view registers itself; without one, show() only logs.
    void setViewAttached(bool attached);
    bool hasView() const { return m_viewAttached; }

    QString title() const { return m_options.title; }
    QString message() const { return m_options.message; }
    int position() const { return m_options.position; }
    QColor backgroundColor() const { return m_options.backgroundColor; }
    QColor shownBackgroundColor() const;
    QColor textColor() const { return m_options.textColor; }
    int margin() const { return m_options.margin; }
    SnackbarOptions options() const { return m_options; }

signals:
    void changed();

private:
    Snackbar();
    SnackbarOptions m_options;
    bool m_showing = false;
    bool m_viewAttached = false;
    QTimer m_timer;
};
