#include "controller_startup.h"

#include "catalog/catalog_models.h"
#include "common/version.h"
#include "my_app.h"
#include "qml_singletons.h"
#include "store/installation.h"
#include "store/profile_lock.h"
#include "store/settings_store.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

Controller::~Controller()
{
    engine.reset();
    singletons.reset();
    app.reset();
    lock.reset();
}

bool loadIconFont()
{
    return QFontDatabase::addApplicationFont(QStringLiteral(":/LumenoAvmesh/fonts/MaterialIcons-Regular.ttf")) >= 0;
}

bool platformShowsWindows(const QString &platformName)
{
    return platformName != u"offscreen"_s && platformName != u"minimal"_s;
}

bool showRefusal(Controller &controller)
{
    loadIconFont();
    controller.engine = std::make_unique<QQmlApplicationEngine>();
    controller.engine->addImportPath(QStringLiteral("qrc:/"));
    controller.engine->setInitialProperties({{QStringLiteral("message"), controller.refusal}});
    controller.engine->load(QUrl(QStringLiteral("qrc:/LumenoAvmesh/ProfileInUse.qml")));
    return !controller.engine->rootObjects().isEmpty();
}

bool needsSoftwareSceneGraph(const QString &renderNodeDir, const QString &platformName,
                             const QProcessEnvironment &environment)
{
    if (!environment.value(QStringLiteral("QT_QUICK_BACKEND")).isEmpty())
        return false;
    static const QStringList withoutOpenGl
        = {QStringLiteral("offscreen"), QStringLiteral("minimal"), QStringLiteral("vnc"), QStringLiteral("linuxfb")};
    if (withoutOpenGl.contains(platformName))
        return true;
    const QString forcedSoftware = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
    if (!forcedSoftware.isEmpty() && forcedSoftware != u"0"_s
        && forcedSoftware.compare(u"false"_s, Qt::CaseInsensitive) != 0)
        return true;
    static const QStringList softwareGallium = {QStringLiteral("llvmpipe"), QStringLiteral("softpipe")};
    if (softwareGallium.contains(environment.value(QStringLiteral("GALLIUM_DRIVER"))))
        return true;
    // Character devices are "system" entries to QDir. A node this user may
    // not open (not in the render group) leaves Mesa in software too.
    const QStringList renderNodes = QDir(renderNodeDir)
                                        .entryList({QStringLiteral("renderD*")},
                                                   QDir::AllEntries | QDir::System | QDir::Readable | QDir::Writable);
    return renderNodes.isEmpty();
}

void setUpApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Lumeno AVMESH Controller"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lumeno"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LUMENO_VERSION));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.lumeno.AvmeshController"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (needsSoftwareSceneGraph(QStringLiteral("/dev/dri"), QGuiApplication::platformName(),
                                QProcessEnvironment::systemEnvironment()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

std::unique_ptr<Controller> createController(const std::function<void(MyApp &)> &beforeWindow)
{
    auto controller = std::make_unique<Controller>();
    // Two windows on one profile would each save their own copy of the
    // settings and drop the other's edits.
    controller->lock
        = std::make_unique<ProfileLock>(QStringList{SettingsStore::defaultFilePath(), Installation::defaultFilePath()});
    QString lockMessage;
    switch (controller->lock->take(&lockMessage)) {
    case ProfileLock::Outcome::Taken:
        break;
    case ProfileLock::Outcome::InUse:
        controller->refusal = QStringLiteral("This controller does not start: %1. Two windows on one profile "
                                             "would lose each other's edits; close that program first.")
                                  .arg(lockMessage);
        std::fprintf(stderr, "lumeno-avmesh: %s\n", qPrintable(controller->refusal));
        return controller;
    case ProfileLock::Outcome::Failed:
        // The files cannot be saved there either; the window works on as it
        // did, without the guard.
        std::fprintf(stderr, "lumeno-avmesh: %s; a second window on this profile would not be stopped\n",
                     qPrintable(lockMessage));
        break;
    }
    controller->app = std::make_unique<MyApp>(SettingsStore::defaultFilePath(), Installation::defaultFilePath());
    MyApp &app = *controller->app;

    // The settings store's back end: its folder must exist before anything is saved.
    const QString storeError = app.settingsStore()->registerBackend();
    if (!storeError.isEmpty()) {
        std::printf("settings store: %s\n", qPrintable(storeError));
        std::fflush(stdout);
    }
    if (!loadIconFont())
        std::fprintf(stderr, "icon font: cannot be loaded; icons will show as text\n");

    QString installationError;
    if (!app.installation()->load(&installationError))
        std::fprintf(stderr, "%s\n", qPrintable(installationError));
    else if (!app.installation()->hasAdminPassword())
        std::fprintf(stderr, "%s\n", qPrintable(Installation::missingAdminPasswordHint()));
    // Room control systems connect here, when a control port is set.
    app.startControlServer();
    // Venue staff's phones and tablets, when a web port is set.
    app.startWebRemote();

    controller->singletons = std::make_unique<QmlSingletons>(&app);

    // Show the site's zones from the first frame on, not only after an
    // administrator has opened the settings menu.
    app.zoneNamesModel()->getZoneInfo();
    if (beforeWindow)
        beforeWindow(app);

    controller->engine = std::make_unique<QQmlApplicationEngine>();
    controller->engine->addImportPath(QStringLiteral("qrc:/"));
    controller->engine->load(QUrl(QStringLiteral("qrc:/LumenoAvmesh/Main.qml")));
    if (controller->engine->rootObjects().isEmpty())
        return nullptr;
    return controller;
}
