#pragma once
// The splash screen: a 1500 ms entrance animation and, 2500 ms after the
// page opened, the decision where the user goes.

#include <QtQml/qqmlregistration.h>
#include <QVariantAnimation>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"

class SplashController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(qreal opacity READ opacity NOTIFY animationChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY animationChanged)
public:
    explicit SplashController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    qreal opacity() const { return m_opacity; }
    qreal scale() const { return m_scale; }
    QVariantAnimation* animationController() const { return m_animation; }

    // The decision: update gate, window limits, the route, the soft update.
    // Runs on its own; it completes even when the splash route has gone.
    static QCoro::Task<void> decide();

    // Tests: shorter waits (the production values stay 2500 and 500 ms).
    static void setDelaysForTests(int decisionMs, int softUpdateMs);
    static void resetDelays();

signals:
    void animationChanged();

private:
    void applyProgress(qreal t);

    QVariantAnimation* m_animation = nullptr;
    qreal m_opacity = 0.0;
    qreal m_scale = 0.8;
};
