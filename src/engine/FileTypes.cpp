/*
 * Keeps one row per FileType and ApiType and looks rows up either by enum value or by name. Two
 * templates do the lookups for both tables, each a linear search in table order, so the first
 * matching row wins. Every returned reference points into a static table and stays valid for the
 * program's life.
 */
#include "engine/FileTypes.h"

#include <QtGlobal>

namespace {
    // clang-format off
    const FileTypeInfo FileTypes[] = {
        {FileType::Ini, "ini", "ini", "/FileUpload", "INI", "BOARD.ini", "Load INI File",
         QT_TRANSLATE_NOOP("UploadDialog", "Load generated INI file to the device"), "config.ini"},
        {FileType::CliIncremental, "cli-incremental", "cliScript/incremental", "/FileUpload2", "CLISCRIPT", "cli.txt",
         "Load CLI Script File", QT_TRANSLATE_NOOP("UploadDialog", "Load generated CLI script to the device"), "cli.txt"},
        {FileType::Cli, "cli", "cliScript", "/FileUpload1", "CLISTARTUPSCRIPT", "cli.txt", "Load CLI Startup Script",
         QT_TRANSLATE_NOOP("UploadDialog", "Load generated CLI startup script to the device"), "cli.txt"},
    };

    // The "none" row lets apiTypeNamed("none") give ApiType::None.
    const ApiTypeInfo ApiTypes[] = {
        {ApiType::None, "none"},
        {ApiType::Rest, "rest"},
        {ApiType::Web, "web"},
        {ApiType::SeveralFiles, "split"},
    };
    // clang-format on

    template <typename Info, std::size_t N, typename Type> const Info& rowOf(const Info (&table)[N], Type type)
    {
        // With three and four rows, a linear search costs nothing worth a map.
        for (const Info& row : table) {
            if (row.type == type) {
                return row;
            }
        }
        // Only a value cast from outside the enum gets here; it reads as the first row, as it always has.
        return table[0];
    }

    template <typename Info, std::size_t N>
    auto typeNamed(const Info (&table)[N], const QString& name) -> std::optional<decltype(Info::type)>
    {
        for (const Info& row : table) {
            // Whole-text comparison: "cli" finds Cli, never CliIncremental, and "INI" finds
            // nothing.
            if (name == QLatin1String(row.name)) {
                return row.type;
            }
        }
        return std::nullopt;
    }
} // namespace

const FileTypeInfo& fileTypeInfo(FileType type)
{
    return rowOf(FileTypes, type);
}

const ApiTypeInfo& apiTypeInfo(ApiType type)
{
    return rowOf(ApiTypes, type);
}

std::optional<FileType> fileTypeNamed(const QString& name)
{
    return typeNamed(FileTypes, name);
}

std::optional<ApiType> apiTypeNamed(const QString& name)
{
    return typeNamed(ApiTypes, name);
}
