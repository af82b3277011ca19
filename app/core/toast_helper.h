#pragma once
// The one way to show a message: a kind (plain, success, error, warning,
// information, the brand's) and its text, drawn by the window's snackbar in
// the kind's colours (MessageColor, core/snackbar.h). Controllers, services
// and pages show their messages through it, never through a snackbar
// helper of their own.

#include "core/qml_singleton.h"
#include <QObject>
#include <QString>

#include "core/snackbar.h"

// Where and how long a message is shown.
struct MessageLook {
    SnackbarOptions::Position position = SnackbarOptions::Bottom;
    int durationMs = 3000;
    // Below 1, the bar lets the page show through (the counter's and the
    // cart's quick messages).
    float opacity = 1.0f;
};

// A message at the top of the window (the settings and sub-order pages').
inline constexpr MessageLook kMessageAtTop{.position = SnackbarOptions::Top};

class ToastHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The kinds of message (ToastHelper.Success and so on in QML).
    enum Kind { Plain, Success, Error, Warning, Info, Brand };
    Q_ENUM(Kind)

    static ToastHelper* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<ToastHelper>(); }
    explicit ToastHelper(QObject* parent = nullptr) : QObject(parent) {}

    static void show(Kind kind, const QString& title, const QString& message, const MessageLook& look = {});
    // What `show` asks the snackbar for.
    static SnackbarOptions optionsFor(Kind kind, const QString& title, const QString& message,
                                      const MessageLook& look = {});

    // The error and success messages titled "Error" and "Success".
    static void showError(const QString& message);
    static void showSuccess(const QString& message);
    // The error message with a title of its own ("Validation Error").
    static void showFailure(const QString& title, const QString& message);
    // An action's outcome: the success message when `ok`, else the error.
    static void showOutcome(bool ok, const QString& message);

    // The same for QML (the singleton "ToastHelper").
    Q_INVOKABLE void error(const QString& message) const { showError(message); }
    Q_INVOKABLE void success(const QString& message) const { showSuccess(message); }
    Q_INVOKABLE void tell(Kind kind, const QString& title, const QString& message, bool atTop = false) const
    {
        show(kind, title, message, atTop ? kMessageAtTop : MessageLook());
    }
};

using MessageKind = ToastHelper::Kind;
