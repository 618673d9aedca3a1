/*
 * Checks that each Icon constant leads to the right picture. Icons are compared by their pixels,
 * as a QIcon doesn't tell which file it came from: pictureOf renders an icon, pictureFile loads
 * the expected file, and both end in the same image format. The picture of the application itself
 * depends on the stage and the mode, so the choice of its file name is also tested directly.
 */
#include "bean/ApplicationState.h"
#include "enumeration/Icon.h"
#include "enumeration/SoftwarePackage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// The picture an icon shows, for comparing icons by their content.
QImage pictureOf(const QIcon& icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        return QImage();
    // The icon's own first size is used to avoid scaling, and images of different formats would
    // compare as unequal.
    return icon.pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage pictureFile(const QString& fileName)
{
    // Through a pixmap like the icons, so that both sides are premultiplied alike.
    return QPixmap(IconLoading::iconPath(fileName)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constantsInOrder()
    {
        const QList<Icon> icons = Enums::values<Icon>();
        // Fixes the number of constants, so adding or removing one means changing this test too.
        QCOMPARE(icons.size(), 44);
        QCOMPARE(icons.first(), Icon::ABOUT);
        QCOMPARE(icons.last(), Icon::REPORT);
        QCOMPARE(Enums::name(Icon::RESET_PASSWORD), QStringLiteral("RESET_PASSWORD"));
    }

    // Every picture the program asks for was built into the resources.
    void everyIconHasItsPicture()
    {
        for (Icon icon : Enums::values<Icon>())
            QVERIFY2(!value(icon).isNull(), qPrintable(Enums::name(icon)));
    }

    void iconsAreMadeOnce()
    {
        // A newly loaded icon gets a new cache key even for the same file, so equal keys show that
        // one icon is shared.
        QCOMPARE(value(Icon::SAVE).cacheKey(), value(Icon::SAVE).cacheKey());
    }

    void closeShowsClose2()
    {
        const QImage shown = pictureOf(value(Icon::CLOSE));
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, pictureFile(QStringLiteral("close2.png")));
        // Shows that the two files really differ; otherwise the comparison above would prove
        // nothing.
        QVERIFY(shown != pictureFile(QStringLiteral("close.png")));
    }

    void userAndUsersShowOnePicture()
    {
        QCOMPARE(pictureOf(value(Icon::USERS)), pictureOf(value(Icon::USER)));
        QVERIFY(pictureOf(value(Icon::USER)) != pictureOf(value(Icon::PATIENTS)));
    }

    void applicationShowsThePackagePicture()
    {
        // The expected picture holds only outside the development stage.
        QVERIFY(!ApplicationState::developmentStage());
        QCOMPARE(pictureOf(value(Icon::APPLICATION)),
                 pictureFile(iconFileName(ApplicationState::softwarePackage())));
        QVERIFY(pictureOf(value(Icon::APPLICATION))
                != pictureFile(QStringLiteral("development-application-icon.png")));
    }

    // The mode matters only in the development stage; a delivered program shows the package's
    // picture in both modes.
    void applicationPicture_data()
    {
        QTest::addColumn<bool>("developmentStage");
        QTest::addColumn<bool>("standaloneMode");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("delivered, main computer") << false << true << "application-icon.png";
        QTest::newRow("delivered, client") << false << false << "application-icon.png";
        QTest::newRow("development, main computer") << true << true << "development-application-icon.png";
        QTest::newRow("development, client") << true << false << "development-subsidiary-application-icon.png";
    }

    void applicationPicture()
    {
        QFETCH(bool, developmentStage);
        QFETCH(bool, standaloneMode);
        QFETCH(QString, fileName);
        QCOMPARE(IconLoading::applicationFileName(developmentStage, standaloneMode,
                                                  QStringLiteral("application-icon.png")),
                 fileName);
        QVERIFY(!pictureFile(fileName).isNull());
    }

    void missingPictureGivesAnEmptyIcon()
    {
        const QString path = IconLoading::iconPath(QStringLiteral("no-such-picture.png"));
        // Must precede the load, and the test fails if the warning doesn't come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no-such-picture\\.png")));
        QVERIFY(IconLoading::load(path).isNull());
    }
};

// Pixmaps need a GUI application object, so the guiless variant won't do here.
QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
