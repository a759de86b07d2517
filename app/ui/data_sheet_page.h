#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/data_sheet.h"

class GridCellsModel;
class QAction;
class QCheckBox;
class QDialog;
class QPushButton;
class QTableView;
class QToolButton;
class RadioGroup;
class TkxResultlist;

namespace platform {
class IMessageSink;
}

// What the data page reads of the main window.
struct DataSheetPageLinks {
    // The active channel's result list; none while no channel exists.
    std::function<TkxResultlist*()> results;
    std::function<DataSheetView()> view;
    std::function<DataSheetExtras()> extras;
    // The active channel's command array as its upload sends it.
    std::function<std::vector<std::uint8_t>()> commandArray;
    // Runs a handler, telling the user what it threw (the window's Guarded).
    std::function<void(const char* doing, const std::function<void()>& handler)> guarded;
    // Shows a modal dialog (the window's RunModal).
    std::function<void(QDialog&)> showModal;
    // Where the export save dialog opens first (later in the folder chosen last).
    std::function<std::filesystem::path()> exportFolder;
    // Where "To Excell" puts its spreadsheet (the temporary-files folder).
    std::function<std::filesystem::path()> spreadsheetFolder;
    // Opens a file in the program the desktop names for it; false when none took it.
    std::function<bool(const std::filesystem::path&)> openFile;
};

// The page "Result data": the data sheet of the active channel's results with its unit and
// format choices, "Refresh", the export menu, "To Excell" and "Show Codes". Every export walks
// the sheet's cells; errors are told through the message sink. Owned by its parent. GUI
// thread only.
class DataSheetPage : public QWidget {
    Q_OBJECT

public:
    DataSheetPage(MainWindowContainers& containers, DataSheetPageLinks links,
                  platform::IMessageSink& messages, QWidget* parent = nullptr);
    ~DataSheetPage() override;

    // "Refresh" and every option control; runs when the page is shown.
    void datarefreshToolButtonClick();
    void codeButtonClick();
    void toClipboard1Click();
    void copygridselectionClick();
    void Savealltodisk1Click();
    void Saveselectedtodisk1Click();
    void SaveexportallfilesClick();
    void ToolButton53Click();

    // "To Excell" opens its file through opener (the desktop's choice at first).
    void SetFileOpener(std::function<bool(const std::filesystem::path&)> opener) {
        links_.openFile = std::move(opener);
    }
    DataSheetChoices Choices() const;
    const DataSheet& Sheet() const { return sheet_; }
    QTableView* DataGrid() const { return dataGrid_; }
    QPushButton* CodeButton() const { return codeButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs the export save dialog; none when cancelled.
    std::optional<std::filesystem::path> ChooseExportFile();
    void Guarded(const char* doing, const std::function<void()>& handler);
    void SheetChanged();

    DataSheet sheet_;
    DataSheetPageLinks links_;
    platform::IMessageSink& messages_;
    std::unique_ptr<GridCellsModel> model_;
    // Owned by the page through Qt's parent chain.
    RadioGroup* showdataRadioGroup_ = nullptr;
    RadioGroup* currentunitRadioGroup_ = nullptr;
    RadioGroup* timeunitRadioGroup_ = nullptr;
    RadioGroup* potentialunitRadioGroup_ = nullptr;
    RadioGroup* RadioGroupimpedance_ = nullptr;
    QCheckBox* exponentCheckBox_ = nullptr;
    QCheckBox* singlecolCheckBox_ = nullptr;
    QPushButton* codeButton_ = nullptr;
    QTableView* dataGrid_ = nullptr;
    // The last folder and name of the export save dialog.
    std::filesystem::path exportFolder_;
};
