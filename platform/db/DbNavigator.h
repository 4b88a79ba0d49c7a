#pragma once

#include <QWidget>
#include <array>
#include <functional>

class DbDataSet;
class QToolButton;
struct DbDataNotice;

// The data navigator: a row of buttons that move through a data set and edit it. The buttons
// share the navigator's width equally; hidden ones take no room. Each is enabled when its
// operation makes sense for the data set's state (moving needs records to move to, editing a
// data set that can be modified, Post and Cancel an edit in progress).
class DbNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    static constexpr int ButtonCount = 10;

    explicit DbNavigator(QWidget *parent = nullptr);
    ~DbNavigator() override;

    DbDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(DbDataSet *dataSet);

    bool IsButtonVisible(Button button) const { return m_visible[button]; }
    void SetVisibleButtons(std::initializer_list<Button> buttons);
    QToolButton *ButtonAt(Button button) const { return m_buttons[button]; }
    // Whether the Delete button asks first (off by default): OnConfirmDelete when set, else a
    // question box; true deletes.
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    std::function<bool()> OnConfirmDelete;

    // Runs a button's operation as its click does. Errors go to the caller; a click shows them.
    void BtnClick(Button button);
    // Before a click's operation: clearing proceed skips it.
    std::function<void(Button button, bool &proceed)> BeforeAction;
    // A click's operation failed with this text.
    std::function<void(const QString &message)> OnError;

    // Enables the buttons for the data set's present state.
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Arrange();
    void OnNotice(const DbDataNotice &notice);

    DbDataSet *m_dataSet = nullptr;
    int m_listener = 0;
    std::array<QToolButton *, ButtonCount> m_buttons{};
    std::array<bool, ButtonCount> m_visible{};
    bool m_confirmDelete = false;
};
