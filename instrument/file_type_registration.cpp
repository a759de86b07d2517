/*
 * Writes two small text files under a data home so that the desktop opens files of a given
 * extension with the program: a MIME package and a desktop entry, tied together by the same MIME
 * type string. The input checks run before a folder or file is touched, and they let the extension
 * go into the texts unescaped. The refresh callback comes last, once both files are in place. The
 * two-argument overload fills in the user's data home and the database tools.
 */
#include "instrument/file_type_registration.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/text_encoding.h"

extern char** environ;

namespace I_config {

namespace {

// The description every registered type gets, whatever its extension.
constexpr std::string_view kTypeDescription = "My Very Own Text File Type";
constexpr std::string_view kProgramName = "KelvoSoft";

bool IsExtensionCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '+' || c == '-';
}

// An empty extension fails because valid starts out false. The accepted characters need no
// escaping in XML, in a glob pattern or in a file name, so RegisterFileType can paste the
// extension in as it is.
void CheckExtension(std::string_view extension) {
    bool valid = !extension.empty();
    for (const char c : extension) valid = valid && IsExtensionCharacter(c);
    if (!valid) {
        throw std::invalid_argument("cannot register file extension '" + std::string(extension) +
                                    "': use letters, digits, '_', '+' or '-' without a dot");
    }
}

void CheckProgramPath(const std::string& path) {
    bool hasControl = false;
    // A line break in the path would end the Exec line and start another key. The cast matters
    // where char is signed: UTF-8 bytes above 0x7F would be negative there and count as control
    // characters.
    for (const char c : path)
        hasControl = hasControl || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    if (!std::filesystem::path(path).is_absolute() || hasControl || !platform::IsValidUtf8(path)) {
        throw std::invalid_argument("cannot register program path '" + path +
                                    "': it must be an absolute UTF-8 path without control "
                                    "characters");
    }
}

// A desktop entry's Exec argument: inside double quotes '"', '`', '$' and '\' take a
// backslash, then the string-value escaping doubles every backslash again, and '%' is
// written "%%" so it is not read as a field code.
std::string QuotedExecArgument(const std::string& path) {
    // Traced for a$b: the file holds a\\$b, the string-value pass turns that into a\$b, and the
    // quoting rules give back a$b. A single backslash is written as four.
    std::string quoted;
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\\\";
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return '"' + quoted + '"';
}

void CreateFolder(const std::filesystem::path& folder) {
    // The error_code form lets a system failure be reported as a platform::FileError; a folder
    // that already exists is no error.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw platform::FileError("create", folder, platform::ErrorReason(error));
}

void RunTool(const char* tool, const std::filesystem::path& folder) {
    const std::string argument = folder.string();
    // The tool starts without a shell, so a folder with spaces stays one argument. argv points
    // into argument, which must outlive the spawn.
    std::vector<char*> argv = {const_cast<char*>(tool), const_cast<char*>(argument.c_str()),
                               nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, tool, nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    // Waiting reaps the child, and a wait broken off by a signal is taken up again. The exit
    // status is not looked at.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void RegisterFileType(std::string_view extension, const std::filesystem::path& programPath,
                      const std::filesystem::path& dataHome, const DesktopRefresh& refresh) {
    CheckExtension(extension);
    const std::string program = programPath.string();
    CheckProgramPath(program);

    // For kdf these are kdffile, application/x-kdffile and kelvosoft-kdffile.
    const std::string className = std::string(extension) + "file";
    const std::string mimeType = "application/x-" + className;
    const std::string fileStem = "kelvosoft-" + className;

    const std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        mimeType +
        "\">\n"
        "    <comment>" +
        std::string(kTypeDescription) +
        "</comment>\n"
        "    <glob pattern=\"*." +
        std::string(extension) +
        "\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        std::string(kProgramName) +
        "\n"
        "Exec=" +
        QuotedExecArgument(program) +
        " %f\n"
        "MimeType=" +
        mimeType +
        ";\n"
        "NoDisplay=true\n"
        "Terminal=false\n";

    const std::filesystem::path packages = dataHome / "mime" / "packages";
    const std::filesystem::path applications = dataHome / "applications";
    CreateFolder(packages);
    CreateFolder(applications);
    platform::WriteFileAtomically(packages / (fileStem + ".xml"), package);
    platform::WriteFileAtomically(applications / (fileStem + ".desktop"), entry);
    if (refresh) refresh(dataHome);
}

void RegisterFileType(std::string_view extension, const std::filesystem::path& programPath) {
    RegisterFileType(extension, programPath, UserDataHome(), RunDesktopDatabaseTools);
}

std::filesystem::path UserDataHome() {
    return platform::DataHomeFrom(std::getenv("XDG_DATA_HOME"), platform::HomeFolder());
}

void RunDesktopDatabaseTools(const std::filesystem::path& dataHome) {
    RunTool("update-mime-database", dataHome / "mime");
    RunTool("update-desktop-database", dataHome / "applications");
}

}  // namespace I_config
