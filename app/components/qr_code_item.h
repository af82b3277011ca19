#pragma once
// A QR code on screen ("QrCodeView" in QML): the modules of `text`, drawn
// locally, black on white with a quiet zone of `quietZone` modules. `valid`
// is false when the text gives no code (empty or too long).

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

#include "core/qr_code.h"

class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCodeView)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int quietZone READ quietZone WRITE setQuietZone NOTIFY quietZoneChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    int quietZone() const { return m_quietZone; }
    void setQuietZone(int modules);
    bool valid() const { return !m_code.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void quietZoneChanged();

private:
    QString m_text;
    QrCode m_code;
    int m_quietZone = 2;
};
