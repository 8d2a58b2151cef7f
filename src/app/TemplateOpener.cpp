/*
 * Opens a chosen template or tags file into a WizardState and reports in a Result how far it got.
 * open() first clears the state's output name, tags file path, saved output path and restored
 * values. For a ".tags" file it then takes the first-line output name and the restored values, and
 * resolves the template the tags file names or the override. Finally it finds the matching UI file
 * and parses it. describe() and details() turn a failed Result into a message and a hint, and
 * restoredAnswers() counts the UI fields a restored value answers.
 */
#include "app/TemplateOpener.h"

#include "app/WizardState.h"
#include "loading/TagsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

TemplateOpener::Result TemplateOpener::open(const QString& chosenPath, WizardState& state,
                                            const QString& templateOverride)
{
    Result result;
    // Cleared before anything can fail, so a failed open never leaves the previous file's output
    // name, tags path or answers in the state.
    state.setOutputFileName(QString());
    state.setTagsFilePath(QString());
    state.setSavedOutputPath(QString());
    state.clearRestoredValues();

    result.chosenPath = chosenPath;
    result.templatePath = chosenPath;
    // QFileInfo::suffix() is the text after the last dot, compared case-sensitively: "a.b.tags"
    // counts, "a.TAGS" is opened as a template itself.
    if (QFileInfo(chosenPath).suffix() == QLatin1String("tags")) {
        // With an override, the template named inside the tags file is not used, so the read is
        // told not to require that it exists.
        const TagsFile tags = TagsFile::read(chosenPath,
                                             templateOverride.isEmpty() ? TagsFile::TemplateCheck::Required
                                                                        : TagsFile::TemplateCheck::NotRequired);
        // Line 1 is taken even when a later line fails the read.
        if (tags.hasOutputFileName()) {
            state.setOutputFileName(tags.outputFileName());
        }
        // Set before the status switch so that describe() can name the missing template for
        // TagsTemplateMissing.
        result.templatePath = tags.templatePath();
        switch (tags.status()) {
        case TagsFile::Status::Ok:
            break;
        case TagsFile::Status::Unreadable:
            result.status = Status::TagsUnreadable;
            return result;
        case TagsFile::Status::NoOutputName:
            result.status = Status::TagsWithoutOutputName;
            return result;
        case TagsFile::Status::TemplateMissing:
            result.status = Status::TagsTemplateMissing;
            return result;
        }
        // Restored values, the tags file path and the saved output path are taken only from a tags
        // file that read with status Ok.
        for (const auto& value : tags.values()) {
            state.setRestoredValue(value.first, value.second);
        }
        state.setTagsFilePath(QFileInfo(chosenPath).absoluteFilePath());
        state.setSavedOutputPath(tags.outputFileName());
    }
    // Applies to a plainly opened template as well as to a tags file.
    if (!templateOverride.isEmpty()) {
        result.templatePath = templateOverride;
    }
    if (!QFileInfo::exists(result.templatePath)) {
        result.status = Status::TemplateMissing;
        return result;
    }

    // The UI file is derived from the template path, so an override also changes which UI file is
    // read.
    result.uiPath = UiFile::matchingPath(result.templatePath);
    if (!QFileInfo::exists(result.uiPath)) {
        result.status = Status::UiFileMissing;
        return result;
    }
    result.ui = UiFile::read(result.uiPath);
    if (!result.ui.isValid()) {
        result.status = Status::UiFileInvalid;
        return result;
    }
    if (state.outputFileName().isEmpty()) {
        state.setOutputFileName(result.ui.fileName());
    }
    result.status = Status::Ok;
    return result;
}

QString TemplateOpener::describe(const Result& result)
{
    // Ok falls through to the empty string at the end.
    switch (result.status) {
    case Status::Ok:
        break;
    case Status::TagsUnreadable:
        return tr("cannot read tags file %1").arg(result.chosenPath);
    case Status::TagsWithoutOutputName:
        return tr("tags file %1 has an empty first line").arg(result.chosenPath);
    case Status::TagsTemplateMissing:
        return tr("tags file %1 names template \"%2\", which does not exist")
            .arg(result.chosenPath, result.templatePath);
    case Status::TemplateMissing:
        return tr("cannot read template %1: no such file").arg(result.templatePath);
    case Status::UiFileMissing:
        return UiFile::missingMessage(UiFile::matchingName(result.templatePath));
    case Status::UiFileInvalid:
        return result.ui.errorMessage();
    }
    return QString();
}

QString TemplateOpener::details(const Result& result)
{
    switch (result.status) {
    case Status::UiFileMissing:
        return tr("Looked for %1 in the folder %2. A template's UI file lies beside it and is named after the "
                  "template up to the first \".\", followed by \".ui\": rack.east.template needs rack.ui.")
            .arg(UiFile::matchingName(result.templatePath),
                 QDir::toNativeSeparators(QFileInfo(result.templatePath).absolutePath()));
    case Status::UiFileInvalid:
        // With no positive error line, only the path is shown.
        if (result.ui.errorLine() > 0) {
            return tr("%1, line:column %2:%3")
                .arg(QDir::toNativeSeparators(result.uiPath))
                .arg(result.ui.errorLine())
                .arg(result.ui.errorColumn());
        }
        return QDir::toNativeSeparators(result.uiPath);
    default:
        return QString();
    }
}

// Counts distinct parameter names, so a name asked on two pages counts once, and restored values
// that no UI field asks for are not counted.
int TemplateOpener::restoredAnswers(const Result& result, const WizardState& state)
{
    QSet<QString> answered;
    for (const UiPage& page : result.ui.parsedPages()) {
        for (const UiItem& item : page.items) {
            if (item.isField() && item.hasParamName && state.restoredValues().contains(item.paramName)) {
                answered.insert(item.paramName);
            }
        }
    }
    return answered.size();
}
