#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QFrame>
#include <functional>

class QAction;
class QMenu;
class TStatusBar;

// A hexadecimal view and editor of bytes: 16 bytes a line, the line's offset in hexadecimal
// followed by ":", the bytes in hexadecimal and then as Latin-1 characters. Hex digits edit the
// byte under the cursor; in insert mode a digit typed at the start of a byte inserts a new one.
// Tab moves between the hex and the character column, where typed characters write their byte.
// Insert toggles insert and overwrite mode; Delete and Backspace remove bytes in insert mode.
class THexView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit THexView(QWidget *Parent = nullptr);

    static constexpr int BytesPerLine = 16;

    const QByteArray &Data() const { return m_data; }
    // Replaces the content; the cursor goes to the start, not modified.
    void SetData(const QByteArray &Data);
    bool Modified() const { return m_modified; }
    void SetModified(bool Value);
    bool ReadOnlyView() const { return m_readOnly; }
    void SetReadOnlyView(bool Value);
    bool InsertMode() const { return m_insert; }
    void SetInsertMode(bool Value);
    // Byte position of the cursor and whether it stands on the low nibble.
    qsizetype CursorPos() const { return m_cursor; }
    void SetCursorPos(qsizetype Pos);
    bool InCharColumn() const { return m_charColumn; }
    // The cursor's line and its byte within the line, from 0.
    int CursorLine() const { return int(m_cursor / BytesPerLine); }
    int CursorColumn() const { return int(m_cursor % BytesPerLine); }

    // The formatted text of one line ("00000010: 41 42 ...  AB..."), as painted.
    QString LineText(int Line) const;

signals:
    // Content, cursor or mode changed.
    void StateChanged();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void UpdateScroll();
    void EnsureVisible();
    void TypeNibble(int Value);
    void TypeChar(char Value);
    void Change();
    int LineHeight() const;
    int CharWidth() const;

    QByteArray m_data;
    qsizetype m_cursor = 0;
    bool m_lowNibble = false;
    bool m_charColumn = false;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_insert = false;
};

// The hex page: the view, its popup menu ("&Load From File...", "&Save To File...",
// "&Properties...", "&Read Only") and a status bar of the cursor position, the modified mark and
// the mode.
class THexEditorFm : public QFrame
{
    Q_OBJECT
public:
    explicit THexEditorFm(QWidget *Parent = nullptr);

    THexView *Hex = nullptr;
    TStatusBar *StatusBar = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *miLoad = nullptr;
    QAction *miSave = nullptr;
    QAction *miProperties = nullptr;
    QAction *miReadOnly = nullptr;

    // Reads a file into the view (marked modified); raises EFOpenError when it cannot be read.
    void LoadFromFile(const QString &FileName);
    // Writes the view's bytes; raises EFCreateError.
    void SaveToFile(const QString &FileName) const;
    void UpdateStatus();
    // After the menu's load: the bytes read.
    std::function<void(const QByteArray &Data)> OnLoaded;
    // Chooses the file for the menu's commands (a file dialog unless replaced).
    std::function<QString(QWidget *Parent, bool Save)> ChooseFile;
};
