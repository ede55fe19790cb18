// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

// Installation settings that no screen edits: the admin password (kept only
// as a salted PBKDF2-SHA256 hash), the switch login, the SNMP community,
// the switch's Telnet and SNMP ports, the control protocol's port,
// address and token (a salted hash too), and the web remote's port, address
// and operator PIN (a salted hash as well). One JSON file in the per-user
// configuration folder, mode 0600, rewritten atomically.
class Installation : public QObject
{
    Q_OBJECT
public:
    explicit Installation(QString filePath, QObject *parent = nullptr);

    // <per-user config folder>/lumeno-avmesh/installation.json
    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    // An absent file leaves the defaults and succeeds. A file that cannot be
    // parsed fails (error text in *error) and is never overwritten.
    bool load(QString *error = nullptr);
    // Refuses to replace a file that exists but was not loaded successfully.
    bool save(QString *error = nullptr);

    bool hasAdminPassword() const;
    // Exact match: whole text, case-sensitive, no trimming; constant-time compare.
    Q_INVOKABLE bool checkAdminPassword(const QString &entered) const;
    // The same check with the key derivation (about a third of a second) on
    // a thread of the admin checks' own, so the window keeps drawing and a
    // flood of control tokens cannot keep it waiting. Works on a copy of the
    // stored hash: neither a later setAdminPassword nor the end of this
    // object disturbs a check under way.
    QCoro::Task<bool> checkAdminPasswordInBackground(QString entered) const;
    // Refuses an empty password. The iteration count is stored with the
    // hash; tests take fewer than the program's.
    bool setAdminPassword(const QString &password, int iterations = kDefaultIterations);
    // The same, with the key derivation off the window's thread, then
    // saved: the window's first run stores the password as the setup tool
    // does. Empty when stored; otherwise why not, and nothing changed in
    // memory or on disk.
    QCoro::Task<QString> storeAdminPassword(QString password, int iterations = kDefaultIterations);
    // Back to a fresh installation's state, in memory only (tests).
    void clearAdminPassword();

    // The line to print at start while no admin password is set.
    static QString missingAdminPasswordHint();

    // True when the text can be sent as one CLI line: no CR, LF or NUL.
    static bool isSingleLine(const QString &text);

    QString switchUser() const { return m_switchUser; }
    void setSwitchUser(const QString &user) { m_switchUser = user; }
    QString switchPassword() const { return m_switchPassword; }
    void setSwitchPassword(const QString &password) { m_switchPassword = password; }
    QString snmpCommunity() const { return m_snmpCommunity; }
    void setSnmpCommunity(const QString &community) { m_snmpCommunity = community; }
    quint16 telnetPort() const { return m_telnetPort; }
    void setTelnetPort(quint16 port) { m_telnetPort = port; }
    quint16 snmpPort() const { return m_snmpPort; }
    void setSnmpPort(quint16 port) { m_snmpPort = port; }

    // Objects per SNMP GET of the poll and the read-backs, 1 to 32: 1 asks
    // each object on its own, for a switch that mishandles GETs of several.
    int snmpObjectsPerGet() const { return m_snmpObjectsPerGet; }
    // False (and nothing changed) outside 1 to 32.
    bool setSnmpObjectsPerGet(int count);
    static constexpr int kMaxSnmpObjectsPerGet = 32;
    // 13 port objects keep a GET and its answer under the 484 bytes that
    // every SNMP agent must take.
    static constexpr int kDefaultSnmpObjectsPerGet = 13;

    // Kiosk mode: the window starts full screen and cannot be closed by
    // accident. Off unless set.
    bool kiosk() const { return m_kiosk; }
    void setKiosk(bool on) { m_kiosk = on; }
    // A keyboard on the screen, for a touch-only PC: on when set, and in
    // kiosk mode (usesOnScreenKeyboard).
    bool onScreenKeyboard() const { return m_onScreenKeyboard; }
    void setOnScreenKeyboard(bool on) { m_onScreenKeyboard = on; }
    bool usesOnScreenKeyboard() const { return m_onScreenKeyboard || m_kiosk; }

    // The control protocol: off while the port is 0.
    quint16 controlPort() const { return m_controlPort; }
    void setControlPort(quint16 port) { m_controlPort = port; }
    QString controlBind() const { return m_controlBind; }
    void setControlBind(const QString &address) { m_controlBind = address; }
    bool hasControlToken() const { return !m_tokenHash.isEmpty(); }
    // Refuses an empty token. Tests may ask for fewer hash iterations.
    // The length rule below is the setup tool's, which is where a token is
    // chosen: a shorter token stored before the rule keeps working.
    bool setControlToken(const QString &token, int iterations = kDefaultIterations);
    // Constant-time, with the key derivation on a thread of the token
    // checks' own (one: a flood of guesses takes one core at most, and never
    // the admin gate's nor the PINs'); false while no token is set.
    QCoro::Task<bool> checkControlTokenInBackground(QString entered) const;
    // The same, as the future the server's check queue waits on.
    QFuture<bool> controlTokenCheck(QString entered) const;

    // A new control token has at least this many characters: with 5 guesses
    // a minute from one address, even lower-case letters alone take 26^12
    // guesses to cover.
    static constexpr int kMinControlTokenLength = 12;
    // Characters as people count them (a letter outside the BMP is one).
    static qsizetype characterCount(const QString &text);

    // The web remote: off while the port is 0.
    quint16 webPort() const { return m_webPort; }
    void setWebPort(quint16 port) { m_webPort = port; }
    QString webBind() const { return m_webBind; }
    void setWebBind(const QString &address) { m_webBind = address; }
    // Host names the web remote answers to besides IP literals and
    // "localhost" (a page asked for by any other name is refused).
    QStringList webNames() const { return m_webNames; }
    void setWebNames(const QStringList &names) { m_webNames = names; }
    // "a, b,c" -> {"a", "b", "c"}, lower case, empty parts dropped.
    static QStringList parseWebNames(const QString &text);
    bool hasWebPin() const { return !m_pinHash.isEmpty(); }
    // Refuses anything but kMinWebPinDigits to kMaxWebPinDigits decimal
    // digits. The setup tool asks for kMinNewWebPinDigits: shorter ones are
    // taken here for PINs (and tests) from before that rule.
    bool setWebPin(const QString &pin, int iterations = kDefaultIterations);
    static bool isValidWebPin(const QString &pin);
    // Constant-time, on a thread of the PIN checks' own (a flood of PIN
    // guesses takes one core at most, and never delays a control AUTH);
    // false while no PIN is set.
    QCoro::Task<bool> checkWebPinInBackground(QString entered) const;
    QFuture<bool> webPinCheck(QString entered) const;
    // Changes whenever a new PIN is set, and says nothing about the PIN:
    // sessions opened with an older PIN end with it.
    QByteArray webPinFingerprint() const;
    static constexpr int kMinWebPinDigits = 4;
    static constexpr int kMaxWebPinDigits = 12;
    // A new PIN has at least this many digits: spread over a few hundred
    // addresses, 4 digits fell to guessing in well under an hour.
    static constexpr int kMinNewWebPinDigits = 6;
    // Whether the stored PIN has fewer than kMinNewWebPinDigits digits (the
    // file keeps that, not the length); Unknown for a PIN stored before.
    enum class PinLength { Unknown, Short, Enough };
    PinLength webPinLength() const { return m_pinLength; }
    // What to tell the user while the stored PIN is, or may be, shorter than
    // a new one may be; empty otherwise.
    QString shortWebPinHint() const;

    static constexpr int kDefaultIterations = 100000;
    // The iterations a stored hash may have and a new one is made with, the
    // same for the admin password, the control token and the web PIN: a
    // third of a second per 100,000, and the checks take one thread, so a
    // hand-edited or imported count far above the default would stall them.
    static constexpr int kMaxIterations = 1'000'000;
    static bool isUsableIterationCount(qint64 iterations);
    static inline const QString kDefaultControlBind = QStringLiteral("127.0.0.1");
    static inline const QString kDefaultWebBind = QStringLiteral("127.0.0.1");
    static inline const QString kDefaultCommunity = QStringLiteral("public");

Q_SIGNALS:
    // The admin password was set or cleared.
    void adminPasswordChanged();

private:
    enum class FileState { NotLoaded, Loaded, Unreadable };

    QString m_filePath;
    FileState m_state = FileState::NotLoaded;
    // The file as loaded: members this version does not know are written back.
    nlohmann::ordered_json m_document = nlohmann::ordered_json::object();
    QByteArray m_adminSalt;
    QByteArray m_adminHash;
    int m_adminIterations = 0;
    QString m_switchUser;
    QString m_switchPassword;
    QString m_snmpCommunity = kDefaultCommunity;
    quint16 m_telnetPort = 23;
    quint16 m_snmpPort = 161;
    int m_snmpObjectsPerGet = kDefaultSnmpObjectsPerGet;
    quint16 m_controlPort = 0;
    bool m_kiosk = false;
    bool m_onScreenKeyboard = false;
    QString m_controlBind = kDefaultControlBind;
    QByteArray m_tokenSalt;
    QByteArray m_tokenHash;
    int m_tokenIterations = 0;
    quint16 m_webPort = 0;
    QString m_webBind = kDefaultWebBind;
    QStringList m_webNames;
    QByteArray m_pinSalt;
    QByteArray m_pinHash;
    int m_pinIterations = 0;
    PinLength m_pinLength = PinLength::Unknown;
};
