#pragma once

// The base of the table-service wizards, the frame that shows a running service's log and result
// rows, and the frame that lists the files of a folder for picking.

#include "editors/MySQLServices.h"
#include "shell/ExpertF.h"

#include <QStringList>
#include <functional>
#include <memory>

class DbSession;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;
class TAction;
class TActionList;
class TMyDatabase;
class TMyDualList;

// A caption bar of the wizards and dialogs: caption-text colour on the button-shadow colour,
// 18 pixels high, Tahoma 8.
QLabel *MakeCaptionBar(QWidget *Parent, const char *Name, const QString &Caption);

// A step wizard that owns one service. Finish hands the service the database's connection and a
// session of the wizard's own on it, runs the service once and becomes Close. A database that was
// not connected when the wizard got it is disconnected again when the wizard is freed.
//
// Descendants return their service from CreateService; the service is made on the first call of
// Service(), so call it from the most derived constructor or later.
class TfmServiceExpert : public TfmExpert
{
    Q_OBJECT
public:
    explicit TfmServiceExpert(QWidget *Owner = nullptr);
    ~TfmServiceExpert() override;

    TActionList *ActionList = nullptr;
    TAction *aFinish = nullptr;

    // The database was not connected when the wizard received it.
    bool DisconnectOnClose = false;
    TMyBaseService *Service();
    TMyDatabase *Database() const { return m_database; }
    // The database was connected when the wizard received it.
    bool WasConnected = false;
    // The session the service runs on (bound to the database's connection by SetupService).
    DbSession *ServiceSession() const { return m_session.get(); }

    virtual void SetDatabase(TMyDatabase *Value);
    // Finish: runs the service once; the button turns into Close.
    void aFinishExecute();

protected:
    virtual std::unique_ptr<TMyBaseService> CreateService() = 0;
    // Gives the service the database's connection and the wizard's session; descendants call it
    // first, then pass their own settings.
    virtual void SetupService();

private:
    std::unique_ptr<TMyBaseService> m_service;
    std::unique_ptr<DbSession> m_session;
    TMyDatabase *m_database = nullptr;
    QMetaObject::Connection m_finishClick;
    QMetaObject::Connection m_finishState;
};

// A running service's lines in a memo, and after the run its result rows in a four-column list.
class TOperationLogFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TOperationLogFrame(QWidget *Parent = nullptr);
    ~TOperationLogFrame() override;

    QWidget *paOutput = nullptr;
    QLabel *paLogCaption = nullptr;
    QPlainTextEdit *mmOutput = nullptr;
    QSplitter *Splitter = nullptr;
    QWidget *paResult = nullptr;
    QLabel *paResCaption = nullptr;
    QTreeWidget *tlResult = nullptr;

    TMyBaseService *Service() const { return m_service; }
    // Listens to the service, in front of the handlers it had (which are called first and given
    // back when the frame takes another service).
    void SetService(TMyBaseService *Value);

private:
    void BeforeRun(TMyBaseService *Sender);
    void Message(TMyBaseService *Sender, const QString &Msg);
    void AfterRun(TMyBaseService *Sender);
    void RestoreHandlers();

    TMyBaseService *m_service = nullptr;
    std::function<void(TMyBaseService *)> m_keptAfter;
    std::function<void(TMyBaseService *)> m_keptBefore;
    std::function<void(TMyBaseService *, const QString &)> m_keptMessage;
};

// The files of a folder in a dual list, to pick from.
class TFilesDualListFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TFilesDualListFrame(QWidget *Parent = nullptr);
    ~TFilesDualListFrame() override;

    TMyDualList *dlFiles = nullptr;

    const QString &Path() const { return m_path; }
    // A folder that does not end in a separator gets "/" appended. Call RefreshFiles afterwards.
    void SetPath(const QString &Value);
    // Extensions without the dot, compared without regard to case; empty lists every file.
    QStringList Masks;
    bool ShowExtensions() const { return m_showExtensions; }
    void SetShowExtensions(bool Value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Value);

    // Lists the folder's files (hidden ones too) in the left list; the right list stays.
    void RefreshFiles();
    // The captions of the right list, in order.
    void GetSelectedFiles(QStringList &List) const;

private:
    QString m_path;
    bool m_showExtensions = false;
    int m_imageIndex = 0;
};
