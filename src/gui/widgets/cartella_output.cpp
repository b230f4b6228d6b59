#include "gui/widgets/cartella_output.h"

#include "config.h"
#include "gui/prompts.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace ludrano {

namespace {

// Makes `dir` with its parents; nothing when it is there, else why it cannot be.
std::optional<QString> crea_cartella(const QString& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdU16String()), ec);
    if (!ec && QFileInfo(dir).isDir())
        return std::nullopt;
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return T("motivo_permesso");
    if (ec == std::errc::read_only_file_system)
        return T("motivo_sola_lettura");
    if (ec == std::errc::no_space_on_device)
        return T("motivo_spazio");
    if (ec == std::errc::file_exists || ec == std::errc::not_a_directory || !ec)
        return T("motivo_non_cartella");
    return QString::fromLocal8Bit(ec.message());
}

} // namespace

std::optional<QString> chiedi_cartella_output(QWidget* parent, const QString& nome_file,
                                              const QString& filepath_sorgente)
{
    while (true) {
        switch (prompts().ask_output_folder(parent)) {
        case Prompts::OutputFolder::Closed:
            return std::nullopt;
        case Prompts::OutputFolder::StandardDialog:
            return QString();
        case Prompts::OutputFolder::Choose: {
            const QString dir = prompts().choose_folder(parent, T("dv_scegli_cartella"));
            if (dir.isEmpty())
                return QString();
            return QDir(dir).filePath(nome_file);
        }
        case Prompts::OutputFolder::Create: {
            const QString base = filepath_sorgente.isEmpty()
                                     ? QDir::homePath()
                                     : QFileInfo(filepath_sorgente).absoluteDir().absolutePath();
            // A source that already lies in the dedicated folder keeps its output there,
            // rather than in a folder of the same name inside it.
            const QString dir = !filepath_sorgente.isEmpty() && QDir(base).dirName() == u"ADIF_Output"
                                    ? base
                                    : QDir(base).filePath(QStringLiteral("ADIF_Output"));
            const std::optional<QString> motivo = crea_cartella(dir);
            if (!motivo)
                return QDir(dir).filePath(nome_file);
            // Said with its reason; then the operator chooses again, or closes the question.
            prompts().error(parent, T("cartella_non_creata_titolo"),
                            T("cartella_non_creata", {{"path", QDir::toNativeSeparators(dir)}, {"err", *motivo}}));
            break;
        }
        }
    }
}

} // namespace ludrano
