#pragma once
// Putting texts and pictures on the system clipboard. A secret (a text that
// holds a key, such as the wholesale portal link) is taken off the clipboard
// again after a while when it is still there.

#include <QImage>
#include <QString>

class Clipboard {
public:
    Clipboard() = delete;

    static constexpr int kSecretLifetimeMs = 60'000;

    // False when there is no clipboard (no application or no display).
    static bool setText(const QString& text);
    // The same, cleared after `lifetimeMs` if the clipboard still holds it.
    static bool setSecretText(const QString& text, int lifetimeMs = kSecretLifetimeMs);
    // Empties the clipboard when it holds `text` (and only then).
    static void clearIfHolds(const QString& text);
    static bool setImage(const QImage& image);
    static QString text();
    static QImage image();
};
