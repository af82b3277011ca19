#pragma once
// The wholesale price list: an A4 PDF (QPdfWriter) with the business's name,
// the date, the currency, the terms, one table row per listing with its
// photo and wholesale price, and on every page a footer with a QR code of
// the wholesale portal link (drawn locally). It does no network or database
// work: pictures arrive as bytes. Sharing it hands the file to the save-file
// dialog (the desktop's form of a share).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QMutex>
#include <QWaitCondition>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

struct WholesalePdfItem {
    QString name;
    std::optional<QString> brand;
    std::optional<QString> model;
    std::optional<QString> barcode;
    double wholesalePrice = 0;   // minor units, as stored
    std::optional<QByteArray> image;   // an encoded picture
};

// Pictures of the rows that arrive while the document is being drawn: the
// drawing of row i waits until picture i is put (or the feed is closed), so
// pictures still on their way do not hold up the rows before them, and each
// is dropped once drawn. Any thread.
class WholesalePictureFeed {
public:
    explicit WholesalePictureFeed(int count);
    void put(int index, std::optional<QByteArray> picture);
    // Every picture not put by now is none; waiting rows go on.
    void close();
    bool closed() const;
    // Picture `index`, once it is put or the feed closed; blocks until then.
    std::optional<QByteArray> take(int index);

private:
    mutable QMutex m_lock;
    QWaitCondition m_arrived;
    QList<std::optional<QByteArray>> m_pictures;
    QList<bool> m_ready;
    bool m_closed = false;
};

struct WholesalePdfArgs {
    QString portalToken;
    QString businessName;
    std::optional<QString> categoryName;
    QString currencySymbol;
    QString defaultCurrency;
    QList<WholesalePdfItem> items;
    std::optional<QString> subcategoryName;
    QString subdomain;
    std::optional<QString> terms;
    // When set, row i's picture comes from here (the items' own are not
    // used).
    std::shared_ptr<WholesalePictureFeed> pictures;
};

class WholesalePdfService {
public:
    WholesalePdfService() = delete;

    static constexpr double kPageWidthPt = 595.28;
    static constexpr double kPageHeightPt = 841.89;
    static constexpr double kMarginPt = 24;

    // The document's bytes. Throws std::runtime_error when a row cannot fit
    // on a page or the document cannot be written.
    static QCoro::Task<QByteArray> generateWholesalePdfBytes(WholesalePdfArgs args);
    // The same, offered to be saved as "<subdomain>_wholesale_pricelist.pdf"
    // (see fileName). True when it was saved, false when the dialog was
    // cancelled. Errors reach the caller.
    static QCoro::Task<bool> shareOrPrintWholesalePdf(WholesalePdfArgs args);
    // The save step of shareOrPrintWholesalePdf: offers `pdf` to be saved as
    // fileName(subdomain) and writes it there (on a worker thread). True
    // when it was saved, false when the dialog was cancelled; throws when
    // it cannot be written.
    static QCoro::Task<bool> sharePdf(QString subdomain, QByteArray pdf);

    // The document synchronously (what generateWholesalePdfBytes runs).
    static QByteArray render(const WholesalePdfArgs& args);

    // The subdomain reduced to [a-z0-9-] (lower-cased first), "store" when
    // nothing is left, followed by "_wholesale_pricelist.pdf".
    static QString fileName(const QString& subdomain);
    // "https://<site>/store/<subdomain>/wholesale?key=<token>", the
    // subdomain and the token encoded.
    static QString portalLink(const QString& subdomain, const QString& token);
    // The symbol followed by minor / 100 as "#,##0.00".
    static QString formatMoneyStr(const QString& symbol, double minor);

    // Where the file goes: the save-file dialog's answer for the suggested
    // name (a path, or an empty text when cancelled). The shell installs the
    // real dialog; tests their own.
    using SavePrompt = std::function<QCoro::Task<QString>(QString suggestedName)>;
    static void setSavePrompt(SavePrompt prompt);
    // The application assets of the footer's logo (tests point them
    // elsewhere to see the fallbacks).
    static void setLogoAssets(QString icon, QString logo);
};
