/*
 * Puts a selection of files on the clipboard: the paths first go through ClipboardFileOrder, and
 * the ones it returns are written as two texts, one per format, into a single mime object. The
 * overload without a clipboard argument passes the application's own clipboard to the other.
 */
#include "data/ui/file_clipboard_qt.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "data/file_clipboard.h"

namespace {

QByteArray Bytes(const std::string& text) {
    // The explicit length takes the bytes as they are, so the copy does not stop at a zero byte.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::unique_ptr<QMimeData> FileListMimeData(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), Bytes(UriListText(paths)));
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  Bytes(GnomeCopiedFilesText(paths)));
    return data;
}

std::size_t CopyFilesToClipboard(const std::vector<std::string>& selectedPaths) {
    return CopyFilesToClipboard(selectedPaths, *QGuiApplication::clipboard());
}

std::size_t CopyFilesToClipboard(const std::vector<std::string>& selectedPaths,
                                 QClipboard& clipboard) {
    const std::vector<std::string> paths = ClipboardFileOrder(selectedPaths);
    if (paths.empty()) return 0;
    clipboard.setMimeData(FileListMimeData(paths).release());  // the clipboard takes it over
    return paths.size();
}
