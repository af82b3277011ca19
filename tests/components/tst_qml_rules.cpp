// Rules every QML file of the program keeps, read from the sources:
// - texts are drawn by the project's plain-text components: no bare Text
//   or Label (unless it states its format: a fixed text of our own with
//   links), no bare ComboBox, and no toolkit button that draws its own
//   `text` (its label reads markup);
// - every icon-only button carries words for screen readers: an
//   AppIconButton has a `label`, any other button without words of its own
//   an `Accessible.name`;
// - an icon's picture is named so that it is found: the App* controls draw
//   their icon in a component of their own (components/), against which a
//   bare relative `icon.source` would be looked up, so a picture beside the
//   page goes through Qt.resolvedUrl, and the file it names exists;
// - the shared components and the pages of another folder are imported by
//   their module's name (`import Vendrova.Components`,
//   `import Vendrova.Pages`), never as a folder by path.
// A failure lists file:line of each offence.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <functional>

#include "test_env.h"

namespace {

// Comments blanked and string contents blanked (quotes kept), line breaks
// kept, so positions and line numbers stay those of the file.
QString stripped(const QString& src)
{
    QString out = src;
    const qsizetype n = src.size();
    qsizetype i = 0;
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (out[k] != u'\n')
                out[k] = u' ';
    };
    while (i < n) {
        const QChar c = src[i];
        if (c == u'/' && i + 1 < n && src[i + 1] == u'/') {
            qsizetype j = src.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            blank(i, j);
            i = j;
        } else if (c == u'/' && i + 1 < n && src[i + 1] == u'*') {
            qsizetype j = src.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            blank(i, j);
            i = j;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            qsizetype j = i + 1;
            while (j < n && src[j] != c) {
                if (src[j] == u'\\')
                    ++j;
                ++j;
            }
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

struct Element {
    QString type;
    int line = 0;
    // Properties set directly in the element's block (not in children).
    QSet<QString> properties;
    // Where the block starts and ends in the file.
    qsizetype start = 0, end = 0;
};

// Every element written as `Type {` in a QML source, with what it sets.
QList<Element> elementsOf(const QString& source)
{
    const QString s = stripped(source);
    static const QRegularExpression open(QStringLiteral(R"((?<![\w.])([A-Z]\w*)\s*\{)"));
    static const QRegularExpression property(QStringLiteral(R"(^([A-Za-z_][\w.]*)\s*:(?!:))"));
    QList<Element> elements;
    auto it = open.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        Element e;
        e.type = m.captured(1);
        e.line = int(s.left(m.capturedStart()).count(u'\n')) + 1;
        const qsizetype start = m.capturedEnd() - 1;
        int depth = 0;
        qsizetype j = start;
        for (; j < s.size(); ++j) {
            const QChar ch = s[j];
            if (ch == u'{') {
                ++depth;
            } else if (ch == u'}') {
                if (--depth == 0)
                    break;
            } else if (depth == 1 && (ch.isLetter() || ch == u'_')) {
                if (j > 0 && (s[j - 1].isLetterOrNumber() || s[j - 1] == u'_' || s[j - 1] == u'.'))
                    continue;
                qsizetype k = j - 1;
                while (k >= 0 && (s[k] == u' ' || s[k] == u'\t'))
                    --k;
                if (k >= 0 && s[k] != u'{' && s[k] != u';' && s[k] != u'\n')
                    continue;
                const auto pm = property.match(QStringView(s).mid(j, 200));
                if (pm.hasMatch())
                    e.properties.insert(pm.captured(1));
            }
        }
        e.start = start;
        e.end = j;
        elements.append(e);
    }
    return elements;
}

// Toolkit controls that draw their `text` with a label that reads markup.
const QSet<QString> kTextButtons = {
    QStringLiteral("Button"),         QStringLiteral("ToolButton"),     QStringLiteral("RoundButton"),
    QStringLiteral("TabButton"),      QStringLiteral("ItemDelegate"),   QStringLiteral("MenuItem"),
    QStringLiteral("CheckBox"),       QStringLiteral("RadioButton"),    QStringLiteral("Switch"),
    QStringLiteral("DelayButton"),    QStringLiteral("CheckDelegate"),  QStringLiteral("SwitchDelegate"),
    QStringLiteral("RadioDelegate"),  QStringLiteral("SwipeDelegate"),
};
// Buttons and rows that may show only an icon, or words of their own
// content that the toolkit does not read out.
const QSet<QString> kIconButtons = {
    QStringLiteral("ToolButton"),     QStringLiteral("RoundButton"),     QStringLiteral("AbstractButton"),
    QStringLiteral("Button"),         QStringLiteral("AppButton"),       QStringLiteral("AppRoundButton"),
    QStringLiteral("ItemDelegate"),   QStringLiteral("AppItemDelegate"), QStringLiteral("MenuItem"),
    QStringLiteral("AppMenuItem"),    QStringLiteral("TabButton"),       QStringLiteral("AppTabButton"),
};

// The files that define the plain-text components themselves.
bool isPlainTextComponent(const QString& relative)
{
    static const QSet<QString> own = {QStringLiteral("components/AppLabel.qml"),
                                      QStringLiteral("components/AppButton.qml"),
                                      QStringLiteral("components/AppComboBox.qml"),
                                      QStringLiteral("components/AppIconButton.qml"),
                                      QStringLiteral("components/AppIconLabel.qml"),
                                      QStringLiteral("components/AppItemDelegate.qml"),
                                      QStringLiteral("components/AppMenuItem.qml"),
                                      QStringLiteral("components/AppTabButton.qml"),
                                      QStringLiteral("components/AppRoundButton.qml")};
    return own.contains(relative);
}

// Offences against the components' rule in one file: an icon of the icon
// font is an AppGlyph, not an AppLabel set in the font; a text field is an
// AppTextField, or carries its own Accessible.name (a reader would name it
// by its placeholder alone).
QStringList componentOffences(const QString& relative, const QString& text)
{
    QStringList found;
    if (relative == QStringLiteral("components/AppGlyph.qml") || relative == QStringLiteral("components/AppTextField.qml"))
        return found;
    const QString blanked = stripped(text);
    for (const Element& e : elementsOf(text)) {
        const QString where = QStringLiteral("app/%1:%2: ").arg(relative).arg(e.line);
        if (e.type == QStringLiteral("AppLabel") && e.properties.contains(QStringLiteral("font.family"))) {
            // The block's own lines only: a child's font is its own.
            QString own = text.mid(e.start + 1, e.end - e.start - 1);
            const QString ownBlanked = blanked.mid(e.start + 1, e.end - e.start - 1);
            for (qsizetype i = 0, depth = 0; i < ownBlanked.size(); ++i) {
                if (ownBlanked[i] == u'{')
                    ++depth;
                if (depth > 0 && own[i] != u'\n')
                    own[i] = u' ';
                if (ownBlanked[i] == u'}')
                    --depth;
            }
            if (own.contains(QStringLiteral("\"Material Icons\"")))
                found << where + QStringLiteral("AppLabel in the icon font (use AppGlyph)");
        } else if ((e.type == QStringLiteral("TextField") || e.type == QStringLiteral("TextArea"))
                   && !e.properties.contains(QStringLiteral("Accessible.name"))) {
            found << where + QStringLiteral("%1 without Accessible.name (use AppTextField)").arg(e.type);
        }
    }
    return found;
}

struct Source {
    QString relative;   // below app/
    QString text;
};

QList<Source> appSources()
{
    const QDir app(QString::fromLocal8Bit(qgetenv("VENDROVA_SOURCE_DIR")) + QStringLiteral("/app"));
    QList<Source> sources;
    QDirIterator it(app.path(), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            sources.append({app.relativeFilePath(path), QString::fromUtf8(f.readAll())});
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.relative < b.relative; });
    return sources;
}

// Offences against the plain-text rule in one file.
QStringList plainTextOffences(const QString& relative, const QString& text)
{
    QStringList found;
    if (isPlainTextComponent(relative))
        return found;
    const bool component = relative.startsWith(QStringLiteral("components/"));
    for (const Element& e : elementsOf(text)) {
        const QString where = QStringLiteral("app/%1:%2: ").arg(relative).arg(e.line);
        if (e.type == QStringLiteral("ComboBox"))
            found << where + QStringLiteral("bare ComboBox (use AppComboBox)");
        else if ((e.type == QStringLiteral("Text") || e.type == QStringLiteral("Label"))
                 && !e.properties.contains(QStringLiteral("textFormat")))
            found << where + QStringLiteral("bare %1 (use AppLabel)").arg(e.type);
        else if (!component && kTextButtons.contains(e.type) && e.properties.contains(QStringLiteral("text"))
                 && !e.properties.contains(QStringLiteral("contentItem")))
            found << where + QStringLiteral("%1 draws its text as markup (use AppButton or an AppLabel content item)").arg(e.type);
        else if (component && kTextButtons.contains(e.type) && e.properties.contains(QStringLiteral("text"))
                 && !e.properties.contains(QStringLiteral("contentItem")))
            found << where + QStringLiteral("%1 draws its text as markup (give it an AppLabel content item)").arg(e.type);
    }
    return found;
}

// Offences against the accessible-name rule in one file.
QStringList accessibleNameOffences(const QString& relative, const QString& text)
{
    QStringList found;
    if (isPlainTextComponent(relative))
        return found;
    for (const Element& e : elementsOf(text)) {
        const QString where = QStringLiteral("app/%1:%2: ").arg(relative).arg(e.line);
        if (e.type == QStringLiteral("AppIconButton")) {
            if (!e.properties.contains(QStringLiteral("label")))
                found << where + QStringLiteral("AppIconButton without a label");
            continue;
        }
        if (!kIconButtons.contains(e.type) || e.properties.contains(QStringLiteral("Accessible.name")))
            continue;
        // Words of its own: a `text` that is not a glyph of the icon font.
        const bool glyphFont = e.properties.contains(QStringLiteral("font.family"))
                               && text.mid(e.start, e.end - e.start).contains(QStringLiteral("Material Icons"));
        const bool words = e.properties.contains(QStringLiteral("text")) && !glyphFont;
        if (!words)
            found << where + QStringLiteral("%1 without words: give it Accessible.name").arg(e.type);
    }
    return found;
}


// Offences against the icon rule in one file: a relative picture given to
// `icon.source` as a bare string, or a picture that does not exist.
// `exists` answers for a path below app/.
QStringList iconSourceOffences(const QString& relative, const QString& text,
                               const std::function<bool(const QString&)>& exists)
{
    QStringList found;
    static const QRegularExpression binding(QStringLiteral("icon\\.source\\s*:([^\\n]*)"));
    static const QRegularExpression literal(QStringLiteral("(Qt\\.resolvedUrl\\(\\s*)?\"([^\"]*)\""));
    const QString folder = QFileInfo(relative).path();
    // Bindings are found with comments and strings blanked; the names are
    // read from the same places of the file itself.
    auto it = binding.globalMatch(stripped(text));
    while (it.hasNext()) {
        const auto m = it.next();
        const int line = int(text.left(m.capturedStart()).count(u'\n')) + 1;
        const QString where = QStringLiteral("%1:%2: ").arg(relative).arg(line);
        const QString expression = text.mid(m.capturedStart(1), m.capturedLength(1));
        auto lit = literal.globalMatch(expression);
        while (lit.hasNext()) {
            const auto l = lit.next();
            const QString name = l.captured(2);
            // A piece of a name put together ("…/" + name + ".svg") is not
            // a name of its own.
            const QString before = expression.left(l.capturedStart()).trimmed();
            const QString after = expression.mid(l.capturedEnd()).trimmed();
            if (name.isEmpty() || before.endsWith(u'+') || after.startsWith(u'+'))
                continue;
            QString path;
            if (name.startsWith(QStringLiteral("qrc:/")))
                path = name.mid(5);
            else if (name.contains(QStringLiteral("://")) || name.startsWith(u'/'))
                continue;
            else if (l.captured(1).isEmpty()) {
                found << where + QStringLiteral("icon.source \"%1\" is relative: use Qt.resolvedUrl").arg(name);
                continue;
            } else
                path = QDir::cleanPath(folder + u'/' + name);
            if (!exists(path))
                found << where + QStringLiteral("icon.source names %1, which does not exist").arg(path);
        }
    }
    return found;
}

// Offences against the import rule in one file: an import of the shared
// components' folder or of a page folder by path (relative to the file, or
// a qrc: address) instead of by its module's name.
QStringList importOffences(const QString& relative, const QString& text)
{
    QStringList found;
    static const QRegularExpression import(QStringLiteral("^\\s*import\\s+\"([^\"]*)\""));
    static const QRegularExpression importStart(QStringLiteral("^\\s*import\\s+\""));
    const QString folder = QFileInfo(relative).path();
    // Imports are found with comments and strings blanked; the path is read
    // from the same line of the file itself.
    const QStringList lines = text.split(u'\n');
    const QStringList blankedLines = stripped(text).split(u'\n');
    for (int i = 0; i < blankedLines.size(); ++i) {
        if (!blankedLines[i].contains(importStart))
            continue;
        const auto m = import.match(lines[i]);
        if (!m.hasMatch())
            continue;
        QString name = m.captured(1);
        QString path;
        if (name.startsWith(QStringLiteral("qrc:"))) {
            name = name.mid(4);
            while (name.startsWith(u'/'))
                name = name.mid(1);
            path = QDir::cleanPath(name);
        } else if (name.contains(QStringLiteral("://")) || name.startsWith(u'/')) {
            continue;
        } else {
            path = QDir::cleanPath(folder + u'/' + name);
        }
        if (path == QStringLiteral("components") || path.startsWith(QStringLiteral("components/")))
            found << QStringLiteral("app/%1:%2: import \"%3\": import the components by name (import Vendrova.Components)")
                         .arg(relative).arg(i + 1).arg(m.captured(1));
        else if (path.startsWith(QStringLiteral("activities/")) || path == QStringLiteral("qml"))
            found << QStringLiteral("app/%1:%2: import \"%3\": import the pages by name (import Vendrova.Pages)")
                         .arg(relative).arg(i + 1).arg(m.captured(1));
    }
    return found;
}

} // namespace

class TestQmlRules : public QObject {
    Q_OBJECT
private slots:
    // The scanner itself, on small samples: what it must find and what it
    // must leave alone.
    void scanner_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("plainTextOffences");
        QTest::addColumn<int>("nameOffences");
        QTest::newRow("bare label") << "Item {\n  Label { text: \"a\" }\n}" << 1 << 0;
        QTest::newRow("bare text") << "Item {\n  Text { text: x }\n}" << 1 << 0;
        QTest::newRow("label stating its format") << "Item {\n  Label { textFormat: Text.StyledText; text: \"<a href=x>x</a>\" }\n}" << 0 << 0;
        QTest::newRow("AppLabel") << "Item {\n  AppLabel { text: \"a\" }\n}" << 0 << 0;
        QTest::newRow("text field") << "Item {\n  TextField { text: x }\n}" << 0 << 0;
        QTest::newRow("combo") << "Item {\n  ComboBox { model: m }\n}" << 1 << 0;
        QTest::newRow("app combo") << "Item {\n  AppComboBox { model: m }\n}" << 0 << 0;
        QTest::newRow("button text") << "Item {\n  Button { flat: true; text: name }\n}" << 1 << 0;
        QTest::newRow("button text in child only")
            << "Item {\n  Button {\n    Item { property string text: \"x\" }\n    Accessible.name: \"Go\"\n  }\n}" << 0 << 0;
        QTest::newRow("button with own content") << "Item {\n  Button { text: n; contentItem: AppLabel { text: parent.text } }\n}"
                                                 << 0 << 0;
        QTest::newRow("tooltip text is not the text") << "Item {\n  ToolButton { ToolTip.text: \"Close\"; icon.source: s }\n}"
                                                      << 0 << 1;
        QTest::newRow("menu item") << "Item {\n  MenuItem {\n    text: \"Edit\"\n  }\n}" << 1 << 0;
        QTest::newRow("commented out") << "Item {\n  // Label { text: x }\n  /* ComboBox { } */\n}" << 0 << 0;
        QTest::newRow("in a string") << "Item {\n  property string s: \"Label { }\"\n}" << 0 << 0;
        QTest::newRow("glyph button") << "Item {\n  ToolButton { text: \"menu\"; font.family: \"Material Icons\" }\n}" << 1 << 1;
        QTest::newRow("icon button named")
            << "Item {\n  ToolButton { icon.source: s; Accessible.name: \"Back\" }\n}" << 0 << 0;
        QTest::newRow("round abstract button") << "Item {\n  AbstractButton { onClicked: go() }\n}" << 0 << 1;
        QTest::newRow("app icon button") << "Item {\n  AppIconButton { glyph: \"menu\" }\n}" << 0 << 1;
        QTest::newRow("app icon button labelled") << "Item {\n  AppIconButton { glyph: \"menu\"; label: \"Menu\" }\n}" << 0 << 0;
        QTest::newRow("app button with words") << "Item {\n  AppButton { text: \"Save\" }\n}" << 0 << 0;
        QTest::newRow("row drawn by its content")
            << "Item {\n  ItemDelegate { contentItem: AppLabel { text: name } }\n}" << 0 << 1;
    }
    void scanner()
    {
        QFETCH(QString, qml);
        QFETCH(int, plainTextOffences);
        QFETCH(int, nameOffences);
        const QString file = QStringLiteral("activities/x/Sample.qml");
        QCOMPARE(::plainTextOffences(file, qml).size(), plainTextOffences);
        QCOMPARE(::accessibleNameOffences(file, qml).size(), nameOffences);
    }

    void sourcesFound()
    {
        QVERIFY2(appSources().size() > 50, "the program's QML files were not found (VENDROVA_SOURCE_DIR)");
    }

    // Texts from outside are never drawn as markup: the plain-text
    // components draw every text.
    void textsArePlain()
    {
        QStringList offences;
        for (const Source& s : appSources())
            offences << plainTextOffences(s.relative, s.text);
        if (!offences.isEmpty())
            QFAIL(qPrintable(QStringLiteral("\n") + offences.join(u'\n')));
    }

    // The components' rule on small samples.
    void componentScanner_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("offences");
        QTest::newRow("label in the icon font") << "Item {\n  AppLabel { text: \"menu\"; font.family: \"Material Icons\" }\n}" << 1;
        QTest::newRow("label in another font") << "Item {\n  AppLabel { text: \"x\"; font.family: \"monospace\" }\n}" << 0;
        QTest::newRow("glyph") << "Item {\n  AppGlyph { text: \"menu\" }\n}" << 0;
        QTest::newRow("child's font is its own")
            << "Item {\n  AppLabel {\n    font.family: f\n    Item { property string s: \"Material Icons\" }\n  }\n}" << 0;
        QTest::newRow("unnamed field") << "Item {\n  TextField { placeholderText: \"Search\" }\n}" << 1;
        QTest::newRow("unnamed area") << "Item {\n  TextArea { }\n}" << 1;
        QTest::newRow("named field") << "Item {\n  TextField { Accessible.name: \"Search\" }\n}" << 0;
        QTest::newRow("labelled field") << "Item {\n  AppTextField { label: \"Name\" }\n}" << 0;
    }
    void componentScanner()
    {
        QFETCH(QString, qml);
        QFETCH(int, offences);
        QCOMPARE(::componentOffences(QStringLiteral("activities/x/Sample.qml"), qml).size(), offences);
    }

    // Icons are AppGlyph; every text field has a name.
    void componentsUsed()
    {
        QStringList offences;
        for (const Source& s : appSources())
            offences << componentOffences(s.relative, s.text);
        if (!offences.isEmpty())
            QFAIL(qPrintable(QStringLiteral("\n") + offences.join(u'\n')));
    }

    // Every button that shows only an icon has words for screen readers.
    void iconButtonsHaveNames()
    {
        QStringList offences;
        for (const Source& s : appSources())
            offences << accessibleNameOffences(s.relative, s.text);
        if (!offences.isEmpty())
            QFAIL(qPrintable(QStringLiteral("\n") + offences.join(u'\n')));
    }
    // The import rule on small samples: the file's place below app/
    // decides where a relative path leads.
    void importScanner_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("offences");
        QTest::newRow("two folders up") << "activities/x/Sample.qml" << "import QtQuick\nimport \"../../components\"\nItem { }" << 1;
        QTest::newRow("three folders up")
            << "activities/business/x/Sample.qml" << "import QtQuick\nimport \"../../../components\"\nItem { }" << 1;
        QTest::newRow("one folder up") << "qml/Sample.qml" << "import \"../components\"\nItem { }" << 1;
        QTest::newRow("with a slash and a qualifier")
            << "activities/x/Sample.qml" << "import \"../../components/\" as C\nItem { }" << 1;
        QTest::newRow("by qrc address") << "activities/x/Sample.qml" << "import \"qrc:/components\"\nItem { }" << 1;
        QTest::newRow("by qrc address, three slashes") << "activities/x/Sample.qml" << "import \"qrc:///components\"\nItem { }" << 1;
        QTest::newRow("by name") << "activities/x/Sample.qml" << "import QtQuick\nimport Vendrova.Components\nItem { }" << 0;
        QTest::newRow("a page folder") << "activities/business/x/Sample.qml" << "import \"../catalogue\"\nItem { }" << 1;
        QTest::newRow("a page folder two up") << "activities/business/x/Sample.qml" << "import \"../../orders\"\nItem { }" << 1;
        QTest::newRow("the pages by name") << "activities/x/Sample.qml" << "import Vendrova.Pages\nItem { }" << 0;
        QTest::newRow("a folder named components below the page")
            << "activities/x/Sample.qml" << "import \"components\"\nItem { }" << 1;
        QTest::newRow("too far up") << "activities/x/Sample.qml" << "import \"../../../components\"\nItem { }" << 0;
        QTest::newRow("commented out") << "activities/x/Sample.qml" << "// import \"../../components\"\nItem { }" << 0;
        QTest::newRow("in a string")
            << "activities/x/Sample.qml" << "Item {\n  property string s: \"import ../../components\"\n}" << 0;
    }
    void importScanner()
    {
        QFETCH(QString, file);
        QFETCH(QString, qml);
        QFETCH(int, offences);
        QCOMPARE(importOffences(file, qml).size(), offences);
    }

    // The components and the pages are imported by name everywhere.
    void componentsImportedByName()
    {
        QStringList offences;
        for (const Source& s : appSources())
            offences << importOffences(s.relative, s.text);
        if (!offences.isEmpty())
            QFAIL(qPrintable(QStringLiteral("\n") + offences.join(u'\n')));
    }

    // The icon rule on small samples (a picture "icons/here.svg" exists
    // beside the sample's page, nothing else does).
    void iconScanner_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("offences");
        QTest::newRow("bare relative") << "Item {\n  AppButton { icon.source: \"icons/here.svg\" }\n}" << 1;
        QTest::newRow("resolved beside the page") << "Item {\n  AppButton { icon.source: Qt.resolvedUrl(\"icons/here.svg\") }\n}" << 0;
        QTest::newRow("resolved, missing") << "Item {\n  AppButton { icon.source: Qt.resolvedUrl(\"icons/gone.svg\") }\n}" << 1;
        QTest::newRow("absolute, present") << "Item {\n  AppButton { icon.source: \"qrc:/activities/x/icons/here.svg\" }\n}" << 0;
        QTest::newRow("absolute, missing") << "Item {\n  AppButton { icon.source: \"qrc:/components/icons/here.svg\" }\n}" << 1;
        QTest::newRow("both sides of a choice")
            << "Item {\n  AppButton { icon.source: busy ? \"\" : \"icons/here.svg\" }\n}" << 1;
        QTest::newRow("from a property") << "Item {\n  AppButton { icon.source: model.picture }\n}" << 0;
        QTest::newRow("put together") << "Item {\n  AppButton { icon.source: \"qrc:/icons/\" + name + \".svg\" }\n}" << 0;
        QTest::newRow("commented out") << "Item {\n  // AppButton { icon.source: \"icons/here.svg\" }\n}" << 0;
    }
    void iconScanner()
    {
        QFETCH(QString, qml);
        QFETCH(int, offences);
        const auto exists = [](const QString& path) { return path == QStringLiteral("activities/x/icons/here.svg"); };
        QCOMPARE(iconSourceOffences(QStringLiteral("activities/x/Sample.qml"), qml, exists).size(), offences);
    }

    // Every icon given by name is found where the control draws it.
    void iconPicturesFound()
    {
        const QDir app(QString::fromLocal8Bit(qgetenv("VENDROVA_SOURCE_DIR")) + QStringLiteral("/app"));
        const auto exists = [&app](const QString& path) { return QFileInfo::exists(app.filePath(path)); };
        QStringList offences;
        for (const Source& s : appSources())
            offences << iconSourceOffences(s.relative, s.text, exists);
        if (!offences.isEmpty())
            QFAIL(qPrintable(QStringLiteral("\n") + offences.join(u'\n')));
    }
};

VENDROVA_TEST_MAIN(TestQmlRules)
#include "tst_qml_rules.moc"
