/*
 * Checks how sound names become file paths, when a sound component reports that it played, and how
 * buttons use it. Playing cannot be heard by a test, so the OnSound event is counted instead, and
 * the return value is asserted only where a call must refuse. The sound folder is a setting shared
 * by the process, so each test that changes it puts the old one back.
 */
#include "kit/SoMultimedia.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A short 8-bit mono wave sound.
QByteArray waveData(int Milliseconds)
{
    // Multiplied before dividing, so short times do not round to zero: 30 ms gives 8000 * 30 /
    // 1000 = 240 samples of one byte each.
    const int rate = 8000;
    const int samples = rate * Milliseconds / 1000;
    // The header takes 44 bytes and the rest is filled with 128, the middle value of unsigned
    // 8-bit samples and therefore silence.
    QByteArray data(44 + samples, char(128));
    char *d = data.data();
    std::memcpy(d, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: for 240 samples the file has 284 bytes and
    // this field holds 276. The numbers are stored little-endian whatever the host's byte order.
    qToLittleEndian<quint32>(36 + samples, d + 4);
    std::memcpy(d + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, d + 16);
    qToLittleEndian<quint16>(1, d + 20);    // PCM
    qToLittleEndian<quint16>(1, d + 22);    // mono
    qToLittleEndian<quint32>(rate, d + 24); // sample rate
    // Equals the sample rate because one mono 8-bit sample is one byte; another format would
    // change this field and the two below.
    qToLittleEndian<quint32>(rate, d + 28); // byte rate
    qToLittleEndian<quint16>(1, d + 32);
    qToLittleEndian<quint16>(8, d + 34);
    std::memcpy(d + 36, "data", 4);
    qToLittleEndian<quint32>(samples, d + 40);
    return data;
}

class Sounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before the folder is changed, so that TearDown can restore it.
        m_savedFolder = SoundFolder();
        SetSoundFolder(m_dir.path() + "/Sounds/");
        QDir().mkpath(m_dir.path() + "/Sounds");
    }
    void TearDown() override { SetSoundFolder(m_savedFolder); }

    QString write(const QString &Name, const QByteArray &Data)
    {
        const QString path = m_dir.path() + '/' + Name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT_TRUE and not ASSERT_TRUE, which cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Data);
        return path;
    }

    QTemporaryDir m_dir{tidewell::test::ScratchDir() + "/sound-XXXXXX"};
    QString m_savedFolder;
};

} // namespace

TEST(SoundFiles, NamesAreResolvedAgainstTheSoundFolder)
{
    const QString saved = SoundFolder();
    // Checks the default, which holds here only if tests that ran earlier restored the folder.
    EXPECT_EQ(saved, QStringLiteral("Sounds/"));
    struct Case {
        QString folder;
        QString name;
        QString path;
    };
    const Case cases[] = {
        // A bare name: in the sound folder, below the program's folder, with ".wav".
        {"Sounds/", "click", GetAppFolder() + "Sounds/click.wav"},
        {"Sounds/", "click.mp3", GetAppFolder() + "Sounds/click.mp3"},
        // A name with its own folder stays there.
        {"Sounds/", "/opt/tones/beep", "/opt/tones/beep.wav"},
        {"Sounds/", "tones/beep.au", "tones/beep.au"},
        // An absolute sound folder is used as it is.
        {"/usr/share/tidewell/Sounds", "click", "/usr/share/tidewell/Sounds/click.wav"},
    };
    for (const Case &c : cases) {
        SetSoundFolder(c.folder);
        // A failed expectation does not end the test, so the restore after the loop is still
        // reached. The last case also shows that a folder without a trailing slash gets its
        // separator.
        EXPECT_EQ(SoundFilePath(c.name), c.path) << c.folder.toStdString() << " " << c.name.toStdString();
    }
    SetSoundFolder(saved);
}

TEST_F(Sounds, PlayFileRaisesOnSoundForExistingFilesWhileEnabled)
{
    write("Sounds/click.wav", waveData(30));
    TsohoSound sound;
    int sounds = 0;
    sound.OnSound = [&](TsohoSound *Sender) {
        EXPECT_EQ(Sender, &sound);
        ++sounds;
    };

    sound.PlayFile("click");
    EXPECT_EQ(sounds, 1);
    // The count is checked directly after the call, so the event must have been raised by then in
    // asynchronous mode too.
    sound.SetAsync(true);
    sound.PlayFile(m_dir.path() + "/Sounds/click.wav");
    EXPECT_EQ(sounds, 2);

    EXPECT_FALSE(sound.PlayFile("missing"));
    EXPECT_EQ(sounds, 2);

    sound.SetEnabled(false);
    EXPECT_FALSE(sound.PlayFile("click"));
    EXPECT_EQ(sounds, 2);
}

TEST_F(Sounds, PlayResourceReportsBrokenWaveDataInAnErrorBox)
{
    // The resources of a module are read here as files in a folder at the module's path, named
    // without an extension.
    write("module/good", waveData(30));
    write("module/broken", "not a wave sound at all, just some text");
    TsohoSound sound;
    sound.setObjectName("soClick");
    int sounds = 0;
    sound.OnSound = [&](TsohoSound *) { ++sounds; };
    const QString module = m_dir.path() + "/module";

    // A missing resource: False, no message, no event.
    EXPECT_FALSE(sound.PlayResource(module, "none"));
    EXPECT_EQ(sounds, 0);

    sound.PlayResource(module, "good");
    EXPECT_EQ(sounds, 1);

    QString boxText, boxCaption;
    // Must be queued before the call, which blocks while the box is open; the box's own event loop
    // then runs it, and Return closes the box. If no box appears, both texts stay empty and the
    // comparisons below fail.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget())) {
            boxText = box->findChild<QLabel *>("Message")->text();
            boxCaption = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    EXPECT_FALSE(sound.PlayResource(module, "broken"));
    EXPECT_EQ(boxText, QStringLiteral("soClick: Error play of WAV-resource!"));
    EXPECT_EQ(boxCaption, QStringLiteral("Error"));
    EXPECT_EQ(sounds, 1);

    sound.SetEnabled(false);
    EXPECT_FALSE(sound.PlayResource(module, "good"));
    EXPECT_EQ(sounds, 1);
}

TEST(SoundComponent, FoundAmongTheOwnersComponents)
{
    QWidget form;
    EXPECT_EQ(FindSoundComponent(&form), nullptr);
    EXPECT_EQ(FindSoundComponent(nullptr), nullptr);
    // A component of another kind, which the search must pass over. Declared after the form, it is
    // destroyed first and leaves the form's children before the form deletes them.
    QObject other(&form);
    auto *first = new TsohoSound(&form);
    new TsohoSound(&form);
    EXPECT_EQ(FindSoundComponent(&form), first);

    // A button made on a form takes the form's first sound component.
    auto *button = new TsohoBitBtn(&form);
    EXPECT_EQ(button->Sound(), first);
    // The button's reference turns null when the component is deleted, so it does not point to
    // freed memory.
    delete first;
    EXPECT_EQ(button->Sound(), nullptr);
}

TEST_F(Sounds, ButtonClickPlaysItsClickSoundFirst)
{
    write("Sounds/click.wav", waveData(30));
    QWidget form;
    // Made before the button, because the button picks its sound component while it is
    // constructed.
    auto *sound = new TsohoSound(&form);
    auto *button = new TsohoBitBtn(&form);
    std::vector<QString> order;
    sound->OnSound = [&](TsohoSound *) { order.push_back("sound"); };
    QObject::connect(button, &QPushButton::clicked, [&] { order.push_back("click"); });

    button->click();
    EXPECT_EQ(order, (std::vector<QString>{"click"}));

    order.clear();
    button->SetClickSound("click");
    button->click();
    EXPECT_EQ(order, (std::vector<QString>{"sound", "click"}));

    // "#" names a program resource, not the file of that name.
    order.clear();
    // Nothing plays although click.wav exists, so there is no fallback from the resource to the
    // file, and the click itself still goes through.
    button->SetClickSound("#click");
    button->click();
    EXPECT_EQ(order, (std::vector<QString>{"click"}));

    // Without a sound component nothing plays and the click still happens.
    order.clear();
    button->SetClickSound("click");
    button->SetSound(nullptr);
    button->click();
    EXPECT_EQ(order, (std::vector<QString>{"click"}));
}
