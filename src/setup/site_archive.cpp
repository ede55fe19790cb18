// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "site_archive.h"

#include "catalog/stored_catalog.h"
#include "setting_rules.h"
#include "site/site_rules.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <optional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

// What marks a file as an export, and the layout it has.
const char *const kFormatKey = "lumenoAvmeshSite";
constexpr int kFormat = 1;
// An export is a few kilobytes; anything this large is not one.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
// A site nests a few levels deep. Copying and writing JSON recurse once per
// level, and the indented text grows with the square of the depth.
constexpr int kMaxDepth = 64;
// The most ports a supported switch has (a 48-port model and its uplinks).
constexpr qint64 kMostPorts = 52;

// What a file that is not a regular one is, for the refusal.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// The bytes of the regular file at `path`, at most kMaxBytes of them, or
// nothing when absent (*absent set). A pipe would block the read and a
// device need not end, so both are refused before a byte is read, and again
// on the opened descriptor in case one was swapped in meanwhile; the read
// stops one byte past the limit whatever the file claims its size is.
std::optional<QByteArray> readRegularFile(const QString &path, bool *absent, QString *error)
{
    *absent = false;
    const QByteArray name = QFile::encodeName(path);
    const auto cannot = [&](int code) {
        *error = QStringLiteral("%1 cannot be read (%2)").arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return std::nullopt;
    };
    const auto notRegular = [&](mode_t mode) {
        *error = QStringLiteral("%1 is %2, not a site file").arg(path, kindOf(mode));
        return std::nullopt;
    };
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT) {
            *absent = true;
            return std::nullopt;
        }
        return cannot(errno);
    }
    if (!S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return cannot(errno);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &st) != 0)
        return cannot(errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    QByteArray bytes;
    char chunk[64 * 1024];
    // Each pass reads at least a byte or ends, so this ends after at most
    // kMaxBytes + 1 bytes.
    while (bytes.size() <= kMaxBytes) {
        const ssize_t got = ::read(fd, chunk, size_t(qMin<qint64>(sizeof chunk, kMaxBytes + 1 - bytes.size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return cannot(errno);
        if (got == 0)
            return bytes;
        bytes.append(chunk, qsizetype(got));
    }
    *error = QStringLiteral("%1 is too large to be a site file (more than %2 MiB)").arg(path).arg(kMaxBytes >> 20);
    return std::nullopt;
}

// Whether arrays and objects nest deeper than kMaxDepth, looked at before
// the parser builds anything. Brackets inside strings do not count.
bool nestsTooDeep(const QByteArray &text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > kMaxDepth)
            return true;
        else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

// The JSON object in `path`: an empty object when the file is absent.
std::optional<Json> readObject(const QString &path, QString *error)
{
    bool absent = false;
    const auto bytes = readRegularFile(path, &absent, error);
    if (absent)
        return Json::object();
    if (!bytes)
        return std::nullopt;
    if (nestsTooDeep(*bytes)) {
        *error = QStringLiteral("%1 nests lists or objects more than %2 deep, which no site file does")
                     .arg(path)
                     .arg(kMaxDepth);
        return std::nullopt;
    }
    Json json = Json::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        *error = QStringLiteral("%1 is not a JSON object").arg(path);
        return std::nullopt;
    }
    return json;
}

// A value for a refusal: as JSON writes it (control characters escaped),
// cut short when long.
QString shown(const Json &value)
{
    const QString text = QString::fromStdString(value.dump(-1, ' ', true, Json::error_handler_t::replace));
    return text.size() > 48 ? text.left(45) + QStringLiteral("...") : text;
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
        return QStringLiteral("holds settings with an unreadable \"%1\", which the controller would not load "
                              "either: not a list of records, a number out of range, a blank name, or more than "
                              "%2 scenes")
            .arg(catalog.unreadable.first())
            .arg(site::maxScenes);
    for (const char *key : {"ip_mdf", "model"}) {
        if (settings.contains(key) && !settings[key].is_string())
            return QStringLiteral("holds settings whose \"%1\" is not text").arg(QString::fromLatin1(key));
    }
    // The address form's rule: an empty one is none stored.
    if (const auto address = settings.find("ip_mdf"); address != settings.end()) {
        const QString text = QString::fromStdString(address->get<std::string>());
        if (!text.isEmpty() && !site::parseSwitchAddress(text))
            return QStringLiteral("holds settings whose \"ip_mdf\" is not a switch address such as 192.168.1.254: %1")
                .arg(shown(*address));
    }
    // Save stores counts of at least one each that fit on the switch.
    qint64 ports = 0;
    for (const char *key : {"txCount", "rxCount"}) {
        const auto count = settings.find(key);
        if (count == settings.end())
            continue;
        if (!count->is_number_integer())
            return QStringLiteral("holds settings whose \"%1\" is not a whole number").arg(QString::fromLatin1(key));
        if (count->get<qint64>() < 1 || count->get<qint64>() > kMostPorts)
            return QStringLiteral("holds settings whose \"%1\" is %2; a count of ports is from 1 to %3")
                .arg(QString::fromLatin1(key))
                .arg(count->get<qint64>())
                .arg(kMostPorts);
        ports += count->get<qint64>();
    }
    if (ports > kMostPorts)
        return QStringLiteral("holds settings whose \"txCount\" and \"rxCount\" add up to %1 ports, more than the "
                              "largest supported switch has (%2)")
            .arg(ports)
            .arg(kMostPorts);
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
    // What the setup tool's `set` would refuse. Absent is the default, and
    // an empty user or password is one not set yet.
    const auto unusable = [&installation](const char *key, const QString &why, bool secret = false) {
        const QString value
            = installation.contains(key) && !secret ? QStringLiteral(": %1").arg(shown(installation[key])) : QString();
        return QStringLiteral("holds installation settings whose \"%1\" %2%3")
            .arg(QString::fromLatin1(key), why, value);
    };
    for (const auto &[key, address] : {std::pair{"controlBind", check.controlBind()}, {"webBind", check.webBind()}}) {
        if (!setting_rules::isBindAddress(address))
            return unusable(key, QStringLiteral("must be an IP address such as 127.0.0.1"));
    }
    if (const QString problem = setting_rules::switchTextProblem(check.snmpCommunity()); !problem.isEmpty())
        return unusable("snmpCommunity", problem);
    if (const QString problem = setting_rules::switchTextProblem(check.switchUser());
        !check.switchUser().isEmpty() && !problem.isEmpty())
        return unusable("switchUser", problem);
    if (!Installation::isSingleLine(check.switchPassword()))
        return unusable("switchPassword", QStringLiteral("must be one line of text"), true);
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
