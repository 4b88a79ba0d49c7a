/*
 * Fills, copies, loads and saves the tree of program options. SetDefaults runs from TAppSettings
 * through TPreferences into each group, and the external tools are seeded from a tools file. Load
 * and Save leave the storing itself to TRegStoringPersistent and manage the visual schemes around
 * it: the built-in ones are taken out before writing and put back afterwards, and are added again
 * after reading.
 */
#include "shell/OptClasses.h"

#include "kit/SoUtils.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString &extToolsFileOverride()
{
    static QString name;
    return name;
}

} // namespace

// ---- helpers ----

QString ProgramBaseName()
{
    // Qt can give the executable's path only once an application object exists; before that the
    // name is empty.
    if (!QCoreApplication::instance())
        return QString();
    return ExtractFileNameNoExt(QCoreApplication::applicationFilePath());
}

QString ExtToolsFileName()
{
    if (!extToolsFileOverride().isEmpty())
        return extToolsFileOverride();
    return GetAppFolder() + ProgramBaseName() + QStringLiteral(".tls");
}

void SetExtToolsFileName(const QString &FileName)
{
    extToolsFileOverride() = FileName;
}

// ---- external tools and keyboard templates ----

void TExtTool::Assign(const TPersistent *Source)
{
    AssignCollectionItem(*this, Source);
}

void TExternalTools::SetDefaults()
{
    // Cleared before the file is looked for, so a repeated call does not append duplicates and a
    // missing file leaves the list empty.
    Items.Clear();
    const QString fileName = ExtToolsFileName();
    if (!QFileInfo(fileName).isFile())
        return;
    try {
        const TMemIniFile ini(fileName);
        TStringList sections;
        ini.ReadSections(sections);
        for (int i = 0; i < sections.Count(); ++i) {
            const QString section = sections[i];
            TExtTool *tool = Items.Add();
            tool->Name = section;
            tool->ProgramFile = ini.ReadString(section, QStringLiteral("Program File"), QString());
            tool->Params = ini.ReadString(section, QStringLiteral("Parameters"), QString());
            tool->WorkDir = ini.ReadString(section, QStringLiteral("Working Dir"), QString());
            tool->ShortCut = TextToShortCut(ini.ReadString(section, QStringLiteral("Hot Key"), QString()));
        }
    } catch (const EIniFileError &) {
        // An unreadable tools file gives an empty list, as a missing one does.
        Items.Clear();
    }
}

void TKeyTemplate::Assign(const TPersistent *Source)
{
    AssignCollectionItem(*this, Source);
}

int TKeyTemplates::FindByName(const QString &Name) const
{
    return IndexOfItem(*this, [&](const TKeyTemplate &item) { return item.Name == Name; });
}

void TKeyTemplates::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TKeyTemplates *>(Source);
    if (!other) {
        TCollection::Assign(Source);
        return;
    }
    // Must come before Clear, which would otherwise empty the very list being copied from.
    if (other == this)
        return;
    Clear();
    // Each template is copied into a new item of this list, so the two lists share no items.
    for (int i = 0; i < other->Count(); ++i)
        Add()->Assign(other->Items(i));
    TemplateCase = other->TemplateCase;
}

// ---- the tree's top ----

void TPreferences::SetDefaults()
{
    Editor.SetDefaults();
    Environment.SetDefaults();
    Visual.SetDefaults();
    ExtTools.SetDefaults();
}

TAppSettings::TAppSettings()
{
    SetDefaults();
}

void TAppSettings::SetPreferences(const TPreferences *Value)
{
    // GetPreferences hands out this same object, so a caller may pass it straight back; then there
    // is nothing to copy.
    if (Value != &Preferences)
        Preferences.Assign(Value);
}

void TAppSettings::SetKeyTemplates(const TKeyTemplates *Value)
{
    if (Value != &KeyTemplates)
        KeyTemplates.Assign(Value);
}

void TAppSettings::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TAppSettings *>(Source);
    if (!other) {
        TRegStoringPersistent::Assign(Source);
        return;
    }
    if (other == this)
        return;
    Preferences.Assign(&other->Preferences);
    ShowTipsOnStartup = other->ShowTipsOnStartup;
    LastTip = other->LastTip;
}

void TAppSettings::SetDefaults()
{
    Preferences.SetDefaults();
    KeyTemplates.TemplateCase = 0;
    ShowTipsOnStartup = true;
    LastTip = 0;
    LangSelected = false;
}

bool TAppSettings::Load()
{
    TVisualOptions &visual = Preferences.Visual;
    // Starts from an empty list, so schemes left from an earlier Load are gone before the built-in
    // ones are inserted again.
    visual.Schemes.Clear();
    const bool result = TRegStoringPersistent::Load();
    visual.InsertBuiltInSchemes();
    // Checked after the insertion because the index counts the built-in schemes too: with 4
    // schemes, 3 stays and 4 becomes 0. A negative index is kept, and GetActiveScheme answers it
    // with nullptr.
    if (visual.ActiveScheme >= visual.Schemes.Count())
        visual.ActiveScheme = 0;
    return result;
}

bool TAppSettings::Save()
{
    TVisualOptions &visual = Preferences.Visual;
    visual.RemoveBuiltInSchemes();
    bool result = false;
    // The built-in schemes have to return on both ways out; if an exception skipped that, they
    // would be missing from the running program. The exception then goes on to the caller.
    try {
        result = TRegStoringPersistent::Save();
    } catch (...) {
        visual.InsertBuiltInSchemes();
        throw;
    }
    visual.InsertBuiltInSchemes();
    return result;
}

TVisualScheme *TAppSettings::GetActiveScheme() const
{
    const TVisualOptions &visual = Preferences.Visual;
    // SetActiveSchemeIndex stores its value unchecked, so both ends of the range are tested here.
    if (visual.ActiveScheme >= 0 && visual.ActiveScheme < visual.Schemes.Count())
        return visual.Schemes.Items(visual.ActiveScheme);
    return nullptr;
}
