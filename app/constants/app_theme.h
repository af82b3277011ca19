#pragma once
// The running theme: the saved choice ("dark", "light") or, without one, the
// operating system's preference.
//
// Qt 6.4 has no colour-scheme query, so the system preference is read from
// the XDG desktop portal ("org.freedesktop.appearance" "color-scheme" over
// the D-Bus session bus: 1 prefers dark, 2 prefers light). The reading never
// waits on the UI thread: it is an asynchronous call, and until its answer
// arrives (or when there is no portal, or it states no preference) the
// application palette decides: a dark window colour means a dark system
// theme. A change announced by the portal carries its value and is followed
// at once. Tests replace the whole reading with setSystemThemeSource.
//
// The saved choice is not read here: the shell hands in where it is kept
// (setSavedModeSource) and loadSavedMode asks it.

#include "core/qml_singleton.h"
#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <functional>
#include <optional>

class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AppTheme* create(QQmlEngine*, QJSEngine*) { return qmlSingleton(instance()); }

private:
    // "dark", "light" or "system".
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY changed)
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    Q_PROPERTY(int themeAnimationMs READ themeAnimationMs CONSTANT)
    Q_PROPERTY(int transitionMs READ transitionMs CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    static AppTheme* instance();

    // Applies the saved theme mode from the saved-mode source (call after
    // the session store is loaded); with no source or nothing saved, the
    // system's.
    void loadSavedMode();
    // Where the saved choice is read ("dark", "light", anything else or
    // nothing: follow the system).
    using SavedModeSource = std::function<std::optional<QString>()>;
    static void setSavedModeSource(SavedModeSource source);
    QString themeMode() const { return m_mode; }
    // Switches the running theme; the settings page saves the choice itself.
    void setThemeMode(const QString& mode);
    bool isDark() const;
    // Asks the system again (the portal or the palette changed). The value
    // known so far holds until the portal answers.
    Q_INVOKABLE void refreshSystemTheme();

    static int themeAnimationMs() { return 200; }
    static int transitionMs() { return 300; }
    static QString fontFamily() { return QStringLiteral("Mulish"); }
    // Registers the bundled font files with the font database (each once).
    static void loadFonts();
    // Registers only the faces the first frame draws with (the shell's
    // regular text and the splash's black title): start-up registers the
    // other files once that frame is shown (a window's texts follow the
    // font database when it changes).
    static void loadFirstFrameFonts();

    // The system preference: true for dark.
    using SystemThemeSource = std::function<bool()>;
    static void setSystemThemeSource(SystemThemeSource source);

signals:
    void changed();

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    AppTheme();
    // Starts an asynchronous reading of the portal's colour scheme.
    void readPortal();
    // 0: no preference (the palette decides), 1: dark, 2: light.
    void setPortalScheme(int scheme);
    // The system preference from what is known now.
    bool systemPrefersDark() const;
    void updateSystemDark();

    QString m_mode = QStringLiteral("system");
    bool m_systemDark = false;
    int m_portalScheme = 0;
    // Answers of earlier readings that arrive late are dropped.
    quint64 m_portalReading = 0;
};
