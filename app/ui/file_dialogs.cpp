/*
 * Runs a modal Qt file dialog set up from the specification of the requested kind and returns the
 * chosen paths. One path is remembered per kind: an accepted dialog stores its first choice there,
 * and the next run of the same kind starts from it.
 */
#include "app/ui/file_dialogs.h"

#include <QFileDialog>
#include <QStringList>
#include <string>
#include <utility>

namespace {

QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

FileDialogs::FileDialogs(std::function<void(QDialog&)> showModal, QWidget& parent)
    : showModal_(std::move(showModal)), parent_(parent) {}

std::vector<std::filesystem::path> FileDialogs::Run(const Request& request) {
    const FileDialogSpec& spec = FileDialogOf(request.kind);
    // Held by reference so that the assignment after the dialog updates the stored name; at()
    // throws for a kind past the array, such as Count.
    std::filesystem::path& lastName = lastNames_.at(static_cast<std::size_t>(request.kind));
    QFileDialog dialog(
        &parent_, QString::fromUtf8(spec.title.data(), static_cast<qsizetype>(spec.title.size())));
    dialog.setObjectName(
        QString::fromUtf8(spec.name.data(), static_cast<qsizetype>(spec.name.size())));
    QStringList filters;
    for (const std::string& entry : FilterEntries(spec.filter))
        filters << QString::fromStdString(entry);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromUtf8(
        spec.defaultExtension.data(), static_cast<qsizetype>(spec.defaultExtension.size())));
    dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.save             ? QFileDialog::AnyFile
                       : request.multiSelect ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
    dialog.setDirectory(FromPath(request.folder));
    // A name in the request wins over the proposal; with neither, the name chosen last is shown.
    std::filesystem::path shown = lastName;
    if (request.fileName)
        shown = *request.fileName;
    else if (spec.proposesDefault)
        shown = ProposedSaveName(lastName, request.folder);
    // Only the file name is passed on, because a full path would move the dialog out of the folder
    // set above.
    if (!shown.empty()) dialog.selectFile(FromPath(shown.filename()));
    showModal_(dialog);
    // Cancelling returns before the remembered name is touched.
    if (dialog.result() != QDialog::Accepted) return {};
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
    if (!chosen.empty()) lastName = chosen.front();
    return chosen;
}
