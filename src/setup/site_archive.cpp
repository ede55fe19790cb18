#include "site_archive.h"

#include "catalog/stored_catalog.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <optional>

namespace {

using Json = nlohmann::ordered_json;

// What marks a file as an export, and the layout it has.
const char *const kFormatKey = "lumenoAvmeshSite";
constexpr int kFormat = 1;
// An export is a few kilobytes; anything this large is not one.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

// The JSON object in `path`: an empty object when the file is absent.
std::optional<Json> readObject(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > kMaxBytes) {
        *error = QStringLiteral("%1 is too large to be a site file").arg(path);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        *error = QStringLiteral("%1 is not a JSON object").arg(path);
        return std::nullopt;
    }
    return json;
}

// Writes atomically, owner-only from the first byte on.
bool writeOwnerOnly(QSaveFile &file, const Json &json, QString *error)
{
    const QString dir = QFileInfo(file.fileName()).absolutePath();
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("cannot create the folder %1").arg(dir);
        return false;
    }
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        file.cancelWriting();
        return false;
    }
    const std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool writeFile(const QString &path, const Json &json, QString *error)
{
    QSaveFile file(path);
    if (!writeOwnerOnly(file, json, error))
        return false;
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Whether the program could use these settings: loaded by the store as the
// window loads them, every catalog list readable, the switch values typed.
QString settingsProblem(const Json &settings, const QString &scratchDir)
{
    const QString path = scratchDir + QStringLiteral("/settings.json");
    QString error;
    if (!writeFile(path, settings, &error))
        return error;
    SettingsStore store(path);
    if (!QCoro::waitFor(store.obtain()))
        return store.loadError();
    const StoredCatalog catalog = StoredCatalog::read(store);
    if (!catalog.unreadable.isEmpty())
        return QStringLiteral("holds settings with an unreadable \"%1\"").arg(catalog.unreadable.first());
    for (const char *key : {"ip_mdf", "model"}) {
        if (settings.contains(key) && !settings[key].is_string())
            return QStringLiteral("holds settings whose \"%1\" is not text").arg(QString::fromLatin1(key));
    }
    for (const char *key : {"txCount", "rxCount"}) {
        if (settings.contains(key) && !settings[key].is_number_integer())
            return QStringLiteral("holds settings whose \"%1\" is not a whole number").arg(QString::fromLatin1(key));
    }
    return {};
}

QString installationProblem(const Json &installation, const QString &scratchDir)
{
    const QString path = scratchDir + QStringLiteral("/installation.json");
    QString error;
    if (!writeFile(path, installation, &error))
        return error;
    Installation check(path);
    if (!check.load(&error))
        return QStringLiteral("holds installation settings that cannot be used: %1")
            .arg(
                // The reason alone: the scratch file's name and fate mean nothing here.
                error.section(QStringLiteral(": "), 1).section(QStringLiteral("; the file is left"), 0, 0));
    return {};
}

} // namespace

QString exportSite(const SiteFiles &files, const QString &path)
{
    QString error;
    const auto settings = readObject(files.settings, &error);
    if (!settings)
        return QStringLiteral("nothing exported: %1").arg(error);
    const auto installation = readObject(files.installation, &error);
    if (!installation)
        return QStringLiteral("nothing exported: %1").arg(error);
    Json site = Json::object();
    site[kFormatKey] = kFormat;
    site["settings"] = *settings;
    site["installation"] = *installation;
    if (!writeFile(path, site, &error))
        return QStringLiteral("nothing exported: %1").arg(error);
    return {};
}

QString importSite(const QString &path, const SiteFiles &files)
{
    const auto refuse = [&path](const QString &why) { return QStringLiteral("nothing changed: %1 %2").arg(path, why); };
    if (!QFileInfo::exists(path))
        return refuse(QStringLiteral("does not exist"));
    QString error;
    const auto site = readObject(path, &error);
    if (!site)
        return QStringLiteral("nothing changed: %1").arg(error);
    const auto format = site->find(kFormatKey);
    if (format == site->end() || !format->is_number_integer())
        return refuse(QStringLiteral("is not a site export of lumeno-avmesh-setup"));
    if (format->get<qint64>() != kFormat)
        return refuse(
            QStringLiteral("is an export of a layout this version does not know (%1)").arg(format->get<qint64>()));
    const auto settings = site->find("settings");
    const auto installation = site->find("installation");
    if (settings == site->end() || !settings->is_object() || installation == site->end() || !installation->is_object())
        return refuse(QStringLiteral("lacks its settings or its installation settings"));

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return QStringLiteral("nothing changed: no temporary folder: %1").arg(scratch.errorString());
    if (const QString problem = settingsProblem(*settings, scratch.path()); !problem.isEmpty())
        return refuse(problem);
    if (const QString problem = installationProblem(*installation, scratch.path()); !problem.isEmpty())
        return refuse(problem);

    // Both written out in full before either replaces its file, so a full
    // disk leaves the site as it was.
    QSaveFile settingsFile(files.settings);
    QSaveFile installationFile(files.installation);
    if (!writeOwnerOnly(settingsFile, *settings, &error) || !writeOwnerOnly(installationFile, *installation, &error)) {
        settingsFile.cancelWriting();
        return QStringLiteral("nothing changed: %1").arg(error);
    }
    if (!settingsFile.commit()) {
        installationFile.cancelWriting();
        return QStringLiteral("nothing changed: cannot write %1: %2").arg(files.settings, settingsFile.errorString());
    }
    if (!installationFile.commit())
        return QStringLiteral("the settings were imported, but not the installation settings: cannot write %1: %2")
            .arg(files.installation, installationFile.errorString());
    return {};
}
