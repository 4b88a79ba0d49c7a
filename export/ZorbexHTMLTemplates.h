#pragma once

// The named colour templates of the HTML export: page, link, text and table colours that fill the
// export's options at once. Other code (the wizard's option pages) lists them by name and reads
// their colours from here.

#include "platform/classes/Graphics.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace ZorbexHTMLTemplateTypes {
Q_NAMESPACE
// htCustom is whatever the options hold; each of the others has a record below.
enum THTMLTemplate { htCustom, htBW, htClassic, htColorFul, htGray, htMS_Money, htMurky, htOlive, htPlain, htSimple };
Q_ENUM_NS(THTMLTemplate)
} // namespace ZorbexHTMLTemplateTypes

using ZorbexHTMLTemplateTypes::THTMLTemplate;
using enum ZorbexHTMLTemplateTypes::THTMLTemplate;

// The colours of one template, as stored colours ($00BBGGRR).
struct RHTMLTemplate {
    TColor BackgroundColor;
    TColor LinkColor;
    TColor VLinkColor;
    TColor ALinkColor;
    TColor FontColor;
    const char *FontName;
    TColor HeadersRowBgColor;
    TColor HeadersRowFontColor;
    TColor TableBgColor;
    TColor TableFontColor;
    TColor OddRowBgColor;
};

// Every template, htCustom first, in the enumeration's order.
inline constexpr THTMLTemplate kHTMLTemplates[] = {htCustom, htBW,    htClassic, htColorFul, htGray,
                                                   htMS_Money, htMurky, htOlive,   htPlain,    htSimple};

// The name shown for a template: "Custom", "Black&White", "Classic", ... "Simple".
QString HTMLTemplateName(THTMLTemplate Template);
// The names of kHTMLTemplates, in order.
QStringList HTMLTemplateNames();
// The colours of a template; nullptr for htCustom, which has none.
const RHTMLTemplate *HTMLTemplateRecord(THTMLTemplate Template);
