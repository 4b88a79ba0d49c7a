// The work area's mouse, keys and timers: which object gets the input and with which hit code,
// cursors and delayed hints, selecting, moving and resizing boxes, right-click menus, the Tab walk,
// dragging a column onto another box to make a link, and the rename and search fields and the
// shared scroll bar that the boxes use.
#include "visual/querybuilder/QBWorkArea.h"

#include "kit/SohoBtns.h"
#include "platform/Exception.h"
#include "platform/classes/RunCommand.h"
#include "platform/classes/DragDrop.h"
#include "platform/classes/HintWindow.h"
#include "visual/querybuilder/QBLinkPropF.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace {
// The timers by number and their intervals.
constexpr int TimerIds[4] = {1, 2, 10, 11};
constexpr int TimerIntervals[4] = {200, 200, 500, 2000};

int TimerSlot(int Id)
{
    for (int i = 0; i < 4; ++i)
        if (TimerIds[i] == Id)
            return i;
    return -1;
}

// Whether a column of type T2 may be joined to one of type T1: integers with integers, floats with
// floats, strings with strings, anything else only with its own type.
bool TypesAgree(DbFieldType T1, DbFieldType T2)
{
    const TQBTypeGroup g1 = QBTypeGroup(T1);
    const TQBTypeGroup g2 = QBTypeGroup(T2);
    if (g1 == TQBTypeGroup::Integer || g1 == TQBTypeGroup::Float || g1 == TQBTypeGroup::String)
        return g1 == g2;
    return T1 == T2;
}
} // namespace

void TQBWorkArea::SetupInput()
{
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 4; ++i) {
        auto *t = new QTimer(this);
        t->setInterval(TimerIntervals[i]);
        const int id = TimerIds[i];
        connect(t, &QTimer::timeout, this, [this, id] { Timer(id); });
        m_timers[i] = t;
    }
    m_hintWindow->setWordWrap(true);

    // The scroll bar never keeps the focus: keys go on reaching the work area.
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int Value) { ScrollBarChange(Value); });
    m_aliasEdit->installEventFilter(this);
    m_searchEdit->installEventFilter(this);
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this](const QString &Text) {
        if (Text.isEmpty())
            HideSearchEdit();
        else
            m_searchEdit->resize(QFontMetrics(m_searchEdit->font()).horizontalAdvance(Text) + 20,
                                 m_searchEdit->height());
    });

    // The work area is the source of its own column drags and hands drags of other controls on
    // to the builder, in the builder's coordinates.
    m_drag = TDragControl::Attach(this, viewport());
    m_drag->DragCursor = SavedDragCursor;
    m_drag->OnStartDrag = [this](QWidget *) { StartFieldDrag(); };
    m_drag->OnDragOver = [this](QWidget *, QWidget *Source, const QPoint &Pos, TDragState State, bool &Accept) {
        Accept = false;
        if (Source == this) {
            FieldDragOver(viewport()->mapFrom(this, Pos), State, Accept);
            return;
        }
        TDragControl *builder = TDragControl::Of(m_builder);
        if (builder && builder->OnDragOver)
            builder->OnDragOver(m_builder, Source, mapTo(m_builder, Pos), State, Accept);
    };
    m_drag->OnDragDrop = [this](QWidget *, QWidget *Source, const QPoint &Pos) {
        // The work area's own drop is made when its drag ends.
        if (Source == this)
            return;
        TDragControl *builder = TDragControl::Of(m_builder);
        if (builder && builder->OnDragDrop)
            builder->OnDragDrop(m_builder, Source, mapTo(m_builder, Pos));
    };
    m_drag->OnEndDrag = [this](QWidget *, QWidget *Target, const QPoint &Pos) { EndFieldDrag(Target, Pos); };
}

// ---- hit testing, cursors, timers and hints ----

TQBFloatObject *TQBWorkArea::ObjectAt(const QPoint &P, int &Hit) const
{
    for (TQBTable *box : m_tables)
        if ((Hit = box->HitTest(P)) != 0)
            return box;
    for (TQBLink *link : m_links)
        if ((Hit = link->HitTest(P)) != 0)
            return link;
    Hit = 0;
    return nullptr;
}

Qt::CursorShape TQBWorkArea::HitCursor(int Hit)
{
    switch (Hit) {
    case hcLeft:
    case hcRight: return Qt::SizeHorCursor;
    case hcTop:
    case hcBottom: return Qt::SizeVerCursor;
    case hcTopLeft:
    case hcBottomRight: return Qt::SizeFDiagCursor;
    case hcBottomLeft:
    case hcTopRight: return Qt::SizeBDiagCursor;
    case hcLinkEnd: return Qt::UpArrowCursor;
    case hcBendPoint: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

QTimer *TQBWorkArea::TimerOf(int Id) const
{
    const int slot = TimerSlot(Id);
    return slot < 0 ? nullptr : m_timers[slot];
}

void TQBWorkArea::HideHint()
{
    if (m_hintWindow->isVisible())
        m_hintWindow->hide();
    QToolTip::hideText();
}

void TQBWorkArea::Timer(int Id)
{
    switch (Id) {
    case 1:
    case 2: {
        // A column rests near the top or bottom of the box it is over: that box scrolls on.
        const QPoint mouse = ToWorkArea(viewport()->mapFromGlobal(QCursor::pos()));
        if (mouse != RestPoint || !DropBox) {
            TimerOf(Id)->stop();
            return;
        }
        DropBox->ScrollTo(DropBox->TopRow() + (Id == 1 ? -1 : 1));
        BoxResized(DropBox);
        return;
    }
    case 10: {
        if (HitCode == 0 || !HotObject)
            return;
        TimerOf(10)->stop();
        const QPoint global = QCursor::pos();
        if (viewport()->mapFromGlobal(global) != RestPoint)
            return;
        const QString hint = HotObject->GetHint();
        if (hint.isEmpty())
            return;
        ActivateHint(m_hintWindow, hint, global + QPoint(10, 20), 200);
        TimerOf(11)->start();
        return;
    }
    case 11:
        TimerOf(11)->stop();
        HideHint();
        return;
    default: return;
    }
}

// ---- mouse ----

void TQBWorkArea::HoverAt(const QMouseEvent &Event)
{
    const QPoint p = Event.position().toPoint();
    viewport()->unsetCursor();
    int hit = 0;
    TQBFloatObject *obj = ObjectAt(p, hit);
    viewport()->setCursor(HitCursor(hit));
    if (!obj) {
        TQBFloatObject *former = std::exchange(HotObject, nullptr);
        const int code = std::exchange(HitCode, quint8(0));
        TimerOf(10)->stop();
        if (former)
            former->MouseLeave(Event, code);
        return;
    }
    if (obj != HotObject || hit != HitCode) {
        if (HotObject)
            HotObject->MouseLeave(Event, HitCode);
        HotObject = obj;
        HitCode = quint8(hit);
    }
    RestPoint = p;
    obj->MouseMove(Event, hit);
    TimerOf(10)->start();
}

void TQBWorkArea::DragWithLeftButton(const QMouseEvent &Event)
{
    HideAliasEdit(true);
    if (!HotObject)
        return;
    const QPoint p = Event.position().toPoint();
    if (!DragCodes.contains(HitCode)) {
        HotObject->MouseMove(Event, HitCode);
        return;
    }
    auto *box = dynamic_cast<TQBTable *>(HotObject);
    if (!box) {
        GrabPoint = p;
        return;
    }
    const QPoint rel = ToWorkArea(p) - QPoint(box->Left(), box->Top());
    const int code = HitCode;
    if (code == hcCaption) {
        // The box stays on the canvas whatever the mouse does.
        const QRect bounds = box->BoundsRect();
        QPoint to = ToWorkArea(p) - GrabPoint;
        to.setX(qMax(0, qMin(to.x(), Extent - bounds.width())));
        to.setY(qMax(0, qMin(to.y(), Extent - bounds.height())));
        box->Move(to.x() - box->Left(), to.y() - box->Top());
        // The view follows a box dragged past the edge of the client area.
        const auto follow = [](QScrollBar *Bar, int Pos, int Client) {
            if (Pos > Client && Pos + Bar->value() < Extent)
                Bar->setValue(Bar->value() + Pos - Client);
            else if (Pos < 0 && Bar->value() >= 1)
                Bar->setValue(Bar->value() + Pos);
        };
        follow(horizontalScrollBar(), p.x(), viewport()->width());
        follow(verticalScrollBar(), p.y(), viewport()->height());
        viewport()->update();
        return;
    }
    if (code == hcLeft || code == hcTopLeft || code == hcBottomLeft)
        box->ResizeLeft(qMax(rel.x() - GrabPoint.x(), -box->Left()));
    if (code == hcTop || code == hcTopLeft || code == hcTopRight)
        box->ResizeTop(qMax(rel.y() - GrabPoint.y(), -box->Top()));
    if (code == hcRight || code == hcTopRight || code == hcBottomRight)
        box->SetWidth(qMin(rel.x(), Extent - box->Left()));
    if (code == hcBottom || code == hcBottomLeft || code == hcBottomRight)
        box->SetHeight(qMin(rel.y(), Extent - box->Top()));
}

void TQBWorkArea::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint p = Event->position().toPoint();
    if (p == LastMouse)
        return;
    LastMouse = p;
    HideHint();
    if (Event->buttons() & Qt::LeftButton)
        DragWithLeftButton(*Event);
    else
        HoverAt(*Event);
}

void TQBWorkArea::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    const QPoint p = Event->position().toPoint();
    if (p != LastMouse) {
        // A press where no move has gone before: the hover there runs first, as it would have.
        LastMouse = p;
        const QMouseEvent hover(QEvent::MouseMove, Event->position(), Event->globalPosition(), Qt::NoButton,
                                Qt::NoButton, Event->modifiers());
        HoverAt(hover);
    }
    HideHint();
    TimerOf(10)->stop();
    m_dragAsked = false;
    setFocus(Qt::MouseFocusReason);
    if (SelectedObject != HotObject) {
        if (SelectedObject)
            SelectedObject->SetSelected(false);
        SelectedObject = HotObject;
        if (SelectedObject)
            SelectedObject->SetSelected(true);
    }
    if (!HotObject)
        return;
    TQBFloatObject *hot = HotObject;
    const int code = HitCode;
    hot->MouseDown(*Event, code);
    if (HotObject != hot || !DragCodes.contains(code))
        return;
    if (auto *box = dynamic_cast<TQBTable *>(hot)) {
        GrabPoint = ToWorkArea(p) - QPoint(box->Left(), box->Top());
        if (code == hcCaption)
            viewport()->update();
    } else {
        GrabPoint = p;
    }
}

void TQBWorkArea::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::RightButton) {
        RightButtonUp(*Event);
        return;
    }
    if (Event->button() != Qt::LeftButton)
        return;
    m_dragAsked = false;
    if (auto *box = dynamic_cast<TQBTable *>(SelectedObject); box && HitCode == hcCaption)
        for (TQBLink *l : m_links)
            if (l->Join()->Table1() == box || l->Join()->Table2() == box)
                l->InvalidatePart(0);
    // The object may close itself here: nothing touches it afterwards.
    if (HotObject)
        HotObject->MouseUp(*Event, HitCode);
}

void TQBWorkArea::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    if (auto *link = dynamic_cast<TQBLink *>(SelectedObject)) {
        EditedLink = link;
        if (m_linkProp->ShowModal() == mrOk)
            viewport()->update();
    } else if (auto *box = dynamic_cast<TQBTable *>(SelectedObject)) {
        box->DblClick(*Event, HitCode);
    }
}

void TQBWorkArea::RightButtonUp(const QMouseEvent &Event)
{
    const QPoint p = Event.position().toPoint();
    int hit = 0;
    TQBFloatObject *obj = ObjectAt(p, hit);
    if (!obj)
        return;
    m_popupMenu->clear();
    DeselectAll();
    obj->SetSelected(true);
    SelectedObject = obj;
    obj->BuildPopupMenu(m_popupMenu, p.x(), hit, p.y());
    if (!m_popupMenu->actions().isEmpty())
        m_popupMenu->popup(viewport()->mapToGlobal(p));
}

// ---- keys ----

bool TQBWorkArea::focusNextPrevChild(bool)
{
    return false;
}

void TQBWorkArea::TabWalk(bool Shift)
{
    if (m_tables.isEmpty())
        return;
    const int current = int(m_tables.indexOf(dynamic_cast<TQBTable *>(SelectedObject)));
    // Tab selects the rearmost box, which comes to the front: repeated, it walks through all.
    const int next = qBound(0, Shift ? current + 1 : int(m_tables.size()) - 1, int(m_tables.size()) - 1);
    TQBTable *box = m_tables.at(next);
    if (box->Selected() && SelectedObject == box)
        return;
    if (SelectedObject)
        SelectedObject->SetSelected(false);
    box->SetSelected(true);
    SelectedObject = box;
}

void TQBWorkArea::keyPressEvent(QKeyEvent *Event)
{
    Event->accept();
    HideHint();
    int key = Event->key();
    const Qt::KeyboardModifiers shift = Event->modifiers();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        TabWalk(key == Qt::Key_Backtab || (shift & Qt::ShiftModifier));
        return;
    }
    if (key == Qt::Key_Delete) {
        // The selection goes only with the object: a link the user keeps stays selected.
        if (auto *box = dynamic_cast<TQBTable *>(SelectedObject))
            box->Close();
        else if (auto *link = dynamic_cast<TQBLink *>(SelectedObject))
            link->DeleteWithConfirmation();
        return;
    }
    if (SelectedObject)
        SelectedObject->KeyDown(key, shift);
}

void TQBWorkArea::keyReleaseEvent(QKeyEvent *Event)
{
    Event->accept();
    int key = Event->key();
    if (SelectedObject)
        SelectedObject->KeyUp(key, Event->modifiers());
}

// ---- the column drag ----

void TQBWorkArea::BeginFieldDrag(const QPoint &P)
{
    if (m_drag->Dragging())
        return;
    if (!m_dragAsked) {
        m_dragAsked = true;
        m_dragOrigin = P;
    }
    if ((P - m_dragOrigin).manhattanLength() >= QApplication::startDragDistance())
        m_drag->BeginDrag();
}

bool TQBWorkArea::FieldDragging() const
{
    return m_drag && m_drag->Dragging();
}

void TQBWorkArea::StartFieldDrag()
{
    if (OnStartDrag)
        OnStartDrag(this);
    auto *box = dynamic_cast<TQBTable *>(SelectedObject);
    if (!IsDragFieldName() || !box || !box->FocusedLine) {
        m_drag->DragCursor = DragCursor;
        return;
    }
    // A black plate the width of the column's name, a multiple of 16, with the name cut out of it.
    const QString text = box->GetName() + QLatin1Char('.') + box->FocusedLine->Name();
    QFont bold = m_font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int w = (fm.horizontalAdvance(text) + 4 + 15) / 16 * 16;
    const int h = fm.height() + 4;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(bold);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    p.end();
    FieldDragCursor = QCursor(QPixmap::fromImage(image), w / 2, h / 2);
    m_drag->DragCursor = FieldDragCursor;
}

void TQBWorkArea::FieldDragOver(const QPoint &P, TDragState State, bool &Accept)
{
    Accept = false;
    TQBListItem *target = nullptr;
    auto *source = dynamic_cast<TQBTable *>(SelectedObject);
    TQBListItem *line1 = source ? source->FocusedLine : nullptr;
    TQBTable *box = nullptr;
    if (line1)
        for (TQBTable *t : m_tables)
            if (t->HitTest(P) == hcLines) {
                box = t;
                break;
            }
    if (box && box != source) {
        DropBox = box;
        const QPoint w = ToWorkArea(P);
        if (!(w.y() > box->Top() + 25 && w.y() < box->Top() + box->Height() - 5)) {
            if (State == TDragState::dsDragMove) {
                RestPoint = w;
                TimerOf(w.y() <= box->Top() + 25 ? 1 : 2)->start();
            } else {
                RestPoint = QPoint(0, 0);
            }
        }
        target = box->LineAt(P.x(), P.y());
        if (target && target->Kind() == TQBListItem::KindColumn && TypesAgree(line1->DataType(), target->DataType()) &&
            !LinkExists(source, box, line1, target)) {
            DropLine = target;
            Accept = true;
        }
    }
    // The line under the column shows in drop colours, also when it refuses the drop.
    SetMarkedLine(target);
}

void TQBWorkArea::SetMarkedLine(TQBListItem *Line)
{
    if (MarkedLine && MarkedLine != Line) {
        InvalidateWorkRect(MarkedLine->GetRect());
        MarkedLine = nullptr;
    }
    if (Line) {
        MarkedLine = Line;
        InvalidateWorkRect(Line->GetRect());
    }
}

void TQBWorkArea::EndFieldDrag(QWidget *Target, const QPoint &Pos)
{
    auto *source = dynamic_cast<TQBTable *>(SelectedObject);
    TQBListItem *line2 = std::exchange(DropLine, nullptr);
    if (Target == this) {
        if (source && source->FocusedLine && line2) {
            AddLink(source, line2->Table(), source->FocusedLine, line2);
            viewport()->update();
        }
    } else {
        TDragControl *builder = TDragControl::Of(m_builder);
        if (builder && builder->OnEndDrag) {
            const QPoint global = Target ? Target->mapToGlobal(Pos) : mapToGlobal(Pos);
            builder->OnEndDrag(m_builder, Target, m_builder->mapFromGlobal(global));
        }
    }
    m_drag->DragCursor = SavedDragCursor;
    SetMarkedLine(nullptr);
    FieldDragCursor = QCursor();
    DropBox = nullptr;
    m_dragAsked = false;
    TimerOf(1)->stop();
    TimerOf(2)->stop();
}

// ---- rename field, search field, scroll bar ----

// The handlers' errors are shown here: between a filter or the viewport and the application
// object lie Qt's event frames, built without exception support, which free nothing an exception
// passes.
bool TQBWorkArea::eventFilter(QObject *Watched, QEvent *Event)
{
    return HandledShowingErrors([&] { return filterEvent(Watched, Event); });
}

bool TQBWorkArea::viewportEvent(QEvent *Event)
{
    return HandledShowingErrors([&] { return QAbstractScrollArea::viewportEvent(Event); });
}

bool TQBWorkArea::filterEvent(QObject *Watched, QEvent *Event)
{
    if (Watched != m_aliasEdit && Watched != m_searchEdit)
        return QAbstractScrollArea::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::FocusOut:
        if (Watched == m_aliasEdit) {
            if (m_aliasExitAttached)
                HideAliasEdit(true);
        } else if (m_searchEdit->isVisible()) {
            m_searchEdit->hide();
            setFocus();
        }
        return false;
    case QEvent::KeyPress:
        // The field's keys stay in the field: none of them reaches the boxes.
        Watched->event(Event);
        Event->accept();
        return true;
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (Watched == m_searchEdit)
            SearchEditKeyUp(key);
        else if (key == Qt::Key_Escape)
            HideAliasEdit(false);
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            HideAliasEdit(true);
        Event->accept();
        return true;
    }
    default: return false;
    }
}

void TQBWorkArea::HideAliasEdit(bool Rename)
{
    if (!m_aliasEdit->isVisible())
        return;
    // Hiding moves the focus, which must not rename a second time.
    m_aliasExitAttached = false;
    const bool focused = m_aliasEdit->hasFocus();
    m_aliasEdit->hide();
    if (focused)
        setFocus();
    m_aliasExitAttached = true;
    if (Rename)
        AliasEditExit();
}

void TQBWorkArea::AliasEditExit()
{
    auto *box = dynamic_cast<TQBTable *>(SelectedObject);
    if (!box)
        return;
    const QString oldName = box->GetName();
    QString alias = m_aliasEdit->text();
    if (alias == box->TableName())
        alias.clear();
    alias.remove(QLatin1Char('.'));
    // The name the box would really get must be free: a rename to nothing or with dots only
    // would otherwise give two boxes one name.
    const QString newName = alias.trimmed().isEmpty() ? box->TableName() : alias;
    for (const TQBTable *t : m_tables)
        if (t != box && t->GetName() == newName)
            throw Exception(QStringLiteral("Table with alias ") + newName + QStringLiteral(" already exists"));
    InvalidateWorkRect(box->BoundsRect());
    box->SetAlias(alias);
    InvalidateWorkRect(box->BoundsRect());
    if (OnTableRenamed)
        OnTableRenamed(box, oldName);
}

void TQBWorkArea::BindSearch(TQBTable *Box)
{
    m_searchBox = Box;
}

void TQBWorkArea::HideSearchEdit()
{
    if (m_searchEdit->hasFocus())
        setFocus();
    m_searchEdit->hide();
}

void TQBWorkArea::SearchEditKeyUp(int Key)
{
    if (m_searchBox && m_searchEdit->isVisible())
        m_searchBox->SearchStep(Key);
}

void TQBWorkArea::ScrollBarChange(int Value)
{
    if (auto *box = dynamic_cast<TQBTable *>(SelectedObject)) {
        box->ScrollTo(Value);
        viewport()->update();
        BoxResized(box);
    }
}
