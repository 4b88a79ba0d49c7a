// ApplyEnvironmentOptions and its table of rules.
#include "shell/CommonFuncs.h"

#include "platform/classes/Ownership.h"
#include "shell/OptClasses.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

// Applies the font settings to a form or frame and to the components it owns, by looking each
// component up in an ordered table of rules. The table is one process-wide vector, built on first
// use and kept sorted by slot, so the first match decides and a specific rule wins over the
// catch-all for a font property. Other subsystems insert and remove rules by id. Nothing is
// restyled on registration: a new rule or a changed setting shows at the next
// ApplyEnvironmentOptions call.
struct Rule {
    int id;
    TEnvironmentSlot slot;
    TEnvironmentMatch matches;
    TEnvironmentApply apply;
};

// A component without a "Tag" property yields an invalid variant, which reads as 0, so it matches
// neither special tag and is treated normally.
int TagOf(const QObject *o)
{
    return o->property("Tag").toInt();
}

// Family and size of Font on a component's own font, whatever else that font says.
void SetFontFace(QObject *Component, const QFont &Font)
{
    QFont f = Component->property("font").value<QFont>();
    f.setFamily(Font.family());
    f.setStyleHint(Font.styleHint());
    f.setFixedPitch(Font.fixedPitch());
    // A font sized in pixels reports a point size of -1; the component then keeps the size it had.
    if (Font.pointSizeF() > 0)
        f.setPointSizeF(Font.pointSizeF());
    Component->setProperty("font", f);
}

bool HasFontProperty(const QObject *o)
{
    const QMetaObject *meta = o->metaObject();
    const int index = meta->indexOfProperty("font");
    return index >= 0 && meta->property(index).metaType() == QMetaType::fromType<QFont>()
           && meta->property(index).isWritable();
}

// qobject_cast also accepts subclasses, so a QTextBrowser counts as a QTextEdit and a QTreeWidget
// as a QTreeView.
template <class... T>
bool IsOneOf(const QObject *o)
{
    return ((qobject_cast<const T *>(o) != nullptr) || ...);
}

std::vector<Rule> BuiltInRules()
{
    std::vector<Rule> rules;
    // Built-in ids count down from -1 while registered ones count up from 1, so the two can't
    // collide. The rules below must be pushed in the order of the enum, because lookup and
    // insertion both rely on it.
    int id = -1;
    // Frames are walked from ApplyEnvironmentOptions itself (see below); their rule only claims them.
    rules.push_back({id--, TEnvironmentSlot::Frame, [](QObject *o) { return IsFrame(o); }, {}});
    rules.push_back({id--, TEnvironmentSlot::Memo, [](QObject *o) { return IsOneOf<QPlainTextEdit, QTextEdit>(o); },
                     [](QObject *o, TMyDatabase *, TAppSettings &s) {
                         SetFontFace(o, TagOf(o) == TAG_SYSTEM_FONT_MEMO ? SystemFont(s) : EditorFont(s));
                     }});
    rules.push_back({id--, TEnvironmentSlot::Label, [](QObject *o) { return IsOneOf<QLabel>(o); },
                     [](QObject *o, TMyDatabase *, TAppSettings &s) { SetFontFace(o, SystemFont(s)); }});
    rules.push_back({id--, TEnvironmentSlot::TreeList, [](QObject *o) { return IsOneOf<QTreeView>(o); },
                     [](QObject *o, TMyDatabase *, TAppSettings &s) {
                         auto *tree = static_cast<QTreeView *>(o);
                         SetFontFace(tree, SystemFont(s));
                         SetFontFace(tree->header(), SystemFont(s));
                         // Hover highlighting follows the root lines, as the trees of the program
                         // that show them are the navigation trees.
                         const bool hot = tree->rootIsDecorated();
                         tree->setMouseTracking(hot);
                         tree->viewport()->setAttribute(Qt::WA_Hover, hot);
                     }});
    rules.push_back({id--, TEnvironmentSlot::PageControl, [](QObject *o) { return IsOneOf<QTabWidget, QTabBar>(o); },
                     [](QObject *o, TMyDatabase *, TAppSettings &s) { SetFontFace(o, SystemFont(s)); }});
    // Has to stay last: every widget has a font property, so placed earlier this rule would claim
    // memos and trees too.
    rules.push_back({id--, TEnvironmentSlot::AnyFont, [](QObject *o) { return HasFontProperty(o); },
                     [](QObject *o, TMyDatabase *, TAppSettings &s) { SetFontFace(o, SystemFont(s)); }});
    return rules;
}

std::vector<Rule> &Rules()
{
    static std::vector<Rule> rules = BuiltInRules();
    return rules;
}

// The result points into the vector and is valid only until a rule is added or removed, so an
// Apply function must do neither while it runs.
const Rule *RuleFor(QObject *Component)
{
    for (const Rule &r : Rules())
        if (r.matches && r.matches(Component))
            return &r;
    return nullptr;
}

} // namespace

QFont SystemFont(const TAppSettings &Settings)
{
    QFont f(Settings.GetSysFontName());
    if (Settings.GetSysFontSize() > 0)
        f.setPointSize(Settings.GetSysFontSize());
    return f;
}

QFont EditorFont(const TAppSettings &Settings)
{
    const TFont &stored = Settings.Preferences.Editor.Display.EditorFont;
    QFont f(stored.Name);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    if (stored.Size > 0)
        f.setPointSize(stored.Size);
    return f;
}

// A DataGrid rule, for example, lands just before the built-in TreeList rule, the first with a
// greater slot. A second Memo rule lands behind the built-in one and sees only components that one
// declines.
int RegisterEnvironmentRule(TEnvironmentSlot Slot, TEnvironmentMatch Matches, TEnvironmentApply Apply)
{
    static int nextId = 1;
    std::vector<Rule> &rules = Rules();
    // After every rule of this slot and the slots before it.
    const auto at = std::find_if(rules.begin(), rules.end(), [Slot](const Rule &r) { return r.slot > Slot; });
    const int id = nextId++;
    rules.insert(at, {id, Slot, std::move(Matches), std::move(Apply)});
    return id;
}

void UnregisterEnvironmentRule(int Id)
{
    std::vector<Rule> &rules = Rules();
    rules.erase(std::remove_if(rules.begin(), rules.end(), [Id](const Rule &r) { return r.id == Id; }), rules.end());
}

void ApplyEnvironmentOptions(QWidget *Container, TMyDatabase *Database)
{
    if (!Container)
        return;
    TAppSettings &settings = AppSettings();
    if (OwnerKind(Container) == TOwnerKind::Form || Container->isWindow())
        SetFontFace(Container, SystemFont(settings));
    for (QObject *component : OwnedComponents(Container)) {
        // Tested before the lookup, so a tagged frame is skipped together with everything inside
        // it.
        if (TagOf(component) == TAG_KEEP_LOOK)
            continue;
        const Rule *rule = RuleFor(component);
        if (!rule)
            continue;
        // The built-in Frame rule has no Apply; the recursion does its work.
        if (rule->slot == TEnvironmentSlot::Frame && component->isWidgetType())
            ApplyEnvironmentOptions(static_cast<QWidget *>(component), Database);
        else if (rule->apply)
            rule->apply(component, Database, settings);
    }
}
