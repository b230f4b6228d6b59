#include "gui/widgets/cartella_output.h"

#include "config.h"
#include "gui/prompts.h"

#include <QDir>
#include <QFileInfo>

namespace ludrano {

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
            if (QDir().mkpath(dir))
                return QDir(dir).filePath(nome_file);
            break; // the folder cannot be made: ask again
        }
        }
    }
}

} // namespace ludrano
