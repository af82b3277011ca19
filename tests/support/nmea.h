#pragma once
// NMEA sentences for position tests, with their checksums, and position
// sources that replay them (or stay silent) without any system service.

#include <QBuffer>
#include <QByteArray>
#include <QNmeaPositionInfoSource>

namespace Nmea {

// "$<body>*<checksum>\r\n"
inline QByteArray sentence(const QByteArray& body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A fix at 12:35:19 on 23 March 2026 in NMEA's degrees-and-minutes form,
// e.g. "0627.246", "N", "00323.682", "E"; GGA then RMC.
inline QByteArray fix(const QByteArray& lat, char ns, const QByteArray& lng, char ew)
{
    return sentence("GPGGA,123519," + lat + ',' + ns + ',' + lng + ',' + ew + ",1,08,0.9,545.4,M,46.9,M,,")
        + sentence("GPRMC,123519,A," + lat + ',' + ns + ',' + lng + ',' + ew + ",000.0,000.0,230326,,,A");
}

// Replays `data` at its recorded pace (the first fix at once).
inline QGeoPositionInfoSource* replaying(const QByteArray& data, QObject* parent)
{
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
    auto* buffer = new QBuffer(source);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    source->setDevice(buffer);
    return source;
}

// A receiver that never says anything: a device with no sky view, or a
// service that does not answer.
inline QGeoPositionInfoSource* silent(QObject* parent)
{
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, parent);
    auto* buffer = new QBuffer(source);
    buffer->open(QIODevice::ReadWrite);
    source->setDevice(buffer);
    return source;
}

} // namespace Nmea
