#pragma once

#include "shell/BaseF.h"

#include <QNetworkReply>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSslConfiguration>
#include <QTreeWidget>
#include <optional>

class QCheckBox;
class QNetworkAccessManager;

class QSaveFile;
class QSpinBox;
class QStatusBar;
class QToolButton;
class QWidget;
struct TNewsItem;

// The news tree: one column, hot tracking. A sub-item under the mouse is underlined (and blue
// when not selected).
class TNewsTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TNewsTree(QWidget *Parent = nullptr);
    QTreeWidgetItem *HotItem() const;
    std::function<void(QTreeWidgetItem *Item)> OnHotTrack;
    std::function<void(QTreeWidgetItem *Item)> OnMouseUp;

protected:
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;

private:
    void setHot(QTreeWidgetItem *Item);
    QPersistentModelIndex m_hot;
};

// The role of a node's URL (its second value, not shown).
inline constexpr int NewsUrlRole = Qt::UserRole + 1;

// The news window "Tidewell Direct": the tree of headlines and their links, read from the news
// file, refreshed from the maker's address by Update (HTTPS, verified, at most 1 MiB, 30 s); the
// automatic poll settings.
class TfmKorvaneDirect : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmKorvaneDirect(QWidget *Owner = nullptr);
    ~TfmKorvaneDirect() override;

    QWidget *paTop = nullptr;
    QToolButton *sbuUpdate = nullptr;
    QCheckBox *chAutoPoll = nullptr;
    QSpinBox *edPollInterval = nullptr;
    QStatusBar *StatusBar = nullptr;
    TNewsTree *tlInfo = nullptr;

    void FormCreate() override;
    void FormClose(TCloseAction &Action) override;
    void ApplyEnvironmentStyle() override;

    // Reads the news file into the tree (an unreadable file leaves it empty).
    void LoadNews();
    // Starts the download; Update stays disabled until it ends. Then the status bar tells how it
    // went, LastUpdate is now, and the tree is read again. A failure keeps the previous file.
    void UpdateNews();
    bool Downloading() const { return m_reply != nullptr; }
    // A node's caption, URL and images from a value (a malformed value changes nothing).
    static void FillNewsNode(QTreeWidgetItem *Node, const QString &Value);

    // The handlers.
    void sbuUpdateClick();
    void chAutoPollChange();
    void edPollIntervalChange();
    void tlInfoMouseUp(QTreeWidgetItem *Item);
    void tlInfoHotTrackNode(QTreeWidgetItem *Item);

    // Tests trust their own certificate authority here; nullopt: the system's.
    static void SetSslConfigurationForTests(const std::optional<QSslConfiguration> &Configuration);

    // The largest news file accepted, and how long a download may stall.
    static constexpr qint64 MaxNewsSize = 1024 * 1024;
    static constexpr int TransferTimeoutMs = 30000;

signals:
    // A download ended (succeeded or not).
    void NewsUpdated(bool Success);

private:
    void fillTree(const QList<TNewsItem> &Items);
    void readyRead();
    void finished();
    void endDownload(bool Success);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QSaveFile *m_file = nullptr;
    qint64 m_received = 0;
    bool m_failed = false;
};

// Shows the news window: an open one comes to the front (neither reloaded nor updated); a new
// one reads the news file, or with Download starts an update first.
void ShowNewsWindow(bool Download);
// The open news window, or nullptr.
TfmKorvaneDirect *NewsWindow();
