/*
 * Wraps the operator's side of a file import around the log readers. A path is chosen, the file is
 * read while a busy text names it, and a reader's exception or an empty result becomes a box and
 * an empty optional, so a FileLetto that reaches the caller holds at least one record. The
 * Cabrillo mode question and the closing boxes are separate steps that take plain counts or the
 * finished outcome and keep no state between calls.
 */
#include "gui/dialogs/import_file.h"

#include "config.h"
#include "core/lettori_log.h"
#include "gui/lavoro_in_corso.h"
#include "gui/prompts.h"

#include <QFileInfo>

#include <exception>

namespace ludrano::importazione {

std::optional<FileLetto> chiedi_file_adif(QWidget* parent, QLabel* stato)
{
    const QString path = prompts().open_file(parent, T("imp_smart_sel"),
                                              QStringLiteral("File ADIF (*.adi *.adif);;Tutti i file (*.*)"));
    if (path.isEmpty())
        return std::nullopt;
    FileLetto f{path, {}, {}};
    LavoroInCorso lavoro(stato, T("lettura_in_corso", {{"nome", QFileInfo(path).fileName()}}));
    try {
        f.records = lettori::leggi_adif_puro(path);
    } catch (const std::exception& e) {
        // The busy text is ended before the box opens, so it does not claim a read is still
        // running while the operator looks at the error.
        lavoro.fine();
        prompts().error(parent, T("imp_errore_lettura"),
                        T("imp_file_nonvalido", {{"ex", QString::fromUtf8(e.what())}}));
        return std::nullopt;
    }
    lavoro.fine();
    if (f.records.isEmpty()) {
        prompts().warning(parent, T("imp_no_qso"), T("imp_no_qso_validi"));
        return std::nullopt;
    }
    // Taken only once records are known to exist, so a rejected file is not opened a second time.
    f.inizio = lettori::primi_caratteri(path, CARATTERI_ORIGINE);
    return f;
}

std::optional<FileLetto> chiedi_file_cabrillo(QWidget* parent, QLabel* stato)
{
    const QString path = prompts().open_file(parent, T("dv_importa_cbr_file"),
                                              QStringLiteral("Cabrillo (*.cbr *.log *.txt);;All files (*.*)"));
    if (path.isEmpty())
        return std::nullopt;
    FileLetto f{path, {}, {}};
    LavoroInCorso lavoro(stato, T("lettura_in_corso", {{"nome", QFileInfo(path).fileName()}}));
    try {
        f.records = lettori::leggi_cabrillo(path);
    } catch (const std::exception& e) {
        lavoro.fine();
        prompts().error(parent, T("errore"), testo_errore_cbr(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
    lavoro.fine();
    if (f.records.isEmpty()) {
        prompts().warning(parent, T("attenzione"), testo_nessun_qso_cbr());
        return std::nullopt;
    }
    return f;
}

std::optional<Modo> chiedi_modo_cabrillo(QWidget* parent, qsizetype letti, qsizetype nel_log)
{
    if (nel_log == 0)
        return Modo::Sostituisci;
    const std::optional<bool> si = prompts().ask_yes_no_cancel(parent, titolo_domanda_cbr(), testo_domanda_cbr(letti));
    // Three answers share one optional: empty is cancel, and a held false is a real "no" that
    // means replace. The emptiness test must therefore come before the value is looked at.
    if (!si)
        return std::nullopt;
    return *si ? Modo::Aggiungi : Modo::Sostituisci;
}

void avvisa_completato(QWidget* parent, const Esito& esito)
{
    prompts().info(parent, T("imp_completato"), testo_completato(esito));
}

void avvisa_importato_cabrillo(QWidget* parent, qsizetype letti, qsizetype totale)
{
    prompts().info(parent, titolo_importato_cbr(), testo_importato_cbr(letti, totale));
}

} // namespace ludrano::importazione
