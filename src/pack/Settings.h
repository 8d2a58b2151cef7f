#pragma once

#include <QString>
#include <QVariant>

// Where the template pack comes from. The numbers are what the settings store holds under
// "template"/"mode".
enum class PackSource
{
    None = 0,
    Local = 1,
    Remote = 2,
};

// Every persistent key of the program with its default. Each read or write opens the store afresh,
// so a value written anywhere is seen by the next read. Passwords never go to QSettings: they live
// in the platform's credential store under the same group/key, or in memory for the run when there
// is none.
class Settings
{
public:
    enum class Key
    {
        TemplateUrl,
        TemplateAuthUsername,
        TemplateAuthPassword,
        TemplatePath,
        TemplateMode,
        DeviceIp,
        DeviceUsername,
        DevicePassword,
        DeviceKeepHistory,
        DeviceConfirmLoad,
        OpenPath,
        UpdateLastDate,
        UpdateLastTime,
    };

    static QString group(Key key);
    static QString name(Key key);
    static QVariant defaultValue(Key key);
    static bool isSecret(Key key);

    static QVariant value(Key key);
    static QString string(Key key);
    static int integer(Key key);
    static void setValue(Key key, const QVariant& value);

    // An absent or unknown mode falls back on the stored URL: remote when there is one, else none.
    static PackSource templateMode();
    // False when passwords last only until the program ends, for want of a credential store.
    static bool passwordsPersist();
    static void setTemplateMode(PackSource source);

    static const char* organization();
    static const char* application();
};
