// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controller_startup.h"

#include "catalog/catalog_models.h"
#include "common/version.h"
#include "my_app.h"
#include "qml_singletons.h"
#include "store/installation.h"
#include "store/profile_lock.h"
#include "store/settings_store.h"

#include <QCommandLineParser>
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

QString helpText()
{
    return QStringLiteral("Usage: lumeno-avmesh [OPTION]\n"
                          "Lumeno AVMESH Controller: routes video sources to displays on a managed switch.\n"
                          "\n"
                          "Opens the controller's window. It routes a source to a display by writing CLI lines\n"
                          "to the switch over Telnet and watches every port over SNMP v2c. The switch address,\n"
                          "zones, displays and sources are set in its settings, behind the admin password;\n"
                          "everything else with lumeno-avmesh-setup(1).\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     print this help and exit\n"
                          "  -v, --version  print the version and exit\n"
                          "\n"
                          "Qt's own options (-platform NAME and the like) are taken as Qt documents them.\n"
                          "\n"
                          "Files:\n"
                          "  %1  the site: switch address, model, port counts, zones, displays and sources\n"
                          "  %2  the installation settings of lumeno-avmesh-setup (mode 0600)\n"
                          "\n"
                          "Environment:\n"
                          "  QT_QUICK_BACKEND  software to draw in software, rhi to draw with the GPU; unset, the\n"
                          "                    controller chooses\n"
                          "\n"
                          "Diagnostic lines go to standard output and problems to standard error; started\n"
                          "from the desktop menu, both end up in the session's journal (journalctl --user).")
        .arg(QStringLiteral("~/.local/share/lumeno-avmesh/settings.json"),
             QStringLiteral("~/.config/lumeno-avmesh/installation.json"));
}

std::optional<int> answerWithoutWindow(int argc, char *argv[])
{
    // Read from argv itself: no application object may exist yet (see main()).
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    // One dash and a word is one option (Qt's -platform, -reverse), never a
    // bundle of letters that could spell -v or -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOptions({help, version});
    parser.parse(arguments); // Qt's own options are unknown here, and fine
    if (parser.isSet(version)) {
        std::printf("lumeno-avmesh %s\n", LUMENO_VERSION);
        return 0;
    }
    if (parser.isSet(help)) {
        std::printf("%s\n", qPrintable(helpText()));
        return 0;
    }
    return std::nullopt;
}

void chooseInputMethod()
{
    if (qEnvironmentVariableIsSet("QT_IM_MODULE"))
        return;
    Installation installation(Installation::defaultFilePath());
    // A file that cannot be read is said at start-up, where the controller
    // reads it again; here it only means no keyboard.
    if (installation.load() && installation.usesOnScreenKeyboard())
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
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
    controller->engine->setInitialProperties(
        {{QStringLiteral("kiosk"), app.installation()->kiosk()},
         {QStringLiteral("onScreenKeyboard"), qEnvironmentVariable("QT_IM_MODULE") == u"qtvirtualkeyboard"_s}});
    controller->engine->load(QUrl(QStringLiteral("qrc:/LumenoAvmesh/Main.qml")));
    if (controller->engine->rootObjects().isEmpty())
        return nullptr;
    return controller;
}
