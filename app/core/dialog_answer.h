#pragma once
// The one way a controller waits for a dialog's answer. The dialog gets a
// DialogAnswer as its `request` property and calls `answer(value)` or
// `dismiss()`; the controller awaits awaitDialogAnswer(), which resolves
// once: with the value, or with nothing when the dialog was dismissed, was
// destroyed without an answer (its window or the shell gone first), could
// not be shown, or the one waiting (`owner`) went away. The awaiting task
// then asks its own guard, as after any wait.
//
//     auto* request = new DialogAnswer();
//     QObject* dialog = MyApp::showDialog(url, {{u"request"_s, QVariant::fromValue<QObject*>(request)}});
//     auto answered = awaitDialogAnswer(request, dialog, this);
//     const std::optional<QVariant> value = co_await std::move(answered);
//     if (!guard || !value)
//         co_return;

#include <QObject>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

class DialogAnswer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The first answer counts; later ones (and a dismissal after it) are
    // ignored.
    Q_INVOKABLE void answer(const QVariant& value) { finish(true, value); }
    Q_INVOKABLE void dismiss() { finish(false, QVariant()); }

    bool answered() const { return m_done; }
    // The answer once given: nothing when dismissed.
    std::optional<QVariant> result() const { return m_given ? std::optional<QVariant>(m_value) : std::nullopt; }

signals:
    void finished();

private:
    void finish(bool given, const QVariant& value);

    bool m_done = false;
    bool m_given = false;
    QVariant m_value;
};

// Waits for `request`'s answer to `dialog`, shown by the caller with the
// request as its "request" property (nullptr: it could not be shown). Takes
// the request over: it is gone once this resolves.
QCoro::Task<std::optional<QVariant>> awaitDialogAnswer(DialogAnswer* request, QObject* dialog, QObject* owner = nullptr);
