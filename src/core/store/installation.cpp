// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/installation.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace {

// The admin gate's checks, the control tokens' and the web PINs' each have a
// thread of their own, not Qt's global pool: queued behind a flood of token
// guesses, an admin unlock took seconds, and behind a flood of PIN guesses
// a control client's AUTH did.
struct CheckPool : QThreadPool
{
    // With one thread per pool, checks of one kind run one at a time in the order they were
    // queued. A burst of one kind therefore waits on itself and does not hold up the other pools.
    CheckPool() { setMaxThreadCount(1); }
};
// Each pool is built on its first use and lives until the program exits.
Q_GLOBAL_STATIC(CheckPool, adminChecks)
Q_GLOBAL_STATIC(CheckPool, tokenChecks)
Q_GLOBAL_STATIC(CheckPool, pinChecks)

QThreadPool *adminCheckPool()
{
    return adminChecks();
}

QThreadPool *tokenCheckPool()
{
    return tokenChecks();
}

QThreadPool *pinCheckPool()
{
    return pinChecks();
}

using Json = nlohmann::ordered_json;

// This must stay a multiple of 4 because the salt is filled as kSaltBytes / 4 32-bit words. Here
// that is 4 words, which makes 16 bytes.
constexpr qsizetype kSaltBytes = 16;
constexpr qsizetype kHashBytes = 32; // one SHA-256 block

// These are the member names of the JSON object that makes up the whole file. load reads them and
// save writes them.
const char *const kAdminPassword = "adminPassword";
const char *const kSwitchUser = "switchUser";
const char *const kSwitchPassword = "switchPassword";
const char *const kSnmpCommunity = "snmpCommunity";
const char *const kTelnetPort = "telnetPort";
const char *const kSnmpPort = "snmpPort";
const char *const kSnmpObjectsPerGet = "snmpObjectsPerGet";
const char *const kControlPort = "controlPort";
const char *const kControlBind = "controlBind";
const char *const kControlToken = "controlToken";
const char *const kKiosk = "kiosk";
const char *const kOnScreenKeyboard = "onScreenKeyboard";
const char *const kWebPort = "webPort";
const char *const kWebBind = "webBind";
const char *const kWebNames = "webNames";
const char *const kWebPin = "webPin";
// Beside the PIN's hash: whether it is shorter than a new PIN may be.
const char *const kShortPin = "short";

// This is PBKDF2 with HMAC-SHA256, and length is the number of key bytes asked for. matches asks
// for as many bytes as the stored hash holds, so a hash of another length still compares like with
// like.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations, qsizetype length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              quint64(length));
}

// Looks at every byte whatever the first difference, so the time taken
// says nothing about how much of a guess was right.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    // A length mismatch returns at once. Only equal lengths reach the byte loop.
    if (a.size() != b.size())
        return false;
    // diff collects the XOR of every byte pair, so one differing byte anywhere is enough to make
    // it nonzero. For example, 0x41 against 0x43 leaves 0x02.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool matches(const QString &entered, const QByteArray &salt, int iterations, const QByteArray &hash)
{
    // With no stored hash there is no secret, so every entry is refused without spending time on a
    // derivation.
    if (hash.isEmpty())
        return false;
    // A derivation that failed gives an empty result, and that is refused instead of being
    // compared.
    const QByteArray derived = derive(entered, salt, iterations, hash.size());
    return !derived.isEmpty() && equalInConstantTime(derived, hash);
}

// Token checks come from the network, in floods when someone guesses: their
// thread yields the processor to the window and the admin gate (nice 10),
// so that even the checks the AUTH throttle lets through do not slow them.
bool matchesAsBackgroundWork(const QString &entered, const QByteArray &salt, int iterations, const QByteArray &hash)
{
    // Because the flag is thread_local, setpriority runs once per pool thread, at its first check.
    // Its result is ignored: if it fails, the checks simply run at normal priority. Passing gettid
    // lowers this one thread rather than the whole process.
    thread_local const bool lowered = ::setpriority(PRIO_PROCESS, ::gettid(), 10) == 0;
    Q_UNUSED(lowered);
    return matches(entered, salt, iterations, hash);
}

QByteArray strictBase64(const std::string &text)
{
    // With AbortOnBase64DecodingErrors, any invalid character gives an empty optional, which
    // becomes an empty QByteArray. The callers treat that as an unusable salt or hash.
    const auto decoded
        = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

bool readString(const Json &doc, const char *key, QString *out, QString *problem)
{
    // An absent key leaves *out at whatever default the caller put there and counts as success.
    const auto it = doc.find(key);
    if (it == doc.end())
        return true;
    // When the type is wrong, *out is left untouched and *problem names the key.
    if (!it->is_string()) {
        *problem = QStringLiteral("\"%1\" must be text").arg(QString::fromLatin1(key));
        return false;
    }
    *out = QString::fromStdString(it->get<std::string>());
    return true;
}

bool readPort(const Json &doc, const char *key, quint16 *out, QString *problem, qint64 lowest = 1)
{
    const auto it = doc.find(key);
    if (it == doc.end())
        return true;
    // The accepted range runs from lowest to 65535. The control and web ports pass 0 as lowest, so
    // 0 is accepted for them; save leaves such ports out of the file. A value of 70000, or a
    // non-integer such as 23.5, fails.
    if (!it->is_number_integer() || it->get<qint64>() < lowest || it->get<qint64>() > 65535) {
        *problem = QStringLiteral("\"%1\" must be a whole number from %2 to 65535")
                       .arg(QString::fromLatin1(key))
                       .arg(lowest);
        return false;
    }
    *out = quint16(it->get<qint64>());
    return true;
}

bool readCount(const Json &doc, const char *key, int *out, QString *problem, int lowest, int highest)
{
    const auto it = doc.find(key);
    if (it == doc.end())
        return true;
    // Values outside lowest..highest are rejected instead of clamped. This keeps the caller's
    // default when the key is absent and refuses the whole file when the value is out of range.
    if (!it->is_number_integer() || it->get<qint64>() < lowest || it->get<qint64>() > highest) {
        *problem = QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                       .arg(QString::fromLatin1(key))
                       .arg(lowest)
                       .arg(highest);
        return false;
    }
    *out = int(it->get<qint64>());
    return true;
}

QString iterationsProblem(const char *key, qint64 count)
{
    return QStringLiteral("\"%1\" is a hash of %2 iterations; from 1 to %3 are accepted, so that a check ends in "
                          "seconds")
        .arg(QString::fromLatin1(key))
        .arg(count)
        .arg(Installation::kMaxIterations);
}

// A salted hash as the file holds it: {algorithm, iterations, salt, hash}.
// Absent or null leaves the outputs empty.
bool readHash(const Json &doc, const char *key, QByteArray *salt, QByteArray *hash, int *iterations, QString *problem)
{
    // A JSON null counts the same as an absent key, so no secret is set.
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null())
        return true;
    // value("algorithm", "") yields "" when the member is missing, so a missing algorithm fails
    // the comparison. Every other member is checked for presence and type before it is read.
    const bool shaped = it->is_object() && it->value("algorithm", "") == "pbkdf2-sha256" && it->contains("salt")
        && (*it)["salt"].is_string() && it->contains("hash") && (*it)["hash"].is_string() && it->contains("iterations")
        && (*it)["iterations"].is_number_integer();
    if (!shaped) {
        *problem
            = QStringLiteral("\"%1\" must be an object with algorithm \"pbkdf2-sha256\", salt, hash and iterations")
                  .arg(QString::fromLatin1(key));
        return false;
    }
    *salt = strictBase64((*it)["salt"].get<std::string>());
    *hash = strictBase64((*it)["hash"].get<std::string>());
    const qint64 count = (*it)["iterations"].get<qint64>();
    // The iteration count is checked before the bytes, so a file with both faults reports the
    // count.
    if (!Installation::isUsableIterationCount(count)) {
        *problem = iterationsProblem(key, count);
        return false;
    }
    // The salt must not be empty and the hash must be at least 16 bytes, so a decoding failure or
    // a truncated hash is refused. The outputs may already have been written by then; load
    // discards them because it returns without committing.
    if (salt->isEmpty() || hash->size() < 16) {
        *problem = QStringLiteral("\"%1\" holds an unusable hash").arg(QString::fromLatin1(key));
        return false;
    }
    *iterations = int(count);
    return true;
}

Json hashJson(const QByteArray &salt, const QByteArray &hash, int iterations)
{
    // This builds the same layout that readHash accepts, so a value written here is read back
    // unchanged.
    Json json = Json::object();
    json["algorithm"] = "pbkdf2-sha256";
    json["iterations"] = iterations;
    json["salt"] = salt.toBase64().toStdString();
    json["hash"] = hash.toBase64().toStdString();
    return json;
}

// A new random salt and the secret's key from it.
bool makeHash(const QString &secret, int iterations, QByteArray *salt, QByteArray *hash)
{
    // The buffer is created uninitialized because fillRange overwrites all 16 bytes.
    QByteArray newSalt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(newSalt.data()), kSaltBytes / 4);
    const QByteArray newHash = derive(secret, newSalt, iterations, kHashBytes);
    // A derivation that returns any other length is treated as failure.
    if (newHash.size() != kHashBytes)
        return false;
    *salt = newSalt;
    *hash = newHash;
    return true;
}

} // namespace

Installation::Installation(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{ }

QString Installation::defaultFilePath()
{
    // On Linux this is usually under ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/lumeno-avmesh/installation.json");
}

QString Installation::missingAdminPasswordHint()
{
    return QStringLiteral("No admin password is set; set one with: lumeno-avmesh-setup set admin-password");
}

bool Installation::isSingleLine(const QString &text)
{
    // NUL is refused along with CR and LF.
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

bool Installation::load(QString *error)
{
    // Setting Unreadable blocks every later save, so a damaged file is never overwritten with
    // defaults.
    auto fail = [&](const QString &why) {
        m_state = FileState::Unreadable;
        if (error)
            *error = QStringLiteral("%1: %2; the file is left as it is and nothing will be saved "
                                    "until it is repaired or removed")
                         .arg(m_filePath, why);
        return false;
    };

    QFile file(m_filePath);
    // A missing file is no error. Every member is reset to its default and the state becomes
    // Loaded, so a later save may create the file.
    if (!file.exists()) {
        // Defaults, as a fresh object would have them.
        m_document = Json::object();
        m_adminSalt.clear();
        m_adminHash.clear();
        m_adminIterations = 0;
        m_switchUser.clear();
        m_switchPassword.clear();
        m_snmpCommunity = kDefaultCommunity;
        m_telnetPort = 23;
        m_snmpPort = 161;
        m_snmpObjectsPerGet = kDefaultSnmpObjectsPerGet;
        m_controlPort = 0;
        m_kiosk = false;
        m_onScreenKeyboard = false;
        m_controlBind = kDefaultControlBind;
        m_tokenSalt.clear();
        m_tokenHash.clear();
        m_tokenIterations = 0;
        m_webPort = 0;
        m_webBind = kDefaultWebBind;
        m_webNames.clear();
        m_pinSalt.clear();
        m_pinHash.clear();
        m_pinIterations = 0;
        m_pinLength = PinLength::Unknown;
        m_state = FileState::Loaded;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    // With exceptions turned off, malformed JSON gives a discarded value instead of throwing.
    Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return fail(QStringLiteral("is not a valid installation file (not a JSON object)"));

    // Parse into locals first: a bad file must not leave half its values behind.
    QByteArray salt, hash;
    int iterations = 0;
    QString user, password, community = kDefaultCommunity;
    quint16 telnet = 23, snmp = 161, control = 0;
    int objectsPerGet = kDefaultSnmpObjectsPerGet;
    QString controlBind = kDefaultControlBind;
    QByteArray tokenSalt, tokenHash;
    int tokenIterations = 0;
    bool kiosk = false;
    quint16 web = 0;
    QString webBind = kDefaultWebBind;
    QString webNames;
    QByteArray pinSalt, pinHash;
    int pinIterations = 0;
    QString problem;

    // The admin password is parsed under the same rules as readHash.
    const auto admin = doc.find(kAdminPassword);
    if (admin != doc.end() && !admin->is_null()) {
        const bool shaped = admin->is_object() && admin->value("algorithm", "") == "pbkdf2-sha256"
            && admin->contains("salt") && (*admin)["salt"].is_string() && admin->contains("hash")
            && (*admin)["hash"].is_string() && admin->contains("iterations")
            && (*admin)["iterations"].is_number_integer();
        if (shaped) {
            salt = strictBase64((*admin)["salt"].get<std::string>());
            hash = strictBase64((*admin)["hash"].get<std::string>());
            const qint64 count = (*admin)["iterations"].get<qint64>();
            if (!isUsableIterationCount(count))
                return fail(iterationsProblem(kAdminPassword, count));
            if (salt.isEmpty() || hash.size() < 16)
                return fail(QStringLiteral("\"%1\" holds an unusable hash").arg(QString::fromLatin1(kAdminPassword)));
            iterations = int(count);
        } else {
            return fail(QStringLiteral("\"%1\" must be an object with algorithm \"pbkdf2-sha256\", "
                                       "salt, hash and iterations")
                            .arg(QString::fromLatin1(kAdminPassword)));
        }
    }
    // The chain stops at the first failure, so the order of the reads decides which problem is
    // reported when several members are wrong.
    if (!readString(doc, kSwitchUser, &user, &problem) || !readString(doc, kSwitchPassword, &password, &problem)
        || !readString(doc, kSnmpCommunity, &community, &problem) || !readPort(doc, kTelnetPort, &telnet, &problem)
        || !readPort(doc, kSnmpPort, &snmp, &problem)
        || !readCount(doc, kSnmpObjectsPerGet, &objectsPerGet, &problem, 1, kMaxSnmpObjectsPerGet)
        || !readPort(doc, kControlPort, &control, &problem, 0) || !readString(doc, kControlBind, &controlBind, &problem)
        || !readHash(doc, kControlToken, &tokenSalt, &tokenHash, &tokenIterations, &problem)
        || !readPort(doc, kWebPort, &web, &problem, 0) || !readString(doc, kWebBind, &webBind, &problem)
        || !readString(doc, kWebNames, &webNames, &problem)
        || !readHash(doc, kWebPin, &pinSalt, &pinHash, &pinIterations, &problem))
        return fail(problem);
    // Only a JSON boolean is accepted here; 1 or "true" fail.
    if (const auto it = doc.find(kKiosk); it != doc.end()) {
        if (!it->is_boolean())
            return fail(QStringLiteral("\"%1\" must be true or false").arg(QString::fromLatin1(kKiosk)));
        kiosk = it->get<bool>();
    }
    bool onScreenKeyboard = false;
    if (const auto it = doc.find(kOnScreenKeyboard); it != doc.end()) {
        if (!it->is_boolean())
            return fail(QStringLiteral("\"%1\" must be true or false").arg(QString::fromLatin1(kOnScreenKeyboard)));
        onScreenKeyboard = it->get<bool>();
    }
    PinLength pinLength = PinLength::Unknown;
    // The short flag is only looked at when a PIN hash was read. At that point readHash has
    // already confirmed that webPin is an object, so indexing it is sound. A PIN without the flag
    // gets Unknown.
    if (!pinHash.isEmpty()) {
        if (const auto it = doc[kWebPin].find(kShortPin); it != doc[kWebPin].end()) {
            if (!it->is_boolean())
                return fail(QStringLiteral("\"%1\" of \"%2\" must be true or false")
                                .arg(QString::fromLatin1(kShortPin), QString::fromLatin1(kWebPin)));
            pinLength = it->get<bool>() ? PinLength::Short : PinLength::Enough;
        }
    }

    // Members are assigned only after every check has passed, so a failure anywhere above leaves
    // the previous values whole.
    m_document = std::move(doc);
    m_adminSalt = salt;
    m_adminHash = hash;
    m_adminIterations = iterations;
    m_switchUser = user;
    m_switchPassword = password;
    m_snmpCommunity = community;
    m_telnetPort = telnet;
    m_snmpPort = snmp;
    m_snmpObjectsPerGet = objectsPerGet;
    m_controlPort = control;
    m_kiosk = kiosk;
    m_onScreenKeyboard = onScreenKeyboard;
    m_controlBind = controlBind;
    m_tokenSalt = tokenSalt;
    m_tokenHash = tokenHash;
    m_tokenIterations = tokenIterations;
    m_webPort = web;
    m_webBind = webBind;
    // The comma-separated text is normalised here, so m_webNames holds each name once, in lower
    // case.
    m_webNames = parseWebNames(webNames);
    m_pinSalt = pinSalt;
    m_pinHash = pinHash;
    m_pinIterations = pinIterations;
    m_pinLength = pinLength;
    m_state = FileState::Loaded;
    return true;
}

bool Installation::save(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_filePath, why);
        return false;
    };
    // A NotLoaded object over an existing file would replace that file's contents with defaults
    // and lose them, so that case is refused as well.
    if (m_state == FileState::Unreadable)
        return fail(QStringLiteral("not saved: the existing file could not be loaded and is left as it is"));
    if (m_state == FileState::NotLoaded && QFileInfo::exists(m_filePath))
        return fail(QStringLiteral("not saved: the existing file was not loaded first"));

    // Starting from the loaded document keeps any members this code does not know about.
    Json doc = m_document;
    if (hasAdminPassword()) {
        Json admin = Json::object();
        admin["algorithm"] = "pbkdf2-sha256";
        admin["iterations"] = m_adminIterations;
        admin["salt"] = m_adminSalt.toBase64().toStdString();
        admin["hash"] = m_adminHash.toBase64().toStdString();
        doc[kAdminPassword] = std::move(admin);
    } else {
        // Erasing the member leaves no stale hash in the file once the password has been cleared.
        doc.erase(kAdminPassword);
    }
    doc[kSwitchUser] = m_switchUser.toStdString();
    doc[kSwitchPassword] = m_switchPassword.toStdString();
    doc[kSnmpCommunity] = m_snmpCommunity.toStdString();
    doc[kTelnetPort] = m_telnetPort;
    doc[kSnmpPort] = m_snmpPort;
    // Like the control members: only once it is set, so files stay as they were.
    if (m_snmpObjectsPerGet != kDefaultSnmpObjectsPerGet)
        doc[kSnmpObjectsPerGet] = m_snmpObjectsPerGet;
    else
        doc.erase(kSnmpObjectsPerGet);
    // The control members only once they are used: files stay as they were.
    if (m_controlPort != 0)
        doc[kControlPort] = m_controlPort;
    else
        doc.erase(kControlPort);
    // Members still at their default are erased. A file therefore gains these members only after
    // they have been set.
    if (m_controlBind != kDefaultControlBind)
        doc[kControlBind] = m_controlBind.toStdString();
    else
        doc.erase(kControlBind);
    if (hasControlToken())
        doc[kControlToken] = hashJson(m_tokenSalt, m_tokenHash, m_tokenIterations);
    else
        doc.erase(kControlToken);
    if (m_kiosk)
        doc[kKiosk] = true;
    else
        doc.erase(kKiosk);
    if (m_onScreenKeyboard)
        doc[kOnScreenKeyboard] = true;
    else
        doc.erase(kOnScreenKeyboard);
    // The web members likewise.
    if (m_webPort != 0)
        doc[kWebPort] = m_webPort;
    else
        doc.erase(kWebPort);
    if (m_webBind != kDefaultWebBind)
        doc[kWebBind] = m_webBind.toStdString();
    else
        doc.erase(kWebBind);
    if (!m_webNames.isEmpty())
        doc[kWebNames] = m_webNames.join(u',').toStdString();
    else
        doc.erase(kWebNames);
    if (hasWebPin()) {
        doc[kWebPin] = hashJson(m_pinSalt, m_pinHash, m_pinIterations);
        // The short flag is written only when the length is known. A PIN loaded without the flag
        // keeps it absent.
        if (m_pinLength != PinLength::Unknown)
            doc[kWebPin][kShortPin] = m_pinLength == PinLength::Short;
    } else
        doc.erase(kWebPin);

    const QString dir = QFileInfo(m_filePath).absolutePath();
    // The folder is created first because a fresh install may not have it yet.
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot create the folder %1").arg(dir));
    // QSaveFile writes to a temporary file and replaces the target only on commit(). Any failure
    // before commit leaves the old file in place.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write: %1").arg(file.errorString()));
    // The file holds the switch password: owner-only before a single byte
    // is written, so no copy of it is ever readable by others.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // cancelWriting discards the temporary file, so the existing file stays as it was.
        file.cancelWriting();
        return fail(QStringLiteral("cannot restrict the file to its owner: %1").arg(file.errorString()));
    }
    // The text is indented by two spaces and non-ASCII is kept as UTF-8. Invalid UTF-8 is replaced
    // instead of making dump throw.
    const std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // A short write (disk full, quota) is no error to QSaveFile, whose
    // commit would then replace the file with a truncated one: check the
    // write and the flush of Qt's buffer before committing.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("cannot write: %1").arg(error));
    }
    if (!file.commit())
        return fail(QStringLiteral("cannot write: %1").arg(file.errorString()));
    // Only after a successful commit does the saved document become m_document. The state becomes
    // Loaded, so a later save no longer counts as overwriting an unloaded file.
    m_document = std::move(doc);
    m_state = FileState::Loaded;
    return true;
}

bool Installation::hasAdminPassword() const
{
    return !m_adminHash.isEmpty();
}

bool Installation::checkAdminPassword(const QString &entered) const
{
    // This runs the derivation on the calling thread, which blocks it for the whole iteration
    // count.
    return matches(entered, m_adminSalt, m_adminIterations, m_adminHash);
}

QCoro::Task<bool> Installation::checkAdminPasswordInBackground(QString entered) const
{
    // QtConcurrent::run stores its own copies of the arguments, so the background derivation does
    // not read the members while it runs.
    const bool accepted = co_await QtConcurrent::run(adminCheckPool(), matches, std::move(entered), m_adminSalt,
                                                     m_adminIterations, m_adminHash);
    co_return accepted;
}

bool Installation::setAdminPassword(const QString &password, int iterations)
{
    // An empty password, or a count outside 1..kMaxIterations, changes nothing.
    if (password.isEmpty() || !isUsableIterationCount(iterations))
        return false;
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray hash = derive(password, salt, iterations, kHashBytes);
    if (hash.size() != kHashBytes)
        return false;
    m_adminSalt = salt;
    m_adminHash = hash;
    m_adminIterations = iterations;
    // The new hash lives only in memory here; it lasts across a restart only once save() succeeds.
    Q_EMIT adminPasswordChanged();
    return true;
}

QCoro::Task<QString> Installation::storeAdminPassword(QString password, int iterations)
{
    if (password.isEmpty() || !isUsableIterationCount(iterations))
        co_return QStringLiteral("the password is empty");
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    // The QPointer shows whether this object was destroyed while the derivation was running on the
    // pool. If so, nothing is written to its members.
    const QPointer<Installation> self(this);
    const QByteArray hash
        = co_await QtConcurrent::run(adminCheckPool(), derive, std::move(password), salt, iterations, kHashBytes);
    if (!self)
        co_return QStringLiteral("the controller is closing");
    if (hash.size() != kHashBytes)
        co_return QStringLiteral("hashing failed");
    // The old values are kept so they can be put back if the save fails.
    const QByteArray oldSalt = std::exchange(m_adminSalt, salt);
    const QByteArray oldHash = std::exchange(m_adminHash, hash);
    const int oldIterations = std::exchange(m_adminIterations, iterations);
    QString error;
    if (!save(&error)) {
        // A password that only lasts until the next start would lock the
        // settings away then.
        m_adminSalt = oldSalt;
        m_adminHash = oldHash;
        m_adminIterations = oldIterations;
        co_return error;
    }
    // The signal fires only after the new password is on disk.
    Q_EMIT adminPasswordChanged();
    co_return QString();
}

void Installation::clearAdminPassword()
{
    // The password is cleared in memory only. The admin member leaves the file at the next save().
    m_adminSalt.clear();
    m_adminHash.clear();
    m_adminIterations = 0;
    Q_EMIT adminPasswordChanged();
}

bool Installation::setControlToken(const QString &token, int iterations)
{
    if (token.isEmpty() || !isUsableIterationCount(iterations))
        return false;
    // makeHash writes the salt and hash only on success. After a failure, the old token's salt and
    // hash are left as they were.
    if (!makeHash(token, iterations, &m_tokenSalt, &m_tokenHash))
        return false;
    m_tokenIterations = iterations;
    return true;
}

QFuture<bool> Installation::controlTokenCheck(QString entered) const
{
    // The future is handed back directly, so a caller can await it or wait on it. The work runs on
    // the token pool at lowered priority.
    return QtConcurrent::run(tokenCheckPool(), matchesAsBackgroundWork, std::move(entered), m_tokenSalt,
                             m_tokenIterations, m_tokenHash);
}

QCoro::Task<bool> Installation::checkControlTokenInBackground(QString entered) const
{
    const bool accepted = co_await controlTokenCheck(std::move(entered));
    co_return accepted;
}

qsizetype Installation::characterCount(const QString &text)
{
    // Low surrogates are skipped, so a surrogate pair counts as one character. For example, "a"
    // followed by one emoji has size 3 but a count of 2.
    qsizetype count = 0;
    for (const QChar c : text)
        count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

bool Installation::isUsableIterationCount(qint64 iterations)
{
    // The upper bound keeps any single check within seconds; load uses the same test for counts
    // read from the file.
    return iterations >= 1 && iterations <= kMaxIterations;
}

bool Installation::isValidWebPin(const QString &pin)
{
    // The length is checked before the characters, so a PIN of the right length still fails on
    // "12a4".
    if (pin.size() < kMinWebPinDigits || pin.size() > kMaxWebPinDigits)
        return false;
    for (const QChar c : pin) {
        // Only ASCII 0 to 9 count as digits. Other Unicode digits are refused.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool Installation::setWebPin(const QString &pin, int iterations)
{
    if (!isValidWebPin(pin) || !isUsableIterationCount(iterations))
        return false;
    if (!makeHash(pin, iterations, &m_pinSalt, &m_pinHash))
        return false;
    m_pinIterations = iterations;
    // The short flag is judged against the minimum for new PINs, so a PIN that passes
    // isValidWebPin can still be marked Short.
    m_pinLength = pin.size() < kMinNewWebPinDigits ? PinLength::Short : PinLength::Enough;
    return true;
}

QString Installation::shortWebPinHint() const
{
    // No hint is given when there is no PIN, or when its length is known to be enough.
    if (!hasWebPin() || m_pinLength == PinLength::Enough)
        return {};
    const QString how = QStringLiteral("set one of %1 to %2 digits with: lumeno-avmesh-setup set web-pin")
                            .arg(kMinNewWebPinDigits)
                            .arg(kMaxWebPinDigits);
    // Short means the PIN is known to be too short. Unknown comes from a file without the flag, so
    // that message can only say "if".
    if (m_pinLength == PinLength::Short)
        return QStringLiteral("The web PIN has fewer than %1 digits, too few against guessing; %2")
            .arg(kMinNewWebPinDigits)
            .arg(how);
    return QStringLiteral("The web PIN was set before PINs needed %1 digits; if it has fewer, %2")
        .arg(kMinNewWebPinDigits)
        .arg(how);
}

QFuture<bool> Installation::webPinCheck(QString entered) const
{
    return QtConcurrent::run(pinCheckPool(), matchesAsBackgroundWork, std::move(entered), m_pinSalt, m_pinIterations,
                             m_pinHash);
}

QCoro::Task<bool> Installation::checkWebPinInBackground(QString entered) const
{
    const bool accepted = co_await webPinCheck(std::move(entered));
    co_return accepted;
}

QByteArray Installation::webPinFingerprint() const
{
    if (!hasWebPin())
        return {};
    // Every setWebPin draws a new salt, so the fingerprint changes each time a PIN is set, even
    // when the digits are the same. It is base64 text.
    return QCryptographicHash::hash(m_pinSalt + m_pinHash, QCryptographicHash::Sha256).toBase64();
}

bool Installation::setSnmpObjectsPerGet(int count)
{
    // Out-of-range counts are refused and leave the current value as it was.
    if (count < 1 || count > kMaxSnmpObjectsPerGet)
        return false;
    m_snmpObjectsPerGet = count;
    return true;
}

QStringList Installation::parseWebNames(const QString &text)
{
    QStringList names;
    // Empty parts are skipped, and each name is trimmed and lower-cased; a repeat keeps its first
    // position. For example, " Room1,room1, ,Lobby" gives room1 and lobby.
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().toLower();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}
