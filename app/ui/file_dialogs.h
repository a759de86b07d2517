#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/file_commands.h"

class QDialog;
class QWidget;

// The file dialogs of the file commands, shown modally through the window's runner. Each
// dialog keeps the name chosen last, from which its next use proposes "default" in the folder
// it opens in (the save and export dialogs). The parent outlives the dialogs. GUI thread only.
class FileDialogs {
public:
    FileDialogs(std::function<void(QDialog&)> showModal, QWidget& parent);

    struct Request {
        FileDialogKind kind = FileDialogKind::OpenData;
        std::filesystem::path folder;
        // The name shown at first; none: the dialog's own proposal.
        std::optional<std::filesystem::path> fileName = std::nullopt;
        bool multiSelect = false;
    };
    // The chosen files, in the dialog's order; empty when it was cancelled.
    std::vector<std::filesystem::path> Run(const Request& request);

private:
    std::function<void(QDialog&)> showModal_;
    QWidget& parent_;
    std::array<std::filesystem::path, static_cast<std::size_t>(FileDialogKind::Count)> lastNames_;
};
