// The menu images that windows name are drawn: a toolbar button whose image is a blank slot shows
// nothing at all in an icon-only bar.
#include "kit/KitImages.h"
#include "shell/ImagesDm.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

int OpaquePixels(const QImage &Image)
{
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            n += qAlpha(Image.pixel(x, y)) > 0;
    return n;
}

TEST(MenuImages, EveryNamedImageIsDrawn)
{
    TdmImages images;
    const int named[] = {MenuImage::DatabaseConnected, MenuImage::ShowTables, MenuImage::ShowUDFs,
                         MenuImage::Generate, MenuImage::PrintPreview, MenuImage::Refresh, MenuImage::Print,
                         MenuImage::SearchAgain, MenuImage::Replace, MenuImage::Find, MenuImage::MoveUp,
                         MenuImage::MoveDown, MenuImage::ShowAll, MenuImage::DefaultSize,
                         MenuImage::DatabaseDisconnected, MenuImage::ExtractUserGrants,
                         MenuImage::ExtractAllGrants, MenuImage::AddUser, MenuImage::EditUser,
                         MenuImage::DeleteUser};
    ASSERT_EQ(images.MenuImages->Count(), MenuImage::Count);
    for (const int index : named)
        EXPECT_GT(OpaquePixels(images.MenuImages->GetImage(index)), 20) << "menu image " << index;
}

} // namespace
