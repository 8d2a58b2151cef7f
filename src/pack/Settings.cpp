/*
 * Maps each Key to its group, name, default and secrecy through one static table, and reads and
 * writes values through a QSettings opened anew on each call. Secret keys go through
 * CredentialStore instead. A clear-text value still found in QSettings is moved there on read and
 * removed on write once it is superseded. The pack source is derived from a stored integer, with a
 * fallback on the stored URL.
 */
#include "pack/Settings.h"

#include "pack/CredentialStore.h"

#include <QSettings>

namespace {
    struct KeyInfo
    {
        Settings::Key key;
        const char* group;
        const char* name;
        QVariant defaultValue;
        bool secret;
    };

    // clang-format off
    const KeyInfo& info(Settings::Key key)
    {
        // The table is indexed by the enum's integer value, so its rows must stay in the exact
        // order of Settings::Key. A new key needs a row at its position.
        static const KeyInfo table[] = {
            {Settings::Key::TemplateUrl,          "template", "url",            QString(),                         false},
            {Settings::Key::TemplateAuthUsername, "template", "authUsername",   QString(),                         false},
            {Settings::Key::TemplateAuthPassword, "template", "authPassword",   QString(),                         true},
            {Settings::Key::TemplatePath,         "template", "path",           QString(),                         false},
            {Settings::Key::TemplateMode,         "template", "mode",           -1,                                false},
            {Settings::Key::DeviceIp,             "device",   "ip",             QStringLiteral("192.168.1.1"),     false},
            {Settings::Key::DeviceUsername,       "device",   "username",       QStringLiteral("Admin"),           false},
            {Settings::Key::DevicePassword,       "device",   "password",       QStringLiteral("Qelvo"),           true},
            {Settings::Key::DeviceKeepHistory,    "device",   "keepHistory",    true,                              false},
            {Settings::Key::DeviceConfirmLoad,    "device",   "confirmLoad",    false,                             false},
            {Settings::Key::OpenPath,             "open",     "path",           QString(),                         false},
            {Settings::Key::UpdateLastDate,       "update",   "lastUpdateDate", QString(),                         false},
            {Settings::Key::UpdateLastTime,       "update",   "lastUpdateTime", -1,                                false},
        };
        return table[static_cast<int>(key)];
    }
    // clang-format on

    QString fullKey(Settings::Key key)
    {
        // Forms the QSettings path, for example "device/ip"; the same string names the secret in
        // the credential store.
        return Settings::group(key) + QLatin1Char('/') + Settings::name(key);
    }
} // namespace

const char* Settings::organization()
{
    return "Velmorin";
}

const char* Settings::application()
{
    return "plenwick";
}

QString Settings::group(Key key)
{
    return QString::fromLatin1(info(key).group);
}

QString Settings::name(Key key)
{
    return QString::fromLatin1(info(key).name);
}

QVariant Settings::defaultValue(Key key)
{
    return info(key).defaultValue;
}

bool Settings::isSecret(Key key)
{
    return info(key).secret;
}

QVariant Settings::value(Key key)
{
    // A non-secret key missing from the store yields the table default.
    QSettings store(QString::fromLatin1(organization()), QString::fromLatin1(application()));
    if (!isSecret(key)) {
        return store.value(fullKey(key), defaultValue(key));
    }
    // A password left in clear text by an older version moves into the credential store.
    if (store.contains(fullKey(key))) {
        const QString legacy = store.value(fullKey(key)).toString();
        // Migration copies first and removes the clear text only after the copy succeeded.
        if (!CredentialStore::write(fullKey(key), legacy)) {
            // No credential store to move it to: leave the old value where it is rather than lose it.
            return legacy;
        }
        store.remove(fullKey(key));
    }
    QString secret;
    if (CredentialStore::read(fullKey(key), secret)) {
        return secret;
    }
    // A secret missing from both places yields its default.
    return defaultValue(key);
}

QString Settings::string(Key key)
{
    return value(key).toString();
}

int Settings::integer(Key key)
{
    bool ok = false;
    const int result = value(key).toInt(&ok);
    // A value that is not a number, such as a stored "abc", falls back on the key's default, which
    // is -1 for TemplateMode and UpdateLastTime.
    return ok ? result : defaultValue(key).toInt();
}

void Settings::setValue(Key key, const QVariant& value)
{
    QSettings store(QString::fromLatin1(organization()), QString::fromLatin1(application()));
    if (!isSecret(key)) {
        store.setValue(fullKey(key), value);
        return;
    }
    // Without a credential store the password is kept in memory until the program ends.
    const bool stored = CredentialStore::write(fullKey(key), value.toString());
    // A clear-text value of an older version is superseded now: left in place it would be read
    // back (and migrated over the new one) instead of what was just set.
    if (store.contains(fullKey(key)) && (stored || store.value(fullKey(key)).toString() != value.toString())) {
        store.remove(fullKey(key));
    }
}

PackSource Settings::templateMode()
{
    // Only 0, 1 and 2 map to a source directly. The -1 default or any other number takes the
    // fallback: for example, mode 7 with an empty URL gives None.
    switch (integer(Key::TemplateMode)) {
    case static_cast<int>(PackSource::None):
        return PackSource::None;
    case static_cast<int>(PackSource::Local):
        return PackSource::Local;
    case static_cast<int>(PackSource::Remote):
        return PackSource::Remote;
    default:
        return string(Key::TemplateUrl).isEmpty() ? PackSource::None : PackSource::Remote;
    }
}

void Settings::setTemplateMode(PackSource source)
{
    setValue(Key::TemplateMode, static_cast<int>(source));
}

bool Settings::passwordsPersist()
{
    return CredentialStore::isAvailable();
}
