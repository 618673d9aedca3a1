/*
 * Turns Icon constants into QIcons from a table that is built on first use and only read
 * afterwards. value() asks icons() for the table; icons() has makeIcons() load each picture
 * through IconLoading, then publishes the finished table through an atomic pointer, so later calls
 * take no lock. A null table becomes an empty icon in value().
 */
#include "enumeration/Icon.h"

#include "enumeration/SoftwarePackage.h"
#include "utility/ProgramEnvironment.h"

#include <QGuiApplication>
#include <QMutex>
#include <QPixmap>

#include <atomic>
#include <iterator>

namespace {

constexpr const char* fileNames[] = {
#define CLINIVERON_ICON_FILE(constant, file) file,
    CLINIVERON_ICONS(CLINIVERON_ICON_FILE)
#undef CLINIVERON_ICON_FILE
};
// Ordinals index this array, so its length must match the enum's.
static_assert(std::size(fileNames) == Enums::count<Icon>());

struct IconTable {
    QIcon icons[std::size(fileNames)];
};

// Made once and never freed: the icons live until the process ends, and
// destroying pixmaps after the application object is gone is not safe.
std::atomic<const IconTable*> madeIcons{nullptr};
QMutex makingIcons;

const IconTable* makeIcons()
{
    auto* table = new IconTable;
    for (std::size_t ordinal = 0; ordinal < std::size(fileNames); ++ordinal) {
        const Icon icon = static_cast<Icon>(ordinal);
        const QString fileName = icon == Icon::APPLICATION
            ? IconLoading::applicationFileName(ProgramEnvironment::developmentStage(),
                                               ProgramEnvironment::standaloneMode(),
                                               iconFileName(runningSoftwarePackage()))
            : QString::fromLatin1(fileNames[ordinal]);
        table->icons[ordinal] = IconLoading::load(IconLoading::iconPath(fileName));
    }
    return table;
}

const IconTable* icons()
{
    if (const IconTable* table = madeIcons.load(std::memory_order_acquire))
        return table;
    QMutexLocker lock(&makingIcons);
    // Another thread may have published the table while this one waited. The mutex already orders
    // the two, so a relaxed load is enough.
    if (const IconTable* table = madeIcons.load(std::memory_order_relaxed))
        return table;
    // The cast also turns away a plain QCoreApplication, which cannot support pixmaps.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        qWarning("Icons were asked for before the QGuiApplication exists");
        return nullptr;
    }
    const IconTable* table = makeIcons();
    // Pairs with the acquire load above: a thread that sees the pointer also sees the filled
    // icons.
    madeIcons.store(table, std::memory_order_release);
    return table;
}

} // namespace

QIcon value(Icon icon)
{
    const IconTable* table = icons();
    if (table == nullptr)
        return QIcon();
    return table->icons[static_cast<std::size_t>(icon)];
}

namespace IconLoading {

QString iconPath(const QString& fileName)
{
    return QStringLiteral(":/pictures/") + fileName;
}

QString applicationFileName(bool developmentStage, bool standaloneMode, const QString& packageIconFileName)
{
    // standaloneMode matters only in the development stage; otherwise the package's own picture is
    // used.
    if (!developmentStage)
        return packageIconFileName;
    return standaloneMode ? QStringLiteral("development-application-icon.png")
                          : QStringLiteral("development-subsidiary-application-icon.png");
}

QIcon load(const QString& iconPath)
{
    const QPixmap pixmap(iconPath);
    if (pixmap.isNull()) {
        qWarning("The picture %s cannot be loaded; its icon stays empty", qUtf8Printable(iconPath));
        return QIcon();
    }
    return QIcon(pixmap);
}

} // namespace IconLoading
