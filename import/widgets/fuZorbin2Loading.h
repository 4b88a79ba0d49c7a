#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class TAnimate;

// The paint box of the loading window: it hands its painting to the window.
class TLoadingInfoBox : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void()> OnPaint;

protected:
    void paintEvent(QPaintEvent *Event) override;
};

// A borderless window on top that says a source file is being read, with a running animation and
// the file's name shortened to fit.
class TfmZorbin2Loading : public QWidget
{
    Q_OBJECT
public:
    explicit TfmZorbin2Loading(QWidget *Owner = nullptr);
    ~TfmZorbin2Loading() override;

    QLabel *laLoading_01 = nullptr;
    TAnimate *Animate1 = nullptr;
    TLoadingInfoBox *pbLoadingInfo = nullptr;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &Value);
    // The text the paint box drew last (empty before its first paint).
    QString PaintedText() const { return m_paintedText; }

    // Draws the file name, shortened to the box less 8 pixels, centred in the paint box.
    void pbLoadingInfoPaint();

private:
    QString m_fileName;
    QString m_paintedText;
};

// Makes the loading window for Owner and FileName, starts the animation and shows it; it is on
// screen, painted, when this returns, because the caller then blocks in a read. The caller frees
// the window when the reading is done.
TfmZorbin2Loading *ShowLoading(QWidget *Owner, const QString &FileName);
