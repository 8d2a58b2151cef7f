#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// What the engine settles about a generated configuration (#file, #api and ">>>"), and the one table of what
// each file type and upload method is called wherever it appears: in templates, on the command line, in the
// device's REST API and web forms, and in the upload dialog.

enum class FileType
{
    Ini = 1,
    CliIncremental = 2,
    Cli = 3,
};

enum class ApiType
{
    None = 0, // the template named none; the REST API is tried first
    Rest = 1,
    Web = 2,
    SeveralFiles = 3, // ">>>" markers: saved as several files, never loaded into a device
};

struct FileTypeInfo
{
    FileType type;
    const char* name; // after "#file", and in plenwick-render's summary
    const char* restSuffix; // REST upload path after "/api/v1/files/"
    const char* webPath; // web upload form
    const char* webField; // form part that carries the file
    const char* webFileName; // the file name of that part
    const char* webSubmit; // value of the form's "Submit" part
    const char* heading; // upload dialog heading, translated in the "UploadDialog" context
    const char* savedName; // proposed when saving, unless the UI file or an earlier save names the file
};

struct ApiTypeInfo
{
    ApiType type;
    const char* name; // after "#api" (REST and web only), and in plenwick-render's summary
};

const FileTypeInfo& fileTypeInfo(FileType type);
const ApiTypeInfo& apiTypeInfo(ApiType type);
// Exact, case-sensitive names; nothing for any other text.
std::optional<FileType> fileTypeNamed(const QString& name);
std::optional<ApiType> apiTypeNamed(const QString& name);

Q_DECLARE_METATYPE(FileType)
Q_DECLARE_METATYPE(ApiType)
