#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// The layers of src/, bottom first: the one place that states their order
// (docs/architecture.md explains it). A file belongs to the layer of the
// longest folder here that holds it; files directly in src/ are the entry
// points and sit above every layer. A file may include its own layer and
// the layers below it, never one above.
static const QStringList layers = {
    QStringLiteral("annotation"),
    QStringLiteral("utility"),
    QStringLiteral("enumeration"),
    QStringLiteral("exception"),
    QStringLiteral("bean"),
    QStringLiteral("database"),
    QStringLiteral("database/model"),
    QStringLiteral("database/search"),
    QStringLiteral("database/query"),
    QStringLiteral("database/metamodel"),
    QStringLiteral("database/serialization"),
    QStringLiteral("database/dao"),
    QStringLiteral("report"),
    QStringLiteral("webservice"),
    QStringLiteral("operation"),
    QStringLiteral("userinterface"),
};

// The folders of the window layer, bottom first, each with the window
// folders it may include besides its own. The families of windows sit on the
// framework and on the families they open; the shell (the settings page, the
// client's windows and the main window with its menu) is the top, where the
// three call each other: the menu opens the login and the settings, and both
// of those rebuild the main window. No family includes the shell, and no
// family includes a family that is not listed for it.
struct WindowFolder {
    QString name;
    QStringList uses;
};

static const QList<WindowFolder> windowFolders = {
    {QStringLiteral("framework"), {}},
    {QStringLiteral("picklists"), {QStringLiteral("framework")}},
    {QStringLiteral("profileitems"), {QStringLiteral("framework"), QStringLiteral("picklists")}},
    {QStringLiteral("patients"),
     {QStringLiteral("framework"), QStringLiteral("picklists"), QStringLiteral("profileitems")}},
    {QStringLiteral("profile"),
     {QStringLiteral("framework"), QStringLiteral("picklists"), QStringLiteral("profileitems"),
      QStringLiteral("patients")}},
    {QStringLiteral("investigations"), {QStringLiteral("framework"), QStringLiteral("patients")}},
    {QStringLiteral("visititems"), {QStringLiteral("framework"), QStringLiteral("picklists")}},
    {QStringLiteral("visits"),
     {QStringLiteral("framework"), QStringLiteral("picklists"), QStringLiteral("patients"),
      QStringLiteral("visititems"), QStringLiteral("investigations")}},
    {QStringLiteral("settings"),
     {QStringLiteral("framework"), QStringLiteral("picklists"), QStringLiteral("mainwindow")}},
    {QStringLiteral("client"),
     {QStringLiteral("framework"), QStringLiteral("settings"), QStringLiteral("mainwindow")}},
    {QStringLiteral("mainwindow"),
     {QStringLiteral("framework"), QStringLiteral("picklists"), QStringLiteral("profileitems"),
      QStringLiteral("patients"), QStringLiteral("profile"), QStringLiteral("investigations"),
      QStringLiteral("visititems"), QStringLiteral("visits"), QStringLiteral("settings"),
      QStringLiteral("client")}},
};

class LayeringTest : public QObject {
    Q_OBJECT

private:
    // The layer's index of a path relative to src/, -1 for a folder no layer
    // names, layers.size() for the entry points directly in src/.
    static int layerOf(const QString& relativePath)
    {
        if (!relativePath.contains(QLatin1Char('/')))
            return static_cast<int>(layers.size());
        int found = -1;
        qsizetype longest = -1;
        for (int index = 0; index < layers.size(); ++index) {
            const QString& folder = layers.at(index);
            if (relativePath.startsWith(folder + QLatin1Char('/')) && folder.size() > longest) {
                found = index;
                longest = folder.size();
            }
        }
        return found;
    }

    // The window folder of a path relative to src/, empty outside the window
    // layer, "?" for a file of the layer in no window folder.
    static QString windowFolderOf(const QString& relativePath)
    {
        static const QString layer = QStringLiteral("userinterface/");
        if (!relativePath.startsWith(layer))
            return QString();
        const QString rest = relativePath.mid(layer.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : rest.left(slash);
        for (const WindowFolder& known : windowFolders)
            if (known.name == folder)
                return folder;
        return QStringLiteral("?");
    }

    static bool windowFolderMayUse(const QString& from, const QString& to)
    {
        if (from == to)
            return true;
        for (const WindowFolder& known : windowFolders)
            if (known.name == from)
                return known.uses.contains(to);
        return false;
    }

    static QString sourceFolder() { return QStringLiteral(CLINIVERON_SOURCE_DIRECTORY "/src/"); }

private slots:
    void everyFolderIsALayer()
    {
        QDirIterator files(sourceFolder(), QDir::Files, QDirIterator::Subdirectories);
        QStringList strays;
        while (files.hasNext()) {
            const QString path = files.next().mid(sourceFolder().size());
            if (layerOf(path) < 0 || windowFolderOf(path) == QStringLiteral("?"))
                strays.append(path);
        }
        QVERIFY2(strays.isEmpty(), qPrintable(QStringLiteral("In no layer: ") + strays.join(QStringLiteral(", "))));
    }

    void noFileIncludesALayerAbove()
    {
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                                QRegularExpression::MultilineOption);
        QDirIterator files(sourceFolder(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int checked = 0;
        QStringList upward;
        while (files.hasNext()) {
            const QString absolutePath = files.next();
            const QString path = absolutePath.mid(sourceFolder().size());
            QFile file(absolutePath);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            const int own = layerOf(path);
            for (QRegularExpressionMatchIterator matches = include.globalMatch(text); matches.hasNext();) {
                const QString included = matches.next().captured(1);
                // Same-folder includes without a folder (generated form headers) stay in the layer.
                if (!included.contains(QLatin1Char('/')))
                    continue;
                const int target = layerOf(included);
                if (target > own)
                    upward.append(path + QStringLiteral(" -> ") + included);
                const QString fromWindows = windowFolderOf(path);
                const QString toWindows = windowFolderOf(included);
                if (!fromWindows.isEmpty() && !toWindows.isEmpty() && !windowFolderMayUse(fromWindows, toWindows))
                    upward.append(path + QStringLiteral(" -> ") + included);
            }
            ++checked;
        }
        QVERIFY2(checked > 100, "the sources were not found");
        QVERIFY2(upward.isEmpty(), qPrintable(QStringLiteral("Includes of a higher layer or of a window folder not listed:\n  ")
                                               + upward.join(QStringLiteral("\n  "))));
    }

    void layerOfAPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("layer");
        QTest::newRow("sub-folder of its own") << "database/dao/PatientDAO.h" << "database/dao";
        QTest::newRow("folder root") << "database/DatabaseConnection.h" << "database";
        QTest::newRow("sub-folder of a layer") << "webservice/client/RestClient.h" << "webservice";
        QTest::newRow("prefix of a name is no folder") << "databases/X.h" << "";
    }

    void layerOfAPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, layer);
        const int index = layerOf(path);
        QCOMPARE(index < 0 ? QString() : layers.at(index), layer);
    }

    void windowFolderUses_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own folder") << "userinterface/visits/A.cpp" << "userinterface/visits/B.h" << true;
        QTest::newRow("a family on the framework") << "userinterface/visits/A.cpp"
                                                   << "userinterface/framework/MyQDialog.h" << true;
        QTest::newRow("a family on a family it opens") << "userinterface/visits/A.cpp"
                                                       << "userinterface/visititems/B.h" << true;
        QTest::newRow("the framework on a family") << "userinterface/framework/A.cpp"
                                                   << "userinterface/patients/B.h" << false;
        QTest::newRow("a family on a family not listed") << "userinterface/visititems/A.cpp"
                                                         << "userinterface/patients/B.h" << false;
        QTest::newRow("a family on the shell") << "userinterface/patients/A.cpp"
                                               << "userinterface/mainwindow/MainWindow.h" << false;
        QTest::newRow("the shell on itself") << "userinterface/client/A.cpp"
                                             << "userinterface/mainwindow/MainWindow.h" << true;
    }

    void windowFolderUses()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(windowFolderMayUse(windowFolderOf(from), windowFolderOf(to)), allowed);
    }

    void aWindowFileOutsideTheFoldersIsAStray()
    {
        QCOMPARE(windowFolderOf(QStringLiteral("userinterface/Loose.h")), QStringLiteral("?"));
        QCOMPARE(windowFolderOf(QStringLiteral("userinterface/elsewhere/X.h")), QStringLiteral("?"));
        QCOMPARE(windowFolderOf(QStringLiteral("operation/X.h")), QString());
    }
};

QTEST_GUILESS_MAIN(LayeringTest)
#include "tst_layering.moc"
