#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

// The window with the product picture, the edition and the file version: during start-up with a
// progress gauge that the main window advances, and as the About box (no gauge; a click on the
// picture closes it). Borderless, sized to its contents and centred on the screen.
class TfmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfmSplash(QWidget *Owner = nullptr);

    QLabel *imSplash = nullptr;
    QLabel *laVersion = nullptr;
    QProgressBar *gaCaption = nullptr;
    QLabel *laGauge = nullptr;
    // Hidden: the home page of the database-access library (the address is left empty).
    QLabel *laPowered = nullptr;

    bool AboutMode() const { return m_aboutMode; }
    void SetAboutMode(bool Value);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void layoutContents();

    bool m_aboutMode = false;
};

// Shows the splash (AboutMode: as the About box). When a splash window is open already, that one
// comes to the front instead. The window is painted before the call returns.
void ShowSplash(bool AboutMode);
// Advances the start-up splash's gauge by one and shows Text under it, painted at once.
void SplashStep(const QString &Text);
void SetSplashMax(int Max);
// Frees the start-up splash.
void CloseSplash();
// The splash shown last (nullptr when it is gone).
TfmSplash *Splash();

// A string of the program file's version information ("FileVersion", "ProductVersion",
// "ProductName", "CompanyName", "FileDescription", "LegalCopyright", "InternalName",
// "OriginalFilename"); empty for any other name.
QString GetVersionString(const QString &Name);
// "FileVersion": four numbers, a.b.c.d.
QString GetAppFileVersion();
